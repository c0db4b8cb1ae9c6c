// The commands that hand the game to another scene or show the inn, and their case lines, as tables
// of scripts run in the map's foreground interpreter or in a battle page.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "graphics/LumenDraw.h"
#include "graphics/MultiInput.h"
#include "tests/gamestate/SceneCommandFixture.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::kGrass;
using test::kSand;
using test::RunSceneRows;
using test::TSceneGame;
using test::TSceneRow;

// The set-up a battle command hands over, and whether an escape ends the script.
struct TBattleExpect {
  // The index the command resolves, not its raw parameter: with p0 = 0 it is p1 itself, with p0 =
  // 1 the value of variable p1, and with p0 = 2 it is 0.
  int32_t TroopId;
  // Either the name of the terrain in the database, the map's own background, or the picture named
  // in the command, depending on p2 and the map's state.
  std::string Backdrop;
  // Taken from p7 in the picture rows. There it becomes 1 when the command stops before p7, so a
  // left-out parameter and a written 0 give different set-ups.
  int32_t Formation;
  int32_t Condition;
  // The terrain behind the backdrop. It stays 0 when a picture was named or when the tile's
  // terrain has no database entry.
  int32_t Terrain;
  bool CanEscape;
  bool CanLose;
  bool FirstStrike;
  // Read from the interpreter and not from the set-up: it is 1 for p3 = 1 only. With p3 = 2 the
  // battle can be escaped too, but the script then goes on into its escape case.
  uint8_t EndOnEscape;
};

