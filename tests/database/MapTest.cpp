/*
 * Checks the map record: which chunks it writes, how width and height shape its two tile layers,
 * and how map files are found, loaded and saved. A load fits both layers to the map's size and
 * takes a tile chunk only if it has exactly two bytes per cell; a refused size leaves a default 20
 * x 15 map. Loading by number also resolves the tile set and passes sprite names to the attached
 * graphics, whose calls are recorded to check their order. The file tests work in a game folder
 * supplied by the fixture.
 */
#include "database/LD_Map.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/database/RecordTestUtil.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::MapBytes;
using test::RepeatHex;
using test::ToHex;

// Chunks every default map writes: scroll type, room height 2, the three generator tables, 20 x 15
// lower tiles 0 and upper tiles 10000, no events.
const std::string kDefaultMap = "0B 01 00  32 01 02  3C 24 " + RepeatHex("00", 36) + " 3D 24 " + RepeatHex("00", 36) +
                                " 3E 24 " + RepeatHex("00", 36) + " 47 84 58 " + RepeatHex("00 00", 300) +
                                " 48 84 58 " + RepeatHex("10 27", 300) + " 51 01 00  00";

void LoadMapHex(TLcfMap& map, const std::string& hex) {
  TMemoryStream stream(HexBytes(hex));
  map.LoadFromStream(stream);
}

TEST(Map, DefaultMapWritesItsFixedChunksAndLoadsBackEqual) {
  TLcfMap map;
  // 84 58 is 4 x 128 + 88 = 600 bytes, two for each of the 20 x 15 tiles. 10 27 is 10000 with the
  // low byte first, and 24 is 36 bytes for 18 generator tiles.
  EXPECT_EQ(test::SavedHex(map), Hex(kDefaultMap));
  TLcfMap loaded(5);
  LoadMapHex(loaded, kDefaultMap);
  EXPECT_EQ(loaded.Width, 20);
  EXPECT_EQ(loaded.GeneratorRoomHeight, 2);
  EXPECT_EQ(loaded.UpperLayer.GetTile(19, 14), 10000);
  EXPECT_EQ(test::SavedHex(loaded), Hex(kDefaultMap));
}

TEST(Map, RoomHeightOneIsNotWrittenAndReadsBackAsTwo) {
  TLcfMap map;
  // A fresh map starts at 2 and the chunk is left out at 1, so a 1 does not survive saving and
  // loading.
  map.GeneratorRoomHeight = 1;
  TLcfMap loaded;
  test::RoundTrip(map, loaded);
  EXPECT_EQ(loaded.GeneratorRoomHeight, 2);
  map.GeneratorRoomHeight = 3;
  test::RoundTrip(map, loaded);
  EXPECT_EQ(loaded.GeneratorRoomHeight, 3);
}

TEST(Map, LayersTakeTheMapsSizeWithOrWithoutTheirTileChunks) {
  // Width 30, height 10, no tile chunks.
  TLcfMap map;
  LoadMapHex(map, "02 01 1E 03 01 0A 00");
  for (const TLcfMapLayer* layer : {&map.LowerLayer, &map.UpperLayer}) {
    EXPECT_EQ(layer->Width, 30);
    EXPECT_EQ(layer->Height, 10);
    EXPECT_EQ(layer->Tiles.size(), 300u);
  }
  EXPECT_EQ(map.LowerLayer.GetTile(29, 9), 0);
  EXPECT_EQ(map.UpperLayer.GetTile(29, 9), 10000);

  // 2 x 1 with both tile chunks: the lower one the right size, the upper one a word short.
  LoadMapHex(map, "02 01 02 03 01 01  47 04 88 13 89 13  48 02 11 27  00");
  // 88 13 is 0x1388, or 5000. The upper layer needs four bytes and gets two, so the whole chunk is
  // dropped: even tile (0, 0) stays 10000 and does not take the stored 10001.
  EXPECT_EQ(map.LowerLayer.GetTile(0, 0), 5000);
  EXPECT_EQ(map.LowerLayer.GetTile(1, 0), 5001);
  EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10000);
  EXPECT_EQ(map.UpperLayer.GetTile(1, 0), 10000);

  // A chunk one byte too long is not taken either.
  LoadMapHex(map, "02 01 01 03 01 01  47 03 88 13 00  00");
  EXPECT_EQ(map.LowerLayer.GetTile(0, 0), 0);
}

