/*
 * Pins down the byte layout, defaults and lookups of enemy and troop records. A saved record is a
 * run of chunks, each holding a number, a size and that many bytes, and a 00 ends the run. Lists
 * nest the same form: a count, then for each item its ID, its chunks and a closing 00. The
 * round-trip tests set fields, compare the saved bytes with a golden string, load that string into
 * a new record and save it again, so a loss in either direction shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/IdLists.h"
#include "database/LD_MonGroup.h"
#include "database/LD_Monster.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(Enemy, DefaultsAndGoldenBytes) {
  TLcfMonsterItem enemy(1);
  for (int32_t stat : {enemy.MaxHp, enemy.MaxSp, enemy.Attack, enemy.Defense, enemy.Spirit, enemy.Agility}) {
    EXPECT_EQ(stat, 10);
  }
  EXPECT_EQ(enemy.Field14, 100);
  EXPECT_EQ(enemy.Field22, 30);
  ASSERT_EQ(enemy.Actions.Count(), 1);
  const TLcfMonsterActItem* act = enemy.Actions.Items(0);
  EXPECT_EQ(act->ID, 1);
  EXPECT_EQ(act->SkillID, 1);
  EXPECT_EQ(act->Field4, 1);
  EXPECT_EQ(act->Field8, 1);
  EXPECT_EQ(act->Field10, 1);
  EXPECT_EQ(act->Field12, 1);
  EXPECT_EQ(act->Rating, 50);
  // The rank blocks and the action list; the action writes its three one-byte blocks.
  EXPECT_EQ(SavedHex(enemy), Hex("20 00 22 00 2A 0C 01 01 01 01 00 02 01 00 05 01 00 00 00"));

  enemy.Name = "Slime";
  enemy.Graphic = "slime";
  // Only fields that differ from their defaults add a chunk, so Attack, still 10, is absent from
  // the golden bytes. MaxHp 300 becomes 82 2C, as 2 * 128 + 44, and Agility is written although it
  // is 0, because its default is 10.
  enemy.MaxHp = 300;
  enemy.Agility = 0;
  enemy.Field21 = 1;
  enemy.AttribRankCount = 2;
  enemy.AttribRanks = {0, 4};
  // The new action gets ID 2. Its bytes show the three blocks that are written even at 0, plus
  // chunks 03 and 0D for the changed skill and rating.
  TLcfMonsterActItem* spell = enemy.Actions.AddNext();
  spell->Kind = 1;
  spell->SkillID = 12;
  spell->Rating = 9;
  const std::string golden =
      "01 05 53 6C 69 6D 65 02 05 73 6C 69 6D 65 04 02 82 2C 09 01 00 15 01 01 "
      "20 00 21 01 02 22 02 00 04 "
      "2A 1D 02 01 01 01 00 02 01 00 05 01 00 00 02 01 01 01 02 01 00 03 01 0C 05 01 00 0D 01 09 00 "
      "00";
  EXPECT_EQ(SavedHex(enemy), Hex(golden));
  TLcfMonsterItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Actions.Items(1)->SkillID, 12);
  EXPECT_EQ(loaded.GetAttribRank(2), 4);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(Enemy, RanksOutsideTheListsAreOneForConditionsAndTwoForAttributes) {
  TLcfMonsterItem enemy(1);
  for (int32_t id : {-1, 0, 1, 5, INT32_MAX}) {
    EXPECT_EQ(enemy.GetConditionRank(id), 1) << id;
    EXPECT_EQ(enemy.GetAttribRank(id), 2) << id;
  }
  // IDs count from 1, so the block 03 00 gives condition 1 rank 3 and condition 2 rank 0. A stored
  // 0 is a real rank and must not fall back to the neutral value.
  LoadHex(enemy, "1F 01 06 20 02 03 00 21 01 01 22 01 04 00");
  EXPECT_EQ(enemy.ConditionRankCount, 2);  // the count claims 6, the block holds 2
  EXPECT_EQ(enemy.GetConditionRank(1), 3);
  EXPECT_EQ(enemy.GetConditionRank(2), 0);
  EXPECT_EQ(enemy.GetConditionRank(3), 1);
  EXPECT_EQ(enemy.GetAttribRank(1), 4);
  EXPECT_EQ(enemy.GetAttribRank(2), 2);
}

TEST(Enemy, RankListsAreTrimmedToTheirOwnNeutralValues) {
  TLcfMonsterItem enemy(1);
  enemy.ConditionRankCount = 4;
  enemy.ConditionRanks = {2, 1, 1, 1};  // 1 is neutral for conditions
  enemy.AttribRankCount = 4;
  enemy.AttribRanks = {1, 2, 2, 2};  // 2 for attributes
  TLcfMonsterItem copy(1);
  copy.Assign(enemy);
  // Trimming stops at the last rank that is not neutral. With the two neutral values swapped, both
  // lists would keep all four entries.
  EXPECT_EQ(copy.ConditionRanks, (std::vector<uint8_t>{2}));
  EXPECT_EQ(copy.AttribRanks, (std::vector<uint8_t>{1}));

  // Limits of zero cut both lists to nothing, so condition 1, stored as 2 in the source, reads as
  // the neutral 1 in the copy.
  TFixedIdListLimits none(0, 0);
  enemy.IdListLimits = &none;
  copy.Assign(enemy);
  EXPECT_EQ(copy.ConditionRankCount, 0);
  EXPECT_EQ(copy.AttribRankCount, 0);
  EXPECT_EQ(copy.GetConditionRank(1), 1);
}

TEST(Troop, DefaultsAndGoldenBytes) {
  TLcfMonGroupItem troop(1);
  ASSERT_EQ(troop.Pages.Count(), 1);
  const TLcfBattleEventPageItem* page = troop.Pages.Items(0);
  EXPECT_EQ(page->ID, 1);
  ASSERT_EQ(page->Lines.Count(), 1);
  EXPECT_TRUE(page->Lines.Lines(0)->IsEndOfScript());
  const TLcfBattleEventTrigger& trigger = page->Trigger;
  EXPECT_EQ(trigger.Flags, 0);
  EXPECT_EQ(trigger.SwitchA, 1);
  EXPECT_EQ(trigger.ExhaustionHigh, 100);
  EXPECT_EQ(trigger.EnemyRangeHigh, 100);
  EXPECT_EQ(trigger.HeroRangeHigh, 100);
  EXPECT_EQ(trigger.CommandID, 1);
  // Members, the terrain flags, and one page: its trigger (the two flag bytes) and the end line.
  EXPECT_EQ(SavedHex(troop), Hex("02 01 00 05 00 0B 13 01 01 02 05 01 02 00 00 00 0B 01 04 0C 04 00 00 00 00 00 00"));
}

TEST(Troop, MembersTerrainFlagsAndPagesRoundTrip) {
  TLcfMonGroupItem troop(1);
  troop.Name = "Two";
  TLcfMonGroupMonsterItem* first = troop.Members.AddNext();
  // 3, 100 and 120 appear as 03, 64 and 78 in the first member's chunks.
  first->MonsterID = 3;
  first->X = 100;
  first->Y = 120;
  TLcfMonGroupMonsterItem* second = troop.Members.AddNext();
  second->Hidden = 1;
  troop.TerrainFlagCount = 3;
  troop.TerrainFlags = {1, 0, 1};
  TLcfBattleEventPageItem* page = troop.Pages.Items(0);
  page->Trigger.Flags = TLcfBattleEventTrigger::kSwitchA | TLcfBattleEventTrigger::kHeroCommand;
  page->Trigger.SwitchA = 7;
  page->Trigger.CommandID = 300;
  const std::string golden =
      "01 03 54 77 6F "
      "02 11 02 01 01 01 03 02 01 64 03 01 78 00 02 04 01 01 00 "
      "04 01 03 05 03 01 00 01 "
      "0B 1A 01 01 02 0C 01 02 01 02 02 01 07 17 02 82 2C 00 0B 01 04 0C 04 00 00 00 00 00 "
      "00";
  EXPECT_EQ(SavedHex(troop), Hex(golden));

  TLcfMonGroupItem loaded(1);
  LoadHex(loaded, golden);
  ASSERT_EQ(loaded.Members.Count(), 2);
  EXPECT_EQ(loaded.Members.Items(0)->MonsterID, 3);
  // The second member's bytes hold no monster chunk, since its ID was left at the default of 1,
  // and loading must restore that default.
  EXPECT_EQ(loaded.Members.Items(1)->MonsterID, 1);
  EXPECT_EQ(loaded.Members.Items(1)->Hidden, 1);
  // The flag bytes are stored low byte first, so 01 02 reads as 0x0201.
  EXPECT_EQ(loaded.Pages.Find(1)->Trigger.Flags, 0x0201);
  EXPECT_EQ(loaded.Pages.Find(1)->Trigger.CommandID, 300);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(Troop, TerrainFlagIsTrueOutsideTheList) {
  TLcfMonGroupItem troop(1);
  // The list holds 0, 1, 0, 0 for terrains 1 to 4. Terrain 4 is therefore the last one read from
  // the list, and 5 the first to get the default of true.
  LoadHex(troop, "04 01 04 05 04 00 01 00 00 00");
  const struct {
    int32_t terrain;
    bool flag;
  } cases[] = {{1, false}, {2, true}, {4, false}, {5, true}, {9, true}, {0, true}, {-3, true}};
  for (const auto& c : cases) EXPECT_EQ(troop.GetTerrainFlag(c.terrain), c.flag) << c.terrain;
}

TEST(Troop, StoredPagesReplaceTheInitialPage) {
  TLcfMonGroupItem troop(1);
  // Here the chunk holds a single byte, the count 0. Loading it removes the page a new troop
  // starts with, so code that takes page 0 must check the count first.
  LoadHex(troop, "0B 01 00 00");  // an empty page list
  EXPECT_EQ(troop.Pages.Count(), 0);
  // A page whose script is two lines: a command with a text and a parameter, then the end line.
  LoadHex(troop, "0B 13 01 03 0B 01 0B 0C 0B 81 5C 00 01 41 01 05 00 00 00 00 00 00");
  ASSERT_EQ(troop.Pages.Count(), 1);
  // The stored page has ID 3 although it is the only one, so it is found by ID and not by
  // position.
  const TLcfBattleEventPageItem* page = troop.Pages.Find(3);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Lines.Count(), 2);
  // The code is stored as 81 5C, which is 1 * 128 + 92 = 220.
  EXPECT_EQ(page->Lines.Lines(0)->Code, 220);
  EXPECT_EQ(page->Lines.Lines(0)->Text, "A");
  EXPECT_EQ(page->Lines.Lines(0)->GetParam(0), 5);
}

TEST(EnemyTroop, LookupsByIdRaise) {
  TLcfMonster enemies;
  TLcfMonGroup troops;
  // Two records get the IDs 1 and 2, so the failing lookups below miss by one: 3 is just past the
  // end and 0 just before the start.
  enemies.Reset(2);
  troops.Reset(2);
  EXPECT_EQ(enemies.GetByID(2)->ID, 2);
  EXPECT_EQ(troops.GetByID(2)->ID, 2);
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { enemies.GetByID(3); }, "Event script referenced a monster that does not exist."},
      {[&] { troops.GetByID(0); }, "Event script referenced a monster group that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

}  // namespace
}  // namespace kestrel
