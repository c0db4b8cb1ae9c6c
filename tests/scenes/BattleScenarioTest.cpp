// Whole battles through the real program: battle tests started from the command line, played with
// scripted keys on a scripted random generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "platform/Random.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Battle.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/ScriptText.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

// Answers every draw with its highest value: every strike hits without a critical, every chance test
// passes, every escape fails.
int32_t Highest(int32_t range) { return range > 0 ? range - 1 : 0; }

// Each test shapes the database, writes it out as a game folder and runs the program on it with
// the battle test arguments. Keys are planned by wait number before the run, and the OnWait hook
// looks into the running game at each wait and copies what the test checks afterwards. Changes to
// the database must come before the folder is written. MaxWaits bounds a run that does not end by
// itself.
class BattleScenarioTest : public testing::Test {
protected:
  // Folder() is called while the members are still being built; it works because dir_ is declared
  // before game_ and so already exists.
  BattleScenarioTest() : game_(Folder()) {
    TLcfDataBase& db = game_.Database;
    game_.AddMap(1);
    game_.SetStart(1, 0, 0);
    game_.SetIni("FullPackageFlag", "1");
    // With these catalogs empty the first record added to each gets ID 1, and the tests, the troop
    // and the test party refer to records by those numbers.
    for (TCatalog* catalog : std::initializer_list<TCatalog*>{&db.LcfPlayer, &db.LcfMonster, &db.LcfMonGroup,
                                                             &db.LcfItem, &db.LcfSkill, &db.LcfSystem.TestParty}) {
      catalog->Clear();
    }
    db.LcfSystem.PartyCount = 0;
    db.LcfSystem.Party.clear();
    db.LcfVocabulary.Term5 = "Victory";
    db.LcfVocabulary.Term6 = "Defeat";
    db.LcfVocabulary.Term7 = "EXP";
    db.LcfVocabulary.Term8 = "Found";
    db.LcfVocabulary.Term9 = "!";
    db.LcfVocabulary.Term10 = " found";
    db.LcfVocabulary.Term95 = "G";
    // A sword that always hits.
    TLcfItemItem& sword = *db.LcfItem.AddNext();
    sword.Name = "Sword";
    sword.Type = 1;
    sword.Field17 = 100;
    sword.AttackBonus = 40;
    TLcfItemItem& herb = *db.LcfItem.AddNext();
    herb.Name = "Herb";
    herb.Type = 6;
    herb.Field33 = 30;
    // Hero 1 at level 1: HP 200, attack 30, agility 50.
    TLcfPlayerItem& wren = *db.LcfPlayer.AddNext();
    wren.Name = "Wren";
    wren.InitialLevel = 1;
    wren.MaxLevel = 99;
    // With these two values the slime's 25 experience is enough for level 2, which the victory
    // test checks.
    wren.ExpBase = 10;
    wren.ExpIncrease = 10;
    // Each stat fills a block of kMaxLevel entries, one per level. The values are the same at
    // every level, so gaining a level does not change the numbers of a fight.
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      const size_t at = static_cast<size_t>(level - 1);
      wren.StatCurves[0 * kMaxLevel + at] = 200;
      wren.StatCurves[1 * kMaxLevel + at] = 20;
      wren.StatCurves[2 * kMaxLevel + at] = 30;
      wren.StatCurves[3 * kMaxLevel + at] = 10;
      wren.StatCurves[4 * kMaxLevel + at] = 10;
      wren.StatCurves[5 * kMaxLevel + at] = 50;
    }
    wren.BattleCommands = {1, -1, -1, -1, -1, -1, -1};
    TLcfMonsterItem& slime = *db.LcfMonster.AddNext();
    slime.Name = "Slime";
    // Less than the 49 of one strike, so the slime falls at the first hit unless a test raises
    // this.
    slime.MaxHp = 30;
    slime.Attack = 5;
    slime.Agility = 10;
    slime.Field11 = 25;  // experience
    slime.Field12 = 7;   // gold
    TLcfMonGroupItem& troop = *db.LcfMonGroup.AddNext();
    troop.Name = "Slimes";
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = 1;
    member.X = 100;
    member.Y = 120;
    // The battle test takes its heroes from this list, which is why the normal party above can
    // stay empty. Weapon 1 is the sword, adding 40 to her attack of 30.
    TLcfTestPlayerItem& tester = *db.LcfSystem.TestParty.AddNext();
    tester.HeroID = 1;
    tester.Level = 1;
    tester.WeaponID = 1;
  }

  fs::path Folder() const { return dir_.Path() / "Game"; }

  // Runs the battle test of troop 1 with decision pressed every few frames.
  int Fight(TKestrelHarness& run, int64_t decisionEvery = 7) {
    game_.Write();
    random_.Fallback = Highest;
    run.Random = &random_;
    for (int64_t wait = 40; wait < 3000; wait += decisionEvery) run.Press(wait, VK_RETURN);
    run.MaxWaits = 5000;
    run.OnWait = [&](int64_t) {
      // The first waits can come before the game or its save data exists.
      if (!run.Game || !run.Game->SaveData) return;
      // The scene is looked up until it is found, and the trace hook is attached that one time.
      if (!scene_) {
        scene_ = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
        if (scene_) scene_->OnTrace = [this](const TBattleTraceEntry& e) { trace_.push_back(e); };
      }
      // Copied at every wait, so after the run the members hold the last values seen.
      const TLcfgPartyInfo& party = *run.Game->SaveData->LcfgPartyInfo;
      gold_ = party.Gold;
      if (const TLcfgPlayerItem* hero = run.Game->SaveData->LcfgPlayer->Find(1)) {
        exp_ = hero->Exp;
        level_ = hero->Level;
      }
      if (const TLcfMessageWindow* window = run.Game->MessageWindow.get(); window && window->IsVisible()) {
        for (const std::string& line : window->Lines) {
          // Only a change from the last line noted is added, so a message that stays up for many
          // waits counts once. A window with two different lines would add both again at each
          // wait.
          if (shown_.empty() || shown_.back() != line) shown_.push_back(line);
        }
      }
      lastScene_ = run.Game->LcfgSystem->SceneState;
    };
    return run.Run();
  }

  // Keep this before game_, whose constructor argument is built from it.
  test::TempDir dir_;
  test::TGameFolderWriter game_;
  ScriptedRandom random_;
  TLcfBattleScene* scene_ = nullptr;
  std::vector<TBattleTraceEntry> trace_;
  std::vector<std::string> shown_;
  int32_t gold_ = 0;
  int32_t exp_ = 0;
  int32_t level_ = 0;
  int32_t lastScene_ = -1;
};

