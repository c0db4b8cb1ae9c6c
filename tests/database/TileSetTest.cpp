#include <gtest/gtest.h>

#include <set>
#include <string>

#include "database/LD_ChipSet.h"
#include "database/TileIds.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;
const auto Repeat = test::RepeatHex;

TEST(TileIds, GroupOfEveryBoundaryId) {
  // Lower ids between the ranges follow the formula of the range below them; upper ids clamp to
  // the last upper tile; negative ids have no group.
  const struct {
    int32_t id;
    int32_t group;
  } cases[] = {
      {-1, -1},     {-999, -1}, {-1000, -1},  {INT32_MIN, -1}, {0, 0},       {999, 0},         {1000, 1},
      {2999, 2},    {3000, 3},  {3149, 5},    {3150, 6},       {3999, 22},   {4000, 6},        {4049, 6},
      {4050, 7},    {4599, 17}, {4600, 18},   {4999, 25},      {5000, 18},   {5143, 161},      {5144, 162},
      {9999, 5017}, {10000, 0}, {10143, 143}, {10144, 143},    {65535, 143}, {INT32_MAX, 143},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileGroup(c.id), c.group) << c.id;
    EXPECT_EQ(GroupOfTile(c.id), c.group) << c.id;
    EXPECT_EQ(TLcfChipSetItem::TileGroup(c.id), c.group) << c.id;
  }
}

TEST(TileIds, FirstTileOfGroupLeadsBackToTheGroup) {
  const struct {
    int32_t group;
    int32_t tile;
  } cases[] = {{-1, -1}, {0, 0}, {2, 2000}, {3, 3000}, {5, 3100}, {6, 4000}, {17, 4550}, {18, 5000}, {161, 5143}};
  for (const auto& c : cases) EXPECT_EQ(FirstTileOfGroup(c.group), c.tile) << c.group;
  EXPECT_EQ(FirstTileOfGroup(INT32_MAX), INT32_MAX);
  // Every lower-layer group starts at a tile of that group.
  for (int32_t group = 0; group < kLowerTileGroupCount; ++group) {
    EXPECT_EQ(TileGroup(FirstTileOfGroup(group)), group) << group;
  }
}

// Bits: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 left, 5 top, 6 right, 7 bottom.
TEST(AutotileShapes, EveryMaskHasTheShapeOfItsCompletedMask) {
  // Each side's two corners, the completion written out bit by bit.
  auto complete = [](int mask) {
    const bool left = mask & 16, top = mask & 32, right = mask & 64, bottom = mask & 128;
    return mask | ((left || top) ? 1 : 0) | ((top || right) ? 2 : 0) | ((right || bottom) ? 4 : 0) |
           ((bottom || left) ? 8 : 0);
  };
  std::set<int> completed;
  for (int mask = 0; mask < 256; ++mask) {
    const int32_t shape = AutotileShapeOfMask(static_cast<uint8_t>(mask));
    ASSERT_GE(shape, 0);
    ASSERT_LT(shape, kAutotileShapeCount);
    EXPECT_EQ(AutotileMaskOfShape(shape), complete(mask)) << mask;
    EXPECT_EQ(CompleteAutotileMask(static_cast<uint8_t>(mask)), complete(mask)) << mask;
    completed.insert(complete(mask));
  }
  EXPECT_EQ(completed.size(), 47u);  // every shape is some mask's
  for (int32_t shape = 0; shape < kAutotileShapeCount; ++shape) {
    EXPECT_EQ(AutotileShapeOfMask(AutotileMaskOfShape(shape)), shape);
  }
  EXPECT_EQ(AutotileShapeOfMask(18), 17);  // left and top-right: 27
  EXPECT_EQ(AutotileShapeOfMask(48), 34);  // left and top: 59
  EXPECT_EQ(AutotileShapeOfMask(0), 0);
  EXPECT_EQ(AutotileShapeOfMask(255), 46);
  for (const int32_t shape : {-1, 47, 48, 49, 50}) EXPECT_EQ(AutotileMaskOfShape(shape), 0) << shape;
}

