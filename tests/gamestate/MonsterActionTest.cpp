/*
 * Checks how a monster chooses its action for a turn: which patterns remain, how one is drawn by
 * rating and which target it gets. The fixture builds a small battle, and tests then change
 * patterns, conditions, HP and SP directly. Random draws are announced in advance with their range
 * and value, so a test also proves how many draws a choice makes and from what range. Choose runs
 * the choice and checks that no announced draw is left; ActionOf turns the result into a list to
 * compare.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamestate/LGD_Monster.h"
#include "tests/gamestate/BattleFieldFixture.h"

namespace kestrel {
namespace {

using test::SetFlag;

// A troop of three imps against a party of three; every random draw the test does not expect falls
// to nobody (the generator refuses calls it was not told about once a choice starts).
class MonsterAction : public test::BattleFieldTest {
protected:
  // Ids of the conditions in the order the constructor adds them. Charm gets 2, so changing that
  // order or adding one in between means changing these numbers.
  enum { kCharm = 2, kConfusion = 3, kSleep = 4, kPoison = 5 };

  // Database records come first, then the battle starts, and the fallback for random draws is
  // removed last, because set-up may still draw freely.
  MonsterAction() {
    for (const char* name : {"Ann", "Bob", "Cid"}) Hero(name);
    AddCondition("Charm", 2);
    AddCondition("Confusion", 3);
    AddCondition("Sleep", 1);
    AddCondition("Poison", 0);
    imp = &Monster("Imp", 100, 50);
    TLcfMonGroupItem& group = Group();
    for (int32_t i = 0; i < 3; ++i) Member(group, 1, 40 * i, 60);
    Start();
    Join({1, 2, 3});
    troop->Setup(1);
    enemy = troop->GetEnemy(0);
    // From here on every draw must be expected.
    fake.Random.Fallback = nullptr;
  }

  void AddCondition(const std::string& name, uint8_t restriction) {
    TLcfStatusItem& c = *db.LcfStatus.AddNext();
    c.Name = name;
    c.Restriction = restriction;
  }
  // A pattern with condition type 0 always holds, so it takes part unless the test changes that or
  // its rating is 0.
  TLcfMonsterActItem& Pattern(uint8_t kind, int32_t rating = 50) {
    TLcfMonsterActItem& p = *imp->Actions.AddNext();
    p.Kind = kind;
    p.Rating = rating;
    p.ConditionType = 0;
    return p;
  }
  TLcfMonsterActItem& Basic(uint8_t basic, int32_t rating = 50) {
    TLcfMonsterActItem& p = Pattern(0, rating);
    p.Field2 = basic;
    return p;
  }
  // No SP cost, so a skill is not dropped for lack of SP unless the test sets a cost.
  TLcfSkillItem& Skill(uint8_t scope) {
    TLcfSkillItem& s = *db.LcfSkill.AddNext();
    s.Scope = scope;
    s.SpCost = 0;
    return s;
  }
  // Announces one draw: the range it must be made with and the value it returns.
  void Expect(int32_t range, int32_t value) { fake.Random.Expect(range, value); }
  // The choice, with every expected draw taken and no other made.
  void Choose(TLcfgMonsterItem& who) {
    who.ChooseAction();
    EXPECT_TRUE(fake.Random.Exhausted());
  }
  // The order is kind, basic action, skill, transformation, switch on, switch off, scope, target.
  // The expected lists in the tests rely on it.
  std::vector<int32_t> ActionOf(const TLcfgMonsterItem& who) const {
    const TLcfgUnitActItem& a = who.Action;
    return {a.Kind, a.Basic, a.SkillId, a.TransformId, a.SwitchOn, a.SwitchOff, a.Scope, a.TargetIndex};
  }

  // The database record shared by the three imps: its patterns and maximum values apply to each of
  // them, while HP, SP and conditions belong to the single enemy.
  TLcfMonsterItem* imp = nullptr;
  TLcfgMonsterItem* enemy = nullptr;
};

// Only patterns rated within 9 of the best remain, the best weighing 10; the pick walks the
// cumulative weights.
TEST_F(MonsterAction, RatingsKeepTheBestTenAndPickByCumulativeWeight) {
  struct Case {
    std::vector<int32_t> ratings;
    std::vector<int32_t> weights;
  };
  // A weight is the rating less the best plus 10, and 0 if that is not positive: for 50, 45 and 40
  // this gives 10, 5 and 0. A rating of 0 never takes part, so beside a 3 it weighs 0 and not 7.
  const std::vector<Case> cases = {
      {{50, 45, 40}, {10, 5, 0}}, {{1, 11}, {0, 10}}, {{50, 50, 41}, {10, 10, 1}}, {{7}, {10}}, {{0, 3}, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ratings));
    imp->Actions.Clear();
    // Basic actions 2, 3, 4 need no target: the pattern shows in the action.
    for (size_t i = 0; i < c.ratings.size(); ++i) Basic(static_cast<uint8_t>(2 + i), c.ratings[i]);
    int32_t sum = 0;
    for (int32_t w : c.weights) sum += w;
    // Tries each value the draw can return, so the borders between patterns are covered exactly.
    for (int32_t r = 0; r < sum; ++r) {
      int32_t chosen = 0;
      // With weights 10 and 5, r = 12 leaves 2 after the first pattern and falls into the second,
      // whose basic action is 3.
      for (int32_t left = r; left >= c.weights[static_cast<size_t>(chosen)]; ++chosen) {
        left -= c.weights[static_cast<size_t>(chosen)];
      }
      Expect(sum, r);
      Choose(*enemy);
      EXPECT_EQ(ActionOf(*enemy), (std::vector<int32_t>{akBasic, 2 + chosen, 0, 0, 0, 0, 0, 0})) << "r " << r;
    }
  }
  // Nothing rated above 0: no action, no draw.
  imp->Actions.Clear();
  Basic(2, 0);
  Choose(*enemy);
  EXPECT_EQ(enemy->Action.Kind, akNone);
}

// Each case gives the imp a single pattern. If its condition holds the pattern is drawn and
// chosen; if not, there is no action and no draw.
TEST_F(MonsterAction, PatternConditionsHoldWithinTheirBounds) {
  struct Case {
    std::string name;
    uint8_t type;
    int32_t low, high;
    std::function<void()> setup;
    bool holds;
  };
  const auto none = [] {};
  // Turn conditions mean low plus a multiple of high: 3 + 2 x 2 = 7 holds, while 4 and 1 do not,
  // and a high of 0 leaves just turn 3. HP and SP compare percentages with both bounds included,
  // so 10 of 50 SP is 20%. A maximum of 0 never holds, even for 0 to 100.
  const std::vector<Case> cases = {
      {"always", 0, 0, 0, none, true},
      {"switch on", 1, 0, 0, [&] { save->LcfgSystem->SetSwitch(5, 1); }, true},
      {"switch off", 1, 0, 0, [&] { save->LcfgSystem->SetSwitch(5, 0); }, false},
      {"turn 3 of 3 + 2n", 2, 3, 2, [&] { party->TurnCount = 3; }, true},
      {"turn 4 of 3 + 2n", 2, 3, 2, [&] { party->TurnCount = 4; }, false},
      {"turn 7 of 3 + 2n", 2, 3, 2, [&] { party->TurnCount = 7; }, true},
      {"turn 1 of 3 + 2n", 2, 3, 2, [&] { party->TurnCount = 1; }, false},
      {"turn 3 only", 2, 3, 0, [&] { party->TurnCount = 3; }, true},
      {"turn 5 not 3 only", 2, 3, 0, [&] { party->TurnCount = 5; }, false},
      {"three living of 3-3", 3, 3, 3, none, true},
      {"three living of 1-2", 3, 1, 2, none, false},
      {"two living of 1-2", 3, 1, 2, [&] { troop->GetEnemy(2)->Hp = 0; }, true},
      {"hidden ones do not live", 3, 2, 2, [&] { troop->GetEnemy(1)->Present = 0; }, true},
      {"HP 50% in 50-50", 4, 50, 50, [&] { enemy->Hp = 50; }, true},
      {"HP 50% in 51-100", 4, 51, 100, [&] { enemy->Hp = 50; }, false},
      {"HP 50% in 0-49", 4, 0, 49, [&] { enemy->Hp = 50; }, false},
      {"HP of no maximum", 4, 0, 100, [&] { imp->MaxHp = 0; }, false},
      {"SP 20% in 0-20", 5, 0, 20, [&] { enemy->Sp = 10; }, true},
      {"SP 20% in 21-100", 5, 21, 100, [&] { enemy->Sp = 10; }, false},
      {"SP of no maximum", 5, 0, 100, [&] { imp->MaxSp = 0; }, false},
      {"level 1 in 1-1", 6, 1, 1, none, true},
      {"level 1 in 2-9", 6, 2, 9, none, false},
      {"exhaustion 0 in 0-0", 7, 0, 0, none, true},
      {"exhaustion 34 in 30-40", 7, 30, 40, [&] { for (int i = 0; i < 3; ++i) HeroAt(i).Hp /= 2; }, true},
      {"exhaustion 0 in 1-100", 7, 1, 100, none, false},
      {"an unknown condition", 8, 0, 100, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imp->Actions.Clear();
    // The cases share one battle and change it, so HP, SP, maximums and presence are put back
    // before each set-up.
    imp->MaxHp = 100;
    imp->MaxSp = 50;
    for (int32_t i = 0; i < 3; ++i) {
      troop->GetEnemy(i)->Hp = 100;
      troop->GetEnemy(i)->Present = 1;
      HeroAt(i).Hp = HeroAt(i).GetMaxHp();
    }
    enemy->Sp = 50;
    TLcfMonsterActItem& p = Basic(3);
    p.ConditionType = c.type;
    p.ConditionLow = c.low;
    p.ConditionHigh = c.high;
    // The switch that type 1 looks at, the same number 5 that the set-ups turn on and off.
    p.Field8 = 5;
    c.setup();
    // A single pattern weighs 10 whatever its rating, hence the range.
    if (c.holds) Expect(10, 0);
    Choose(*enemy);
    EXPECT_EQ(enemy->Action.Kind, c.holds ? akBasic : akNone);
  }
}

// A skill pattern is dropped before the draw if the monster lacks the SP, the skill cannot be used
// in battle, or a cure would find nobody with the condition.
TEST_F(MonsterAction, SkillPatternsNeedAUsableSkillThatReachesSomeone) {
  TLcfSkillItem& dear = Skill(1);
  // One more than the 50 SP an imp has.
  dear.SpCost = 51;
  TLcfSkillItem& cureSelf = Skill(2);
  SetFlag(cureSelf.ConditionFlags, cureSelf.ConditionFlagCount, kPoison);
  TLcfSkillItem& cureAlly = Skill(3);
  SetFlag(cureAlly.ConditionFlags, cureAlly.ConditionFlagCount, kPoison);
  TLcfSkillItem& cureAll = Skill(4);
  SetFlag(cureAll.ConditionFlags, cureAll.ConditionFlagCount, kPoison);
  struct Case {
    std::string name;
    int32_t skill;
    std::function<void()> setup;
    bool kept;
  };
  const auto none = [] {};
  const std::vector<Case> cases = {
      {"SP too low", dear.ID, none, false},
      {"SP enough", dear.ID, [&] { imp->MaxSp = enemy->Sp = 60; }, true},
      {"a switch skill in battle only when usable there", 0, none, false},
      {"self cure without the condition", cureSelf.ID, none, false},
      {"self cure with it", cureSelf.ID, [&] { enemy->SetCondition(kPoison, 1); }, true},
      {"ally cure with nobody poisoned", cureAlly.ID, none, false},
      {"ally cure with the last poisoned", cureAlly.ID, [&] { troop->GetEnemy(2)->SetCondition(kPoison, 1); }, true},
      {"all-ally cure with the first poisoned", cureAll.ID, [&] { enemy->SetCondition(kPoison, 1); }, true},
  };
  // Created after the table, so its case carries 0 there and the loop puts in the real id.
  TLcfSkillItem& switchSkill = Skill(0);
  switchSkill.Type = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imp->Actions.Clear();
    imp->MaxSp = 50;
    for (int32_t i = 0; i < 3; ++i) troop->GetEnemy(i)->SetCondition(kPoison, 0);
    enemy->Sp = 50;
    // Observe at the same rating beside the skill: the sum shows whether the skill stayed.
    Basic(3);
    Pattern(1).SkillID = c.skill == 0 ? switchSkill.ID : c.skill;
    c.setup();
    // Two patterns rated 50 weigh 20 together, or 10 if the skill was dropped. Value 0 picks the
    // first one, which needs no target, so no further draw follows.
    Expect(c.kept ? 20 : 10, 0);
    Choose(*enemy);
  }
}

// These states bypass the patterns: the first draw already has range 3 for a target, not 10 for a
// pattern.
TEST_F(MonsterAction, RestrictionsAndChargeAttackAtRandom) {
  Basic(3);
  // Charm: a living hero, drawn again while the drawn one is dead.
  HeroAt(0).Hp = 0;
  enemy->SetCondition(kCharm, 1);
  // The first hero is dead, so both draws of 0 are rejected and the 2 is taken.
  Expect(3, 0);
  Expect(3, 0);
  Expect(3, 2);
  Choose(*enemy);
  EXPECT_EQ(ActionOf(*enemy), (std::vector<int32_t>{akBasic, baAttack, 0, 0, 0, 0, tsOneHero, 2}));
  // Charged, the same.
  enemy->SetCondition(kCharm, 0);
  enemy->Charged = 1;
  Expect(3, 1);
  Choose(*enemy);
  EXPECT_EQ(ActionOf(*enemy), (std::vector<int32_t>{akBasic, baAttack, 0, 0, 0, 0, tsOneHero, 1}));
  // Nobody alive: no action and no endless drawing.
  for (int32_t i = 0; i < 3; ++i) HeroAt(i).Hp = 0;
  // Must end without a draw, as drawing until a living hero comes up would never stop. The same
  // holds for the empty party below.
  Choose(*enemy);
  EXPECT_EQ(enemy->Action.Kind, akNone);
  party->Initialize();
  Choose(*enemy);
  EXPECT_EQ(enemy->Action.Kind, akNone);
  // Confusion: any member of its own troop.
  enemy->Charged = 0;
  enemy->SetCondition(kConfusion, 1);
  // The scope is now the enemy side and the draw covers the three imps, so the party being empty
  // does not matter.
  Expect(3, 2);
  Choose(*enemy);
  EXPECT_EQ(ActionOf(*enemy), (std::vector<int32_t>{akBasic, baAttack, 0, 0, 0, 0, tsOneEnemy, 2}));
  // Asleep: nothing.
  enemy->SetCondition(kSleep, 1);
  // Confusion is still set, and sleep wins over it.
  Choose(*enemy);
  EXPECT_EQ(enemy->Action.Kind, akNone);
}

// Each pattern is checked for its full action, target included. The second hero is dead, so
// attacks have someone to skip.
TEST_F(MonsterAction, ActionsTakeTheirTargets) {
  HeroAt(1).Hp = 0;
  TLcfSkillItem& bolt = Skill(0);
  TLcfSkillItem& storm = Skill(1);
  TLcfSkillItem& guard = Skill(2);
  // Gives the skill something to do without a condition to cure, unlike the cure below, which
  // reaches only the poisoned.
  guard.AffectHp = 1;
  TLcfSkillItem& cure = Skill(3);
  SetFlag(cure.ConditionFlags, cure.ConditionFlagCount, kPoison);
  TLcfSkillItem& mass = Skill(4);
  mass.AffectHp = 1;
  struct Case {
    std::string name;
    std::function<void()> pattern;
    std::vector<std::pair<int32_t, int32_t>> draws;
    std::vector<int32_t> action;
  };
  // The draws listed are those for the target. The attack rejects the dead hero 1 and takes 2; the
  // cure draws allies 0 and 1, who are not poisoned, and takes 2. Scopes that cover a whole side
  // or the monster itself need no draw.
  const std::vector<Case> cases = {
      {"attack", [&] { Basic(baAttack); }, {{3, 1}, {3, 2}}, {akBasic, baAttack, 0, 0, 0, 0, tsOneHero, 2}},
      {"double attack", [&] { Basic(baDoubleAttack); }, {{3, 0}}, {akBasic, baDoubleAttack, 0, 0, 0, 0, tsOneHero, 0}},
      {"self-destruct", [&] { Basic(baSelfDestruct); }, {}, {akBasic, baSelfDestruct, 0, 0, 0, 0, tsAllHeroes, 0}},
      {"defend", [&] { Basic(baDefend); }, {}, {akBasic, baDefend, 0, 0, 0, 0, tsNone, 0}},
      {"skill on one foe", [&] { Pattern(1).SkillID = bolt.ID; }, {{3, 2}},
       {akSkill, 0, bolt.ID, 0, 0, 0, tsOneHero, 2}},
      {"skill on all foes", [&] { Pattern(1).SkillID = storm.ID; }, {}, {akSkill, 0, storm.ID, 0, 0, 0, tsAllHeroes, 0}},
      {"skill on itself", [&] { Pattern(1).SkillID = guard.ID; }, {}, {akSkill, 0, guard.ID, 0, 0, 0, tsOneEnemy, 1}},
      {"skill on an ally it reaches", [&] { Pattern(1).SkillID = cure.ID; }, {{3, 0}, {3, 1}, {3, 2}},
       {akSkill, 0, cure.ID, 0, 0, 0, tsOneEnemy, 2}},
      {"skill on all allies", [&] { Pattern(1).SkillID = mass.ID; }, {}, {akSkill, 0, mass.ID, 0, 0, 0, tsAllEnemies, 0}},
      {"transform", [&] { Pattern(2).Field4 = 7; }, {}, {akTransform, 0, 0, 7, 0, 0, tsNone, 0}},
      {"switches", [&] {
         TLcfMonsterActItem& p = Basic(baDefend);
         // Fields 9 and 11 say whether a switch is set at all, fields 10 and 12 hold the ids.
         // Without the flags the ids are ignored and the action has 0.
         p.Field9 = 1;
         p.Field10 = 11;
         p.Field11 = 1;
         p.Field12 = 12;
       }, {}, {akBasic, baDefend, 0, 0, 11, 12, tsNone, 0}},
      {"switch ids without their flags", [&] {
         TLcfMonsterActItem& p = Basic(baDefend);
         p.Field10 = 11;
         p.Field12 = 12;
       }, {}, {akBasic, baDefend, 0, 0, 0, 0, tsNone, 0}},
  };
  // The second imp acts: its own index is 1; the third is poisoned.
  TLcfgMonsterItem& second = *troop->GetEnemy(1);
  troop->GetEnemy(2)->SetCondition(kPoison, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imp->Actions.Clear();
    c.pattern();
    // The pattern is drawn before the target, so its draw is announced first.
    Expect(10, 0);
    for (const auto& [range, value] : c.draws) Expect(range, value);
    Choose(second);
    EXPECT_EQ(ActionOf(second), c.action);
  }
}

// The search for a target is limited, so unlucky draws cannot keep the choice running forever.
TEST_F(MonsterAction, AnAllySkillThatReachesNobodyInAHundredDrawsTakesTheFirst) {
  TLcfSkillItem& cure = Skill(3);
  SetFlag(cure.ConditionFlags, cure.ConditionFlagCount, kPoison);
  // Only the first imp is poisoned; the draws keep missing it.
  enemy->SetCondition(kPoison, 1);
  Pattern(1).SkillID = cure.ID;
  TLcfgMonsterItem& second = *troop->GetEnemy(1);
  Expect(10, 0);
  // The values alternate between 1 and 2, the two imps without poison, so all 100 tries miss. The
  // target is then index 0 and not the one drawn last.
  for (int32_t i = 0; i < 100; ++i) Expect(3, 1 + i % 2);
  Choose(second);
  EXPECT_EQ(ActionOf(second), (std::vector<int32_t>{akSkill, 0, cure.ID, 0, 0, 0, tsOneEnemy, 0}));

  // An attack with no living hero stays no action.
  imp->Actions.Clear();
  Basic(baAttack);
  for (int32_t i = 0; i < 3; ++i) HeroAt(i).Hp = 0;
  // The pattern is still drawn, as an attack is not dropped for lack of targets. The target search
  // then finds no living hero, makes no draw and clears the action.
  Expect(10, 0);
  Choose(second);
  EXPECT_EQ(second.Action.Kind, akNone);
}

}  // namespace
}  // namespace kestrel
