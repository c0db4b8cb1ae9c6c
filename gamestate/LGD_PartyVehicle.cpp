// The party walker with the vehicles: boarding and leaving the boat and the ship, the airship's rise
// and landing, and leaving any vehicle at once for a teleport.
#include <algorithm>

#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

// The low four bits of a tile's passage value; AirshipMayLand needs at least one of them set in
// each layer.
constexpr int32_t kSidesMask = 0x0F;
// The counters fall by this each frame.
constexpr int32_t kLiftStep = 8;

// An active event with a page on the square, on the party's level when asked.
bool EventStandsAt(const TLcfgMap& map, int32_t x, int32_t y, bool partyLevelOnly) {
  // Several events can share a square, so the search resumes from the last slot until a negative
  // one ends it.
  for (int32_t slot = map.IndexedEventAfter(x, y, -1); slot >= 0; slot = map.IndexedEventAfter(x, y, slot)) {
    const TLcfgEventItem& event = *map.Events.Items(slot);
    if (event.Active && event.Page && (!partyLevelOnly || event.Layer == 1)) return true;
  }
  return false;
}

}  // namespace

// Plays a copy with the fade-in removed, so the record BoardOrLeave stored on boarding keeps its
// own value.
void TLcfgParty::PlayStoredMusic() {
  TLcfgSystem& system = *save_.LcfgSystem;
  TLcfMusic music;
  music.Assign(system.VehicleReturnMusic);
  music.FadeIn = 0;
  system.PlayMusic(music, false);
}

void TLcfgParty::LeaveVehicle() {
  if (!Boarded) return;
  TLcfgShip* airship = Vehicle(kAirship);
  // Both counters: a rise left running would hold the map's interpreter for good.
  if (airship) {
    airship->LandCounter = 0;
    airship->RiseCounter = 0;
  }
  Boarded = 0;
  // CurrentVehicle is asked before VehicleKind is cleared on the next line.
  if (TLcfgShip* vehicle = CurrentVehicle()) vehicle->ResetFacing();
  VehicleKind = 0;
  Speed = WalkSpeed;
  Flying = 0;
  if (airship) airship->Flying = 0;
  PlayStoredMusic();
}

bool TLcfgParty::AirshipMayLand() const {
  const TLcfgMap& map = *save_.LcfgMap;
  const int32_t x = X();
  const int32_t y = Y();
  if (!map.TerrainRecord(map.TerrainAt(x, y)).Field9) return false;
  if (EventStandsAt(map, x, y, false)) return false;
  for (const int32_t kind : {kBoat, kShip}) {
    const TLcfgShip* vehicle = Vehicle(kind);
    // Coordinates alone would also match a boat or ship that stands on another map.
    if (vehicle && vehicle->MapId == MapId && vehicle->X() == x && vehicle->Y() == y) return false;
  }
  const TLcfChipSetItem& tiles = map.PassageTable();
  // A value of 0x10 masks to 0 and refuses the landing, while 0x01 in both layers allows it.
  return (tiles.GetUpperPassage(map.UpperTile(x, y)) & kSidesMask) != 0 &&
         (tiles.GetPassage(map.LowerTile(x, y)) & kSidesMask) != 0;
}

// Returns true while a rise or descent takes up the frame, and UpdateSelfMovement then skips the
// forced route and the input. The landing square is judged only when the descent ends.
bool TLcfgParty::UpdateAirship() {
  if (!Flying) return false;
  TLcfgShip* airship = Vehicle(kAirship);
  if (!airship) return false;
  bool busy = false;
  if (airship->RiseCounter >= 1) {
    // The floor of 0 ends counts that are no multiple of the step: 12 goes to 4, then to 0.
    airship->RiseCounter = std::max(airship->RiseCounter - kLiftStep, 0);
    busy = true;
  }
  if (airship->LandCounter >= 1) {
    airship->LandCounter = std::max(airship->LandCounter - kLiftStep, 0);
    if (airship->LandCounter > 0) {
      busy = true;
    } else if (AirshipMayLand()) {
      Boarded = 0;
      Facing = drDown;
      VehicleKind = 0;
      Speed = WalkSpeed;
      Flying = 0;
      airship->Flying = 0;
      airship->ResetFacing();
      PlayStoredMusic();
    } else {
      // Landing refused: the party stays aboard and flying, and the new rise starts counting down
      // next frame because its block has already run.
      airship->RiseCounter = TLcfgShip::kLiftFrames;
      busy = true;
    }
  }
  return busy;
}