TEST_F(BattleScenarioTest, BattleTestFightsToVictoryAndEndsTheProgramWithStatus0) {
  TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
  EXPECT_EQ(Fight(run), 0);
  EXPECT_FALSE(run.TimedOut);
  ASSERT_NE(scene_, nullptr);
  // One strike of 30 + 40 attack against defense 0: 35, with the highest variance +14.
  ASSERT_EQ(trace_.size(), 3u);
  EXPECT_EQ(trace_[1].What, "strike");
  EXPECT_TRUE(trace_[1].Hero);
  EXPECT_EQ(trace_[1].Amount, 49);
  EXPECT_EQ(trace_[2].What, "damage");
  EXPECT_EQ(trace_[2].Amount, 49);
  // The literals are split after \x01 because a hex escape takes in every hex digit that follows:
  // the E of EXP, the 7 and the 2 would otherwise become part of the character code. The backslash
  // codes are still in the text, as the window keeps its lines unprocessed.
  const std::vector<std::string> expected = {"Victory\\|", "25\x01" "EXP\\.", "Found\x01" "7G!\\.", "Wren  \x01" "2\x01"};
  EXPECT_EQ(shown_, expected);
  EXPECT_EQ(gold_, 7);
  EXPECT_EQ(exp_, 25);
  EXPECT_EQ(level_, 2);
  // Even a won battle test finishes in the game over scene, and the program then ends with status
  // 0.
  EXPECT_EQ(lastScene_, ssGameOver);
}