// Each row runs one StartBattle for a single frame and compares the set-up that reached the
// recording battle scene. The rows share one check, built from the expected values, and only the
// row for a missing terrain brings its own check and an error text.
TEST(SceneCommands, StartBattleHandsTheBattleItsSetUp) {
  struct TCase {
    const char* Name;
    std::string Script;
    std::function<void(TSceneGame&)> Setup;
    TBattleExpect Expected;
  };
  const auto none = [](TSceneGame&) {};
  // p2 selects where the backdrop comes from: 0 the map, 1 the picture in the command's text, 2
  // the terrain in p8. For example, "ignored" with p2 = 2 and p8 = 2 gives Dunes, so the text
  // plays no part there, and the same command without p8 falls back to terrain 1, Meadow.
  const std::vector<TCase> cases{
      // p0 p1 p2 p3 p4 p5 [p6 [p7 [p8]]]
      {"constant troop, map terrain, nothing allowed", "StartBattle 0 7 0 0 0 0", none,
       {7, "Dunes", 0, 0, kSand, false, false, false, 0}},
      {"troop from a variable", "StartBattle 1 5 0 0 0 0",
       [](TSceneGame& g) { g.System().SetVariable(5, 3); }, {3, "Dunes", 0, 0, kSand, false, false, false, 0}},
      {"another troop kind gives troop 0", "StartBattle 2 5 0 0 0 0", none,
       {0, "Dunes", 0, 0, kSand, false, false, false, 0}},
      {"escape ends the event, defeat continues, first strike", "StartBattle 0 1 0 1 1 1", none,
       {1, "Dunes", 0, 0, kSand, true, true, true, 1}},
      {"escape continues with its case", "StartBattle 0 1 0 2 2 0", none,
       {1, "Dunes", 0, 0, kSand, true, true, false, 0}},
      {"the condition needs a seventh parameter", "StartBattle 0 1 0 0 0 0 3", none,
       {1, "Dunes", 0, 3, kSand, false, false, false, 0}},
      {"the map's own battle background", "StartBattle 0 1 0 0 0 0 4",
       [](TSceneGame& g) {
         // The fixture fills the map with sand, so Dunes would show up here if the tile were still
         // consulted. The kind 9 is no terrain of the fixture, which proves that the terrain id is
         // copied from MapBattleBackgroundKind.
         g.System().MapBattleBackground = "Castle";
         g.System().MapBattleBackgroundKind = 9;
       },
       {1, "Castle", 0, 4, 9, false, false, false, 0}},
      {"a tile whose terrain the database lacks", "StartBattle 0 1 0 0 0 0",
       [](TSceneGame& g) { g.Commands.Game.Driver.Fake.DataBase.LcfChipSet.Find(1)->TerrainIDs.fill(7); },
       {1, "", 0, 0, 0, false, false, false, 0}},
      {"a picture without its formation parameter", "StartBattle \"Cave\" 0 1 1 0 0 0 2", none,
       {1, "Cave", 1, 2, 0, false, false, false, 0}},
      {"a picture with its formation", "StartBattle \"Cave\" 0 1 1 0 0 0 2 0", none,
       {1, "Cave", 0, 2, 0, false, false, false, 0}},
      {"a terrain without its parameter", "StartBattle 0 1 2 0 0 0 0 0", none,
       {1, "Meadow", 0, 0, kGrass, false, false, false, 0}},
      {"a terrain named", "StartBattle \"ignored\" 0 1 2 0 0 0 0 0 2", none,
       {1, "Dunes", 0, 0, kSand, false, false, false, 0}},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    // The expected values are copied into the check, which runs later inside RunSceneRows. Frames
    // is left at its default of 1, because the command has to hand everything over in the frame
    // that runs it.
    rows.push_back({.Name = c.Name,
                    .Script = c.Script,
                    .Setup = c.Setup,
                    .Check = [expected = c.Expected](TSceneGame& g) {
                      // The size is asserted first because the next line indexes the list. A
                      // failed assert leaves just this check, and the remaining rows still run.
                      ASSERT_EQ(g.Battle.Setups.size(), 1u);
                      const TBattleSetup& setup = g.Battle.Setups[0];
                      EXPECT_EQ(setup.TroopId, expected.TroopId);
                      EXPECT_EQ(setup.BackdropName, expected.Backdrop);
                      EXPECT_EQ(setup.Formation, expected.Formation);
                      EXPECT_EQ(setup.Condition, expected.Condition);
                      EXPECT_EQ(setup.TerrainId, expected.Terrain);
                      EXPECT_EQ(setup.CanEscape, expected.CanEscape);
                      EXPECT_EQ(setup.CanLose, expected.CanLose);
                      EXPECT_EQ(setup.FirstStrike, expected.FirstStrike);
                      EXPECT_TRUE(setup.StartedByEvent);
                      EXPECT_EQ(g.Commands.Scripter().EndOnEscape, expected.EndOnEscape);
                      // The whole list is compared, so the field scene must be asked for the
                      // battle once and for nothing else, such as a fade. Its StartBattle also
                      // sets the scene state tested on the next line.
                      EXPECT_EQ(g.Field.Calls, std::vector<std::string>{"StartBattle"});
                      EXPECT_EQ(g.System().SceneState, ssBattle);
                      // The cell is the block state of the command's indent.
                      setup.ResultCell.Write(2);
                      // The command stands at indent 0, so the 2 written through the set-up's cell
                      // must turn up as state 0 of the top frame. This is the way a battle's
                      // outcome gets back to the case lines.
                      EXPECT_EQ(g.Commands.Scripter().TopFrame().BranchState(0), 2);
                    }});
  }
  // An explicit terrain id that is missing raises an error, while a map tile with a missing
  // terrain quietly gives an empty backdrop and terrain 0. The check still runs after the
  // exception and shows that no set-up was handed over before it.
  rows.push_back({.Name = "a terrain the database lacks",
                  .Script = "StartBattle 0 1 2 0 0 0 0 0 8",
                  .Check = [](TSceneGame& g) { EXPECT_TRUE(g.Battle.Setups.empty()); },
                  .Error = "Event script referenced terrain that does not exist."});
  RunSceneRows(rows);
}