TEST(ChipSet, LookupsByTileAnswerZeroWithoutATableEntry) {
  TLcfChipSetItem chips(1);
  for (int i = 0; i < kLowerTileGroupCount; ++i) {
    chips.TerrainIDs[i] = static_cast<uint16_t>(100 + i);
    chips.LowerPassage[i] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < kUpperTileCount; ++i) chips.UpperPassage[i] = static_cast<uint8_t>(200 - i);

  const struct {
    int32_t tile;
    int32_t terrain;
    int32_t passage;
    int32_t upper;
  } cases[] = {
      {-1, 0, 0, 0},          // no group: not water A
      {-999, 0, 0, 0},        //
      {0, 100, 0, 200},       // water A
      {2999, 102, 2, 198},    // water C
      {3000, 103, 3, 197},    // first animated tile
      {4599, 117, 17, 183},   // last terrain autotile
      {5000, 118, 18, 182},   // first lower tile
      {5143, 261, 161, 0},    // last lower tile: group 161 has no upper entry
      {5144, 0, 0, 0},        // beyond the lower table
      {9999, 0, 0, 0},        //
      {10000, 100, 0, 200},   // upper tile 0 reads entry 0 of each table
      {10143, 243, 143, 57},  // last upper tile
      {10144, 243, 143, 57},  // clamped to it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chips.GetTerrain(c.tile), c.terrain) << c.tile;
    EXPECT_EQ(chips.GetPassage(c.tile), c.passage) << c.tile;
    EXPECT_EQ(chips.GetUpperPassage(c.tile), c.upper) << c.tile;
  }
}

TEST(ChipSet, DefaultTablesAreOmittedAndReadBack) {
  TLcfChipSetItem chips(1);
  EXPECT_EQ(chips.GetTerrain(5000), 1);
  EXPECT_EQ(chips.GetPassage(5000), 15);
  EXPECT_EQ(chips.UpperPassage[0], 31);
  EXPECT_EQ(chips.GetUpperPassage(10001), 15);
  EXPECT_EQ(SavedHex(chips), Hex("00"));
  // The writer is told there is no field; the reader still takes the table.
  const struct {
    int32_t id, size;
  } tables[] = {{3, 324}, {4, 162}, {5, 144}};
  for (const auto& t : tables) {
    TCatalogVarData var;
    chips.GetVarData(t.id, var, false);
    EXPECT_EQ(var.Kind, fkNone) << t.id;
    chips.GetVarData(t.id, var, true);
    EXPECT_EQ(var.Kind, fkFixedBlock) << t.id;
    EXPECT_EQ(var.Size, t.size) << t.id;
  }

  // Entry 0 of the upper table is not looked at: a changed star flag alone is not written.
  chips.UpperPassage[0] = 15;
  EXPECT_EQ(SavedHex(chips), Hex("00"));
  TLcfChipSetItem loaded(1);
  LoadHex(loaded, "00");
  EXPECT_EQ(loaded.TerrainIDs, TLcfChipSetItem().TerrainIDs);
  EXPECT_EQ(loaded.LowerPassage, TLcfChipSetItem().LowerPassage);
  EXPECT_EQ(loaded.UpperPassage[0], 31);
}

TEST(ChipSet, ChangedTablesAreWrittenWholeAndReadBack) {
  TLcfChipSetItem chips(1);
  chips.Name = "Town";
  chips.TerrainIDs[18] = 3;
  chips.LowerPassage[161] = 0;
  chips.UpperPassage[143] = 16 | 15;
  chips.Field11 = 1;
  const std::string golden =
      "01 04 54 6F 77 6E "
      "03 82 44 " +
      Repeat("01 00", 18) + "03 00 " + Repeat("01 00", 143) + "04 81 22 " + Repeat("0F", 161) +
      "00 "
      "05 81 10 1F " +
      Repeat("0F", 142) +
      "1F "
      "0B 01 01 00";
  EXPECT_EQ(SavedHex(chips), Hex(golden));

  TLcfChipSetItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Name, "Town");
  EXPECT_EQ(loaded.GetTerrain(5000), 3);
  EXPECT_EQ(loaded.GetTerrain(5001), 1);
  EXPECT_EQ(loaded.GetPassage(5143), 0);
  EXPECT_EQ(loaded.GetUpperPassage(10143), 31);
  EXPECT_EQ(loaded.Field11, 1);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(ChipSet, TableOfTheWrongSizeKeepsItsDefaults) {
  TLcfChipSetItem chips(1);
  LoadHex(chips, "03 02 05 00 04 01 00 0C 01 02 00");  // 2 terrain bytes, 1 passage byte
  EXPECT_EQ(chips.GetTerrain(0), 1);
  EXPECT_EQ(chips.GetPassage(0), 15);
  EXPECT_EQ(chips.Field12, 2);
}

TEST(ChipSet, LookupByIdRaises) {
  TLcfChipSet sets;
  sets.Reset(2);
  EXPECT_EQ(sets.GetByID(2)->ID, 2);
  try {
    sets.GetByID(3);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Event script referenced a tileset that does not exist.");
  }
}

}  // namespace
}  // namespace kestrel