TEST_F(BattleScenarioTest, AMessageInAStartPageWaitsForItsKeyAndLaterPagesRunAfterAnEnemysAction) {
  TLcfMonGroupItem& troop = *game_.Database.LcfMonGroup.Find(1);
  TLcfMonsterItem& slime = *game_.Database.LcfMonster.Find(1);
  // At 49 a strike the slime now takes five hits (4 * 49 = 196), and its agility is above the
  // hero's 50, so it gets to act before it falls.
  slime.MaxHp = 200;
  slime.Agility = 60;
  troop.Pages.Clear();
  // At the start: a message (the interpreter waits for the box), then switch 20 on.
  TLcfBattleEventPageItem& start = *troop.Pages.AddNext();
  start.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
  test::SetScript(start, "ShowMessage \"Ready?\"\nControlSwitches 0 20 20 0\nControlVariables 0 20 20 1 0 1 0\n");
  // After an enemy's action, once switch 20 is on.
  TLcfBattleEventPageItem& after = *troop.Pages.AddNext();
  after.Trigger.Flags = TLcfBattleEventTrigger::kSwitchA;
  after.Trigger.SwitchA = 20;
  test::SetScript(after, "ControlVariables 0 21 21 0 0 7 0\n");
  TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
  // Neither page writes -1, so a value that was never read cannot pass for a result.
  int32_t var20 = -1;
  int32_t var21 = -1;
  bool enemyActed = false;
  run.OnWait = nullptr;
  // Fight's preparation is repeated here because this test needs a hook of its own.
  game_.Write();
  random_.Fallback = Highest;
  run.Random = &random_;
  for (int64_t wait = 40; wait < 4000; wait += 9) run.Press(wait, VK_RETURN);
  run.MaxWaits = 6000;
  run.OnWait = [&](int64_t) {
    if (!run.Game || !run.Game->SaveData) return;
    var20 = run.Game->LcfgSystem->GetVariable(20);
    var21 = run.Game->LcfgSystem->GetVariable(21);
    auto* scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
    // An empty OnTrace means the hook is not attached yet. The flag set inside stays true once an
    // enemy has acted.
    if (scene && !scene->OnTrace) {
      scene->OnTrace = [&](const TBattleTraceEntry& e) { enemyActed = enemyActed || (!e.Hero && e.What == "act"); };
    }
    if (const TLcfMessageWindow* window = run.Game->MessageWindow.get(); window && window->IsVisible()) {
      for (const std::string& line : window->Lines) {
        if (shown_.empty() || shown_.back() != line) shown_.push_back(line);
      }
    }
  };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.front(), "Ready?");
  // This command stands after the message in the start page, so the value shows that the page went
  // on once the box was closed.
  EXPECT_EQ(var20, 1);
  EXPECT_TRUE(enemyActed);
  // Only the second page sets variable 21, and its condition is the switch the start page turns
  // on, so 7 proves that both pages ran in that order.
  EXPECT_EQ(var21, 7);
}

// The highest draw makes a normal escape fail, so the only difference between the rows is the
// condition argument: with 1 the party has the initiative and gets away whatever is drawn. The
// sounds tell the two outcomes apart as well.
TEST_F(BattleScenarioTest, InLayoutOneCancelGoesBackToThePartyCommandsAndTheInitiativeLetsThePartyEscape) {
  game_.Database.LcfBattle.Field7 = 1;
  game_.Database.LcfSystem.EscapeSound.Name = "Run";
  game_.Database.LcfSystem.BuzzerSound.Name = "Buzz";
  game_.Write();
  random_.Fallback = Highest;
  struct Row {
    const char* condition;
    bool escapes;
  } rows[] = {{"0", false}, {"1", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.condition);
    TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", r.condition, "0"});
    run.Random = &random_;
    // Fight, then Cancel back to the commands, then Escape (down twice).
    run.Press(150, VK_RETURN);
    run.Press(170, VK_ESCAPE);
    run.Press(200, VK_DOWN);
    run.Press(204, VK_DOWN);
    run.Press(208, VK_RETURN);
    // The row that cannot escape has no keys left after wait 208 and runs into this limit, so a
    // timeout is its expected end.
    run.MaxWaits = 500;
    std::vector<uint8_t> phases;
    run.OnWait = [&](int64_t) {
      if (!run.Game) return;
      // Phases count only while the battle is started, and each is noted once per change, so the
      // list does not depend on how many waits a phase lasts.
      if (auto* scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle)); scene && scene->Started) {
        if (phases.empty() || phases.back() != scene->Phase) phases.push_back(scene->Phase);
      }
    };
    run.Run();
    const std::vector<uint8_t> expected =
        r.escapes ? std::vector<uint8_t>{bpPartyCommand, bpGaugeRun, bpPartyCommand, bpEscape}
                  : std::vector<uint8_t>{bpPartyCommand, bpGaugeRun, bpPartyCommand};
    EXPECT_EQ(phases, expected);
    // Looks for the sound's name anywhere in a logged call, so the other details of the call do
    // not matter.
    const auto played = [&](const char* name) {
      return std::any_of(run.SoundLog.begin(), run.SoundLog.end(),
                         [&](const std::string& call) { return call.find(name) != std::string::npos; });
    };
    EXPECT_EQ(played("Run"), r.escapes);
    if (!r.escapes) {
      EXPECT_TRUE(played("Buzz"));
    }
    EXPECT_EQ(run.TimedOut, !r.escapes);
  }
}

TEST_F(BattleScenarioTest, BadBattleTestWordsAndAMissingTroopEndTheProgramWithTheMessageAndStatus1) {
  game_.Write();
  // A word that is no number, a troop that is not in the database and a negative number. Each must
  // give exactly one message and status 1, well before the limit of 300 waits.
  for (const char* troop : {"x", "7", "-1"}) {
    SCOPED_TRACE(troop);
    TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", troop, "0", "0", "0"});
    run.MaxWaits = 300;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_FALSE(run.TimedOut);
    ASSERT_EQ(run.Messages.Shown.size(), 1u);
    EXPECT_EQ(run.Messages.Shown[0].Text, kBattleTestError);
  }
}

