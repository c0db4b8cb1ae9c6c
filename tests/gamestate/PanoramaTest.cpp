// The panorama: its picture with the wrap margin, the offsets that loop, scroll by themselves or
// follow the map, and the cells drawn from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Panorama.h"
#include "graphics/Bitmap.h"
#include "graphics/LumenPng.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

// Palette index of a picture's pixel: every pixel of a small picture differs from its neighbours.
uint8_t PatternIndex(int32_t x, int32_t y, int32_t width) { return static_cast<uint8_t>(1 + (x + y * width) % 250); }

// Encodes an 8-bit bitmap as PNG in memory, so the tests need no picture on disk. PatternIndex
// sets the pixels, so a palette index read back later tells which source pixel it came from.
std::vector<uint8_t> PatternPicture(int32_t width, int32_t height) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int32_t i = 0; i < 256; ++i) {
    // The first component alone makes all 256 entries distinct. The third is i * 7 cut to 8 bits,
    // so entry 40 gets 280 - 256 = 24.
    bitmap.Palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = PatternIndex(x, y, width);
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

// Kept apart from the gtest fixture so that a test can also build a fresh game for each case of a
// table, as the map-following test does.
struct PanoramaGame {
  // Map 1 of the size with the panorama picture "Sky" of the size, the party on (px, py).
  void Begin(int32_t pictureWidth, int32_t pictureHeight, int32_t mapWidth = 20, int32_t mapHeight = 15,
             int32_t px = 0, int32_t py = 0) {
    // The map record and both picture files must be in place before game_.Begin, because the tests
    // read the loaded picture right after it.
    TLcfMap& map = test::DrawMap(game_.Driver.Game, 1, {}, mapWidth, mapHeight);
    map.UsesPanorama = 1;
    map.PanoramaName = "Sky";
    game_.Driver.Game.AddFile("Panorama/Sky.png", PatternPicture(pictureWidth, pictureHeight));
    game_.Driver.Game.AddFile("Frame/Wall.png", PatternPicture(5, 3));
    game_.Begin(px, py);
  }
  // Call this after Begin. It goes through the save each time instead of keeping a pointer.
  TLcfgPanorama& Panorama() { return *game_.Save().LcfgPanorama; }
  // Loops on both axes.
  void Loop() {
    Panorama().LoopX = Panorama().LoopY = 1;
  }

  test::TScripterDriver game_;
};

class PanoramaTest : public testing::Test, public PanoramaGame {};

TEST_F(PanoramaTest, ThePictureIsKeptWithAMarginThatRepeatsIt) {
  // The first size is smaller than the 16-pixel margin, so the margin repeats the picture more
  // than once: with width 10 the sheet has 26 columns and column 25 shows column 5. In the 1 x 1
  // picture each sheet pixel is the same one.
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{10, 7}, {40, 30}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    test::TScripterDriver game;
    TLcfMap& map = test::DrawMap(game.Driver.Game, 1, {});
    map.UsesPanorama = 1;
    map.PanoramaName = "Sky";
    game.Driver.Game.AddFile("Panorama/Sky.png", PatternPicture(w, h));
    game.Begin();
    const TLcfgPanorama& panorama = *game.Save().LcfgPanorama;
    ASSERT_EQ(panorama.PictureWidth, w);
    ASSERT_EQ(panorama.PictureHeight, h);
    ASSERT_EQ(panorama.Sheet.Width(), w + 16);
    ASSERT_EQ(panorama.Sheet.Height(), h + 16);
    for (int32_t y = 0; y < h + 16; ++y) {
      for (int32_t x = 0; x < w + 16; ++x) {
        ASSERT_EQ(panorama.Sheet.GetScanLine(y)[x], PatternIndex(x % w, y % h, w)) << x << ", " << y;
      }
    }
  }
}