// The battle's outcome picks the case; an escape with p3 = 1 ends the script at once.
TEST(SceneCommands, TheBattlesResultPicksItsCase) {
  struct TCase {
    int32_t Escape;  // p3
    int32_t Result;
    int32_t Case;    // variable 1: 1 victory, 2 escape, 3 defeat, 0 none
    bool GoesOn;     // the line after the block ran
  };
  // The results are 0 for victory, 1 for escape and 2 for defeat, so a case that runs leaves
  // result + 1 in variable 1. Only the pair p3 = 1 with result 1 runs no case and skips the rest
  // of the script; with the same p3, a victory or a defeat goes on as usual.
  const std::vector<TCase> cases{
      {0, 0, 1, true}, {0, 2, 3, true}, {2, 1, 2, true}, {2, 0, 1, true},
      {1, 1, 0, false}, {1, 0, 1, true}, {1, 2, 3, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("p3 " + std::to_string(c.Escape) + ", result " + std::to_string(c.Result));
    TSceneGame g;
    g.Begin();
    // Each case writes its own number to variable 1, and the line after the block writes 9 to
    // variable 2. The two variables together tell which case ran and whether the script got past
    // the block.
    g.Push("StartBattle 0 1 0 " + std::to_string(c.Escape) + R"( 1 0
            VictoryCase
              ControlVariables 0 1 1 0 0 1
            EscapeCase
              ControlVariables 0 1 1 0 0 2
            DefeatCase
              ControlVariables 0 1 1 0 0 3
            20713
            ControlVariables 0 2 2 0 0 9)",
           false);
    // This frame runs StartBattle, whose fake switches the scene state to the battle. The script
    // has to stop there, before any case line.
    g.RunFrames(1, false);
    ASSERT_EQ(g.System().SceneState, ssBattle);
    EXPECT_EQ(g.System().GetVariable(2), 0) << "the script waits while the battle runs";
    // The result has to be in the cell before the scene state goes back to the field, since the
    // next map frame goes on with the script and picks the case from it.
    g.Battle.Setups[0].ResultCell.Write(c.Result);
    g.System().SceneState = ssField;
    // The chosen case, the line after the block and the end of the script all have to fit in these
    // two frames, as the checks below also expect an interpreter that has stopped.
    g.RunFrames(2, false);
    EXPECT_EQ(g.System().GetVariable(1), c.Case);
    EXPECT_EQ(g.System().GetVariable(2), c.GoesOn ? 9 : 0);
    EXPECT_FALSE(g.Commands.Scripter().IsRunning());
  }
}

// The script uses p3 = 1 and the late result is 1, the escape that would end a script. With the
// interpreter initialized in between, that result must neither reach a frame nor start anything
// again.
TEST(SceneCommands, ABattleEndingAfterItsScriptWritesNowhere) {
  TSceneGame g;
  g.Begin();
  g.Push("StartBattle 0 1 0 1 0 0\nVictoryCase\n20713", false);
  g.RunFrames(1, false);
  ASSERT_EQ(g.Battle.Setups.size(), 1u);
  // Clears the interpreter while the battle scene still keeps the set-up, so its result cell now
  // outlives the script frame it belonged to.
  g.Commands.Scripter().Initialize();
  const TResultCell cell = g.Battle.Setups[0].ResultCell;
  cell.Write(1);
  // A cell without its frame drops the write and reads -1, which is none of the results 0, 1 and 2
  // and so cannot be taken for an outcome.
  EXPECT_EQ(cell.Read(), -1);
  g.System().SceneState = ssField;
  g.RunFrames(2, false);
  EXPECT_FALSE(g.Commands.Scripter().IsRunning());
}

TEST(SceneCommands, ShopsAndNameEntry) {
  // Builds the check for one shop row; the arguments are copied into it because it runs after this
  // call has returned. The kind is p0, the message set p1, and the goods are whatever follows the
  // first four parameters, so "OpenShop 1 2 0 0 5 6" gives the goods 5 and 6.
  const auto shop = [](int32_t kind, int32_t set, std::vector<int32_t> goods) {
    return [=](TSceneGame& g) {
      const TShopSetup& setup = g.Save().Hooks.LastShopSetup();
      EXPECT_EQ(setup.ShopKind, kind);
      EXPECT_EQ(setup.MessageSet, set);
      EXPECT_EQ(setup.Goods, goods);
      EXPECT_EQ(g.System().SceneState, ssShop);
      EXPECT_EQ(g.System().MessageFromEvent, 1);
      // The message box gets a single Hide and no text: the shop scene takes over from it.
      EXPECT_EQ(g.Window().Calls, std::vector<std::string>{"Hide"});
    };
  };
  const std::vector<TSceneRow> rows{
      {.Name = "six parameters: two goods", .Script = "OpenShop 1 2 0 0 5 6", .Check = shop(1, 2, {5, 6})},
      {.Name = "four parameters: no goods", .Script = "OpenShop 2 1 0 0", .Check = shop(2, 1, {})},
      {.Name = "name entry",
       .Script = "EnterHeroName 2 1 1",
       .Check =
           [](TSceneGame& g) {
             // The three parameters arrive in order as hero, page and the flag for the current
             // name. The next row passes 0 as the flag to see it turned off.
             const TNameSetup& setup = g.Save().Hooks.LastNameSetup();
             EXPECT_EQ(setup.HeroId, 2);
             EXPECT_EQ(setup.Page, 1);
             EXPECT_TRUE(setup.ShowCurrentName);
             EXPECT_EQ(g.System().SceneState, ssName);
             EXPECT_EQ(g.Window().Calls, std::vector<std::string>{"Hide"});
           }},
      {.Name = "name entry without the current name",
       .Script = "EnterHeroName 3 0 0",
       .Check = [](TSceneGame& g) { EXPECT_FALSE(g.Save().Hooks.LastNameSetup().ShowCurrentName); }},
  };
  RunSceneRows(rows);
}