TEST_F(BattleScenarioTest, F9OpensTheDebugSceneOverTheBattleAndCancelGoesBackToIt) {
  game_.Write();
  TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
  random_.Fallback = Highest;
  run.Random = &random_;
  run.Press(100, VK_F9, 3);
  run.Press(140, VK_ESCAPE);
  // Decision starts only after Cancel at wait 140 has closed the debug scene; earlier presses
  // would go to that scene instead of the battle.
  for (int64_t wait = 200; wait < 3000; wait += 7) run.Press(wait, VK_RETURN);
  run.MaxWaits = 5000;
  std::vector<int32_t> scenes;
  run.OnWait = [&](int64_t) {
    if (!run.Game || !run.Game->LcfgSystem) return;
    const int32_t id = run.Game->LcfgSystem->SceneState;
    if (scenes.empty() || scenes.back() != id) scenes.push_back(id);
  };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  // The scene id is 0 until the reset starts the battle test.
  EXPECT_EQ(scenes, (std::vector<int32_t>{ssField, ssBattle, ssDebug, ssBattle, ssGameOver}));
}

// Checks that a battle depends on nothing but the game folder, the keys and the random seed. The
// trace compares the decisions, the checksums compare the pictures, and the number of waits
// compares the timing.
TEST_F(BattleScenarioTest, TheSameBattleTwiceGivesTheSameTraceAndFrames) {
  // More than one plain strike can take, so there is a longer trace to compare.
  game_.Database.LcfMonster.Find(1)->MaxHp = 300;
  game_.Write();
  struct Run {
    std::vector<std::string> trace;
    std::vector<uint32_t> crcs;
    int64_t waits = 0;
  } runs[2];
  for (Run& result : runs) {
    TKestrelHarness run(Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
    // Built anew for each run: a generator shared by both would go on from where the first run
    // left it, and the battles would differ.
    SeededRandom random(99);
    run.Random = &random;
    run.Autoplay(5, 30, 4000, false);
    run.MaxWaits = 5000;
    // Local to the run, so the second run finds its own scene and attaches its own hook.
    TLcfBattleScene* scene = nullptr;
    run.OnWait = [&](int64_t) {
      if (scene || !run.Game) return;
      scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
      if (scene) {
        scene->OnTrace = [&](const TBattleTraceEntry& e) {
          // Every value of the entry goes into one string, so whole traces compare with == and a
          // mismatch prints readably.
          result.trace.push_back(std::to_string(e.Hero) + " " + std::to_string(e.Actor) + " " + e.What + " " +
                                 std::to_string(e.Target) + " " + std::to_string(e.TargetActor) + " " +
                                 std::to_string(e.Amount));
        };
      }
    };
    EXPECT_EQ(run.Run(), 0);
    result.crcs = run.Window.Crcs;
    result.waits = run.Waits;
  }
  // Two empty traces would be equal too, so the comparison means something only if the first has
  // entries.
  EXPECT_FALSE(runs[0].trace.empty());
  EXPECT_EQ(runs[0].trace, runs[1].trace);
  EXPECT_EQ(runs[0].crcs, runs[1].crcs);
  EXPECT_EQ(runs[0].waits, runs[1].waits);
}

TEST(DemoBattle, TheDemosBattleTestFightsToItsEnd) {
  test::TempDir dir;
  // The run works on a copy, so whatever it writes stays out of the demo folder. Symbolic links
  // are copied as links rather than as the files they point to.
  std::filesystem::copy(KESTREL_DEMO_DIR, dir.Path() / "Game",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  TKestrelHarness run(dir.Path() / "Game" / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
  SeededRandom random(4);
  run.Random = &random;
  for (int64_t wait = 40; wait < 20000; wait += 6) run.Press(wait, VK_RETURN);
  run.MaxWaits = 20000;
  int32_t members = 0;
  run.OnWait = [&](int64_t) {
    // Read only while the battle is the current scene, so the last value kept is the party size in
    // battle and not what comes after it.
    if (!run.Game || !run.Game->SaveData || run.Game->LcfgSystem->SceneState != ssBattle) return;
    members = run.Game->SaveData->LcfgPartyInfo->MemberCount;
  };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(members, 4);
  // Any message box fails the test, and its text goes into the report.
  for (const auto& shown : run.Messages.Shown) ADD_FAILURE() << shown.Text;
}

}  // namespace
}  // namespace kestrel
