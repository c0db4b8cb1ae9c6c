/*
 * Tests a cache of character sprite sheets: loading by name, marking and sweeping out unused
 * sheets, and drawing one character frame onto a board. Names, sheets and marks are parallel lists
 * that must keep the same length and order, because an index returned by Use serves for all three.
 * Sweeping is tested on lists filled by hand, while the other tests load small PNG files that the
 * fixture writes to a game folder. The last test goes the whole way, from a saved map to the tile
 * set and sprites it loads.
 */
#include <gtest/gtest.h>

#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "tests/graphics/ImageTools.h"
#include "tests/graphics/ResourceFixtures.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::Blend565;
using test::BoardPixel;
using test::Color565;

// A cache of names with these marks, without pictures.
void Fill(TLcfCharSetGraphic& cache, const std::vector<int>& marks) {
  cache.Clear();
  for (size_t i = 0; i < marks.size(); ++i) {
    // An entry goes into the three lists in one step, and its name carries its original position.
    // After a sweep the names that are left tell which entries went.
    cache.Names.push_back("S" + std::to_string(i));
    cache.Sheets.push_back(std::make_unique<TLumenSheet>());
    cache.Marks.push_back(static_cast<uint8_t>(marks[i]));
  }
}

// Marks everything except the listed positions; a mark of 1 protects an entry from the sweep.
std::vector<int> Marks(int count, std::initializer_list<int> unmarked) {
  std::vector<int> marks(static_cast<size_t>(count), 1);
  for (int i : unmarked) marks[static_cast<size_t>(i)] = 0;
  return marks;
}
std::vector<int> Unmarked(int count) { return std::vector<int>(static_cast<size_t>(count), 0); }

// S<from> to S<to - 1>, without S<skip>.
std::vector<std::string> Names(int from, int to, int skip = -1) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) {
    if (i != skip) names.push_back("S" + std::to_string(i));
  }
  return names;
}

TEST(CharSetGraphic, FreeUnusedSweepsOnlyWhileTwentyOrMoreAreCached) {
  // Entries are removed from the front as long as at least 20 are cached. With 25 unmarked names
  // six go and 19 stay; with 20 names, removing S1 already leaves 19, so the unmarked S3 survives.
  const struct {
    const char* what;
    std::vector<int> marks;
    std::vector<std::string> left;
  } cases[] = {
      {"19 names, none marked", Unmarked(19), Names(0, 19)},
      {"25 names, the first three unmarked", Marks(25, {0, 1, 2}), Names(3, 25)},
      {"25 names, none marked: from the front until 19 are left", Unmarked(25), Names(6, 25)},
      {"20 names, the last unmarked: the sweep never looks at it", Marks(20, {19}), Names(0, 20)},
      {"21 names, the fifth and the last unmarked", Marks(21, {4, 20}), Names(0, 21, 4)},
      {"20 names, the second and fourth unmarked: stops at the fourth", Marks(20, {1, 3}), Names(0, 20, 1)},
  };
  for (const auto& c : cases) {
    TLcfCharSetGraphic cache;
    Fill(cache, c.marks);
    cache.FreeUnused();
    EXPECT_EQ(cache.Names, c.left) << c.what;
    // The sheets and marks must shrink along with the names, or later indexes would pair a name
    // with another entry's picture.
    EXPECT_EQ(cache.Sheets.size(), c.left.size()) << c.what;
    EXPECT_EQ(cache.Marks.size(), c.left.size()) << c.what;
  }
}

// Writes three sheets to the game folder: one whose pixels tell their position, one of a single
// colour, and one without a palette that the cache must refuse. Each test gets its own fixture
// object and so starts with an empty cache.
class CharSetGraphicFiles : public test::GameFolderTest {
 protected:
  CharSetGraphicFiles() {
    // Pixel (x, y) of a sprite sheet: the character, direction, frame and row in distinct indexes.
    game_.WriteFile(
        "CharSet/Hero.png", test::PngBytes(test::IndexedBitmap(288, 256, [](int32_t x, int32_t y) {
          // A sheet holds 4 x 2 characters of 72 x 128 pixels, each with 3 frames across and 4
          // directions down. Pixel (100, 200) is character 5, direction 2, frame 1, and gets index
          // 1 + (67 x 5 + 2) % 255 = 83. The remainder plus 1 stays within 1 to 255, so index 0 is
          // not used.
          const int character = (x / 72) + 4 * (y / 128), direction = (y % 128) / 32, frame = (x % 72) / 24;
          return static_cast<uint8_t>(1 + ((character * 12 + direction * 3 + frame) * 5 + (y % 32) / 4) % 255);
        })));
    game_.WriteFile("CharSet/Doors.png",
                    test::PngBytes(test::IndexedBitmap(288, 256, [](int32_t, int32_t) { return uint8_t{7}; })));
    game_.WriteFile("CharSet/Colour.png", test::RgbPngBytes(288, 256));
  }
  TLcfCharSetGraphic cache;
};

