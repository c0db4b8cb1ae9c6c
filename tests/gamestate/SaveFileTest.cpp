// Save files: the bytes written, what a read takes from files laid out in other ways, refusing damaged
// files without touching the running game, the header-only read of the slot lists, the save folder,
// replacing a file as a whole and the start of a new game.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/Folders.h"
#include "database/StreamUtils.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenSheet.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"
#include "tests/support/SaveGame.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TMapFrameDriver;

// A save file taken apart: the chunks in file order.
struct TChunk {
  // Written files number their chunks 100 to 114 in order, so the index in a split file is the id
  // minus 100: chunks[1] is the system, 101, and chunks[4] the party, 104.
  int32_t Id;
  std::vector<uint8_t> Body;
};

// Undoes Join. After the header string come an id, a length and that many bytes, over and over
// until the stream ends, as no end mark closes the file.
std::vector<TChunk> Split(const std::vector<uint8_t>& file) {
  TMemoryStream stream(file);
  EXPECT_EQ(ReadLenString(stream), "LcfSaveData");
  std::vector<TChunk> chunks;
  while (stream.Position() < stream.Size()) {
    const int32_t id = ReadVarInt(stream);
    const int32_t length = ReadVarLength(stream);
    std::vector<uint8_t> body(static_cast<size_t>(length));
    stream.ReadBuffer(body.data(), body.size());
    chunks.push_back({id, std::move(body)});
  }
  return chunks;
}

// length is the body's size unless given.
std::vector<uint8_t> Join(const std::vector<TChunk>& chunks, int32_t lengthOf = -1, int32_t length = 0) {
  TMemoryStream stream;
  WriteLenString(stream, "LcfSaveData");
  for (const TChunk& chunk : chunks) {
    WriteVarInt(stream, static_cast<uint32_t>(chunk.Id), false);
    // Only the length written for the chunk lengthOf is false; its body still goes out whole. A
    // length three too small makes the reader of that body run out early, and one too large on the
    // last chunk points past the end of the file. The default of -1 matches no chunk used here.
    WriteVarInt(stream, static_cast<uint32_t>(chunk.Id == lengthOf ? length : static_cast<int32_t>(chunk.Body.size())),
                false);
    stream.Write(chunk.Body.data(), chunk.Body.size());
  }
  return stream.Bytes();
}

// Records what a new game asks of the field scene.
class TTeleportRecord : public IFieldScene {
public:
  void RestAtInn() override {}
  void CheckGameOver() override {}
  // Reserving and executing are recorded as separate calls, so the list also proves their order.
  void ReserveTeleport(int32_t mapId, int32_t x, int32_t y, int32_t facing) override {
    Calls.push_back("Reserve " + std::to_string(mapId) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(facing));
  }
  void ExecuteTeleport() override { Calls.push_back("Execute"); }
  std::vector<std::string> Calls;
};

// Every test starts on map 1 at (4, 6) of the same small game. Written and Read pass through
// memory, so a test can compare two whole game states as plain byte vectors, which is how the
// refusal tests show that nothing changed.
class SaveFileTest : public testing::Test {
protected:
  SaveFileTest() : driver_(test::TDriverLinks::SaveData) {
    // The steps depend on each other: the game's data is filled in, written to its folder, loaded
    // from there, and only then can a map be entered.
    test::AddSaveGame(driver_.Game);
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, 4, 6);
  }

  TLcfgSaveData& Save() { return *driver_.Save; }

  // More than a getter: writing also refills the live LcfgSaveHeader from the party, and some
  // tests call it for that alone.
  std::vector<uint8_t> Written() {
    TMemoryStream stream;
    Save().WriteSave(stream);
    return stream.Bytes();
  }

  // Takes the whole save or, while HeaderOnly is set, chunk 100 alone. Damaged bytes raise
  // EReadError.
  void Read(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    Save().ReadSave(stream);
  }

  void Enrich() { test::EnrichSave(driver_); }

  TMapFrameDriver driver_;
};

