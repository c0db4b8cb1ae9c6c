/*
 * Checks the map tree against bytes written by hand and against game folders on disk. The first
 * tests decode hex strings through LoadTree, which also demands that the stream ends exactly where
 * the tree does, and compare the fields or the rewritten bytes with the source. Later ones build
 * parent links in memory and walk them, or use the MapTreeFileTest fixture to load from disk and
 * watch the temporary map copies. kTree is shared by the decoding, refusal and lookup tests, so
 * changing its bytes moves the expectations of all three.
 */
#include "database/LD_MapTree.h"

#include <gtest/gtest.h>

#include <fstream>

#include "database/DataBaseObj.h"
#include "database/LD_Map.h"
#include "database/RuntimeData.h"
#include "tests/database/RecordTestUtil.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::MapTreeBytes;
using test::RepeatHex;
using test::ToHex;

// The leading 0A is the length of the name that follows, 10 letters.
const std::string kHeader = "0A 4C 63 66 4D 61 70 54 72 65 65";  // "LcfMapTree"
const std::string kNoMusic = "0C 08 01 05 28 4F 46 46 29 00";      // chunk 12: "(OFF)", defaults
// Each chunk is an ID, a length and that many bytes, and the final 00 ends the record. So 33 10 is
// chunk 51 with 16 bytes, the four int32 values of the area rectangle. The record does not hold
// its own ID; kTree puts that in front of it.
const std::string kRoot = "04 01 00  0B 01 00 " + kNoMusic + " 15 01 00  1F 01 00 20 01 00 21 01 00  29 01 00  33 10 " +
                          RepeatHex("00", 16) + " 00";
// Chunk 29 holds the encounters in 6 bytes: a count of 1, ID 1, the troop as chunk 1 with length 1
// and value 1, and the 00 that ends the encounter. The rectangle's numbers are little-endian, so
// 02 00 00 00 is 2.
const std::string kMap1 = "01 02 4D 31  04 01 01  0B 01 00 " + kNoMusic +
                          " 15 01 00  1F 01 00 20 01 00 21 01 02  29 06 01 01 01 01 01 00"
                          "  33 10 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00  00";
// A root and map 1 "M1" (save forbidden, one encounter of troop 1, area rectangle 1, 2, 3, 4), tree
// order 0, 1, active map 1, the party starting on map 1 at (5, 7).
const std::string kTree = kHeader + " 02 00 " + kRoot + " 01 " + kMap1 + " 02 00 01  01  01 01 01 02 01 05 03 01 07 00";

