// The map and teleport commands as tables of scripts run in the foreground interpreter, with a field
// scene that records the teleports and carries them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_Teleport.h"
#include "tests/gamestate/EventCommandsFixture.h"

namespace kestrel {
namespace {

using test::Of;
using test::RunSceneRows;
using test::TCommandGame;
using test::TEventCommandGame;
using test::TScriptRow;
using Calls = std::vector<std::string>;

// The event the innermost running frame belongs to, 0 when it belongs to none. It needs a frame on
// the stack, so scripts checked with it must still be waiting.
int32_t TopEventId(TCommandGame& g) { return g.Scripter().TopFrame().EventId; }

// The closing "Wait 10" in some rows keeps the frame on the stack after the teleport so that its
// event id can be read. The party starts on map 1 at 10, 10, which is what StorePosition writes
// into the three variables.
TEST(ScripterMapTest, Teleports) {
  // Kept in a vector because the facing rows are appended in a loop below.
  std::vector<TScriptRow> rows = {
      {.Name = "another map from the foreground: the party moves and the frame leaves its event",
       .Script = "Teleport 2 1 0\nWait 10",
       .Check =
           [](TCommandGame& g) {
             // The reservation comes first and is carried out afterwards. A script without a
             // facing operand reserves facing 0.
             EXPECT_EQ(Of(g).Field().Calls, (Calls{"ReserveTeleport 2 1 0 0", "ExecuteTeleport"}));
             EXPECT_EQ(g.Game.Driver.Party().MapId, 2);
             // Event ids belong to one map, so after the move the running frame must not point at
             // event 1 of map 2.
             EXPECT_EQ(TopEventId(g), 0);
           }},
      {.Name = "the same map keeps the frame's event",
       .Script = "Teleport 1 5 6\nWait 10",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(Of(g).Field().Calls, (Calls{"ReserveTeleport 1 5 6 0", "ExecuteTeleport"}));
             EXPECT_EQ(g.Game.Driver.Party().X(), 5);
             // Here the id still names the event that started the script.
             EXPECT_EQ(TopEventId(g), 1);
           }},
      {.Name = "to the stored position, with a facing",
       .Script = "TeleportToStored 5 6 7 3\nWait 10",
       .Setup =
           [](TCommandGame& g) {
             // The operands are variable numbers for map, x and y. The three contents differ, so a
             // mixed-up order would show in the recorded call.
             g.System().SetVariable(5, 1);
             g.System().SetVariable(6, 4);
             g.System().SetVariable(7, 2);
           },
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(Of(g).Field().Calls, (Calls{"ReserveTeleport 1 4 2 3", "ExecuteTeleport"}));
           }},
      {.Name = "to the stored position without a facing",
       .Script = "TeleportToStored 5 6 7",
       .Setup = [](TCommandGame& g) { g.System().SetVariable(5, 2); },
       .Check =
           [](TCommandGame& g) {
             // Variables 6 and 7 were not set and read as 0, and the missing facing is 0 as well.
             EXPECT_EQ(Of(g).Field().Calls, (Calls{"ReserveTeleport 2 0 0 0", "ExecuteTeleport"}));
           }},
      {.Name = "the position stored",
       .Script = "StorePosition 5 6 7",
       .Expected = {.Variables = {{5, 1}, {6, 10}, {7, 10}}}},
  };
  // The facing is captured by value, since the rows run after the loop has ended.
  for (int32_t facing = 0; facing <= 4; ++facing) {
    rows.push_back({.Name = "facing " + std::to_string(facing),
                    .Script = "Teleport 1 3 3 " + std::to_string(facing),
                    .Check = [facing](TCommandGame& g) {
                      // Looks at the reservation alone, where the facing is passed on unchanged.
                      EXPECT_EQ(Of(g).Field().Calls.front(), "ReserveTeleport 1 3 3 " + std::to_string(facing));
                    }});
  }
  RunSceneRows(rows);
}

