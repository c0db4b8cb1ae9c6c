/*
 * Covers the terrain, attribute and condition records with exact stored bytes, then the lookups by
 * ID in their lists. The chunk rules differ from field to field: some values are stored even at
 * their defaults, others are left out. Conditions need the most care, since the item with ID 1
 * starts from other values than the rest, while the writer applies one set of omission rules to
 * both IDs tested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/LD_Attrib.h"
#include "database/LD_Ground.h"
#include "database/LD_Status.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(Terrain, DefaultsAndGoldenBytes) {
  TLcfGroundItem ground(1);
  EXPECT_EQ(ground.Field3, 100);
  EXPECT_EQ(ground.Field7, 1);
  EXPECT_EQ(ground.Field9, 1);
  EXPECT_EQ(ground.Field41, 15);
  EXPECT_EQ(ground.Field42, 10);
  EXPECT_EQ(ground.Field43, 10);
  EXPECT_EQ(ground.Field44, 5);
  EXPECT_EQ(ground.Field46, 120);
  EXPECT_EQ(ground.Field47, 392);
  EXPECT_EQ(ground.Field48, 16000);
  EXPECT_EQ(ground.StepSound.Name, "(OFF)");
  // Chunk 11 is stored although it is 0, and chunk 15 holds the whole step sound as a nested
  // record.
  EXPECT_EQ(SavedHex(ground), Hex("0B 01 00 0F 08 01 05 28 4F 46 46 29 00 00"));

  ground.Name = "Lava";
  ground.StepDamage = 25;
  ground.Field7 = 0;
  ground.StepSound.Name = "";
  ground.Field48 = 24000;
  // Field7 is stored as 0 because its default is 1. An empty sound name still takes 01 00 inside
  // chunk 15, making it three bytes with the closing 00. Field48 is 24000 = 16384 + 59 * 128 + 64,
  // so 81 BB 40.
  const std::string golden = "01 04 4C 61 76 61 02 01 19 07 01 00 0B 01 00 0F 03 01 00 00 30 03 81 BB 40 00";
  EXPECT_EQ(SavedHex(ground), Hex(golden));
  TLcfGroundItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.StepDamage, 25);
  EXPECT_EQ(loaded.StepSound.Name, "");
  EXPECT_EQ(loaded.StepSound.Volume, 100);
  EXPECT_EQ(loaded.Field48, 24000);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(Attribute, RatesByRank) {
  TLcfAttribItem attribute(1);
  const struct {
    int32_t rank, rate;
  } defaults[] = {{0, 300}, {1, 200}, {2, 100}, {3, 50}, {4, 0}, {5, 0}, {-1, 0}, {INT32_MAX, 0}};
  for (const auto& c : defaults) EXPECT_EQ(attribute.GetRate(c.rank), c.rate) << c.rank;
  EXPECT_EQ(SavedHex(attribute), Hex("02 01 00 00"));

  // Chunks 11 to 15 hold the rates of ranks 0 to 4. Only ranks 0 and 4 are present, so rank 2
  // keeps its default of 100.
  const std::string golden = "01 04 46 69 72 65 02 01 01 0B 02 81 16 0F 01 0A 00";
  LoadHex(attribute, golden);
  EXPECT_EQ(attribute.Name, "Fire");
  EXPECT_EQ(attribute.Type, 1);
  EXPECT_EQ(attribute.GetRate(0), 150);
  EXPECT_EQ(attribute.GetRate(2), 100);
  EXPECT_EQ(attribute.GetRate(4), 10);
  EXPECT_EQ(SavedHex(attribute), Hex(golden));
}

TEST(Condition, ConditionOneHasItsOwnInitialValues) {
  TLcfStatus conditions;
  // The bytes are a count of 2, then for each item its ID and an immediate closing 00.
  LoadHex(conditions, "02 01 00 02 00");  // conditions 1 and 2 without chunks
  const struct {
    int32_t id;
    uint8_t field2;
    int32_t field3, priority;
    uint8_t restriction;
  } cases[] = {{1, 1, 5, 100, 1}, {2, 0, 6, 50, 0}};
  for (const auto& c : cases) {
    const TLcfStatusItem* condition = conditions.GetByID(c.id);
    EXPECT_EQ(condition->Field2, c.field2) << c.id;
    EXPECT_EQ(condition->Field3, c.field3) << c.id;
    EXPECT_EQ(condition->Priority, c.priority) << c.id;
    EXPECT_EQ(condition->Restriction, c.restriction) << c.id;
    EXPECT_EQ(condition->Field11, 100);
    EXPECT_EQ(condition->Field12, 80);
    EXPECT_EQ(condition->Field13, 60);
    EXPECT_EQ(condition->Field14, 30);
    EXPECT_EQ(condition->Field35, 100);
    EXPECT_EQ(condition->BattlerPose, 6);
  }
  // Chunks 2 and 5 are stored whatever their value. Condition 1 also needs chunks 3 and 4, because
  // its starting 5 and 100 differ from the 6 and 50 that the writer omits.
  EXPECT_EQ(SavedHex(*conditions.GetByID(1)), Hex("02 01 01 03 01 05 04 01 64 05 01 01 00"));
  EXPECT_EQ(SavedHex(*conditions.GetByID(2)), Hex("02 01 00 05 01 00 00"));
}

TEST(Condition, ChunksThreeAndFourAreLeftOutAtSixAndFiftyForEveryCondition) {
  // Condition 1 starts at 5 and 100, but the writer omits 6 and 50 as for any condition: a
  // condition 1 holding them reads back as 5 and 100, through a file and through Assign alike.
  const struct {
    int32_t id, field3, priority;
    const char* golden;
    int32_t readField3, readPriority;
  } cases[] = {
      {1, 6, 50, "02 01 01 05 01 01 00", 5, 100},
      {1, 5, 100, "02 01 01 03 01 05 04 01 64 05 01 01 00", 5, 100},
      {1, 7, 0, "02 01 01 03 01 07 04 01 00 05 01 01 00", 7, 0},
      {2, 5, 100, "02 01 00 03 01 05 04 01 64 05 01 00 00", 5, 100},
      {2, 6, 50, "02 01 00 05 01 00 00", 6, 50},
  };
  for (const auto& c : cases) {
    // The ID is given at construction because it decides the starting values, and so what a
    // missing chunk reads back as.
    TLcfStatusItem condition(c.id);
    condition.Field3 = c.field3;
    condition.Priority = c.priority;
    EXPECT_EQ(SavedHex(condition), Hex(c.golden)) << c.id << " " << c.field3;
    TLcfStatusItem loaded(c.id);
    LoadHex(loaded, c.golden);
    EXPECT_EQ(loaded.Field3, c.readField3) << c.id << " " << c.field3;
    EXPECT_EQ(loaded.Priority, c.readPriority) << c.id << " " << c.field3;
    TLcfStatusItem copy(c.id);
    // The copy must match the loaded record, not the source: for condition 1 holding 6 and 50, it
    // ends with 5 and 100.
    copy.Assign(condition);
    EXPECT_EQ(copy.Field3, c.readField3) << c.id << " " << c.field3;
    EXPECT_EQ(copy.Priority, c.readPriority) << c.id << " " << c.field3;
  }
  // Chunk 3 holding 6 explicitly is read as stored.
  TLcfStatusItem first(1);
  LoadHex(first, "03 01 06 00");
  EXPECT_EQ(first.Field3, 6);
}

TEST(Condition, ConditionOneDropsChunks53And54AfterLoading) {
  // Chunks 51 to 55 hold the letters A to E, one each, so a dropped or misplaced text shows at
  // once.
  const std::string stored = "33 01 41 34 01 42 35 01 43 36 01 44 37 01 45 00";
  TLcfStatusItem first(1);
  // The drop depends on the ID alone: the same bytes loaded into condition 2 below keep all their
  // texts.
  LoadHex(first, stored);
  EXPECT_EQ(first.Field51, "A");
  EXPECT_EQ(first.Field52, "B");
  EXPECT_EQ(first.Field53, "");
  EXPECT_EQ(first.Field54, "");
  EXPECT_EQ(first.Field55, "E");
  TLcfStatusItem second(2);
  LoadHex(second, stored);
  EXPECT_EQ(second.Field53, "C");
  EXPECT_EQ(second.Field54, "D");
}

TEST(TerrainAttribCondition, LookupsByIdRaise) {
  TLcfGround terrains;
  TLcfAttrib attributes;
  TLcfStatus conditions;
  // Gives each list exactly one item, ID 1, so the lookups of 2, 0 and -1 below have nothing to
  // find.
  terrains.Reset(1);
  attributes.Reset(1);
  conditions.Reset(1);
  EXPECT_EQ(terrains.GetByID(1)->ID, 1);
  EXPECT_EQ(attributes.GetByID(1)->ID, 1);
  EXPECT_EQ(conditions.GetByID(1)->ID, 1);
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { terrains.GetByID(2); }, "Event script referenced terrain that does not exist."},
      {[&] { attributes.GetByID(0); }, "Event script referenced an attribute that does not exist."},
      {[&] { conditions.GetByID(-1); }, "Event script referenced a condition that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

}  // namespace
}  // namespace kestrel
