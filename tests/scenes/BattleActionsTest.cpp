// The action execution of the battle: the strike, the effect routines, the condition tick, skills,
// medicine and the head of the queue, each random draw scripted and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/scenes/BattleFixture.h"

namespace kestrel {
namespace {

// Runs single battle actions against a small fixed line-up and checks the results in HP, SP,
// conditions, marks and the action queue. Build fills the data tables and forms party and troop,
// so it comes before a test touches the scene, HeroAt or EnemyAt. A test then edits a record or a
// unit's Action, scripts the random draws in the order the battle will ask for them, calls one
// scene method and compares. Expect names the range of a draw and the value it yields, so a
// changed formula shows up in the ranges as well as in the results. Exhausted proves that no
// scripted draw was left over, and tests that don't care about the draws set a Fallback that
// answers them all alike.
class BattleActionsTest : public test::BattleTest {
protected:
  // Hero 1 "Wren" and hero 2 "Tam"; monster 1 "Slime" (critical one in ten) and monster 2 "Bat".
  void Build(int32_t heroAgility = 50, int32_t condition = 0) {
    Hero("Wren", heroAgility);
    Hero("Tam", 50);
    TLcfMonsterItem& slime = Monster("Slime");
    // Together these give the odds of one in ten. The strike table relies on them: 10000 / 10 =
    // 1000, so a draw of 999 is critical and 1000 is not.
    slime.Field21 = 1;
    slime.Field22 = 10;
    Monster("Bat");
    // Troop and Form name the records by number, so the heroes and monsters must be added first
    // and in this order.
    Troop({1, 2});
    Form({1, 2}, 1, condition);
  }
};

// ---- the strike

struct StrikeRow {
  const char* name;
  // The attacker stays at 50, so 100 here is the ratio 2 and 75 the ratio 1.5.
  int32_t heroAgility;
  // 0 is the front row, 1 the back row.
  int32_t row;
  // 0 is a normal battle, 1 initiative, 2 a back attack, 3 a surround.
  int32_t condition;
  bool stunned;
  // Drawn even when the hero is stunned: the draw takes place and its result is ignored.
  int32_t missDraw;  // of 10000
  bool missed;
  // Scripted only for a strike that lands; in the rows that miss, the value is a filler.
  int32_t critDraw;  // of 10000
  bool critical;
};

// Each row sets up a new battle, scripts one strike draw by draw and compares the HP lost and the
// first trace entry. The miss draws sit on both sides of the threshold: the back row in a normal
// battle gives x = 10 + 25 = 35, so 3499 still misses because 35 x 100 = 3500 exceeds it.
TEST_F(BattleActionsTest, AnEnemyStrikeMissesByTheAgilityRatioRowAndConditionAndHitsAStunnedHeroAlways) {
  const StrikeRow rows[] = {
      // x = 100 - 90 = 10 at equal agility: a miss while x x 100 > the draw.
      {"equal agility, draw at the edge", 50, 0, 0, false, 1000, false, 5000, false},
      {"equal agility, draw below", 50, 0, 0, false, 999, true, 0, false},
      // Agility twice the attacker's: ((2 - 1) x 0.5 + 1) x 10 = 15.
      {"twice as quick", 100, 0, 0, false, 1499, true, 0, false},
      {"twice as quick, hit", 100, 0, 0, false, 1500, false, 5000, false},
      // A real quotient: 75 / 50 = 1.5 gives 12.5.
      {"half again as quick", 75, 0, 0, false, 1249, true, 0, false},
      {"half again as quick, hit", 75, 0, 0, false, 1250, false, 5000, false},
      {"back row, normal battle: +25", 50, 1, 0, false, 3499, true, 0, false},
      {"back row, initiative: +25", 50, 1, 1, false, 3499, true, 0, false},
      {"front row, back attack: +25", 50, 0, 2, false, 3499, true, 0, false},
      {"back row, back attack: nothing", 50, 1, 2, false, 1000, false, 5000, false},
      {"surround: +25 whatever the row", 50, 1, 3, false, 3499, true, 0, false},
      {"a hero who cannot act is never missed", 50, 1, 3, true, 0, false, 5000, false},
      // Critical: one in ten is k = 10, a hit when the draw is below 1000.
      {"critical", 50, 0, 0, false, 5000, false, 999, true},
      {"no critical at 1000", 50, 0, 0, false, 5000, false, 1000, false},
  };
  for (const StrikeRow& r : rows) {
    SCOPED_TRACE(r.name);
    // The old scene goes before the tables it was built on are emptied. Build refers to its heroes
    // and monsters as 1 and 2, so leftovers from the row before would shift the numbers of the new
    // records.
    scene.reset();
    DataBase().LcfPlayer.Clear();
    DataBase().LcfMonster.Clear();
    DataBase().LcfMonGroup.Clear();
    DataBase().LcfStatus.Clear();
    // Emptying the conditions removed death as well, which the other tests use as condition 1
    // without creating it. It is added before Stun so that it takes the first number again.
    TLcfStatusItem& death = Condition("Death", 100);
    death.Restriction = 1;
    Build(r.heroAgility, r.condition);
    if (r.stunned) {
      TLcfStatusItem& stun = Condition("Stun");
      // The restriction that keeps a hero from acting, which is what makes the strike certain to
      // hit.
      stun.Restriction = 1;
      // This has to follow Build, since the hero it marks belongs to the newly formed party.
      HeroAt(0).SetCondition(stun.ID, 1);
    }
    TLcfgPlayerItem& hero = HeroAt(0);
    hero.Row = r.row;
    TLcfgMonsterItem& slime = EnemyAt(0);
    slime.Action.Kind = akBasic;
    slime.Action.Basic = baAttack;
    slime.Action.Scope = tsOneHero;
    slime.Action.TargetIndex = 0;
    std::vector<TBattleTraceEntry> trace;
    // Set after Build, because the trace hook belongs to the scene and the previous scene is gone.
    scene->OnTrace = [&](const TBattleTraceEntry& e) { trace.push_back(e); };

    const int32_t before = hero.Hp;
    // The miss test is the first draw. A miss ends the strike there, so nothing more is scripted
    // and the expected damage stays 0.
    Random().Expect(10000, r.missDraw);
    int32_t damage = 0;
    if (!r.missed) {
      Random().Expect(10000, r.critDraw);
      // A critical strike triples the damage before the variance is worked out, so the variance
      // grows with it: a base of 50 becomes 150, and v becomes 60 instead of 20.
      const int32_t base = slime.ComputeAttackDamage(hero) * (r.critical ? 3 : 1);
      // The variance is four tenths of the damage, but at least 1.
      const int32_t v = std::max(1, base * 4 / 10);
      // The draw runs from 0 to v and is added to base - v / 2, so 0 is the weakest strike. With a
      // base of 50, v is 20 and the damage is 50 - 10 = 40.
      Random().Expect(v + 1, 0);
      damage = base - v / 2;
      // The chance test of the damage itself, passed by a draw of 0.
      Random().Expect(100, 0);
      Random().Expect(10, 9);
      // Shaking off the stun fails.
      if (r.stunned) Random().Expect(100, 99);
    }
    scene->AttackTargetRepeated(slime, hero);
    EXPECT_TRUE(Random().Exhausted());
    EXPECT_EQ(hero.Hp, before - damage);
    // Reading front() of an empty vector is undefined, so the test stops here if nothing was
    // traced.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().What, r.missed ? "miss" : r.critical ? "critical" : "strike");
  }
}

// One battle serves all the rows, with the hit, critical and variance draws fixed so that only the
// charge and the defence change the damage. The expected values keep the order of the integer
// divisions, since base / 2 / 2 rounds down twice.
TEST_F(BattleActionsTest, ACargedStrikeDoublesOnceAndADefendingTargetTakesHalfOrAQuarter) {
  Build();
  TLcfgMonsterItem& slime = EnemyAt(0);
  TLcfgPlayerItem& hero = HeroAt(0);
  const int32_t base = slime.ComputeAttackDamage(hero);
  struct Row {
    const char* name;
    bool charged;
    bool defending;
    bool strong;
    int32_t expected;
  } rows[] = {
      {"plain", false, false, false, base},
      {"charged", true, false, false, base * 2},
      {"defending", false, true, false, base / 2},
      {"defending strongly", false, true, true, base / 2 / 2},
      {"charged against a defender", true, true, false, base * 2 / 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Whatever the row before changed is put back here: HP, the charge, the hero's action and the
    // strong defence.
    hero.FullRecovery();
    slime.Charged = r.charged ? 1 : 0;
    hero.Action.Clear();
    if (r.defending) {
      hero.Action.Kind = akBasic;
      hero.Action.Basic = baDefend;
    }
    hero.StrongDefense = r.strong ? 1 : 0;
    const int32_t before = hero.Hp;
    // The range of the variance draw follows the doubled strike but not the halving for defence. A
    // charged strike of base 50 gives raw 100 and v 40 whether or not the hero defends; against a
    // defender, the 100 then becomes 50.
    const int32_t raw = r.charged ? base * 2 : base;
    const int32_t v = std::max(1, raw * 4 / 10);
    // The highest draw rules out a miss, and the next one a critical strike.
    Random().Expect(10000, 9999);
    Random().Expect(10000, 9999);
    Random().Expect(v + 1, v / 2);  // no variance
    Random().Expect(100, 0);
    Random().Expect(10, 9);
    scene->AttackTargetRepeated(slime, hero);
    EXPECT_TRUE(Random().Exhausted());
    EXPECT_EQ(before - hero.Hp, r.expected);
    // The charge is used up by one strike, so the next one would be back to normal damage.
    EXPECT_EQ(slime.Charged, 0);
  }
}

// ---- the effect routines

struct EffectRow {
  const char* name;
  // Scripts the draws the routine should make. It runs just before the routine, so a row that
  // expects no second draw leaves it out.
  std::function<void(ScriptedRandom&)> script;
  // Calls the routine under test. The hero and the enemy are passed in because each row decides
  // which of them is the source and which the target.
  std::function<bool(TLcfBattleScene&, TLcfgUnitItem& hero, TLcfgUnitItem& enemy)> run;
  // Whether the routine reports an effect, which isn't the same as a changed value: raising SP by
  // 0 reports true.
  bool result;
  int32_t heroHp;   // after, from 400 of 500
  int32_t enemyHp;  // after, from 300
  int32_t heroSp;   // after, from 30 of 50
};

// The chance test comes first and takes its draw even when the amount is zero or negative. The
// rate must exceed the draw: 40 % fails on a draw of 40, 100 % passes on 99, and 0 % fails even on
// 0.
TEST_F(BattleActionsTest, EffectRoutinesChangeWhatTheySayAndNothingForAmountsAtOrBelowZero) {
  Build();
  const EffectRow rows[] = {
      {"damage", [](ScriptedRandom& r) { r.Expect(100, 0); r.Expect(10, 9); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.DamageTarget(h, 50, 128, 10, 100); },
       true, 350, 300, 30},
      {"damage capped at 9999", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem&, TLcfgUnitItem& e) { return s.DamageTarget(e, 20000, 128, 10, 100); },
       true, 400, 0, 30},
      {"damage refused by its chance", [](ScriptedRandom& r) { r.Expect(100, 40); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.DamageTarget(h, 50, 128, 10, 40); },
       false, 400, 300, 30},
      // A negative damage heals once: one chance test, no second heal.
      {"negative damage heals once", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.DamageTarget(h, -30, 128, 10, 100); },
       true, 430, 300, 30},
      {"heal", [](ScriptedRandom& r) { r.Expect(100, 99); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.HealTarget(h, 60, 100); }, true, 460, 300, 30},
      {"a negative heal harms nobody", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.HealTarget(h, -60, 100); }, false, 400, 300, 30},
      {"a heal of 0 % never happens", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.HealTarget(h, 60, 0); }, false, 400, 300, 30},
      {"raise SP", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, 1, 100, 5); }, true, 400, 300, 35},
      // Raising SP counts whatever it changes; the other stats count only a change.
      {"raise SP by 0", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, 1, 100, 0); }, true, 400, 300, 30},
      {"raise SP by a negative amount", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, 1, 100, -5); }, true, 400, 300, 30},
      {"raise SP refused by its chance", [](ScriptedRandom& r) { r.Expect(100, 50); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, 1, 50, 5); }, false, 400, 300, 30},
      {"raise attack by 0", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, stAttack, 100, 0); }, false, 400, 300, 30},
      {"raise defense by 0", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, stDefense, 100, 0); }, false, 400, 300, 30},
      {"raise agility by a negative amount", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.RaiseStat(h, stAgility, 100, -5); }, false, 400, 300, 30},
      {"lower SP", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.LowerStat(h, 1, 100, 12); }, true, 400, 300, 18},
      {"lower SP by a negative amount", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem&) { return s.LowerStat(h, 1, 100, -12); }, false, 400, 300, 30},
      {"absorb HP", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem& e) { return s.AbsorbHp(h, e, 100, 70); }, true, 470, 230, 30},
      {"absorb HP by a negative amount feeds nobody", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem& e) { return s.AbsorbHp(h, e, 100, -70); }, false, 400, 300, 30},
      {"absorb HP takes at most what the target has", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem& e) { return s.AbsorbHp(h, e, 100, 5000); }, true, 500, 0, 30},
      {"absorb SP", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem& e) { return s.AbsorbSp(e, h, 100, 10); }, true, 400, 300, 20},
      {"absorb SP by a negative amount", [](ScriptedRandom& r) { r.Expect(100, 0); },
       [](TLcfBattleScene& s, TLcfgUnitItem& h, TLcfgUnitItem& e) { return s.AbsorbSp(e, h, 100, -10); }, false, 400, 300, 30},
  };
  for (const EffectRow& r : rows) {
    SCOPED_TRACE(r.name);
    TLcfgPlayerItem& hero = HeroAt(0);
    TLcfgMonsterItem& enemy = EnemyAt(0);
    // The rows share one battle, so both units start again from the values the expectations are
    // counted from. At 400 of 500 the hero has room for a heal as well as a loss.
    hero.Hp = 400;
    hero.Sp = 30;
    enemy.Hp = 300;
    enemy.Sp = 0;
    // A row can bring the enemy to 0 HP, so its presence is restored along with its HP.
    enemy.Present = 1;
    r.script(Random());
    EXPECT_EQ(r.run(*scene, hero, enemy), r.result);
    EXPECT_TRUE(Random().Exhausted());
    EXPECT_EQ(hero.Hp, r.heroHp);
    EXPECT_EQ(enemy.Hp, r.enemyHp);
    EXPECT_EQ(hero.Sp, r.heroSp);
  }
}