// Runs LoadPicture through its outcomes: shown without a name gives a blank 16 x 16 picture plus
// margin, not shown gives size 0, and a name without a file throws. LoadFramePicture has the same
// blank fallback but ignores Shown.
TEST_F(PanoramaTest, WithoutANameABlankCellIsShownAndWhenNotShownNothing) {
  Begin(10, 7);
  TLcfgPanorama& panorama = Panorama();
  panorama.PictureName.clear();
  panorama.LoadPicture();
  EXPECT_EQ(panorama.PictureWidth, 16);
  EXPECT_EQ(panorama.Sheet.Width(), 32);
  EXPECT_EQ(panorama.Sheet.Height(), 32);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(panorama.Sheet.GetScanLine(y)[x], 0);
  }
  panorama.Shown = 0;
  panorama.LoadPicture();
  EXPECT_EQ(panorama.PictureWidth, 0);
  EXPECT_EQ(panorama.PictureHeight, 0);
  panorama.LoadFramePicture("Wall");
  EXPECT_EQ(panorama.PictureWidth, 5) << "frames load whatever Shown says";
  // Column 20 lies in the margin and wraps to 20 % 5 = 0; row 2 is the last picture row, so the
  // expected index is 1 + 2 * 5 = 11.
  EXPECT_EQ(panorama.Sheet.GetScanLine(2)[20], PatternIndex(0, 2, 5));
  panorama.LoadFramePicture("");
  EXPECT_EQ(panorama.PictureWidth, 16);
  panorama.PictureName = "Missing";
  // Shown has to be on again, otherwise LoadPicture would stop at size 0 and not look for the
  // file.
  panorama.Shown = 1;
  EXPECT_THROW(panorama.LoadPicture(), Exception);
}

TEST_F(PanoramaTest, OffsetsStayWithinThePictureWhateverTheyAreSetTo) {
  Begin(10, 7);
  TLcfgPanorama& panorama = Panorama();
  struct Case {
    // 64 bits wide, since the setters must also take values that do not fit an int32_t.
    int64_t value;
    int32_t x;  // width 10: 320 units
    int32_t y;  // height 7: 224 units
  };
  // Offsets are in 1/32 pixel and wrap with a remainder that is not negative. For 650 that is 650
  // - 2 * 320 = 10 across and 650 - 2 * 224 = 202 down; for -321 it is -321 + 640 = 319 and -321 +
  // 448 = 127. A plain C++ remainder would keep the minus sign.
  const std::vector<Case> cases{
      {0, 0, 0},
      {-1, 319, 223},
      {-320, 0, 128},
      {-321, 319, 127},
      {650, 10, 202},
      {std::numeric_limits<int32_t>::min(), 192, 96},
      {-(int64_t{1} << 40), 64, 96},
  };
  for (const Case& c : cases) {
    panorama.SetScrollX(c.value);
    panorama.SetScrollY(c.value);
    EXPECT_EQ(panorama.OffsetX, c.x) << c.value;
    EXPECT_EQ(panorama.OffsetY, c.y) << c.value;
  }
  // Without a picture there is no size to divide by, so the setters must give 0 instead of taking
  // a remainder by zero.
  panorama.PictureWidth = panorama.PictureHeight = 0;
  panorama.SetScrollX(55);
  panorama.SetScrollY(55);
  EXPECT_EQ(panorama.OffsetX + panorama.OffsetY, 0);
}

TEST_F(PanoramaTest, ALoopingPanoramaMovesWithTheMapAtHalfItsSpeed) {
  Begin(10, 7);
  TLcfgPanorama& panorama = Panorama();
  Loop();
  panorama.SetScrollX(0);
  panorama.SetScrollY(0);
  // Map distances are in 1/16 pixel and panorama offsets in 1/32, so adding the same number gives
  // half the speed: 16 moves the map one pixel and the panorama half a pixel.
  panorama.ScrollWithMap(TScrollDirection::Right, 16);
  panorama.ScrollWithMap(TScrollDirection::Down, 8);
  EXPECT_EQ(panorama.OffsetX, 16);
  EXPECT_EQ(panorama.OffsetY, 8);
  // Both moves pass zero and wrap: 16 - 32 = -16 becomes 304, and 8 - 16 = -8 becomes 216.
  panorama.ScrollWithMap(TScrollDirection::Left, 32);
  panorama.ScrollWithMap(TScrollDirection::Up, 16);
  EXPECT_EQ(panorama.OffsetX, 320 - 16);
  EXPECT_EQ(panorama.OffsetY, 224 - 8);
}

