// Whole battles through the real program: battle tests started from the command line, played with
// scripted keys on a scripted random generator.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

// Answers every draw with its highest value: every strike hits without a critical, every chance test
// passes, every escape fails.
int32_t Highest(int32_t range) { return range > 0 ? range - 1 : 0; }

class BattleScenarioTest : public testing::Test {
protected:
  BattleScenarioTest() : game_(Folder()) {
    TLcfDataBase& db = game_.Database;
    game_.AddMap(1);
    game_.SetStart(1, 0, 0);
    game_.SetIni("FullPackageFlag", "1");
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
    wren.ExpBase = 10;
    wren.ExpIncrease = 10;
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
      if (!run.Game || !run.Game->SaveData) return;
      if (!scene_) {
        scene_ = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
        if (scene_) scene_->OnTrace = [this](const TBattleTraceEntry& e) { trace_.push_back(e); };
      }
      const TLcfgPartyInfo& party = *run.Game->SaveData->LcfgPartyInfo;
      gold_ = party.Gold;
      if (const TLcfgPlayerItem* hero = run.Game->SaveData->LcfgPlayer->Find(1)) {
        exp_ = hero->Exp;
        level_ = hero->Level;
      }
      if (const TLcfMessageWindow* window = run.Game->MessageWindow.get(); window && window->IsVisible()) {
        for (const std::string& line : window->Lines) {
          if (shown_.empty() || shown_.back() != line) shown_.push_back(line);
        }
      }
      lastScene_ = run.Game->LcfgSystem->SceneState;
    };
    return run.Run();
  }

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
  const std::vector<std::string> expected = {"Victory\\|", "25\x01" "EXP\\.", "Found\x01" "7G!\\.", "Wren  \x01" "2\x01"};
  EXPECT_EQ(shown_, expected);
  EXPECT_EQ(gold_, 7);
  EXPECT_EQ(exp_, 25);
  EXPECT_EQ(level_, 2);
  EXPECT_EQ(lastScene_, ssGameOver);
}

}  // namespace
}  // namespace kestrel