TEST_F(SaveFileTest, AFileStartsWithItsHeaderStringAndTheSaveHeaderChunk) {
  Save().LcfgPartyInfo->AddMember(2);
  const std::vector<uint8_t> file = Written();
  ASSERT_GE(file.size(), 13u);
  // Thirteen bytes are the length byte, the eleven letters of LcfSaveData and the id of the first
  // chunk, 100, which fits in one byte.
  EXPECT_EQ(test::ToHex(std::vector<uint8_t>(file.begin(), file.begin() + 13)),
            test::ToHex(test::HexBytes("0B 4C 63 66 53 61 76 65 44 61 74 61 64")));
  const std::vector<TChunk> chunks = Split(file);
  ASSERT_EQ(chunks.size(), 15u) << "no end mark";
  for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].Id, static_cast<int32_t>(100 + i));

  // The header: the date service's time, the leader, and one face per member; none for members
  // the party does not have.
  std::map<int32_t, std::vector<uint8_t>> header = test::Chunks(chunks[0].Body);
  EXPECT_EQ(header[1], test::DoubleBody(EncodeDateTime(2026, 12, 13, 12)));
  EXPECT_EQ(std::string(header[11].begin(), header[11].end()), "Alex");
  EXPECT_EQ(header[12], test::IntBody(1));
  // Names and indexes come in pairs, 21 and 22 for the first place, 23 and 24 for the second. With
  // two members, 25 to 28 must be left out altogether, not written empty.
  EXPECT_EQ(std::string(header[21].begin(), header[21].end()), "Faces1");
  EXPECT_EQ(header[22], test::IntBody(3));
  EXPECT_EQ(std::string(header[23].begin(), header[23].end()), "Faces2");
  EXPECT_EQ(header[24], test::IntBody(4));
  for (int32_t id = 25; id <= 28; ++id) EXPECT_FALSE(header.contains(id)) << id;
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceName(1), "Faces2");
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceIndex(1), 4);
  // Place 2 has no member, and 4 and -1 are no places of the header at all. Each answers with an
  // empty name or index 0 and none raises.
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceName(2), "");
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceName(4), "");
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceIndex(-1), 0);
}

TEST_F(SaveFileTest, AHeroWithAFaceOfItsOwnShowsItInTheHeader) {
  Save().LcfgPlayer->GetHero(1)->SetFace("Masks", 9);
  // The bytes are dropped; the call is made because writing brings the hero's face into the live
  // header.
  Written();
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceName(0), "Masks");
  EXPECT_EQ(Save().LcfgSaveHeader->GetFaceIndex(0), 9);
}

TEST_F(SaveFileTest, AFaceWhoseCellLiesOutsideItsPictureStaysEmpty) {
  test::WriteFileBytes(driver_.Dir / "Game" / "FaceSet" / "Square.png", [] {
    const std::vector<uint8_t> png = test::SolidPicture(192, 192, 5);
    return std::string(png.begin(), png.end());
  }());
  test::WriteFileBytes(driver_.Dir / "Game" / "FaceSet" / "Narrow.png", [] {
    const std::vector<uint8_t> png = test::SolidPicture(96, 192, 5);
    return std::string(png.begin(), png.end());
  }());
  test::WriteFileBytes(driver_.Dir / "Game" / "FaceSet" / "Broken.png", "not a picture");
  struct Case {
    const char* name;
    int32_t index;
    bool shown;
  };
  // Cells are 48 pixels square and counted four to a row even in a narrower picture. Square, 192 x
  // 192, ends with index 15; 16 would start at y 192. In Narrow, 96 wide, index 2 would start at x
  // 96, past the edge, while 5 is column 1 of row 1, at (48, 48), and shows. The row of 2147483647
  // times 48 no longer fits 32 bits, so that case also guards the range check against overflow.
  const std::vector<Case> cases{
      {"Square", 0, true},   {"Square", 15, true},  {"Square", 16, false}, {"Square", -1, false},
      {"Square", 2147483647, false}, {"Narrow", 1, true}, {"Narrow", 2, false}, {"Narrow", 5, true},
      {"Missing", 0, false}, {"Broken", 0, false},  {"", 0, false},
  };
  TLumenSheet sheet;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
    Save().LcfgSaveHeader->FaceName1 = c.name;
    Save().LcfgSaveHeader->FaceIndex1 = c.index;
    // The sheet comes in with another size and filled with colour 9, so both the 48 x 48 size and
    // an empty face must be LoadFace's own work, not what the sheet held before.
    sheet.SetSize(10, 10);
    sheet.FillRect(sheet.GetBounds(), 9);
    Save().LcfgSaveHeader->LoadFace(0, sheet);
    ASSERT_EQ(sheet.Width(), 48);
    ASSERT_EQ(sheet.Height(), 48);
    // Asking for both fully opaque and fully transparent rules out a face copied in part.
    EXPECT_EQ(sheet.IsRectOpaque(sheet.GetBounds()), c.shown);
    EXPECT_EQ(sheet.IsRectTransparent(sheet.GetBounds()), !c.shown);
  }
}