TEST(Map, SizesOutsideOneToFiveHundredAreRefused) {
  struct Case {
    const char* hex;
    bool valid;
  };
  // 83 74 is 3 x 128 + 116 = 500 and 83 75 is 501. The sizes have to be checked before the layers
  // are resized, as the last case would ask for about 2^62 cells.
  const Case cases[] = {
      {"02 01 01 03 01 01 00", true},                 // 1 x 1
      {"02 02 83 74 03 02 83 74 00", true},           // 500 x 500
      {"02 01 00 00", false},                         // width 0
      {"03 01 00 00", false},                         // height 0
      {"02 05 8F FF FF FF 7F 00", false},             // width -1
      {"02 02 83 75 00", false},                      // width 501
      {"03 02 83 75 00", false},                      // height 501
      {"02 05 87 FF FF FF 7F 03 05 87 FF FF FF 7F 00", false},  // 2^31 - 1 each
  };
  for (const Case& c : cases) {
    TLcfMap map;
    // Neither the default nor a width in the input, so the later check for 20 shows that a refused
    // load resets the map.
    map.Width = 7;
    if (c.valid) {
      EXPECT_NO_THROW(LoadMapHex(map, c.hex)) << c.hex;
      EXPECT_EQ(map.LowerLayer.Tiles.size(), static_cast<size_t>(map.Width) * static_cast<size_t>(map.Height));
    } else {
      EXPECT_THROW(LoadMapHex(map, c.hex), EReadError) << c.hex;
      // Left as a fresh map whose layers match its size.
      EXPECT_EQ(map.Width, 20) << c.hex;
      EXPECT_EQ(map.Height, 15) << c.hex;
      EXPECT_EQ(map.LowerLayer.Width, 20) << c.hex;
      EXPECT_EQ(map.UpperLayer.Height, 15) << c.hex;
    }
  }
}

TEST(Map, TruncatedMapsRaiseTheReadError) {
  TLcfMap map;
  map.Events.GetOrCreate(1)->Name = "Door";
  const std::vector<uint8_t> whole = HexBytes(test::SavedHex(map));
  // Each cut is shorter than the whole, so at least the closing byte is missing and the load must
  // throw. The first cut is an empty stream.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    TLcfMap loaded;
    TMemoryStream stream(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
    EXPECT_THROW(loaded.LoadFromStream(stream), EReadError) << cut;
    EXPECT_EQ(loaded.LowerLayer.Tiles.size(), 300u);
  }
}

TEST(MapLayer, GetTileWrapsOnceOnWrappingAxes) {
  TLcfMapLayer layer(nullptr, 0);
  layer.Resize(20, 15);
  layer.SetTile(19, 0, 5019);
  layer.SetTile(0, 14, 5100);
  layer.SetTile(0, 0, 5000);
  struct Case {
    uint8_t wrapX, wrapY;
    int32_t x, y, tile;
  };
  // A wrapping axis is corrected by one map size only: x = -1 becomes 19, but -21 becomes -1 and
  // 40 becomes 20, both still outside, so the answer is -1. With both axes wrapping, (-1, -1) is
  // cell (19, 14), which still has the fill tile 0.
  const Case cases[] = {
      {0, 0, 19, 0, 5019}, {0, 0, -1, 0, -1},   {1, 0, -1, 0, 5019}, {1, 0, 20, 0, 5000},
      {1, 0, -21, 0, -1},  {1, 0, 40, 0, -1},   {0, 0, 0, -1, -1},   {0, 1, 0, -1, 5100},
      {0, 1, 0, 15, 5000}, {1, 0, 0, -1, -1},   {1, 1, -1, -1, 0},   {0, 0, 0, 15, -1},
  };
  for (const Case& c : cases) {
    layer.HorizontalWrap = c.wrapX;
    layer.VerticalWrap = c.wrapY;
    EXPECT_EQ(layer.GetTile(c.x, c.y), c.tile) << c.x << "," << c.y << " wrap " << int(c.wrapX) << int(c.wrapY);
  }
}