TEST_F(PanoramaTest, AnAutoScrollingPanoramaMovesBySpeedSquaredAgainstItsSign) {
  TLcfMap& map = test::DrawMap(game_.Driver.Game, 1, {});
  map.UsesPanorama = 1;
  map.PanoramaName = "Sky";
  // Set on the map record before the game begins, so the test also covers their way from the map
  // into the panorama.
  map.PanoramaLoopX = map.PanoramaLoopY = 1;
  map.PanoramaAutoScrollX = map.PanoramaAutoScrollY = 1;
  map.PanoramaSpeedX = -2;
  map.PanoramaSpeedY = 3;
  game_.Driver.Game.AddFile("Panorama/Sky.png", PatternPicture(10, 7));
  game_.Begin();
  TLcfgPanorama& panorama = Panorama();
  // Read after Begin, so the test does not depend on where starting the game left the offsets.
  const int32_t x = panorama.OffsetX;
  const int32_t y = panorama.OffsetY;
  game_.Driver.RunFrame();
  EXPECT_EQ(panorama.OffsetX, (x + 4) % 320) << "speed -2: 4/32 pixel a frame";
  // Speed 3 moves the offset back by 3 * 3 = 9; adding 224 first keeps the remainder from going
  // negative when y is below 9.
  EXPECT_EQ(panorama.OffsetY, (y - 9 + 224) % 224);

  // Both squares need 64 bits: the smallest int32_t gives 2^62 and 100000 gives 10000000000. The
  // first is checked only for its range, the second for its exact wrapped value.
  panorama.SpeedX = std::numeric_limits<int32_t>::min();
  panorama.SpeedY = 100000;
  panorama.UpdateAutoScroll();
  EXPECT_GE(panorama.OffsetX, 0);
  EXPECT_LT(panorama.OffsetX, 320);
  EXPECT_EQ(panorama.OffsetY, static_cast<int32_t>(((int64_t{(y - 9 + 224) % 224} - 10000000000) % 224 + 224) % 224));
  // Each axis loses a different flag: x still loops but no longer scrolls by itself, y still has
  // auto scroll but no longer loops. Either one is enough to hold the offset.
  panorama.AutoScrollX = 0;
  panorama.LoopY = 0;
  const int32_t keptX = panorama.OffsetX;
  const int32_t keptY = panorama.OffsetY;
  panorama.UpdateAutoScroll();
  EXPECT_EQ(panorama.OffsetX, keptX);
  EXPECT_EQ(panorama.OffsetY, keptY);
}

TEST_F(PanoramaTest, AWidePanoramaPansAcrossTheMapFromEdgeToEdge) {
  // The party stands in the bottom right corner, so the map is scrolled to its end: 40 - 20 = 20
  // tiles of 256 units, which is 5120. The picture is 480 - 320 = 160 pixels wider than the
  // screen, and 160 * 32 is 5120 too.
  Begin(480, 360, 40, 30, 39, 29);
  TLcfgPanorama& panorama = Panorama();
  EXPECT_EQ(game_.Driver.Map().ScrollX, 5120);
  EXPECT_EQ(panorama.OffsetX, 5120) << "160 pixels: the right edge of the picture";
  EXPECT_EQ(panorama.OffsetY, 3840) << "120 pixels: the bottom edge";
  // The map moves first, then the panorama is told. Halfway across the map the offset is half of
  // its 5120.
  game_.Driver.Map().SetScrollX(2560);
  panorama.ScrollWithMap(TScrollDirection::Left, 2560);
  EXPECT_EQ(panorama.OffsetX, 2560);
}