TEST_F(SaveFileTest, ARichStateReadsBackAndWritesTheSameBytes) {
  Enrich();
  const int32_t waitFrames = Save().LcfgScripter->WaitFrames;
  ASSERT_GT(waitFrames, 0);
  const std::vector<uint8_t> first = Written();
  // Resetting and moving to map 2 removes the rich state first, so whatever the second writing
  // yields must have come from the file.
  Save().Reset();
  driver_.Enter(2, 1, 1);
  Read(first);
  // Equal bytes cover all that is saved at once, and they can be equal because the fake date
  // service gives both headers the same time. The checks below confirm that the live objects hold
  // the values too.
  EXPECT_EQ(Written(), first);

  TLcfgSaveData& save = Save();
  // 5000 x 7 - 9000 is 26000.
  EXPECT_EQ(save.LcfgSystem->GetVariable(5000), 5000 * 7 - 9000);
  EXPECT_EQ(save.LcfgParty->MapId, 1);
  EXPECT_EQ(driver_.Fake.Map.ID, 1) << "the party's map entered";
  EXPECT_TRUE(save.LcfgScripter->IsRunning());
  EXPECT_EQ(save.LcfgScripter->WaitFrames, waitFrames);
  EXPECT_TRUE(save.LcfgPicture->GetPicture(7)->IsShown());
  EXPECT_EQ(save.LcfgScreen->WeatherKind, kWeatherLayers);
  EXPECT_EQ(save.LcfgBoat->X(), 9);
  EXPECT_EQ(save.LcfgPartyInfo->MemberCount, 2);
}

// The screen's animation is bound to its target once the whole save has loaded: the map's events
// come after the screen in the file.
TEST_F(SaveFileTest, AnAnimationPlayingOnAnEventPlaysOnAfterALoadAndOneWithoutItsEventEnds) {
  // The reference is used again after Reset and Read, so both must refill the live screen and not
  // put a new object in its place.
  TLcfgScreen& screen = *Save().LcfgScreen;
  for (const bool eventKept : {true, false}) {
    SCOPED_TRACE(eventKept);
    driver_.Enter(1, 4, 6);
    screen.ShowAnimation(1, false, false, 2);
    driver_.RunFrames(2);
    // The animation must still be playing when the file is written, or the case without its event
    // would pass for the wrong reason.
    ASSERT_EQ(screen.AnimationPlaying, 1);
    // Event 9 is not on the map.
    if (!eventKept) screen.AnimationTargetId = 9;
    const std::vector<uint8_t> file = Written();
    Save().Reset();
    driver_.Enter(2, 1, 1);
    Read(file);
    EXPECT_EQ(screen.AnimationPlaying, eventKept ? 1 : 0);
    EXPECT_EQ(screen.AnimationTarget() != nullptr, eventKept);
  }
}