TEST(MapLayer, SetTileOnlyInsideAndResizeKeepsTheCommonCells) {
  TLcfMapLayer layer(nullptr, 10000);
  layer.Resize(3, 2);
  layer.HorizontalWrap = 1;
  layer.SetTile(-1, 0, 10001);  // no wrapping when setting
  layer.SetTile(3, 0, 10001);
  layer.SetTile(0, 2, 10001);
  EXPECT_EQ(std::count(layer.Tiles.begin(), layer.Tiles.end(), 10000), 6);
  layer.SetTile(2, 1, 10005);
  // A new width changes the row length, so kept cells have to move: (2, 1) goes from element 5 to
  // element 6. New cells take the fill tile 10000.
  layer.Resize(4, 4);
  EXPECT_EQ(layer.GetTile(2, 1), 10005);
  EXPECT_EQ(layer.GetTile(3, 3), 10000);
  layer.Resize(2, 1);
  EXPECT_EQ(layer.Tiles, (std::vector<uint16_t>{10000, 10000}));
  // A negative size empties the layer, and Clear brings back the default 20 x 15 cells.
  layer.Resize(-5, 3);
  EXPECT_TRUE(layer.Tiles.empty());
  EXPECT_EQ(layer.GetTile(0, 0), -1);
  layer.Clear();
  EXPECT_EQ(layer.Tiles.size(), 300u);
}

TEST(Map, ScrollTypeSetsTheWrapOfBothLayers) {
  TLcfMap map;
  const struct {
    uint8_t type;
    bool horizontal, vertical;
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}, {4, false, false}};
  for (const auto& c : cases) {
    map.SetScrollType(c.type);
    EXPECT_EQ(map.LoopsHorizontally(), c.horizontal);
    EXPECT_EQ(map.LoopsVertically(), c.vertical);
    EXPECT_EQ(map.LowerLayer.HorizontalWrap != 0, c.horizontal);
    EXPECT_EQ(map.UpperLayer.VerticalWrap != 0, c.vertical);
  }
  // The table has 18 entries, so 17 is the last valid index.
  map.GeneratorTiles[17] = 4321;
  EXPECT_EQ(map.GetGeneratorTile(17), 4321);
  EXPECT_EQ(map.GetGeneratorTile(18), 0);
  EXPECT_EQ(map.GetGeneratorTile(-1), 0);
}

// Records what the map asks of its graphics.
struct RecordingGraphics : TLcfMapTileGraphic, TLcfMapSpriteCache {
  // Both interfaces write to one list, so the order of calls across them can be compared. A null
  // tile set is recorded as 0.
  void SetChipSet(const TLcfChipSetItem* chipSet) override { calls.push_back("chipset " + std::to_string(chipSet ? chipSet->ID : 0)); }
  void UnmarkAll() override { calls.push_back("unmark"); }
  int32_t Use(const std::string& name) override {
    calls.push_back("use " + name);
    return 0;
  }
  void FreeUnused() override { calls.push_back("free"); }
  std::vector<std::string> calls;
};

class MapFileTest : public test::GameFolderTest {};