TEST_F(PanoramaTest, FollowingTheMapGivesZeroWhereThereIsNothingToSpreadOver) {
  struct Case {
    const char* name;
    int32_t mapWidth;
    int32_t pictureWidth;
    bool follows;
    bool loops;
    int32_t offset;  // with the map scrolled to 300 (1/16 pixel)
  };
  // The last row shows the formula: 160 hidden picture pixels times scroll 300 times 2, divided by
  // 320 hidden map pixels, gives 300. The rows without hidden map pixels would otherwise divide by
  // zero.
  const std::vector<Case> cases{
      {"a map no wider than the screen", 20, 480, true, false, 0},
      {"a map narrower than the screen", 12, 480, true, false, 0},
      {"a picture no wider than the screen", 40, 320, true, false, 0},
      {"not following", 40, 480, false, false, 0},
      {"a looping panorama keeps its offset", 40, 480, true, true, 77},
      {"following", 40, 480, true, false, 160 * 300 * 2 / 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanoramaGame game;
    game.Begin(c.pictureWidth, 16, c.mapWidth, 15);
    TLcfgPanorama& panorama = game.Panorama();
    // Written to the field itself, so that the same 300 stands in each case whatever the map's
    // width.
    game.game_.Driver.Map().ScrollX = 300;
    panorama.Follows = c.follows;
    panorama.LoopX = c.loops;
    // A marker that none of the computed results equals, so a kept offset can be told from one set
    // to 0 or worked out anew.
    panorama.OffsetX = 77;
    panorama.FollowMap();
    EXPECT_EQ(panorama.OffsetX, c.offset);
  }
}

TEST_F(PanoramaTest, FollowingTheWidestMapWithAnyScrollStaysInThePicture) {
  Begin(8000, 16, 500, 15, 499, 0);
  EXPECT_EQ(game_.Driver.Map().ScrollX, (500 - 20) * 256);
  EXPECT_EQ(Panorama().OffsetX, (500 - 20) * 16 * 32);
  game_.Driver.Map().ScrollX = std::numeric_limits<int32_t>::max();  // as a damaged save may hold
  Panorama().FollowMap();
  // Map and picture both have 7680 hidden pixels, so the offset is twice the scroll: 2 *
  // 2147483647 = 4294967294, wrapped by 256000 to 55294. The product with 7680 before the division
  // needs 64 bits.
  EXPECT_EQ(Panorama().OffsetX, 4294967294 % (8000 * 32));
}

TEST_F(PanoramaTest, ACellIsDrawnFromTheOffsetWrappedIntoThePicture) {
  Begin(10, 7);
  TLcfgPanorama& panorama = Panorama();
  TLumenBoard& board = game_.Driver.Fake.Draw.Board;
  struct Case {
    int32_t offsetX, offsetY, x, y, shiftX, shiftY;
  };
  const std::vector<Case> cases{
      {0, 0, 0, 0, 0, 0},         {32 * 3, 32 * 2, 16, 32, 0, 0}, {0, 0, 100, 50, 500, -700},
      {319, 223, 304, 224, 3, 9}, {0, 0, 0, 0, -1000000, 1000000}, {-65, -33, 48, 48, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offsetX) + ", " + std::to_string(c.x) + ", " + std::to_string(c.shiftX));
    panorama.OffsetX = c.offsetX;
    panorama.OffsetY = c.offsetY;
    board.Clear();
    panorama.DrawCell(c.x, c.y, c.shiftX, c.shiftY);
    const auto floorMod = [](int64_t v, int64_t m) { return ((v % m) + m) % m; };
    // The shift is subtracted, so a positive one moves the picture right. In the case with offset
    // 319 the start is 9 + 10 + 304 - 3 = 320, which wraps to column 0; its row is 6 + 7 + 224 - 9
    // = 228, which wraps to 4.
    const int64_t sx = floorMod(c.offsetX / 32 + 10 + c.x - int64_t{c.shiftX}, 10);
    const int64_t sy = floorMod(c.offsetY / 32 + 7 + c.y - int64_t{c.shiftY}, 7);
    for (int32_t j = 0; j < 16 && c.y + j < 240; ++j) {
      for (int32_t i = 0; i < 16 && c.x + i < 320; ++i) {
        // Only the start is wrapped. The 16-pixel margin lets the cell run on from there: at worst
        // column 9 + 15 = 24 of 26 and row 6 + 15 = 21 of 23.
        const uint8_t index = panorama.Sheet.GetScanLine(static_cast<int32_t>(sy) + j)[sx + i];
        ASSERT_EQ(board.GetScanLine(c.y + j)[c.x + i], panorama.Sheet.Palette16[index]) << i << ", " << j;
      }
    }
  }
  board.Clear();
  // The picture stays loaded here, so it is DrawCell itself that must check Shown and leave the
  // cleared board alone.
  panorama.Shown = 0;
  panorama.DrawCell(0, 0, 0, 0);
  EXPECT_EQ(board.GetScanLine(0)[0], 0);
}

}  // namespace
}  // namespace kestrel