// Files laid out otherwise than the writer does. Each case builds its file from the rich state's
// chunks; the state before the read is a new game on map 2.
TEST_F(SaveFileTest, FilesLaidOutOtherwiseLoadOrAreRefusedWhole) {
  Enrich();
  const std::vector<uint8_t> original = Written();
  const std::vector<TChunk> chunks = Split(original);
  auto without = [&](std::vector<int32_t> ids) {
    std::vector<TChunk> kept;
    for (const TChunk& chunk : chunks) {
      if (std::find(ids.begin(), ids.end(), chunk.Id) == ids.end()) kept.push_back(chunk);
    }
    return kept;
  };
  std::vector<TChunk> reversed(chunks.rbegin(), chunks.rend());
  std::vector<TChunk> unknown = chunks;
  // Chunk 0 stands in the middle with a body, so a reader that took id 0 for an end mark would
  // lose what follows. The bodies of unknown chunks must be stepped over by their length and not
  // parsed.
  unknown.insert(unknown.begin() + 3, TChunk{0, {1, 2, 3}});
  unknown.insert(unknown.begin() + 6, TChunk{99, {0xFF, 0xFF}});
  unknown.push_back(TChunk{115, {0x81}});
  unknown.push_back(TChunk{5000, {}});
  // The earlier chunk 101 turns switch 12 off; the later one wins.
  std::vector<TChunk> twice = chunks;
  {
    // Loading the rich system and changing one switch makes two copies of chunk 101 that differ in
    // that switch alone, so the comparison with the original tells which copy won.
    TLcfgSystem other(driver_.Fake.Services);
    test::Load(other, chunks[1].Body);
    other.SetSwitch(12, 0);
    twice.insert(twice.begin(), TChunk{101, test::Saved(other)});
  }
  // Every body is read, the one a later copy replaces too.
  std::vector<TChunk> damagedTwice = chunks;
  damagedTwice.insert(damagedTwice.begin(), TChunk{109, {0x01, 0x05, 0x01}});
  std::vector<TChunk> headerLast = without({100});
  headerLast.push_back(chunks[0]);

  // kSame loads and writes the original bytes again, kLoads loads into a state that differs and is
  // checked by hand, and kRefused raises EReadError and leaves the running game as it was.
  enum Outcome { kSame, kLoads, kRefused };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Outcome outcome;
    std::function<void(TLcfgSaveData&)> check;
  };
  // Chunk 104, the party, is the one chunk a file cannot do without: a file holding nothing else
  // loads, and one lacking just this chunk is refused.
  const std::vector<Case> cases{
      {"reversed order", Join(reversed), kSame, nullptr},
      {"unknown ids and chunk 0", Join(unknown), kSame, nullptr},
      {"a chunk twice", Join(twice), kSame, nullptr},
      {"header last", Join(headerLast), kSame, nullptr},
      {"pictures, screen and interpreter missing", Join(without({102, 103, 113})), kLoads,
       [](TLcfgSaveData& save) {
         // Objects whose chunks are missing stand as in a new game, while the chunks that are
         // there still count: variable 4999 is 4999 x 7 - 9000 = 25993.
         EXPECT_FALSE(save.LcfgPicture->GetPicture(7)->IsShown());
         EXPECT_EQ(save.LcfgScreen->WeatherKind, 0);
         EXPECT_FALSE(save.LcfgScripter->IsRunning());
         EXPECT_EQ(save.LcfgSystem->GetVariable(4999), 4999 * 7 - 9000);
         EXPECT_EQ(save.LcfgParty->X(), 4);
       }},
      {"only the party", Join(without({100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114})),
       kLoads,
       [](TLcfgSaveData& save) {
         EXPECT_EQ(save.LcfgParty->MapId, 1);
         EXPECT_EQ(save.LcfgSystem->GetVariable(1), 0);
         EXPECT_EQ(save.LcfgPartyInfo->MemberCount, 1);
       }},
      {"no party", Join(without({104})), kRefused, nullptr},
      {"a damaged copy before a good one", Join(damagedTwice), kRefused, nullptr},
      {"only the header", Join({chunks[0]}), kRefused, nullptr},
      {"a body that reads past its length", Join(chunks, 101, static_cast<int32_t>(chunks[1].Body.size()) - 3),
       kRefused, nullptr},
      {"a length past the end", Join(chunks, 114, static_cast<int32_t>(chunks[14].Body.size()) + 1), kRefused,
       nullptr},
      {"another header string", [&] {
         // Byte 0 is the length, so byte 4 is the S of LcfSaveData. The string keeps its length
         // and differs in its text alone.
         std::vector<uint8_t> file = original;
         file[4] = 'X';
         return file;
       }(), kRefused, nullptr},
      {"empty", {}, kRefused, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save().Reset();
    driver_.Enter(2, 1, 1);
    // Marks the running game with a value a new game lacks; a refused read that had already reset
    // the state would lose it and show in the comparison.
    Save().LcfgSystem->SetVariable(77, 1);
    const std::vector<uint8_t> before = Written();
    if (c.outcome == kRefused) {
      EXPECT_THROW(Read(c.file), EReadError);
      EXPECT_EQ(Written(), before) << "the game as it was";
      EXPECT_EQ(driver_.Fake.Map.ID, 2);
      continue;
    }
    Read(c.file);
    if (c.outcome == kSame) {
      // The writer uses its own order and leaves out unknown and repeated chunks, so each of these
      // files comes back as the original.
      EXPECT_EQ(Written(), original);
    }
    if (c.check) c.check(Save());
  }
}