// Leftover bytes would mean that a length or count was misread even if the fields looked right, so
// the end position is checked too.
void LoadTree(TLcfMapTree& tree, const std::string& hex) {
  TMemoryStream stream(HexBytes(hex));
  tree.LoadTreeFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST(MapTree, ReadsAHandWrittenFileAndWritesItBackByteForByte) {
  TLcfMapTree tree;
  LoadTree(tree, kTree);
  ASSERT_EQ(tree.Count(), 2);
  const TLcfMapTreeItem* map = tree.GetByID(1);
  EXPECT_EQ(map->Name, "M1");
  EXPECT_EQ(map->Type, TLcfMapTreeItem::kMap);
  EXPECT_EQ(map->SaveSetting, 2);
  // kMap1 has no chunk 2C, so this is the default and not a stored value.
  EXPECT_EQ(map->EncounterSteps, 25);
  ASSERT_EQ(map->Encounters.Count(), 1);
  EXPECT_EQ(map->Encounters.Items(0)->MonsterGroupId, 1);
  EXPECT_EQ(map->AreaRect, (std::array<int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(tree.TreeOrder, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(tree.ActiveMapId, 1);
  EXPECT_EQ(tree.StartPosition.GetMapID(0), 1);
  EXPECT_EQ(tree.StartPosition.GetX(0), 5);
  EXPECT_EQ(tree.StartPosition.GetY(0), 7);
  // Writing must keep chunk order and the rule for leaving out defaults, or these bytes differ
  // although the fields still match.
  EXPECT_EQ(ToHex(MapTreeBytes(tree)), Hex(kTree));
}

TEST(MapTree, EncountersAndStepsWithoutTheirChunks) {
  TLcfEncountItem encounter;
  test::LoadHex(encounter, "00");
  EXPECT_EQ(encounter.MonsterGroupId, 1);
  encounter.MonsterGroupId = 0;  // not written, so it comes back as 1
  EXPECT_EQ(test::SavedHex(encounter), "00");

  TLcfMapTreeItem entry;
  test::LoadHex(entry, "2C 01 09 00");
  EXPECT_EQ(entry.EncounterSteps, 9);
  // Loading into a used entry puts an absent chunk back to its default: the 9 from the load before
  // must not survive.
  test::LoadHex(entry, "00");
  EXPECT_EQ(entry.EncounterSteps, 25);
}

TEST(MapTree, StartPositionsByType) {
  // The types use chunk IDs ten apart, each with map, x and y in a row. Type 2 has chunks 21, 22
  // and 23 (hex 15, 16, 17) with the values 7, 8 and 9, which is 3 * 2 + 1 and the two after it.
  TLcfMapStartPosition start;
  test::LoadHex(start, "01 01 01 02 01 02 03 01 03  0B 01 04 0C 01 05 0D 01 06  15 01 07 16 01 08 17 01 09"
                       "  1F 01 0A 20 01 0B 21 01 0C 00");
  for (int32_t type = 0; type < 4; ++type) {
    EXPECT_EQ(start.GetMapID(type), 3 * type + 1);
    EXPECT_EQ(start.GetX(type), 3 * type + 2);
    EXPECT_EQ(start.GetY(type), 3 * type + 3);
  }
  // Types outside 0 to 3 answer 0 instead of raising.
  for (int32_t type : {-1, 4, 5}) {
    EXPECT_EQ(start.GetMapID(type), 0);
    EXPECT_EQ(start.GetX(type), 0);
    EXPECT_EQ(start.GetY(type), 0);
  }
}

TEST(MapTree, RefusesWhatIsNotAMapTree) {
  TLcfMapTree tree;
  const std::string database = "0B 4C 63 66 44 61 74 61 42 61 73 65";  // "LcfDataBase"
  try {
    // The zeros after the wrong name are not reached, because the name is checked first. Without
    // the failure below, a load that raised nothing would pass unnoticed.
    LoadTree(tree, database + " 00 00 00 00");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "This file is not a valid database file.");
  }
  // A tree-order ID without an entry.
  test::ExpectMessage([&] { LoadTree(tree, kHeader + " 01 00 00  02 00 04  00  00"); },
                      "Event script referenced a map that does not exist.");
  // A tree-order count larger than the file.
  EXPECT_THROW(LoadTree(tree, kHeader + " 00  7F 01"), EReadError);
  // Cut short anywhere.
  const std::vector<uint8_t> whole = HexBytes(kTree);
  // The last cut drops just the 00 that ends the start position, and even that must raise. The
  // same tree takes each failed load in turn, so a failure must leave it fit for another one.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    TMemoryStream stream(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
    EXPECT_THROW(tree.LoadTreeFromStream(stream), EReadError) << cut;
  }
}

TEST(MapTree, LookupsRaiseForAbsentMaps) {
  TLcfMapTree tree;
  LoadTree(tree, kTree);
  EXPECT_EQ(tree.GetByIndex(1)->ID, 1);
  for (int32_t id : {-1, 2, 99}) {
    test::ExpectMessage([&] { tree.GetByID(id); }, "Event script referenced a map that does not exist.");
  }
  // The tree holds two entries, so 2 is the first index past the end. A bad index raises the same
  // message as a bad ID.
  for (int32_t index : {-1, 2}) {
    test::ExpectMessage([&] { tree.GetByIndex(index); }, "Event script referenced a map that does not exist.");
  }
}

// Parent links come from data and can be broken, so FindUp has to end without relying on reaching
// the root.
TEST(MapTree, WalkingUpEndsAtTheRootAMissingParentAndACycle) {
  TLcfMapTree tree;
  tree.GetOrCreate(0)->Type = TLcfMapTreeItem::kRoot;
  const auto add = [&](int32_t id, int32_t parent) {
    TLcfMapTreeItem* entry = tree.GetOrCreate(id);
    entry->Type = TLcfMapTreeItem::kMap;
    entry->ParentId = parent;
  };
  add(1, 0);
  add(2, 1);
  add(3, 2);
  add(4, 5);  // 4 and 5 are each other's parents
  add(5, 4);
  add(6, 99);
  add(7, 7);  // its own parent

  // The predicate records each visit and answers false, which forces the walk to its natural end
  // and gives nullptr.
  const auto path = [&](int32_t from) {
    std::vector<int32_t> seen;
    const TLcfMapTreeItem* found = tree.FindUp(from, [&](const TLcfMapTreeItem& entry) {
      seen.push_back(entry.ID);
      return false;
    });
    EXPECT_EQ(found, nullptr);
    return seen;
  };
  EXPECT_EQ(path(3), (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(path(6), (std::vector<int32_t>{6}));
  EXPECT_EQ(path(42), (std::vector<int32_t>{}));
  // A cycle is cut off after as many visits as there are entries. With 8 entries, the walk from 4
  // goes 4, 5, 4, 5 and so on for 8 steps, and the one from 7 visits 7 eight times.
  EXPECT_EQ(path(4).size(), static_cast<size_t>(tree.Count()));
  EXPECT_EQ(path(7).size(), static_cast<size_t>(tree.Count()));

  const TLcfMapTreeItem* found = tree.FindUp(3, [](const TLcfMapTreeItem& entry) { return entry.ID == 1; });
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ID, 1);
}

class MapTreeFileTest : public test::GameFolderTest {
protected:
  std::filesystem::path TempCopy(int32_t id) const {
    return std::filesystem::path(GetTempFolder()) / "KESTREL_TEMP" / MapFileName(id);
  }
  // The folder is made first because an ofstream does not create missing folders and would fail
  // silently.
  void MakeTempCopy(int32_t id) const {
    std::filesystem::create_directories(TempCopy(id).parent_path());
    std::ofstream(TempCopy(id)) << "copy";
  }
};

TEST_F(MapTreeFileTest, LoadsTheGameFoldersTreeWhateverTheCaseOfItsName) {
  game_.AddMap(1);
  game_.AddMap(2, 1);
  game_.SetStart(2, 3, 4);
  game_.Write();
  // The new name differs in case alone, so on a case-sensitive file system the load has to search
  // for it.
  std::filesystem::rename(GamePath("Kestrel.lmt"), GamePath("kestrel.LMT"));
  TLcfMapTree tree;
  tree.Load();
  EXPECT_EQ(tree.TreeOrder, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(tree.GetByID(2)->ParentId, 1);
  EXPECT_EQ(tree.StartPosition.GetMapID(0), 2);
}

TEST_F(MapTreeFileTest, LoadingAgainDeletesTheTemporaryCopiesOfTheEntriesHeld) {
  game_.AddMap(1);
  game_.AddMap(2);
  game_.Write();
  TLcfMapTree tree;
  for (int32_t id : {1, 2, 3}) MakeTempCopy(id);
  tree.Load();  // nothing held yet: nothing deleted
  EXPECT_TRUE(std::filesystem::exists(TempCopy(1)));

  // Map 1 alone is marked, yet the copy of map 2 goes as well: the entries held decide what is
  // deleted, not the mark or the list.
  tree.GetByID(1)->TempCopy = 1;
  tree.TempCopies.push_back(1);
  tree.Load();
  EXPECT_FALSE(std::filesystem::exists(TempCopy(1)));
  EXPECT_FALSE(std::filesystem::exists(TempCopy(2)));
  EXPECT_TRUE(std::filesystem::exists(TempCopy(3)));  // not an entry
  EXPECT_EQ(tree.GetByID(1)->TempCopy, 0);
  EXPECT_TRUE(tree.TempCopies.empty());
}

TEST_F(MapTreeFileTest, LoadingAgainGoesOnWhenTheTemporaryFolderCannotBeMade) {
  game_.AddMap(1);
  game_.Write();
  TLcfMapTree tree;
  tree.Load();
  tree.GetByID(1)->TempCopy = 1;
  std::ofstream(dir_ / "run" / "kestrel") << "a file where the private folder would go";
  // Confirms that the blocking file works, since otherwise the load below would prove nothing.
  ASSERT_THROW(GetTempFolder(), Exception);
  tree.Load();
  EXPECT_EQ(tree.GetByID(1)->TempCopy, 0);
  EXPECT_EQ(tree.TreeOrder, (std::vector<int32_t>{0, 1}));
}

TEST_F(MapTreeFileTest, MissingFileRaisesTheOpenError) {
  TLcfMapTree tree;
  EXPECT_THROW(tree.Load(), EFOpenError);
}

TEST_F(MapTreeFileTest, TheSmallestGameLoads) {
  test::WriteSmallestGame(GamePath(""));
  TLcfDataBase database;
  database.Load();
  EXPECT_EQ(database.LcfPlayer.Count(), 1);
  TLcfMapTree tree;
  tree.Load();
  const int32_t start = tree.StartPosition.GetMapID(0);
  EXPECT_EQ(tree.GetByID(start)->Type, TLcfMapTreeItem::kMap);
  // The map is given the address of the database's chip sets, so the database is declared first
  // and outlives it.
  TLcfMap map(0, &database.LcfChipSet);
  map.LoadMap(start);
  EXPECT_EQ(map.LowerLayer.Tiles.size(), 300u);
  EXPECT_TRUE(IsFullPackage());
}

}  // namespace
}  // namespace kestrel