// Returns true when the decision key was used up here, which keeps UpdateInput from also starting
// events. An airship underfoot is tried before a boat or ship ahead.
bool TLcfgParty::BoardOrLeave() {
  if (IsStepping()) return false;
  if (Direction > drLeft) Direction = Facing;
  TLcfgMap& map = *save_.LcfgMap;
  TLcfgSystem& system = *save_.LcfgSystem;
  // Widened to 64 bits so that adding the offset cannot overflow before the wrap.
  const int32_t aheadX = map.WrapX(int64_t{X()} + DirectionDx(Direction));
  const int32_t aheadY = map.WrapY(int64_t{Y()} + DirectionDy(Direction));

  if (Boarded && VehicleKind == kAirship) {
    TLcfgShip* airship = Vehicle(kAirship);
    if (!airship || airship->RiseCounter > 0 || airship->LandCounter > 0) return false;
    Facing = drLeft;
    // This only begins the descent; UpdateAirship finishes or reverses it.
    airship->LandCounter = TLcfgShip::kLiftFrames;
    return true;
  }

  if (Boarded) {
    // Off the boat or the ship onto a square that may be entered from this side and is free.
    if (!map.IsInside(aheadX, aheadY)) return false;
    // Tested backwards, from the square ahead towards the party, whereas boarding below tests
    // outwards from the party's own square.
    if (!map.CanStep(aheadX, aheadY, ID, DirectionBetween(aheadX, aheadY, X(), Y()))) return false;
    if (EventStandsAt(map, aheadX, aheadY, true)) return false;
    if (TLcfgShip* vehicle = CurrentVehicle()) vehicle->ResetFacing();
    Boarded = 0;
    Disembarking = 1;
    Speed = WalkSpeed;
    // The checks above have already decided the step, so passing through is forced for this one
    // Move.
    EffectiveThrough = 1;
    Move(Direction);
    EffectiveThrough = Through;
    VehicleKind = 0;
    PlayStoredMusic();
    return true;
  }

  TLcfgShip* airship = Vehicle(kAirship);
  if (airship && airship->MapId == MapId && IsSameSquare(*airship)) {
    VehicleKind = kAirship;
    Boarded = 1;
    Facing = drLeft;
    airship->RiseCounter = TLcfgShip::kLiftFrames;
    Flying = 1;
    airship->Flying = 1;
    // The walking speed and the current music must be stored before the next lines replace them,
    // as leaving restores both.
    WalkSpeed = Speed;
    Speed = airship->Speed;
    system.VehicleReturnMusic.Assign(system.CurrentMusic);
    system.PlayMusic(system.GetAirshipMusic(), false);
    return true;
  }

  // Onto the boat or the ship ahead (the ship when both stand there).
  if (!map.IsInside(aheadX, aheadY)) return false;
  if (!map.CanStep(X(), Y(), ID, DirectionBetween(X(), Y(), aheadX, aheadY))) return false;
  TLcfgShip* chosen = nullptr;
  for (const int32_t kind : {kShip, kBoat}) {
    TLcfgShip* vehicle = Vehicle(kind);
    if (vehicle && vehicle->MapId == MapId && vehicle->X() == aheadX && vehicle->Y() == aheadY &&
        !vehicle->IsStepping()) {
      chosen = vehicle;
      break;
    }
  }
  if (!chosen) return false;
  VehicleKind = chosen->Kind;
  EffectiveThrough = 1;
  Move(Direction);
  EffectiveThrough = Hidden || Through;
  // Unlike the airship, Boarded is not set yet, since the step onto the vehicle has only just
  // begun.
  BoardingPending = 1;
  WalkSpeed = Speed;
  system.VehicleReturnMusic.Assign(system.CurrentMusic);
  system.PlayMusic(chosen->Kind == kBoat ? system.GetBoatMusic() : system.GetShipMusic(), false);
  return true;
}

}  // namespace kestrel
