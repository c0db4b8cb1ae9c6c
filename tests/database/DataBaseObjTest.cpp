/*
 * Tests the game database: which chunk ids have an object, how a stream of chunks is read, and
 * when a load from disk resets first. Most tests build a file as the header followed by hex
 * chunks, each an id, a length and a body, load it, and check single fields or the re-saved bytes
 * of a chunk. Reading a stream replaces just the chunks it contains, so several tests plant a
 * value beforehand and look at whether it survived. The last group works on a real file in a game
 * folder, where the size and date kept by one load decide what the next does.
 */
#include "database/DataBaseObj.h"

#include <gtest/gtest.h>

#include "database/StreamUtils.h"
#include "tests/database/RecordTestUtil.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::DatabaseBytes;
using test::HeaderOnlyDatabaseBytes;
using test::HexBytes;
using test::ToHex;

// The ids leave gaps at 26 to 28 and at 31; the tests treat those as unknown chunks.
constexpr int32_t kAllChunks[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 30, 32};

void Load(TLcfDataBase& database, const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  database.LoadFromStream(stream);
}

// The chunk must be one of kAllChunks: an id with neither a catalog nor a record would dereference
// null here.
std::string Saved(const TLcfDataBase& database, int32_t chunk) {
  TMemoryStream out;
  if (const TCatalog* catalog = database.CatalogOf(chunk)) {
    catalog->SaveToStream(out);
  } else {
    database.RecordOf(chunk)->SaveToStream(out);
  }
  return ToHex(out.Bytes());
}

// "LcfDataBase" followed by hand-written chunks.
std::vector<uint8_t> DatabaseFile(const std::string& chunksHex) {
  std::vector<uint8_t> bytes = HeaderOnlyDatabaseBytes();
  const std::vector<uint8_t> chunks = HexBytes(chunksHex);
  bytes.insert(bytes.end(), chunks.begin(), chunks.end());
  return bytes;
}

TEST(DataBase, EveryChunkIdHasOneObjectAndResetLeavesOneDefaultItem) {
  TLcfDataBase database;
  // Running past the highest id, 32, also checks that the gaps and the ids beyond the list have no
  // object.
  for (int32_t id = 0; id < 64; ++id) {
    const bool held = std::find(std::begin(kAllChunks), std::end(kAllChunks), id) != std::end(kAllChunks);
    EXPECT_EQ(held, database.CatalogOf(id) != nullptr || database.RecordOf(id) != nullptr) << id;
    EXPECT_FALSE(database.CatalogOf(id) && database.RecordOf(id)) << id;
    if (const TCatalog* catalog = database.CatalogOf(id)) {
      ASSERT_EQ(catalog->Count(), 1) << id;
      EXPECT_EQ(catalog->Items(0)->ID, 1) << id;
    }
  }
  EXPECT_EQ(database.FileSize, 0);
  EXPECT_EQ(database.FileDate, 0);
}

TEST(DataBase, HeaderOnlyFileGivesTheResetState) {
  TLcfDataBase reference, database;
  // Changes one catalog and one record first, so that Reset has something to undo; reference stays
  // as constructed for the comparison.
  database.LcfSkill.Reset(5);
  database.LcfSystem.PartyCount = 0;
  database.Reset();
  Load(database, HeaderOnlyDatabaseBytes());
  for (int32_t chunk : kAllChunks) EXPECT_EQ(Saved(database, chunk), Saved(reference, chunk)) << chunk;
}

TEST(DataBase, WrongHeaderIsRefusedBeforeAnyCatalogIsTouched) {
  TLcfDataBase database;
  database.LcfSkill.Reset(3);
  for (const std::string& header : {std::string("LcfMapTree"), std::string("LcfDataBasE"), std::string("")}) {
    TMemoryStream stream;
    WriteLenString(stream, header);
    // A well-formed chunk follows the bad header, so a loader that read on regardless would change
    // the skill count from 3 to 1.
    const std::vector<uint8_t> chunk = HexBytes("0C 03 01 07 00");  // skills: one item, ID 7
    stream.Write(chunk.data(), chunk.size());
    stream.SetPosition(0);
    try {
      database.LoadFromStream(stream);
      ADD_FAILURE() << header;
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "This file is not a valid database file.");
    }
    EXPECT_EQ(database.LcfSkill.Count(), 3);
  }
  TMemoryStream empty;
  EXPECT_THROW(database.LoadFromStream(empty), EReadError);
}