TEST_F(MapFileTest, LoadMapFindsTheFileWhateverItsCaseAndSetsEverythingUp) {
  game_.Database.LcfChipSet.Reset(2);
  TLcfMap& source = game_.AddMap(3);
  source.ChipSetId = 2;
  source.ScrollType = 2;
  source.Width = 4;
  source.Height = 2;
  source.LowerLayer.Resize(4, 2);
  source.LowerLayer.SetTile(3, 1, 5050);
  TLcfEventItem* door = source.Events.GetOrCreate(1);
  door->Pages.GetOrCreate(1)->SpriteName = "Doors";
  door->Pages.GetOrCreate(2);  // no sprite
  source.Events.GetOrCreate(2)->Pages.GetOrCreate(1)->SpriteName = "People";
  game_.Write();
  // File names are normally case-sensitive on Linux, so the exact name Map0003.Imu is gone and the
  // load has to match without regard to case.
  std::filesystem::rename(GamePath("Map0003.Imu"), GamePath("MAP0003.IMU"));

  RecordingGraphics graphics;
  TLcfMap map(0, &game_.Database.LcfChipSet);
  map.AttachGraphics(&graphics, &graphics);
  map.LoadMap(3);
  EXPECT_EQ(map.ID, 3);
  EXPECT_EQ(map.LowerLayer.GetTile(-1, 1), 5050);  // loops horizontally
  EXPECT_EQ(map.Events.Count(), 2);
  // Unmarking comes before the names are used and freeing comes last, so the sprites this map
  // needs are requested before unused ones go. The door's second page has no sprite name and
  // causes no call.
  EXPECT_EQ(graphics.calls, (std::vector<std::string>{"chipset 2", "unmark", "use Doors", "use People", "free"}));

  // A tile set the database lacks: tile set 1.
  game_.Database.LcfChipSet.Reset(1);
  graphics.calls.clear();
  map.LoadMap(3);
  // The file still names tile set 2, which the catalog no longer has, so the map's own field
  // changes to 1 and not just the graphics.
  EXPECT_EQ(map.ChipSetId, 1);
  EXPECT_EQ(graphics.calls.front(), "chipset 1");
}

TEST_F(MapFileTest, FailuresOfMissingFilesAndWrongHeaders) {
  TLcfMap map;
  EXPECT_THROW(map.LoadMap(8), EFOpenError);
  game_.WriteFile("Map0008.Imu", test::HeaderOnlyDatabaseBytes());
  // A database header in a map file is refused, and the same map object can still load a valid
  // file afterwards.
  EXPECT_THROW(map.LoadMap(8), EReadError);
  game_.WriteFile("Map0008.Imu", test::HeaderOnlyMapBytes());
  map.LoadMap(8);
  EXPECT_EQ(map.Width, 20);
}

TEST_F(MapFileTest, SaveToFileCountsSavesAndReplacesTheFile) {
  TLcfMap map(4);
  map.Modified = 1;
  map.PanoramaName = "Sky";
  const std::string name = GameFolder + MapFileName(4);
  map.SaveToFile(name);
  map.SaveToFile(name);
  // The count rises before the bytes are written, since the file itself holds 2 after the second
  // save.
  EXPECT_EQ(map.SaveCount, 2);
  EXPECT_EQ(map.Modified, 0);
  TLcfMap loaded;
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.SaveCount, 2);
  EXPECT_EQ(loaded.PanoramaName, "Sky");
  EXPECT_EQ(ToHex(test::ReadFileBytes(GamePath("Map0004.Imu"))), ToHex(MapBytes(map)));
}

TEST_F(MapFileTest, DeleteTempCopyRemovesTheCopyInTheTemporaryFolder) {
  const auto copy = std::filesystem::path(GetTempFolder()) / "KESTREL_TEMP" / "Map0012.Imu";
  std::filesystem::create_directories(copy.parent_path());
  std::ofstream(copy) << "copy";
  TLcfMap map;
  // The call also sets the map's ID, and a number without a copy raises no error.
  map.DeleteTempCopy(12);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(map.ID, 12);
  map.DeleteTempCopy(13);  // none there
  EXPECT_EQ(map.ID, 13);
}

TEST(MapFileName, FourDigits) {
  // Four digits are the minimum width: 1 gets leading zeros, while 12345 keeps its five digits.
  EXPECT_EQ(MapFileName(1), "Map0001.Imu");
  EXPECT_EQ(MapFileName(9999), "Map9999.Imu");
  EXPECT_EQ(MapFileName(12345), "Map12345.Imu");
}

}  // namespace
}  // namespace kestrel