TEST_F(CharSetGraphicFiles, UseLoadsOnceAndAddsOnlyWhatLoaded) {
  EXPECT_EQ(cache.Use("Hero"), 0);
  EXPECT_EQ(cache.Use("Doors"), 1);
  cache.UnmarkAll();
  EXPECT_EQ(cache.Marks, (std::vector<uint8_t>{0, 0}));
  // The file has index 1 here. A 99 that is still there after the next Use shows that the sheet in
  // memory was reused.
  cache.GetSheet(0)->GetScanLine(0)[0] = 99;
  EXPECT_EQ(cache.Use("Hero"), 0);  // kept, not loaded again
  EXPECT_EQ(cache.GetSheet(0)->GetScanLine(0)[0], 99);
  EXPECT_EQ(cache.Marks, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(cache.IndexOf("Doors"), 1);
  // Names are compared with regard to case.
  EXPECT_EQ(cache.IndexOf("hero"), -1);
  EXPECT_EQ(cache.GetSheet(1)->Width(), 288);

  // A failed load must leave no half-added entry behind, neither for a file that is not there nor
  // for one in the wrong format. The list sizes are compared below for that reason.
  EXPECT_THROW(cache.Use("Missing"), EFOpenError);
  EXPECT_EQ(test::ErrorOf([&] { cache.Use("Colour"); }), "Inavlid image format");
  EXPECT_EQ(cache.Names, (std::vector<std::string>{"Hero", "Doors"}));
  EXPECT_EQ(cache.Sheets.size(), 2u);
  EXPECT_EQ(cache.Marks.size(), 2u);

  for (const int index : {-1, 2, 100}) EXPECT_EQ(cache.GetSheet(index), nullptr);
  // These are set away from their defaults so that Clear can be seen to reset them along with the
  // lists.
  cache.Transparent = true;
  cache.TransparencyLevel = 3;
  cache.Gray = true;
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_FALSE(cache.Transparent);
  EXPECT_EQ(cache.TransparencyLevel, 0);
  EXPECT_FALSE(cache.Gray);
}

TEST_F(CharSetGraphicFiles, DrawCharacterByModeWithTheBushEffect) {
  cache.Use("Hero");
  TLumenSheet& sheet = *cache.GetSheet(0);
  constexpr uint16_t kBack = 0x39E7;
  const struct {
    int mode, level, fullRows;  // rows from the top at full opacity; the rest at half
    bool halfAll;
  } cases[] = {
      {0, 0, 32, false}, {1, 0, 21, false}, {2, 0, 16, false}, {3, 0, 0, true},
      {0, 8, 32, false}, {1, 8, 21, false}, {2, 8, 16, false}, {3, 8, 0, true},
  };
  TLumenBoard board;
  board.SetSize(100, 100);
  for (const auto& c : cases) {
    for (const int frame : {0, 1, 2, 3}) {
      cache.TransparencyLevel = c.level;
      // Each level takes 30 off the opacity, and half is rounded down: level 0 gives 255 and 127,
      // level 8 gives 15 and 7.
      const int full = 255 - 30 * c.level, half = full / 2;
      test::FillBoard(board, kBack);
      const int character = 5, direction = 2;
      cache.DrawCharacter(board, 50, 60, c.mode, frame, direction, character, 0);
      // Frame 3 shows the middle column again, so four steps of a walk need three pictures.
      const int column = frame == 3 ? 1 : frame;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 24; ++x) {
          // Character 5 is the second one in the lower row, so its block starts at (72, 128);
          // direction 2 adds 64 rows.
          const uint8_t index = sheet.GetScanLine(128 + 32 * direction + y)[72 + 24 * column + x];
          const int opacity = y < c.fullRows ? full : half;
          const uint16_t expected = opacity >= 255 ? Color565(index) : Blend565(Color565(index), kBack, opacity);
          // The given point is the middle of the bottom edge: the 24 x 32 sprite starts at (50 -
          // 12, 60 - 32) = (38, 28).
          ASSERT_EQ(BoardPixel(board, 38 + x, 28 + y), expected)
              << "mode " << c.mode << " level " << c.level << " frame " << frame << " at " << x << ", " << y;
        }
      }
      // The sprite covers columns 38 to 61 and rows 28 to 59; these four pixels lie just outside
      // its edges.
      EXPECT_EQ(BoardPixel(board, 37, 40), kBack);
      EXPECT_EQ(BoardPixel(board, 62, 40), kBack);
      EXPECT_EQ(BoardPixel(board, 50, 27), kBack);
      EXPECT_EQ(BoardPixel(board, 50, 60), kBack);
    }
  }
  EXPECT_EQ(cache.TransparencyLevel, 8);
  EXPECT_EQ(255 - 30 * 8, 15);

  // Other modes and sheets outside the cache draw nothing.
  cache.TransparencyLevel = 0;
  // The first two pairs have a bad mode with a valid sheet, the last two a valid mode with a sheet
  // index outside the cache of one. Pixel (45, 45) would be covered if anything were drawn.
  for (const auto& [mode, index] : {std::pair{4, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    test::FillBoard(board, kBack);
    cache.DrawCharacter(board, 50, 60, mode, 0, 0, 0, index);
    EXPECT_EQ(BoardPixel(board, 45, 45), kBack) << mode << " " << index;
  }
}

TEST_F(CharSetGraphicFiles, GrayAndTransparencyGoOnTheSheet) {
  cache.Use("Doors");  // every pixel index 7
  TLumenSheet& sheet = *cache.GetSheet(0);
  sheet.ColorControl1.SetTone(150, 100, 100, 100, true);  // the caller's own tone stays
  cache.Gray = true;
  cache.Transparent = true;
  TLumenBoard board;
  board.SetSize(40, 40);
  cache.DrawCharacter(board, 20, 35, 0, 0, 0, 0, 0);
  EXPECT_TRUE(sheet.Transparent);
  // Gray works through the second colour control, which leaves the first one free for a tone set
  // by the caller.
  EXPECT_EQ(sheet.ColorControl2.Saturation, 0);
  EXPECT_EQ(sheet.ColorControl1.ToneRed, 150);
  // Colour 7 (red 7, green 0, blue 17) without saturation: gray (3 x 7 + 17) div 10 = 3, then the red tone.
  const uint16_t gray = static_cast<uint16_t>(((3 + (31 - 3) * 50 / 100) << 11) | (6 << 5) | 3);
  EXPECT_EQ(Color565(7), static_cast<uint16_t>((7 << 11) | 17));
  // Saturation is applied before the tone: gray 3 comes first, then red 150 moves it halfway to
  // 31, 3 + 14 = 17. Green is 6 because it has one bit more. The sprite covers (8, 3) to (31, 34),
  // so the pixel is inside.
  EXPECT_EQ(BoardPixel(board, 20, 20), gray);
  // The saturation is set again at the next draw, so a sheet does not stay gray once the flag is
  // off.
  cache.Gray = false;
  cache.DrawCharacter(board, 20, 35, 0, 0, 0, 0, 0);
  EXPECT_EQ(sheet.ColorControl2.Saturation, 100);
}

TEST_F(CharSetGraphicFiles, AMapWithBothGraphicsLoadsItsTileSetAndSprites) {
  game_.WriteFile("ChipSet/World.png", test::PngBytes(test::IndexedBitmap(480, 256, [](int32_t x, int32_t y) {
                    return static_cast<uint8_t>(1 + (x + y) % 200);
                  })));
  game_.Database.LcfChipSet.Reset(2);
  game_.Database.LcfChipSet.GetOrCreate(2)->Graphic = "World";
  TLcfMap& source = game_.AddMap(4);
  source.ChipSetId = 2;
  // Hero is named by two events and Doors by one. The cache must hold each once, in the order in
  // which the pages first name them.
  source.Events.GetOrCreate(1)->Pages.GetOrCreate(1)->SpriteName = "Hero";
  source.Events.GetOrCreate(2)->Pages.GetOrCreate(1)->SpriteName = "Doors";
  source.Events.GetOrCreate(2)->Pages.GetOrCreate(2)->SpriteName = "Hero";
  // Saves the database and the map to the game folder, because LoadMap below reads the map by its
  // number.
  game_.Write();

  TLcfChipSetGraphic tiles;
  TLcfMap map(0, &game_.Database.LcfChipSet);
  // The graphics are attached before loading, since it is LoadMap that fills them.
  map.AttachGraphics(&tiles, &cache);
  map.LoadMap(4);
  EXPECT_EQ(tiles.ChipSet, game_.Database.LcfChipSet.Find(2));
  EXPECT_EQ(tiles.GraphicName, "World");
  // Pixel (20, 10) of the tile sheet is 1 + 30 = 31, so the picture itself was loaded and not just
  // its name.
  EXPECT_EQ(tiles.Sheet.GetScanLine(10)[20], 31);
  EXPECT_EQ(cache.Names, (std::vector<std::string>{"Hero", "Doors"}));
  EXPECT_EQ(cache.Marks, (std::vector<uint8_t>{1, 1}));
}

}  // namespace
}  // namespace kestrel