TEST_F(SaveFileTest, ReadingOnlyTheHeaderTakesChunk100WhereverItStandsAndNothingElse) {
  Save().LcfgPartyInfo->AddMember(5);
  const std::vector<TChunk> chunks = Split(Written());
  std::vector<TChunk> headerLast(chunks.begin() + 1, chunks.end());
  headerLast.push_back(chunks[0]);
  // A damaged body after the header does not matter.
  std::vector<TChunk> damagedAfter = chunks;
  // Chunk 103 stands after the header here, so a read of the header alone must finish without
  // parsing it.
  damagedAfter[3].Body = {0xFF};

  Save().LcfgPartyInfo->RemoveMember(5);
  // Both files were written with switch 3 off. Were the system chunk read as well, the switch
  // would go back to 0.
  Save().LcfgSystem->SetSwitch(3, 1);
  // The setting stays in force for every read until it is cleared below.
  Save().HeaderOnly = 1;
  for (const auto& file : {Join(headerLast), Join(damagedAfter)}) {
    // Clears the name and faces, so that those found after the read cannot be left over from
    // before.
    Save().LcfgSaveHeader->Initialize();
    Read(file);
    EXPECT_EQ(Save().LcfgSaveHeader->LeaderName, "Alex");
    EXPECT_EQ(Save().LcfgSaveHeader->GetFaceName(1), "Faces5");
    EXPECT_EQ(Save().LcfgSystem->GetSwitch(3), 1) << "nothing but the header";
  }
  // A frame that runs past the end before chunk 100 fails the header read.
  std::vector<uint8_t> cut = Join(headerLast, 103, 100000);
  Save().LcfgSaveHeader->Initialize();
  EXPECT_THROW(Read(cut), EReadError);
  EXPECT_EQ(Save().LcfgSaveHeader->LeaderName, "") << "the header read as a whole or not at all";
  Save().HeaderOnly = 0;
  EXPECT_EQ(Save().LcfgPartyInfo->MemberCount, 1);
}

TEST_F(SaveFileTest, ASaveCutAnywhereIsRefusedWithTheGameAsItWas) {
  const std::vector<uint8_t> file = Written();
  // Where a cut leaves whole chunks from the party on, the file is one with chunks missing.
  std::vector<size_t> wholeChunkEnds;
  {
    // The header string takes 12 bytes, one for its length and eleven letters.
    size_t end = 12;
    for (const TChunk& chunk : Split(file)) {
      end += static_cast<size_t>(VarIntSize(static_cast<uint32_t>(chunk.Id)) +
                                 VarIntSize(static_cast<uint32_t>(chunk.Body.size()))) +
             chunk.Body.size();
      // A cut right after chunk 103 or an earlier one leaves a file without a party, which is
      // refused like any other cut.
      if (chunk.Id >= 104) wholeChunkEnds.push_back(end);
    }
    // Proves the sums above; a wrong end would send a cut to the wrong branch below.
    ASSERT_EQ(end, file.size());
  }
  // The file holds 0 for this variable, so 42 tells the running game from a loaded one.
  Save().LcfgSystem->SetVariable(3, 42);
  const std::vector<uint8_t> before = Written();
  for (size_t cut = 0; cut < file.size(); ++cut) {
    const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
    if (std::find(wholeChunkEnds.begin(), wholeChunkEnds.end(), cut) != wholeChunkEnds.end()) {
      Read(part);
      EXPECT_EQ(Save().LcfgSystem->GetVariable(3), 0) << cut;
      // The shortened file did load and replaced the game, so the earlier state is put back before
      // the next cut is tried.
      Read(before);
      continue;
    }
    EXPECT_THROW(Read(part), EReadError) << "cut at " << cut << " of " << file.size();
    if (Written() != before) {
      ADD_FAILURE() << "the state changed with the cut at " << cut;
      // Once the state has changed, every later cut would differ from it too, so one failure is
      // reported and the loop ends.
      break;
    }
  }
}

TEST_F(SaveFileTest, ASaveWhoseMapIsGoneIsRefusedWithTheGameAsItWas) {
  const std::vector<uint8_t> file = Written();
  driver_.Enter(2, 3, 3);
  const std::vector<uint8_t> before = Written();
  // The file was written on map 1 and the party has since gone to map 2, so it is the load that
  // needs the missing map.
  ASSERT_TRUE(fs::remove(GameFolder + MapFileName(1)));
  EXPECT_ANY_THROW(Read(file));
  EXPECT_EQ(Written(), before);
  EXPECT_EQ(driver_.Fake.Map.ID, 2);
}