// The shop answers through a result cell just as a battle does: 0 picks the traded case and 1 the
// other, so variable 1 ends as answer + 1.
TEST(SceneCommands, TheShopsAnswerPicksItsCase) {
  for (const int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    TSceneGame g;
    g.Begin();
    g.Push(R"(OpenShop 0 0 0 0 1
              TradedCase
                ControlVariables 0 1 1 0 0 1
              NotTradedCase
                ControlVariables 0 1 1 0 0 2
              20722)",
           false);
    g.RunFrames(1, false);
    // As with the battle, the answer is written before the field scene returns, because the single
    // frame that follows already has to run the chosen case.
    g.Save().Hooks.LastShopSetup().Result.Write(answer);
    g.System().SceneState = ssField;
    g.RunFrames(1, false);
    EXPECT_EQ(g.System().GetVariable(1), answer + 1);
  }
}

// The inn: a question with the price and the gold window, stay greyed without the gold; a free inn
// rests at once.
TEST(SceneCommands, Inn) {
  // A set of inn words and a price of 30 are the parameters. Variable 1 tells which case ran, and
  // variable 2 turns 9 once the script is past the block, so it stays 0 while the box is open.
  const std::string script = R"(ShowInn 0 30
                                StayCase
                                  ControlVariables 0 1 1 0 0 1
                                LeaveCase
                                  ControlVariables 0 1 1 0 0 2
                                20732
                                ControlVariables 0 2 2 0 0 9)";
  // Builds a row's set-up, which runs after the script is pushed and before its first frame. The
  // answer is queued in the fake box, 0 for the first choice and 1 for the second; without one the
  // question stays open and the script waits.
  const auto gold = [](int32_t amount, std::optional<int32_t> answer = std::nullopt) {
    return [=](TSceneGame& g) {
      g.Party().Gold = amount;
      if (answer) g.Window().Answers.push_back(*answer);
    };
  };
  // The fake box shows a choice indented by two spaces.
  const std::vector<std::string> offer{"\\$A bed for\x01" "30G tonight?", "Breakfast included.", "  \\C[0]Stay",
                                       "  \\C[0]Leave"};
  const std::vector<TSceneRow> rows{
      {.Name = "the question",
       .Script = script,
       .Setup = gold(100),
       .Frames = 1,
       .Check =
           [&offer](TSceneGame& g) {
             // The first line joins the set's two parts around the price and the gold word: "A bed
             // for", then 30 and "G", then " tonight?". The check holds the expected lines by
             // reference, which works because RunSceneRows finishes before this test leaves its
             // scope.
             EXPECT_EQ(g.Window().Shown, offer);
             EXPECT_EQ(g.Window().CancelChoice, 2);
             EXPECT_TRUE(g.Window().PriceCheck);
             EXPECT_EQ(g.Window().Price, 30);
             EXPECT_EQ(g.System().MessageFromEvent, 1);
             EXPECT_EQ(g.System().GetVariable(2), 0) << "the script waits for the answer";
           }},
      {.Name = "stay greyed without the gold",
       .Script = script,
       .Setup = gold(29),
       .Check =
           [](TSceneGame& g) {
             ASSERT_EQ(g.Window().Shown.size(), 4u);
             // With 29 gold for a price of 30 the party is one short. The choice is still listed,
             // but in colour 3 instead of 0.
             EXPECT_EQ(g.Window().Shown[2], "  \\C[3]Stay");
           }},
      {.Name = "the second set without its question",
       .Script = "ShowInn 1 5",
       .Setup = gold(5),
       .Check =
           [](TSceneGame& g) {
             // Exactly the price is enough: 5 gold for 5 leaves the first choice in colour 0. The
             // literal is split after \x01 because a hex escape takes every hex digit that
             // follows, so the 5 of the price would become part of the character.
             EXPECT_EQ(g.Window().Shown,
                       (std::vector<std::string>{"\\$Rest for\x01" "5G.", "  \\C[0]Yes", "  \\C[0]No"}));
           }},
      {.Name = "a set out of range takes the first",
       .Script = "ShowInn 7 5",
       .Check = [](TSceneGame& g) { EXPECT_EQ(g.Window().Shown.at(0), "\\$A bed for\x01" "5G tonight?"); }},
      {.Name = "stay pays and rests",
       .Script = script,
       .Setup = gold(100, 0),
       .Frames = 40,
       .Check =
           [](TSceneGame& g) {
             // The price is taken once, 100 - 30 = 70, and the field scene is asked to rest once.
             // The row has 40 frames, since the box has to show its text, take the queued answer
             // and close before the script goes on.
             EXPECT_EQ(g.Party().Gold, 70);
             EXPECT_EQ(g.Field.Calls, std::vector<std::string>{"RestAtInn"});
             EXPECT_EQ(g.System().GetVariable(1), 1);
             EXPECT_EQ(g.System().GetVariable(2), 9);
             // The gold window's flag must not outlast the question, or later messages would still
             // be treated as a price offer.
             EXPECT_FALSE(g.Window().PriceCheck);
           }},
      {.Name = "leave keeps the gold",
       .Script = script,
       .Setup = gold(100, 1),
       .Frames = 40,
       .Check =
           [](TSceneGame& g) {
             // Leaving costs nothing and calls for no rest, but the script still goes on past the
             // block, which the 9 in variable 2 shows.
             EXPECT_EQ(g.Party().Gold, 100);
             EXPECT_TRUE(g.Field.Calls.empty());
             EXPECT_EQ(g.System().GetVariable(1), 2);
             EXPECT_EQ(g.System().GetVariable(2), 9);
           }},
      {.Name = "a free inn rests at once and stays",
       .Script = "ShowInn 0 0\nStayCase\n  ControlVariables 0 1 1 0 0 1\nLeaveCase\n  ControlVariables 0 1 1 0 0 2\n20732",
       .Setup = gold(10),
       .Frames = 1,
       .Check =
           [](TSceneGame& g) {
             // With a price of 0 the box is never touched, not even to hide it. Rest, stay case
             // and end of script all happen in the one frame, although no answer was queued.
             EXPECT_TRUE(g.Window().Shown.empty());
             EXPECT_TRUE(g.Window().Calls.empty());
             EXPECT_EQ(g.Party().Gold, 10);
             EXPECT_EQ(g.Field.Calls, std::vector<std::string>{"RestAtInn"});
             EXPECT_EQ(g.System().GetVariable(1), 1);
             EXPECT_FALSE(g.Commands.Scripter().IsRunning());
           }},
  };
  RunSceneRows(rows);
}

