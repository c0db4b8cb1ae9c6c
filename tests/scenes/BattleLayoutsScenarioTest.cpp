// The three battle layouts through the real program: Fight slides the windows out and Cancel slides
// them back in (layouts 1 and 2), step by step; layout 0 has no party commands and goes straight to
// the gauges, where Cancel does nothing; layout 2 hides the hero's commands on Cancel, layout 1
// only their cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "platform/Random.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// What the battle showed, frame by frame, each value once per change.
struct TLayoutRun {
  std::vector<int32_t> Phases;
  std::vector<int32_t> PartyX;    // party command window
  std::vector<int32_t> StatusX;   // status window
  std::vector<int32_t> CommandX;  // hero command window
  // At the first frame back at the party commands after Cancel.
  bool CommandsShown = false;
  bool CommandCursorShown = false;
  bool PartyCommandsActive = false;
};

void Note(std::vector<int32_t>& values, int32_t value) {
  if (values.empty() || values.back() != value) values.push_back(value);
}

class BattleLayoutsScenarioTest : public testing::Test {
protected:
  BattleLayoutsScenarioTest() : game_(dir_.Path() / "Game") {
    game_.AddMap(1);
    game_.SetStart(1, 0, 0);
    game_.SetIni("FullPackageFlag", "1");
    TLcfDataBase& db = game_.Database;
    db.LcfVocabulary.Term101 = "Fight";
    db.LcfVocabulary.Term102 = "Auto";
    db.LcfVocabulary.Term103 = "Escape";
    TLcfBattleCMDItem& attack = *db.LcfBattle.Commands.GetOrCreate(1);
    attack.Name = "Attack";
    TLcfPlayerItem& wren = *db.LcfPlayer.GetOrCreate(1);
    wren.Name = "Wren";
    wren.InitialLevel = 1;
    wren.MaxLevel = 99;
    InitStatCurves(wren.StatCurves);
    // Quick: her gauge fills within the first frames of the gauge run.
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      wren.StatCurves[static_cast<size_t>(5 * kMaxLevel + level - 1)] = 999;
    }
    wren.BattleCommands = {1, -1, -1, -1, -1, -1, -1};
    TLcfMonsterItem& rock = *db.LcfMonster.GetOrCreate(1);
    rock.Name = "Rock";
    rock.MaxHp = 9999;
    rock.Agility = 1;
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = 1;
    member.X = 100;
    member.Y = 120;
    TLcfTestPlayerItem& tester = *db.LcfSystem.TestParty.AddNext();
    tester.HeroID = 1;
    tester.Level = 1;
  }

  // Fight at wait 150; in layouts 1 and 2 Decision on the ready hero; Cancel once her commands are
  // up, and Cancel again once back at the gauges. The run ends at wait 500.
  TLayoutRun Run(int32_t layout) {
    game_.Database.LcfBattle.Field7 = layout;
    game_.Write();
    test::TKestrelHarness run(game_.Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
    ScriptedRandom random;
    random.Fallback = [](int32_t) { return 0; };
    run.Random = &random;
    run.Press(150, VK_RETURN);
    run.CloseAt(500);
    TLayoutRun result;
    int32_t step = 0;
    int64_t next = 0;
    run.OnWait = [&](int64_t wait) {
      if (!run.Game) return;
      auto* scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
      if (!scene || !scene->Started) return;
      Note(result.Phases, scene->Phase);
      Note(result.PartyX, scene->PartyCommandWindow.X);
      Note(result.StatusX, scene->StatusWindow.X);
      Note(result.CommandX, scene->CommandWindow.X);
      if (wait < next) return;
      const auto press = [&](int key) {
        run.Press(wait + 1, key);
        next = wait + 10;
        ++step;
      };
      if (step == 0 && scene->Phase == bpGaugeRun && layout != 0 && scene->StatusWindow.Active) {
        press(VK_RETURN);
      } else if (step <= 1 && scene->Phase == bpActorCommand && scene->CommandWindow.Active) {
        step = 1;
        press(VK_ESCAPE);
      } else if (step == 2 && scene->Phase == bpGaugeRun) {
        result.CommandsShown = scene->CommandWindow.IsVisible();
        result.CommandCursorShown = scene->CommandWindow.CursorVisible;
        press(VK_ESCAPE);
      } else if (step == 3 && scene->Phase == bpPartyCommand) {
        result.PartyCommandsActive = scene->PartyCommandWindow.Active;
        ++step;
      }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.Messages.Shown.empty());
    return result;
  }

  test::TempDir dir_;
  test::TGameFolderWriter game_;
};

TEST_F(BattleLayoutsScenarioTest, FightSlidesTheWindowsOutAndCancelBringsThePartyCommandsBack) {
  // Layouts 1 and 2: out, x = -8i - 4, -8i + 72, -8i + 316 for i = 1..9; in, -8n, -8n + 76,
  // -8n + 320 for n = 8..0.
  std::vector<int32_t> party{0}, status{0, 76}, command{0};
  for (int32_t i = 1; i <= 9; ++i) {
    party.push_back(-8 * i - 4);
    status.push_back(-8 * i + 72);
    command.push_back(-8 * i + 316);
  }
  std::vector<int32_t> commandLayout2 = command;
  commandLayout2.push_back(0);  // her commands laid out at x 0
  for (int32_t n = 8; n >= 0; --n) {
    party.push_back(-8 * n);
    status.push_back(-8 * n + 76);
    command.push_back(-8 * n + 320);
    commandLayout2.push_back(-8 * n + 320);
  }
  struct Row {
    int32_t Layout;
    std::vector<int32_t> Phases, PartyX, StatusX, CommandX;
    bool CommandsShown;
  };
  const Row rows[] = {
      // No party commands: the gauges run at once, and Cancel leaves her commands up.
      {0, {bpPartyCommand, bpGaugeRun, bpActorCommand}, {0}, {0, 104}, {0, 28}, false},
      {1, {bpPartyCommand, bpGaugeRun, bpActorCommand, bpGaugeRun, bpPartyCommand}, party, status, command, true},
      {2, {bpPartyCommand, bpGaugeRun, bpActorCommand, bpGaugeRun, bpPartyCommand}, party, status, commandLayout2,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "layout " << row.Layout);
    const TLayoutRun run = Run(row.Layout);
    EXPECT_EQ(run.Phases, row.Phases);
    EXPECT_EQ(run.PartyX, row.PartyX);
    EXPECT_EQ(run.StatusX, row.StatusX);
    EXPECT_EQ(run.CommandX, row.CommandX);
    if (row.Layout == 0) continue;
    // The first Cancel: layout 1 keeps her commands without their cursor, layout 2 hides them.
    EXPECT_EQ(run.CommandsShown, row.CommandsShown);
    EXPECT_FALSE(run.CommandCursorShown);
    EXPECT_TRUE(run.PartyCommandsActive);
  }
}

}  // namespace
}  // namespace kestrel