// The live map loads its tile set picture as it enters: the check loads it as well.
TEST_F(SaveFileTest, ASaveWhoseTileSetPictureIsBrokenIsRefusedWithTheGameAsItWas) {
  driver_.Game.Database.LcfChipSet.GetOrCreate(2)->Graphic = "Tiles";
  test::DrawMap(driver_.Game, 1, {"..1", "2.."}, 30, 20, 0).ChipSetId = 2;
  driver_.Game.AddFile("ChipSet/Tiles.png", test::SolidPicture(480, 256, 1));
  // The fixture has already written and loaded the game without this tile set, so both are done
  // again before map 1 is entered with it.
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 4, 6);
  const std::vector<uint8_t> file = Written();
  driver_.Enter(2, 3, 3);
  Save().LcfgSystem->SetVariable(8, 80);
  const std::vector<uint8_t> before = Written();
  test::WriteFileBytes(GameFolder + "ChipSet/Tiles.png", "broken");
  EXPECT_ANY_THROW(Read(file));
  EXPECT_EQ(Written(), before);
  EXPECT_EQ(driver_.Fake.Map.ID, 2);
  // Map 1 now uses tile set 2, so 1 shows that the live map did not take over even this part of
  // the refused one.
  EXPECT_EQ(driver_.Fake.Map.ChipSetId, 1);
}

// The first frame after a load draws the sprites the map's events were saved with: the check loads
// each sheet one of them will draw, so a save naming a sheet that is gone is refused.
TEST_F(SaveFileTest, ASaveWhoseEventSpriteSheetIsGoneIsRefusedWithTheGameAsItWas) {
  const std::vector<uint8_t> sheet = test::SolidPicture(288, 256, 1);
  struct Case {
    const char* name;
    int32_t index;
    bool refused;
  };
  // Index 3 lies on the 288 x 256 sheet and would be drawn, so its file must be there. Index 8
  // lies past the sheet's cells, nothing of it would be drawn, and the missing file is no reason
  // to refuse the save.
  for (const Case& c : {Case{"drawn", 3, true}, Case{"off its sheet", 8, false}}) {
    SCOPED_TRACE(c.name);
    // Written anew in each pass, because the pass before removed it.
    test::WriteFileBytes(GameFolder + "CharSet/Imp.png", std::string(sheet.begin(), sheet.end()));
    driver_.Enter(1, 4, 6);
    Save().LcfgMap->Events.GetEvent(1)->SetSprite("Imp", c.index);
    const std::vector<uint8_t> file = Written();
    // With the sheet there, the load takes the sprite.
    driver_.Enter(2, 3, 3);
    // Loading once with the sheet in place shows that the file itself is good, so the refusal
    // further down can only come from the missing sheet.
    Read(file);
    EXPECT_EQ(Save().LcfgMap->Events.GetEvent(1)->SpriteName, "Imp");

    // The load just made left the party on map 1. Going back to map 2 lets the map id tell a
    // refused load from one that went through.
    driver_.Enter(2, 3, 3);
    Save().LcfgSystem->SetVariable(8, 80);
    const std::vector<uint8_t> before = Written();
    ASSERT_TRUE(fs::remove(GameFolder + "CharSet/Imp.png"));
    if (c.refused) {
      EXPECT_ANY_THROW(Read(file));
      EXPECT_EQ(Written(), before);
      EXPECT_EQ(driver_.Fake.Map.ID, 2);
    } else {
      Read(file);
      EXPECT_EQ(driver_.Fake.Map.ID, 1);
    }
  }
}

