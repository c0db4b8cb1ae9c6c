/*
 * Runs the events of the current map: an instance is bound by ID to its definition, picks the page
 * whose conditions hold and copies that page's look, speed and movement into its character fields.
 * SelectPage is the hub; it runs on creation, after a load and from RefreshPages, and changes
 * nothing while the same page keeps winning. Update runs a parallel page's script, while
 * UpdateSelfMovement tries the ways to start the event before the page's own movement. Start
 * raises flags and turns the event but does not run the script itself.
 */
#include "gamestate/LGD_Event.h"

#include <algorithm>
#include <memory>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

constexpr const char* kNoSuchEventText = "Event script referenced an event that does not exist.";

// A page's facing as a direction (0-3; anything else faces down).
uint8_t PageDirection(const TLcfEventPageItem& page) {
  return page.Facing <= drLeft ? page.Facing : static_cast<uint8_t>(drDown);
}

}  // namespace

// The interpreter has to exist before Initialize, because SelectPage resets it when a page is
// taken.
TLcfgEventItem::TLcfgEventItem(TLcfgSaveData& save, int32_t id)
    : TLcfgCharacter(save, id), Scripter(std::make_unique<TLcfgRegularScripter>(save)) {
  TLcfgEventItem::Initialize();
}

TLcfgEventItem::~TLcfgEventItem() = default;

const TCatalogFields& TLcfgEventItem::Fields() const {
  using E = TLcfgEventItem;
  // Built once and shared by all instances, on top of the character's own list. MapEvent and Page
  // point into the map's data and have no entry here, so a load has to find them again.
  static const TCatalogFields fields(TLcfgCharacter::Fields(), {
                                                                  field::Byte<&E::Starting>(101),
                                                                  field::Int<&E::OwnRoutePosition>(102),
                                                                  field::Byte<&E::StartedByAction>(103),
                                                                  field::Item<&E::Scripter>(108),
                                                              });
  return fields;
}

void TLcfgEventItem::Initialize() {
  TLcfgCharacter::Initialize();
  const TLcfMap& map = save_.Services.CurrentMap;
  MapEvent = map.Events.Find(ID);
  if (loading_) {
    // Fields the save omits keep the values it omitted; the page that wins now is taken as is.
    Page = WinningPage();
    return;
  }
  MapId = map.ID;
  if (MapEvent) SetPosition(MapEvent->X, MapEvent->Y);
  // With Page cleared, SelectPage cannot take its early return, so the winning page is applied in
  // full.
  Page = nullptr;
  SelectPage();
}