// The monster's record gives its class for the condition, and the condition's record gives the
// rate for that class. Class 1 turns a chance of 80 into 80 x 50 / 100 = 40, so a draw of 39
// inflicts and 40 does not.
TEST_F(BattleActionsTest, InflictingUsesTheRateOfTheTargetsConditionClassAndNothingOutsideTheFiveClasses) {
  Build();
  TLcfStatusItem& poison = Condition("Poison");
  // The rates of classes 0, 1 and 2 in turn.
  poison.Field11 = 100;
  poison.Field12 = 50;
  poison.Field13 = 0;
  TLcfgMonsterItem& enemy = EnemyAt(0);
  const int32_t id = poison.ID;
  struct Row {
    const char* name;
    int32_t rank;
    int32_t draw;
    bool taken;
  } rows[] = {
      // Rate 80 x the class rate / 100 must exceed the draw.
      {"class 0 at 100 %: 79 of 80", 0, 79, true},
      {"class 0 at 100 %: 80 is too high", 0, 80, false},
      {"class 1 at 50 %: 39 of 40", 1, 39, true},
      {"class 1 at 50 %: 40 is too high", 1, 40, false},
      {"class 2 at 0 %", 2, 0, false},
      {"a class outside 0-4 has rate 0", 7, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Record 1 is the slime, the monster behind EnemyAt(0).
    TLcfMonsterItem& data = *DataBase().LcfMonster.Find(1);
    data.ConditionRankCount = id;
    // The ranks are stored from index 0 while condition numbers start at 1, so condition id is at
    // id - 1 and the list needs id entries to reach it.
    data.ConditionRanks.assign(static_cast<size_t>(id), 1);
    data.ConditionRanks[static_cast<size_t>(id - 1)] = static_cast<uint8_t>(r.rank);
    // Removes what the row before inflicted; a condition still present would return true without
    // using the scripted draw.
    enemy.SetCondition(id, 0);
    Random().Expect(100, r.draw);
    EXPECT_EQ(scene->TryInflict(enemy, id, 80), r.taken);
    EXPECT_EQ(enemy.GetCondition(id) > 0, r.taken);
    EXPECT_TRUE(Random().Exhausted());
  }
  // Already afflicted: true without a draw.
  enemy.SetCondition(id, 1);
  EXPECT_TRUE(scene->TryInflict(enemy, id, 80));
}

// The rows run on from each other, each being one more turn for the same hero. A turn costs 10 %
// of 500 plus 5, so HP goes 500, 445, 390, 335, while SP gains 3. In the last row the draw of 29
// is below 30 and the condition ends before it can take or give anything, so both values stay.
TEST_F(BattleActionsTest, EveryActionTicksConditionsRecoveryFirstThenHpAndSpByTheirKinds) {
  Build();
  TLcfStatusItem& poison = Condition("Poison");
  poison.Field21 = 2;   // at least two turns
  poison.Field22 = 30;  // then 30 % a turn
  poison.Field45 = 0;   // HP lost, never the last point
  poison.Field61 = 10;  // 10 % of max HP
  poison.Field62 = 5;   // + 5
  poison.Field46 = 1;   // SP gained
  poison.Field66 = 3;
  TLcfgPlayerItem& hero = HeroAt(0);
  hero.Sp = 10;
  hero.SetCondition(poison.ID, 1);
  struct Row {
    int32_t draw;  // of 100, only once the turns exceed 2
    int32_t turns;
    int32_t hp;
    int32_t sp;
  } rows[] = {{-1, 2, 445, 13}, {-1, 3, 390, 16}, {30, 4, 335, 19}, {29, 0, 335, 19}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.turns);
    // No draw is scripted while the turn count is 2 or less, because recovery isn't tried yet.
    if (r.draw >= 0) Random().Expect(100, r.draw);
    scene->UpdateConditions(hero);
    EXPECT_TRUE(Random().Exhausted());
    EXPECT_EQ(hero.GetCondition(poison.ID), r.turns);
    EXPECT_EQ(hero.Hp, r.hp);
    EXPECT_EQ(hero.Sp, r.sp);
  }
  // Never the last point.
  hero.SetCondition(poison.ID, 1);
  // The loss of 55 is more than the 20 HP left, so the result must stop at 1 and not reach 0.
  hero.Hp = 20;
  scene->UpdateConditions(hero);
  EXPECT_EQ(hero.Hp, 1);
}