// The party's sprite is judged as the whole load leaves it: heroes read after the party that give the
// leader a sheet that is gone refuse the save, naming the sheet, whatever the order of the chunks; a
// save that loads writes one that loads.
TEST_F(SaveFileTest, ALeaderWhoseSheetIsGoneIsRefusedWithItsNameWhateverTheChunkOrder) {
  const std::vector<TChunk> good = Split(Written());
  Save().LcfgPlayer->GetHero(1)->CharSetName = "Ghost";
  std::vector<TChunk> ghost = Split(Written());
  // With its own name cleared, the hero falls back to the sheet the database gives it.
  Save().LcfgPlayer->GetHero(1)->CharSetName.clear();
  // Brianna leads instead: Alex's sheet is never drawn.
  Save().LcfgPartyInfo->AddMember(2);
  Save().LcfgPartyInfo->RemoveMember(1);
  const std::vector<uint8_t> briannaLeads = Split(Written())[9].Body;
  // The code below picks chunks by index, so their places are made certain first.
  ASSERT_EQ(ghost[4].Id, 104);
  ASSERT_EQ(ghost[8].Id, 108);
  ASSERT_EQ(ghost[9].Id, 109);
  const auto without = [](std::vector<TChunk> chunks, int32_t id) {
    std::erase_if(chunks, [id](const TChunk& chunk) { return chunk.Id == id; });
    return chunks;
  };
  std::vector<TChunk> partyLast = without(ghost, 109);
  partyLast.push_back(ghost[4]);
  // The copy at the end is in place, so the party's first copy, still at index 4, is taken out.
  // Dropping 109 did not move it, as that chunk stood behind it.
  partyLast.erase(partyLast.begin() + 4);
  std::vector<TChunk> heroesFirst = ghost;
  heroesFirst.insert(heroesFirst.begin(), ghost[8]);
  // The insertion at the front moved every chunk up by one, so the heroes' old place, 8, is now 9.
  heroesFirst.erase(heroesFirst.begin() + 9);
  std::vector<TChunk> anotherLeader = ghost;
  // The heroes still give Alex the missing sheet, but the party info now puts Brianna first, and
  // only the leader's sheet counts.
  anotherLeader[9].Body = briannaLeads;
  struct Case {
    const char* name;
    std::vector<TChunk> chunks;
    bool refused;
  };
  const std::vector<Case> cases{
      {"heroes after the party, no party info", without(ghost, 109), true},
      {"the party last, no party info", partyLast, true},
      {"heroes first", heroesFirst, true},
      {"every chunk in its place", ghost, true},
      {"another leader", anotherLeader, false},
      {"the sheet as the database has it", without(good, 109), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.Enter(2, 3, 3);
    Save().LcfgSystem->SetVariable(8, 80);
    const std::vector<uint8_t> before = Written();
    if (c.refused) {
      // A plain catch is used because the message matters as well: it must name the missing sheet.
      try {
        Read(Join(c.chunks));
        ADD_FAILURE() << "loaded";
      } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Ghost"), std::string::npos) << error.what();
      }
      EXPECT_EQ(Written(), before) << "the game as it was";
      EXPECT_EQ(driver_.Fake.Map.ID, 2);
      continue;
    }
    Read(Join(c.chunks));
    EXPECT_EQ(driver_.Fake.Map.ID, 1);
    const std::vector<uint8_t> again = Written();
    // A load may not leave a state that can be written but is refused when read again.
    EXPECT_NO_THROW(Read(again)) << "the save it writes loads";
    EXPECT_EQ(Written(), again);
  }
}

// ---- slots, folders and files

