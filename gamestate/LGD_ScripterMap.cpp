// The commands that move the party, the vehicles and the events, ask the map about a square, and
// change the map's tile set, panorama, encounters, tiles, teleport targets and permissions.
#include "database/DataBaseObj.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {

namespace {

// Facing operand of a teleport: read only when the line has one.
int32_t TeleportFacing(const TLcfEventScriptLine& line) { return line.ParamCount() >= 4 ? line.GetParam(3) : 0; }

// Directions 1-4 of the position commands: up, right, down, left; -1 for any other value.
int32_t CommandDirection(int32_t value) { return value >= 1 && value <= 4 ? value - 1 : -1; }

// Accepts what CommandDirection returns: a command value of 2 arrives as 1, right, while -1 means
// no valid direction and keeps the present facing. UpdateFacing comes last because it has to work
// from the new Direction.
void TurnTo(TLcfgCharacter& character, int32_t direction) {
  if (direction < 0) return;
  character.Direction = static_cast<uint8_t>(direction);
  character.UpdateFacing();
}

}  // namespace

// Clears the event id in every frame but leaves the frames on the stack. From then on, crThisEvent
// in those frames no longer resolves to the event that started them.
void TLcfgScripter::ForgetEventIds() {
  for (int32_t i = 0; i < CallStack.Count(); ++i) CallStack.GetFrame(i).EventId = 0;
}

// Turns an event reference into the event on the current map. crThisEvent means the event of the
// frame passed in, so the answer depends on which frame runs the command; any other value is used
// as the event id itself.
TLcfgCharacter& TLcfgBaseScripter::MapEvent(int32_t ref, const TLcfgScriptData& frame) const {
  return *save_.LcfgMap->Events.GetEvent(ref == crThisEvent ? frame.EventId : ref);
}

// ---- the party and the vehicles

void TLcfgBaseScripter::TeleportParty(int32_t mapId, int32_t x, int32_t y, int32_t facing) {
  IFieldScene& field = Hooks().Field();
  // The reservation must come first: ExecuteTeleport takes no arguments and relies on the
  // destination stored here.
  field.ReserveTeleport(mapId, x, y, facing);
  // Parallel and battle interpreters leave the move to the field scene's next update. The move to
  // another map releases the frames from their events (the party's MoveTo).
  if (this == save_.LcfgScripter.get()) field.ExecuteTeleport();
}

void TLcfgBaseScripter::CmdTeleport(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TeleportParty(line.GetParam(0), line.GetParam(1), line.GetParam(2), TeleportFacing(line));
}

// The three parameters are variable numbers, not values: they receive map, x and y in that order.
// CmdTeleportToStored reads the same layout, so both commands can share one set of variables.
void TLcfgBaseScripter::CmdStorePosition(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const TLcfgParty& party = *save_.LcfgParty;
  TLcfgSystem& system = System();
  system.SetVariable(line.GetParam(0), party.MapId);
  system.SetVariable(line.GetParam(1), party.X());
  system.SetVariable(line.GetParam(2), party.Y());
}

void TLcfgBaseScripter::CmdTeleportToStored(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const TLcfgSystem& system = System();
  // Map and position are looked up through variables, but the facing is still read from the line
  // itself.
  TeleportParty(system.GetVariable(line.GetParam(0)), system.GetVariable(line.GetParam(1)),
                system.GetVariable(line.GetParam(2)), TeleportFacing(line));
}

void TLcfgBaseScripter::CmdBoardOrLeaveVehicle(TLcfgScriptData&, const TLcfEventScriptLine&) {
  save_.LcfgParty->BoardOrLeave();
}

void TLcfgBaseScripter::CmdSetVehiclePosition(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t vehicle = line.GetParam(0);
  if (vehicle < 0 || vehicle > 2) return;
  // The line counts vehicles from 0, while VehicleKind and GetVehicle count from 1, so vehicle 1
  // on the line is kind 2.
  const int32_t kind = vehicle + 1;
  TLcfgParty& party = *save_.LcfgParty;
  // While the party rides this vehicle, the party itself is moved. Otherwise the vehicle is moved
  // on its own, and nothing happens if there is none.
  TLcfgCharacter* character = party.VehicleKind == kind ? &party : save_.Links().GetVehicle(kind);
  if (!character) return;
  const bool byVariables = line.GetParam(1) == 1;
  // One mode covers all three operands: map, x and y are either all literal or all variable
  // numbers.
  const auto value = [&](int32_t index) {
    return byVariables ? System().GetVariable(line.GetParam(index)) : line.GetParam(index);
  };
  character->MoveTo(value(2), value(3), value(4));
  // A direction is used only with literal coordinates, and only when the line is long enough to
  // hold it.
  if (!byVariables && line.ParamCount() >= 6) TurnTo(*character, CommandDirection(line.GetParam(5)));
}

// ---- map events

