/*
 * Moves the party over the map and keeps the view, the ridden vehicle and the map's settings in
 * step with it. Update runs the character's update, then settles boarding, hands the position to
 * the vehicle, pans the camera and notes the menu key. AdvanceStep moves the character first and
 * lets the view follow; MoveTo places party, vehicle and view at once and enters the map if it is
 * another one. Party and view are tied by the camera offset, the party's position times 256 minus
 * the map's scroll, so a pan has to change offset and scroll by the same amount.
 */
#include "gamestate/LGD_Party.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "database/DataBaseObj.h"
#include "database/LD_MapTree.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/MultiInput.h"

namespace kestrel {

namespace {

int32_t PanSpeed(int32_t index) {
  // An index out of range takes the nearest speed: 0 gives 4 units and 9 gives 128.
  return TLcfgParty::kPanSpeeds[static_cast<size_t>(std::clamp(index, 1, 6) - 1)];
}

// A view offset on a looping axis of size units, brought into -size/2 <= d < size/2.
int64_t NearestOnLoop(int64_t d, int64_t size) {
  if (size <= 0) return d;
  // Shifting by half the size before the modulo and back after it picks the shorter way round. On
  // a loop of 5120, a distance of 4864 becomes (4864 + 2560) % 5120 - 2560 = -256, one tile back
  // instead of 19 forward.
  int64_t r = (d + size / 2) % size;
  if (r < 0) r += size;
  return r - size / 2;
}

// A scroll rounded to the nearest whole tile, halves to even.
int64_t WholeTile(int32_t scroll) { return static_cast<int64_t>(std::nearbyint(scroll / 256.0)) * 256; }

}  // namespace

TLcfgParty::TLcfgParty(TLcfgSaveData& save) : TLcfgCharacter(save, 0) { TLcfgParty::Initialize(); }

const TCatalogFields& TLcfgParty::Fields() const {
  using P = TLcfgParty;
  // Built once, on the first call, on top of the character's own fields. The numbers are the chunk
  // numbers noted beside the members in the class.
  static const TCatalogFields fields(TLcfgCharacter::Fields(), {
                                                                   field::Byte<&P::BoardingPending>(101),
                                                                   field::Byte<&P::Boarded>(102),
                                                                   field::Int<&P::VehicleKind>(103),
                                                                   field::Byte<&P::Disembarking>(104),
                                                                   field::Int<&P::WalkSpeed>(105, 4),
                                                                   field::Byte<&P::MenuRequested>(108),
                                                                   field::Byte<&P::CameraFollows>(111, 1),
                                                                   field::Int<&P::CameraOffsetX>(112, kCameraOffsetX),
                                                                   field::Int<&P::CameraOffsetY>(113, kCameraOffsetY),
                                                                   field::Int<&P::CameraTargetX>(114, kCameraOffsetX),
                                                                   field::Int<&P::CameraTargetY>(115, kCameraOffsetY),
                                                                   field::Int<&P::CameraPanSpeed>(121, 16),
                                                                   field::Int<&P::EncounterTotal>(124),
                                                                   field::Byte<&P::EncounterPending>(125),
                                                                   field::Int<&P::MapSaveCount>(131),
                                                                   field::Int<&P::DataBaseSaveCount>(132),
                                                               });
  return fields;
}

void TLcfgParty::Initialize() {
  TLcfgCharacter::Initialize();
  Speed = 4;
}

void TLcfgParty::LoadFromStream(TStream& stream) {
  TLcfgCharacter::LoadFromStream(stream);
  // An unknown kind has no vehicle behind it, so it counts as being on foot and the flags below
  // are cleared with it.
  if (VehicleKind < 0 || VehicleKind > kAirship) VehicleKind = 0;
  // Riding nothing, the party could never pass a square: it stands on foot.
  if (VehicleKind == 0) {
    Boarded = 0;
    BoardingPending = 0;
  }
  WalkSpeed = std::clamp(WalkSpeed, 1, 6);
  // GetPanFramesLeft divides by this speed, and a pan at 0 would never arrive; both it and PanAxis
  // keep the same lower limit.
  CameraPanSpeed = std::max(CameraPanSpeed, 1);
  // Entering the map puts the camera back on the party; a saved pan is kept.
  const int32_t offsetX = CameraOffsetX, offsetY = CameraOffsetY;
  const int32_t targetX = CameraTargetX, targetY = CameraTargetY;
  save_.LcfgMap->EnterMap(true);
  CameraOffsetX = offsetX;
  CameraOffsetY = offsetY;
  CameraTargetX = targetX;
  CameraTargetY = targetY;
}

void TLcfgParty::SaveToStream(TStream& stream) const {
  // Taken right before the chunk list is written, so the save holds the counts of this moment. The
  // method is const, which is why both members are mutable.
  MapSaveCount = save_.Services.CurrentMap.SaveCount;
  DataBaseSaveCount = save_.Services.DataBase.LcfSystem.SaveCount;
  TLcfgCharacter::SaveToStream(stream);
}

// ---- as a character

TLcfgShip* TLcfgParty::Vehicle(int32_t kind) const {
  // The pointer is only lent; the save data keeps the vehicle.
  switch (kind) {
    case kBoat:
      return save_.LcfgBoat.get();
    case kShip:
      return save_.LcfgShip.get();
    case kAirship:
      return save_.LcfgAirship.get();
    default:
      return nullptr;
  }
}

bool TLcfgParty::IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const {
  // Compared by address, so only the airship itself is let through. Without an airship Vehicle
  // gives nullptr, which matches no character, and the usual rule applies.
  if (&other == Vehicle(kAirship)) return false;
  return TLcfgCharacter::IsBlockedBy(other, tileFlag);
}

bool TLcfgParty::CanPass(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  if (!Boarded) return TLcfgCharacter::CanPass(fromX, fromY, toX, toY);
  // The vehicle's own rules decide. Boarded without a vehicle, every square is closed, which is
  // why loading clears Boarded when the kind is 0.
  TLcfgShip* vehicle = CurrentVehicle();
  return vehicle && vehicle->CanPass(fromX, fromY, toX, toY);
}

void TLcfgParty::SetSprite(const std::string& name, int32_t index) {
  // Goes by VehicleKind and not by Boarded, so the vehicle gets the sprite even while the party is
  // still stepping aboard.
  if (TLcfgShip* vehicle = CurrentVehicle()) {
    vehicle->SetSprite(name, index);
  } else {
    TLcfgCharacter::SetSprite(name, index);
  }
}

void TLcfgParty::Draw() {
  if (!Boarded && !Hidden) TLcfgCharacter::Draw();
}

void TLcfgParty::ResetStepAnimation() {
  Pattern = 1;
  AnimationCounter = 0;
}

void TLcfgParty::RefreshSprite() {
  const IPartyHero* leader = save_.LcfgPartyInfo ? save_.LcfgPartyInfo->GetMember(0) : nullptr;
  // With no first member the sprite is emptied, so the sprite of a hero who has left does not stay
  // on the map.
  if (!leader) {
    SpriteName.clear();
    SpriteIndex = 0;
    Transparency = 0;
    return;
  }
  // Calls the character's version directly: the party's own SetSprite would put the leader's
  // sprite on the vehicle being ridden.
  TLcfgCharacter::SetSprite(leader->GetCharSetName(), leader->GetCharSetIndex());
  Transparency = std::clamp(leader->GetCharSetTransparency(), 0, 7);
}

// ---- changing place

void TLcfgParty::MoveTo(int32_t mapId, int32_t x, int32_t y) {
  // Read before the character moves, as the comparison below needs the map the party came from.
  const int32_t oldMapId = MapId;
  TLcfgCharacter::MoveTo(mapId, x, y);
  EncounterTotal = 0;
  MenuRequested = 0;
  // The vehicle travels along, also to another map, so the two never part while a kind is set.
  if (TLcfgShip* vehicle = CurrentVehicle()) vehicle->MoveTo(mapId, x, y);
  TLcfgMap& map = *save_.LcfgMap;
  if (mapId == oldMapId) {
    // Places the view so that the camera offset holds at once. For x = 20 and an offset of 2304
    // the scroll asked for is 5120 - 2304 = 2816, 11 tiles, which puts the party nine tiles from
    // the view's left edge.
    map.SetScrollX(int64_t{x} * 256 - CameraOffsetX);
    map.SetScrollY(int64_t{y} * 256 - CameraOffsetY);
    // Passes the scroll as the map holds it after the calls above, not the value asked for.
    save_.Links().FollowMapScroll(map.ScrollX, map.ScrollY);
  } else {
    save_.Links().PartyChangedMap();
    ResetStepAnimation();
    map.EnterMap(true);
    TakeMapSettings();
  }
  RefreshSprite();
}

void TLcfgParty::TakeMapSettings() {
  const TLcfMapTree& tree = save_.Services.MapTree;
  TLcfgSystem& system = *save_.LcfgSystem;
  using TSetting = uint8_t TLcfMapTreeItem::*;
  // The first entry up from the map whose setting is not "as the parent".
  const auto deciding = [&](TSetting setting) {
    return tree.FindUp(MapId, [setting](const TLcfMapTreeItem& entry) { return entry.*setting != 0; });
  };

  // Only setting 2 brings music of its own. Any other setting that is not 0 ends the search up the
  // tree and leaves the music as it is.
  if (const TLcfMapTreeItem* entry = deciding(&TLcfMapTreeItem::MusicSetting); entry && entry->MusicSetting == 2) {
    // While riding, the vehicle's music plays on, and the map's music is stored for the time after
    // the ride.
    if (Boarded) {
      system.VehicleReturnMusic.Assign(entry->Music);
    } else {
      system.PlayMusic(entry->Music, false);
    }
  }
  const auto permission = [&](TSetting setting, uint8_t& allowed) {
    const TLcfMapTreeItem* entry = deciding(setting);
    // With no deciding entry the permission keeps its present value; 1 allows and 2 forbids.
    if (!entry) return;
    if (entry->*setting == 1) allowed = 1;
    if (entry->*setting == 2) allowed = 0;
  };
  permission(&TLcfMapTreeItem::TeleportSetting, system.TeleportAllowed);
  permission(&TLcfMapTreeItem::EscapeSetting, system.EscapeAllowed);
  permission(&TLcfMapTreeItem::SaveSetting, system.SaveAllowed);
  if (const TLcfMapTreeItem* entry = deciding(&TLcfMapTreeItem::BattleBackSetting)) {
    // Any deciding entry clears the earlier background, but only setting 2 names a new one.
    system.MapBattleBackground.clear();
    system.MapBattleBackgroundKind = 0;
    if (entry->BattleBackSetting == 2) system.MapBattleBackground = entry->BattleBackName;
  }
}

// ---- the camera

void TLcfgParty::PanCamera(int32_t direction, int32_t tiles, int32_t speed) {
  // Only the target moves here; PanAxis brings the view there over the next frames. The offset is
  // party minus view, so a pan to the right lowers it: three tiles turn 2304 into 2304 - 768 =
  // 1536. Pans given before the last one has ended add up.
  const int64_t d = int64_t{tiles} * 256;
  switch (direction) {
    case 0:
      CameraTargetY = SaturatedInt32(CameraTargetY + d);
      break;
    case 1:
      CameraTargetX = SaturatedInt32(CameraTargetX - d);
      break;
    case 2:
      CameraTargetY = SaturatedInt32(CameraTargetY - d);
      break;
    case 3:
      CameraTargetX = SaturatedInt32(CameraTargetX + d);
      break;
    default:
      break;
  }
  CameraPanSpeed = PanSpeed(speed);
}

void TLcfgParty::ResetCameraPan(int32_t speed) {
  CameraTargetX = kCameraOffsetX;
  CameraTargetY = kCameraOffsetY;
  CameraPanSpeed = PanSpeed(speed);
}

int32_t TLcfgParty::GetPanFramesLeft() const {
  const int64_t speed = std::max(CameraPanSpeed, 1);
  const auto frames = [speed](int32_t target, int32_t offset) {
    // Rounds up, since a last partial step takes a whole frame: 770 units at speed 16 need 49
    // frames. Both axes pan at the same time, so the longer one counts.
    return (std::abs(int64_t{target} - offset) + speed - 1) / speed;
  };
  return SaturatedInt32(std::max(frames(CameraTargetX, CameraOffsetX), frames(CameraTargetY, CameraOffsetY)));
}

void TLcfgParty::SetCameraOffsetX(int32_t value) {
  CameraOffsetX = value;
  // The target moves too; otherwise PanAxis would pull the view back to the old one.
  CameraTargetX = value;
}

void TLcfgParty::SetCameraOffsetY(int32_t value) {
  CameraOffsetY = value;
  CameraTargetY = value;
}

void TLcfgParty::ResetCamera() {
  SetCameraOffsetX(kCameraOffsetX);
  SetCameraOffsetY(kCameraOffsetY);
}

void TLcfgParty::PanAxis(int32_t& offset, int32_t target, bool horizontal) {
  if (target == offset) return;
  TLcfgMap& map = *save_.LcfgMap;
  // Never more than the distance left, so the pan ends exactly on the target.
  const int32_t step =
      static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{target} - offset), std::max(CameraPanSpeed, 1)));
  // A reference, so it shows the new scroll once the map has moved, while before keeps the old
  // one.
  const int32_t& scroll = horizontal ? map.ScrollX : map.ScrollY;
  const int32_t before = scroll;
  // The offset falls while the view moves right or down.
  const bool forward = target < offset;
  const bool moved = horizontal ? (forward ? map.ScrollRight(step) : map.ScrollLeft(step))
                                : (forward ? map.ScrollDown(step) : map.ScrollUp(step));
  if (!moved) return;
  // At the map's edge the view may move less than asked: the offset moves as far as the view did.
  const bool loops = horizontal ? map.LoopsHorizontally() : map.LoopsVertically();
  // On a loop the scroll may wrap, and the difference would mislead: from 5112 by 16 on a loop of
  // 5120 it lands on 8, which looks like 5104 units. The step itself is used there.
  const int64_t amount = loops ? step : std::abs(int64_t{scroll} - before);
  offset = SaturatedInt32(forward ? offset - amount : offset + amount);
}

