/*
 * Checks item and skill records: their defaults, their exact stored bytes, and the questions the
 * game asks of them. The golden tests save a fresh record, change some fields, compare the bytes
 * and load them into a new record that must save the same way. The others set a type or flag list
 * and check the answers, including IDs outside the list. Trimming of flag lists is tested through
 * a whole catalog, since the limits are set there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/IdLists.h"
#include "database/LD_Item.h"
#include "database/LD_Skill.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(Item, DefaultsAndGoldenBytes) {
  // The constructor has to give these values, because a field at its default may be left out of
  // the file and is then known from here alone.
  TLcfItemItem item(1);
  EXPECT_EQ(item.Uses, 1);
  EXPECT_EQ(item.Field17, 90);
  EXPECT_EQ(item.Field20, 1);
  EXPECT_EQ(item.SkillID, 1);
  EXPECT_EQ(item.Field55, 1);
  EXPECT_EQ(item.Field57, 1);
  EXPECT_EQ(item.Field69, -1);
  ASSERT_EQ(item.BattlerAnimations.Count(), 1);
  EXPECT_EQ(item.BattlerAnimations.Items(0)->ID, 1);
  EXPECT_EQ(item.BattlerAnimations.Items(0)->Field13, 1);
  EXPECT_EQ(item.BattlerAnimations.Items(0)->Field14, 3);
  // The one-byte blocks, the flag lists and the battler animations are always written.
  EXPECT_EQ(SavedHex(item), Hex("03 01 00 0F 01 00 1F 01 00 33 01 00 3E 00 40 00 42 00 46 03 01 01 00 49 00 00"));

  item.Name = "Sword";
  item.Type = 1;
  // The default is 1, so 0 has to be written, as 06 01 00. Leaving out zeros would bring the item
  // back with one use. Field69 below is the same case, with a default of -1.
  item.Uses = 0;
  item.AttackBonus = 12;
  item.TwoHanded = 1;
  item.Field69 = 0;
  // The count is a separate field with its own chunk, so it is set along with the list.
  item.HeroFlagCount = 2;
  item.HeroFlags = {1, 0};
  item.BattlerAnimations.Items(0)->Field2 = 4;
  const std::string golden =
      "01 05 53 77 6F 72 64 03 01 01 06 01 00 0B 01 0C 0F 01 01 1F 01 00 33 01 00 "
      "3D 01 02 3E 02 01 00 40 00 42 00 45 01 00 46 06 01 01 02 01 04 00 49 00 00";
  EXPECT_EQ(SavedHex(item), Hex(golden));
  TLcfItemItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_TRUE(loaded.IsTwoHanded());
  EXPECT_EQ(loaded.Uses, 0);
  // Flags are numbered from 1, so hero 2 reads the second byte of 01 00.
  EXPECT_FALSE(loaded.IsUsableByHero(2));
  EXPECT_EQ(loaded.BattlerAnimations.GetByID(1)->Field2, 4);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(Item, TypeDecidesSlotWeaponAndArmour) {
  const struct {
    // Types 1 to 5 map to the slot one below them, and the rest have none. The type is one byte,
    // so 255 tests its upper end and must not pass as negative.
    uint8_t type;
    int32_t slot;
    bool weapon, armour;
  } cases[] = {{0, -1, false, false},  {1, 0, true, false},    {2, 1, false, true},   {3, 2, false, true},
               {4, 3, false, true},    {5, 4, false, true},    {6, -1, false, false}, {9, -1, false, false},
               {10, -1, false, false}, {255, -1, false, false}};
  for (const auto& c : cases) {
    TLcfItemItem item(1);
    item.Type = c.type;
    item.TwoHanded = 1;
    EXPECT_EQ(item.GetEquipSlot(), c.slot) << int(c.type);
    EXPECT_EQ(item.IsWeapon(), c.weapon) << int(c.type);
    EXPECT_EQ(item.IsArmor(), c.armour) << int(c.type);
    EXPECT_EQ(item.IsTwoHanded(), c.weapon) << int(c.type);  // two-handed only as a weapon
  }
  TLcfItemItem sword(1);
  sword.Type = 1;
  sword.TwoHanded = 2;  // only 1 means both hands
  EXPECT_FALSE(sword.IsTwoHanded());
}

TEST(Item, FlagListsAnswerTheirNeutralValueOutside) {
  TLcfItemItem item(1);
  // Four hero flags; condition flags whose count claims more than the block; two class flags.
  LoadHex(item, "3D 01 04 3E 04 00 01 00 01 3F 01 09 40 02 01 00 48 01 02 49 02 00 00 00");
  const struct {
    int32_t id;
    bool hero, job, condition, attribute;
  } cases[] = {
      {1, false, false, true, false},        {2, true, false, false, false}, {4, true, true, false, false},
      {7, true, true, false, false},         {0, true, true, false, false},  {-1, true, true, false, false},
      {INT32_MAX, true, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item.IsUsableByHero(c.id), c.hero) << c.id;
    EXPECT_EQ(item.IsUsableByJob(c.id), c.job) << c.id;
    EXPECT_EQ(item.GetConditionFlag(c.id), c.condition) << c.id;
    EXPECT_EQ(item.GetAttribFlag(c.id), c.attribute) << c.id;
  }
  // The file claimed 9 flags for a block of 2 bytes, and loading cuts the count down to the bytes
  // present.
  EXPECT_EQ(item.ConditionFlagCount, 2);
}

TEST(Item, ConditionAndAttributeFlagsAreTrimmedWhenSaved) {
  // Allows three conditions and no attributes. The catalog is given its address, so it is declared
  // before the catalog.
  TFixedIdListLimits limits(3, 0);
  TLcfItem items;
  items.SetIdListLimits(&limits);
  TLcfItemItem* item = items.GetOrCreate(1);
  item->HeroFlagCount = 3;
  item->HeroFlags = {1, 0, 0};  // hero and class lists are kept whole
  item->ConditionFlagCount = 5;
  // Saving first cuts this to the limit, 0 1 0, and then drops the zeros at the end, leaving 0 1.
  // The other order would keep 0 1 0, because the 1 in fourth place protects the zero before it.
  item->ConditionFlags = {0, 1, 0, 1, 0};
  item->AttribFlagCount = 1;
  item->AttribFlags = {1};
  // This catalog gets no limits, so the shorter lists it loads were already shortened when saved.
  TLcfItem copy;
  test::RoundTrip(items, copy);
  const TLcfItemItem* loaded = copy.GetByID(1);
  EXPECT_EQ(loaded->HeroFlags, (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_EQ(loaded->ConditionFlags, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(loaded->ConditionFlagCount, 2);
  EXPECT_TRUE(loaded->AttribFlags.empty());
  EXPECT_EQ(loaded->AttribFlagCount, 0);
}

TEST(Skill, DefaultsAndGoldenBytes) {
  TLcfSkillItem skill(1);
  EXPECT_EQ(skill.Field13, 1);
  EXPECT_EQ(skill.Field14, 1);
  EXPECT_EQ(skill.Field18, 1);
  EXPECT_EQ(skill.SpiritInfluence, 3);
  EXPECT_EQ(skill.Variance, 4);
  EXPECT_EQ(skill.HitRate, 100);
  EXPECT_EQ(skill.Field49, -1);
  EXPECT_EQ(skill.Sound.Name, "(OFF)");
  EXPECT_EQ(skill.BattlerAnimations.Count(), 1);
  EXPECT_EQ(SavedHex(skill), Hex("08 01 00 0C 01 00 10 08 01 05 28 4F 46 46 29 00 2A 00 2C 00 32 03 01 01 00 00"));

  skill.Name = "Heal";
  skill.Type = 0;
  skill.SpCost = 5;
  skill.Scope = 2;
  skill.Sound.Name = "Up";
  skill.Sound.Volume = 80;
  // 200 does not fit in seven bits and is stored as 81 48, which is 1 * 128 + 72.
  skill.BasePower = 200;
  skill.AffectHp = 1;
  skill.ConditionFlagCount = 1;
  skill.ConditionFlags = {1};
  // An empty list is still written, as 32 01 00 with a count of 0. Without that chunk, the load
  // could not tell it from a list left at its default of one entry.
  skill.BattlerAnimations.Clear();
  const std::string golden =
      "01 04 48 65 61 6C 08 01 00 0B 01 05 0C 01 02 10 08 01 02 55 70 03 01 50 00 "
      "18 02 81 48 1F 01 01 29 01 01 2A 01 01 2C 00 32 01 00 00";
  EXPECT_EQ(SavedHex(skill), Hex(golden));
  TLcfSkillItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Sound.Name, "Up");
  EXPECT_EQ(loaded.Sound.Volume, 80);
  // Tempo was not changed and is not among the sound's bytes, so it comes back as its default.
  EXPECT_EQ(loaded.Sound.Tempo, 100);
  EXPECT_TRUE(loaded.GetConditionFlag(1));
  EXPECT_FALSE(loaded.GetConditionFlag(2));
  EXPECT_EQ(loaded.BattlerAnimations.Count(), 0);  // a stored empty list stays empty
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(Skill, NormalSkillsByType) {
  const struct {
    uint8_t type;
    bool normal;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {200, true}};
  for (const auto& c : cases) {
    TLcfSkillItem skill(1);
    skill.Type = c.type;
    EXPECT_EQ(skill.IsNormal(), c.normal) << int(c.type);
  }
}

TEST(SkillItem, LookupsByIdRaise) {
  TLcfSkill skills;
  TLcfItem items;
  // Gives each catalog one entry, with ID 1, so 0 and 2 are the nearest IDs on either side that
  // must raise.
  skills.Reset(1);
  items.Reset(1);
  EXPECT_EQ(skills.GetByID(1)->ID, 1);
  EXPECT_EQ(items.GetByID(1)->ID, 1);
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { skills.GetByID(0); }, "Event script referenced a skill that does not exist."},
      {[&] { items.GetByID(2); }, "Event script referenced an item that does not exist."},
      {[&] { items.GetByID(1)->BattlerAnimations.GetByID(2); },
       "Event script referenced a battle animation that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

}  // namespace
}  // namespace kestrel