TEST_F(SaveFileTest, SlotsLieInTheGameFolderOrInTheDocumentsWhenTheProgramIsReadOnly) {
  EXPECT_EQ(Save().SaveFileName(1), GameFolder + "Save01.lsd");
  EXPECT_EQ(Save().SaveFileName(15), GameFolder + "Save15.lsd");

  // A user whose documents folder is set in the XDG user folders.
  const fs::path home = driver_.Dir / "home";
  test::WriteFileBytes(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // The fixed environment points HOME into the test's folder, so the documents folder never comes
  // from the user running the tests.
  Files files(CodePage(1252), FixedEnvironment({{"HOME", home.string()}, {"XDG_RUNTIME_DIR", (driver_.Dir / "run").string()}}));
  TFolderUnit unit(files);
  Save().ExeIsReadOnly = true;
  Save().GameFolderName = "Quest";
  const fs::path expected = home / "Papers" / "Quest" / "Save03.lsd";
  EXPECT_EQ(fs::path(Save().SaveFileName(3)), expected);
  // Asking for a slot's name creates nothing; the folder is made when a slot is saved.
  EXPECT_FALSE(fs::exists(expected.parent_path()));
  Save().SaveSlot(3);
  EXPECT_TRUE(fs::is_regular_file(expected)) << "the folder made with its parents";
  EXPECT_EQ(test::ReadFileBytes(expected), Written());
  EXPECT_FALSE(fs::exists(GameFolder + "Save03.lsd"));
}

TEST_F(SaveFileTest, SlotsLoadWholeOrOnlyTheirHeaderAndAMissingFileChangesNothing) {
  Save().LcfgSystem->SetSwitch(9, 1);
  Save().SaveSlot(2);
  // On in the file and off in the game, switch 9 tells the two reads apart: after the header alone
  // it stays 0, after the whole slot it is 1.
  Save().LcfgSystem->SetSwitch(9, 0);
  const std::vector<uint8_t> before = Written();

  EXPECT_FALSE(Save().LoadSlot(4));
  EXPECT_FALSE(Save().LoadSlotHeader(4));
  EXPECT_EQ(Written(), before);

  Save().LcfgSaveHeader->Initialize();
  EXPECT_TRUE(Save().LoadSlotHeader(2));
  EXPECT_EQ(Save().LcfgSaveHeader->LeaderName, "Alex");
  EXPECT_EQ(Save().LcfgSystem->GetSwitch(9), 0);
  EXPECT_TRUE(Save().LoadSlot(2));
  // Had the header read left HeaderOnly set, LoadSlot would have taken the header alone and switch
  // 9 would still be off.
  EXPECT_EQ(Save().HeaderOnly, 0);
  EXPECT_EQ(Save().LcfgSystem->GetSwitch(9), 1);

  // A damaged file: the header read answers false, the load raises and changes nothing.
  test::WriteFileBytes(Save().SaveFileName(5), "\x0BLcfSaveData\x64\x05\x01");
  Save().LcfgSystem->SetSwitch(9, 0);
  const std::vector<uint8_t> current = Written();
  // Chunk 100 claims five bytes and one follows. For the header read this is an answer of false,
  // while the full load lets the exception out.
  EXPECT_FALSE(Save().LoadSlotHeader(5));
  // Written has just put Alex into the live header, so the empty name shows that a failed read
  // clears it.
  EXPECT_EQ(Save().LcfgSaveHeader->LeaderName, "");
  EXPECT_THROW(Save().LoadSlot(5), EReadError);
  EXPECT_EQ(Written(), current);
}

TEST_F(SaveFileTest, ASaveThatCannotBeWrittenLeavesTheOldFile) {
  const std::string path = Save().SaveFileName(1);
  test::WriteFileBytes(path, "old save");
  // Writes past 64 bytes fail (and do not raise the signal).
  struct rlimit old {};
  // The limit holds for the whole process, so the old one is kept and put back for the tests that
  // follow.
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the stream can report.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit goes down. The hard one stays, so the process may raise the soft limit
  // again afterwards.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  bool failed = false;
  try {
    Save().SaveSlot(1);
  } catch (const EStreamError&) {
    failed = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  const std::vector<uint8_t> kept = test::ReadFileBytes(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old save");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    if (entry.path().filename().string().starts_with("Save")) left.push_back(entry.path().filename().string());
  }
  // An unfinished copy under a name that starts with Save would appear here beside the old file.
  EXPECT_EQ(left, std::vector<std::string>{"Save01.lsd"}) << "no temporary file left";
}

TEST_F(SaveFileTest, ANewGameGoesToTheStartPositionOrRaisesWithoutOne) {
  TTeleportRecord field;
  Save().Hooks.FieldScene = &field;
  // The title scene and switch 2 mark the state before the call, so the checks below show that the
  // missing start is noticed before anything is reset.
  Save().LcfgSystem->SceneState = ssTitle;
  Save().LcfgSystem->SetSwitch(2, 1);

  // Map id 0 stands for no starting position.
  driver_.Fake.MapTree.StartPosition.PartyMapID = 0;
  try {
    Save().NewGame();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "You must set a starting party position.");
  }
  EXPECT_TRUE(field.Calls.empty());
  EXPECT_EQ(Save().LcfgSystem->SceneState, ssTitle);
  EXPECT_EQ(Save().LcfgSystem->GetSwitch(2), 1);

  driver_.Fake.MapTree.StartPosition.PartyMapID = 2;
  driver_.Fake.MapTree.StartPosition.PartyX = 5;
  driver_.Fake.MapTree.StartPosition.PartyY = 7;
  Save().NewGame();
  // The square is reserved as map 2 at (5, 7) with facing 0, and only then is the teleport carried
  // out.
  EXPECT_EQ(field.Calls, (std::vector<std::string>{"Reserve 2 5 7 0", "Execute"}));
  EXPECT_EQ(Save().LcfgSystem->GetSwitch(2), 0) << "reset first";
}

// Writes the seeds of the fuzz target save_file: a new game's save, the rich state's, and the rich
// state's with its chunks in reverse order.
TEST_F(SaveFileTest, DISABLED_WriteFuzzSeeds) {
  // These files go into the source tree. GoogleTest skips a test named DISABLED_ unless told to
  // run such tests too, so an ordinary run leaves the tree alone.
  const fs::path folder = fs::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "save_file";
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    // The size is passed along because the bytes may contain zeros, at which a plain C string
    // would end.
    test::WriteFileBytes(folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  // Must come before Enrich, which changes the one save that all three seeds are written from.
  write("new-game", Written());
  Enrich();
  const std::vector<uint8_t> rich = Written();
  write("rich", rich);
  const std::vector<TChunk> chunks = Split(rich);
  write("rich-reversed", Join(std::vector<TChunk>(chunks.rbegin(), chunks.rend())));
}

}  // namespace
}  // namespace kestrel