void TLcfgParty::FollowStep(int32_t units, bool jumped) {
  TLcfgMap& map = *save_.LcfgMap;
  // How far the view lags behind the place the camera offset asks for. With the party at x = 10,
  // an offset of 2304 and a scroll of 0 it is 2560 - 2304 = 256, so the view has to go right.
  int64_t dx = int64_t{X()} * 256 - map.ScrollX - CameraOffsetX;
  int64_t dy = int64_t{Y()} * 256 - map.ScrollY - CameraOffsetY;
  if (map.LoopsHorizontally()) dx = NearestOnLoop(dx, int64_t{map.GetWidth()} * 256);
  if (map.LoopsVertically()) dy = NearestOnLoop(dy, int64_t{map.GetHeight()} * 256);
  if (jumped) {
    // A jump covers its whole distance in the time of one step, so each call scrolls units once
    // for every tile jumped: three columns scroll 3 * units.
    const int32_t rows = SaturatedInt32(int64_t{units} * std::abs(int64_t{Y()} - JumpStartY));
    const int32_t columns = SaturatedInt32(int64_t{units} * std::abs(int64_t{X()} - JumpStartX));
    if (dy > 0 && JumpStartY < Y()) map.ScrollDown(rows);
    if (dx < 0 && JumpStartX > X()) map.ScrollLeft(columns);
    if (dx > 0 && JumpStartX < X()) map.ScrollRight(columns);
    if (dy < 0 && JumpStartY > Y()) map.ScrollUp(rows);
    // On landing the view snaps to whole tiles, so no fraction from the scaled steps is left over.
    if (!Jumping) {
      map.SetScrollX(WholeTile(map.ScrollX));
      map.SetScrollY(WholeTile(map.ScrollY));
    }
    return;
  }
  const int32_t sx = DirectionDx(Direction);
  const int32_t sy = DirectionDy(Direction);
  // The view scrolls only when it lags in the direction of the step. Near the map's edge the party
  // therefore walks toward its usual place in the view before the map starts to move.
  if (sx > 0 && dx > 0) map.ScrollRight(units);
  if (sx < 0 && dx < 0) map.ScrollLeft(units);
  if (sy < 0 && dy < 0) map.ScrollUp(units);
  if (sy > 0 && dy > 0) map.ScrollDown(units);
}

