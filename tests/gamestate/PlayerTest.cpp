/*
 * Checks the heroes of a running game against a small database built in code: experience and
 * levels, class changes, equipment, conditions, battle choices and their save chunk. The base
 * fixture fills the database, a test may alter it, and Start then builds the save data over it,
 * since heroes take their starting values at that point. From there a hero acts together with the
 * party's inventory, the message pool and the recording links, and the tests read the results from
 * all of them. The battle fixture adds a fake troop and a scripted random source, which pins how
 * many draws are made and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/Assertion.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"
#include "tests/support/RecordingGameLinks.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::SetFlag;

// The ends of the 32-bit range show whether sums and negations inside the hero overflow before
// they are held to their limits.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The experience table as the hero Part words it: a running sum in floating point, each value
// rounded halves to even, 10000000 as soon as one passes 9999999.
int32_t ModelExpForLevel(double base, double increase, double correction, int32_t level) {
  if (level < 2) return 0;
  // With base 300, increase 300 and correction 0, level 3 has d = 2 and a sum of 300 + 600 = 900,
  // so the value is 300 * 2 + 900 = 1500.
  const double d = level - 1;
  double sum = 0;
  double value = 0;
  for (int32_t i = 2; i <= level; ++i) {
    sum += (i - 1) * increase;
    value = std::nearbyint(base * d + sum + correction * d);
    // 10000000 is one more than the most experience a hero can hold, so a level with this price
    // cannot be reached. The check runs inside the loop, which lets an early pass end the sum.
    if (value > 9999999) return 10000000;
  }
  return static_cast<int32_t>(value);
}

// Stats of a curve: max HP 100 + 10 L, max SP 20 + L, attack 10 + 2 L, defense 10 + L, spirit
// 5 + L, agility 8 + L.
void LinearCurves(TStatCurves& curves, int32_t offset = 0) {
  for (int32_t level = 1; level <= kMaxLevel; ++level) {
    // The curves form one flat array, kMaxLevel entries per stat, and level 1 sits at position 0
    // of its stat. At level 10 the maximum HP is 100 + 100 = 200, or 203 with the class's offset
    // of 3.
    const size_t at = static_cast<size_t>(level - 1);
    curves[0 * kMaxLevel + at] = static_cast<uint16_t>(100 + 10 * level + offset);
    curves[1 * kMaxLevel + at] = static_cast<uint16_t>(20 + level + offset);
    curves[2 * kMaxLevel + at] = static_cast<uint16_t>(10 + 2 * level + offset);
    curves[3 * kMaxLevel + at] = static_cast<uint16_t>(10 + level + offset);
    curves[4 * kMaxLevel + at] = static_cast<uint16_t>(5 + level + offset);
    curves[5 * kMaxLevel + at] = static_cast<uint16_t>(8 + level + offset);
  }
}

// Recording links that find the save data's own live heroes.
class HeroLinks : public test::TRecordingGameLinks {
public:
  // Save is null until Start has built the save data, so a lookup made during construction finds
  // no hero.
  IPartyHero* FindHero(int32_t heroId) override { return Save ? Save->FindHero(heroId) : nullptr; }
  // Not owned. Start sets it again each time it builds a new save data.
  TLcfgSaveData* Save = nullptr;
};

// A database of three heroes, two classes, conditions, skills and equipment; a save data over it
// with recording links that find the live heroes.
class PlayerTest : public test::GameFolderTest {
protected:
  // These numbers are positions in the catalog, counted from 1 in the order the constructor adds
  // the conditions. Inserting one in the middle shifts all that follow.
  enum Condition { kDeath = 1, kPoison = 2, kBlind = 3, kConfusion = 4, kCharm = 5, kSleep = 6 };
  // Tied in the same way to the order of the Item calls, so new items belong at the end of both
  // lists.
  enum ItemId {
    kSword = 1, kShield = 2, kGreatAxe = 3, kCursedAxe = 4, kVenomSword = 5, kPoisonRing = 6, kMail = 7,
    kHelmet = 8, kSkillRing = 9, kPotion = 10, kBow = 11,
  };
  enum SkillId { kFire = 1, kHeal = 2, kQuake = 3, kRevive = 4, kSlash = 5 };

  PlayerTest() {
    for (TCatalog* catalog : std::initializer_list<TCatalog*>{&db.LcfPlayer, &db.LcfStatus, &db.LcfAttrib, &db.LcfSkill,
                                                              &db.LcfItem, &db.LcfJob}) {
      // Emptied first, so that the entries added below are numbered from 1 and match the enums
      // above.
      catalog->Clear();
    }
    Condition("Death", 100, 1).Field2 = 1;
    Condition("Poison", 50, 0).Field2 = 1;
    Condition("Blind", 40, 0);
    Condition("Confusion", 60, 3);
    Condition("Charm", 60, 2);
    Condition("Sleep", 70, 1);
    db.LcfAttrib.AddNext()->Name = "Blade";  // physical
    db.LcfAttrib.AddNext()->Type = 1;        // magical

    // The second argument is the scope: in the battle tests 0 leads to one enemy and 3 to one
    // hero. The third is the SP cost, which enters the rating of a skill.
    Skill("Fire", 0, 5).AffectHp = 1;
    TLcfSkillItem& heal = Skill("Heal", 3, 4);
    heal.AffectHp = 1;
    Skill("Quake", 1, 8).AffectHp = 1;
    TLcfSkillItem& revive = Skill("Revive", 3, 10);
    SetFlag(revive.ConditionFlags, revive.ConditionFlagCount, kDeath);
    TLcfSkillItem& slash = Skill("Slash", 0, 2);
    slash.AffectHp = 1;
    SetFlag(slash.AttribFlags, slash.AttribFlagCount, 1);

    // An item of type 1 to 5 fits slot type - 1: weapon 0, shield 1, mail 2, helmet 3, accessory
    // 4. With two weapons, slot 1 takes weapons instead.
    Item("Sword", 1).AttackBonus = 10;
    Item("Shield", 2).DefenseBonus = 5;
    Item("Great Axe", 1).TwoHanded = 1;
    TLcfItemItem& cursed = Item("Cursed Axe", 1);
    cursed.TwoHanded = 1;
    // Field29 is all that sets this axe apart from the Great Axe. With it the shield is refused;
    // without it the axe goes back to the inventory and the shield is put on.
    cursed.Field29 = 1;
    TLcfItemItem& venom = Item("Venom Sword", 1);
    SetFlag(venom.ConditionFlags, venom.ConditionFlagCount, kPoison);
    // The chance in percent that GetInflictRate reports for the flagged condition.
    venom.Field67 = 40;
    TLcfItemItem& ring = Item("Poison Ring", 5);
    SetFlag(ring.ConditionFlags, ring.ConditionFlagCount, kPoison);
    // With mode 1 an armour puts its flagged conditions on the wearer for as long as it is worn.
    ring.Field68 = 1;
    TLcfItemItem& mail = Item("Mail", 3);
    mail.DefenseBonus = 7;
    mail.AgilityBonus = -2;
    Item("Helmet", 4).Field13 = 3;
    Item("Skill Ring", 5).InvokesSkill = 1;
    Item("Potion", 6);
    TLcfItemItem& bow = Item("Bow", 1);
    bow.AgilityBonus = 4;
    // The hit rate in percent; a negative value stands for the usual 90.
    bow.Field17 = 70;
    bow.CriticalBonus = 5;

    TLcfPlayerItem& alex = Hero("Alex");
    alex.Title = "Knight";
    alex.FaceName = "Faces";
    alex.FaceIndex = 2;
    alex.SpriteName = "Heroes";
    alex.SpriteIndex = 1;
    // Levels 1, 3 and 5 let one test see a skill known from the start, two learned on the way up,
    // and levels that teach nothing.
    Learn(alex.Skills, 1, kSlash);
    Learn(alex.Skills, 3, kFire);
    Learn(alex.Skills, 5, kHeal);
    alex.InitialEquipment = {kSword, kShield, kMail, 0, 0};
    // The shield beside a two-handed axe is a deliberate clash: the live hero has to drop it while
    // the database entry keeps it.
    Hero("Bea").InitialEquipment = {kGreatAxe, kShield, 0, 0, kPoisonRing};
    Hero("Cid");

    TLcfJobItem& mage = *db.LcfJob.AddNext();
    mage.Name = "Mage";
    InitStatCurves(mage.StatCurves);
    LinearCurves(mage.StatCurves, 3);
    mage.ExpBase = 100;
    mage.ExpIncrease = 50;
    mage.ExpCorrection = 10;
    mage.TwoWeapons = 1;
    // Comes back from GetBattlerAnimation once a hero has this class.
    mage.Field62 = 7;
    // Entries of -1 are empty places behind the last command.
    mage.BattleCommands = {1, 2, -1, -1, -1, -1, -1};
    Learn(mage.Skills, 1, kFire);
    Learn(mage.Skills, 2, kQuake);
    TLcfJobItem& monk = *db.LcfJob.AddNext();
    monk.Name = "Monk";
    InitStatCurves(monk.StatCurves);

    db.LcfVocabulary.Term123 = "Lv";
    db.LcfVocabulary.Term36 = " up!";
    db.LcfVocabulary.Term37 = " learned.";
    // The command test relies on the battle settings having five commands in all, so that 6 is out
    // of range.
    for (int i = 0; i < 4; ++i) db.LcfBattle.Commands.AddNext();
  }

  TLcfStatusItem& Condition(const std::string& name, int32_t priority, uint8_t restriction) {
    // The new entry is handed back by reference, so that the constructor has to set only what
    // differs from a plain condition.
    TLcfStatusItem& c = *db.LcfStatus.AddNext();
    c.Name = name;
    c.Priority = priority;
    c.Restriction = restriction;
    return c;
  }
  TLcfSkillItem& Skill(const std::string& name, uint8_t scope, int32_t cost) {
    TLcfSkillItem& s = *db.LcfSkill.AddNext();
    s.Name = name;
    s.Scope = scope;
    s.SpCost = cost;
    // No variance makes a skill's effect a fixed number, which the ratings in the battle tests are
    // computed from.
    s.Variance = 0;
    s.BasePower = 30;
    return s;
  }
  TLcfItemItem& Item(const std::string& name, uint8_t type) {
    TLcfItemItem& i = *db.LcfItem.AddNext();
    i.Name = name;
    i.Type = type;
    return i;
  }
  TLcfPlayerItem& Hero(const std::string& name) {
    TLcfPlayerItem& h = *db.LcfPlayer.AddNext();
    h.Name = name;
    LinearCurves(h.StatCurves);
    return h;
  }
  template <class Learning>
  static void Learn(Learning& list, int32_t level, int32_t skill) {
    // A template because heroes and classes keep their learnings in lists of different types that
    // share these two fields.
    auto& entry = *list.AddNext();
    entry.Level = level;
    entry.SkillID = skill;
  }

  // The save data over the database as it stands.
  void Start() {
    // Call this before HeroOf or any use of player and party, which point into the save data.
    // Changes to starting values in the database must come earlier. A second call destroys the
    // first save data, and references to its heroes with it.
    save = std::make_unique<TLcfgSaveData>(fake.Services, &links);
    links.Save = save.get();
    player = save->LcfgPlayer.get();
    party = save->LcfgPartyInfo.get();
    party->Initialize();
  }
  // An unknown number raises inside GetHero, so the dereference does not meet a missing hero.
  TLcfgPlayerItem& HeroOf(int32_t id) { return *player->GetHero(id); }
  std::vector<std::string> Pool() {
    // Reading empties the pool, so a later call returns just the lines added since.
    std::vector<std::string> lines;
    while (fake.MessagePool.Count() > 0) lines.push_back(fake.MessagePool.Pop());
    return lines;
  }

  test::TFakeGameServices fake;
  TLcfDataBase& db = fake.DataBase;
  HeroLinks links;
  // Declared after the services and the links, and therefore destroyed before them; it was built
  // over both.
  std::unique_ptr<TLcfgSaveData> save;
  TLcfgPlayer* player = nullptr;
  TLcfgPartyInfo* party = nullptr;
};

TEST_F(PlayerTest, ExperienceTableAgreesWithTheRunningSum) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  // The database entry is changed after Start, which works because ExpForLevel reads it on each
  // call.
  TLcfPlayerItem& base = *db.LcfPlayer.Find(1);
  base.ExpBase = 300;
  base.ExpIncrease = 300;
  base.ExpCorrection = 0;
  EXPECT_EQ(alex.ExpForLevel(1), 0);
  EXPECT_EQ(alex.ExpForLevel(2), 600);
  EXPECT_EQ(alex.ExpForLevel(3), 1500);
  std::mt19937 rng(7);
  const auto pick = [&rng](int32_t hi) { return std::uniform_int_distribution<int32_t>(0, hi)(rng); };
  for (int round = 0; round < 3000; ++round) {
    const int32_t scale = pick(3);
    // Four scales, from 10 up to the whole 32-bit range, make both ordinary sums and sums far
    // beyond the cap appear often.
    const int32_t hi = scale == 0 ? 10 : scale == 1 ? 1000 : scale == 2 ? 100000 : kMax;
    base.ExpBase = pick(hi);
    base.ExpIncrease = pick(hi);
    base.ExpCorrection = pick(hi);
    // Levels run from 0 to 110, past both ends of the curves, because the formula itself has no
    // upper level.
    const int32_t level = pick(110);
    ASSERT_EQ(alex.ExpForLevel(level),
              ModelExpForLevel(base.ExpBase, base.ExpIncrease, base.ExpCorrection, level))
        << base.ExpBase << " " << base.ExpIncrease << " " << base.ExpCorrection << " L" << level;
  }
}

// A curve passing 9999999 stops at the highest level it reaches; the levels follow the loops of
// SetExp, LoseExp, GainLevels and LoseLevels.
TEST_F(PlayerTest, LevelsFollowExperienceBothWays) {
  TLcfPlayerItem& base = *db.LcfPlayer.Find(1);
  base.ExpBase = 2000;
  base.ExpIncrease = 3000;
  base.ExpCorrection = 500;
  base.MaxLevel = 150;  // curves end at 99
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  EXPECT_EQ(alex.GetMaxLevel(), 99);
  // With these numbers level L costs 1500 d * d + 4000 d, where d = L - 1. Level 81 costs 9920000,
  // while 82 would cost 10165500, past the cap, so 81 is the top although the curves reach 99.
  const int32_t top = alex.GetMaxReachableLevel();
  EXPECT_LE(alex.ExpForLevel(top), 9999999);
  EXPECT_GT(alex.ExpForLevel(top + 1), 9999999);
  // The amount is added to the present experience, not put in its place, and the sum is held to
  // 9999999.
  alex.SetExp(kMax, false);
  EXPECT_EQ(alex.GetExp(), 9999999);
  EXPECT_EQ(alex.GetLevel(), top);
  // The experience falls to 4999999 while the level stays, so the loop below starts with a level
  // higher than its experience would give.
  alex.SetExp(-5000000, false);  // never lowers the level
  EXPECT_EQ(alex.GetLevel(), top);

  std::mt19937 rng(11);
  const auto number = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const auto table = [&](int32_t level) {
    return ModelExpForLevel(base.ExpBase, base.ExpIncrease, base.ExpCorrection, level);
  };
  for (int round = 0; round < 2000; ++round) {
    // Held in 64 bits, so that adding or subtracting an extreme amount cannot overflow before the
    // clamp.
    int64_t exp = alex.GetExp();
    int32_t level = alex.GetLevel();
    const int32_t op = number(0, 3);
    // About one draw in ten is an end of the 32-bit range; the others are moderate and can be
    // negative, so a gain may lower the experience and a loss may raise it.
    const int32_t amount = number(0, 9) == 0 ? (number(0, 1) ? kMax : kMin) : number(-200000, 600000);
    const int32_t levels = number(-3, 12);
    switch (op) {
      case 0:
      case 2: {
        // GainLevels is modelled as adding the difference to the price of the target level. From
        // level 3, gaining 2 brings the experience exactly to the price of level 5.
        const int64_t add = op == 0 ? amount : int64_t{table(std::clamp(level + levels, 0, 200))} - exp;
        // On this path the level can only climb, even if the amount was negative, since nothing in
        // the loop lowers it.
        exp = std::clamp<int64_t>(exp + add, 0, 9999999);
        while (level < top && exp >= table(level + 1)) ++level;
        if (op == 0) {
          alex.SetExp(amount, false);
        } else {
          alex.GainLevels(levels, false);
        }
        break;
      }
      case 1:
      case 3: {
        // The counterpart for losing: the experience lands on the price of the lower level, and
        // levels below 2 cost 0.
        const int64_t lose = op == 1 ? amount : exp - table(std::clamp(level - levels, -200, 200));
        // Here the level can only fall, and not below 1, even if a negative loss raised the
        // experience.
        exp = std::clamp<int64_t>(exp - lose, 0, 9999999);
        while (level > 1 && exp < table(level)) --level;
        if (op == 1) {
          alex.LoseExp(amount);
        } else {
          alex.LoseLevels(levels);
        }
        break;
      }
    }
    ASSERT_EQ(alex.GetExp(), exp) << "round " << round << " op " << op;
    ASSERT_EQ(alex.GetLevel(), level) << "round " << round << " op " << op;
    // A lower level has lower maxima, so the current HP and SP must be cut along with it.
    ASSERT_LE(alex.Hp, alex.GetMaxHp());
    ASSERT_LE(alex.Sp, alex.GetMaxSp());
  }
}

TEST_F(PlayerTest, LevelUpLinesGoToThePoolAsExactBytes) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  EXPECT_EQ(alex.Skills, (std::vector<uint16_t>{kSlash}));
  alex.GainLevels(4, true);
  EXPECT_EQ(alex.GetLevel(), 5);
  // The number stands between two bytes of value 1. The literal is split after \x01 because the
  // digit would otherwise be read as part of the hex escape. An empty line closes the group.
  EXPECT_EQ(Pool(), (std::vector<std::string>{"Alex  Lv\x01" "5\x01 up!", "Fire learned.", "Heal learned.", ""}));
  // Skills are kept sorted by number, not in the order they were learned.
  EXPECT_EQ(alex.Skills, (std::vector<uint16_t>{kFire, kHeal, kSlash}));
  // No level gained: no line; without messages: nothing, but the skills are learned.
  alex.SetExp(1, true);
  EXPECT_TRUE(Pool().empty());
  // Fire is forgotten by hand, so climbing from level 2 to 3 again must teach it anew, this time
  // without a message.
  alex.ForgetSkill(kFire);
  alex.LoseLevels(3);
  EXPECT_EQ(alex.GetLevel(), 2);
  EXPECT_EQ(alex.Skills, (std::vector<uint16_t>{kHeal, kSlash}));  // nothing forgotten
  alex.GainLevels(1, false);
  EXPECT_TRUE(Pool().empty());
  EXPECT_TRUE(alex.HasSkill(kFire));
  // The stored name follows the database.
  alex.SetName("Alex");
  // A name equal to the database's is stored as a single byte 1 that stands for "as in the
  // database". That is why the later rename to Alexis shows in the next line.
  EXPECT_EQ(alex.Name, "\x01");
  db.LcfPlayer.Find(1)->Name = "Alexis";
  alex.GainLevels(1, true);
  EXPECT_EQ(Pool().front(), "Alexis  Lv\x01" "4\x01 up!");
}

TEST_F(PlayerTest, ClassChangeByStatAndSkillMode) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.GainLevels(9, false);  // level 10
  ASSERT_EQ(alex.GetLevel(), 10);
  alex.ChangeStatBonus(stAttack, 4);
  // The values to compare with: at level 10 the maximum HP is 200, and the attack is 30 from the
  // curve + 4 bonus + 10 from the sword = 44.
  const int32_t maxHp = alex.GetMaxHp();
  const int32_t maxSp = alex.GetMaxSp();
  const std::array<int32_t, 4> stats = {alex.GetAttack(), alex.GetDefense(), alex.GetSpirit(), alex.GetAgility()};
  const std::vector<uint16_t> skills = alex.Skills;

  struct Case {
    int32_t statMode, skillMode;
    bool levelToOne;
  };
  // The four cases try each stat mode once. The last also drops the hero to level 1, where just
  // one of the class's two skills is within reach.
  for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 2, false}, Case{3, 1, true}}) {
    player->ResetHeroes();
    TLcfgPlayerItem& h = HeroOf(1);
    h.GainLevels(9, false);
    h.ChangeStatBonus(stAttack, 4);
    // Initialized anew in every round, so the equipment counted below was returned by this class
    // change and not by an earlier one.
    party->Initialize();
    h.ChangeClass(1, c.levelToOne, true, c.statMode, c.skillMode);
    const std::string at = "stat " + std::to_string(c.statMode) + " skill " + std::to_string(c.skillMode);
    EXPECT_EQ(h.ClassId, 1) << at;
    EXPECT_FALSE(h.ClassChanged) << at;
    EXPECT_EQ(h.CustomCommands, 1) << at;
    EXPECT_EQ(h.GetBattleCommand(1), 2) << at;
    EXPECT_EQ(h.TwoWeapons, 1) << at;
    EXPECT_EQ(h.GetBattlerAnimation(), 7) << at;
    // The equipment went back to the inventory.
    EXPECT_EQ(party->ItemCount(kSword) + party->ItemCount(kShield) + party->ItemCount(kMail), 3) << at;
    EXPECT_EQ(h.GetLevel(), c.levelToOne ? 1 : 10) << at;
    // Experience is set to the price of the level in the class's table: for level 10 that is 100 *
    // 9 + 50 * 45 + 10 * 9 = 3240.
    EXPECT_EQ(h.GetExp(), h.ExpForLevel(h.GetLevel())) << at;  // the class's table
    switch (c.skillMode) {
      // Mode 0 keeps the skills as they are, mode 1 replaces them with those of the class up to
      // the level, and mode 2 adds the class's to the old ones.
      case 0: EXPECT_EQ(h.Skills, skills) << at; break;
      case 1: EXPECT_EQ(h.Skills, c.levelToOne ? std::vector<uint16_t>{kFire} : (std::vector<uint16_t>{kFire, kQuake}))
                  << at; break;
      case 2: EXPECT_EQ(h.Skills, (std::vector<uint16_t>{kFire, kHeal, kQuake, kSlash})) << at; break;
    }
    const std::vector<std::string> lines = Pool();
    // The line with the level appears here although no level was gained; it heads the learned
    // skills. At level 1 this heading and the closing empty line are both left out.
    if (c.skillMode > 0 && !c.levelToOne) {
      EXPECT_EQ(lines, (std::vector<std::string>{"Alex  Lv\x01" "10\x01 up!", "Fire learned.", "Quake learned.", ""}))
          << at;
    } else if (c.levelToOne) {
      EXPECT_EQ(lines, (std::vector<std::string>{"Fire learned."})) << at;
    } else {
      EXPECT_TRUE(lines.empty()) << at;
    }
    const TLcfJobItem& mage = *db.LcfJob.Find(1);
    switch (c.statMode) {
      case 0:
        EXPECT_EQ(h.GetMaxHp(), maxHp) << at;
        EXPECT_EQ(h.GetMaxSp(), maxSp) << at;
        // Without the sword the class's curve gives 33 at level 10, so a bonus of 11 restores the
        // 44 from before the change.
        EXPECT_EQ(h.GetAttack(), stats[0]) << at;  // the bonus makes up for the sword too
        EXPECT_EQ(h.GetSpirit(), stats[2]) << at;
        break;
      case 1:
        EXPECT_EQ(h.GetMaxHp(), maxHp / 2) << at;
        EXPECT_EQ(h.GetAgility(), stats[3] / 2) << at;
        break;
      case 2:
        // The class has 113 at level 1 and 203 at level 10, so a bonus of -90 gives the hero the
        // level 1 value while it stays at level 10.
        EXPECT_EQ(h.MaxHpBonus, mage.GetParam(0, 1) - mage.GetParam(0, 10)) << at;
        EXPECT_EQ(h.GetMaxHp(), mage.GetParam(0, 1)) << at;
        break;
      case 3:
        // Mode 3 also drops the attack bonus of 4 given above, leaving the plain curve of the
        // class.
        EXPECT_EQ(h.MaxHpBonus + h.AttackBonus + h.AgilityBonus, 0) << at;
        break;
    }
    EXPECT_GE(h.Hp, 1) << at;
    EXPECT_LE(h.Hp, h.GetMaxHp()) << at;
  }
  (void)alex;
}

TEST_F(PlayerTest, ADeadHeroKeepsDeathWithHpOneAfterAClassChange) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.AddCondition(kDeath);
  ASSERT_EQ(alex.Hp, 0);
  // A class change leaves at least 1 HP but does not lift Death, so the two stand side by side
  // afterwards.
  alex.ChangeClass(2, false, false, 0, 0);
  EXPECT_EQ(alex.Hp, 1);
  EXPECT_GT(alex.GetCondition(kDeath), 0);
  // Back to no class: the database hero's settings, custom commands on.
  alex.ChangeClass(0, false, false, 3, 1);
  EXPECT_EQ(alex.ClassId, 0);
  EXPECT_EQ(alex.CustomCommands, 1);
  // The database has two classes. The unknown number must raise before the class of the hero is
  // touched.
  EXPECT_THROW(alex.ChangeClass(9, false, false, 0, 0), Exception);
  EXPECT_EQ(alex.ClassId, 0);
}

TEST_F(PlayerTest, InitialEquipmentConditionsAndSkills) {
  // Set before Start, because the level, the experience and the skills of a new hero follow from
  // it. The learnings at 4 and 5 test both sides of the limit.
  db.LcfPlayer.Find(2)->InitialLevel = 4;
  Learn(db.LcfPlayer.Find(2)->Skills, 4, kFire);
  Learn(db.LcfPlayer.Find(2)->Skills, 5, kHeal);
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  EXPECT_EQ(alex.Equipment, (std::array<uint16_t, 5>{kSword, kShield, kMail, 0, 0}));
  // Level 1 on the curves: 100 + 10 HP and 20 + 1 SP, and a new hero starts with both full.
  EXPECT_EQ(alex.Hp, 110);
  EXPECT_EQ(alex.Sp, 21);
  EXPECT_EQ(alex.GetBaseAttack(), 12 + 10);
  EXPECT_EQ(alex.GetBaseDefense(), 11 + 5 + 7);
  // The two-handed axe leaves Bea's shield hand empty, and the database keeps its record.
  TLcfgPlayerItem& bea = HeroOf(2);
  EXPECT_EQ(bea.Equipment, (std::array<uint16_t, 5>{kGreatAxe, 0, 0, 0, kPoisonRing}));
  EXPECT_EQ(db.LcfPlayer.Find(2)->GetInitialEquip(1), kShield);
  EXPECT_EQ(bea.GetCondition(kPoison), 1);  // the ring's lasting condition
  EXPECT_EQ(bea.GetLevel(), 4);
  EXPECT_EQ(bea.GetExp(), bea.ExpForLevel(4));
  EXPECT_EQ(bea.Skills, (std::vector<uint16_t>{kFire}));
  // A condition the ring holds cannot be removed; a full recovery puts it on again.
  bea.RemoveCondition(kPoison);
  EXPECT_EQ(bea.GetCondition(kPoison), 1);
  // SetCondition writes the value directly, past the check that makes RemoveCondition refuse. This
  // makes the state that the full recovery has to repair.
  bea.SetCondition(kPoison, 0);
  bea.FullRecovery();
  EXPECT_EQ(bea.GetCondition(kPoison), 1);
  EXPECT_EQ(bea.Hp, bea.GetMaxHp());
}

TEST_F(PlayerTest, EquipmentGoesThroughTheInventory) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  // Added on top of what Alex wears; a worn item is not counted in the inventory, so the numbers
  // below move by one with each change.
  party->AddItem(kGreatAxe, 1);
  party->AddItem(kCursedAxe, 1);
  party->AddItem(kVenomSword, 1);
  party->AddItem(kPoisonRing, 2);
  party->AddItem(kSword, 3);

  // A two-handed weapon returns the sword and the shield.
  alex.Equip(0, kGreatAxe);
  EXPECT_EQ(alex.Equipment[0], kGreatAxe);
  EXPECT_EQ(alex.Equipment[1], 0);
  EXPECT_EQ(party->ItemCount(kGreatAxe), 0);
  // The three added swords and the one from his hand.
  EXPECT_EQ(party->ItemCount(kSword), 4);
  EXPECT_EQ(party->ItemCount(kShield), 1);
  // The shield does not fit beside it: the axe is unequipped.
  alex.Equip(1, kShield);
  EXPECT_EQ(alex.Equipment[0], 0);
  EXPECT_EQ(alex.Equipment[1], kShield);
  EXPECT_EQ(party->ItemCount(kGreatAxe), 1);
  EXPECT_EQ(party->ItemCount(kShield), 0);

  // A cursed two-handed weapon blocks the other hand.
  alex.Equip(0, kCursedAxe);
  EXPECT_EQ(alex.Equipment[1], 0);
  EXPECT_EQ(party->ItemCount(kShield), 1);
  // The request is refused as a whole: the shield stays in the inventory and the axe in the hand.
  alex.Equip(1, kShield);
  EXPECT_EQ(alex.Equipment[1], 0);
  EXPECT_EQ(party->ItemCount(kShield), 1);

  // A weapon that inflicts poison leaves its wearer well.
  alex.Equip(0, kVenomSword);
  EXPECT_EQ(alex.GetCondition(kPoison), 0);
  // The cursed axe blocks the other hand, yet it can itself be replaced by another weapon and goes
  // back to the inventory.
  EXPECT_EQ(party->ItemCount(kCursedAxe), 1);
  EXPECT_EQ(alex.GetInflictRate(kPoison), 40);
  // Armour of condition mode 1 afflicts, and cures when taken off.
  alex.Equip(4, kPoisonRing);
  EXPECT_EQ(alex.GetCondition(kPoison), 1);
  EXPECT_EQ(party->ItemCount(kPoisonRing), 1);
  EXPECT_EQ(alex.GetResistRate(kPoison), 0);
  // Item 0 means the empty slot, so this takes the ring off.
  alex.Equip(4, 0);
  EXPECT_EQ(alex.GetCondition(kPoison), 0);
  EXPECT_EQ(party->ItemCount(kPoisonRing), 2);
  // Wrong slots, unknown items and slots outside 0-4 change nothing.
  alex.Equip(3, kSword);
  alex.Equip(2, 99);
  alex.Equip(7, kSword);
  alex.Equip(-1, kSword);
  EXPECT_EQ(alex.Equipment, (std::array<uint16_t, 5>{kVenomSword, 0, kMail, 0, 0}));
  // Equip ignores a slot outside 0..4 and GetEquipment answers 0, but these two treat it as a
  // programming error and raise.
  EXPECT_THROW(alex.CanEquip(5, 0), EAssertionFailed);
  EXPECT_THROW(alex.SetEquipmentSlot(-1, 0), EAssertionFailed);
  EXPECT_EQ(alex.GetEquipment(5), 0);

  // Choices for the equipment window: the empty one and the fitting inventory entries.
  EXPECT_EQ(alex.CountEquipChoices(0), 1 + 3);  // sword, great axe, cursed axe
  EXPECT_EQ(alex.GetEquipChoice(0, 0), kSword);
  EXPECT_EQ(alex.GetEquipChoice(0, 3), 0);
  alex.TwoWeapons = 1;
  // With two weapons the second hand is offered the same three weapons and no shield; without,
  // just the shield.
  EXPECT_EQ(alex.CountEquipChoices(1), 1 + 3);
  alex.TwoWeapons = 0;
  EXPECT_EQ(alex.CountEquipChoices(1), 1 + 1);

  // The raw slot: a two-handed weapon empties the other hand, nothing goes through the inventory.
  alex.SetEquipmentSlot(1, kShield);
  alex.SetEquipmentSlot(0, kGreatAxe);
  EXPECT_EQ(alex.Equipment[1], 0);
  EXPECT_EQ(party->ItemCount(kGreatAxe), 1);
}

TEST_F(PlayerTest, UsabilityByHeroOrByClass) {
  TLcfItemItem& sword = *db.LcfItem.Find(kSword);
  // Set before Start, because the starting equipment goes through the same check and the sword
  // must already be refused there.
  SetFlag(sword.HeroFlags, sword.HeroFlagCount, 1, 0);  // Alex may not
  sword.ClassFlags = {1, 0};  // class 0 may, class 1 may not (position class + 1)
  sword.ClassFlagCount = 2;
  TLcfItemItem& potion = *db.LcfItem.Find(kPotion);
  SetFlag(potion.HeroFlags, potion.HeroFlagCount, 1, 0);
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  TLcfgPlayerItem& bea = HeroOf(2);
  EXPECT_EQ(alex.Equipment[0], 0);  // its initial sword does not fit
  EXPECT_FALSE(alex.CanEquip(0, kSword));
  EXPECT_TRUE(bea.CanEquip(0, kSword));
  // The switch is read on each call, so it takes effect without building the heroes again.
  db.LcfSystem.ItemsByClass = 1;
  EXPECT_TRUE(alex.CanEquip(0, kSword));  // class 0 reads position 1
  bea.ClassId = 1;
  EXPECT_FALSE(bea.CanEquip(0, kSword));
  party->AddItem(kSword, 1);
  // A fitting sword would make two choices; the one left is the empty entry.
  EXPECT_EQ(bea.CountEquipChoices(0), 1);
  // Items of type 6 skip the hero check; the scene decides.
  save->LcfgSystem->SceneState = ssMenu;
  db.LcfSystem.ItemsByClass = 0;
  // The potion's flags exclude Alex as well, so a true answer shows that they are not consulted
  // for this type.
  EXPECT_TRUE(alex.CanUseItem(kPotion));
  EXPECT_FALSE(alex.CanUseItem(0));
  save->LcfgSystem->SceneState = ssField;
  EXPECT_FALSE(alex.CanUseItem(kPotion));
}

TEST_F(PlayerTest, SlotAnswersReadTheHandAndTheEquipment) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);  // sword, shield, mail
  db.LcfPlayer.Find(1)->CriticalEnabled = 1;
  db.LcfPlayer.Find(1)->CriticalChance = 20;
  // A critical hit is set as one in 20, which gives 100 / 20 = 5 percent; the sword adds nothing.
  EXPECT_DOUBLE_EQ(alex.GetCriticalChance(), 5);
  db.LcfPlayer.Find(1)->CriticalChance = 0;  // no division by 0
  EXPECT_DOUBLE_EQ(alex.GetCriticalChance(), 0);
  db.LcfItem.Find(kSword)->Field17 = -1;
  EXPECT_EQ(alex.GetHitRate(), 90);
  alex.TwoWeapons = 1;
  // The raw slot takes the bow without asking the inventory, which holds none. CurrentHand then
  // selects the weapon that the answers below read.
  alex.SetEquipmentSlot(1, kBow);
  alex.CurrentHand = 1;
  EXPECT_EQ(alex.GetHitRate(), 70);
  // The hero's own chance is 0 by now, so these 5 come from the bow alone.
  EXPECT_DOUBLE_EQ(alex.GetCriticalChance(), 5);
  // Action agility: curve, the mail's -2, the hand's bow +4.
  EXPECT_EQ(alex.GetActionAgility(), 9 - 2 + 4);
  alex.CurrentHand = 0;
  // Hand 0 holds the sword, so the bow's +4 drops out, while the mail counts for either hand.
  EXPECT_EQ(alex.GetActionAgility(), 9 - 2);
  EXPECT_EQ(alex.GetHandAttack(), 12 + 10);
  alex.CurrentHand = 1;
  EXPECT_EQ(alex.GetHandAttack(), 12);
  EXPECT_EQ(alex.GetSecondWeaponAnimation(), db.LcfItem.Find(kBow)->Field20);
  // Attribute ranks: plus 1 for armour flagging the attribute, within 0..4.
  TLcfItemItem& mail = *db.LcfItem.Find(kMail);
  SetFlag(mail.AttribFlags, mail.AttribFlagCount, 2);
  // The rank is 2 without equipment, and the mail flagging the attribute makes it 3.
  EXPECT_EQ(alex.GetAttributeRank(2), 3);
  // There is no condition 9; the answer is the middle rank, not an error.
  EXPECT_EQ(alex.GetConditionRank(9), 2);
  EXPECT_FALSE(alex.HasWeaponAttribute(1));
  SetFlag(db.LcfItem.Find(kBow)->AttribFlags, db.LcfItem.Find(kBow)->AttribFlagCount, 1);
  // HasWeaponAttribute looks at both hands, HandHasAttribute just at the acting one, which is why
  // the latter turns false when the hand changes.
  EXPECT_TRUE(alex.HasWeaponAttribute(1));
  EXPECT_TRUE(alex.HandHasAttribute(1));
  alex.CurrentHand = 0;
  EXPECT_FALSE(alex.HandHasAttribute(1));
}

TEST_F(PlayerTest, BattleItemsAndCommands) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  party->AddItem(kPotion, 98);
  party->AddItem(kSkillRing, 99);
  party->AddItem(kSword, 2);
  // Put on without touching the inventory, which still has its 99 rings for the sum below.
  alex.SetEquipmentSlot(4, kSkillRing);
  // The answers below come from this list, so it has to be built again after the inventory or the
  // equipment changes.
  alex.BuildBattleItemList();
  EXPECT_EQ(alex.GetBattleItemId(0), kSword);
  // Just the two in the inventory: unlike the ring that invokes a skill, the worn sword is not
  // added.
  EXPECT_EQ(alex.GetBattleItemCount(0), 2);
  EXPECT_EQ(alex.GetBattleItemId(1), kSkillRing);
  EXPECT_EQ(alex.GetBattleItemCount(1), 99);  // 99 + the worn one, capped
  EXPECT_EQ(alex.GetBattleItemId(2), kPotion);
  EXPECT_EQ(alex.GetBattleItemId(3), 0);
  EXPECT_EQ(alex.GetBattleItemCount(-1), 0);

  // The hero has no commands of its own yet, so these are read from its database entry.
  db.LcfPlayer.Find(1)->BattleCommands = {1, 2, 3, -1, -1, -1, -1};
  EXPECT_EQ(alex.GetBattleCommand(2), 3);
  EXPECT_EQ(alex.GetBattleCommand(6), -1);
  // The first change copies the database's commands to the hero and turns its custom list on. The
  // new command goes in front of the closing 0.
  alex.ChangeBattleCommands(4, true);
  EXPECT_EQ(alex.CustomCommands, 1);
  EXPECT_EQ(alex.BattleCommands, (TBattleCommands{1, 2, 3, 4, 0, -1, -1}));
  alex.ChangeBattleCommands(2, true);  // already there
  alex.ChangeBattleCommands(6, true);  // beyond the battle settings' 5 commands
  EXPECT_EQ(alex.BattleCommands, (TBattleCommands{1, 2, 3, 4, 0, -1, -1}));
  alex.ChangeBattleCommands(2, false);
  EXPECT_EQ(alex.BattleCommands, (TBattleCommands{1, 3, 4, 0, -1, -1, -1}));
  alex.BattleCommands = {1, 2, 3, 4, 1, 2, 9};
  alex.ChangeBattleCommands(3, true);  // a full list of six stays as it is
  EXPECT_EQ(alex.BattleCommands, (TBattleCommands{1, 2, 3, 4, 1, 2, 9}));
  // Command 0 with false removes everything and leaves just the closing 0.
  alex.ChangeBattleCommands(0, false);
  EXPECT_EQ(alex.BattleCommands, (TBattleCommands{0, -1, -1, -1, -1, -1, -1}));
}

TEST_F(PlayerTest, StepConditionsHealHurtAndFlashOnce) {
  TLcfStatusItem& poison = *db.LcfStatus.Find(kPoison);
  // Field63 and Field64 are the step interval and the amount for HP, Field67 and Field68 those for
  // SP: poison takes 5 HP every 2 steps and 4 SP every 3.
  poison.Field63 = 2;
  poison.Field64 = 5;
  poison.Field67 = 3;
  poison.Field68 = 4;
  TLcfStatusItem& blind = *db.LcfStatus.Find(kBlind);
  blind.Field63 = 1;
  // Turns the change into healing, here 2 HP on every step.
  blind.Field45 = 1;
  blind.Field64 = 2;
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.Hp = 50;
  alex.Sp = 10;
  alex.SetCondition(kPoison, 1);
  alex.SetCondition(kBlind, 1);
  party->StepCount = 6;  // poison's HP and SP both, blind's heal
  alex.ApplyStepConditions();
  // Step 6 is a multiple of 1, 2 and 3, so all changes apply: 50 - 5 + 2 = 47.
  EXPECT_EQ(alex.Hp, 47);
  EXPECT_EQ(alex.Sp, 6);
  // One flash although both HP and SP were lost; healing alone on step 7 causes none.
  EXPECT_EQ(links.Calls, (std::vector<std::string>{"FlashScreen 31 10 10 20 6"}));
  links.Calls.clear();
  party->StepCount = 7;
  alex.ApplyStepConditions();
  EXPECT_EQ(alex.Hp, 49);
  EXPECT_TRUE(links.Calls.empty());
  // Step damage never kills.
  alex.Hp = 3;
  party->StepCount = 2;
  alex.SetCondition(kBlind, 0);
  alex.ApplyStepConditions();
  EXPECT_EQ(alex.Hp, 1);
}

// Auto battle and confusion against a fake troop, every random range checked.
class AutoBattleTest : public PlayerTest {
protected:
  // Builds the save data first, then enters the battle scene and hangs the fake troop into its
  // hooks.
  void StartBattle(int32_t enemies, int32_t hp = 100) {
    Start();
    save->LcfgSystem->SceneState = ssBattle;
    save->Hooks.Enemies = &roster;
    for (int32_t i = 0; i < enemies; ++i) {
      auto enemy = std::make_unique<test::TestBattler>(i + 1, player->Context);
      enemy->Hp = hp;
      enemy->MaxHp = hp;
      enemy->BaseDefense = 8;
      // The roster holds plain pointers, while troop owns the battlers and has to keep them alive
      // for the battle.
      roster.Enemies.push_back(enemy.get());
      troop.push_back(std::move(enemy));
    }
  }
  test::FakeEnemyRoster roster;
  std::vector<std::unique_ptr<test::TestBattler>> troop;
};

TEST_F(AutoBattleTest, ConfusionAttacksARandomMemberOfTheSideItsConditionNames) {
  StartBattle(3);
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.Hp = 10;
  alex.SetCondition(kCharm, 1);  // restriction 2: its foes
  // Expects one draw below 3, for the three enemies, and answers it with 2.
  fake.Random.Expect(3, 2);
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Kind, akBasic);
  EXPECT_EQ(alex.Action.Scope, tsOneEnemy);
  EXPECT_EQ(alex.Action.TargetIndex, 2);
  alex.SetCondition(kCharm, 0);
  alex.SetCondition(kConfusion, 1);  // restriction 3: its own side
  // The party has one member, so the range is 1 and the only target is index 0.
  fake.Random.Expect(1, 0);
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Scope, tsOneHero);
  EXPECT_EQ(alex.Action.TargetIndex, 0);
  // Nobody to hit: no action, no draw.
  alex.SetCondition(kConfusion, 0);
  alex.SetCondition(kCharm, 1);
  roster.Enemies.clear();
  // Remembered so that the check below can tell a refused action from one that drew a number and
  // then gave up.
  const size_t asked = fake.Random.Asked.size();
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Kind, akNone);
  EXPECT_EQ(fake.Random.Asked.size(), asked);
  alex.SetCondition(kSleep, 1);
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Kind, akNone);
}

TEST_F(AutoBattleTest, AttackWinsOverWeakerSkillsAndAimsAtTheBestTarget) {
  StartBattle(2, 100);
  TLcfgPlayerItem& alex = HeroOf(1);  // attack 22: damage 11 - 2 = 9 each
  // The list and its stored count are separate fields and must be changed together.
  alex.Skills.clear();
  alex.SkillCount = 0;
  troop[1]->Hp = 9;  // one blow kills it: rating 1.5
  // Rating of the troop: enemy 0 first living (9/100 x 1.5 + 0.5) x 1.5 + draw, enemy 1 1.5 x 1.5 + draw.
  fake.Random.Expect(100, 0);
  fake.Random.Expect(100, 0);
  // The fresh draws for the target.
  fake.Random.Expect(100, 99);
  // Enemy 0 reaches (9/100 x 1.5 + 0.5) x 1.5 = 0.95, or 1.94 with its draw of 99. Enemy 1 has 1.5
  // x 1.5 = 2.25 with a draw of 0, so the highest draw does not turn the choice.
  fake.Random.Expect(100, 0);
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Kind, akBasic);
  EXPECT_EQ(alex.Action.Scope, tsOneEnemy);
  EXPECT_EQ(alex.Action.TargetIndex, 1);  // 2.25 beats 0.95 + 0.99
  EXPECT_TRUE(fake.Random.Exhausted());
}

TEST_F(AutoBattleTest, ASkillRatedAboveTheAttackIsUsedOnTheTargetsOfItsScope) {
  StartBattle(2, 30);
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.Skills = {kFire, kHeal};
  alex.SkillCount = 2;
  alex.Sp = 21;
  // Strong enough to take all 30 HP in one cast, so the share of HP in the rating is a full 1.
  db.LcfSkill.Find(kFire)->BasePower = 400;
  // Fire: scope 0, 30 of 30 HP on each enemy: 1.5 - 5/21 x 0.25, enemy 0 x 1.5 + 0.5; the best
  // plus a draw. Heal: scope 3, nobody hurt: 0, no draw. Attack: two draws.
  fake.Random.Expect(100, 50);
  // The attack is rated even though a skill already has a rating. Fire gets about 1.44 x 1.5 + 0.5
  // = 2.66 before its draw, the attack on enemy 0 (9/30 x 1.5 + 0.5) x 1.5 = 1.43.
  fake.Random.Expect(100, 0);
  fake.Random.Expect(100, 0);
  alex.ChooseAutoAction();
  EXPECT_EQ(alex.Action.Kind, akSkill);
  EXPECT_EQ(alex.Action.SkillId, kFire);
  EXPECT_EQ(alex.Action.Scope, tsOneEnemy);
  EXPECT_EQ(alex.Action.TargetIndex, 0);
  EXPECT_TRUE(fake.Random.Exhausted());

  // Heal on the most hurt member: min(200, 109) / 110 - 4 / 21 x 0.125 against an attack that
  // cannot hurt: 0.75 for the first living enemy, 0 without a draw for the other.
  party->AddMember(2);
  HeroOf(2).Hp = 1;
  db.LcfSkill.Find(kHeal)->BasePower = 200;
  // Without an effect on HP, Fire rates nothing and asks for no draw, which leaves the order of
  // draws to Heal and the attack.
  db.LcfSkill.Find(kFire)->AffectHp = 0;
  for (auto& enemy : troop) enemy->BaseDefense = 9999;
  fake.Random.Expect(100, 0);  // heal's rating
  fake.Random.Expect(100, 0);  // attack on enemy 0
  alex.ChooseAutoAction();
  // Heal rates about 0.99 - 0.02 = 0.97 and beats the 0.75 of an attack that does no damage.
  EXPECT_TRUE(fake.Random.Exhausted());
  EXPECT_EQ(alex.Action.SkillId, kHeal);
  EXPECT_EQ(alex.Action.Scope, tsOneHero);
  EXPECT_EQ(alex.Action.TargetIndex, 1);
}

// Chunk 108.

std::vector<uint8_t> SavedPlayer(const TLcfgPlayer& player) {
  // Tests compare these bytes as a whole, which also covers stored values that no getter shows.
  TMemoryStream out;
  player.SaveToStream(out);
  return out.Bytes();
}

TEST_F(PlayerTest, HeroesRoundTripAndFollowTheDatabase) {
  Start();
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.SetName("Al");
  alex.SetCharSet("Other", 3, true);
  alex.GainLevels(6, false);
  alex.ChangeStatBonus(stMaxHp, -30);
  alex.AddCondition(kPoison);
  alex.ChangeBattleCommands(2, true);
  alex.Row = 1;
  // A hero with a class goes into the round trip too, because its commands and skills no longer
  // come from its database entry.
  HeroOf(2).ChangeClass(1, false, false, 0, 2);
  const std::vector<uint8_t> bytes = SavedPlayer(*player);

  TLcfgSaveData other(fake.Services, &links);
  // A stream is used up by one load, so each load below opens a new one over the same bytes.
  TSpanStream in(bytes);
  other.LcfgPlayer->LoadFromStream(in);
  EXPECT_EQ(SavedPlayer(*other.LcfgPlayer), bytes);
  TLcfgPlayerItem& copy = *other.LcfgPlayer->GetHero(1);
  EXPECT_EQ(copy.GetName(), "Al");
  EXPECT_EQ(copy.GetTitle(), "Knight");
  EXPECT_EQ(copy.GetCharSetTransparency(), 3);
  // Level 1 plus the six gained.
  EXPECT_EQ(copy.GetLevel(), 7);
  EXPECT_EQ(copy.GetCondition(kPoison), 1);
  EXPECT_EQ(copy.Row, 1);
  EXPECT_EQ(other.LcfgPlayer->GetHero(2)->ClassId, 1);

  // The database changed since: the title follows it, a hero it gained starts fresh, one it lost
  // is dropped.
  db.LcfPlayer.Find(1)->Title = "Lord";
  Hero("Dan");
  TSpanStream again(bytes);
  other.LcfgPlayer->LoadFromStream(again);
  EXPECT_EQ(other.LcfgPlayer->GetHero(1)->GetTitle(), "Lord");
  // The database decides how many heroes there are, not the three stored ones.
  EXPECT_EQ(other.LcfgPlayer->Count(), 4);
  EXPECT_EQ(other.LcfgPlayer->GetHero(4)->GetLevel(), 1);
  // Deleted from the end, so that the numbers of the remaining heroes do not move.
  db.LcfPlayer.Delete(4);
  db.LcfPlayer.Delete(3);
  TSpanStream third(bytes);
  other.LcfgPlayer->LoadFromStream(third);
  EXPECT_EQ(other.LcfgPlayer->Count(), 2);
  EXPECT_THROW(other.LcfgPlayer->GetHero(3), Exception);
  // GetHeroAt counts from 0, so with two heroes index 2 is the first invalid one, as number 3 is
  // for GetHero.
  EXPECT_THROW(other.LcfgPlayer->GetHeroAt(2), Exception);
}

// A chunk list from (id, body) pairs.
std::vector<uint8_t> ChunkList(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& chunks) {
  TMemoryStream out;
  for (const auto& [id, body] : chunks) {
    // Each chunk is its id, the size of its body and the body itself. The sizes come from the
    // bodies, so the count chunks 51 and 81 can disagree with their data without breaking the
    // list.
    WriteVarInt(out, static_cast<uint32_t>(id), false);
    WriteVarInt(out, static_cast<uint32_t>(body.size()), false);
    out.Write(body.data(), body.size());
  }
  // An id of 0 ends the list.
  WriteVarInt(out, 0, false);
  return out.Bytes();
}

std::vector<uint8_t> IntBody(int32_t value) {
  TMemoryStream out;
  // The cast lets negative numbers through as large unsigned ones: -7 is written as 4294967289.
  WriteVarInt(out, static_cast<uint32_t>(value), false);
  return out.Bytes();
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  // The low byte goes first: 999 is 0x03E7 and becomes E7 03.
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

// One hero's chunk list inside a catalog of one.
std::vector<uint8_t> Catalog(int32_t id, const std::vector<uint8_t>& chunks) {
  TMemoryStream out;
  // A count of one, then the hero's number and its chunks, with no size in front of the entry.
  WriteVarInt(out, 1, false);
  WriteVarInt(out, static_cast<uint32_t>(id), false);
  out.Write(chunks.data(), chunks.size());
  return out.Bytes();
}

TEST_F(PlayerTest, LoadedValuesAreBroughtIntoRange) {
  Start();
  const std::vector<uint8_t> bytes = Catalog(
      1, ChunkList({
             {31, IntBody(250)},
             {32, IntBody(-7)},
             {33, IntBody(50000)},
             {41, IntBody(kMin)},
             {51, IntBody(9)},                                 // more than the block holds
             {52, Words({kHeal, 77, kFire, kHeal, 0})},        // unsorted, unknown, repeated
             {61, Words({kSword, 999, kMail, 0, 0})},          // a missing item
             {71, IntBody(kMax)},
             {72, IntBody(-5)},
             {81, IntBody(2)},                                 // fewer than the block holds
             {82, Words({0, 1, 1, 1, 1, 1, 1, 1, 1})},
         }));
  TSpanStream in(bytes);
  player->LoadFromStream(in);
  TLcfgPlayerItem& alex = HeroOf(1);
  // The level of 250 is held to 99 and the experience of -7 to 0, each by itself; the load does
  // not make the two agree.
  EXPECT_EQ(alex.GetLevel(), 99);
  EXPECT_EQ(alex.GetExp(), 0);
  EXPECT_EQ(alex.MaxHpBonus, 9999);
  EXPECT_EQ(alex.AttackBonus, -999);
  // Unknown skill 77, the repeated Heal and the 0 are dropped and the rest is sorted, leaving two
  // although the stored count says 9.
  EXPECT_EQ(alex.Skills, (std::vector<uint16_t>{kFire, kHeal}));
  EXPECT_EQ(alex.SkillCount, 2);
  EXPECT_EQ(alex.Equipment, (std::array<uint16_t, 5>{kSword, 0, kMail, 0, 0}));
  // The maximum already includes the loaded level and bonus, so the stored HP can be held to it
  // only after both are known.
  EXPECT_EQ(alex.Hp, alex.GetMaxHp());
  EXPECT_EQ(alex.Sp, 0);
  // The stored count of 2 wins over the nine words in the block. The first word, Death, is 0, so
  // the hero is alive.
  EXPECT_EQ(alex.Conditions, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(alex.ConditionCount, 2);
  // Heroes the file lacks keep their reset values.
  EXPECT_EQ(HeroOf(2).Equipment[0], kGreatAxe);
  // Conditions past the catalog are cut.
  const std::vector<uint8_t> many = Catalog(1, ChunkList({{81, IntBody(9)}, {82, Words({1, 1, 1, 1, 1, 1, 1, 1, 1})}}));
  TSpanStream in2(many);
  player->LoadFromStream(in2);
  // Nine conditions are stored and counted, but the catalog has six.
  EXPECT_EQ(HeroOf(1).ConditionCount, 6);
}

TEST_F(PlayerTest, ABodyCutAtEveryByteFailsCleanly) {
  Start();
  HeroOf(1).GainLevels(3, false);
  HeroOf(2).SetName("Bee");
  const std::vector<uint8_t> bytes = SavedPlayer(*player);
  player->ResetHeroes();
  // What a failed load must leave behind: the heroes of a new game, with nothing taken over from
  // the part that was read.
  const std::vector<uint8_t> fresh = SavedPlayer(*player);
  // The full length is left out, since that load would succeed.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    TSpanStream in(part);
    bool failed = false;
    try {
      player->LoadFromStream(in);
    } catch (const EReadError&) {
      failed = true;
    }
    ASSERT_TRUE(failed) << cut;
    ASSERT_EQ(SavedPlayer(*player), fresh) << cut;
  }
}

// Seeds of the save-chunk fuzz target (first byte 4: the heroes), from a played and a new game.
TEST_F(PlayerTest, DISABLED_WriteFuzzSeeds) {
  // The prefix DISABLED_ keeps Google Test from running this unless disabled tests are asked for,
  // which matters because it writes into the source folder.
  Start();
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "live_chunks";
  const auto write = [&folder](const char* name, const std::vector<uint8_t>& body) {
    // The leading 4 tells the fuzz target which chunk the bytes behind it are.
    std::vector<uint8_t> bytes{4};
    bytes.insert(bytes.end(), body.begin(), body.end());
    test::WriteFileBytes(folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  // Written before anything is changed, so that this seed holds the heroes of a new game.
  write("new-heroes", SavedPlayer(*player));
  TLcfgPlayerItem& alex = HeroOf(1);
  alex.SetName("Al");
  alex.SetFace("Other", 5);
  alex.GainLevels(8, false);
  alex.AddCondition(kPoison);
  alex.ChangeBattleCommands(3, true);
  alex.Row = 1;
  HeroOf(2).ChangeClass(1, false, false, 0, 2);
  HeroOf(3).ChangeStatBonus(stAgility, -40);
  write("played-heroes", SavedPlayer(*player));
}

}  // namespace
}  // namespace kestrel