TEST(SceneCommands, PermissionsAndTheMenu) {
  struct TCase {
    const char* Script;
    int32_t Save;
    int32_t Menu;
    uint8_t Scene;
  };
  // Both permissions start as 1, so the rows that allow something first forbid it to make the
  // change visible. Values other than 0 are stored as 1: 3 becomes 1, and so does 256, which would
  // be 0 if it were cut to a byte before the test.
  const std::vector<TCase> cases{
      {"SetSaveAllowed 0", 0, 1, ssField},          {"SetSaveAllowed 0\nSetSaveAllowed 1", 1, 1, ssField},
      {"SetSaveAllowed 256", 1, 1, ssField},        {"SetMainMenuAllowed 0", 1, 0, ssField},
      {"SetMainMenuAllowed 0\nSetMainMenuAllowed 3", 1, 1, ssField},
      {"OpenMainMenu", 1, 1, ssMenu},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    // Each row checks both permissions and the scene, so a command that changes the wrong one of
    // them fails as well.
    rows.push_back({.Name = c.Script, .Script = c.Script, .Check = [c](TSceneGame& g) {
                      EXPECT_EQ(g.System().SaveAllowed, c.Save);
                      EXPECT_EQ(g.System().MainMenuAllowed, c.Menu);
                      EXPECT_EQ(g.System().SceneState, c.Scene);
                    }});
  }
  RunSceneRows(rows);
}