// A teleport from a parallel script must not be carried out by that script itself, so the record
// ends with the reservation and the party stays on map 1.
TEST(ScripterMapTest, AParallelScriptOnlyReservesTheTeleport) {
  TEventCommandGame game;
  TLcfEventPageItem& page = game.Game.Page(2);
  // Trigger 4 makes the page run in parallel. The page is changed before the game runs so that it
  // is started that way.
  page.Trigger = 4;
  test::SetScript(page, "Teleport 2 1 0 4");
  // The foreground wait gives the parallel script time to run and leaves a foreground frame whose
  // event id can be checked.
  game.RunWithScenes({.Name = "parallel", .Script = "Wait 30"});
  EXPECT_EQ(game.Field().Calls, (Calls{"ReserveTeleport 2 1 0 4"}));
  EXPECT_EQ(game.Game.Driver.Party().MapId, 1);
  // The party has not left its map, so the waiting frame keeps event 1.
  EXPECT_EQ(TopEventId(game), 1);
}

TEST(ScripterMapTest, ABattleScriptOnlyReservesTheTeleport) {
  TEventCommandGame game;
  game.RunWithScenes({.Name = "idle", .Script = "Wait 30"});
  // A separate interpreter from the foreground one. No battle is running, so the test has to step
  // it by hand.
  TLcfgBattleScripter& battle = *game.Save().LcfgBattleScripter;
  battle.PushFrame(test::ScriptText("Teleport 2 1 0"), 0);
  // Ends when the script is finished or when a command reports that it cannot go on now, so a
  // waiting command cannot hang the test.
  while (battle.IsRunning() && battle.ExecuteCommand()) {
  }
  EXPECT_EQ(game.Field().Calls, (Calls{"ReserveTeleport 2 1 0 0"}));
  EXPECT_EQ(game.Game.Driver.Party().MapId, 1);
}

