/*
 * Checks a battler's HP, SP, stats, damage, skills, conditions and screen effects with hand-worked
 * cases, then compares the formulas with a separate model over random input. Tests add conditions,
 * attributes and skills to the shared database and refer to them by id, counted from 1 in the
 * order of adding, so that order matters. Battle rules depend on the scene, which EnterBattle or
 * system.SceneState sets before the call under test. Random draws are scripted: fake.Random.Expect
 * names the range and the answer ahead of the call that draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gamestate/LGD_Unit.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::BattlerWorld;
using test::SetFlag;
using test::TestBattler;

// The 32-bit limits serve both as extreme inputs and as the bounds at which results are held.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The rules as the battler Parts word them, written apart from the code: wide integers, truncating
// division, 32-bit saturation where the results are stored.
namespace model {

using Wide = __int128;

// The comparison runs in 128 bits before the cast, so the cast cannot cut anything off: 2^40
// becomes kMax.
int32_t Sat(Wide v) {
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<int32_t>(v);
}

// Counter i belongs to condition i + 1. A counter above 0 whose id is not in the catalog is
// skipped. The list comes out in rising id order, and Stat relies on that for its "first"
// condition.
std::vector<const TLcfStatusItem*> Afflicted(const TLcfDataBase& db, const TestBattler& b) {
  std::vector<const TLcfStatusItem*> list;
  for (size_t i = 0; i < b.Conditions.size(); ++i) {
    if (b.Conditions[i] == 0) continue;
    if (const TLcfStatusItem* c = db.LcfStatus.Find(static_cast<int32_t>(i + 1))) list.push_back(c);
  }
  return list;
}

// which: 0 attack, 1 defense, 2 spirit, 3 agility.
Wide Stat(const TLcfDataBase& db, const TestBattler& b, int which) {
  const Wide base[] = {b.BaseAttack, b.BaseDefense, b.BaseSpirit, b.BaseAgility};
  const Wide change[] = {b.AttackChange, b.DefenseChange, b.SpiritChange, b.AgilityChange};
  // Added in wide integers, so extreme bases and changes cannot wrap, then held to 1..9999 before
  // any condition acts. A base of 20000 counts as 9999 and halves to 4999.
  Wide v = base[which] + change[which];
  if (v < 1) v = 1;
  if (v > 9999) v = 9999;
  bool halving = false;
  bool doubling = false;
  for (const TLcfStatusItem* c : Afflicted(db, b)) {
    const uint8_t flags[] = {c->Field31, c->Field32, c->Field33, c->Field34};
    if (!flags[which]) continue;
    // Spirit and agility stop at the first flagging condition even if its Field30 is neither 0 nor
    // 1; the value is then unchanged and later conditions are not looked at.
    if (which >= 2) {
      // Only the first flagging condition counts.
      if (c->Field30 == 0) return v / 2 < 1 ? 1 : v / 2;
      if (c->Field30 == 1) return v * 2;
      return v;
    }
    // Attack and defense look at every condition first and decide after the loop, because one that
    // halves and one that doubles cancel whatever their order.
    if (c->Field30 == 0) halving = true;
    if (c->Field30 == 1) doubling = true;
  }
  // Halving 1 would give 0, so the result is lifted back to 1. Doubling has no upper hold: 9999
  // becomes 19998.
  if (halving && !doubling) return v / 2 < 1 ? 1 : v / 2;
  if (doubling && !halving) return v * 2;
  return v;
}

// An id without a rank counts as rank 2. Shifts are stored one higher, so 0, 1 and 2 mean -1, 0
// and +1, and an id past the end of the list has no shift. The result may leave 0..4: rank 0 with
// a stored 0 gives -1, which Combine has to handle.
int32_t EffectiveRank(const TestBattler& b, int32_t id) {
  const auto it = b.Ranks.find(id);
  int32_t rank = it == b.Ranks.end() ? 2 : it->second;
  if (id >= 1 && id <= static_cast<int32_t>(b.AttributeShifts.size())) {
    rank += b.AttributeShifts[static_cast<size_t>(id - 1)] - 1;
  }
  return rank;
}

// Takes the highest rate of each type among the attributes that inSet accepts, then applies one or
// both to v. Type 0 is physical, any other type magical.
template <class InSet>
Wide Combine(const TLcfDataBase& db, Wide v, const TestBattler& target, InSet inSet) {
  // Both maxima start at -9999, so a lower rate is not taken over: with -20000 as the single
  // magical rate, -9999 is used.
  Wide p = -9999;
  Wide m = -9999;
  bool anyP = false;
  bool anyM = false;
  for (int32_t i = 0; i < db.LcfAttrib.Count(); ++i) {
    const TLcfAttribItem& a = *db.LcfAttrib.Items(i);
    if (!inSet(a.ID)) continue;
    const int32_t rank = EffectiveRank(target, a.ID);
    const int32_t rates[] = {a.Rate0, a.Rate1, a.Rate2, a.Rate3, a.Rate4};
    // A rank outside the five rates gives rate 0. The attribute still counts as present, so it can
    // bring v down to 0.
    const Wide rate = rank >= 0 && rank <= 4 ? rates[rank] : 0;
    if (a.Type == 0) {
      anyP = true;
      if (rate > p) p = rate;
    } else {
      anyM = true;
      if (rate > m) m = rate;
    }
  }
  if (anyP && anyM) {
    // The division after each product truncates twice, and that is part of the rule: 3 at rates 50
    // and 200 gives 1, then 2, where a single division at the end would give 3.
    if (p >= 0 && m >= 0) return (v * p / 100) * m / 100;
    return v * (p < m ? p : m) / 100;
  }
  if (anyP) return v * p / 100;
  if (anyM) return v * m / 100;
  return v;
}

// Half the attack less a quarter of the defense, not below 0, then the attacker's row, the
// attributes and the target's cover, in that order. Each step truncates, so swapping steps changes
// results: 175 becomes 218 with the row bonus and 163 with cover on top.
int32_t AttackDamage(const TLcfDataBase& db, const TestBattler& a, const TestBattler& t, int condition) {
  Wide d = Stat(db, a, 0) / 2 - Stat(db, t, 1) / 4;
  if (d < 0) d = 0;
  if (a.Hero) {
    // Row 0 gains under conditions 0 and 1, row 1 under condition 2, both rows under 3 and neither
    // under 4. The cover below uses the opposite rows for 0 to 2.
    const bool boosted = ((condition == 0 || condition == 1) && a.Row == 0) || (condition == 2 && a.Row == 1) ||
                         condition == 3;
    if (boosted) d = d * 125 / 100;
  }
  // The result is held to 32 bits here, before the cover, so a huge hit on a covered hero is 75
  // percent of kMax rather than kMax.
  Wide r = Sat(Combine(db, d, t, [&a](int32_t id) { return a.Weapon.count(id) != 0; }));
  if (t.Hero) {
    const bool covered = ((condition == 0 || condition == 1) && t.Row == 1) || (condition == 2 && t.Row == 0) ||
                         condition == 3;
    if (covered) r = r * 75 / 100;
  }
  return Sat(r);
}

// The effect is split from its variance so that a test can learn the random range first, script
// the draw and then work out the final number with WithVariance.
struct SkillResult {
  int32_t Base = 0;        // before the variance
  int32_t RandomRange = 0;  // 0: no random draw
  Wide Spread = 0;
};

SkillResult SkillEffect(const TLcfDataBase& db, const TestBattler& u, const TLcfSkillItem& s, const TestBattler& t) {
  // Each influence term truncates on its own. Attack 200 at influence 10 adds 100 and spirit 80 at
  // influence 20 adds 40, so a base power of 100 makes 240.
  Wide e = Wide{s.BasePower} + Stat(db, u, 0) * s.AttackInfluence / 20 + Stat(db, u, 2) * s.SpiritInfluence / 40;
  if ((s.Scope == 0 || s.Scope == 1) && !s.IgnoreDefense) {
    // The target's share uses twice the divisors. Defense 40 takes off 10 and spirit 80 takes off
    // 20, which leaves 210 of the 240.
    e -= Stat(db, t, 1) * s.AttackInfluence / 40 + Stat(db, t, 2) * s.SpiritInfluence / 80;
  }
  if (e < 0) e = 0;
  SkillResult result;
  result.Base = Sat(Combine(db, e, t, [&s](int32_t id) { return s.GetAttribFlag(id); }));
  // A result of 0 or below, which a negative rate can cause, gets no variance and makes no draw.
  if (result.Base > 0 && s.Variance > 0) {
    Wide h = Wide{result.Base} * s.Variance / 10;
    // A small result would have no spread at all: 1 x 4 div 10 is 0. Lifting it to 1 gives a range
    // of 2, so a draw still takes place.
    if (h < 1) h = 1;
    result.Spread = h;
    result.RandomRange = Sat(h + 1);
  }
  return result;
}

int32_t WithVariance(const SkillResult& r, int32_t draw) {
  if (r.RandomRange == 0) return r.Base;
  // Half the spread is taken off so that the draw moves the base both ways: 210 with a spread of
  // 84 runs from 168 at draw 0 to 252 at draw 84.
  return Sat(Wide{r.Base} + draw - r.Spread / 2);
}

// In the battle scene.
bool CanUseSkillInBattle(const TLcfDataBase& db, const TestBattler& u, const TLcfSkillItem& s) {
  Wide cost = s.UsePercentCost ? Wide{u.MaxSp} * s.PercentCost / 100 : Wide{s.SpCost};
  // Half cost rounds down for a percent cost and up for a fixed one: a percent cost of 13 becomes
  // 6, a fixed cost of 5 becomes 3.
  if (u.HalfCost) cost = s.UsePercentCost ? cost / 2 : (cost + 1) / 2;
  if (u.Sp < cost) return false;
  // The limits start at 11, so an influence of 11 is refused even without any condition. Afflicted
  // conditions can lower a limit but not raise it.
  Wide physicalSeal = 11;
  Wide magicalSeal = 11;
  for (const TLcfStatusItem* c : Afflicted(db, u)) {
    if (c->Field41 && c->Field42 < physicalSeal) physicalSeal = c->Field42;
    if (c->Field43 && c->Field44 < magicalSeal) magicalSeal = c->Field44;
  }
  if (s.AttackInfluence >= physicalSeal || s.SpiritInfluence >= magicalSeal) return false;
  if (u.Hero && !s.Field45) {
    for (int32_t i = 0; i < db.LcfAttrib.Count(); ++i) {
      const TLcfAttribItem& a = *db.LcfAttrib.Items(i);
      // Magical attributes ask for no weapon; each flagged physical one needs its own.
      if (a.Type == 0 && s.GetAttribFlag(a.ID) && !u.Weapon.count(a.ID)) return false;
    }
  }
  // Types 1 and 2 are not usable in battle, type 3 depends on Field19, and 0 or anything above 3
  // passes.
  return s.Type == 0 || s.Type > 3 || (s.Type == 3 && s.Field19);
}

// Returns the new change, not the difference. The lower bound truncates toward 0, so base 101
// allows -50. A negative base counts as 0 and leaves no room either way.
int32_t ChangedStat(int32_t base, int32_t change, int32_t amount) {
  const Wide b = base < 0 ? 0 : base;
  Wide v = Wide{change} + amount;
  if (v < -b / 2) v = -b / 2;
  if (v > b) v = b;
  return static_cast<int32_t>(v);
}

}  // namespace model

// gtest builds a new fixture object for each test, so every test starts with its own world and its
// ids begin at 1 again.
class BattlerTest : public test::GameFolderTest, public BattlerWorld {};

// Each operation of the HP family from one state: what HP becomes, the pop-up timer, the number the
// pop-up shows (none: the sheet is untouched) and the result.
TEST_F(BattlerTest, HpFamilyFollowsOneTable) {
  // Death must be in the catalog as id 1, since the "dead" column reads it back through
  // GetCondition(1).
  AddCondition(100, 1);  // death
  enum Op { kHeal, kDamage, kQuiet, kNonLethal };
  struct Row {
    Op op;
    int32_t hp, maxHp, amount;
    bool mayKill;
    int32_t hpAfter, timer;
    std::optional<int32_t> shown;
    int32_t result;
    bool dead;
  };
  const std::optional<int32_t> none;
  // The result is the real change of HP, while the pop-up may show the amount asked for: Heal by
  // -80 from 50 stops at 1, answers -49 and shows -80. DamageQuiet and DamageNonLethal show 49
  // when the hit is held at 1 HP. The timer is 127 rather than 131 when Damage meets its lower
  // bound and for each number these two show. A battler at 0 HP is left alone by all four.
  const Row rows[] = {
      {kHeal, 50, 100, 30, false, 80, 131, 30, 30, false},
      {kHeal, 90, 100, 30, false, 100, 131, 30, 10, false},
      {kHeal, 50, 100, -80, false, 1, 131, -80, -49, false},
      {kHeal, 50, 100, kMax, false, 100, 131, kMax, 50, false},
      {kHeal, 0, 100, 30, false, 0, -5, none, 0, false},
      // A maximum below 1 counts as 1.
      {kHeal, 5, 0, 3, false, 1, 131, 3, -4, false},
      {kDamage, 50, 100, 20, true, 30, 131, 20, 20, false},
      {kDamage, 50, 100, 80, true, 0, 127, 80, 50, true},
      {kDamage, 50, 100, 80, false, 1, 127, 80, 49, false},
      {kDamage, 50, 100, kMin, true, 100, 131, kMin, -50, false},
      {kDamage, 0, 100, 20, true, 0, -5, none, 0, false},
      {kDamage, 5, 0, 1, true, 0, 127, 1, 5, true},
      {kQuiet, 50, 100, 0, true, 50, -5, none, 0, false},
      {kQuiet, 50, 100, 20, true, 30, 127, 20, 20, false},
      {kQuiet, 50, 100, 80, false, 1, 127, 49, 49, false},
      {kQuiet, 50, 100, 80, true, 0, 127, 80, 50, true},
      {kQuiet, 0, 100, 80, true, 0, -5, none, 0, false},
      {kNonLethal, 50, 100, 80, false, 1, 127, 49, 49, false},
      {kNonLethal, 50, 100, 0, false, 50, -5, none, 0, false},
      {kNonLethal, 50, 100, -20, false, 70, -5, none, -20, false},
      {kNonLethal, 1, 100, 5, false, 1, -5, none, 0, false},
      {kNonLethal, 0, 100, 5, false, 0, -5, none, 0, false},
  };
  for (const Row& row : rows) {
    auto b = Battler();
    b->MaxHp = row.maxHp;
    b->Hp = row.hp;
    // The timer of -5 and the single pixel of colour 7 are marks: if both survive, the operation
    // showed nothing.
    b->PopupTimer = -5;
    b->PopupSheet.FillRect(Rect(0, 0, 1, 1), 7);
    int32_t result = 0;
    switch (row.op) {
      case kHeal: result = b->Heal(row.amount); break;
      case kDamage: result = b->Damage(row.amount, row.mayKill); break;
      case kQuiet: result = b->DamageQuiet(row.amount, row.mayKill); break;
      case kNonLethal: result = b->DamageNonLethal(row.amount); break;
    }
    const std::string what = "op " + std::to_string(row.op) + " hp " + std::to_string(row.hp) + " amount " +
                             std::to_string(row.amount);
    EXPECT_EQ(b->Hp, row.hpAfter) << what;
    EXPECT_EQ(b->PopupTimer, row.timer) << what;
    EXPECT_EQ(result, row.result) << what;
    EXPECT_EQ(b->GetCondition(1) > 0, row.dead) << what;
    TLumenSheet expected;
    expected.SetSize(64, 16);
    if (row.shown) {
      // Heal writes in colour 9 even when its amount is negative; the damage operations use colour
      // 0.
      const int32_t color = row.op == kHeal ? 9 : 0;
      system.SystemGraphic->DrawText(expected, 0, 0, color, std::to_string(*row.shown));
    } else {
      expected.FillRect(Rect(0, 0, 1, 1), 7);
    }
    // The whole sheet is compared, so the text must also have wiped the marking pixel.
    EXPECT_TRUE(std::equal(expected.Pixels(), expected.Pixels() + 64 * 16, b->PopupSheet.Pixels())) << what;
  }
}

TEST_F(BattlerTest, SpIsHeldToItsRangeAndAnswersTheRealChange) {
  auto b = Battler();
  b->MaxSp = 50;
  b->Sp = 40;
  // 40 + 30 is held to 50, so the answer is the 10 really gained. LoseSp answers the loss, so a
  // negative loss below raises SP and answers a negative number.
  EXPECT_EQ(b->GainSp(30), 10);
  EXPECT_EQ(b->Sp, 50);
  EXPECT_EQ(b->LoseSp(kMax), 50);
  EXPECT_EQ(b->Sp, 0);
  EXPECT_EQ(b->GainSp(kMin), 0);
  EXPECT_EQ(b->LoseSp(-7), -7);
  EXPECT_EQ(b->Sp, 7);
  b->MaxSp = -3;  // crossed bounds: the minimum wins
  EXPECT_EQ(b->GainSp(5), -7);
  EXPECT_EQ(b->Sp, 0);
}

// The pop-up is drawn from timer 1 to 127, raised by round(sin(timer) x 8) of a 256-step turn.
TEST_F(BattlerTest, PopupIsDrawnOnlyAtTimersOneTo127RaisedAlongTheSine) {
  auto b = Battler();
  b->X = 100;
  b->Y = 120;
  b->ShowPopupText("88");
  // 223 lies above the drawn range, so a new text is not visible until the timer has come down to
  // 127.
  EXPECT_EQ(b->PopupTimer, 223);
  // The topmost row with ink in the sheet.
  int32_t inkTop = -1;
  // A glyph may leave its top rows blank, so the first inked row is measured here and added to the
  // expected height below.
  for (int32_t y = 0; y < 16 && inkTop < 0; ++y) {
    for (int32_t x = 0; x < 48; ++x) {
      if (b->PopupSheet.GetScanLine(y)[x] != 0) {
        inkTop = y;
        break;
      }
    }
  }
  ASSERT_GE(inkTop, 0);
  TLumenBoard& board = fake.Draw.Board;
  for (const int32_t timer : {-1, 0, 1, 32, 64, 100, 127, 128, 131, 223}) {
    // Cleared for each timer, or the ink of the previous one would be found instead.
    board.Clear();
    b->PopupTimer = timer;
    b->DrawPopup(board, 10, 20);
    int32_t top = -1;
    int32_t left = 1000;
    for (int32_t y = 0; y < board.Height(); ++y) {
      for (int32_t x = 0; x < board.Width(); ++x) {
        if (board.GetScanLine(y)[x] == 0) continue;
        if (top < 0) top = y;
        left = std::min(left, x);
      }
    }
    if (timer < 1 || timer > 127) {
      EXPECT_EQ(top, -1) << timer;
      continue;
    }
    // Timers 0 to 128 span half a turn, so the rise starts at 0, reaches 8 at timer 64 and falls
    // back. At 32 it is 5.66, rounded to 6.
    const int32_t rise = static_cast<int32_t>(std::nearbyint(std::sin(timer * std::numbers::pi / 128) * 8));
    // The board offset of 20 and the battler's Y of 120 add up; at timer 64 the ink starts 8 rows
    // higher, at 132 + inkTop.
    EXPECT_EQ(top, 20 + 120 - rise + inkTop) << timer;
    // This is a lower bound and no exact column, since a glyph may start with blank columns.
    EXPECT_GE(left, 10 + 100 - 18) << timer;
  }
}

TEST_F(BattlerTest, EffectiveStatsAreHalvedAndDoubledByConditions) {
  // 1 halves attack and spirit, 2 doubles attack and spirit, 3 halves defense and agility.
  TLcfStatusItem& half = AddCondition(50);
  half.Field30 = 0;
  half.Field31 = half.Field33 = 1;
  TLcfStatusItem& dbl = AddCondition(50);
  dbl.Field30 = 1;
  dbl.Field31 = dbl.Field33 = 1;
  TLcfStatusItem& halfDef = AddCondition(50);
  halfDef.Field30 = 0;
  halfDef.Field32 = halfDef.Field34 = 1;
  auto b = Battler();
  b->BaseAttack = 301;
  b->BaseSpirit = 301;
  b->BaseDefense = 1;
  b->BaseAgility = 20000;
  b->SetCondition(1, 1);
  EXPECT_EQ(b->GetAttack(), 150);
  EXPECT_EQ(b->GetSpirit(), 150);
  b->SetCondition(2, 1);
  // Attack: both halving and doubling cancel; spirit: the first condition (halving) counts alone.
  EXPECT_EQ(b->GetAttack(), 301);
  EXPECT_EQ(b->GetSpirit(), 150);
  // With the halving gone the doubling acts alone on both stats: 301 x 2 = 602.
  b->SetCondition(1, 0);
  EXPECT_EQ(b->GetAttack(), 602);
  EXPECT_EQ(b->GetSpirit(), 602);
  b->SetCondition(3, 1);
  EXPECT_EQ(b->GetDefense(), 1);  // never below 1
  EXPECT_EQ(b->GetAgility(), 4999);  // held to 9999 first
  b->BaseAttack = 9999;
  EXPECT_EQ(b->GetAttack(), 19998);  // the doubled value is not held again
}

// Base 100: the change stays within -50..100; a negative base counts as 0.
TEST_F(BattlerTest, BattleStatChangesStayWithinHalfTheBaseDownAndTheBaseUp) {
  auto b = Battler();
  b->BaseAttack = 100;
  EXPECT_EQ(b->ChangeBattleStat(stAttack, 70), 70);
  // 70 + 70 would be 140; held to 100, so just 30 of it took effect.
  EXPECT_EQ(b->ChangeBattleStat(stAttack, 70), 30);
  EXPECT_EQ(b->AttackChange, 100);
  // Lowering answers how far the stat really fell: from 100 to -50 is 150.
  EXPECT_EQ(b->LowerBattleStat(stAttack, kMax), 150);
  EXPECT_EQ(b->AttackChange, -50);
  EXPECT_EQ(b->ChangeBattleStat(stAttack, kMin), 0);
  // kMin has no positive counterpart in 32 bits, so the amount must be negated in a wider type.
  // The change then rises from -50 to 100, answered as -150.
  EXPECT_EQ(b->LowerBattleStat(stAttack, kMin), -150);
  // The stats are numbered 2 to 5; the ids just outside answer 0 and change nothing.
  EXPECT_EQ(b->ChangeBattleStat(1, 5), 0);
  EXPECT_EQ(b->ChangeBattleStat(6, 5), 0);
  // With a base counted as 0 both bounds are 0, so neither direction moves it.
  b->BaseDefense = -40;
  EXPECT_EQ(b->ChangeBattleStat(stDefense, 10), 0);
  EXPECT_EQ(b->ChangeBattleStat(stDefense, -10), 0);
  b->BaseAgility = 101;
  EXPECT_EQ(b->LowerBattleStat(stAgility, 1000), 50);
}

TEST_F(BattlerTest, AttributeShiftsMoveOneStepWithinTheRanks) {
  AddAttribute(0);
  AddAttribute(0);
  auto b = Battler();
  EXPECT_EQ(b->GetAttributeShift(1), 0);
  // The first change creates the list for both attributes. Entries are stored one higher than the
  // shift, so {0, 1} means -1 for attribute 1 and 0 for attribute 2.
  EXPECT_TRUE(b->LowerAttributeShift(1));
  EXPECT_EQ(b->AttributeShiftCount, 2);
  EXPECT_EQ(b->AttributeShifts, (std::vector<uint16_t>{0, 1}));
  EXPECT_FALSE(b->LowerAttributeShift(1));
  EXPECT_EQ(b->GetEffectiveAttributeRank(1), 1);
  // From -1, two raises pass through 0 to +1 and the third is refused. Rank 2, the default, then
  // reads as 3.
  EXPECT_TRUE(b->RaiseAttributeShift(1));
  EXPECT_TRUE(b->RaiseAttributeShift(1));
  EXPECT_FALSE(b->RaiseAttributeShift(1));
  EXPECT_EQ(b->GetEffectiveAttributeRank(1), 3);
  // The shift is still 0 here; it is the rank that refuses, since one step would leave 0..4 at
  // either end.
  b->Ranks[2] = 0;
  EXPECT_FALSE(b->LowerAttributeShift(2));
  b->Ranks[2] = 4;
  EXPECT_FALSE(b->RaiseAttributeShift(2));
  // Ids outside the catalog read 0 and are not written.
  b->SetAttributeShift(3, 1);
  b->SetAttributeShift(0, 1);
  EXPECT_EQ(b->GetAttributeShift(3), 0);
  EXPECT_EQ(b->AttributeShifts.size(), 2u);
}

// The Part's cases: one physical weapon attribute of rate 200 doubles; with a magical one of rate 50
// the result is D x 200 div 100 x 50 div 100; a negative rate makes the smaller rate apply alone.
TEST_F(BattlerTest, AttributeRatesCombineByType) {
  AddAttribute(0, {200, 200, 200, 200, 200});   // 1 physical
  AddAttribute(1, {50, 50, 50, 50, 50});        // 2 magical
  AddAttribute(1, {-30, -30, -30, -30, -30});   // 3 magical, negative
  AddAttribute(0, {150, 150, 150, 150, 150});   // 4 physical
  AddAttribute(1, {-20000, 0, 0, 0, 0});        // 5 magical, below -9999 at rank 0
  auto target = Battler();
  // The ids are captured by value, so the returned test does not depend on the set it was made
  // from.
  const auto set = [](std::set<int32_t> ids) { return [ids](int32_t id) { return ids.count(id) != 0; }; };
  struct Case {
    std::set<int32_t> ids;
    int64_t value;
    int32_t expected;
  };
  // Other attributes are read at the default rank 2; rank 0 is what brings the -20000 of attribute
  // 5 into play.
  target->Ranks[5] = 0;
  // The 2^40 rows need wide arithmetic inside with only the result held to 32 bits. In the last
  // one two negatives meet: -2^40 x -30 div 100 is about 3.3 x 10^11, which ends at kMax.
  const Case cases[] = {
      {{}, 77, 77},
      {{1}, 77, 154},
      {{1, 4}, 77, 154},  // the highest physical rate
      {{2}, 77, 38},
      {{1, 2}, 77, 77},  // 154 x 50 div 100
      {{1, 3}, 77, -23},  // 77 x -30 div 100
      {{1, 5}, 100, -9999},  // the magical highest starts at -9999
      {{1, 2}, int64_t{1} << 40, kMax},
      {{1, 3}, -(int64_t{1} << 40), kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineAttributeRates(db, c.value, *target, set(c.ids)), c.expected) << c.value;
  }
}

// Heroes strike harder from their row and are covered in the other, by battle condition.
TEST_F(BattlerTest, AttackDamageByBattleConditionRowAndSide) {
  auto attacker = Battler();
  auto target = Battler();
  attacker->BaseAttack = 400;  // D = 200 - 100 / 4 = 175
  target->BaseDefense = 100;
  struct Case {
    int32_t condition;
    bool heroAttacker;
    int32_t attackerRow;
    bool heroTarget;
    int32_t targetRow;
    int32_t expected;
  };
  // Four numbers cover every case: 175 plain, 218 with the row bonus (175 x 125 div 100), 131
  // under cover (175 x 75 div 100) and 163 with both (218 x 75 div 100).
  const Case cases[] = {
      {0, false, 0, false, 0, 175}, {0, true, 0, false, 0, 218}, {0, true, 1, false, 0, 175},
      {1, true, 0, false, 0, 218},  {2, true, 0, false, 0, 175}, {2, true, 1, false, 0, 218},
      {3, true, 1, false, 0, 218},  {4, true, 0, false, 0, 175}, {0, false, 0, true, 1, 131},
      {0, false, 0, true, 0, 175},  {2, false, 0, true, 0, 131}, {2, false, 0, true, 1, 175},
      {3, false, 0, true, 0, 131},  {4, false, 0, true, 1, 175}, {3, true, 0, true, 0, 163},
  };
  for (const Case& c : cases) {
    EnterBattle(c.condition);
    attacker->Hero = c.heroAttacker;
    attacker->Row = c.attackerRow;
    target->Hero = c.heroTarget;
    target->Row = c.targetRow;
    EXPECT_EQ(attacker->ComputeAttackDamage(*target), c.expected) << c.condition << c.heroAttacker << c.heroTarget;
  }
  // Without a battle scene the condition is 0.
  hooks.BattleScene = nullptr;
  target->Hero = false;
  attacker->Hero = true;
  attacker->Row = 0;
  // A hero in row 0 gets 218 under condition 0, so this shows the value used when there is no
  // scene to ask.
  EXPECT_EQ(attacker->ComputeAttackDamage(*target), 218);
  // 200 - 9999 div 4 is -2299, held to 0.
  target->BaseDefense = 9999;
  EXPECT_EQ(attacker->ComputeAttackDamage(*target), 0);
}

TEST_F(BattlerTest, SkillEffectAddsTheVarianceFromOneDraw) {
  TLcfSkillItem& skill = AddSkill();
  skill.BasePower = 100;
  skill.AttackInfluence = 10;
  skill.SpiritInfluence = 20;
  skill.Variance = 4;
  skill.Scope = 0;
  auto user = Battler();
  auto target = Battler();
  user->BaseAttack = 200;  // + 100
  user->BaseSpirit = 80;   // + 40
  target->BaseDefense = 40;  // - 10
  target->BaseSpirit = 80;   // - 20
  // 210; spread 210 x 4 div 10 = 84: 210 + draw - 42.
  fake.Random.Expect(85, 0);
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 168);
  fake.Random.Expect(85, 84);
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 252);
  skill.IgnoreDefense = 1;
  fake.Random.Expect(97, 48);  // 240, spread 96
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 240);
  // Scope 2 leaves the target's defense out just as IgnoreDefense did, so the result is 240 again
  // with the flag off.
  skill.Scope = 2;
  skill.IgnoreDefense = 0;
  fake.Random.Expect(97, 48);
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 240);
  // Variance 0 and a result of 0 draw nothing.
  const size_t asked = fake.Random.Asked.size();
  skill.Variance = 0;
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 240);
  skill.Variance = 4;
  skill.BasePower = -1000;
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 0);
  EXPECT_EQ(fake.Random.Asked.size(), asked);
  // A small result still draws from 0..1.
  skill.BasePower = -139;
  fake.Random.Expect(2, 1);
  EXPECT_EQ(user->ComputeSkillEffect(1, *target), 2);
  // An unknown skill id throws here, whereas CanUseSkill answers false for one.
  EXPECT_THROW(user->ComputeSkillEffect(2, *target), Exception);
}

TEST_F(BattlerTest, SkillUseChecksCostSealsWeaponsAndScene) {
  TLcfSkillItem& plain = AddSkill();  // 1
  plain.SpCost = 5;
  plain.AttackInfluence = 3;
  plain.SpiritInfluence = 0;
  TLcfSkillItem& percent = AddSkill();  // 2
  percent.UsePercentCost = 1;
  percent.PercentCost = 25;
  percent.SpiritInfluence = 0;
  auto b = Battler();
  b->MaxSp = 50;
  // The scene decides which rules apply, so it is entered before the first check.
  EnterBattle();
  b->Sp = 4;
  EXPECT_FALSE(b->CanUseSkill(1));
  b->HalfCost = true;  // (5 + 1) div 2 = 3
  b->Sp = 3;
  EXPECT_TRUE(b->CanUseSkill(1));
  b->Sp = 2;
  EXPECT_FALSE(b->CanUseSkill(1));
  b->Sp = 6;  // 50 x 25 div 100 = 12, halved to 6
  EXPECT_TRUE(b->CanUseSkill(2));
  b->Sp = 5;
  EXPECT_FALSE(b->CanUseSkill(2));
  EXPECT_FALSE(b->CanUseSkill(0));
  EXPECT_FALSE(b->CanUseSkill(9));

  // Seals: the lowest limit of the afflicted conditions, from 11.
  b->Sp = 50;
  TLcfStatusItem& seal = AddCondition(50);
  seal.Field41 = 1;
  seal.Field42 = 4;
  TLcfStatusItem& seal2 = AddCondition(50);
  seal2.Field41 = 1;
  seal2.Field42 = 3;
  b->SetCondition(1, 1);
  // Influence 3 is below the limit of 4 and passes; the second condition lowers the limit to 3,
  // and reaching it is enough to be refused.
  EXPECT_TRUE(b->CanUseSkill(1));
  b->SetCondition(2, 1);
  EXPECT_FALSE(b->CanUseSkill(1));
  b->SetCondition(1, 0);
  b->SetCondition(2, 0);
  plain.AttackInfluence = 11;
  EXPECT_FALSE(b->CanUseSkill(1));  // reaches the starting limit
  plain.AttackInfluence = 10;
  EXPECT_TRUE(b->CanUseSkill(1));

  // A hero needs a weapon of every physical attribute the skill flags, unless chunk 45 is set.
  AddAttribute(0);
  AddAttribute(1);
  // Attribute 1 is physical and 2 magical. The skill flags both, yet the weapon for 1 alone
  // satisfies the check below.
  SetFlag(plain.AttribFlags, plain.AttribFlagCount, 1);
  SetFlag(plain.AttribFlags, plain.AttribFlagCount, 2);
  EXPECT_TRUE(b->CanUseSkill(1));
  b->Hero = true;
  EXPECT_FALSE(b->CanUseSkill(1));
  b->Weapon.insert(1);
  EXPECT_TRUE(b->CanUseSkill(1));
  b->Weapon.clear();
  plain.Field45 = 1;
  EXPECT_TRUE(b->CanUseSkill(1));

  // By scene: a switch skill in battle by chunk 19, on the map by chunk 18; nothing elsewhere.
  plain.Type = 3;
  plain.Field19 = 0;
  EXPECT_FALSE(b->CanUseSkill(1));
  plain.Field19 = 1;
  EXPECT_TRUE(b->CanUseSkill(1));
  // Type 3 follows Field19 in battle and Field18 in the menu; in ssField it is refused even with
  // Field18 set.
  system.SceneState = ssMenu;
  plain.Field18 = 1;
  EXPECT_TRUE(b->CanUseSkill(1));
  plain.Field18 = 0;
  EXPECT_FALSE(b->CanUseSkill(1));
  system.SceneState = ssField;
  plain.Field18 = 1;
  EXPECT_FALSE(b->CanUseSkill(1));
  // A normal skill in the menu: aimed at the party and changing HP, SP or a lasting condition.
  system.SceneState = ssMenu;
  plain.Type = 0;
  plain.Scope = 2;
  EXPECT_FALSE(b->CanUseSkill(1));
  plain.AffectSp = 1;
  EXPECT_TRUE(b->CanUseSkill(1));
  plain.AffectSp = 0;
  // The flagged condition counts because Field2 makes it a lasting one. AffectSp is switched off
  // again just above, so that nothing else can make the skill usable.
  seal.Field2 = 1;
  SetFlag(plain.ConditionFlags, plain.ConditionFlagCount, 1);
  EXPECT_TRUE(b->CanUseSkill(1));
  plain.Scope = 1;
  EXPECT_FALSE(b->CanUseSkill(1));
}

TEST_F(BattlerTest, SkillEffectivenessByScopeLifeAndWhatTheSkillChanges) {
  AddCondition(100, 1);  // death
  AddCondition(50);      // 2
  TLcfSkillItem& skill = AddSkill();
  auto b = Battler();
  b->Hp = 10;
  skill.Scope = 0;
  EXPECT_TRUE(b->IsSkillEffective(1));
  b->Hp = 0;
  EXPECT_FALSE(b->IsSkillEffective(1));
  // On a battler at 0 HP, scope 3 works only if the skill flags death, condition 1. Once HP is
  // back, that same flag alone has nothing to do.
  skill.Scope = 3;
  EXPECT_FALSE(b->IsSkillEffective(1));
  SetFlag(skill.ConditionFlags, skill.ConditionFlagCount, 1);
  EXPECT_TRUE(b->IsSkillEffective(1));  // revives
  b->Hp = 10;
  EXPECT_FALSE(b->IsSkillEffective(1));
  b->SetCondition(2, 1);
  SetFlag(skill.ConditionFlags, skill.ConditionFlagCount, 2);
  EXPECT_TRUE(b->IsSkillEffective(1));
  b->SetCondition(2, 0);
  // Condition 2 is gone, so Field35 alone has to make the skill effective.
  skill.Field35 = 1;
  EXPECT_TRUE(b->IsSkillEffective(1));
  skill.Field35 = 0;
  AddAttribute(1);
  // A flagged attribute is not enough by itself; it takes Field45 as well.
  SetFlag(skill.AttribFlags, skill.AttribFlagCount, 1);
  EXPECT_FALSE(b->IsSkillEffective(1));
  skill.Field45 = 1;
  EXPECT_TRUE(b->IsSkillEffective(1));
  skill.Type = 3;
  // Type 3 ignores that the battler is not present, while type 1 in the same state is refused.
  b->Present = 0;
  EXPECT_TRUE(b->IsSkillEffective(1));
  skill.Type = 1;
  EXPECT_FALSE(b->IsSkillEffective(1));
}

// A condition of priority 50 removes afflicted ones of 40 and below, not 41.
TEST_F(BattlerTest, AfflictionPrunesConditionsTenBelowTheWorst) {
  AddCondition(100, 1);  // 1 death
  AddCondition(40);      // 2
  AddCondition(41);      // 3
  AddCondition(50);      // 4
  AddCondition(45);      // 5
  auto b = Battler();
  b->Hp = 10;
  b->AddCondition(2);
  b->AddCondition(3);
  // The worst priority is now 50, so anything at 40 or below goes: condition 2 is removed and
  // condition 3, at 41, stays.
  b->AddCondition(4);
  EXPECT_EQ(b->GetCondition(2), 0);
  EXPECT_EQ(b->GetCondition(3), 1);
  EXPECT_EQ(b->GetCondition(4), 1);
  EXPECT_EQ(b->GetWorstCondition(), 4);
  // A lower condition added later is pruned at once.
  b->AddCondition(2);
  EXPECT_EQ(b->GetCondition(2), 0);
  b->AddCondition(5);
  b->CollectTopConditions();
  // Sorted by falling priority, 50, 45 and 41; unused places are 0.
  EXPECT_EQ(b->TopConditions, (std::array<int32_t, 5>{4, 5, 3, 0, 0}));
  // Ids outside the catalog do nothing; counters saturate.
  b->AddCondition(6);
  b->AddCondition(0);
  EXPECT_EQ(b->ConditionCount, 5);
  // The counters are 16 bits wide. Without the hold, 70000 would wrap to 4464.
  b->SetCondition(3, 70000);
  EXPECT_EQ(b->GetCondition(3), 65535);
  b->SetCondition(3, -4);
  EXPECT_EQ(b->GetCondition(3), 0);
  // Death sets HP 0 and removes everything 10 below 100; its removal brings HP back to 1.
  b->AddCondition(1);
  EXPECT_EQ(b->Hp, 0);
  EXPECT_FALSE(b->IsAlive());
  EXPECT_EQ(b->GetCondition(4), 0);
  EXPECT_EQ(b->GetCondition(5), 0);
  EXPECT_EQ(b->GetHpColor(), 5);
  b->RemoveCondition(1);
  EXPECT_EQ(b->Hp, 1);
  EXPECT_TRUE(b->IsAlive());
}

TEST_F(BattlerTest, ConditionQueriesReadTheAfflictedRecords) {
  TLcfStatusItem& poison = AddCondition(60);
  poison.Name = "Poison";
  poison.Field3 = 7;
  poison.Field35 = 80;
  poison.AvoidAttacks = 1;
  // The second argument is the restriction: 1 cannot act, while 2 and 3 leave the battler acting
  // but not freely.
  TLcfStatusItem& sleep = AddCondition(60, 1);
  sleep.Name = "Sleep";
  sleep.Field3 = 3;
  sleep.Field35 = 40;
  sleep.Field22 = 1;
  TLcfStatusItem& confusion = AddCondition(55, 2);
  confusion.ReflectSkills = 1;
  TLcfStatusItem& charm = AddCondition(55, 3);
  charm.LockEquipment = 1;
  db.LcfVocabulary.Term126 = "Normal";
  auto b = Battler();
  // Without a condition the name comes from the vocabulary, with colour 0 and a full rate of 100.
  EXPECT_EQ(b->GetConditionName(), "Normal");
  EXPECT_EQ(b->GetConditionColor(), 0);
  EXPECT_EQ(b->GetConditionRate(), 100);
  b->SetCondition(1, 1);
  EXPECT_EQ(b->GetConditionName(), "Poison");
  EXPECT_EQ(b->GetConditionRate(), 80);
  EXPECT_TRUE(b->AvoidsAttacks());
  EXPECT_FALSE(b->ReflectsSkills());
  b->SetCondition(2, 1);
  EXPECT_EQ(b->GetConditionName(), "Sleep");  // equal priority: the higher id
  EXPECT_EQ(b->GetConditionColor(), 3);
  EXPECT_EQ(b->GetConditionRate(), 40);
  EXPECT_FALSE(b->CanAct());
  EXPECT_FALSE(b->HasBlockingCondition());  // chunk 22 above 0
  sleep.Field22 = 0;
  EXPECT_TRUE(b->HasBlockingCondition());
  EXPECT_FALSE(b->HasRestriction2());
  // Sleep is taken off first, since its restriction would still answer CanAct while confusion is
  // being checked.
  b->SetCondition(2, 0);
  b->SetCondition(3, 1);
  EXPECT_TRUE(b->CanAct());
  EXPECT_TRUE(b->HasRestriction2());
  EXPECT_FALSE(b->CanActFreely());
  EXPECT_TRUE(b->ReflectsSkills());
  b->SetCondition(3, 0);
  b->SetCondition(4, 1);
  EXPECT_TRUE(b->HasRestriction3());
  EXPECT_TRUE(b->EquipmentLocked());
}

TEST_F(BattlerTest, WithoutConditionsEveryQueryIsNeutral) {
  auto b = Battler();
  b->AddCondition(1);
  // The catalog is empty, so even a direct write has no place to go and the counter reads 0.
  b->SetCondition(1, 1);
  EXPECT_EQ(b->GetCondition(1), 0);
  EXPECT_EQ(b->GetWorstCondition(), 0);
  EXPECT_EQ(b->GetConditionRate(), 100);
  EXPECT_TRUE(b->CanAct());
  EXPECT_TRUE(b->CanActFreely());
  EXPECT_FALSE(b->EquipmentLocked());
  EXPECT_EQ(b->GetConditionName(), db.LcfVocabulary.Term126);
}

TEST_F(BattlerTest, ConditionsInBattleSetThePoseAndCancelActions) {
  AddCondition(100, 1);                // 1 death
  AddCondition(60, 2);                 // 2 attacks foes
  AddCondition(60, 1);                 // 3 cannot act
  TLcfStatusItem& seal = AddCondition(55);  // 4 seals magic
  seal.Field43 = 1;
  seal.Field44 = 0;
  TLcfSkillItem& skill = AddSkill();
  skill.SpiritInfluence = 3;
  auto b = Battler();
  b->Hp = 10;
  EnterBattle();

  b->Charged = 1;
  // In battle a condition that takes over the battler's choice sets pose 9, drops the charge and
  // asks for a new action.
  b->AddCondition(2);
  EXPECT_EQ(b->MotionState, 9);
  EXPECT_EQ(b->Charged, 0);
  EXPECT_EQ(b->Choices, 1);  // an enemy chooses again
  b->Hero = true;
  b->Action.Kind = akAuto;
  b->Charged = 1;
  // For a hero whose action is already akAuto, adding the condition again neither drops the charge
  // nor chooses anew.
  b->AddCondition(2);
  EXPECT_EQ(b->Charged, 1);
  EXPECT_EQ(b->Choices, 1);
  // Ending restriction 2 or 3 cancels the action; a hero chooses its pose again.
  b->Action.Kind = akBasic;
  b->RemoveCondition(2);
  EXPECT_EQ(b->Action.Kind, akNone);
  EXPECT_EQ(b->IdlePoses, 1);
  b->Action.Kind = akBasic;
  // The condition is already gone, so removing it again must leave the new action alone.
  b->RemoveCondition(2);
  EXPECT_EQ(b->Action.Kind, akBasic);

  b->Action.Kind = akBasic;
  b->AddCondition(3);
  EXPECT_EQ(b->Action.Kind, akNone);
  b->RemoveCondition(3);
  b->Action.Kind = akSkill;
  b->Action.SkillId = 1;
  b->Sp = 10;
  // The seal limit is 0 and the skill's spirit influence 3, so the chosen skill can no longer be
  // used and the action is cancelled.
  b->AddCondition(4);
  EXPECT_EQ(b->Action.Kind, akNone);

  b->ActionGauge = 5000;
  b->AttackChange = 7;
  b->Charged = 1;
  AddAttribute(0);
  b->SetAttributeShift(1, 1);
  // Death in battle resets the gauge, the stat changes, the charge and the attribute shifts, so
  // each is given a value above to show it.
  b->AddCondition(1);
  EXPECT_EQ(b->MotionState, 7);
  EXPECT_EQ(b->ActionGauge, 0);
  EXPECT_EQ(b->AttackChange, 0);
  EXPECT_EQ(b->Charged, 0);
  EXPECT_TRUE(b->AttributeShifts.empty());

  // Outside battle nothing of that happens.
  system.SceneState = ssField;
  auto calm = Battler();
  calm->Hp = 5;
  calm->Charged = 1;
  calm->AddCondition(2);
  EXPECT_EQ(calm->MotionState, 0);
  EXPECT_EQ(calm->Charged, 1);
}

TEST_F(BattlerTest, ArmourHeldConditionsAreKeptWhenLastingOrInBattle) {
  TLcfStatusItem& lasting = AddCondition(50);
  lasting.Field2 = 1;
  AddCondition(50);  // ends with the battle
  auto b = Battler();
  b->Hero = true;
  // The armour gives both conditions. Outside battle it keeps just the lasting one from being
  // removed; in battle it keeps both.
  b->Armor = {1, 2};
  b->SetCondition(1, 1);
  b->SetCondition(2, 1);
  b->RemoveCondition(1);
  b->RemoveCondition(2);
  EXPECT_EQ(b->GetCondition(1), 1);
  EXPECT_EQ(b->GetCondition(2), 0);
  EnterBattle();
  b->SetCondition(2, 1);
  b->RemoveCondition(2);
  EXPECT_EQ(b->GetCondition(2), 1);
}

TEST_F(BattlerTest, BattleStateIsClearedAfterTheBattle) {
  TLcfStatusItem& lasting = AddCondition(50);
  lasting.Field2 = 1;
  AddCondition(50);  // ends with the battle
  TLcfStatusItem& lastingButEnds = AddCondition(50);
  lastingButEnds.Field2 = 1;
  // Although lasting by Field2, a Field22 above 0 makes this condition end with the battle too, so
  // condition 1 is the one left below.
  lastingButEnds.Field22 = 3;
  AddAttribute(0);
  auto b = Battler();
  b->Hp = 20;
  for (int32_t id = 1; id <= 3; ++id) b->SetCondition(id, 1);
  b->Action.Kind = akSkill;
  b->SpiritChange = 9;
  b->SetAttributeShift(1, -1);
  b->Charged = 1;
  b->WaitingMark = 2;
  b->ClearBattleState();
  EXPECT_EQ(b->Conditions, (std::vector<uint16_t>{1, 0, 0}));
  EXPECT_EQ(b->Action.Kind, akNone);
  EXPECT_EQ(b->SpiritChange, 0);
  EXPECT_TRUE(b->AttributeShifts.empty());
  EXPECT_EQ(b->Charged + b->WaitingMark, 0);

  // Unlike the clearing after a battle, a full recovery removes lasting conditions as well and
  // fills HP and SP to their maxima.
  b->FullRecovery();
  EXPECT_EQ(b->Conditions, (std::vector<uint16_t>{0, 0, 0}));
  EXPECT_EQ(b->Hp, 100);
  EXPECT_EQ(b->Sp, 50);
}

TEST_F(BattlerTest, ColoursTurnsAndMirror) {
  auto b = Battler();
  struct Colour {
    int32_t hp, maxHp, sp, maxSp, hpColor, spColor;
  };
  // The warning colour 4 starts at a quarter of the maximum: 25 of 100 has it, 26 does not, and 1
  // of 3 is already above a quarter. HP of 0 gives 5, and a maximum SP of 0 gives no warning.
  for (const Colour c : {Colour{0, 100, 0, 0, 5, 0}, Colour{25, 100, 12, 50, 4, 4}, Colour{26, 100, 13, 50, 0, 0},
                         Colour{1, 3, 0, 3, 0, 4}}) {
    b->Hp = c.hp;
    b->MaxHp = c.maxHp;
    b->Sp = c.sp;
    b->MaxSp = c.maxSp;
    EXPECT_EQ(b->GetHpColor(), c.hpColor) << c.hp;
    EXPECT_EQ(b->GetSpColor(), c.spColor) << c.sp;
  }

  std::vector<int32_t> every0;
  std::vector<int32_t> every2;
  // The first argument is the step and the second the starting turn. Step 0 matches the start
  // alone; step 2 from 3 matches 3, 5, 7 and 9, but not turn 1.
  for (int32_t turn = 0; turn <= 9; ++turn) {
    b->TurnCounter = turn;
    if (b->IsTurnMatch(0, 3)) every0.push_back(turn);
    if (b->IsTurnMatch(2, 3)) every2.push_back(turn);
  }
  EXPECT_EQ(every0, (std::vector<int32_t>{3}));
  EXPECT_EQ(every2, (std::vector<int32_t>{3, 5, 7, 9}));
  b->TurnCounter = kMax;
  b->CountTurn();
  EXPECT_EQ(b->TurnCounter, kMax);
  // The distance from kMin + 1 to kMax is 4294967294, beyond 32 bits, so it must be taken in a
  // wider type. The step of kMin below checks that its size is not taken by a 32-bit negation.
  EXPECT_TRUE(b->IsTurnMatch(-1, kMin + 1));
  EXPECT_FALSE(b->IsTurnMatch(kMin, 5));

  b->Facing = 1;
  EXPECT_EQ(b->GetAnimationMirror(true), 0);
  db.LcfSystem.MirrorAnimations = 1;
  EXPECT_EQ(b->GetAnimationMirror(true), 1);
  EXPECT_EQ(b->GetAnimationMirror(false), 0);
}

TEST_F(BattlerTest, FlashFadesAndShakeSwings) {
  auto b = Battler();
  // A strength of 20 over 4 frames loses 5 a frame, and stays at 0 once the frames are used up.
  b->StartFlash(31, 10, 10, 20, 4);
  std::vector<double> strengths;
  for (int i = 0; i < 5; ++i) {
    b->UpdateEffects();
    strengths.push_back(b->FlashStrength);
  }
  EXPECT_EQ(strengths, (std::vector<double>{15, 10, 5, 0, 0}));
  b->StartFlash(31, 10, 10, 20, -3);  // never divides by 0
  b->UpdateEffects();
  EXPECT_EQ(b->FlashStrength, 0);

  // Power 2, speed 4: step 3, target round(sin((4 + 2) x frames x 4) x 5).
  b->StartShake(2, 4, 3);
  std::vector<int32_t> offsets;
  for (int i = 0; i < 4; ++i) {
    b->UpdateEffects();
    offsets.push_back(b->ShakeOffset);
  }
  const auto target = [](int frames) {
    return static_cast<int32_t>(std::nearbyint(std::sin((6 * frames * 4 % 256) * std::numbers::pi / 128) * 5));
  };
  std::vector<int32_t> expected;
  int32_t offset = 0;
  for (int frames = 3; frames >= 1; --frames) {
    // The offset moves at most 3 a frame toward the target. The targets 5, 5 and 3 give offsets 3,
    // 5 and 3; when no frames are left it returns to 0.
    offset = std::max(offset - 3, std::min(offset + 3, target(frames)));
    expected.push_back(offset);
  }
  expected.push_back(0);
  EXPECT_EQ(offsets, expected);
  b->StartShake(kMax, kMax, 1);  // no overflow
  b->UpdateEffects();
}

// The model against the code over random battlers, conditions, attributes and skills, extremes
// included.
TEST_F(BattlerTest, FormulasAgreeWithTheModelOverRandomInputs) {
  // The seed is fixed, so a failing round can be run again. Adding or moving a draw shifts every
  // later value and with it all the following rounds.
  std::mt19937 rng(20240611);
  const auto pick = [&rng](std::initializer_list<int32_t> values) {
    return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
  };
  const auto number = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Mostly ordinary values, now and then an extreme one.
  const auto value = [&](int32_t lo, int32_t hi) {
    // One value in ten is a boundary number, one comes from the whole 32-bit range and the other
    // eight are ordinary.
    switch (number(0, 9)) {
      case 0: return pick({kMin, kMin + 1, -10000, -1, 0, 1, 9999, 10000, kMax - 1, kMax});
      case 1: return number(kMin, kMax);
      default: return number(lo, hi);
    }
  };
  const auto bit = [&] { return static_cast<uint8_t>(number(0, 1)); };

  for (int round = 0; round < 4000; ++round) {
    // The catalogs are emptied each round so that ids start at 1 again; the skill under test is
    // addressed as 1 below.
    db.LcfStatus.Clear();
    db.LcfAttrib.Clear();
    db.LcfSkill.Clear();
    const int32_t conditions = number(0, 4);
    for (int32_t i = 0; i < conditions; ++i) {
      TLcfStatusItem& c = AddCondition(number(0, 100), static_cast<uint8_t>(number(0, 3)));
      c.Field30 = number(0, 2);
      c.Field31 = bit();
      c.Field32 = bit();
      c.Field33 = bit();
      c.Field34 = bit();
      c.Field41 = bit();
      c.Field42 = value(-2, 12);
      c.Field43 = bit();
      c.Field44 = value(-2, 12);
    }
    const int32_t attributes = number(0, 4);
    for (int32_t i = 0; i < attributes; ++i) {
      AddAttribute(bit(), {value(-50, 300), value(-50, 300), value(-50, 300), value(-50, 300), value(-50, 300)});
    }
    TLcfSkillItem& skill = AddSkill();
    skill.BasePower = value(-50, 500);
    skill.AttackInfluence = value(-2, 12);
    skill.SpiritInfluence = value(-2, 12);
    skill.Variance = value(-1, 10);
    skill.Scope = static_cast<uint8_t>(number(0, 4));
    skill.IgnoreDefense = bit();
    skill.Type = static_cast<uint8_t>(number(0, 4));
    skill.Field19 = bit();
    skill.Field45 = bit();
    skill.UsePercentCost = bit();
    skill.PercentCost = value(0, 100);
    skill.SpCost = value(0, 100);
    for (int32_t id = 1; id <= attributes; ++id) SetFlag(skill.AttribFlags, skill.AttribFlagCount, id, bit());

    std::unique_ptr<TestBattler> pair[2] = {Battler(1), Battler(2)};
    for (auto& b : pair) {
      b->BaseAttack = value(1, 999);
      b->BaseDefense = value(1, 999);
      b->BaseSpirit = value(1, 999);
      b->BaseAgility = value(1, 999);
      b->AttackChange = value(-500, 999);
      b->DefenseChange = value(-500, 999);
      b->SpiritChange = value(-500, 999);
      b->AgilityChange = value(-500, 999);
      b->Hero = bit();
      b->Row = bit();
      b->HalfCost = bit();
      b->MaxSp = value(0, 999);
      b->Sp = value(0, 999);
      // The list may be shorter than the catalog, as conditions past its end have to count as not
      // afflicted.
      b->Conditions.assign(static_cast<size_t>(number(0, conditions)), 0);
      for (auto& counter : b->Conditions) counter = static_cast<uint16_t>(number(0, 1) * number(1, 3));
      b->AttributeShifts.assign(static_cast<size_t>(number(0, attributes)), 0);
      for (auto& shift : b->AttributeShifts) shift = static_cast<uint16_t>(number(0, 2));
      for (int32_t id = 1; id <= attributes; ++id) {
        // Rank 5 is one above the last rate. Together with the shifts, effective ranks run from -1
        // to 6, so the rate of 0 outside the table is tried too.
        b->Ranks[id] = number(0, 5);
        if (bit()) b->Weapon.insert(id);
      }
    }
    EnterBattle(number(0, 4));
    TestBattler& a = *pair[0];
    TestBattler& t = *pair[1];
    const std::string at = "round " + std::to_string(round);

    for (TestBattler* b : {&a, &t}) {
      // ASSERT ends the test at the first disagreement, whose inputs belong to the round named in
      // the message.
      ASSERT_EQ(b->GetAttack(), model::Sat(model::Stat(db, *b, 0))) << at;
      ASSERT_EQ(b->GetDefense(), model::Sat(model::Stat(db, *b, 1))) << at;
      ASSERT_EQ(b->GetSpirit(), model::Sat(model::Stat(db, *b, 2))) << at;
      ASSERT_EQ(b->GetAgility(), model::Sat(model::Stat(db, *b, 3))) << at;
    }
    ASSERT_EQ(a.ComputeAttackDamage(t), model::AttackDamage(db, a, t, battle.Condition)) << at;
    ASSERT_EQ(t.ComputeAttackDamage(a), model::AttackDamage(db, t, a, battle.Condition)) << at;
    ASSERT_EQ(a.CanUseSkill(1), model::CanUseSkillInBattle(db, a, skill))
        << at << " sp " << a.Sp << "/" << a.MaxSp << " half " << a.HalfCost << " cost " << skill.UsePercentCost << " "
        << skill.PercentCost << " " << skill.SpCost << " infl " << skill.AttackInfluence << " "
        << skill.SpiritInfluence << " type " << int(skill.Type) << " hero " << a.Hero;

    // The model has to run first: its range is what the scripted draw must be given before the
    // real code asks for it.
    const model::SkillResult expected = model::SkillEffect(db, a, skill, t);
    const size_t asked = fake.Random.Asked.size();
    int32_t draw = 0;
    if (expected.RandomRange > 0) {
      draw = number(0, expected.RandomRange - 1);
      fake.Random.Expect(expected.RandomRange, draw);
    }
    ASSERT_EQ(a.ComputeSkillEffect(1, t), model::WithVariance(expected, draw)) << at;
    // One draw if there is variance and none otherwise, so a stray draw is noticed even when the
    // result agrees.
    ASSERT_EQ(fake.Random.Asked.size(), asked + (expected.RandomRange > 0 ? 1 : 0)) << at;

    const int32_t stat = number(2, 5);
    const int32_t amount = value(-500, 500);
    const int32_t bases[] = {a.BaseAttack, a.BaseDefense, a.BaseSpirit, a.BaseAgility};
    int32_t* changes[] = {&a.AttackChange, &a.DefenseChange, &a.SpiritChange, &a.AgilityChange};
    // The old change is copied before the call, because the pointer reads the live field, which
    // the call overwrites.
    const int32_t old = *changes[stat - 2];
    const int32_t expectedChange = model::ChangedStat(bases[stat - 2], old, amount);
    // The answer is the difference, held to 32 bits: a change of kMin on a base of 0 moves to 0,
    // and that distance of 2^31 is one more than kMax.
    ASSERT_EQ(a.ChangeBattleStat(stat, amount), model::Sat(model::Wide{expectedChange} - old)) << at;
    ASSERT_EQ(*changes[stat - 2], expectedChange) << at;
  }
}

}  // namespace
}  // namespace kestrel