// ---- skills and medicine

TEST_F(BattleActionsTest, AnAllySkillRevivesAndHealsByItsEffectAndAnEvasiveSkillMissesByAgility) {
  Build();
  TLcfSkillItem& revive = *DataBase().LcfSkill.AddNext();
  revive.Name = "Revive";
  revive.Scope = 3;
  revive.HitRate = 100;
  revive.BasePower = 50;
  revive.Variance = 0;
  revive.AffectHp = 1;
  revive.Field20 = 0;  // an ally skill cures what it names
  revive.ConditionFlagCount = 1;
  // The first flag stands for condition 1, death, so this skill revives.
  revive.ConditionFlags = {1};
  TLcfgPlayerItem& wren = HeroAt(0);
  TLcfgPlayerItem& tam = HeroAt(1);
  // More than any HP in this line-up, so the hero surely falls.
  tam.Damage(9999, true);
  ASSERT_EQ(tam.Hp, 0);
  wren.Action.SkillId = revive.ID;
  const int32_t effect = wren.ComputeSkillEffect(revive.ID, tam);
  // The heal fails on a dead target, the cure takes, then the revived hero gets effect - 1.
  Random().Expect(100, 0);
  Random().Expect(100, 0);
  EXPECT_TRUE(scene->ApplySkillTo(wren, tam));
  EXPECT_TRUE(Random().Exhausted());
  EXPECT_EQ(tam.GetCondition(1), 0);
  // The cure brings the hero back with 1 HP and the heal then adds effect - 1, so the total is
  // exactly the effect and the revival gives no extra point.
  EXPECT_EQ(tam.Hp, 1 + effect - 1);

  // Failure kind 3: rate := 100 - x, x from the hit rate and agility; the draw must lie below it.
  TLcfSkillItem& bolt = *DataBase().LcfSkill.AddNext();
  bolt.Name = "Bolt";
  bolt.Scope = 0;
  // With both sides at equal agility this leaves x = 100 - 80 = 20.
  bolt.HitRate = 80;
  // Selects the failure kind whose rate depends on agility.
  bolt.Field7 = 3;
  bolt.BasePower = 10;
  bolt.Variance = 0;
  bolt.AffectHp = 1;
  TLcfgMonsterItem& slime = EnemyAt(0);
  wren.Action.SkillId = bolt.ID;
  Random().Expect(100, 80);  // 100 - 20 = 80: a draw of 80 fails
  EXPECT_FALSE(scene->ApplySkillTo(wren, slime));
  EXPECT_TRUE(Random().Exhausted());
  EXPECT_EQ(slime.Hp, 300);
}

