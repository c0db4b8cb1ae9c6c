// The party walker's frame: the player's input, the events it starts, the terrain underfoot and the
// random encounters.
#include <vector>

#include "database/DataBaseObj.h"
#include "database/LD_MapTree.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/MultiInput.h"

namespace kestrel {

namespace {

// The bit in an upper tile's passage value that lets CheckEventsAhead look one square further.
constexpr int32_t kCounterFlag = 0x40;
// Squares the action key reaches over counters.
constexpr int32_t kCounterReach = 4;

}  // namespace

// ---- the terrain underfoot

void TLcfgParty::Move(int32_t direction) {
  // Without this return, a call during a running step would pass the test below and apply the
  // terrain a second time.
  if (IsStepping()) return;
  TLcfgCharacter::Move(direction);
  if (IsStepping() && VehicleKind < kAirship) StepOntoTerrain();
}

void TLcfgParty::StepOntoTerrain() {
  const TLcfGroundItem& terrain = save_.LcfgMap->TerrainRecord(GetTerrain());
  const TLcfgPartyInfo& info = *save_.LcfgPartyInfo;
  const int32_t damage = terrain.StepDamage;
  bool hurt = false;
  if (damage != 0) {
    for (int32_t i = 0; i < info.MemberCount; ++i) {
      TLcfgPlayerItem* hero = save_.LcfgPlayer->Find(info.GetMemberId(i));
      if (!hero) continue;
      if (damage < 0) {
        // Negative damage heals: -5 gives 5 points. The wide negation keeps the lowest 32-bit
        // value from overflowing before it is saturated.
        hero->Heal(Saturate32(-TWide{damage}));
      } else if (!hero->IgnoresTerrainDamage()) {
        hero->DamageNonLethal(damage);
        hurt = true;
      }
    }
    // One flash for the whole party, after the loop, and only if some hero without immunity was
    // hit.
    if (hurt) save_.Links().FlashScreen(31, 10, 10, 20, 6);
  }
  // Field16 lets the sound play on every step; otherwise it needs a hurt hero, so healing alone
  // stays silent.
  if (terrain.StepSound.Name != "(OFF)" && (terrain.Field16 || hurt)) save_.LcfgSystem->PlaySound(terrain.StepSound);
}

// ---- the frame without a step

void TLcfgParty::UpdateSelfMovement() {
  if (UpdateAirship()) return;
  RunForcedRoute();
  UpdateInput();
}

// The order matters: a pending encounter comes before the menu, the menu before events, and events
// before movement. A step that begins ends the frame's work; only without one are the events ahead
// and the decision key tried.
void TLcfgParty::UpdateInput() {
  TLcfgSystem& system = *save_.LcfgSystem;
  if (save_.Links().IsInterpreterRunning()) {
    MenuRequested = 0;
    return;
  }
  // Unlike the interpreter case above, a menu request is kept here and can still open the menu on
  // a later frame.
  if (Started || ForcedRouteActive || save_.Hooks.Message().IsVisible()) return;
  if (EncounterPending) {
    MenuRequested = 0;
    StartEncounter();
    // StartEncounter may find no fitting troop; the frame then goes on as usual.
    if (system.SceneState == ssBattle) return;
  }
  if (MenuRequested) {
    MenuRequested = 0;
    system.SceneState = ssMenu;
    ResetStepAnimation();
    system.PlaySound(system.GetDecisionSound());
    return;
  }
  CheckEventsHere(etEventTouch, false);
  const TLcfgCommonEvent& commonEvents = *save_.LcfgCommonEvent;
  for (int32_t i = 0; i < commonEvents.Count(); ++i) {
    if (commonEvents.Items(i)->IsAutoStart()) return;
  }
  const TLcfgEvent& events = save_.LcfgMap->Events;
  for (int32_t i = 0; i < events.Count(); ++i) {
    // This also catches an event started by the touch check just above, so the party does not walk
    // off before it runs.
    if (events.Items(i)->Starting) return;
  }

  const TMultiInput& input = save_.Services.GameInput;
  const bool passThrough = save_.Hooks.TestPlay && (input.Held & ButtonBit(ibCtrl)) != 0;
  // Dir4 follows the numeric keypad, with 2 for down and 8 for up; any other value leaves -1,
  // meaning no move.
  int32_t direction = -1;
  switch (input.Dir4) {
    case 2:
      direction = drDown;
      break;
    case 4:
      direction = drLeft;
      break;
    case 6:
      direction = drRight;
      break;
    case 8:
      direction = drUp;
      break;
    default:
      break;
  }
  EffectiveThrough = Through || passThrough;
  if (direction >= 0) Move(direction);
  EffectiveThrough = Through;
  if (direction >= 0 && IsStepping()) {
    // Counted here and not in Move, so the boarding steps of BoardOrLeave do not count.
    save_.LcfgPartyInfo->CountStep();
    const TLcfgPartyInfo& info = *save_.LcfgPartyInfo;
    for (int32_t i = 0; i < info.MemberCount; ++i) {
      if (TLcfgPlayerItem* hero = save_.LcfgPlayer->Find(info.GetMemberId(i))) hero->ApplyStepConditions();
    }
    if (!passThrough) CheckEncounter();
    return;
  }
  // Reached with a direction only when the step was refused, so pushing against an event touches
  // it.
  if (direction >= 0) {
    CheckEventsAhead(etPartyTouch, false);
    CheckEventsAhead(etEventTouch, false);
  }
  // Vehicles come first; events get the key only when BoardOrLeave declines it.
  if ((input.Trigger & ButtonBit(ibDecision)) && !BoardOrLeave()) {
    CheckEventsAhead(etPartyTouch, true);
    CheckEventsAhead(etEventTouch, true);
    CheckEventsHere(etAction, true);
    CheckEventsAhead(etAction, true);
  }
}

// ---- events

bool TLcfgParty::StartEventsAt(int32_t x, int32_t y, int32_t trigger, bool byAction, bool partyLevel) {
  const TLcfgMap& map = *save_.LcfgMap;
  bool started = false;
  for (int32_t slot = map.IndexedEventAfter(x, y, -1); slot >= 0; slot = map.IndexedEventAfter(x, y, slot)) {
    TLcfgEventItem& event = *map.Events.Items(slot);
    if (!event.Active || !event.Page || (event.Layer == 1) != partyLevel || event.GetTrigger() != trigger) continue;
    event.Start();
    // Start can leave the event unstarted; it then neither counts nor cancels the pending
    // encounter.
    if (!event.Starting) continue;
    event.StartedByAction = byAction ? 1 : 0;
    started = true;
  }
  if (started) EncounterPending = 0;
  return started;
}

bool TLcfgParty::CheckEventsHere(int32_t trigger, bool byAction) {
  if (InAirship()) return false;
  return StartEventsAt(X(), Y(), trigger, byAction, false);
}

// Each pass moves one square on from the last. With a counter directly ahead, an action tests
// squares 1 and 2; counters on the first three squares let it reach square 4, the limit.
bool TLcfgParty::CheckEventsAhead(int32_t trigger, bool byAction) {
  if (InAirship()) return false;
  const TLcfgMap& map = *save_.LcfgMap;
  int32_t x = X();
  int32_t y = Y();
  for (int32_t reach = 0; reach < kCounterReach; ++reach) {
    x = map.WrapX(int64_t{x} + DirectionDx(Direction));
    y = map.WrapY(int64_t{y} + DirectionDy(Direction));
    if (StartEventsAt(x, y, trigger, byAction, true)) return true;
    // Touch triggers stop at the first square, and the bounds test must precede the tile lookup
    // below.
    if (trigger != etAction || !map.IsInside(x, y)) return false;
    // Across a counter the action reaches the square beyond.
    if ((map.PassageTable().GetUpperPassage(map.UpperTile(x, y)) & kCounterFlag) == 0) return false;
  }
  return false;
}

// ---- encounters

void TLcfgParty::CheckEncounter() {
  // Rolls once for a step begun by input. With 25 encounter steps and weight 100, the first step
  // totals 100, below 20 x 25 = 500, so the factor is 1/16 and the chance about 1 in 400. At a
  // total of 4500 no row fits and the factor is 16, about 64%.
  if (Flying) return;
  const TLcfgMap& map = *save_.LcfgMap;
  const int64_t steps = map.GetEncounterSteps();
  if (steps <= 0) return;
  const int64_t weight = map.TerrainRecord(GetTerrain()).Field3;
  EncounterTotal = SaturatedInt32(int64_t{EncounterTotal} + weight);
  // The chance per step is weight% of 1 / steps, times a factor that grows with the steps taken.
  struct TFactor {
    int64_t Below;  // x steps
    int64_t Numerator;
    int64_t Denominator;
  };
  static constexpr TFactor kFactors[] = {{20, 1, 16}, {40, 1, 8}, {60, 1, 4},  {100, 1, 2},
                                         {140, 2, 1}, {160, 4, 1}, {180, 8, 1}};
  int64_t numerator = 16;
  int64_t denominator = 1;
  for (const TFactor& factor : kFactors) {
    if (EncounterTotal < factor.Below * steps) {
      numerator = factor.Numerator;
      denominator = factor.Denominator;
      break;
    }
  }
  const int32_t roll = save_.Services.Random.Random(65536);
  // Both sides are multiplied out, since dividing integers would lose small chances. Weight 0
  // makes the left side 0, which never exceeds the roll's side.
  if (TWide{65536} * numerator * weight > TWide{roll} * 100 * steps * denominator) {
    EncounterTotal = 0;
    EncounterPending = 1;
  }
}

// Gathers the troops of the map and of its areas around the party, then draws one. A troop listed
// twice enters twice: from 3, 3, 7 troop 3 comes up two times in three.
void TLcfgParty::StartEncounter() {
  EncounterPending = 0;
  const TLcfMapTree& tree = save_.Services.MapTree;
  const TLcfDataBase& database = save_.Services.DataBase;
  const int32_t terrain = GetTerrain();
  std::vector<int32_t> troops;
  const auto collect = [&](const TLcfMapTreeItem& entry) {
    for (int32_t i = 0; i < entry.Encounters.Count(); ++i) {
      const int32_t troopId = entry.Encounters.Items(i)->MonsterGroupId;
      const TLcfMonGroupItem* troop = database.LcfMonGroup.Find(troopId);
      if (troop && troop->GetTerrainFlag(terrain)) troops.push_back(troopId);
    }
  };
  if (const TLcfMapTreeItem* entry = tree.Find(MapId)) collect(*entry);
  for (const int32_t id : tree.TreeOrder) {
    const TLcfMapTreeItem* area = tree.Find(id);
    if (!area || area->Type != TLcfMapTreeItem::kArea || area->ParentId != MapId) continue;
    const auto& [left, top, right, bottom] = area->AreaRect;
    // Right and bottom are exclusive: left 5 and right 8 cover columns 5 to 7.
    if (X() >= left && X() < right && Y() >= top && Y() < bottom) collect(*area);
  }
  // The draw below needs at least one entry. The pending flag is already cleared, so the failed
  // encounter is not retried.
  if (troops.empty()) return;

  RandomGenerator& random = save_.Services.Random;
  const TLcfgSystem& system = *save_.LcfgSystem;
  TBattleSetup setup;
  setup.TroopId = troops[static_cast<size_t>(RandomBelow(random, static_cast<TWide>(troops.size())))];
  // A background set for the map wins over the terrain's own.
  if (!system.MapBattleBackground.empty()) {
    setup.BackdropName = system.MapBattleBackground;
    setup.TerrainId = system.MapBattleBackgroundKind;
  } else if (const TLcfGroundItem* ground = database.LcfGround.Find(terrain)) {
    setup.BackdropName = ground->Field4;
    setup.TerrainId = terrain;
  }
  // A terrain the database lacks: no backdrop, terrain 0; the battle would look it up and fail.
  setup.CanEscape = true;
  setup.CanLose = false;
  setup.FirstStrike = random.Random(32) == 0;
  setup.StartedByEvent = false;
  save_.Hooks.SetupBattle(setup);
  save_.Hooks.StartBattle();
}

}  // namespace kestrel
