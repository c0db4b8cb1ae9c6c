/*
 * Checks how an 8-bit palette sheet is drawn onto a 16-bit board: plain, stretched, zoomed,
 * rotated and wavered, and how boards are filled, copied and scaled into a pixel target. Most
 * drawing tests number the sheet's pixels, give each index its own colour, draw, and read the
 * board back row by row into a vector to compare. Expected pixels come either from arithmetic or
 * from a simpler drawing call that must give the same picture. The table of drawing modes lets one
 * test body check a rule, such as transparency or brightness, against them in turn. A sheet
 * carries its palette and brightness from one draw to the next, so the order of draws matters in
 * the brightness test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {
namespace {

// Takes channels already at 5, 6 and 5 bits: red and blue 0 to 31, green 0 to 63. Nothing is
// masked, so a larger value would spill into the channel above it.
constexpr uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>(r * 2048 + g * 32 + b); }
constexpr uint16_t kWhite = 0xFFFF;
// Background for tests that look for unwanted writes. Its value, 0x18A7, differs from black, from
// white and from what ColourOf gives for a palette index, so a pixel overwritten with one of those
// shows up.
constexpr uint16_t kMarker = Rgb565(3, 5, 7);

// Indexes 0 to 255 give 0x100 to 0x1FF, so a colour read from a board leads straight back to the
// sheet pixel it came from.
uint16_t ColourOf(int index) { return static_cast<uint16_t>(0x100 + index); }

// Pixel (x, y) of the sheet is index 1 + x + 10 y. Palette16 is set directly so that each index
// has its own colour; boards at brightness 100 use it as it is.
void MakeSheet(TLumenSheet& sheet, int32_t width, int32_t height) {
  sheet.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // Numbers stay distinct only up to a width of 10, and an 8 x 8 sheet ends at 1 + 7 + 70 = 78.
    // Index 0 does not occur, which leaves it free for the transparency test.
    for (int32_t x = 0; x < width; ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(1 + x + 10 * y);
  }
  for (int i = 0; i < 256; ++i) sheet.Palette16[static_cast<size_t>(i)] = ColourOf(i);
}

// Goes through the row pointers because rows may be padded; one run over width x height words
// would drift out of step with the rows.
void FillBoard(TLumenBoard& board, uint16_t colour) {
  for (int32_t y = 0; y < board.Height(); ++y) std::fill_n(board.GetScanLine(y), board.Width(), colour);
}

// Joins the visible part of the rows and leaves out the padding, so pixel (x, y) is at y * Width()
// + x and the result can be compared with a plain list.
std::vector<uint16_t> Pixels(const TLumenBoard& board) {
  std::vector<uint16_t> pixels;
  for (int32_t y = 0; y < board.Height(); ++y)
    pixels.insert(pixels.end(), board.GetScanLine(y), board.GetScanLine(y) + board.Width());
  return pixels;
}

TEST(BoardStorage, SetSizeToTheSameSizeOnlyClears) {
  TLumenBoard board;
  board.SetSize(5, 3);
  EXPECT_EQ(board.Pitch(), 12);  // rows padded to 4 bytes
  // An unchanged address after the second SetSize shows that the pixel memory was kept, while the
  // marker colour shows that its content was cleared.
  const uint16_t* bits = board.GetBits();
  FillBoard(board, kMarker);
  board.SetSize(5, 3);
  EXPECT_EQ(board.GetBits(), bits);
  EXPECT_EQ(Pixels(board), std::vector<uint16_t>(15, 0));
}

TEST(BoardBlend, OpacityWeighsSourceAndDestination) {
  struct Case {
    int32_t opacity;
    uint16_t source;
    uint16_t dest;
    uint16_t result;
  };
  // Source weight is opacity + 1 and destination weight 256 - opacity. They add up to 257, so
  // equal full channels survive the shift: 31 x 257 shr 8 = 31. In the last case red is (2020 +
  // 624) shr 8 = 10, green 8810 shr 8 = 34 and blue 5185 shr 8 = 20. Values above 255 act as 255
  // and negative ones as 0.
  const Case cases[] = {
      {255, Rgb565(9, 40, 17), kWhite, Rgb565(9, 40, 17)},
      {999, Rgb565(9, 40, 17), kWhite, Rgb565(9, 40, 17)},
      {128, kWhite, 0, Rgb565(15, 31, 15)},  // (31 x 129) shr 8, (63 x 129) shr 8
      {128, kWhite, kWhite, kWhite},         // full channels stay full
      {254, kWhite, 0, Rgb565(30, 62, 30)},
      {1, kWhite, 0, 0},
      {0, kWhite, Rgb565(30, 1, 29), Rgb565(30, 1, 29)},  // unchanged
      {-40, kWhite, Rgb565(30, 1, 29), Rgb565(30, 1, 29)},
      {100, Rgb565(20, 10, 5), Rgb565(4, 50, 30),
       Rgb565((20 * 101 + 4 * 156) >> 8, (10 * 101 + 50 * 156) >> 8, (5 * 101 + 30 * 156) >> 8)},
  };
  for (const Case& c : cases) {
    TLumenSheet sheet;
    sheet.SetSize(1, 1);
    sheet.GetScanLine(0)[0] = 7;
    // Written straight into the 16-bit palette, so the blend starts from exactly this colour with
    // no conversion from 24 bits in between.
    sheet.Palette16[7] = c.source;
    sheet.Opacity = c.opacity;
    TLumenBoard board;
    board.SetSize(1, 1);
    board.GetScanLine(0)[0] = c.dest;
    board.Draw(0, 0, sheet, Bounds(0, 0, 1, 1));
    EXPECT_EQ(board.GetScanLine(0)[0], c.result) << "opacity " << c.opacity;
  }
}

using Operation = std::function<void(TLumenBoard&, TLumenSheet&)>;

// Pairs a call with the name printed when it fails. Board and sheet are passed in, so a test can
// prepare them its own way before running the call.
struct NamedOperation {
  const char* name;
  Operation draw;
};

// Each drawing mode, placing an 8 x 8 sheet somewhere on a 16 x 16 board.
const NamedOperation kOperations[] = {
    {"Draw", [](TLumenBoard& b, TLumenSheet& s) { b.Draw(4, 4, s, Bounds(0, 0, 8, 8)); }},
    {"StretchDraw", [](TLumenBoard& b, TLumenSheet& s) { b.StretchDraw(Bounds(1, 2, 13, 11), s, Bounds(0, 0, 8, 8)); }},
    {"ZoomDraw", [](TLumenBoard& b, TLumenSheet& s) { b.ZoomDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 1.5); }},
    {"RotateDraw", [](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 40, 1.2); }},
    {"WaverDraw",
     [](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 3, 4, 10, 1.0); }},
};

TEST(BoardDrawing, TransparentSheetsNeverWriteIndexZero) {
  for (const NamedOperation& op : kOperations) {
    // Opaque and blended drawing are both run, since each has to skip index 0.
    for (int32_t opacity : {255, 100}) {
      TLumenSheet sheet;
      MakeSheet(sheet, 8, 8);
      sheet.Opacity = opacity;
      // White on index 0 makes a wrongly written pixel visible even when blended: at opacity 100
      // the marker's red would go from 3 to (31 x 101 + 3 x 156) shr 8 = 14.
      sheet.Palette16[0] = kWhite;
      sheet.FillRect(sheet.GetBounds(), 0);
      TLumenBoard board;
      board.SetSize(16, 16);
      FillBoard(board, kMarker);

      sheet.Transparent = true;
      op.draw(board, sheet);
      EXPECT_EQ(Pixels(board), std::vector<uint16_t>(256, kMarker)) << op.name << ", opacity " << opacity;
      // Counter-check: the same call without transparency must change the board. Otherwise a mode
      // that missed the board altogether would pass the check above.
      sheet.Transparent = false;
      op.draw(board, sheet);
      EXPECT_NE(Pixels(board), std::vector<uint16_t>(256, kMarker)) << op.name << " draws at all";
    }
  }
}

TEST(BoardDrawing, BoardBrightnessRebuildsTheSheetPaletteOnceAtTheNextDraw) {
  for (const NamedOperation& op : kOperations) {
    TLumenSheet sheet;
    MakeSheet(sheet, 8, 8);
    for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, 255, 255, 255);
    // Carries the white entries over into Palette16, which still holds the colours MakeSheet put
    // there.
    sheet.UpdatePalette();
    TLumenBoard board;
    board.SetSize(16, 16);
    FillBoard(board, kMarker);
    board.Brightness = 0;
    op.draw(board, sheet);
    // The sheet takes over the brightness of the board it is drawn on. Comparing the two at the
    // next draw is what decides whether the palette must be rebuilt.
    EXPECT_EQ(sheet.Brightness, 0) << op.name;
    for (uint16_t p : Pixels(board)) ASSERT_TRUE(p == kMarker || p == 0) << op.name << ": drawn pixels are black";

    // Same brightness: the palette is used as it is.
    std::fill(sheet.Palette16.begin(), sheet.Palette16.end(), Rgb565(1, 2, 3));
    op.draw(board, sheet);
    // Pixel (8, 8) is inside the drawn area in each mode. Even the waver, which moves columns 4 to
    // 11 by up to 3 either way, still covers column 8: the extremes are 1 to 8 and 7 to 14.
    EXPECT_EQ(Pixels(board)[8 * 16 + 8], Rgb565(1, 2, 3)) << op.name;
    // A new brightness rebuilds it.
    board.Brightness = 200;
    op.draw(board, sheet);
    EXPECT_EQ(Pixels(board)[8 * 16 + 8], kWhite) << op.name;
    // No pixel of the 8 x 8 sheet has index 9, since x ends at 7, so this shows that the rebuild
    // also reaches entries the picture does not use.
    EXPECT_EQ(sheet.Palette16[9], kWhite) << op.name;
  }
}

TEST(BoardDrawing, StretchWithEqualSizesIsDrawAndDoublingRepeatsPixels) {
  TLumenSheet sheet;
  MakeSheet(sheet, 3, 2);
  TLumenBoard drawn, stretched;
  drawn.SetSize(8, 6);
  stretched.SetSize(8, 6);
  // At x = -1 the first sheet column falls off the board, so the two calls must also agree on
  // clipping.
  drawn.Draw(-1, 2, sheet, Bounds(0, 0, 3, 2));
  stretched.StretchDraw(Bounds(-1, 2, 3, 2), sheet, Bounds(0, 0, 3, 2));
  EXPECT_EQ(Pixels(stretched), Pixels(drawn));

  TLumenBoard doubled;
  doubled.SetSize(6, 4);
  doubled.StretchDraw(Bounds(0, 0, 6, 4), sheet, Bounds(0, 0, 3, 2));
  // Target pixel x reads source column x / 2, rounded down: x = 5 reads column 2, and y = 3 reads
  // row 1, which gives index 1 + 2 + 10 = 13.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(doubled.GetScanLine(y)[x], ColourOf(1 + x / 2 + 10 * (y / 2))) << x << "," << y;
  }
  // Halving takes every second pixel.
  MakeSheet(sheet, 4, 4);
  TLumenBoard halved;
  halved.SetSize(2, 2);
  halved.StretchDraw(Bounds(0, 0, 2, 2), sheet, Bounds(0, 0, 4, 4));
  // Target column 1 reads source column 2 and target row 1 reads source row 2, so the corner pixel
  // is 1 + 2 + 20 = 23. Nothing is averaged.
  EXPECT_EQ(Pixels(halved), (std::vector<uint16_t>{ColourOf(1), ColourOf(3), ColourOf(21), ColourOf(23)}));
}

TEST(BoardDrawing, ZoomDrawCentresTheSource) {
  TLumenSheet sheet;
  MakeSheet(sheet, 4, 2);
  TLumenBoard zoomed, expected;
  zoomed.SetSize(12, 12);
  expected.SetSize(12, 12);
  // The two numbers before the zoom are the source point that lands on (6, 6). At zoom 1 the top
  // left corner is therefore (6 - 2, 6 - 1) = (4, 5).
  zoomed.ZoomDraw(6, 6, sheet, Bounds(0, 0, 4, 2), 2, 1, 1.0);
  expected.Draw(4, 5, sheet, Bounds(0, 0, 4, 2));
  EXPECT_EQ(Pixels(zoomed), Pixels(expected));

  zoomed.Clear();
  expected.Clear();
  zoomed.ZoomDraw(6, 6, sheet, Bounds(0, 0, 4, 2), 2, 1, 2.0);
  // The offsets grow with the zoom: left is 6 - 2 x 2 = 2, top is 6 - 1 x 2 = 4, and the 4 x 2
  // source becomes 8 x 4.
  expected.StretchDraw(Rect(2, 4, 10, 8), sheet, Bounds(0, 0, 4, 2));
  EXPECT_EQ(Pixels(zoomed), Pixels(expected));
  EXPECT_EQ(zoomed.GetScanLine(4)[2], ColourOf(1));
  // Last pixel of the enlarged picture: column (9 - 2) / 2 = 3 and row (7 - 4) / 2 = 1 give index
  // 1 + 3 + 10 = 14.
  EXPECT_EQ(zoomed.GetScanLine(7)[9], ColourOf(14));
}

TEST(BoardDrawing, RotateByZeroPutsThePivotOnThePoint) {
  TLumenSheet sheet;
  MakeSheet(sheet, 5, 5);
  TLumenBoard rotated, expected;
  rotated.SetSize(20, 20);
  expected.SetSize(20, 20);
  // Source pixel (2, 3) must land on (9, 7), which puts the top left corner at (7, 4). The pivot
  // is deliberately off centre in y, so mixed-up offsets would show.
  rotated.RotateDraw(9, 7, sheet, Bounds(0, 0, 5, 5), 2, 3, 0, 1.0);
  expected.Draw(7, 4, sheet, Bounds(0, 0, 5, 5));
  EXPECT_EQ(Pixels(rotated), Pixels(expected));
  EXPECT_EQ(rotated.GetScanLine(7)[9], ColourOf(1 + 2 + 30));
}

TEST(BoardDrawing, WaverShiftsRowsAlongTheSine) {
  TLumenSheet sheet;
  MakeSheet(sheet, 6, 4);
  TLumenBoard wavered, expected;
  wavered.SetSize(16, 10);
  expected.SetSize(16, 10);
  // Without amplitude, at zoom 1 and offsets of half the source, it is a plain draw.
  wavered.WaverDraw(8, 5, sheet, Bounds(0, 0, 6, 4), 3, 2, 0, 7, 0, 1.0);
  expected.Draw(5, 3, sheet, Bounds(0, 0, 6, 4));
  EXPECT_EQ(Pixels(wavered), Pixels(expected));
  // Period 1 makes every row's angle the phase: sin 64 = 1 shifts each row by the amplitude.
  wavered.Clear();
  expected.Clear();
  wavered.WaverDraw(8, 5, sheet, Bounds(0, 0, 6, 4), 3, 2, 2, 1, 64, 1.0);
  // The unshifted left edge is 8 - 3 = 5; the amplitude of 2 moves it to 7, and the rows keep
  // their height.
  expected.Draw(7, 3, sheet, Bounds(0, 0, 6, 4));
  EXPECT_EQ(Pixels(wavered), Pixels(expected));
  // Period 0 or below draws nothing.
  for (int32_t period : {0, -3}) {
    wavered.Clear();
    wavered.WaverDraw(8, 5, sheet, Bounds(0, 0, 6, 4), 3, 2, 2, period, 64, 1.0);
    EXPECT_EQ(Pixels(wavered), std::vector<uint16_t>(160, 0)) << period;
  }
}

TEST(BoardDrawing, DegenerateArgumentsDrawNothing) {
  TLumenSheet sheet;
  MakeSheet(sheet, 8, 8);
  // Comparisons with a NaN are false, so a test such as zoom <= 0 does not catch it; it needs
  // cases of its own.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const NamedOperation cases[] = {
      {"zero-size draw", [](TLumenBoard& b, TLumenSheet& s) { b.Draw(0, 0, s, Bounds(2, 2, 0, 5)); }},
      {"reversed rectangle", [](TLumenBoard& b, TLumenSheet& s) { b.Draw(0, 0, s, Rect(5, 5, 1, 1)); }},
      {"off the board", [](TLumenBoard& b, TLumenSheet& s) { b.Draw(16, 0, s, Bounds(0, 0, 8, 8)); }},
      {"off the sheet", [](TLumenBoard& b, TLumenSheet& s) { b.Draw(0, 0, s, Bounds(8, 0, 8, 8)); }},
      {"stretch from nothing",
       [](TLumenBoard& b, TLumenSheet& s) { b.StretchDraw(Bounds(0, 0, 9, 9), s, Bounds(3, 3, 0, 4)); }},
      {"stretch into nothing",
       [](TLumenBoard& b, TLumenSheet& s) { b.StretchDraw(Bounds(0, 0, 0, 9), s, Bounds(0, 0, 8, 8)); }},
      {"stretch from past the sheet",
       [](TLumenBoard& b, TLumenSheet& s) { b.StretchDraw(Bounds(0, 0, 9, 9), s, Bounds(8, 0, 4, 4)); }},
      {"zoom 0", [](TLumenBoard& b, TLumenSheet& s) { b.ZoomDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 0.0); }},
      {"negative zoom", [](TLumenBoard& b, TLumenSheet& s) { b.ZoomDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, -2.0); }},
      {"zoom not a number",
       [nan](TLumenBoard& b, TLumenSheet& s) { b.ZoomDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, nan); }},
      {"rotate zoom 0",
       [](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 9, 0.0); }},
      {"rotate zoom too small",
       [](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 9, 1e-9); }},
      {"rotate zoom not a number",
       [nan](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 9, nan); }},
      {"rotate zoom infinite",
       [inf](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 9, inf); }},
      {"rotate source off the sheet",
       [](TLumenBoard& b, TLumenSheet& s) { b.RotateDraw(8, 8, s, Bounds(-9, 0, 8, 8), 4, 4, 9, 1.0); }},
      {"waver zoom 0",
       [](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 1, 4, 0, 0.0); }},
      {"waver zoom too small",
       [](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 1, 4, 0, 0.01); }},
      {"waver zoom infinite",
       [inf](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(0, 0, 8, 8), 4, 4, 1, 4, 0, inf); }},
      {"waver without offsets",
       [](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(0, 0, 8, 8), 0, 4, 1, 4, 0, 1.0); }},
      {"waver source off the sheet",
       [](TLumenBoard& b, TLumenSheet& s) { b.WaverDraw(8, 8, s, Bounds(8, 0, 8, 8), 4, 4, 1, 4, 0, 1.0); }},
      {"extreme coordinates",
       [](TLumenBoard& b, TLumenSheet& s) {
         // The width, 2^32 - 1, does not fit in 32 bits, so sizes computed in int32_t would
         // overflow. The target is a single row far above the board, hence no pixel may change.
         // The minimum is written as a subtraction because 2147483648 is too large for an int
         // literal.
         b.StretchDraw(Rect(-2147483647 - 1, -2147483647 - 1, 2147483647, -2147483647), s,
                       Rect(-2147483647 - 1, 0, 2147483647, 8));
       }},
  };
  // A new board per case keeps a stray write from one call out of the next comparison. The sheet
  // is shared and has no index 0, so a missing pixel cannot be put down to transparency.
  for (const NamedOperation& c : cases) {
    TLumenBoard board;
    board.SetSize(16, 16);
    FillBoard(board, kMarker);
    c.draw(board, sheet);
    EXPECT_EQ(Pixels(board), std::vector<uint16_t>(256, kMarker)) << c.name;
  }
}

TEST(BoardFill, AppliesBrightnessAndClips) {
  struct Case {
    int32_t brightness;
    uint16_t colour;
  };
  // (200, 100, 50): at 150 each moves halfway to 255: 227, 177, 152.
  const Case cases[] = {{100, Rgb565(25, 25, 6)},
                        {50, Rgb565(12, 12, 3)},
                        {150, Rgb565(28, 44, 19)},
                        {0, 0},
                        {200, kWhite},
                        {-20, 0},
                        {300, kWhite}};
  for (const Case& c : cases) {
    TLumenBoard board;
    board.SetSize(4, 3);
    board.Brightness = c.brightness;
    // Right and bottom are exclusive. On the 4 x 3 board this rectangle is cut down to columns 0
    // and 1 of rows 1 and 2.
    board.FillRect(Rect(-2, 1, 2, 99), RGBColor(200, 100, 50));
    const std::vector<uint16_t> expected = {0, 0, 0, 0, c.colour, c.colour, 0, 0, c.colour, c.colour, 0, 0};
    EXPECT_EQ(Pixels(board), expected) << c.brightness;
  }
  TLumenBoard board;
  board.SetSize(4, 3);
  // A reversed rectangle and one that starts at the right edge, x = 4, both leave the board black.
  board.FillRect(Rect(3, 0, 1, 3), kWhite);
  board.FillRect(Rect(4, 0, 9, 3), kWhite);
  EXPECT_EQ(Pixels(board), std::vector<uint16_t>(12, 0));
}

TEST(BoardCopy, CopiesWordsClippedAndHandlesOverlap) {
  TLumenBoard source;
  source.SetSize(3, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) source.GetScanLine(y)[x] = static_cast<uint16_t>(1 + x + 10 * y);
  }
  TLumenBoard dest;
  dest.SetSize(4, 2);
  dest.Brightness = 0;  // not involved
  // The first source column is cut off on the left, and source rows 1 and 2 fall below the two-row
  // board. What remains is 2, 3 at the start of row 1.
  dest.CopyRect(-1, 1, source, Bounds(0, 0, 3, 3));
  EXPECT_EQ(Pixels(dest), (std::vector<uint16_t>{0, 0, 0, 0, 2, 3, 0, 0}));

  struct Case {
    int32_t x, y;
    TRect rect;
    std::vector<uint16_t> pixels;
  };
  // The overlaps run in opposite directions, so no fixed row order passes both. In the first,
  // copying from the top would replace the 12 at (1, 1) before it is read; in the second, copying
  // from the bottom would do the same.
  const Case cases[] = {
      {1, 1, Bounds(0, 0, 2, 2), {1, 2, 3, 11, 1, 2, 21, 11, 12}},
      {0, 0, Bounds(1, 1, 2, 2), {12, 13, 3, 22, 23, 13, 21, 22, 23}},
  };
  for (const Case& c : cases) {
    TLumenBoard board;
    board.SetSize(3, 3);
    board.CopyRect(0, 0, source, Bounds(0, 0, 3, 3));
    board.CopyRect(c.x, c.y, board, c.rect);
    EXPECT_EQ(Pixels(board), c.pixels) << c.x << "," << c.y;
  }
}

TEST(BoardStretchToCanvas, ScalesTheWholeBoardIntoTheRectangle) {
  TLumenBoard board;
  board.SetSize(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) board.GetScanLine(y)[x] = static_cast<uint16_t>(1 + x + 10 * y);
  }
  // A target of 7 x 5 pixels with rows of 9 words: the padding must stay untouched.
  std::vector<uint16_t> memory(9 * 5, 0xEEEE);
  // The last value is the row length in bytes: 9 words x 2 = 18, of which 7 words are pixels.
  const TLumenPixelTarget target{memory.data(), 7, 5, 18};
  auto at = [&](int x, int y) { return memory[static_cast<size_t>(y * 9 + x)]; };

  // The rectangle is 6 x 4, twice the board in both directions, so a board pixel covers 2 x 2
  // target pixels.
  board.StretchToCanvas(target, Rect(1, 1, 7, 5));
  for (int y = 1; y < 5; ++y) {
    for (int x = 1; x < 7; ++x) EXPECT_EQ(at(x, y), 1 + (x - 1) / 2 + 10 * ((y - 1) / 2)) << x << "," << y;
  }
  EXPECT_EQ(at(0, 1), 0xEEEE);
  EXPECT_EQ(at(7, 1), 0xEEEE);
  EXPECT_EQ(at(1, 0), 0xEEEE);

  // Partly off the target: only the part on it is written.
  std::fill(memory.begin(), memory.end(), 0xEEEE);
  board.StretchToCanvas(target, Rect(-3, -2, 3, 2));
  // Scaling counts from the rectangle's corner, not from the clipped edge: (0, 0) is 3 right and 2
  // down from it, so it reads board pixel (1, 1) = 12.
  EXPECT_EQ(at(0, 0), 12);
  EXPECT_EQ(at(2, 1), 13);
  EXPECT_EQ(at(3, 0), 0xEEEE);
  EXPECT_EQ(at(0, 2), 0xEEEE);

  // One board onto another of the same size copies it.
  TLumenBoard screen;
  screen.SetSize(3, 2);
  board.StretchToCanvas(screen, Rect(0, 0, 3, 2));
  EXPECT_EQ(Pixels(screen), Pixels(board));

  // A board that was never given a size has no pixels to scale, and the target must stay as it
  // was.
  TLumenBoard empty;
  std::fill(memory.begin(), memory.end(), 0xEEEE);
  empty.StretchToCanvas(target, Rect(0, 0, 7, 5));
  EXPECT_EQ(memory, std::vector<uint16_t>(45, 0xEEEE));
}

}  // namespace
}  // namespace kestrel