// The party reaching another map by any road (a parallel script's teleport, the map's edge, a
// vehicle) leaves no foreground frame on an event id of the old map: that id names an unrelated event
// of the new one.
TEST(ScripterMapTest, ThePartyChangingMapsReleasesEveryForegroundFrameFromItsEvent) {
  struct TCase {
    const char* Name;
    int32_t MapId;
    int32_t EventIdAfter;
  };
  // Leaving map 1 must reset the ids to 0, moving within it must keep them at 1.
  for (const TCase& c : {TCase{"another map", 2, 0}, TCase{"the same map", 1, 1}}) {
    SCOPED_TRACE(c.Name);
    TEventCommandGame game;
    // The pushed script makes a second frame on top of the first. With one frame, releasing just
    // the top would pass.
    game.RunWithScenes({.Name = c.Name, .Script = "Wait 2", .Setup = [](TCommandGame& g) {
                          g.Game.Push("Wait 2", 1);
                        }});
    // Moves the party directly, without a teleport command, so the release has to come from the
    // map change itself.
    game.Game.Driver.Party().MoveTo(c.MapId, 1, 0);
    TLcfgScripter& scripter = game.Scripter();
    // Stops here if a frame is missing, because the loop reads both.
    ASSERT_EQ(scripter.CallStack.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(scripter.CallStack.GetFrame(i).EventId, c.EventIdAfter);
    // The new map's event 1, started by the player, stays started when the old script ends.
    TLcfgEventItem& event = game.Event(1);
    event.Started = 1;
    event.Facing = drUp;
    event.Direction = drDown;
    // Long enough for both waits to run out; the next line confirms that the script has ended.
    game.Game.Driver.RunFrames(40);
    EXPECT_FALSE(scripter.IsRunning());
    // On the same map the frame still names event 1, so the script's end clears its started flag.
    // On map 2 the frame names no event, and the flag the player set must survive.
    EXPECT_EQ(event.Started, c.MapId == 2 ? 1 : 0);
  }
}

// SetVehiclePosition takes the vehicle, 0 for constants or 1 for variables, then map, x, y and the
// facing. The party starts at x = 10, so an X of 10 in the later rows means it was not moved.
TEST(ScripterMapTest, VehiclesAndEvents) {
  // The ridden kind is the script's vehicle number plus one: boat 0 is kind 1, ship 1 is kind 2,
  // airship 2 is kind 3. Comparing the two without the offset would move the wrong one.
  const auto boarded = [](int32_t kind) {
    return [kind](TCommandGame& g) {
      TLcfgParty& party = g.Game.Driver.Party();
      party.Boarded = 1;
      party.VehicleKind = kind;
    };
  };
  RunSceneRows({
      {.Name = "the boat by constants, facing right",
       .Script = "SetVehiclePosition 0 0 1 4 5 2",
       .Check =
           [](TCommandGame& g) {
             const TLcfgShip& boat = *g.Save().LcfgBoat;
             EXPECT_EQ(boat.MapId, 1);
             EXPECT_EQ(boat.X(), 4);
             EXPECT_EQ(boat.Y(), 5);
             EXPECT_EQ(boat.Direction, drRight);
             // Both are checked because the direction of movement and the shown facing are
             // separate fields.
             EXPECT_EQ(boat.Facing, drRight);
           }},
      {.Name = "the airship by variables keeps its direction",
       .Script = "SetVehiclePosition 2 1 5 6 7 4",
       .Setup =
           [](TCommandGame& g) {
             // The map comes from a variable too, not just the coordinates.
             g.System().SetVariable(5, 1);
             g.System().SetVariable(6, 8);
             g.System().SetVariable(7, 9);
           },
       .Check =
           [](TCommandGame& g) {
             const TLcfgShip& airship = *g.Save().LcfgAirship;
             EXPECT_EQ(airship.X(), 8);
             EXPECT_EQ(airship.Y(), 9);
             EXPECT_EQ(airship.Direction, drLeft);
           }},
      {.Name = "the ship the party rides moves the party",
       .Script = "SetVehiclePosition 1 0 1 6 7",
       .Setup = boarded(2),
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Game.Driver.Party().X(), 6);
             EXPECT_EQ(g.Game.Driver.Party().Y(), 7);
             // The ship goes along with its rider; moving the party alone would tear them apart.
             EXPECT_EQ(g.Save().LcfgShip->X(), 6);
           }},
      {.Name = "another vehicle than the one ridden moves that vehicle",
       .Script = "SetVehiclePosition 0 0 1 6 7",
       .Setup = boarded(2),
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().X(), 10); }},
      {.Name = "vehicle 3 is none",
       .Script = "SetVehiclePosition 3 0 1 6 7",
       .Setup = boarded(3),
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().X(), 10); }},
      {.Name = "an event by constants, facing up",
       .Script = "SetEventPosition 2 0 5 6 1",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Event(2).X(), 5);
             EXPECT_EQ(g.Event(2).Y(), 6);
             EXPECT_EQ(g.Event(2).Direction, drUp);
             // The map's lookup by position must find the event at its new place, not just the
             // event's own coordinates.
             EXPECT_EQ(g.Game.Driver.Map().EventIdAt(5, 6), 2);
           }},
      {.Name = "this event by variables keeps its direction",
       .Script = "SetEventPosition 10005 1 5 6 4",
       .Setup =
           [](TCommandGame& g) {
             // 10005 stands for the event running the script, which is event 1 here.
             g.System().SetVariable(5, 3);
             g.System().SetVariable(6, 4);
           },
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Event(1).X(), 3);
             EXPECT_EQ(g.Event(1).Y(), 4);
             // The last operand 4 leaves the direction as it was, down.
             EXPECT_EQ(g.Event(1).Direction, drDown);
             EXPECT_EQ(g.Event(1).MapId, 1);
           }},
      {.Name = "swap",
       .Script = "SwapEventPositions 10005 2",
       .Check =
           [](TCommandGame& g) {
             // Event 1 stood at 0, 0 and event 2 at 2, 0. Both have to move, so the first position
             // must be kept before it is overwritten.
             EXPECT_EQ(g.Event(1).X(), 2);
             EXPECT_EQ(g.Event(2).X(), 0);
             // The lookup has to follow the swap as well.
             EXPECT_EQ(g.Game.Driver.Map().EventIdAt(0, 0), 2);
           }},
  });
}

// Event 7 does not exist. In the swap it is the second operand, so a valid first event does not
// hide the error.
TEST(ScripterMapTest, MissingEventsRaise) {
  for (const char* script : {"SetEventPosition 7 0 1 1", "SwapEventPositions 1 7"}) {
    TEventCommandGame game;
    EXPECT_EQ(game.ErrorOf({.Name = script, .Script = script}),
              "Event script referenced an event that does not exist.")
        << script;
  }
}