// The hero list is checked for the hero who receives the medicine, not for the one who uses it:
// Wren's flag is 1 in the refused row, and Tam's 0 decides. A refused or useless medicine returns
// false and leaves HP alone.
TEST_F(BattleActionsTest, MedicineFollowsTheHeroesUsabilityRuleAndHealsTheFallenOnlyWhenItSaysSo) {
  Build();
  TLcfItemItem& herb = *DataBase().LcfItem.AddNext();
  herb.Name = "Herb";
  herb.Type = 6;
  // A fixed amount, which takes Tam from 300 to 400.
  herb.Field33 = 100;
  TLcfItemItem& tonic = *DataBase().LcfItem.AddNext();
  tonic.Name = "Tonic";
  tonic.Type = 6;
  tonic.Field32 = 10;  // 10 % of 500
  tonic.Field38 = 1;   // fallen heroes only
  tonic.ConditionFlagCount = 1;
  tonic.ConditionFlags = {1};
  TLcfgPlayerItem& wren = HeroAt(0);
  TLcfgPlayerItem& tam = HeroAt(1);
  struct Row {
    const char* name;
    int32_t item;
    std::vector<uint8_t> heroFlags;
    bool tamDead;
    bool result;
    int32_t tamHp;
  } rows[] = {
      {"herb heals", herb.ID, {}, false, true, 400},
      {"herb refused by the hero list", herb.ID, {1, 0}, false, false, 300},
      {"tonic does nothing to the living", tonic.ID, {}, false, false, 300},
      {"tonic revives to 10 % of max HP", tonic.ID, {}, true, true, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLcfItemItem& item = *DataBase().LcfItem.Find(r.item);
    // The count goes with the list. With no entries at all nobody is refused, which is how the
    // other three rows run.
    item.HeroFlagCount = static_cast<int32_t>(r.heroFlags.size());
    item.HeroFlags = r.heroFlags;
    // Recovers first and lowers HP after, so a row never depends on how the one before left Tam.
    tam.FullRecovery();
    tam.Hp = 300;
    if (r.tamDead) tam.Damage(9999, true);
    wren.Action.ItemId = r.item;
    // Lets each chance test pass, so the outcome depends on the usability rules alone.
    Random().Fallback = [](int32_t) { return 0; };
    EXPECT_EQ(scene->ApplyMedicine(wren, tam), r.result);
    Random().Fallback = nullptr;
    // The revived hero ends at 10 % of 500 = 50, not 51: the point that comes with the revival
    // counts towards the heal.
    EXPECT_EQ(tam.Hp, r.tamHp);
  }
}

// ---- leaving

TEST_F(BattleActionsTest, AnEnemyFleesExceptInASurroundAndSelfDestructHitsEveryLivingHero) {
  Build(50, 3);
  TLcfgMonsterItem& slime = EnemyAt(0);
  slime.Action.Kind = akBasic;
  slime.Action.Basic = baEscape;
  scene->Condition = 3;
  Random().Fallback = [](int32_t) { return 0; };
  scene->BasicAction(slime);
  // A failed escape is recorded by rewriting the action itself, which is why the second attempt
  // below has to set baEscape again.
  EXPECT_EQ(slime.Action.Basic, baEscapeFailed);
  EXPECT_EQ(slime.Present, 1);
  scene->Condition = 0;
  slime.Action.Basic = baEscape;
  scene->BasicAction(slime);
  EXPECT_EQ(slime.Present, 0);

  TLcfgMonsterItem& bat = EnemyAt(1);
  TLcfgPlayerItem& wren = HeroAt(0);
  TLcfgPlayerItem& tam = HeroAt(1);
  // A fallen hero takes no part in the blast: the draws scripted below are enough for Wren alone.
  tam.Damage(9999, true);
  // From here on the draws are scripted one by one, so the fallback of the escape attempts is
  // taken away.
  Random().Fallback = nullptr;
  // Attack 60 - defense 20 / 2 = 50; variance v = 20, a draw of 10 keeps it.
  Random().Expect(21, 10);
  Random().Expect(100, 0);
  Random().Expect(10, 9);
  scene->SelfDestruct(bat);
  EXPECT_TRUE(Random().Exhausted());
  EXPECT_EQ(bat.Present, 0);
  // 500 - 50 = 450.
  EXPECT_EQ(wren.Hp, 450);
  EXPECT_EQ(tam.Hp, 0);
}

// ---- the head of the queue

TEST_F(BattleActionsTest, ARefusedHeroKeepsOneQueueEntryAndTakesItsNextCommandThere) {
  // A refused command clears the hero's mark but leaves its queue entry in place. When the hero is
  // enqueued again, that entry is used again; a second one would let the hero act twice.
  Build();
  TLcfgPlayerItem& wren = HeroAt(0);
  // Holds the heroes waiting for a command, with -1 for an empty place. Enqueuing a hero empties
  // its place, so the order is filled in again before the second command.
  scene->CommandOrder = {0, -1, -1, -1, -1};
  wren.ActionGauge = kFullGauge;
  wren.Action.Clear();
  wren.Action.Kind = akSkill;
  wren.Action.SkillId = 77;  // not in the database: refused
  wren.Action.Scope = tsOneEnemy;
  scene->EnqueueHero(0);
  ASSERT_EQ(scene->ActionQueue.size(), 1u);
  Random().Fallback = [](int32_t) { return 99; };
  EXPECT_FALSE(scene->ExecuteAction(wren));
  EXPECT_EQ(wren.WaitingMark, 0);
  // Its gauge fills again, it gets a new command: still one entry.
  scene->CommandOrder = {0, -1, -1, -1, -1};
  wren.Action.Clear();
  wren.Action.Kind = akBasic;
  wren.Action.Basic = baDefend;
  scene->EnqueueHero(0);
  EXPECT_EQ(scene->ActionQueue.size(), 1u);
  EXPECT_EQ(scene->ActionQueue.front(), &wren);
  EXPECT_EQ(scene->CommandOrder[0], -1);
}

TEST_F(BattleActionsTest, TargetsOutsideEitherSideAreRefusedAndAFallenActingHeroNoLongerHoldsTheEnemies) {
  Build();
  TLcfgMonsterItem& slime = EnemyAt(0);
  Random().Fallback = [](int32_t) { return 99; };
  // Both sides have two members, at indexes 0 and 1, so 2 is the first index past the end.
  for (int32_t index : {-1, 2, 1000}) {
    SCOPED_TRACE(index);
    slime.Action.Clear();
    slime.Action.Kind = akBasic;
    slime.Action.Scope = tsOneEnemy;
    slime.Action.TargetIndex = index;
    // True means the entry is finished with, unlike the refused hero above, who gets false and
    // keeps its place.
    EXPECT_TRUE(scene->ExecuteAction(slime));
    EXPECT_EQ(slime.WaitingMark, 0);
  }
  // A hero killed in its own action still marked acting: the enemies go on.
  TLcfgPlayerItem& wren = HeroAt(0);
  wren.WaitingMark = 2;
  wren.Damage(9999, true);
  slime.Action.Clear();
  slime.Action.Kind = akBasic;
  slime.Action.Basic = baObserve;
  EXPECT_FALSE(scene->ExecuteAction(slime));
  // The slime's turn clears the mark of the fallen hero; left standing, it would go on holding the
  // enemies back.
  EXPECT_EQ(wren.WaitingMark, 0);
  // A hero who left the party is done with, and no longer acting.
  TLcfgPlayerItem& tam = HeroAt(1);
  // The mark is set before the hero leaves, to show that leaving the party doesn't keep it alive.
  tam.WaitingMark = 1;
  Party().RemoveMember(tam.ID);
  EXPECT_TRUE(scene->ExecuteAction(tam));
  EXPECT_EQ(tam.WaitingMark, 0);
}

}  // namespace
}  // namespace kestrel