void TLcfgBaseScripter::CmdSetEventPosition(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  TLcfgCharacter& event = MapEvent(line.GetParam(0), frame);
  const bool byVariables = line.GetParam(1) == 1;
  const auto value = [&](int32_t index) {
    return byVariables ? System().GetVariable(line.GetParam(index)) : line.GetParam(index);
  };
  // The event keeps its own map id, so this command moves it only within its map.
  event.MoveTo(event.MapId, value(2), value(3));
  // The same rule as for vehicles, but without a map operand the direction sits one place earlier,
  // in parameter 4.
  if (!byVariables && line.ParamCount() >= 5) TurnTo(event, CommandDirection(line.GetParam(4)));
}

void TLcfgBaseScripter::CmdSwapEventPositions(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  TLcfgCharacter& first = MapEvent(line.GetParam(0), frame);
  TLcfgCharacter& second = MapEvent(line.GetParam(1), frame);
  // The first event's square is saved before it moves, since afterwards X and Y would give the
  // second's. With events at (3, 4) and (10, 6), the first goes to (10, 6) and the second to the
  // saved (3, 4).
  const int32_t x = first.X();
  const int32_t y = first.Y();
  first.MoveTo(first.MapId, second.X(), second.Y());
  second.MoveTo(second.MapId, x, y);
}

// Parameter 0 decides whether parameters 1 and 2 are coordinates or the variables holding them;
// parameter 3 is the variable that takes the answer. CmdGetEventIdAt has the same layout.
void TLcfgBaseScripter::CmdGetTerrainId(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  const bool byVariables = line.GetParam(0) == 1;
  const int32_t x = byVariables ? system.GetVariable(line.GetParam(1)) : line.GetParam(1);
  const int32_t y = byVariables ? system.GetVariable(line.GetParam(2)) : line.GetParam(2);
  const TLcfgMap& map = *save_.LcfgMap;
  // A square off the map has no tile, and no terrain.
  system.SetVariable(line.GetParam(3), map.LowerTile(x, y) >= 0 ? map.TerrainAt(x, y) : 0);
}

void TLcfgBaseScripter::CmdGetEventIdAt(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  const bool byVariables = line.GetParam(0) == 1;
  const int32_t x = byVariables ? system.GetVariable(line.GetParam(1)) : line.GetParam(1);
  const int32_t y = byVariables ? system.GetVariable(line.GetParam(2)) : line.GetParam(2);
  system.SetVariable(line.GetParam(3), save_.LcfgMap->EventIdAt(x, y));
}

// ---- the map's settings

void TLcfgBaseScripter::CmdChangeChipset(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgMap->SetChipSet(line.GetParam(0));
}

// The two loop flags come first on the line, followed by an auto-scroll flag and speed for x and
// then the same pair for y. The picture name is the line's text.
void TLcfgBaseScripter::CmdSetPanorama(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgMap& map = *save_.LcfgMap;
  map.SetPanoramaLoopX(line.GetParam(0) != 0);
  map.SetPanoramaLoopY(line.GetParam(1) != 0);
  map.SetPanoramaAutoScrollX(line.GetParam(2) != 0);
  map.SetPanoramaSpeedX(line.GetParam(3));
  map.SetPanoramaAutoScrollY(line.GetParam(4) != 0);
  map.SetPanoramaSpeedY(line.GetParam(5));
  map.SetPanorama(line.Text);
}

void TLcfgBaseScripter::CmdSetEncounterRate(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgMap->SetEncounterSteps(line.GetParam(0));
}

void TLcfgBaseScripter::CmdReplaceTile(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // Tiles outside the substitution table are refused by the map.
  save_.LcfgMap->SubstituteTile(line.GetParam(0), line.GetParam(1), line.GetParam(2));
}

void TLcfgBaseScripter::CmdSetTeleportTarget(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // Map ids below 1 are refused by the list: the escape point is not a target.
  TLcfgTeleport& teleport = *save_.LcfgTeleport;
  // Adding uses the map, the square, the switch flag and the switch id. Removing needs only the
  // map id, so targets are told apart by map.
  if (line.GetParam(0) == 0) {
    teleport.AddTarget(line.GetParam(1), line.GetParam(2), line.GetParam(3), line.GetParam(4) != 0,
                       line.GetParam(5));
  } else {
    teleport.RemoveTarget(line.GetParam(1));
  }
}

void TLcfgBaseScripter::CmdSetTeleportAllowed(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  System().TeleportAllowed = static_cast<uint8_t>(line.GetParam(0));
}

void TLcfgBaseScripter::CmdSetEscapeTarget(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // The escape point is edited in place through a reference, so each run overwrites the previous
  // one; there is no add or remove as with teleport targets.
  TLcfgTeleportItem& escape = *save_.LcfgTeleport->GetEscapePoint();
  escape.TargetMapId = line.GetParam(0);
  escape.TargetX = line.GetParam(1);
  escape.TargetY = line.GetParam(2);
  escape.SetsSwitch = static_cast<uint8_t>(line.GetParam(3));
  escape.SwitchId = line.GetParam(4);
}

void TLcfgBaseScripter::CmdSetEscapeAllowed(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // Stored as given, like TeleportAllowed, and not reduced to 0 or 1.
  System().EscapeAllowed = static_cast<uint8_t>(line.GetParam(0));
}

}  // namespace kestrel