// With events 1 and 2 both on 2, 0, the answer is 2, the later one. Positions off the map give 0
// instead of an error, on the left (x = -1) as well as below (y = 15).
TEST(ScripterMapTest, Queries) {
  const auto terrain = [](TCommandGame& g) {
    // Gives the whole chipset one terrain, so a position on the map answers 7 whatever tile lies
    // there.
    g.Game.Driver.Fake.DataBase.LcfChipSet.Find(1)->TerrainIDs.fill(7);
    g.System().SetVariable(5, 3);
    g.System().SetVariable(6, 2);
    // Neither 7 nor 0, so a result of 0 proves that the command wrote it.
    g.System().SetVariable(8, 99);
  };
  RunSceneRows({
      {.Name = "terrain by constants", .Script = "GetTerrainId 0 3 2 8", .Setup = terrain,
       .Expected = {.Variables = {{8, 7}}}},
      {.Name = "terrain by variables", .Script = "GetTerrainId 1 5 6 8", .Setup = terrain,
       .Expected = {.Variables = {{8, 7}}}},
      {.Name = "terrain off the map", .Script = "GetTerrainId 0 -1 2 8", .Setup = terrain,
       .Expected = {.Variables = {{8, 0}}}},
      {.Name = "terrain below the map", .Script = "GetTerrainId 0 3 15 8", .Setup = terrain,
       .Expected = {.Variables = {{8, 0}}}},
      {.Name = "the last of two events", .Script = "GetEventIdAt 0 2 0 8",
       .Setup = [](TCommandGame& g) { g.Event(1).MoveTo(1, 2, 0); },
       .Expected = {.Variables = {{8, 2}}}},
      {.Name = "an event by variables", .Script = "GetEventIdAt 1 5 6 8",
       .Setup =
           [](TCommandGame& g) {
             // The same tile, 2, 0, where event 2 starts.
             g.System().SetVariable(5, 2);
             g.System().SetVariable(6, 0);
           },
       .Expected = {.Variables = {{8, 2}}}},
      {.Name = "no event", .Script = "GetEventIdAt 0 1 0 8", .Setup = terrain, .Expected = {.Variables = {{8, 0}}}},
  });
}