// Commands that would leave a running battle with its result cell, troop and conditions behind do
// nothing in a battle page; the game over and the return to the title work there.
TEST(SceneCommands, SceneCommandsInABattlePageDoNothing) {
  const std::vector<const char*> scripts{"StartBattle 0 1 0 0 0 0", "OpenShop 0 0 0 0 1", "EnterHeroName 1 0 0",
                                         "OpenMainMenu"};
  std::vector<TSceneRow> rows;
  for (const char* script : scripts) {
    // The line added after the command sets variable 1, which tells a command that was skipped
    // from one that stopped the page.
    rows.push_back({.Name = script,
                    .Script = std::string(script) + "\nControlVariables 0 1 1 0 0 1",
                    .InBattle = true,
                    .Check = [](TSceneGame& g) {
                      EXPECT_EQ(g.System().SceneState, ssBattle);
                      EXPECT_TRUE(g.Battle.Setups.empty());
                      EXPECT_TRUE(g.Field.Calls.empty());
                      EXPECT_EQ(g.Save().LcfgBattleScripter->EndOnEscape, 0);
                      // No shop or name entry ran in this fresh game, so the hooks must still hold
                      // their untouched set-ups: no goods here and hero 0 below.
                      EXPECT_EQ(g.Save().Hooks.LastShopSetup().Goods, std::vector<int32_t>{});
                      EXPECT_EQ(g.Save().Hooks.LastNameSetup().HeroId, 0);
                      EXPECT_TRUE(g.Window().Calls.empty());
                      EXPECT_EQ(g.System().GetVariable(1), 1) << "the page goes on";
                    }});
  }
  RunSceneRows(rows);
}

TEST(SceneCommands, GameOverFadesTheRunningScene) {
  // Takes the calls expected of each scene. Just the scene that is running may fade, so one list
  // holds "FadeOut 3" and the other is empty; CommandCalls leaves out the SetEventsEnabled calls
  // the interpreter makes by itself.
  const auto check = [](std::vector<std::string> field, std::vector<std::string> battle) {
    return [=](TSceneGame& g) {
      EXPECT_EQ(g.System().SceneState, ssGameOver);
      EXPECT_EQ(g.Field.Calls, field);
      EXPECT_EQ(g.Battle.CommandCalls(), battle);
      // "Lament" is the game-over music the fixture puts in the database. Exactly one music call
      // is allowed, so starting it twice would fail.
      const std::vector<std::string> music = g.SoundCalls("CantorPlayMusic");
      ASSERT_EQ(music.size(), 1u);
      EXPECT_NE(music[0].find("Lament"), std::string::npos) << music[0];
    };
  };
  const std::vector<TSceneRow> rows{
      {.Name = "on the map",
       .Script = "GameOver\nControlVariables 0 1 1 0 0 1",
       .Check = check({"FadeOut 3"}, {})},
      {.Name = "in a battle page",
       .Script = "GameOver\nControlVariables 0 1 1 0 0 1",
       .InBattle = true,
       .Check = check({}, {"FadeOut 3"})},
  };
  RunSceneRows(rows);
  // On the map the script stops with the scene switch.
  TSceneGame g;
  g.Begin();
  g.Push("GameOver\nControlVariables 0 1 1 0 0 1", false);
  g.RunFrames(1, false);
  // The line after GameOver stands in the same script and would have run within this frame if the
  // interpreter had gone on after the switch.
  EXPECT_EQ(g.System().GetVariable(1), 0);
}

// The command leaves the frame by throwing ELumenDrawReset. The test catches that type itself
// instead of using a table row, since RunSceneRows compares only an error's message.
TEST(SceneCommands, ReturnToTitleStopsTheSoundAndResetsTheGame) {
  for (const bool inBattle : {false, true}) {
    SCOPED_TRACE(inBattle ? "battle page" : "map");
    TSceneGame g;
    g.Begin();
    g.Push("ReturnToTitle\nControlVariables 0 1 1 0 0 1", inBattle);
    bool reset = false;
    try {
      g.RunFrames(1, inBattle);
    } catch (const ELumenDrawReset&) {
      reset = true;
    }
    EXPECT_TRUE(reset);
    // The full log since Begin is compared: the music stops first, then the sounds, and no other
    // logged call is made before the exception.
    EXPECT_EQ(g.Sounds, (std::vector<std::string>{"CantorStopMusic()", "CantorStopSound()"}));
    EXPECT_EQ(g.System().GetVariable(1), 0) << "the interpreter does not go on";
  }
}