void TLcfgParty::AdvanceStep(int32_t units) {
  // Kept from before the step, because landing may end the jump inside the call below and the view
  // must still finish it as a jump.
  const bool jumped = Jumping;
  TLcfgCharacter::AdvanceStep(units);
  if (CameraFollows) FollowStep(units, jumped);
  // Touch events wait for the end of the step and do not start while a forced route leads the
  // party.
  if (!ForcedRouteActive && StepRemaining == 0) {
    CheckEventsHere(etPartyTouch, false);
    CheckEventsHere(etEventTouch, false);
  }
}

// ---- each frame

void TLcfgParty::Update() {
  if (!Active || Updated) return;
  TLcfgCharacter::Update();
  // Boarding takes effect only once the step onto the vehicle has ended. A boat or ship then gives
  // the party its speed; the airship's is not taken here.
  if (BoardingPending && StepRemaining == 0) {
    BoardingPending = 0;
    Boarded = 1;
    Facing = drLeft;
    if (VehicleKind == kBoat || VehicleKind == kShip) {
      if (const TLcfgShip* vehicle = CurrentVehicle()) Speed = vehicle->Speed;
    }
  }
  if (Disembarking && StepRemaining == 0) Disembarking = 0;
  if (Boarded) {
    // After the character's update, so the vehicle shows this frame's position and not the last
    // one.
    if (TLcfgShip* vehicle = CurrentVehicle()) vehicle->TakePartyPosition(*this);
  }
  PanAxis(CameraOffsetX, CameraTargetX, true);
  PanAxis(CameraOffsetY, CameraTargetY, false);
  // Only leaves a request, and only when the menu is allowed, no message is visible and no
  // interpreter runs.
  if ((save_.Services.GameInput.Trigger & ButtonBit(ibCancel)) && save_.LcfgSystem->MainMenuAllowed &&
      !save_.Hooks.Message().IsVisible() && !save_.Links().IsInterpreterRunning()) {
    MenuRequested = 1;
  }
}

}  // namespace kestrel