TEST(DataBase, UnknownTopLevelChunksAreSkippedAndEachChunkIsReadWithinItsLength) {
  TLcfDataBase database;
  // 26 with a body that looks like chunks, then skills (IDs 4 and 2), then an empty id 99 chunk, then
  // switches with one item whose name is "On".
  Load(database, DatabaseFile("1A 05 01 02 03 04 05  0C 05 02 04 00 02 00  63 00  17 07 01 01 01 02 4F 6E 00"));
  // Chunk 26 (1A) announces 5 bytes, so reading resumes at 0C whatever those bytes look like. In
  // the skill chunk, 02 is the item count, and each ID is followed by 00, which ends that item's
  // field list.
  ASSERT_EQ(database.LcfSkill.Count(), 2);
  // The file lists ID 4 before ID 2, but the catalog holds its items in ID order.
  EXPECT_EQ(database.LcfSkill.Items(0)->ID, 2);
  EXPECT_EQ(database.LcfSkill.Items(1)->ID, 4);
  EXPECT_EQ(database.LcfSwitch.GetByID(1)->Name, "On");

  // A skill catalog that stops short of its chunk: the rest of the chunk is skipped.
  Load(database, DatabaseFile("0C 04 01 03 00 FF  17 07 01 01 01 02 4F 6E 00"));
  // The length is 4 but count, ID and end mark use 3 bytes. Were FF not skipped, it would be taken
  // for the start of the next chunk id.
  EXPECT_EQ(database.LcfSkill.Count(), 1);
  EXPECT_EQ(database.LcfSwitch.Count(), 1);

  // A skill catalog that claims more than its chunk holds fails inside its chunk instead of reading
  // the switch chunk as its own; it is left empty and the error passes on.
  TLcfDataBase other;
  // Count 01, ID 03 and field id 01 use up the 3 bytes, so the field's length is missing. An
  // unbounded read would take 17, the switch chunk's id, for that length.
  EXPECT_THROW(Load(other, DatabaseFile("0C 03 01 03 01  17 07 01 01 01 02 4F 6E 00")), EReadError);
  EXPECT_EQ(other.LcfSkill.Count(), 0);
  EXPECT_EQ(other.LcfSwitch.GetByID(1)->Name, "");

  // A chunk length past the end of the file.
  EXPECT_THROW(Load(other, DatabaseFile("0C 10 00")), EReadError);
}

TEST(DataBase, RecordsReadTheirChunkListsAndAbsentOnesKeepWhatTheyHold) {
  TLcfDataBase database;
  // Differs from the initial value 1, so the check below can tell a record initialised before
  // reading from one merely overwritten field by field.
  database.LcfSystem.PartyCount = 0;
  database.LcfVocabulary.Initialize();
  const std::string vocabulary = Saved(database, TLcfDataBase::cVocabulary);
  database.LcfBattle.AutoPlacement = 1;
  // Chunk 22 (16) holds 8 bytes: field 11, length 5, the five letters and the closing 00.
  Load(database, DatabaseFile("16 08 11 05 54 69 74 6C 65 00"));  // system: title picture "Title"
  EXPECT_EQ(database.LcfSystem.TitlePicture, "Title");
  EXPECT_EQ(database.LcfSystem.PartyCount, 1) << "initialised before reading";
  EXPECT_EQ(database.LcfBattle.AutoPlacement, 1);
  EXPECT_EQ(Saved(database, TLcfDataBase::cVocabulary), vocabulary);
}

// A database with something in every catalog, written by the writer and read back.
TEST(DataBase, WrittenDatabaseLoadsBackEqualCatalogByCatalog) {
  TLcfDataBase source;
  // Three conditions are needed for the hero's three ranks below: saving cuts the list to the
  // number of conditions.
  source.LcfStatus.Reset(3);
  source.LcfAttrib.Reset(2);
  TLcfPlayerItem* hero = source.LcfPlayer.GetOrCreate(2);
  hero->Name = "Alex";
  hero->ConditionRankCount = 3;
  hero->ConditionRanks = {1, 4, 0};
  source.LcfSkill.GetOrCreate(3)->Name = "Fire";
  source.LcfItem.GetOrCreate(4)->Name = "Potion";
  source.LcfMonster.GetOrCreate(2)->Name = "Slime";
  source.LcfMonGroup.GetOrCreate(2)->Name = "Slimes";
  source.LcfGround.GetOrCreate(2)->Name = "Grass";
  source.LcfAnimation.GetOrCreate(2)->Name = "Hit";
  source.LcfChipSet.GetOrCreate(2)->Graphic = "World";
  source.LcfVocabulary.Initialize();
  source.LcfSystem.TitlePicture = "Title";
  // Creating ID 9 does not fill the IDs between: with the default item 1 the catalog holds two
  // items, as checked after loading.
  source.LcfSwitch.GetOrCreate(9)->Name = "Door";
  source.LcfVariable.GetOrCreate(3)->Name = "Gold";
  source.LcfCommonEvent.GetOrCreate(2)->Name = "Heal";
  source.LcfJob.GetOrCreate(2)->Name = "Knight";
  source.LcfAnimation2.GetOrCreate(2)->Name = "Sword";
  source.LcfBattle.AutoPlacement = 1;

  TLcfDataBase loaded;
  Load(loaded, DatabaseBytes(source));
  EXPECT_EQ(loaded.LcfPlayer.GetByID(2)->ConditionRankCount, 3);
  EXPECT_EQ(loaded.LcfSwitch.Count(), 2);
  EXPECT_EQ(loaded.LcfSwitch.GetByID(9)->Name, "Door");
  for (int32_t chunk : kAllChunks) EXPECT_EQ(Saved(loaded, chunk), Saved(source, chunk)) << chunk;
}