// Each row changes map or system state and reads it back from the object that keeps it.
TEST(ScripterMapTest, MapSettings) {
  RunSceneRows({
      {.Name = "tile set",
       .Script = "ChangeChipset 2",
       .Setup = [](TCommandGame& g) { g.Game.Driver.Fake.DataBase.LcfChipSet.GetOrCreate(2); },
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Map().GetChipSetId(), 2); }},
      {.Name = "panorama",
       .Script = "SetPanorama \"Sky\" 1 0 1 3 1 -2",
       .Check =
           [](TCommandGame& g) {
             // The switches for x and y differ where they can, and the speeds 3 and -2 show that
             // the sign is kept.
             const TLcfgMap& map = g.Game.Driver.Map();
             EXPECT_EQ(map.GetPanoramaName(), "Sky");
             EXPECT_TRUE(map.GetPanoramaLoopX());
             EXPECT_FALSE(map.GetPanoramaLoopY());
             EXPECT_TRUE(map.GetPanoramaAutoScrollX());
             EXPECT_EQ(map.GetPanoramaSpeedX(), 3);
             EXPECT_TRUE(map.GetPanoramaAutoScrollY());
             EXPECT_EQ(map.GetPanoramaSpeedY(), -2);
           }},
      {.Name = "encounter rate",
       .Script = "SetEncounterRate 25",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Map().GetEncounterSteps(), 25); }},
      {.Name = "tile substitutions follow each other; tiles outside the table are refused",
       .Script = "ReplaceTile 0 7 9\nReplaceTile 0 9 3\nReplaceTile 0 144 1\nReplaceTile 0 1 -1\nReplaceTile 1 5 6",
       .Check =
           [](TCommandGame& g) {
             const TLcfgMap& map = g.Game.Driver.Map();
             // The table starts with each tile mapped to itself. "7 to 9" followed by "9 to 3"
             // sends both 7 and 9 to 3, because the second command also changes entries that
             // already show 9. Writing just entry 9 would leave 7 at 9.
             EXPECT_EQ(map.LowerSubstitution[7], 3);
             EXPECT_EQ(map.LowerSubstitution[9], 3);
             // Tile 144 and target -1 lie outside the table, so entry 1 is still 1.
             EXPECT_EQ(map.LowerSubstitution[1], 1);
             EXPECT_EQ(map.UpperSubstitution[5], 6);
             // The upper layer has its own table; replacing 5 there leaves the lower 5 alone.
             EXPECT_EQ(map.LowerSubstitution[5], 5);
           }},
      {.Name = "teleport targets: added twice, the second values hold; removal whatever p2-p5; map 0 refused",
       .Script = "SetTeleportTarget 0 3 1 2 0 0\nSetTeleportTarget 0 3 4 5 1 6\nSetTeleportTarget 0 4 1 1 0 0\n"
                 "SetTeleportTarget 1 4 9 9 1 9\nSetTeleportTarget 0 0 7 7 1 7\nSetTeleportTarget 1 0",
       .Check =
           [](TCommandGame& g) {
             const TLcfgTeleport& teleport = *g.Save().LcfgTeleport;
             // The target for map 3 and the escape point. Adding map 3 twice gave one entry, map 4
             // was removed although the other operands did not match, and map 0 added nothing.
             EXPECT_EQ(teleport.Count(), 2);
             const TLcfgTeleportItem* target = teleport.FindTarget(3);
             // Stops the check here rather than reading through a null pointer below.
             ASSERT_NE(target, nullptr);
             EXPECT_EQ(target->TargetX, 4);
             EXPECT_EQ(target->TargetY, 5);
             EXPECT_EQ(target->SetsSwitch, 1);
             EXPECT_EQ(target->SwitchId, 6);
             EXPECT_EQ(teleport.FindTarget(4), nullptr);
             ASSERT_NE(teleport.GetEscapePoint(), nullptr);
             // Map 0 must not reach the escape point: it was neither overwritten with 7 nor
             // removed by the last command.
             EXPECT_EQ(teleport.GetEscapePoint()->TargetX, 0);
           }},
      {.Name = "escape target",
       .Script = "SetEscapeTarget 3 4 5 1 6",
       .Check =
           [](TCommandGame& g) {
             // The escape point is one fixed entry that is overwritten, and its map is stored in
             // it like its other values.
             const TLcfgTeleportItem& escape = *g.Save().LcfgTeleport->GetEscapePoint();
             EXPECT_EQ(escape.TargetMapId, 3);
             EXPECT_EQ(escape.TargetX, 4);
             EXPECT_EQ(escape.TargetY, 5);
             EXPECT_EQ(escape.SetsSwitch, 1);
             EXPECT_EQ(escape.SwitchId, 6);
           }},
      {.Name = "permissions off",
       .Script = "SetTeleportAllowed 0\nSetEscapeAllowed 0",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.System().TeleportAllowed, 0);
             EXPECT_EQ(g.System().EscapeAllowed, 0);
           }},
      {.Name = "permissions on again",
       .Script = "SetTeleportAllowed 1\nSetEscapeAllowed 1",
       .Setup =
           [](TCommandGame& g) {
             // Switched off first, so a command that did nothing would fail the check.
             g.System().TeleportAllowed = 0;
             g.System().EscapeAllowed = 0;
           },
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.System().TeleportAllowed, 1);
             EXPECT_EQ(g.System().EscapeAllowed, 1);
           }},
  });
}

TEST(ScripterMapTest, BoardingTheVehicleAhead) {
  TEventCommandGame game;
  game.RunWithScenes({.Name = "board",
                      .Script = "BoardOrLeaveVehicle",
                      .Setup =
                          [](TCommandGame& g) {
                            // The boat lies at 9, 10, directly left of the party at 10, 10.
                            g.Save().LcfgBoat->MoveTo(1, 9, 10);
                            // The command boards the vehicle in front, so the party has to face
                            // the boat.
                            g.Game.Driver.Party().Direction = drLeft;
                          }});
  const TLcfgParty& party = game.Game.Driver.Party();
  EXPECT_EQ(party.VehicleKind, 1);
  // Boarding may still be under way when the run ends, so both the pending and the finished state
  // are accepted.
  EXPECT_TRUE(party.BoardingPending || party.Boarded);
}

}  // namespace
}  // namespace kestrel
