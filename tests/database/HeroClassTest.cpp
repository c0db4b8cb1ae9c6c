/*
 * Checks the hero and job class records: stored bytes, defaults, lookups of stats, experience,
 * equipment, battle commands and ranks, and the list trimming done on save and copy. Both record
 * types have curves, learned skills, ranks and commands, so several tests run them side by side. A
 * rank list keeps its count apart from its block; loading reconciles the two, and saving cuts them
 * to the limits the record was given. Field lookups out of range give a neutral answer (0, -1 or
 * 2), whereas catalog lookups of an unknown ID throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/IdLists.h"
#include "database/LD_Job.h"
#include "database/LD_Player.h"
#include "platform/Exception.h"
#include "platform/Random.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::RepeatHex;
using test::SavedHex;

// The stored default curves: max HP 1, max SP 0, then four stats of 1, 99 levels each.
const std::string kDefaultCurves = RepeatHex("01 00", 99) + RepeatHex("00 00", 99) + RepeatHex("01 00", 4 * 99);

TEST(HeroClass, DefaultRecordsAndGoldenBytes) {
  TLcfJobItem job(1);
  // 89 24 is 9 x 128 + 36 = 1188 bytes: 6 stats x 99 levels x 2 bytes. Chunk 50 holds seven 4-byte
  // commands. A new job has -1 in the first six and 0 in the seventh, so four of the last five
  // zeros are that command and the fifth closes the record. A new hero has -1 in all seven and
  // also writes five 2-byte equipment slots in chunk 33.
  EXPECT_EQ(SavedHex(job),
            Hex("1F 89 24 " + kDefaultCurves + "3F 01 00 48 00 4A 00 50 1C " + RepeatHex("FF", 24) + "00 00 00 00 00"));
  TLcfPlayerItem hero(1);
  EXPECT_EQ(SavedHex(hero), Hex("1F 89 24 " + kDefaultCurves + "33 0A " + RepeatHex("00", 10) +
                                "3F 01 00 48 00 4A 00 50 1C " + RepeatHex("FF", 28) + "00"));

  hero.Name = "Alex";
  hero.InitialLevel = 5;
  hero.CriticalEnabled = 0;
  hero.ClassID = 2;
  TLcfPlayerLearningItem* learned = hero.Skills.AddNext();
  learned->Level = 3;
  learned->SkillID = 7;
  hero.ConditionRankCount = 2;
  hero.ConditionRanks = {0, 4};
  hero.SetInitialEquip(0, 300);
  hero.BattleCommands = {1, 2, 3, 4, 5, 6, 7};
  const std::string golden =
      "01 04 41 6C 65 78 07 01 05 09 01 00 1F 89 24 " + kDefaultCurves +
      "33 0A 2C 01 00 00 00 00 00 00 00 00 "
      "39 01 02 3F 09 01 01 01 01 03 02 01 07 00 "
      "47 01 02 48 02 00 04 4A 00 "
      "50 1C 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 "
      "00";
  EXPECT_EQ(SavedHex(hero), Hex(golden));
  TLcfPlayerItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Name, "Alex");
  EXPECT_EQ(loaded.InitialLevel, 5);
  // Maximum level and critical chance have no chunk in the golden bytes, because they still stood
  // at their defaults when the hero was saved.
  EXPECT_EQ(loaded.MaxLevel, 99);
  EXPECT_EQ(loaded.CriticalEnabled, 0);
  EXPECT_EQ(loaded.CriticalChance, 30);
  EXPECT_EQ(loaded.Skills.Items(0)->SkillID, 7);
  EXPECT_EQ(loaded.GetConditionRank(2), 4);
  EXPECT_EQ(loaded.GetInitialEquip(0), 300);
  EXPECT_EQ(loaded.BattleCommands[6], 7);  // the seventh is kept
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(HeroClass, InitialValuesOfAbsentChunks) {
  TLcfPlayerItem hero(1);
  // Only the name is stored, so the values checked below come from the defaults.
  LoadHex(hero, "01 01 41 00");
  for (int level = 1; level <= 99; ++level) {
    EXPECT_EQ(hero.GetParam(0, level), 1);
    EXPECT_EQ(hero.GetParam(1, level), 0);
    for (int stat = 2; stat < 6; ++stat) EXPECT_EQ(hero.GetParam(stat, level), 1);
  }
  EXPECT_EQ(hero.Field56, 1);
  EXPECT_EQ(hero.Field59, 220);
  EXPECT_EQ(hero.Field60, 120);
  EXPECT_EQ(hero.Field62, 1);
  EXPECT_EQ(hero.ExpBase, 300);
  EXPECT_EQ(hero.ExpIncrease, 300);
  for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(hero.BattleCommands[slot], -1);
  TLcfJobItem job(1);
  EXPECT_EQ(job.BattleCommands, (TBattleCommands{-1, -1, -1, -1, -1, -1, 0}));
  EXPECT_EQ(job.Field62, 1);
  TLcfJobLearningItem learning(1);
  EXPECT_EQ(learning.Level, 1);
  EXPECT_EQ(learning.SkillID, 1);
  EXPECT_EQ(SavedHex(learning), Hex("00"));
}

TEST(HeroClass, StatCurveLookups) {
  TLcfJobItem job(1);
  // The curves are one flat array with 99 values per stat: stat 2 at level 50 is element 2 x 99 +
  // 49 = 247. The level needs its own range check, since stat 0 at level 100 would otherwise read
  // element 99, the first value of stat 1.
  for (int stat = 0; stat < 6; ++stat) {
    for (int level = 1; level <= 99; ++level)
      job.StatCurves[stat * 99 + level - 1] = static_cast<uint16_t>(stat * 1000 + level);
  }
  job.StatCurves[0] = 65535;  // unsigned 16-bit values
  const struct {
    int32_t stat, level, value;
  } cases[] = {{0, 1, 65535},
               {0, 2, 2},
               {1, 1, 1001},
               {5, 99, 5099},
               {2, 50, 2050},
               {-1, 1, 0},
               {6, 1, 0},
               {0, 0, 0},
               {0, 100, 0},
               {5, -1, 0},
               {INT32_MIN, INT32_MIN, 0}};
  for (const auto& c : cases) EXPECT_EQ(job.GetParam(c.stat, c.level), c.value) << c.stat << "/" << c.level;
}

TEST(HeroClass, ExperienceFormulaAtItsExtremes) {
  // The total is (base + correction) x (level - 1) + increase x level x (level - 1) / 2; for 300,
  // 300, 10 at level 3 that is 310 x 2 + 300 x 3 = 1520. A total above 9999999 becomes 10000000. A
  // cap reached at an earlier step stays: base 5000001 with increase -1 gives 10000001 at the step
  // for level 2, although the step for level 3 gives 9999999.
  const struct {
    int32_t base, increase, correction, level, total;
  } cases[] = {
      {300, 300, 0, 1, 0},
      {300, 300, 0, 0, 0},
      {300, 300, 0, INT32_MIN, 0},
      {300, 300, 0, 2, 600},
      {300, 300, 0, 3, 1500},
      {300, 300, 10, 3, 1520},
      {10, 7, 0, 4, 30 + 7 * 6},           // increase x 3 x 4 / 2
      {300, 300, 0, 99, 29400 + 1455300},  // 98 x 300 + 300 x 98 x 99 / 2
      {9999999, 0, 0, 2, 9999999},         // the cap is above 9999999
      {10000000, 0, 0, 2, 10000000},
      {10000001, 0, 0, 2, 10000000},
      {INT32_MAX, INT32_MAX, INT32_MAX, 99, 10000000},
      {0, INT32_MAX, 0, INT32_MAX, 10000000},  // about 2^92 before the cap: no wrap
      {INT32_MAX, 0, INT32_MIN, 2, -1},        // terms that cancel
      {-300, 0, 0, 2, -300},
      {0, INT32_MIN, 0, INT32_MAX, INT32_MIN},  // a negative total saturates
      {INT32_MIN, 0, INT32_MIN, 3, INT32_MIN},
      // A negative increase: an early step passes the cap and the last falls back under it.
      {5000001, -1, 0, 3, 10000000},
      {7513095, -1223480, -184996, 18, 10000000},
      {5000000, -1, 0, 3, 9999997},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExperienceForLevel(c.base, c.increase, c.correction, c.level), c.total)
        << c.base << " " << c.increase << " " << c.correction << " L" << c.level;
  }
  TLcfPlayerItem hero(1);
  EXPECT_EQ(hero.ExpForLevel(2), 600);
  EXPECT_EQ(hero.ExpForLevel(3), 1500);
  TLcfJobItem job(1);
  job.ExpCorrection = 5;
  EXPECT_EQ(job.ExpForLevel(2), 605);
}

// The steps as written: a running sum, each value rounded from real arithmetic, the first over the
// cap deciding.
int64_t ExperienceBySteps(int32_t base, int32_t increase, int32_t correction, int32_t level) {
  if (level < 2) return 0;
  // d comes from the final level and stays fixed; only sum changes with i. An early step therefore
  // already counts the full base and correction, which lets it pass the cap before a negative
  // increase pulls the value down.
  const double d = level - 1;
  double sum = 0;
  double value = 0;
  for (int32_t i = 2; i <= level; ++i) {
    sum += static_cast<double>(i - 1) * increase;
    value = std::nearbyint(base * d + sum + correction * d);
    if (value > 9999999) return 10000000;
  }
  return static_cast<int64_t>(value);
}

TEST(HeroClass, ExperienceFormulaMatchesItsStepsOverEveryLevel) {
  SeededRandom random(2718);
  auto draw = [&](int32_t low, int32_t high) { return low + random.Random(high - low + 1); };
  for (int round = 0; round < 400; ++round) {
    const int32_t base = draw(-2000000, 12000000);
    // One round in four keeps the full increase. The others divide it by 1000, to at most 3000
    // either way, so that more totals land between the two bounds.
    const int32_t increase = draw(-3000000, 3000000) / (round % 4 == 0 ? 1 : 1000);
    const int32_t correction = draw(-500000, 500000);
    for (int32_t level = 0; level <= 99; ++level) {
      // The step version has no lower bound, so it is added here: an increase of -3000000 at level
      // 99 contributes -3000000 x 4851, far below INT32_MIN.
      const int64_t expected = std::max<int64_t>(ExperienceBySteps(base, increase, correction, level), INT32_MIN);
      ASSERT_EQ(ExperienceForLevel(base, increase, correction, level), expected)
          << base << " " << increase << " " << correction << " L" << level;
    }
  }
}

TEST(HeroClass, BattleCommandSlots) {
  TLcfPlayerItem hero(1);
  TLcfJobItem job(1);
  hero.BattleCommands = {10, 11, 12, 13, 14, 15, 16};
  job.BattleCommands = {20, 21, 22, 23, 24, 25, 26};
  // The arrays store seven commands but the lookup answers for the first six only: index 6 gives
  // -1 although 16 and 26 are stored there.
  const struct {
    int32_t index, hero, job;
  } cases[] = {{0, 10, 20},  {5, 15, 25},         {6, -1, -1},        {7, -1, -1},
               {-1, -1, -1}, {INT32_MIN, -1, -1}, {INT32_MAX, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(hero.GetBattleCommand(c.index), c.hero) << c.index;
    EXPECT_EQ(job.GetBattleCommand(c.index), c.job) << c.index;
  }
}

TEST(HeroClass, InitialEquipmentSlots) {
  TLcfPlayerItem hero(1);
  hero.SetInitialEquip(4, 9);
  hero.SetInitialEquip(5, 8);   // ignored
  hero.SetInitialEquip(-1, 8);  // ignored
  // Slots are 16 bits wide, so 70000 is stored as 70000 - 65536 = 4464.
  hero.SetInitialEquip(1, 70000);
  EXPECT_EQ(hero.InitialEquipment, (std::array<uint16_t, 5>{0, 70000 & 0xFFFF, 0, 0, 9}));
  EXPECT_EQ(hero.GetInitialEquip(4), 9);
  EXPECT_EQ(hero.GetInitialEquip(5), 0);
  EXPECT_EQ(hero.GetInitialEquip(-1), 0);
}

TEST(HeroClass, RankListsAnswerTwoOutsideAndNeverReadPastTheBlock) {
  TLcfPlayerItem hero(1);
  // Condition ranks: the count claims 5, the block holds 3; attribute ranks: a count without a block.
  LoadHex(hero, "47 01 05 48 03 00 01 04 49 01 03 00");
  // Loading lowers the count to the bytes present, so ID 4 gets the neutral 2 instead of a read
  // past the block. IDs start at 1, which makes ID 3 the last byte, 04.
  EXPECT_EQ(hero.ConditionRankCount, 3);
  EXPECT_EQ(hero.AttribRankCount, 0);
  const struct {
    int32_t id, condition, attribute;
  } cases[] = {{1, 0, 2}, {2, 1, 2},  {3, 4, 2},         {4, 2, 2},        {5, 2, 2},
               {0, 2, 2}, {-1, 2, 2}, {INT32_MIN, 2, 2}, {INT32_MAX, 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(hero.GetConditionRank(c.id), c.condition) << c.id;
    EXPECT_EQ(hero.GetAttribRank(c.id), c.attribute) << c.id;
  }
  TLcfJobItem job(1);
  LoadHex(job, "49 01 01 4A 02 03 00 00");  // a count below the block: the count rules
  // The block's second byte is 0, but with a count of 1 it is outside the list, so ID 2 gets the
  // neutral 2.
  EXPECT_EQ(job.GetAttribRank(1), 3);
  EXPECT_EQ(job.GetAttribRank(2), 2);
  EXPECT_EQ(job.GetConditionRank(1), 2);
}

TEST(HeroClass, RankListsAreTrimmedWhenSaved) {
  TLcfJobItem job(1);
  job.ConditionRankCount = 5;
  job.ConditionRanks = {2, 0, 2, 2, 2};
  job.AttribRankCount = 3;
  job.AttribRanks = {4, 2, 1};
  // Without limits only trailing neutral entries go.
  job.TrimIdLists(-1, -1);
  // The 2 in front stays, because an entry's place is its ID: dropping it would move the 0 from
  // condition 2 to condition 1.
  EXPECT_EQ(job.ConditionRanks, (std::vector<uint8_t>{2, 0}));
  EXPECT_EQ(job.ConditionRankCount, 2);
  EXPECT_EQ(job.AttribRanks, (std::vector<uint8_t>{4, 2, 1}));
  // Never longer than the number of conditions or attributes.
  job.TrimIdLists(1, 2);
  // The cut comes before the trim: {2, 0} shortens to {2}, whose only entry is neutral and goes as
  // well. Likewise {4, 2, 1} becomes {4, 2} and then {4}.
  EXPECT_EQ(job.ConditionRankCount, 0);
  EXPECT_TRUE(job.ConditionRanks.empty());
  EXPECT_EQ(job.AttribRanks, (std::vector<uint8_t>{4}));
  EXPECT_EQ(job.AttribRankCount, 1);
}

TEST(HeroClass, SavingAndAssignTrimAgainstTheLimitsTheRecordReceives) {
  TFixedIdListLimits limits(2, 1);
  TLcfPlayerItem hero(1);
  hero.ConditionRankCount = 4;
  hero.ConditionRanks = {1, 3, 0, 0};
  hero.AttribRankCount = 2;
  hero.AttribRanks = {0, 0};

  TLcfPlayerItem copy(1);
  copy.Assign(hero);  // no limits: the whole lists
  EXPECT_EQ(copy.ConditionRanks, (std::vector<uint8_t>{1, 3, 0, 0}));
  EXPECT_EQ(copy.AttribRanks, (std::vector<uint8_t>{0, 0}));

  hero.IdListLimits = &limits;
  // The limits sit on the source, not on the copy, and decide how much arrives: two condition
  // ranks and one attribute rank. ID 3 then lies outside the copied list and answers 2 instead of
  // the source's 0.
  copy.Assign(hero);
  EXPECT_EQ(copy.ConditionRanks, (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(copy.ConditionRankCount, 2);
  EXPECT_EQ(copy.AttribRanks, (std::vector<uint8_t>{0}));
  EXPECT_EQ(copy.GetConditionRank(3), 2);
}

TEST(HeroClass, CatalogHandsItsLimitsToEveryItem) {
  TFixedIdListLimits limits(1, 0);
  TLcfJob jobs;
  jobs.Reset(2);
  // Items keep a pointer to the limits, not a copy, so the limits object has to stay alive for as
  // long as the items may use it.
  jobs.SetIdListLimits(&limits);
  TLcfJobItem* late = jobs.GetOrCreate(3);  // created after the limits were handed over
  for (int32_t id = 1; id <= 3; ++id) {
    jobs.Find(id)->ConditionRankCount = 2;
    jobs.Find(id)->ConditionRanks = {0, 0};
    jobs.Find(id)->AttribRankCount = 1;
    jobs.Find(id)->AttribRanks = {4};
  }
  TLcfJob copy;
  // The receiving catalog was given no limits, so the shortened lists show that the cut was made
  // while saving.
  test::RoundTrip(jobs, copy);
  ASSERT_EQ(copy.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Items(i)->ConditionRanks, (std::vector<uint8_t>{0})) << i;
    EXPECT_TRUE(copy.Items(i)->AttribRanks.empty()) << i;
  }
  EXPECT_EQ(late->IdListLimits, &limits);
}

TEST(IdLists, ResizeFillsNewEntriesWithTheNeutralValue) {
  std::vector<uint8_t> list{4, 4, 4};
  int32_t count = 1;  // the entries past the count are not part of the list
  // With a count of 1 only the first entry is content; the other two are overwritten with the fill
  // value 2 and do not come back as 4.
  ResizeIdList(list, count, 3, 2);
  EXPECT_EQ(list, (std::vector<uint8_t>{4, 2, 2}));
  EXPECT_EQ(count, 3);
  ResizeIdList(list, count, 1, 2);
  EXPECT_EQ(list, (std::vector<uint8_t>{4}));
  ResizeIdList(list, count, -5, 2);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(count, 0);
  count = 7;  // a count beyond the list
  // The list is empty whatever the count says, so both entries are new and take the fill value 1.
  ResizeIdList(list, count, 2, 1);
  EXPECT_EQ(list, (std::vector<uint8_t>{1, 1}));
}

TEST(HeroClass, LookupsByIdRaise) {
  TLcfPlayer heroes;
  TLcfJob jobs;
  // One record each, so ID 1 is the only valid one and ID 2 is the first past the end.
  heroes.Reset(1);
  jobs.Reset(1);
  EXPECT_EQ(heroes.GetByID(1)->ID, 1);
  EXPECT_EQ(jobs.GetByID(1)->ID, 1);
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { heroes.GetByID(2); }, "Event script referenced a hero that does not exist."},
      {[&] { heroes.GetByID(0); }, "Event script referenced a hero that does not exist."},
      {[&] { jobs.GetByID(-1); }, "Event script referenced a job class that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

}  // namespace
}  // namespace kestrel