void TLcfgEventItem::LoadFromStream(TStream& stream) {
  // While this is set, Initialize neither places the event nor applies a page. It is cleared on
  // failure too, or a later Initialize would skip that setup.
  loading_ = true;
  try {
    TLcfgCharacter::LoadFromStream(stream);
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  MapEvent = save_.Services.CurrentMap.Events.Find(ID);
  OwnRoutePosition = std::max(OwnRoutePosition, 0);
  // If the page taken during the load still wins, this returns at once and the saved look and
  // route position stay; a different winner overwrites them.
  SelectPage();
  // The sheet a saved sprite names is loaded now, as the vehicles' are: a save naming one that is
  // gone fails to load instead of failing at the first frame that draws it.
  if (Page && !SpriteName.empty() && SpriteIndex >= 0 && SpriteIndex <= 7) {
    save_.Services.CharSetGraphic.Use(SpriteName);
  }
}

int32_t TLcfgEventItem::GetPageId() const { return Page ? Page->ID : 0; }

int32_t TLcfgEventItem::GetTrigger() const { return Page ? int32_t{Page->Trigger} : int32_t{etNoPage}; }

// The result is inverted so that PageQualifies can use it as a reason to reject: with op 1, a = 5
// and b = 3, 5 >= 3 holds, false comes back and the page stays eligible.
bool TLcfgEventItem::Compare(int32_t op, int32_t a, int32_t b) {
  switch (op) {
    case 0:
      return !(a == b);
    case 1:
      return !(a >= b);
    case 2:
      return !(a <= b);
    case 3:
      return !(a > b);
    case 4:
      return !(a < b);
    case 5:
      return !(a != b);
    default:
      return true;
  }
}

// A condition counts when its flag is set, and all flagged ones must hold; a page without flags
// qualifies. The timers are upper limits: with 10 in the condition, the page qualifies at 10
// seconds or less.
bool TLcfgEventItem::PageQualifies(const TLcfEventPageItem& page) const {
  const TLcfEventCondition& c = page.Condition;
  const TLcfgSystem& system = *save_.LcfgSystem;
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  if ((c.Flags & TLcfEventCondition::kSwitchA) && !system.GetSwitch(c.SwitchA)) return false;
  if ((c.Flags & TLcfEventCondition::kSwitchB) && !system.GetSwitch(c.SwitchB)) return false;
  if ((c.Flags & TLcfEventCondition::kVariable) &&
      Compare(c.CompareOperator, system.GetVariable(c.VariableID), c.VariableValue)) {
    return false;
  }
  if ((c.Flags & TLcfEventCondition::kItem) && !party.HasItem(c.ItemID)) return false;
  if ((c.Flags & TLcfEventCondition::kHero) && !party.IsMember(c.HeroID)) return false;
  if ((c.Flags & TLcfEventCondition::kTimer) && party.GetTimer1Seconds() > c.TimerSeconds) return false;
  if ((c.Flags & TLcfEventCondition::kTimer2) && party.GetTimer2Seconds() > c.Timer2Seconds) return false;
  return true;
}

const TLcfEventPageItem* TLcfgEventItem::WinningPage() const {
  if (!MapEvent) return nullptr;
  // Walking down from the last page gives later pages precedence: if the first and third of three
  // qualify, the third wins.
  for (int32_t i = MapEvent->Pages.Count() - 1; i >= 0; --i) {
    const TLcfEventPageItem* page = MapEvent->Pages.Items(i);
    if (PageQualifies(*page)) return page;
  }
  return nullptr;
}

void TLcfgEventItem::SelectPage() {
  const TLcfEventPageItem* winner = WinningPage();
  if (!winner) {
    Starting = 0;
    Started = 0;
    Page = nullptr;
    // Without a page the event counts as passable; TLcfgMap::TileEventAt skips it for this reason.
    EffectiveThrough = 1;
    return;
  }
  if (winner == Page) return;

  const TLcfEventPageItem* old = Page;
  const TLcfEventPageItem& page = *winner;
  Page = winner;
  Starting = 0;
  Started = 0;
  SpriteName = page.SpriteName;
  SpriteIndex = page.SpriteIndex;
  // An event in mid-step, or one whose new page has the same facing and pattern as the old, keeps
  // the way it has turned.
  if (!IsStepping() && (!old || page.Facing != old->Facing || page.Pattern != old->Pattern)) {
    Direction = PageDirection(page);
    Facing = PageDirection(page);
  }
  if (page.AnimationType == 4 || page.AnimationType == 5) Pattern = std::clamp(page.Pattern, 0, 3);
  Transparency = page.Transparent ? 3 : 0;
  Frequency = std::clamp(page.MoveFrequency, 1, 8);
  Layer = std::min<uint8_t>(page.Priority, 2);
  OverlapForbidden = page.Overlap;
  AnimationType = std::min<uint8_t>(page.AnimationType, 5);
  FacingLocked = AnimationType == 2 || AnimationType == 3 || AnimationType == 4;
  // A locked facing is taken from the page even when the block above was skipped.
  if (FacingLocked) Facing = PageDirection(page);
  Speed = std::clamp(page.MoveSpeed, 1, 6);

  const int32_t wait = FrequencyWait(Frequency);
  if (page.MoveType == emRandom) {
    // The random wait varies around the normal one: with a wait of 100 and a draw of 2, (2 + 3) *
    // 100 / 5 = 100; a draw of 0 gives 60.
    WaitFrames = (save_.Services.Random.Random(4) + 3) * wait / 5;
  } else if (page.MoveType == emOwnRoute) {
    WaitFrames = wait / 2;
  } else {
    WaitFrames = wait;
  }
  // An equal route on the new page goes on from where it was instead of starting over.
  if (!old || !page.MoveRoute.Equals(old->MoveRoute)) OwnRoutePosition = 0;
  EffectiveThrough = Through;
  Scripter->Initialize();
}

void TLcfgEventItem::Start() {
  // A script of one line holds nothing but its end. Starting also blocks a second start while the
  // first is pending.
  if (!Active || Starting || !Page || Page->Lines.Count() <= 1) return;
  Starting = 1;
  Started = 1;
  if (Page->Trigger <= etEventTouch && !FacingLocked && Page->AnimationType != 5) {
    // FaceToward changes Direction, so the result is copied to Facing and Direction put back: the
    // event looks at the party but keeps its heading.
    const uint8_t direction = Direction;
    const TLcfgParty& party = *save_.LcfgParty;
    FaceToward(party.X(), party.Y());
    Facing = Direction;
    Direction = direction;
  }
}

void TLcfgEventItem::StartByTouch() {
  if (Starting) return;
  Start();
  // Start may refuse, so the flags below are touched only after it has taken effect.
  if (!Starting) return;
  IdleFrames = 0;
  StartedByAction = 0;
}

void TLcfgEventItem::CheckPartyOnSquare() {
  if (save_.Links().IsInterpreterRunning()) return;
  const TLcfgParty& party = *save_.LcfgParty;
  // Events on layer 1 are left to CheckBumpIntoParty, which tests the square ahead instead of the
  // event's own.
  if (party.X() != X() || party.Y() != Y() || Layer == 1 || GetTrigger() != etEventTouch) return;
  if (party.ForcedRouteActive) return;
  StartByTouch();
}

void TLcfgEventItem::CheckBumpIntoParty() {
  if (save_.Links().IsInterpreterRunning()) return;
  if (Layer != 1 || GetTrigger() != etEventTouch) return;
  const TLcfgMap& map = *save_.LcfgMap;
  const TLcfgParty& party = *save_.LcfgParty;
  // Wrapping lets an event at the edge of a looping map meet the party on the opposite edge.
  const int32_t x = map.WrapX(int64_t{X()} + DirectionDx(Direction));
  const int32_t y = map.WrapY(int64_t{Y()} + DirectionDy(Direction));
  if (party.X() != x || party.Y() != y) return;
  StartByTouch();
}

void TLcfgEventItem::Move(int32_t direction) {
  TLcfgCharacter::Move(direction);
  if (!IsStepping()) CheckBumpIntoParty();
}

void TLcfgEventItem::UpdateFacing() {
  if (Page && Page->AnimationType != 5) TLcfgCharacter::UpdateFacing();
}

void TLcfgEventItem::UpdateSelfMovement() {
  if (IsStepping() || !Page) return;
  RunForcedRoute();
  // Page is tested again because the forced route has run since the first test.
  if (Page && Page->Trigger == etAutoStart) {
    Start();
    StartedByAction = 0;
  }
  if (IsStepping()) return;
  CheckPartyOnSquare();

  // IdleFrames has to reach WaitFrames before the page's movement gets a turn; a started event or
  // one on a forced route gets none.
  if (!Page || Started || ForcedRouteActive || Page->MoveType == emFixed || IdleFrames < WaitFrames) return;
  if (save_.Links().IsInterpreterRunning() && !save_.LcfgSystem->EventsMoveDuringMessage) return;
  MoveByType(Page->MoveType);
}

void TLcfgEventItem::MoveByType(int32_t moveType) {
  RandomGenerator& random = save_.Services.Random;
  const uint8_t keptDirection = Direction;
  const uint8_t keptFacing = Facing;
  const int32_t wait = FrequencyWait(Frequency);
  switch (moveType) {
    case emRandom: {
      // Draws of 0-1 turn left, 2-3 right, 4 around, 5-7 go straight on, and 8 or more pause by
      // setting the idle count back to a random point of the wait.
      const int32_t r = random.Random(10);
      if (r <= 1) {
        TurnLeft();
      } else if (r <= 3) {
        TurnRight();
      } else if (r == 4) {
        TurnAround();
      } else if (r >= 8) {
        IdleFrames = random.Random(WaitFrames);
        return;
      }
      Move(Direction);
      break;
    }
    case emUpDown:
    case emLeftRight: {
      const bool vertical = moveType == emUpDown;
      if (vertical ? (Direction != drUp && Direction != drDown) : (Direction != drRight && Direction != drLeft)) {
        Direction = vertical ? drDown : drRight;
      }
      Move(Direction);
      // A blocked event keeps trying its heading for 20 frames beyond the wait before it turns
      // back.
      if (!IsStepping() && IdleFrames >= wait + 20) {
        TurnAround();
        Move(Direction);
      }
      break;
    }
    case emTowardParty:
    case emAwayFromParty: {
      // Off screen the draw is taken as 0, so the event wanders at random; a draw of 1 keeps the
      // present direction.
      const int32_t r = IsOnScreen() ? random.Random(10) : 0;
      if (r == 0) {
        FaceRandom();
      } else if (r >= 2) {
        if (moveType == emTowardParty) {
          FaceParty();
        } else {
          FaceAwayFromParty();
        }
      }
      Move(Direction);
      break;
    }
    case emOwnRoute:
      RunMoveRoute(Page->MoveRoute, OwnRoutePosition, false);
      return;
    default:
      return;
  }
  // A failed step restores the old heading and leaves IdleFrames alone, so the event tries again
  // soon. With a wait of 40 it gives up at 100 idle frames, keeps the new heading and waits
  // afresh.
  if (!IsStepping()) {
    if (Starting || IdleFrames >= wait + 60) {
      IdleFrames = 0;
    } else {
      Direction = keptDirection;
      if (!FacingLocked) Facing = keptFacing;
    }
  } else {
    WaitFrames = moveType == emRandom ? (random.Random(4) + 3) * wait / 5 : wait;
  }
}

void TLcfgEventItem::Update() {
  if (!Active || !Page || Updated) return;
  if (Page->Trigger == etParallel) {
    // A parallel script that has ended is started again here, so it repeats for as long as its
    // page is active.
    if (!Scripter->IsRunning()) Scripter->Start(ID, Page->Lines);
    Scripter->Update();
  }
  TLcfgCharacter::Update();
}

void TLcfgEventItem::Draw() {
  if (Page) TLcfgCharacter::Draw();
}

// ---- the catalog

TLcfgEvent::TLcfgEvent(TLcfgSaveData& save)
    : TCatalogOf<TLcfgEventItem>([&save](int32_t id) { return std::make_unique<TLcfgEventItem>(save, id); }),
      save_(save) {}

TLcfgEventItem* TLcfgEvent::GetItem(int32_t index) const {
  if (TLcfgEventItem* item = Items(index)) return item;
  throw Exception(kNoSuchEventText);
}

TLcfgEventItem* TLcfgEvent::GetEvent(int32_t id) const {
  if (TLcfgEventItem* item = Find(id)) return item;
  throw Exception(kNoSuchEventText);
}

void TLcfgEvent::RefreshPages() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SelectPage();
}

void TLcfgEvent::LoadFromStream(TStream& stream) {
  if (save_.LcfgParty->MapSaveCount != save_.Services.CurrentMap.SaveCount) return;
  // Find creates nothing, so the instances must exist before the load; TLcfgMap::EnterMap makes
  // them.
  ReadItems(stream, [this](int32_t id) -> TCatalogBaseItem* { return Find(id); });
}

}  // namespace kestrel