TEST(DataBase, SavedConditionListsAreCutToTheDatabasesConditionCount) {
  TLcfDataBase database;
  // With two conditions in the database, a list of four ranks must come back as two.
  database.LcfStatus.Reset(2);
  TLcfPlayerItem* hero = database.LcfPlayer.GetOrCreate(1);
  hero->ConditionRankCount = 4;
  hero->ConditionRanks = {1, 1, 0, 0};
  TLcfDataBase loaded;
  Load(loaded, DatabaseBytes(database));
  EXPECT_EQ(loaded.LcfPlayer.GetByID(1)->ConditionRankCount, 2);
}

TEST(DataBase, LookupsOfAnAbsentIdRaiseTheirMessage) {
  TLcfDataBase database;
  test::ExpectMessage([&] { database.LcfSkill.GetByID(0); }, "Event script referenced a skill that does not exist.");
  test::ExpectMessage([&] { database.LcfMonster.GetByID(2); }, "Event script referenced a monster that does not exist.");
  // Indexes start at 0, so index 1 is already past the single default item, whose ID is 1.
  test::ExpectMessage([&] { database.LcfAnimation2.GetByIndex(1); },
                      "Event script referenced a battle animation that does not exist.");
  EXPECT_EQ(database.LcfSkill.GetByID(1)->ID, 1);
}

class DataBaseFileTest : public test::GameFolderTest {};

TEST_F(DataBaseFileTest, LoadsTheGameFoldersDatabaseWhateverTheCaseOfItsName) {
  game_.Database.LcfSkill.GetOrCreate(2)->Name = "Ice";
  game_.Write();
  std::filesystem::rename(GamePath("Kestrel.ldb"), GamePath("KESTREL.LDB"));
  TLcfDataBase database;
  database.Load();
  EXPECT_EQ(database.LcfSkill.GetByID(2)->Name, "Ice");
  EXPECT_EQ(database.FileSize, static_cast<int64_t>(std::filesystem::file_size(GamePath("KESTREL.LDB"))));
  EXPECT_NE(database.FileDate, 0);
}

TEST_F(DataBaseFileTest, MissingFileRaisesTheOpenError) {
  // Nothing has been written to the game folder in this test, so there is no file to open.
  TLcfDataBase database;
  EXPECT_THROW(database.Load(), EFOpenError);
}

TEST_F(DataBaseFileTest, TheSameFileIsLoadedWithoutAResetAndAChangedOneAfterOne) {
  game_.Database.LcfSkill.GetOrCreate(2)->Name = "Ice";
  game_.Write();
  const auto path = GamePath("Kestrel.ldb");
  // Writes a file holding a header and one skill chunk. With no switch chunk in it, a changed
  // switch count can only come from a reset.
  const auto skillsOnly = [&](const std::string& name) {
    TLcfDataBase source;
    source.LcfSkill.GetOrCreate(1)->Name = name;
    TMemoryStream body;
    source.LcfSkill.SaveToStream(body);
    std::vector<uint8_t> file = HeaderOnlyDatabaseBytes();
    file.push_back(12);
    // The length is stored as a single byte, so this works only while the saved catalog is small;
    // keep the names short.
    file.push_back(static_cast<uint8_t>(body.Bytes().size()));
    file.insert(file.end(), body.Bytes().begin(), body.Bytes().end());
    game_.WriteFile("Kestrel.ldb", file);
  };
  skillsOnly("Ice");
  TLcfDataBase database;
  database.Load();
  database.LcfSwitch.Reset(5);  // not in the file: survives only when there is no reset
  // Size and date match those of the first load, so the reset is left out, though the file is
  // still read.
  database.Load();
  EXPECT_EQ(database.LcfSwitch.Count(), 5);

  // Same size, other date.
  skillsOnly("Icy");
  // "Icy" is as long as "Ice", so only the date can reveal the change. Moving it 3 seconds on
  // keeps two quick writes from sharing a timestamp.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(3));
  database.Load();
  EXPECT_EQ(database.LcfSwitch.Count(), 1);
  EXPECT_EQ(database.LcfSkill.GetByID(1)->Name, "Icy");

  // Other size.
  database.LcfSwitch.Reset(5);
  // Two letters longer than "Icy", so the size differs as well.
  skillsOnly("Frost");
  database.Load();
  EXPECT_EQ(database.LcfSwitch.Count(), 1);
  EXPECT_EQ(database.LcfSkill.GetByID(1)->Name, "Frost");
}

TEST_F(DataBaseFileTest, AFailedLoadIsNotTakenForTheFileAtTheNextLoad) {
  game_.WriteFile("Kestrel.ldb", DatabaseFile("0C 03 01 03 01"));
  TLcfDataBase database;
  EXPECT_THROW(database.Load(), EReadError);
  // The size must stay 0 after a failure; had it been recorded, the next load would match the file
  // and leave out the reset.
  EXPECT_EQ(database.FileSize, 0);
  database.LcfSwitch.Reset(5);
  EXPECT_THROW(database.Load(), EReadError);
  // The count is back to 1 although this load failed too, because the reset comes before the
  // reading.
  EXPECT_EQ(database.LcfSwitch.Count(), 1);  // reset again
}

}  // namespace
}  // namespace kestrel
