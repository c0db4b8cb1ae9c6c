// The battle's flow: time gauges, the queue, the escape chance, the end check and its delay, timers
// that end the battle, and how each end leaves the game.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "tests/scenes/BattleFixture.h"

namespace kestrel {
namespace {

// Most tests here drive the scene directly: they build records, call Form and then call single
// steps such as RunGauges or CheckBattleEnd. The tests of whole endings call Update until the
// scene state leaves ssBattle. Form leaves the random generator without a fallback, so a test that
// lets the scene draw freely has to set one first.
class BattleFlowTest : public test::BattleTest {
protected:
  // Where the battle writes its result.
  TResultCell Cell() { return TResultCell(result_, 0); }

  // One byte that starts at 255. The ends tested here write 0 to 3 (victory, escape, defeat,
  // abort), so 255 still there means that nothing was written.
  std::shared_ptr<std::vector<uint8_t>> result_ = std::make_shared<std::vector<uint8_t>>(1, 255);
};

TEST_F(BattleFlowTest, GaugesGrowByTheShareOfAgilityAndOnlyOneEnemyJoinsTheQueueAFrame) {
  Hero("Wren", 99);
  Monster("Ogre", 300, 100);
  Monster("Imp", 300, 101);
  Troop({1, 2});
  Form({1});
  scene->Phase = bpGaugeRun;
  TLcfgPlayerItem& wren = HeroAt(0);
  TLcfgMonsterItem& ogre = EnemyAt(0);
  TLcfgMonsterItem& imp = EnemyAt(1);
  // From zero, the gauge after one call is exactly one step.
  wren.ActionGauge = ogre.ActionGauge = imp.ActionGauge = 0;
  // S = 99 + 100 + 101 = 300: 300000 div (30000 div 100) = 1000 for the hero.
  scene->RunGauges();
  EXPECT_EQ(wren.ActionGauge, 1000);
  // Agility plus one divides 100 * S, and both divisions truncate: 30000 / 101 = 297, then 300000
  // / 297 = 1010. The imp gets 30000 / 102 = 294 and so 1020.
  EXPECT_EQ(ogre.ActionGauge, 300000 / (30000 / 101));
  EXPECT_EQ(imp.ActionGauge, 300000 / (30000 / 102));

  // No growth while the party chooses, nor (in wait mode) while a hero is commanded.
  for (const auto& [phase, wait, grows] : std::vector<std::tuple<uint8_t, uint8_t, bool>>{
           {bpPartyCommand, 0, false}, {bpActorCommand, 0, true}, {bpActorCommand, 1, false}, {bpGaugeRun, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "phase " << int{phase} << " wait " << int{wait});
    scene->Phase = phase;
    State().Chunk140Flag = wait;
    wren.ActionGauge = 0;
    scene->RunGauges();
    EXPECT_EQ(wren.ActionGauge, grows ? 1000 : 0);
  }
  // The last row left wait mode on; the steps below run without it.
  State().Chunk140Flag = 0;
  scene->Phase = bpGaugeRun;

  // Both enemies full: one a frame, the first of the troop first.
  Random().Fallback = [](int32_t) { return 0; };
  ogre.ActionGauge = imp.ActionGauge = kFullGauge + 1;
  scene->RunGauges();
  ASSERT_EQ(scene->ActionQueue.size(), 1u);
  EXPECT_EQ(scene->ActionQueue[0], &ogre);
  // Joining the queue empties the gauge and sets the mark. The imp, just as full, keeps mark 0
  // until the next call takes it.
  EXPECT_EQ(ogre.ActionGauge, 0);
  EXPECT_EQ(ogre.WaitingMark, 1);
  EXPECT_EQ(imp.WaitingMark, 0);
  EXPECT_EQ(scene->LastActorId(), -1);
  scene->RunGauges();
  ASSERT_EQ(scene->ActionQueue.size(), 2u);
  EXPECT_EQ(scene->ActionQueue[1], &imp);

  // The hero past full joins the command order once and stays at full.
  wren.ActionGauge = kFullGauge - 500;
  scene->RunGauges();
  scene->RunGauges();
  EXPECT_EQ(wren.ActionGauge, kFullGauge);
  EXPECT_EQ(scene->CommandOrder, (std::array<int32_t, 5>{0, -1, -1, -1, -1}));
}

// By the same formula the ogre gains 300000 / (1000900 / 10000) = 3000 a frame, so 2000 frames
// would add 6000000 if nothing stopped the growth. The gauge may overshoot full by a step, hence
// the loose upper bound.
TEST_F(BattleFlowTest, AnEnemyHeldBackByTheEventCommandStopsGrowingOnceFull) {
  Hero("Wren", 10);
  Monster("Ogre", 300, 9999);
  Troop({1});
  Form({1});
  scene->Phase = bpGaugeRun;
  scene->SetEnemiesMayAct(false);
  TLcfgMonsterItem& ogre = EnemyAt(0);
  ogre.ActionGauge = 0;
  int32_t last = 0;
  for (int32_t frame = 0; frame < 2000; ++frame) {
    scene->RunGauges();
    // A gauge that drops would mean the ogre was queued and emptied, which the hold has to
    // prevent.
    ASSERT_GE(ogre.ActionGauge, last);
    last = ogre.ActionGauge;
  }
  EXPECT_GT(ogre.ActionGauge, kFullGauge);
  EXPECT_LE(ogre.ActionGauge, kFullGauge * 2);
  EXPECT_TRUE(scene->ActionQueue.empty());
}

TEST_F(BattleFlowTest, TheEscapeChanceComesFromTheAgilityRatioRoundedHalfToEven) {
  struct Row {
    int32_t party;
    int32_t troop;
    int32_t chance;
  } rows[] = {
      {40, 50, 25},    // 125
      {200, 205, 48},  // 102.5 rounds to 102
      {200, 203, 48},  // 101.5 rounds to 102
      {10, 100, 0},    // 1000, clamped
      {100, 10, 100},  // 10, clamped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.party << " against " << r.troop);
    // The old scene goes before the records its battle was built from. Each row then names hero,
    // monster and troop 1 again, so numbering has to restart once the catalogs are cleared.
    scene.reset();
    DataBase().LcfPlayer.Clear();
    DataBase().LcfMonster.Clear();
    DataBase().LcfMonGroup.Clear();
    Hero("Wren", r.party);
    Monster("Ogre", 300, r.troop);
    Troop({1});
    Form({1});
    Random().Fallback = [](int32_t) { return 0; };
    scene->Start();
    EXPECT_EQ(scene->EscapeChance, r.chance);
    EXPECT_EQ(scene->Phase, bpPartyCommand);
  }
}

TEST_F(BattleFlowTest, AFailedHeroEscapeShowsItsLineAndRaisesTheChanceByTen) {
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  DataBase().LcfVocabulary.Term4 = "No way out";
  scene->EscapeChance = 30;
  Random().Fallback = [](int32_t) { return 0; };
  // The draw must be below the chance: 30 against 30 fails and lifts it to 40, then 39 against 40
  // passes.
  Random().Expect(100, 30);
  EXPECT_FALSE(scene->TryEscape());
  EXPECT_EQ(scene->EscapeChance, 40);
  EXPECT_EQ(scene->BattleMessageWindow.Lines[0], "No way out");
  Random().Expect(100, 39);
  EXPECT_TRUE(scene->TryEscape());
  EXPECT_EQ(scene->Phase, bpEscape);
  // First strike always escapes.
  scene->FirstStrikeFlag = true;
  // No draw is below 0, so only the first strike flag can let this attempt through.
  scene->EscapeChance = 0;
  Random().Expect(100, 99);
  EXPECT_TRUE(scene->TryEscape());
}

TEST_F(BattleFlowTest, TheEndCheckWaitsSixtyFramesAndDoesNotStartItsCountdownAgain) {
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  HeroAt(0).Damage(9999, true);
  scene->CheckBattleEnd();
  EXPECT_TRUE(scene->DefeatPending);
  EXPECT_EQ(scene->EndCountdown, 60);
  // Any value other than 60 would do; it shows whether the second check writes the countdown
  // again. A check repeated every frame that did so would keep the countdown from running out.
  scene->EndCountdown = 17;
  scene->CheckBattleEnd();
  EXPECT_EQ(scene->EndCountdown, 17);
  EXPECT_FALSE(scene->VictoryPending);
}

struct EndRow {
  const char* name;
  bool timer;        // a timer that runs in battle at its last second
  bool emptyParty;   // nobody present
  bool canLose;      // the defeat goes back to the script
  bool continues;    // the settings go on after a defeat
  int32_t result;
  uint8_t scene;
};

// Each row builds a fresh battle, starts it with one Update, brings about its end and then updates
// until the scene state changes. The result goes to the cell, while the battle count rises only
// when the game returns to the map, so the game over row leaves it as it was.
TEST_F(BattleFlowTest, EachEndWritesItsResultCountsItAndLeavesForTheMapOrTheGameOver) {
  const EndRow rows[] = {
      {"a battle timer at 0 aborts", true, false, false, false, 3, ssField},
      {"an empty party escapes", false, true, false, false, 1, ssField},
      {"a defeat ends the game", false, false, false, false, 2, ssGameOver},
      {"a defeat the script may lose", false, false, true, false, 2, ssField},
      {"a defeat the settings go on after", false, false, false, true, 2, ssField},
  };
  for (const EndRow& r : rows) {
    SCOPED_TRACE(r.name);
    scene.reset();
    DataBase().LcfPlayer.Clear();
    DataBase().LcfMonster.Clear();
    DataBase().LcfMonGroup.Clear();
    Hero("Wren");
    Monster("Ogre");
    Troop({1});
    DataBase().LcfBattle.Field25 = r.continues ? 1 : 0;
    Form(r.emptyParty ? std::initializer_list<int32_t>{} : std::initializer_list<int32_t>{1});
    result_->assign(1, 255);
    TBattleSetup setup;
    setup.TroopId = 1;
    setup.CanLose = r.canLose;
    setup.ResultCell = Cell();
    // Form has already set the battle up without a result cell or the right to lose; this second
    // setup supplies both.
    scene->SetupBattle(setup);
    Random().Fallback = [](int32_t) { return 0; };
    // Read before the first Update, because a battle with an empty party may already be over when
    // that call returns.
    const int32_t battles = Party().BattleCount;
    scene->Update();
    ASSERT_TRUE(scene->Started || State().SceneState != ssBattle);
    if (r.timer) {
      Party().Timer1Frames = 60;
      Party().Timer1Running = 1;
      Party().Timer1InBattle = 1;
    }
    // The hero falls only after the battle has started, so the defeat comes from the end check in
    // a running battle.
    if (r.result == 2) HeroAt(0).Damage(9999, true);
    // 400 frames leave ample room for the 60 frame delay, and a battle that never ends fails the
    // checks below instead of looping for ever.
    for (int32_t frame = 0; frame < 400 && State().SceneState == ssBattle; ++frame) scene->Update();
    EXPECT_EQ(Cell().Read(), r.result);
    EXPECT_EQ(State().SceneState, r.scene);
    EXPECT_EQ(Party().BattleCount, battles + (r.scene == ssField ? 1 : 0));
    EXPECT_FALSE(scene->Started);
    // The troop goes once the end has been caught.
    EXPECT_EQ(save_->LcfgMonster->Count(), 0);
    State().SceneState = ssBattle;
  }
}

TEST_F(BattleFlowTest, SetUpBattlesLeaveWithTheScriptsResultAndTheHeroesBattleStateCleared) {
  Hero("Wren");
  Monster("Ogre", 10);
  Troop({1});
  Form({1});
  TBattleSetup setup;
  setup.TroopId = 1;
  setup.ResultCell = Cell();
  scene->SetupBattle(setup);
  Random().Fallback = [](int32_t) { return 0; };
  scene->Update();
  TLcfgPlayerItem& wren = HeroAt(0);
  // Set after the first Update, so the start of the battle cannot be what clears it.
  wren.AttackChange = 7;
  EnemyAt(0).Damage(9999, true);
  for (int32_t frame = 0; frame < 400 && State().SceneState == ssBattle; ++frame) scene->Update();
  EXPECT_EQ(Cell().Read(), 0);
  EXPECT_EQ(Party().VictoryCount, 1);
  EXPECT_EQ(wren.AttackChange, 0);
  // An abort outside a battle does nothing.
  scene->AbortBattle();
}

// Two dragons give 12000000 experience and 1400000 gold, both past their limits, so the hero stops
// at 9999999 and the party at 999999. The victory sequence leaves by throwing ELcfBattleEnd, and
// the rewards must already be in place by then.
TEST_F(BattleFlowTest, RewardsAreSummedWideAndKeptWithinTheirBounds) {
  Hero("Wren");
  TLcfMonsterItem& rich = Monster("Dragon");
  rich.Field11 = 6000000;  // experience
  rich.Field12 = 700000;   // gold
  Troop({1, 1});
  Form({1});
  Random().Fallback = [](int32_t) { return 0; };
  EXPECT_THROW(scene->VictorySequence(), ELcfBattleEnd);
  EXPECT_EQ(HeroAt(0).Exp, 9999999);
  EXPECT_EQ(Party().Gold, 999999);
}

TEST_F(BattleFlowTest, TheCommandOrderLosesHeroesWhoCannotActAndEntriesThatNameNoMember) {
  Hero("Wren");
  Hero("Tam");
  Monster("Ogre");
  Troop({1});
  Form({1, 2});
  // Entries are places in the party counted from 0, and -1 marks a free slot. Those that stay keep
  // their order and move to the front: with Tam stunned, {1, 0} becomes {0}. A party of two has
  // only places 0 and 1, so 3 and 2 are dropped.
  struct Row {
    const char* name;
    std::array<int32_t, 5> before;
    bool tamStunned;
    std::array<int32_t, 5> after;
  } rows[] = {
      {"both able", {0, 1, -1, -1, -1}, false, {0, 1, -1, -1, -1}},
      {"the first who cannot act goes", {1, 0, -1, -1, -1}, true, {0, -1, -1, -1, -1}},
      {"a place past the party goes", {3, 0, 2, -1, -1}, false, {0, -1, -1, -1, -1}},
  };
  TLcfStatusItem& stun = Condition("Stun");
  stun.Restriction = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Writing 0 as well as 1 keeps the stun of one row from reaching the next.
    HeroAt(1).SetCondition(stun.ID, r.tamStunned ? 1 : 0);
    scene->CommandOrder = r.before;
    scene->CleanCommandOrder();
    EXPECT_EQ(scene->CommandOrder, r.after);
  }
}

}  // namespace
}  // namespace kestrel