// Writes seeds of the fuzz target script_run from the command tables: flags, the script's length and
// stored form, then a byte of input a frame (decisions answering the box now and then).
TEST(SceneCommands, DISABLED_WriteScriptRunSeeds) {
  // GoogleTest skips a test whose name starts with DISABLED_ unless told to run those too. That
  // matters here, because this one checks nothing and writes its files into the source tree.
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "script_run";
  // The first entry is the seed's file name. Some scripts end on values out of range, such as
  // terrain 99 or inn set 9 with a price of -5, so the seeds reach the odd paths too.
  const std::vector<std::pair<const char*, std::string>> scripts{
      {"scene-battle",
       "StartBattle 0 1 0 1 1 0 3\nVictoryCase\n  ControlVariables 0 1 1 0 0 1\nEscapeCase\nDefeatCase\n20713\n"
       "StartBattle \"Cave\" 1 5 1 2 0 1 4 2\nStartBattle 0 1 2 0 0 0 0 0 1\nStartBattle 0 1 2 0 0 0 0 0 99"},
      {"scene-shop-inn",
       "OpenShop 0 0 0 0 1 2 3\nTradedCase\nNotTradedCase\n20722\nShowInn 0 30\nStayCase\n"
       "  ControlSwitches 0 1 1 0\nLeaveCase\n20732\nShowInn 1 0\nStayCase\n20732\nShowInn 9 -5"},
      {"scene-menus",
       "SetSaveAllowed 0\nSetMainMenuAllowed 0\nEnterHeroName 1 2 1\nOpenMainMenu\nSetSaveAllowed 1\n"
       "GameOver\nReturnToTitle"},
      {"battle-enemies",
       "ForceEscape 0 0 1\nForceEscape 1\nForceEscape 2 1\nChangeEnemyHp 0 1 2 2147483647 1\n"
       "ChangeEnemyHp 0 0 1 4\nChangeEnemySp 1 1 0 5\nChangeEnemyCondition 0 0 1\nShowHiddenEnemy 2\n"
       "SetBattleBackground \"Ruins\"\nAbortBattle"},
      {"battle-animations-branches",
       "ShowBattleAnimation 1 -1 1\nShowBattleAnimation 1 2 1 1 0\nShowBattleAnimation 0 7 0\n"
       "BattleBranch 0 1 0\n  ControlVariables 0 1 1 0 0 1\nBattleElse\n23311\nBattleBranch 1 1 0 0 5\n23311\n"
       "BattleBranch 2 1\n23311\nBattleBranch 4 0\n23311\nBattleBranch 5 1 1\n23311\nBattleBranch 3 0\n23311"},
  };
  std::vector<uint8_t> input(200, 0xFF);
  // Puts a decision at the indices 9, 20, 31 and so on up to 196. The step is odd, so the indices
  // alternate between odd and even, and with them bit 5: set at 9, clear at 20. The shift binds
  // tighter than the |, so only i % 2 is shifted.
  for (size_t i = 9; i < input.size(); i += 11) input[i] = static_cast<uint8_t>(ibDecision | (i % 2) << 5);
  uint8_t flags = 0;
  for (const auto& [name, text] : scripts) {
    const std::vector<uint8_t> script = test::ScriptBytes(text);
    // The length is two bytes, low byte first: a script of 300 bytes gives 0x2C, 0x01. These two
    // bytes can hold at most 65535, so longer scripts do not fit the format.
    std::vector<uint8_t> bytes{flags, static_cast<uint8_t>(script.size() & 0xFF), static_cast<uint8_t>(script.size() >> 8)};
    bytes.insert(bytes.end(), script.begin(), script.end());
    bytes.insert(bytes.end(), input.begin(), input.end());
    test::WriteFileBytes(folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Each seed gets the next flags value, 0 to 4 for the five scripts. The remainder keeps it
    // within three bits if more scripts are added. Reordering the list changes the flags a script
    // is stored with.
    flags = static_cast<uint8_t>((flags + 1) % 8);
  }
}

}  // namespace
}  // namespace kestrel
