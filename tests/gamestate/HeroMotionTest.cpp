/*
 * Checks how heroes move, pose and strike in battle by running the fixture's party and troop frame
 * by frame and comparing positions, states and the calls the battle scene recorded. A test usually
 * prepares a battle, equips the hero, writes its action and motion state directly, then advances
 * frames until the action settles. Most timings rest on the motion count, which grows by 2 a
 * frame: a walk of 25 counts takes 13 frames and a swing of 60 takes 30. The database outlives a
 * single battle within a test, so loops over cases set the item fields anew before they start the
 * next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/BattlerAnimationData.h"
#include "gamestate/BattlePoses.h"
#include "gamestate/LGD_Monster.h"
#include "tests/gamestate/HeroMotionFixture.h"

namespace kestrel {
namespace {

using test::Cos256;
using test::HeroMotion;
using test::Round;
using test::SetFlag;
using test::Sin256;
using test::Walk;

// A full action gauge. Preparation gives a hero this much, half of it or nothing, depending on how
// the battle opens.
constexpr int32_t kFull = 300000;

// ---- placement

TEST_F(HeroMotion, PrepareBattlePlacesFacesAndFillsGauges) {
  // One way a battle can open. The vectors hold one entry per member, so the length of rows also
  // sets the size of the party.
  struct Case {
    std::string name;
    bool placement;
    int32_t condition;
    std::vector<int32_t> rows;
    std::vector<bool> asleep;
    // The database x of the heroes before any row offset. With 200 the front row stands at 200 -
    // 24 = 176; in a back attack the back row stands at 320 - 200 = 120 and the front row 24 less,
    // at 96. With 30 the front row would get 6 and is raised to 24.
    int32_t battleX;
    bool firstStrike;
    bool initiativeWeapon;
    // Expected per member.
    std::vector<int32_t> homeX;  // empty: computed by the battle settings
    // Differs from rows when the front row is empty or cannot act: {1, 1} becomes {0, 0}, and a
    // sleeping hero in front brings the back row forward too.
    std::vector<int32_t> rowsAfter;
    std::vector<int32_t> facing;
    // A sleeping hero keeps the 7 it was given before preparation, which is why the blocked front
    // row expects {7, half}.
    std::vector<int32_t> gauges;
  };
  const int32_t half = kFull / 2;
  const std::vector<Case> cases = {
      {"front and back row", false, 0, {0, 1}, {false, false}, 200, false, false, {176, 200}, {0, 1}, {0, 0},
       {half, half}},
      {"back attack mirrors", false, 2, {0, 1}, {false, false}, 200, false, false, {96, 120}, {0, 1}, {0, 0}, {0, 0}},
      {"at least 24", false, 0, {0, 1}, {false, false}, 30, false, false, {24, 30}, {0, 1}, {0, 0}, {half, half}},
      {"initiative", false, 1, {0, 0}, {false, false}, 200, false, false, {176, 176}, {0, 0}, {0, 0}, {kFull, kFull}},
      {"surround", true, 3, {0, 0, 0}, {false, false, false}, 200, false, false, {}, {0, 0, 0}, {0, 1, 0},
       {kFull, kFull, kFull}},
      {"pincer", true, 4, {0, 0}, {false, false}, 200, false, false, {}, {0, 0}, {0, 0}, {0, 0}},
      {"first strike", false, 0, {0, 0}, {false, false}, 200, true, false, {176, 176}, {0, 0}, {0, 0}, {kFull, kFull}},
      {"an initiative weapon", false, 0, {0, 0}, {false, false}, 200, false, true, {176, 176}, {0, 0}, {0, 0},
       {kFull, half}},
      {"blocked front row comes forward", false, 0, {0, 1}, {true, false}, 200, false, false, {176, 176}, {0, 0},
       {0, 0}, {7, half}},
      {"an all back row comes forward", false, 0, {1, 1}, {false, false}, 200, false, false, {176, 176}, {0, 0},
       {0, 0}, {half, half}},
      {"placed", true, 0, {0, 1}, {false, false}, 200, false, false, {}, {0, 1}, {0, 0}, {half, half}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.LcfBattle.AutoPlacement = c.placement ? 1 : 0;
    // All four heroes get the same place, so differences in x within a row of the table come from
    // the row offset or the placement formula alone.
    for (int32_t id = 1; id <= 4; ++id) db.LcfPlayer.Find(id)->Field59 = c.battleX;
    battle.Condition = c.condition;
    battle.Strike = c.firstStrike;
    // The sword is worn by the first hero in every case, but this field is set in one only, so the
    // other cases show that wearing it alone does not fill the gauge.
    sword->Field21 = c.initiativeWeapon ? 1 : 0;
    Start();
    for (size_t k = 0; k < c.rows.size(); ++k) {
      party->AddMember(static_cast<int32_t>(k) + 1);
      TLcfgPlayerItem& hero = HeroAt(static_cast<int32_t>(k));
      hero.Row = c.rows[k];
      // A marker that is neither zero, half nor full, so an untouched gauge can be told from one
      // that preparation wrote.
      hero.ActionGauge = 7;
      if (c.asleep[k]) hero.SetCondition(kSleep, 1);
    }
    HeroAt(0).SetEquipmentSlot(0, sword->ID);
    heroes->PrepareBattle();
    for (size_t k = 0; k < c.rows.size(); ++k) {
      SCOPED_TRACE(k);
      const TLcfgPlayerItem& hero = HeroAt(static_cast<int32_t>(k));
      const int32_t n = static_cast<int32_t>(c.rows.size());
      // The offset follows the row after preparation, not the one the hero came with, because a
      // hero who is brought forward must also stand in front.
      const int32_t o = c.rowsAfter[k] == 0 ? 24 : 0;
      // The minimum of 24 is applied here, outside GetHeroX, as preparation applies it to computed
      // places as well as to database ones.
      const int32_t expectedX =
          c.homeX.empty() ? std::max(db.LcfBattle.GetHeroX(c.condition, 0, o, static_cast<int32_t>(k), n, 0), 24)
                          : c.homeX[k];
      // The computed y is lifted by 24; the database y of 100 is used as it is.
      const int32_t expectedY =
          c.homeX.empty() ? db.LcfBattle.GetHeroY(c.condition, 0, static_cast<int32_t>(k), n, 0) - 24 : 100;
      // Both row fields must agree after preparation, since a difference between them makes the
      // next frame move the hero by 24.
      EXPECT_EQ(hero.Row, c.rowsAfter[k]);
      EXPECT_EQ(hero.BattleRow, c.rowsAfter[k]);
      EXPECT_EQ(std::vector<int32_t>({hero.HomeX, hero.HomeY, hero.X, hero.Y}),
                (std::vector<int32_t>{expectedX, expectedY, expectedX, expectedY}));
      EXPECT_EQ(hero.Facing, c.facing[k]);
      EXPECT_EQ(hero.ActionGauge, c.gauges[k]);
      EXPECT_TRUE(hero.Prepared);
      EXPECT_EQ(hero.LastState, hmNone);
      // A hero who can act starts in hmActionEnd rather than hmIdle, and its first frame settles
      // it; a sleeping one is afflicted at once.
      EXPECT_EQ(hero.MotionState, c.asleep[k] ? hmAfflicted : hmActionEnd);
    }
  }
}

TEST_F(HeroMotion, PreparationChoosesTheIdlePoseAndTheAutoFlag) {
  // A hero fights on its own when either the party or the hero is set to automatic. Member 0
  // follows the party flag, and member 1 has its own flag on in both passes.
  for (const bool partyAuto : {false, true}) {
    SCOPED_TRACE(partyAuto);
    battle.Auto = partyAuto;
    Start();
    Join({1, 2});
    HeroAt(1).AutoBattle = 1;
    // These leftovers of an earlier battle must be gone after PrepareBattle; a kept request would
    // send the hero back into a swing instead of settling it.
    HeroAt(0).RequestedState = hmFirstHand;
    HeroAt(0).PopupTimer = 50;
    HeroAt(0).StartFlash(31, 31, 31, 20, 10);
    troop->Setup(1);
    heroes->PrepareBattle();
    EXPECT_EQ(HeroAt(0).BattleAuto, partyAuto ? 1 : 0);
    EXPECT_EQ(HeroAt(1).BattleAuto, 1);
    EXPECT_EQ(HeroAt(0).RequestedState, 0);
    EXPECT_EQ(HeroAt(0).PopupTimer, 0);
    EXPECT_EQ(HeroAt(0).FlashStrength, 0);
    // The idle pose: no condition and nothing requested settles.
    EXPECT_EQ(HeroAt(0).MotionState, hmActionEnd);
    RunFrame();
    EXPECT_EQ(HeroAt(0).MotionState, hmIdle);
  }
}

TEST_F(HeroMotion, FaceEnemiesAndTheIdlePose) {
  StartBattle({1, 2});
  struct Face {
    int32_t condition;
    int32_t heroX;
    std::vector<int32_t> facing;  // members 0 and 1
  };
  // Enemies at 40, 80 and 120; the one at 120 hidden.
  troop->GetEnemy(2)->Present = 0;
  // Conditions 0 and 1 turn a hero right only when every present enemy is right of it, so at 80
  // the enemy at 40 keeps it facing left. Condition 2 faces left only when every present enemy is
  // left of it: at 80 the one at 80 is not, but at 100 both are, as the hidden one at 120 does not
  // count. In condition 3 the two members face opposite ways.
  for (const Face& f : std::vector<Face>{{0, 100, {0, 0}}, {0, 80, {0, 0}}, {0, 30, {1, 1}}, {1, 30, {1, 1}},
                                         {2, 100, {0, 0}}, {2, 80, {1, 1}}, {2, 30, {1, 1}}, {3, 100, {0, 1}},
                                         {4, 30, {0, 1}}}) {
    SCOPED_TRACE(testing::Message() << f.condition << " at " << f.heroX);
    battle.Condition = f.condition;
    // Both heroes stand on the same x, so a difference in facing can come only from their index in
    // the party.
    HeroAt(0).X = HeroAt(1).X = f.heroX;
    heroes->UpdateFacing();
    EXPECT_EQ(std::vector<int32_t>({HeroAt(0).Facing, HeroAt(1).Facing}), f.facing);
  }

  // How the idle pose is chosen: a condition wins over a requested state, with condition 1 giving
  // the dead pose. Without a condition, only the two hand states and the return are taken up
  // again; a requested hmSkill ends the action instead.
  struct Idle {
    int32_t condition;  // 0 none
    uint8_t requested;
    uint8_t state;
  };
  TLcfgPlayerItem& ann = Ann();
  for (const Idle& i : std::vector<Idle>{{0, 0, hmActionEnd},
                                         {0, hmFirstHand, hmFirstHand},
                                         {0, hmSecondHand, hmSecondHand},
                                         {0, hmReturn, hmReturn},
                                         {0, hmSkill, hmActionEnd},
                                         {0, hmActionEnd, hmActionEnd},
                                         {1, hmFirstHand, hmDead},
                                         {kPoison, hmFirstHand, hmAfflicted},
                                         {kSleep, 0, hmAfflicted}}) {
    SCOPED_TRACE(testing::Message() << i.condition << " " << int(i.requested));
    // Writes every condition, not just the wanted one, so that nothing is left from the case
    // before.
    for (int32_t id = 1; id <= db.LcfStatus.Count(); ++id) ann.SetCondition(id, id == i.condition ? 1 : 0);
    ann.RequestedState = i.requested;
    ann.UpdateIdlePose();
    EXPECT_EQ(ann.MotionState, i.state);
  }
  // Removing a condition in battle chooses the pose again.
  ann.SetCondition(kSleep, 0);
  ann.SetCondition(kPoison, 1);
  // The hero is still afflicted from the last case above, so hmReturn can appear only if
  // RemoveCondition itself picks the pose.
  ann.RequestedState = hmReturn;
  ann.RemoveCondition(kPoison);
  EXPECT_EQ(ann.MotionState, hmReturn);
}

TEST_F(HeroMotion, ReplaceBattlersPreparesEveryNewMemberAndKeepsGauges) {
  StartBattle({1, 2});
  HeroAt(0).RequestedState = hmFirstHand;  // prepared already: kept
  HeroAt(0).ActionGauge = 1234;
  HeroAt(1).Row = 1;
  // Changed after the battle began, when the first two heroes already stood at 176. The new value
  // must reach them as well as the two who join, and being below 24 it shows that no minimum is
  // applied here.
  for (int32_t id = 1; id <= 4; ++id) db.LcfPlayer.Find(id)->Field59 = 10;
  party->AddMember(3);
  party->AddMember(4);
  // Must survive, unlike in PrepareBattle, which would replace it with a share of the full gauge.
  HeroAt(2).ActionGauge = 55;
  heroes->ReplaceBattlers();
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const TLcfgPlayerItem& hero = HeroAt(k);
    EXPECT_TRUE(hero.Prepared);
    EXPECT_NE(hero.Sprites, nullptr);
    // The database place without the row offset and without the minimum.
    EXPECT_EQ(hero.HomeX, 10);
    EXPECT_EQ(hero.X, 10);
    // Facing the troop: every enemy stands right of 10.
    EXPECT_EQ(hero.Facing, 1);
  }
  EXPECT_EQ(HeroAt(0).RequestedState, hmFirstHand);
  EXPECT_EQ(HeroAt(2).RequestedState, 0);
  EXPECT_EQ(HeroAt(0).ActionGauge, 1234);
  EXPECT_EQ(HeroAt(2).ActionGauge, 55);
}

// ---- the attack phases

TEST_F(HeroMotion, MovementKindsWalkOutHitAfterCount59AndWalkBack) {
  // Kind 0 strikes from the spot, kind 1 walks 24 forward, kind 2 goes the same way in a hop and
  // kind 3 walks up to the enemy at (40, 60), stopping 30 to its right.
  for (const int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    ann.SetEquipmentSlot(0, sword->ID);
    const TPoint home{ann.HomeX, ann.HomeY};
    ASSERT_EQ(home, (TPoint{176, 100}));
    const TPoint spot = kind == 0 ? home : kind == 3 ? TPoint{70, 60} : TPoint{152, 100};
    BeginAttack(ann, kind, spot);
    std::vector<std::string> calls;
    std::vector<uint8_t> states;
    // Sixty frames cover the whole action and a few idle frames after it, so a second hit or a
    // late movement would show too.
    for (int32_t f = 1; f <= 60; ++f) {
      RunFrame();
      for (const std::string& call : battle.Take()) calls.push_back(std::to_string(f) + ": " + call);
      states.push_back(ann.MotionState);
      // The expected place at count c between two points. The division truncates: going from 176
      // to 152, count 24 gives 176 - 576 / 25 = 176 - 23 = 153, and the goal is reached only at
      // count 25.
      const auto at = [&](int32_t c, TPoint from, TPoint to) {
        TPoint p = kind == 0 ? home : TPoint{Walk(from.X, to.X, c), Walk(from.Y, to.Y, c)};
        // The hop is half a sine wave 16 high. At count 12 the angle is 12 * 128 / 25 = 61, close
        // to the quarter turn of 64, so y is 100 - 16 = 84.
        if (kind == 2) p.Y -= Round(Sin256(std::min(c, 25) * 128 / 25) * 16);
        return p;
      };
      TPoint expected;
      // Frame 12 is at count 24, one short of the goal; frame 13 enters the swing on the spot
      // itself.
      if (f <= 12) {
        expected = at(2 * f, home, spot);
      } else if (f <= 43) {
        expected = kind == 0 ? home : spot;
      } else if (f <= 55) {
        // The return begins in frame 43 with count 0, so frame 44 is at count 2 and frame 55 at
        // count 24. Frame 56 puts the hero exactly home.
        expected = at(2 * (f - 43), spot, home);
      } else {
        expected = home;
      }
      ASSERT_EQ(TPoint({ann.X, ann.Y}), expected) << "frame " << f;
      if (f == 13) {
        // The weapon's animation over the target.
        EXPECT_TRUE(troop->BattleAnimationRunning);
        EXPECT_EQ(troop->BattleAnimationId, swing->ID);
        EXPECT_EQ(troop->BattleAnimationTarget, 0);
      }
    }
    // The swing starts at count 0 in frame 13 and stands at 58 in frame 42; frame 43 passes count
    // 59 and strikes, once in the whole action.
    EXPECT_EQ(calls, (std::vector<std::string>{"43: AttackTarget H1 E1"}));
    // Gives the first frame of a state, counted from 1, and how long its first run lasts. A state
    // that never came would give 61 and 0, which matches none of the pairs below.
    const auto runOf = [&](uint8_t state) {
      const auto first = std::find(states.begin(), states.end(), state);
      const auto last = std::find_if(first, states.end(), [&](uint8_t s) { return s != state; });
      return std::make_pair(static_cast<int32_t>(first - states.begin()) + 1, static_cast<int32_t>(last - first));
    };
    EXPECT_EQ(runOf(hmStepForward), std::make_pair(1, 12));
    EXPECT_EQ(runOf(hmFirstHand), std::make_pair(13, 30));
    EXPECT_EQ(runOf(hmReturn), std::make_pair(43, 13));
    EXPECT_EQ(runOf(hmActionEnd), std::make_pair(56, 1));
    EXPECT_EQ(runOf(hmIdle), std::make_pair(57, 4));
    EXPECT_EQ(ann.WaitingMark, 0);
  }
}

TEST_F(HeroMotion, AHitWaitsForEveryBattleAnimationAndThePoseAnimation) {
  StartBattle();
  TLcfgPlayerItem& ann = Ann();
  ann.SetEquipmentSlot(0, sword->ID);
  BeginAttack(ann, 0, {ann.X, ann.Y});
  // A party animation of 20 frames from frame 30 on: 40 counts.
  TLcfAnimationItem& long_ = Animation(20);
  for (int32_t f = 0; f < 30; ++f) RunFrame();
  // Shown over the party after frame 30, it runs 2 updates for each of its 20 frames, from 31 to
  // 70. The hit due in frame 43 must wait for it and falls in frame 71, although the troop's own
  // animation is long over.
  heroes->ShowBattleAnimation(long_.ID, false, 0);
  EXPECT_EQ(RunAction(ann)[0], "71: AttackTarget H1 E1");

  // The right-hand pose played as an animation of 40 frames: held from count 79 on.
  TLcfBattleMyCharacterItem& pose = *set->Poses.Items(poRightHand);
  pose.Field4 = 1;
  pose.Field5 = Animation(40).ID;
  BeginAttack(ann, 0, {ann.X, ann.Y});
  // The frame number runs on from the first attack, so the second is measured from here: the swing
  // starts 13 frames later and the pose takes 2 * 40 = 80, which makes 93.
  const int32_t start = frame;
  const std::vector<std::string> calls = RunAction(ann);
  EXPECT_EQ(calls[0], std::to_string(start + 93) + ": AttackTarget H1 E1");
}

TEST_F(HeroMotion, HitCountsFollowRepeatsSwingsAndHands) {
  struct Case {
    std::string name;
    std::function<void(TLcfgPlayerItem&)> setup;
    // Recording the hand with the state shows not only how many hits fall but also which weapon
    // struck and in which order.
    std::vector<std::pair<int32_t, int32_t>> hits;  // (hand, state) at each hit
  };
  const std::pair<int32_t, int32_t> first{0, hmFirstHand};
  const std::pair<int32_t, int32_t> second{1, hmSecondHand};
  // The second hand counts only for a hero allowed two weapons, so the flag goes with the dagger.
  const auto twoWeapons = [this](TLcfgPlayerItem& hero) {
    hero.TwoWeapons = 1;
    hero.SetEquipmentSlot(1, dagger->ID);
  };
  // A hand strikes 1 + extra swings times, doubled by a weapon that attacks twice: one extra swing
  // with doubling gives 2 * 2 = 4. Each hand uses its own weapon's numbers, so a plain sword and a
  // dagger with one extra swing give 1 + 2 hits. The repeat count matters only when the last
  // command is the repeated one and is an attack, and values below the lowest useful one still
  // leave one hit.
  const std::vector<Case> cases = {
      {"one", [](TLcfgPlayerItem&) {}, {first}},
      {"two extra swings", [this](TLcfgPlayerItem&) { Data(*sword).Field5 = 2; }, {first, first, first}},
      {"attacks twice", [this](TLcfgPlayerItem&) { sword->Field22 = 1; }, {first, first}},
      {"twice with a swing", [this](TLcfgPlayerItem&) {
         sword->Field22 = 1;
         Data(*sword).Field5 = 1;
       }, {first, first, first, first}},
      {"an attack command repeated", [](TLcfgPlayerItem& hero) {
         hero.LastCommand = hero.RepeatCommand = 1;
         hero.RepeatCount = 3;
       }, {first, first, first}},
      {"a defend command repeated", [](TLcfgPlayerItem& hero) {
         hero.LastCommand = hero.RepeatCommand = 2;
         hero.RepeatCount = 3;
       }, {first}},
      {"another command repeated", [](TLcfgPlayerItem& hero) {
         hero.LastCommand = 2;
         hero.RepeatCommand = 1;
         hero.RepeatCount = 3;
       }, {first}},
      {"a count below 1 and negative swings", [this](TLcfgPlayerItem& hero) {
         hero.LastCommand = hero.RepeatCommand = 1;
         hero.RepeatCount = -4;
         Data(*sword).Field5 = -9;
       }, {first}},
      {"two weapons", [&](TLcfgPlayerItem& hero) {
         twoWeapons(hero);
         Data(*dagger).Field5 = 1;
       }, {first, second, second}},
      {"the second hand alone", [&](TLcfgPlayerItem& hero) {
         twoWeapons(hero);
         hero.SetEquipmentSlot(0, 0);
       }, {second}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The weapons live in the database and keep what an earlier case wrote, so the fields the
    // set-ups touch are cleared before each battle.
    Data(*sword).Field5 = 0;
    Data(*dagger).Field5 = 0;
    sword->Field22 = 0;
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    // Equipped before the set-up runs, because one case takes the sword off again to leave the
    // second hand alone.
    ann.SetEquipmentSlot(0, sword->ID);
    c.setup(ann);
    std::vector<std::pair<int32_t, int32_t>> hits;
    // The callback refers to variables of this pass, so each pass has to install its own before
    // the attack begins.
    battle.OnAttack = [&](TLcfgUnitItem&) { hits.emplace_back(ann.CurrentHand, ann.MotionState); };
    BeginAttack(ann, 1, {ann.X - 24, ann.Y});
    RunAction(ann);
    EXPECT_EQ(hits, c.hits);
  }
}

TEST_F(HeroMotion, HitsAreCappedAt99AndPayTheWeaponsSp) {
  // The SP price of a single hit, not of the whole attack: three hits cost 15.
  sword->Field16 = 5;
  TLcfItemItem& ring = *db.LcfItem.AddNext();
  ring.Type = 5;
  // Halves the SP price, rounding up for each hit: 5 becomes 3, so three hits leave 50 - 9 = 41
  // instead of 35.
  ring.Field27 = 1;
  for (const bool half : {false, true}) {
    SCOPED_TRACE(half);
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    ann.SetEquipmentSlot(0, sword->ID);
    ann.SetEquipmentSlot(4, half ? ring.ID : 0);
    Data(*sword).Field5 = 2;
    ann.Sp = 50;
    BeginAttack(ann, 1, {ann.X - 24, ann.Y});
    EXPECT_EQ(RunAction(ann).size(), 3u);
    EXPECT_EQ(ann.Sp, half ? 50 - 3 * 3 : 50 - 3 * 5);
  }
  // Without a price the SP cannot end the attack early, and the number of hits is decided by the
  // cap alone.
  sword->Field16 = 0;
  // With the doubling and the repeat count below, the product is far beyond 32 bits, so the count
  // has to be limited without overflowing on the way. At 30 frames a swing, 99 hits also stay
  // within the 8000 frames RunAction allows.
  Data(*sword).Field5 = std::numeric_limits<int32_t>::max();
  sword->Field22 = 1;
  Ann().LastCommand = Ann().RepeatCommand = 1;
  Ann().RepeatCount = std::numeric_limits<int32_t>::max();
  BeginAttack(Ann(), 1, {Ann().X - 24, Ann().Y});
  EXPECT_EQ(RunAction(Ann()).size(), 99u);
}

// A hero who joined the party in battle without being placed again has no sprites; it still acts.
TEST_F(HeroMotion, AnUnpreparedHeroStillActs) {
  Data(*sword).Field2 = 1;
  Data(*sword).Field13 = swing->ID;
  StartBattle();
  // Added after PrepareBattle and with no call of ReplaceBattlers, which is what leaves the
  // sprites null.
  party->AddMember(2);
  TLcfgPlayerItem& bob = HeroAt(1);
  ASSERT_EQ(bob.Sprites, nullptr);
  bob.SetEquipmentSlot(0, sword->ID);
  BeginAttack(bob, 1, {bob.X - 24, bob.Y});
  // The same frame as for a prepared hero: the missing sprites change neither the walk nor the
  // swing.
  EXPECT_EQ(RunAction(bob), (std::vector<std::string>{"43: AttackTarget H2 E1"}));
  TLumenBoard board;
  board.SetSize(320, 240);
  // Nothing is compared afterwards; the point is that drawing returns when there are no sprites.
  bob.DrawBattler(board);
}

TEST_F(HeroMotion, DeadTargetsOrABlockingConditionEndThePhase) {
  struct Case {
    std::string name;
    uint8_t scope;
    std::function<void(TLcfgPlayerItem&)> onHit;
    size_t hits;
  };
  // Every case would swing three times. With the whole side dead or the hero asleep, the first hit
  // is the last. When one of three enemies dies, the first swing still strikes all three and the
  // next two strike the remaining pair, 3 + 2 + 2 = 7.
  const std::vector<Case> cases = {
      {"the target side dies", tsOneEnemy, [this](TLcfgPlayerItem&) {
         for (int32_t i = 0; i < 3; ++i) troop->GetEnemy(i)->Hp = 0;
       }, 1},
      {"one of all enemies dies", tsAllEnemies, [this](TLcfgPlayerItem&) { troop->GetEnemy(0)->Hp = 0; }, 3 + 2 + 2},
      {"the hero falls asleep", tsOneEnemy, [](TLcfgPlayerItem& hero) { hero.SetCondition(kSleep, 1); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    ann.SetEquipmentSlot(0, sword->ID);
    // The scope written into the action and the weapon's own reach have to agree, since a weapon
    // that strikes all widens the scope by itself.
    sword->Field23 = c.scope == tsAllEnemies ? 1 : 0;
    Data(*sword).Field5 = 2;
    battle.OnAttack = [&](TLcfgUnitItem&) { c.onHit(ann); };
    BeginAttack(ann, 1, {ann.X - 24, ann.Y}, c.scope);
    const std::vector<std::string> calls = RunAction(ann);
    EXPECT_EQ(calls.size(), c.hits);
    // Wakes the hero, so that the sleep of the last case does not carry over.
    ann.SetCondition(kSleep, 0);
  }
  // A phase cut short steps back facing the enemies.
  StartBattle();
  TLcfgPlayerItem& ann = Ann();
  battle.OnAttack = [&](TLcfgUnitItem&) { ann.SetCondition(kSleep, 1); };
  Data(*sword).Field5 = 2;
  ann.SetEquipmentSlot(0, sword->ID);
  // After the first hit puts the hero to sleep, two swings are still open. The loop below stops at
  // the step back, or at frame 200 if it never comes.
  BeginAttack(ann, 1, {ann.X - 24, ann.Y});
  while (ann.MotionState != hmStepBack && frame < 200) RunFrame();
  EXPECT_EQ(ann.GetStatePose(), poWalkLeft);
  // 25 is the full count of the walk, so the step back starts from the spot the hero had walked
  // to.
  EXPECT_EQ(ann.MotionCounter, 25);
}

TEST_F(HeroMotion, ASkillUseAnimatesWaitsReflectsAndApplies) {
  TLcfSkillItem& fire = *db.LcfSkill.AddNext();
  fire.Scope = 0;
  fire.SpCost = 10;
  fire.AffectHp = 1;
  TLcfAnimationItem& burst = Animation(3);
  // A skill used in battle. The number of uses can fall short of the repeats when the SP runs out,
  // and the expected calls are built from it.
  struct Case {
    std::string name;
    int32_t sp;
    int32_t repeats;
    uint8_t kind;
    bool reflects;
    int32_t uses;
    int32_t spAfter;
  };
  // Each use of the skill costs 10 SP: 15 SP pay for one use and leave 5, which is too little for
  // the second. An item casts the same skill without paying, so 5 SP are enough for two uses and
  // stay 5.
  const std::vector<Case> cases = {
      {"one use", 50, 1, akSkill, false, 1, 40},
      {"reflected", 50, 1, akSkill, true, 1, 40},
      {"repeated", 50, 2, akSkill, false, 2, 30},
      {"SP for one use only", 15, 2, akSkill, false, 1, 5},
      {"cast by an item", 5, 2, akItem, false, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    BeginAttack(ann, 1, {ann.X - 24, ann.Y});
    ann.Action.Kind = c.kind;
    ann.Action.SkillId = fire.ID;
    ann.BattleByte = 1;
    ann.Sp = c.sp;
    // Repeats apply only while the last command is the repeated one, so both are set even where
    // the count is 1.
    ann.LastCommand = ann.RepeatCommand = 1;
    ann.RepeatCount = c.repeats;
    battle.Reflects = c.reflects;
    // The skill plays over the troop and the reflection over the party. Each holds the hero until
    // it ends, which is how the expected frames below come about.
    battle.OnSkillAnimation = [&] { troop->ShowBattleAnimation(burst.ID, false, 0); };
    battle.OnReflection = [&] { heroes->ShowBattleAnimation(burst.ID, false, 0); };
    std::vector<std::string> expected;
    // The walk ends in frame 13 and the casting pose lasts 30 frames, so the first use falls in
    // frame 43.
    int32_t at = 13 + 30;
    for (int32_t use = 0; use < c.uses; ++use) {
      expected.push_back(std::to_string(at) + ": StartSkillAnimation H1");
      // The troop animation of 3 frames runs 6 updates, counted from this frame.
      at += 6;
      expected.push_back(std::to_string(at) + ": StartSkillReflection H1");
      // The reflection is asked about in either case, but only a skill that is reflected waits for
      // another animation. One use therefore applies in frame 49, or in frame 55 when reflected.
      if (c.reflects) at += 6;
      expected.push_back(std::to_string(at) + ": ApplySkill H1");
      // A further use goes through the 30 frames of the pose again: the second one starts in frame
      // 49 + 30 = 79.
      at += 30;
    }
    EXPECT_EQ(RunAction(ann), expected);
    EXPECT_EQ(ann.Sp, c.spAfter);
    // Set to 1 before the action and cleared by its end.
    EXPECT_EQ(ann.BattleByte, 0);
  }
}

TEST_F(HeroMotion, RangedHitsWaitForTheirMissiles) {
  Data(*bow).Field9 = 1;  // 80 counts
  bow->Field23 = 1;
  bow->Field76 = 3;
  StartBattle();
  TLcfgPlayerItem& ann = Ann();
  ann.SetEquipmentSlot(0, bow->ID);
  // Killed before the attack starts, so the missiles must pass it over: the second one goes to the
  // third enemy.
  troop->GetEnemy(1)->Hp = 0;
  BeginAttack(ann, 0, {ann.X, ann.Y}, tsOneEnemy, 0);
  for (int32_t f = 0; f < 13; ++f) RunFrame();
  // Ranged: no weapon animation; one missile after another at the living enemies.
  EXPECT_FALSE(troop->BattleAnimationRunning);
  // The action asked for one enemy; entering the swing widened it, because the bow strikes all.
  EXPECT_EQ(ann.Action.Scope, tsAllEnemies);
  EXPECT_EQ(ann.FlightTime, 80);
  EXPECT_EQ(ann.MissileMode, 3);
  RunFrame();
  // At count 2 of 80 the missile has covered 2 / 80 of the way from (176, 100) to (40, 60),
  // truncated: x is 176 - 3 = 173 and y is 100 - 1 = 99.
  ASSERT_EQ(ann.MissilePositions(), (std::vector<TPoint>{MissilePosition(0, {ann.X, ann.Y}, {40, 60}, 2, 80)}));
  // A flight of 80 counts takes 40 frames and the second missile leaves when the first has struck,
  // so the hits fall in frames 13 + 40 = 53 and 53 + 40 = 93.
  EXPECT_EQ(RunAction(ann), (std::vector<std::string>{"53: AttackTarget H1 E1", "93: AttackTarget H1 E3"}));
}

TEST_F(HeroMotion, MissileModesAimAtTheTargetTheMiddleOrEach) {
  struct Case {
    std::string name;
    int32_t mode;
    bool all;
    int32_t speed;
    int32_t flight;
    std::vector<TPoint> goals;
  };
  // Enemies at (40, 60), (80, 100) hidden, (120, 140); the action aims at the third.
  const std::vector<Case> cases = {
      {"at the target", 0, false, 0, 40, {{120, 140}}},
      {"the middle falls back without striking all", 1, false, 2, 120, {{120, 140}}},
      {"the middle of the present ones", 1, true, 9, 120, {{80, 100}}},
      {"each living one", 2, true, -3, 40, {{40, 60}, {120, 140}}},
      {"an unknown mode aims at the target", 7, false, 0, 40, {{120, 140}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bow->Field76 = c.mode;
    bow->Field23 = c.all ? 1 : 0;
    // Chooses the looping path, which is why the expected positions below ask for path 1.
    bow->Field75 = 1;
    Data(*bow).Field9 = c.speed;
    StartBattle();
    // Hidden only after the battle has started, because setting up the troop comes first.
    troop->GetEnemy(1)->Present = 0;
    TLcfgPlayerItem& ann = Ann();
    ann.SetEquipmentSlot(0, bow->ID);
    BeginAttack(ann, 0, {ann.X, ann.Y}, tsOneEnemy, 2);
    // The swing begins at count 0 in frame 13, so frame 20 stands at count 14, the time used in
    // the expected positions. Even the shortest flight, 40 counts, is still in the air.
    for (int32_t f = 0; f < 20; ++f) RunFrame();
    EXPECT_EQ(ann.FlightTime, c.flight);
    std::vector<TPoint> expected;
    for (const TPoint& goal : c.goals) expected.push_back(MissilePosition(1, {ann.X, ann.Y}, goal, 14, c.flight));
    EXPECT_EQ(ann.MissilePositions(), expected);
  }
}

TEST_F(HeroMotion, MissilesFlyStraightOrOnALoop) {
  // One flight to the left, one to the right, one straight up with equal x and one level, which
  // covers both signs and a zero difference on each axis.
  const std::vector<std::pair<TPoint, TPoint>> flights = {
      {{200, 100}, {40, 60}}, {{40, 60}, {200, 100}}, {{150, 80}, {150, 10}}, {{10, 200}, {300, 200}}};
  for (const auto& [from, to] : flights) {
    for (const int32_t time : {40, 80, 120}) {
      for (int32_t t = 0; t <= time; ++t) {
        SCOPED_TRACE(testing::Message() << from.X << "," << from.Y << " to " << to.X << "," << to.Y << " t " << t);
        // Multiplies before dividing, so the position is truncated once toward the start and is
        // exactly the goal when t equals the flight time.
        const TPoint straight{from.X + (to.X - from.X) * t / time, from.Y + (to.Y - from.Y) * t / time};
        ASSERT_EQ(MissilePosition(0, from, to, t, time), straight);
        const double dx = to.X - from.X;
        const double dy = to.Y - from.Y;
        const double r = std::sqrt(dx * dx + dy * dy) / 2;
        // The angle runs over almost a full turn of 256 steps, from 0 to 255, so the missile goes
        // out and comes back.
        const int32_t a = t * 255 / time;
        const int32_t across = Round(Cos256(a) * r);
        const TPoint mid{(from.X + to.X) / 2, (from.Y + to.Y) / 2};
        // An ellipse around the middle, half as high as it is wide. From (10, 200) to (300, 200)
        // the radius is 145: t 0 gives x = 155 - 145 = 10, and t 20 of 40 has angle 127 and gives
        // (300, 198), practically the goal. Equal x counts as flying right.
        const TPoint loop{to.X < from.X ? mid.X + across : mid.X - across, mid.Y - Round(Sin256(a) * r * 0.5)};
        ASSERT_EQ(MissilePosition(1, from, to, t, time), loop);
      }
    }
  }
  // No flight time flies as one count.
  EXPECT_EQ(MissilePosition(0, {0, 0}, {10, 20}, 1, 0), (TPoint{10, 20}));
}

// ---- the other states

TEST_F(HeroMotion, StatesSettleIntoTheIdleAfflictedOrDefendingPose) {
  struct Case {
    std::string name;
    uint8_t state;
    std::function<void(TLcfgPlayerItem&)> setup;
    // Two counts a frame: after 29 frames a pose of 60 counts stands at 58 and still holds, frame
    // 30 ends it, and frame 31 settles the hero into idle.
    int32_t frames;
    uint8_t after;
    // 2 while the hero is still busy and 0 once it has finished. The victory pose leaves it at 2,
    // while afflicted and defending heroes clear it in their first frame.
    int32_t waitingMark;
  };
  const auto none = [](TLcfgPlayerItem&) {};
  const std::vector<Case> cases = {
      {"item use for 60 counts", hmItem, none, 29, hmItem, 2},
      {"item use, then the end", hmItem, none, 31, hmIdle, 0},
      {"row change ends at once", hmRowChange, none, 2, hmIdle, 0},
      {"damaged for 60 counts", hmDamaged, none, 29, hmDamaged, 2},
      {"damaged with nothing requested", hmDamaged, none, 31, hmIdle, 0},
      {"afflicted stops acting", hmAfflicted, none, 1, hmAfflicted, 0},
      {"defending stops acting", hmDefending, none, 1, hmDefending, 0},
      {"the end, poisoned", hmActionEnd, [](TLcfgPlayerItem& h) { h.SetCondition(kPoison, 1); }, 1, hmAfflicted, 0},
      {"the end, defending", hmActionEnd, [](TLcfgPlayerItem& h) {
         h.Action.Kind = akBasic;
         h.Action.Basic = baDefend;
       }, 1, hmDefending, 0},
      {"a failed escape", hmEscapeFailed, none, 1, hmIdle, 0},
      {"victory waits", hmIdle, [this](TLcfgPlayerItem&) { battle.End = beVictory; }, 1, hmVictory, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the new battle, and the victory case sets it again only in its set-up,
    // when the hero is already standing.
    battle.End = beFighting;
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    // Something to do for a hero who goes back to its swing.
    BeginAttack(ann, 0, {ann.X, ann.Y});
    ann.MotionState = c.state;
    ann.MotionCounter = 0;
    ann.WaitingMark = 2;
    // Runs after the state and the action are written, so a case can replace either, as the
    // defending one does with the action.
    c.setup(ann);
    for (int32_t f = 0; f < c.frames; ++f) RunFrame();
    EXPECT_EQ(ann.MotionState, c.after);
    EXPECT_EQ(ann.WaitingMark, c.waitingMark);
  }
  // A dead hero keeps its pose in a victory.
  battle.End = beFighting;
  StartBattle({1, 2});
  HeroAt(1).AddCondition(1);
  battle.End = beVictory;
  // One frame is enough for the living hero to take the victory pose.
  RunFrame();
  EXPECT_EQ(HeroAt(0).MotionState, hmVictory);
  EXPECT_EQ(HeroAt(1).MotionState, hmDead);
}

// Damage (as the battle scene deals it) interrupts for 60 counts, then the hero goes on with what it
// was doing.
TEST_F(HeroMotion, DamageInterruptsTheActionWhichThenGoesOn) {
  struct Case {
    uint8_t interrupted;
    uint8_t after;
    std::vector<std::string> calls;
  };
  // Both resumed states finish in the very frame the damage ends: the swing strikes and turns into
  // the return, and the return turns into the end of the action, without starting over.
  for (const Case& c : std::vector<Case>{{hmFirstHand, hmReturn, {"AttackTarget H1 E1"}}, {hmReturn, hmActionEnd, {}}}) {
    SCOPED_TRACE(int(c.interrupted));
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    ann.SetEquipmentSlot(0, sword->ID);
    BeginAttack(ann, 1, {ann.X - 24, ann.Y});
    while (ann.MotionState != c.interrupted) RunFrame();
    // One frame further, so that the interruption falls inside the state and not on its first
    // frame.
    RunFrame();
    // Drops what was recorded on the way, including the strike that comes before the return; the
    // later checks see only the calls made after the damage.
    battle.Take();
    // Must be saved before the state is overwritten, because this is where the hero finds what to
    // go back to.
    ann.RequestedState = ann.MotionState;
    ann.MotionState = hmDamaged;
    ann.MotionCounter = 0;
    for (int32_t f = 0; f < 29; ++f) RunFrame();
    EXPECT_EQ(ann.MotionState, hmDamaged);
    EXPECT_EQ(ann.GetStatePose(), poDamaged);
    EXPECT_TRUE(battle.Take().empty());
    // The thirtieth frame brings the count to 60 and ends the damaged pose.
    RunFrame();
    EXPECT_EQ(ann.MotionState, c.after);
    EXPECT_EQ(battle.Take(), c.calls);
  }
}

TEST_F(HeroMotion, RunningAwayMovesOnlyWhileEscapeIsAllowed) {
  StartBattle({1, 2});
  // The two heroes look in opposite directions, and each runs away from where it looks: facing 0
  // moves right and facing 1 moves left.
  HeroAt(1).Facing = 1;
  for (int32_t k = 0; k < 2; ++k) HeroAt(k).MotionState = hmRunAway;
  const int32_t x0 = HeroAt(0).X;
  const int32_t x1 = HeroAt(1).X;
  battle.Escape = false;
  for (int32_t f = 0; f < 5; ++f) RunFrame();
  EXPECT_EQ(HeroAt(0).X, x0);
  battle.Escape = true;
  for (int32_t f = 0; f < 5; ++f) RunFrame();
  // Five frames of 6 pixels each. The five frames before, without leave to escape, added nothing.
  EXPECT_EQ(HeroAt(0).X, x0 + 30);
  EXPECT_EQ(HeroAt(1).X, x1 - 30);
  EXPECT_EQ(HeroAt(0).MotionState, hmRunAway);
  EXPECT_EQ(HeroAt(0).GetStatePose(), poWalkRight);
}

TEST_F(HeroMotion, RowChangesMoveBy24TowardOrAwayFromTheTroop) {
  // The hero stands in row and wants battleRow. Going back from the front adds 24 to x in
  // conditions 0, 1 and 3 and takes 24 away in conditions 2 and 4; equal rows leave the hero where
  // it is.
  struct Case {
    int32_t condition;
    int32_t row;
    int32_t battleRow;
    int32_t dx;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 1, 24}, {0, 1, 0, -24}, {1, 0, 1, 24}, {3, 1, 0, -24},
                                         {2, 0, 1, -24}, {2, 1, 0, 24}, {4, 0, 1, -24}, {0, 1, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.condition << " " << c.row << " -> " << c.battleRow);
    StartBattle();
    battle.Condition = c.condition;
    TLcfgPlayerItem& ann = Ann();
    ann.X = ann.HomeX = 150;
    ann.Row = c.row;
    ann.BattleRow = c.battleRow;
    RunFrame();
    EXPECT_EQ(ann.X, 150 + c.dx);
    // The home place has to move along, or the next walk back would end in the old row.
    EXPECT_EQ(ann.HomeX, 150 + c.dx);
    EXPECT_EQ(ann.Row, c.battleRow);
    // By now the rows agree, so another frame must not move the hero a second time.
    RunFrame();
    EXPECT_EQ(ann.X, 150 + c.dx);
  }
}

TEST_F(HeroMotion, FrameIndexByStateAndCount) {
  struct Case {
    uint8_t state;
    int32_t speed;
    std::vector<std::pair<int32_t, int32_t>> counts;  // (motion count, frame)
  };
  // Swings, damage and defence show frame count / speed and stay on the last one, 2. Idle and
  // afflicted heroes go 0, 1, 2, 1 and start again: count 100 at speed 20 is step 5, which is step
  // 1 of the next round and shows frame 1. A speed of 0 or below acts like 1.
  const std::vector<Case> cases = {
      {hmFirstHand, 20, {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {58, 2}}},
      {hmSecondHand, 7, {{6, 0}, {7, 1}, {14, 2}, {50, 2}}},
      {hmFirstHand, 0, {{0, 0}, {1, 1}, {2, 2}, {50, 2}}},
      {hmFirstHand, -5, {{0, 0}, {1, 1}, {2, 2}}},
      {hmDamaged, 20, {{0, 0}, {20, 1}, {40, 2}, {58, 2}}},
      {hmDefending, 20, {{0, 0}, {20, 1}, {40, 2}, {60, 2}, {200, 2}}},
      {hmIdle, 20, {{0, 0}, {19, 0}, {20, 1}, {40, 2}, {60, 1}, {80, 0}, {100, 1}, {140, 1}}},
      {hmAfflicted, 20, {{60, 1}, {70, 1}, {80, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << " speed " << c.speed);
    set->Field2 = c.speed;
    StartBattle();
    TLcfgPlayerItem& ann = Ann();
    for (const auto& [count, index] : c.counts) {
      ann.MotionState = c.state;
      // For count 0 this starts at -2. Counts for the swings stop at 58, because 60 would end the
      // state.
      ann.MotionCounter = count - 2;  // the frame adds 2 first
      RunFrame();
      ASSERT_EQ(ann.MotionState, c.state);
      EXPECT_EQ(ann.FrameIndex, index) << "count " << count;
    }
  }
  // An idle strip frame lasts 10 frames; a running event page stops the count.
  set->Field2 = 20;
  StartBattle();
  TLcfgPlayerItem& ann = Ann();
  RunFrame();
  // The frame before only settles the hero into idle; from here 40 frames make 80 counts, exactly
  // one round of 0, 1, 2, 1, so frame 1 shows twice as long as the others.
  ann.MotionCounter = 0;
  std::vector<int32_t> frames;
  for (int32_t f = 0; f < 40; ++f) {
    RunFrame();
    frames.push_back(ann.FrameIndex);
  }
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 0), 10);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 1), 20);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 2), 10);
  battle.EventRunning = true;
  ann.StartFlash(31, 31, 31, 10, 5);
  const int32_t counter = ann.MotionCounter;
  RunFrame();
  EXPECT_EQ(ann.MotionCounter, counter);
  // The flash fades from 5 to 4 although the motion count stands still: an event stops the motion,
  // not the colour effects.
  EXPECT_EQ(ann.FlashFrames, 4);
}

TEST_F(HeroMotion, PoseAnimationsRestartOrHoldAndSoundOnOddCounts) {
  TLcfAnimationItem& twinkle = Animation(2);
  Timing(twinkle, 2).Sound.Name = "Twinkle";
  for (const int32_t pose : {poIdle, poDefending}) {
    TLcfBattleMyCharacterItem& p = *set->Poses.Items(pose);
    p.Field4 = 1;
    p.Field5 = twinkle.ID;
  }
  StartBattle();
  LogSounds();
  TLcfgPlayerItem& ann = Ann();
  RunFrame();  // settles to idle: the animation starts
  ASSERT_EQ(ann.MotionState, hmIdle);
  std::vector<int32_t> counts;
  for (int32_t f = 0; f < 9; ++f) {
    RunFrame();
    counts.push_back(ann.PoseAnimationFrame);
  }
  // Two frames of two counts each give the counts 0 to 3, after which the idle pose starts again.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
  // The second frame covers counts 2 and 3 and sounds on the odd one. Count 3 is reached twice in
  // these nine frames, so there are two sounds and not four.
  EXPECT_EQ(sounds.size(), 2u);
  // Defending holds the last frame, once sounded.
  sounds.clear();
  counts.clear();
  // The same animation belongs to this pose, yet the count starts at 0 again because the pose has
  // changed.
  ann.MotionState = hmDefending;
  for (int32_t f = 0; f < 8; ++f) {
    RunFrame();
    counts.push_back(ann.PoseAnimationFrame);
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 2, 3, 3, 3, 3, 3}));
  // The held count 3 is odd as well, so this also shows that a count which no longer moves does
  // not repeat its sound.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(ann.PoseAnimationId, twinkle.ID);
}

// ---- the party animation

TEST_F(HeroMotion, PartyAnimationFlashesShakesAndEndsAtTwiceItsFrames) {
  TLcfAnimationItem& animation = Animation(3);
  // The first timing flashes the targeted heroes and carries the sound; the second flashes the
  // screen and shakes the targets.
  TLcfAnimationTimingItem& flash = Timing(animation, 1);
  flash.FlashScope = 1;
  flash.FlashStrength = 18;
  flash.Sound.Name = "Zap";
  TLcfAnimationTimingItem& screen = Timing(animation, 2);
  screen.FlashScope = 2;
  screen.FlashStrength = 6;
  screen.Field8 = 1;
  StartBattle({1, 2});
  LogSounds();
  struct Case {
    int32_t target;
    std::vector<bool> reached;
  };
  // A negative target reaches the whole party, and an index past its end reaches nobody.
  for (const Case& c : std::vector<Case>{{0, {true, false}}, {1, {false, true}}, {-1, {true, true}},
                                         {-2, {true, true}}, {5, {false, false}}}) {
    SCOPED_TRACE(c.target);
    sounds.clear();
    links.Calls.clear();
    std::vector<bool> flashed(2, false);
    // Ends a shake left over from the case before, which would otherwise count as one from this
    // animation.
    for (int32_t k = 0; k < 2; ++k) HeroAt(k).StartShake(0, 0, 0);
    heroes->ShowBattleAnimation(animation.ID, true, c.target);
    EXPECT_TRUE(heroes->BattleAnimation.Mirrored);
    int32_t frames = 0;
    while (heroes->BattleAnimationRunning && frames < 50) {
      RunFrame();
      ++frames;
      for (int32_t k = 0; k < 2; ++k) {
        // Collected over the whole run, because a flash can fade before the animation ends.
        if (HeroAt(k).FlashStrength > 0) flashed[static_cast<size_t>(k)] = true;
      }
    }
    // Three animation frames of two updates each.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(flashed, c.reached);
    for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(HeroAt(k).ShakeFrames > 0, c.reached[static_cast<size_t>(k)]) << k;
    // The screen flash and the sound do not depend on the target: they come even when no hero is
    // reached.
    EXPECT_EQ(links.Count("FlashScreen"), 4);
    EXPECT_EQ(sounds.size(), 1u);
  }
  heroes->ShowBattleAnimation(animation.ID, false, 0);
  // Animation 0 stops the one that is running instead of starting another.
  heroes->ShowBattleAnimation(0, false, 0);
  EXPECT_FALSE(heroes->BattleAnimationRunning);
  heroes->ShowBattleAnimation(animation.ID, false, 1);
  // Moves the animation off its first count and aims it at member 1, so the zeros below are the
  // work of the reset.
  RunFrame();
  heroes->ResetBattleAnimation();
  EXPECT_EQ(std::vector<int32_t>({heroes->BattleAnimationRunning, heroes->BattleAnimationId,
                                  heroes->BattleAnimationTarget, heroes->BattleAnimationFrame}),
            (std::vector<int32_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace kestrel
