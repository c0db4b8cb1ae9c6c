/*
 * Tests the system graphic by working out the expected pixels independently and comparing them
 * with what was drawn. The main fixture fills the sheets from index formulas, so a piece taken
 * from a wrong place gives other values. Text, background, frame and cursor tests draw into small
 * 8-bit sheets prefilled with an untouched value and compare the result pixel for pixel. Timer,
 * gauge, marker and number tests draw on the screen board, are compared in 565 colours, and refill
 * the board before each new round of drawing. A second fixture writes picture files to a game
 * folder and checks which sheets LoadGraphics fills, clears or leaves alone.
 */
#include <gtest/gtest.h>

#include "graphics/GR_System.h"
#include "tests/graphics/ImageTools.h"
#include "tests/graphics/ResourceFixtures.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::Blend565;
using test::BoardPixel;
using test::Color565;

// In 565 form this is red 8, green 16 and blue 8. Transparent pixels must leave this colour on the
// screen.
constexpr uint16_t kBack = 0x4208;
// The sheet patterns stop at 250 and the text shadow is 200, so a 255 in a target can only be a
// pixel nothing has drawn on.
constexpr uint8_t kUntouched = 255;

// "System" pixel (x, y): never 0 or 255, except the holes that show transparency.
uint8_t SystemIndex(int32_t x, int32_t y) {
  if ((x * 3 + y * 5) % 11 == 0 && !(x == 16 && y == 32)) return 0;
  // The modulo keeps the result in 1 to 250. For example, (1, 0) gives 8 and (0, 1) gives 14, so a
  // shift by one pixel in either direction shows.
  return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250);
}
// Uses other factors than SystemIndex, so a piece taken from the wrong sheet is noticed: (1, 0)
// gives 12 here and 8 there. Holes lie where x + 3y is a multiple of 13, such as (10, 1).
uint8_t System2Index(int32_t x, int32_t y) {
  if ((x + y * 3) % 13 == 0) return 0;
  return static_cast<uint8_t>(1 + (x * 11 + y * 5) % 250);
}

// The sheet's pixels, row by row.
std::vector<uint8_t> Pixels(const TLumenSheet& sheet) {
  // Two pointers in braces select the iterator constructor, which copies the range between them.
  // The rows are read as one run, so this relies on them following each other without padding.
  return {sheet.Pixels(), sheet.Pixels() + static_cast<size_t>(sheet.Width()) * static_cast<size_t>(sheet.Height())};
}

class SystemGraphic : public ::testing::Test {
 protected:
  // Fills the sheets directly instead of loading pictures. Only the sheets of `graphic` get a
  // pattern; those of `western` are filled by the text test when it needs them.
  SystemGraphic() {
    screen.SetSize(320, 240);
    test::FillBoard(screen, kBack);
    TLumenSheet& system = graphic.SystemSheet;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 160; ++x) system.GetScanLine(y)[x] = SystemIndex(x, y);
    }
    // The screen checks expect index i to appear as Color565(i), so the palette must be in place
    // before a sheet is drawn on the board.
    test::UseDistinctPalette(system);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 80; ++x) graphic.System2Sheet.GetScanLine(y)[x] = System2Index(x, y);
    }
    test::UseDistinctPalette(graphic.System2Sheet);
  }
  // Reads the live sheet and not SystemIndex, so a value changed by SetShadow is seen too.
  uint8_t Sys(int32_t x, int32_t y) const { return graphic.SystemSheet.GetScanLine(y)[x]; }
  // Pixel (16, 32) holds the palette index of the text shadow; 0 there means text without a
  // shadow.
  void SetShadow(uint8_t index) { graphic.SystemSheet.GetScanLine(32)[16] = index; }

  // The screen's w x h pixels at (x, y) are the sheet's piece at (sx, sy), index 0 left out.
  ::testing::AssertionResult ShowsPiece(int x, int y, const TLumenSheet& sheet, int sx, int sy, int w, int h,
                                        int opacity = 255) {
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        // Index 0 must leave the background, and a partly opaque piece is expected to be blended
        // with kBack. The check therefore only holds where nothing else was drawn underneath.
        const uint8_t index = sheet.GetScanLine(sy + j)[sx + i];
        const uint16_t want = index == 0       ? kBack
                              : opacity >= 255 ? Color565(index)
                                               : Blend565(Color565(index), kBack, opacity);
        // Stops at the first wrong pixel, so the failure message gives its screen position.
        if (BoardPixel(screen, x + i, y + j) != want) {
          return ::testing::AssertionFailure() << "at (" << x + i << ", " << y + j << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult ScreenIsBack(int x, int y, int w, int h) {
    // Shows that a piece was left out, as with the timer's hidden colon or the minus sign of a
    // number.
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) {
        if (BoardPixel(screen, i, j) != kBack) return ::testing::AssertionFailure() << "at (" << i << ", " << j << ")";
      }
    }
    return ::testing::AssertionSuccess();
  }

  TLumenBoard screen;
  FakeGlyphRenderer glyphs;
  ElfResources resources = ProgramResources();
  // Members are initialised in declaration order, so the screen, glyphs and resources must stay
  // above the two graphics that take them. The two differ only in their code page.
  TLcfSystemGraphic graphic{screen, glyphs, CodePage(932), resources};
  TLcfSystemGraphic western{screen, glyphs, CodePage(1252), resources};
};

// ---- text, against the drawing steps written out

struct TextCase {
  const char* what;
  std::string text;
  int32_t x = 2, y = 1, color = 0;
  // Written to the sheet's shadow pixel before the case is drawn.
  uint8_t shadow = 200;
  int codePage = 932;
  // 0 selects Gothic; ReferenceText takes any other value as Mincho.
  int32_t fontKind = 0;
  int32_t width = 64, height = 20;
};

// The target after the text is drawn: each piece's ink, in the colour cell's inner 12 x 12, with
// the shadow one pixel right and down.
std::vector<uint8_t> ReferenceText(const TextCase& c, const TLumenSheet& system, const TLumenSheet& exFont) {
  std::vector<uint8_t> out(static_cast<size_t>(c.width * c.height), kUntouched);
  // Writes outside the target are dropped, which gives the clipping at all four edges. The 64-bit
  // coordinates are compared before they are turned into an offset.
  auto put = [&](int64_t x, int64_t y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < c.width && y < c.height) out[static_cast<size_t>(y * c.width + x)] = v;
  };
  const CodePage cp(c.codePage);
  // Colours outside 0 to 19 are held to the nearest end, so 25 draws as 19 and -3 as 0. Cells lie
  // ten to a row: colour 19 starts at column 16 * 9 + 2 = 146 and row 16 + 52 = 68, and its twelve
  // rows end at 79, the last row of the pattern.
  const int color = std::clamp(c.color, 0, 19);
  const int c0 = 16 * (color % 10) + 2, r0 = 16 * (color / 10) + 52;
  const uint8_t shadow = system.GetScanLine(32)[16];
  const FontFace face = c.fontKind != 0 ? FontFace::Mincho : FontFace::Gothic;
  // Turns one piece of text into the code point the fake renderer is asked for. In code page 932
  // the bytes 82 A0 become E3 81 82 in UTF-8, which the shifts below join to 0x3042.
  auto fontInk = [&](std::string_view bytes) {
    const std::string utf8 = cp.ToUtf8(bytes);
    char32_t code = static_cast<uint8_t>(utf8[0]);
    if (code >= 0x80) {  // two or three UTF-8 bytes in these cases
      code = utf8.size() == 2 ? ((code & 0x1F) << 6) | (utf8[1] & 0x3F)
                              : ((code & 0x0F) << 12) | ((utf8[1] & 0x3F) << 6) | (utf8[2] & 0x3F);
    }
    // The replacement character has no ink, but its piece still moves the pen by its width.
    return code == 0xFFFD ? GlyphMask{} : FakeGlyphRenderer::Mask(face, code);
  };
  const std::string& t = c.text;
  int64_t x = c.x;
  // There is no step in the loop header because each pass adds the number of bytes it used: one or
  // two.
  for (size_t i = 0; i < t.size();) {
    const auto b = static_cast<uint8_t>(t[i]);
    // Byte 1 is a gap of 3 pixels, half a single-byte piece, and draws nothing.
    if (b == 1) {
      i += 1;
      x += 3;
      continue;
    }
    // These defaults describe a blank single-byte piece. A branch that finds nothing to draw
    // leaves them as they are, so the pen still moves 6 pixels.
    size_t bytes = 1;
    int width = 6;
    bool hangs = false;
    GlyphMask ink;
    const bool more = i + 1 < t.size();
    const auto n = more ? static_cast<uint8_t>(t[i + 1]) : 0;
    if (b == '$' && more && std::isalpha(n)) {
      // Letters number the extra glyphs, A to Z as 0 to 25 and a to z as 26 to 51, laid out 13 to
      // a row. `$z` is glyph 51, in row 3 and column 12.
      const int g = std::isupper(n) ? n - 'A' : 26 + n - 'a';
      for (int r = 0; r < 12; ++r) {
        for (int k = 0; k < 12; ++k) {
          // Bit k stands for column k, with bit 0 at the left. Any index other than 0 counts as
          // ink, since the colour comes from the system sheet.
          if (exFont.GetScanLine(12 * (g / 13) + r)[12 * (g % 13) + k] != 0) ink.Rows[r] |= 1 << k;
        }
      }
      bytes = 2;
      width = 12;
    } else if (b == '$') {
      ink = FakeGlyphRenderer::Mask(face, U'$');
      // `$$` uses both bytes and draws one dollar sign. In `$1` only the dollar is used here, and
      // the digit is drawn by the next pass.
      bytes = more && n == '$' ? 2 : 1;
    } else if (cp.IsLeadByte(b)) {
      // A lead byte with no valid trail byte after it is used up alone as a blank of 6 pixels. In
      // 81 20 61 the space is no trail byte, so it is handled by the next pass as ordinary text.
      if (more && ((n >= 0x40 && n <= 0x7E) || (n >= 0x80 && n <= 0xFC))) {
        ink = fontInk(t.substr(i, 2));
        bytes = 2;
        width = 12;
        // In code page 932 the pairs 81 41 to 81 44 are the ideographic and full-width commas and
        // full stops, which may stand one position further right than other pieces.
        hangs = b == 0x81 && n >= 0x41 && n <= 0x44;
      }
    } else {
      ink = fontInk(t.substr(i, 1));
    }
    // A piece must leave more than 6 pixels free to its right, and a hanging mark may leave
    // exactly 6. In a target 64 wide, a mark at x = 46 is drawn and ends at 58, while another
    // double-byte piece at 46 is skipped. A skipped piece still moves the pen.
    const int64_t bound = c.width - width - 6;
    if (x < bound || (x == bound && hangs)) {
      for (int r = 0; r < 12; ++r) {
        for (int k = 0; k < 12; ++k) {
          if (!ink.Ink(k, r)) continue;
          // The shadow of a pixel falls one right and one down, on a place this loop reaches
          // later. Ink there overwrites it, so ink ends on top whatever the glyph's shape. The
          // colour cell's index is written even when it is 0.
          if (shadow != 0) put(x + k + 1, c.y + r + 3, shadow);
          put(x + k, c.y + r + 2, system.GetScanLine(r0 + r)[c0 + k]);
        }
      }
    }
    i += bytes;
    x += width;
  }
  return out;
}

TEST_F(SystemGraphic, TextMatchesTheDrawingSteps) {
  // Each case changes a few fields of the defaults. In the single-byte right edge case the letters
  // start at -2 and step by 6, so `i` at 46 is the last one drawn and `j` at 52 is left out.
  const TextCase cases[] = {
      {.what = "colour 0", .text = "Ab"},
      {.what = "colour 9", .text = "Ab", .color = 9},
      {.what = "colour 10", .text = "Ab", .color = 10},
      {.what = "colour 19", .text = "Ab", .color = 19},
      {.what = "colour past 19", .text = "Ab", .color = 25},
      {.what = "negative colour", .text = "Ab", .color = -3},
      {.what = "no shadow", .text = "Ab", .shadow = 0},
      {.what = "extra glyphs", .text = "$A$z$M"},
      {.what = "dollar dollar", .text = "$$x"},
      {.what = "dollar digit", .text = "$1"},
      {.what = "trailing dollar", .text = "a$"},
      {.what = "half space", .text = "x\x01y\x01\x01z"},
      {.what = "double-byte",
       .text = "\x82\xA0\x88\x9F"
               "a"},
      {.what = "stray bytes",
       .text = "\x80"
               "a\xA0\xFD"
               "b"},
      {.what = "lead byte without a trail byte", .text = "\x81 a"},
      {.what = "lead byte at the end", .text = "ab\x82"},
      {.what = "Mincho", .text = "A\x82\xA0", .fontKind = 1},
      {.what = "code page 1252", .text = "\xE9\x81\x82", .codePage = 1252},
      // Width 64: a 6-pixel piece is drawn while x < 52, a 12-pixel one while x < 46.
      {.what = "right edge, single-byte", .text = "abcdefghijk", .x = -2},
      {.what = "right edge, double-byte", .text = "abcdefgh\x82\xA0", .x = -2},
      {.what = "right edge, mark hangs", .text = "abcdefgh\x81\x42", .x = -2},
      {.what = "right edge, each mark", .text = "\x81\x41", .x = 46},
      {.what = "right edge, a mark past it", .text = "\x81\x44", .x = 47},
      {.what = "right edge, no other mark", .text = "\x81\x45", .x = 46},
      {.what = "left edge", .text = "AB", .x = -5},
      {.what = "bottom edge", .text = "AB$A", .y = 12},
      {.what = "far outside", .text = "AB", .x = -1000, .y = 2000},
      {.what = "empty", .text = ""},
  };
  // ReferenceText reads this sheet as 13 glyphs of 12 pixels across, so the comparison means
  // nothing unless it has this width.
  ASSERT_EQ(graphic.ExFontSheet.Width(), 156);
  for (const TextCase& c : cases) {
    SetShadow(c.shadow);
    TLcfSystemGraphic& g = c.codePage == 932 ? graphic : western;
    // `western` has sheets of its own, so the pattern is copied over from `graphic` first.
    if (&g == &western) {
      western.SystemSheet.Draw(0, 0, graphic.SystemSheet.GetBounds(), graphic.SystemSheet);
      // Set directly, so the shadow index does not depend on how Draw treats index 0.
      western.SystemSheet.GetScanLine(32)[16] = c.shadow;
    }
    // The graphics are kept from case to case, so the face is set every time; otherwise the Mincho
    // case would carry over into the next ones.
    g.SetFontFace(c.fontKind);
    TLumenSheet target;
    target.SetSize(c.width, c.height);
    target.FillRect(target.GetBounds(), kUntouched);
    g.DrawText(target, c.x, c.y, c.color, c.text);
    // The reference reads colours and shadow from the same sheet that DrawText used. The extra
    // glyphs come from `graphic` for both objects, which were given the same resources.
    EXPECT_EQ(Pixels(target), ReferenceText(c, g.SystemSheet, graphic.ExFontSheet)) << c.what;
  }
}

// Ink must be kept after its first use. The first string has two different font pieces, each drawn
// twice, so 2 calls are expected; `$A` comes from the extra font sheet and adds none.
TEST_F(SystemGraphic, InkIsRenderedOncePerFaceAndPiece) {
  struct Counting : GlyphRenderer {
    GlyphMask Render(FontFace face, char32_t cp) override {
      ++calls;
      return FakeGlyphRenderer::Mask(face, cp);
    }
    int calls = 0;
  } counting;
  TLcfSystemGraphic g(screen, counting, CodePage(932), resources);
  TLumenSheet target;
  // The first string takes 2 * 6 + 4 * 12 = 60 pixels, so 200 is wide enough that no piece is
  // skipped at the right edge.
  target.SetSize(200, 20);
  g.DrawText(target, 0, 0, 0, "aa\x82\xA0\x82\xA0$A$A");
  EXPECT_EQ(counting.calls, 2);
  g.DrawText(target, 0, 0, 0, "a\x82\xA0");
  EXPECT_EQ(counting.calls, 2);
  // A new face needs its own ink, so the same two pieces bring the count from 2 to 4.
  g.SetFontFace(1);
  g.DrawText(target, 0, 0, 0, "a\x82\xA0");
  EXPECT_EQ(counting.calls, 4);
}

// ---- windows and cursor

TEST_F(SystemGraphic, WindowBackgroundStretchedOrTiledAndClipped) {
  // Mode 0 stretches the 32 x 32 background piece to the window and mode 1 repeats it. The last
  // two windows reach past the target's edges, the first of them starting at negative coordinates.
  const struct {
    int mode, x, y, w, h;
  } cases[] = {{0, 5, 3, 40, 20}, {0, 2, 1, 17, 64}, {1, 1, 2, 70, 40}, {0, -10, -6, 60, 50}, {1, 30, 30, 90, 90}};
  for (const auto& c : cases) {
    graphic.BackgroundMode = c.mode;
    TLumenSheet target;
    target.SetSize(60, 45);
    target.FillRect(target.GetBounds(), kUntouched);
    graphic.DrawWindowBackground(target, c.x, c.y, c.w, c.h);
    for (int ty = 0; ty < 45; ++ty) {
      for (int tx = 0; tx < 60; ++tx) {
        const int j = tx - c.x, i = ty - c.y;
        uint8_t want = kUntouched;
        if (j >= 0 && i >= 0 && j < c.w && i < c.h) {
          // At width 40, window column 39 reads source column 39 * 32 / 40 = 31; tiled, column 33
          // reads column 1. Index 0 is expected as it is, so the background also overwrites the
          // target at the sheet's holes.
          want = c.mode == 0 ? Sys(j * 32 / c.w, i * 32 / c.h) : Sys(j % 32, i % 32);
        }
        ASSERT_EQ(target.GetScanLine(ty)[tx], want) << "mode " << c.mode << " at " << tx << ", " << ty;
      }
    }
  }
}

// 8 x 8 pieces of a frame pattern at (base, 0): (target x, target y, source x, source y), in order.
struct FramePiece {
  int tx, ty, sx, sy;
};
// Lists the pieces in drawing order, which matters because they may overlap. A side below 8 gives
// no pieces at all. `inner` adds the middle, which a cursor has and a window frame does not.
std::vector<FramePiece> FramePiecesOf(int x, int y, int w, int h, int base, bool inner) {
  std::vector<FramePiece> pieces;
  if (w < 8 || h < 8) return pieces;
  // Counts the pieces between the corners, rounding the size up to whole pieces: width 16 gives 0,
  // width 17 gives 1 and width 40 gives 3. Width 8 gives -1, which simply runs no loop.
  const int n = (w + 7) / 8 - 2, m = (h + 7) / 8 - 2;
  // The two middle pieces alternate, starting with the one at 16 for i = 1.
  auto mid = [](int i) { return i % 2 == 1 ? 16 : 8; };
  if (inner) {
    for (int r = 1; r <= m; ++r) {
      for (int c = 1; c <= n; ++c) pieces.push_back({x + 8 * c, y + 8 * r, base + mid(c), mid(r)});
    }
  }
  for (int i = 1; i <= n; ++i) {
    pieces.push_back({x + 8 * i, y, base + mid(i), 0});
    pieces.push_back({x + 8 * i, y + h - 8, base + mid(i), 24});
  }
  for (int i = 1; i <= m; ++i) {
    pieces.push_back({x, y + 8 * i, base, mid(i)});
    pieces.push_back({x + w - 8, y + 8 * i, base + 24, mid(i)});
  }
  // Corners come last because the far ones are placed from the right and bottom edges. At width 17
  // the middle piece covers columns 8 to 15 and the right corner starts at 9, so the corner must
  // win.
  for (const auto& [cx, cy] : {std::pair{0, 0}, {24, 0}, {0, 24}, {24, 24}}) {
    pieces.push_back({cx == 0 ? x : x + w - 8, cy == 0 ? y : y + h - 8, base + cx, cy});
  }
  return pieces;
}

TEST_F(SystemGraphic, WindowFramesAndCursorsAreLaidPieceByPiece) {
  const struct {
    const char* what;
    int x, y, w, h, cursorFrame;  // -1: a window frame
  } cases[] = {
      {"frame 7 wide", 4, 4, 7, 30, -1},     {"frame 16 wide", 4, 4, 16, 30, -1}, {"frame 17 wide", 4, 4, 17, 30, -1},
      {"frame 40 wide", 4, 4, 40, 25, -1},   {"frame 5 high", 4, 4, 40, 5, -1},   {"frame clipped", -9, 20, 80, 30, -1},
      {"cursor frame 0", 3, 5, 44, 27, 0},   {"cursor frame 1", 3, 5, 44, 27, 1}, {"cursor 7 high", 3, 5, 44, 7, 0},
      {"cursor clipped", 30, -5, 50, 60, 1},
  };
  for (const auto& c : cases) {
    TLumenSheet target;
    target.SetSize(60, 45);
    target.FillRect(target.GetBounds(), kUntouched);
    std::vector<uint8_t> want = Pixels(target);
    const bool cursor = c.cursorFrame >= 0;
    // The window frame's pattern starts at column 32, and the two cursor frames at 64 and 96.
    for (const FramePiece& p : FramePiecesOf(c.x, c.y, c.w, c.h, cursor ? 64 + 32 * c.cursorFrame : 32, cursor)) {
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const int tx = p.tx + i, ty = p.ty + j;
          const uint8_t v = Sys(p.sx + i, p.sy + j);
          // Unlike the background, these pieces skip index 0, so a hole shows the piece laid
          // before it or the untouched target.
          if (v != 0 && tx >= 0 && ty >= 0 && tx < 60 && ty < 45) want[static_cast<size_t>(ty * 60 + tx)] = v;
        }
      }
    }
    if (cursor) {
      graphic.DrawCursor(target, Bounds(c.x, c.y, c.w, c.h), c.cursorFrame);
    } else {
      graphic.DrawWindowFrame(target, c.x, c.y, c.w, c.h);
    }
    EXPECT_EQ(Pixels(target), want) << c.what;
  }
  // A window narrower than 8 gets only its background.
  TLumenSheet a, b;
  a.SetSize(20, 20);
  b.SetSize(20, 20);
  graphic.DrawWindow(a, 2, 2, 7, 15);
  graphic.DrawWindowBackground(b, 2, 2, 7, 15);
  EXPECT_EQ(Pixels(a), Pixels(b));
}

// ---- the screen board

TEST_F(SystemGraphic, TimerBlinksItsColonAndHoldsItsRange) {
  // The count runs at 60 to the second, and the colon shows in the second half of each second: a
  // remainder of 45 shows it and 29 does not. Values are held to 0 to 359999, which is 99 * 3600 +
  // 59 * 60 + 59, so 400000 also reads 99:59 with its colon.
  const struct {
    int frames;
    const char* shown;
    bool colon;
  } cases[] = {
      {12 * 3600 + 34 * 60 + 45, "12:34", true},
      {12 * 3600 + 34 * 60 + 29, "12:34", false},
      {30, "00:00", true},
      {59, "00:00", true},
      {60, "00:01", false},
      {359999, "99:59", true},
      {400000, "99:59", true},
      {-5, "00:00", false},
  };
  for (const auto& c : cases) {
    test::FillBoard(screen, kBack);
    graphic.DrawTimer(c.frames, 100, 50);
    // Position 2 is the colon, checked separately at 100 + 16 = 116. Digit 4 comes from column 32
    // + 32 = 64 of the sheet.
    for (const int i : {0, 1, 3, 4}) {
      EXPECT_TRUE(ShowsPiece(100 + 8 * i, 50, graphic.SystemSheet, 32 + 8 * (c.shown[i] - '0'), 32, 8, 16))
          << c.frames << " digit " << i;
    }
    if (c.colon) {
      EXPECT_TRUE(ShowsPiece(116, 50, graphic.SystemSheet, 112, 32, 8, 16)) << c.frames;
    } else {
      EXPECT_TRUE(ScreenIsBack(116, 50, 8, 16)) << c.frames;
    }
  }
}

TEST_F(SystemGraphic, GaugesCapsBodyAndFill) {
  // 25 is a full gauge. The values cover an empty one, both sides of full, and 30, where the fill
  // runs 5 pixels over the right cap.
  for (const int value : {0, 10, 24, 25, 30}) {
    for (const int row : {0, 2}) {
      test::FillBoard(screen, kBack);
      graphic.DrawGauge(60, 40, row, value);
      const int sy = 32 + 16 * row;
      EXPECT_TRUE(ShowsPiece(44, 40, graphic.System2Sheet, 0, sy, 16, 16)) << value;
      // The body stretched to 25, the right cap after it, the fill over both stretched to the value.
      for (int j = 0; j < 16; ++j) {
        // 25 columns of body and 16 of cap make 41. The 16 source columns are stretched over the
        // body, so column 24 reads 16 + 24 * 16 / 25 = 31.
        for (int i = 0; i < 41; ++i) {
          const uint8_t* row = graphic.System2Sheet.GetScanLine(sy + j);
          uint8_t index = i < 25 ? row[16 + i * 16 / 25] : row[32 + i - 25];
          // This test also keeps the division below away from a value of 0. From 25 on the fill
          // comes from column 64 instead of 48; at value 10, column 9 reads 48 + 9 * 16 / 10 = 62.
          if (i < value) {
            const uint8_t fill = graphic.System2Sheet.GetScanLine(sy + j)[(value >= 25 ? 64 : 48) + i * 16 / value];
            // A hole in the fill leaves the body's pixel in view.
            if (fill != 0) index = fill;
          }
          ASSERT_EQ(BoardPixel(screen, 60 + i, 40 + j), index == 0 ? kBack : Color565(index))
              << "value " << value << " at " << i << ", " << j;
        }
      }
    }
  }
  // The overlay: System2's rows 64-79 at opacity 96.
  TLumenSheet& overlay = graphic.GaugeOverlaySheet;
  // The overlay is a separate sheet, so changing System2Sheet in the fixture does not fill it; its
  // rows are written here by hand.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 80; ++x) overlay.GetScanLine(y)[x] = System2Index(x, 64 + y);
  }
  test::UseDistinctPalette(overlay);
  EXPECT_EQ(overlay.Opacity, 96);
  test::FillBoard(screen, kBack);
  graphic.DrawGaugeOverlay(60, 40, 0);
  EXPECT_TRUE(ShowsPiece(44, 40, overlay, 0, 0, 16, 16, 96));
  // The right cap follows the 25-pixel body, at 60 + 25 = 85.
  EXPECT_TRUE(ShowsPiece(85, 40, overlay, 32, 0, 16, 16, 96));
}

TEST_F(SystemGraphic, MarkersNumbersIconsArrowsShadowAndFrame) {
  // Each frame lasts 20 ticks in the order 0, 1, 2, 1, repeating after 80. Negative ticks continue
  // the same cycle backwards: -1 counts as 79 and gives frame 1, -21 counts as 59 and gives frame
  // 2.
  const struct {
    int tick, frame;
  } ticks[] = {{0, 0}, {19, 0}, {20, 1}, {40, 2}, {60, 1}, {80, 0}, {-1, 1}, {-21, 2}, {INT32_MIN, 1}};
  for (const auto& t : ticks) {
    test::FillBoard(screen, kBack);
    graphic.DrawTargetMarker(10, 10, t.tick);
    graphic.DrawActorMarker(40, 10, t.tick);
    EXPECT_TRUE(ShowsPiece(10, 10, graphic.System2Sheet, 16 * t.frame, 0, 16, 16)) << t.tick;
    EXPECT_TRUE(ShowsPiece(40, 10, graphic.System2Sheet, 16 * t.frame, 16, 16, 16)) << t.tick;
  }

  test::FillBoard(screen, kBack);
  graphic.DrawNumber(10, 40, 907);
  // The sign takes up 8 pixels without being drawn, so the digits 1 and 2 are expected at 18 and
  // 26.
  graphic.DrawNumber(10, 70, -12);
  for (const auto& [i, d] : {std::pair{0, 9}, {1, 0}, {2, 7}}) {
    EXPECT_TRUE(ShowsPiece(10 + 8 * i, 40, graphic.System2Sheet, 8 * d, 80, 8, 16)) << i;
  }
  EXPECT_TRUE(ScreenIsBack(10, 70, 8, 16));  // the minus sign
  EXPECT_TRUE(ShowsPiece(18, 70, graphic.System2Sheet, 8, 80, 8, 16));
  EXPECT_TRUE(ShowsPiece(26, 70, graphic.System2Sheet, 16, 80, 8, 16));
  EXPECT_TRUE(ScreenIsBack(34, 40, 8, 16));

  test::FillBoard(screen, kBack);
  graphic.DrawSmallIcon(5, 5, 2, 3);
  graphic.DrawUpArrow(30, 5);
  graphic.DrawDownArrow(60, 5);
  EXPECT_TRUE(ShowsPiece(5, 5, graphic.SystemSheet, 144, 24, 8, 8));
  EXPECT_TRUE(ShowsPiece(30, 5, graphic.SystemSheet, 40, 8, 16, 8));
  EXPECT_TRUE(ShowsPiece(60, 5, graphic.SystemSheet, 40, 16, 16, 8));

  // The ship's shadow: both pieces at alpha div 4, then the sheet is opaque again.
  test::FillBoard(screen, kBack);
  graphic.DrawShipShadow(100, 100, 200);
  // The sheet is shared with the other drawing methods, so a lowered opacity left behind would
  // fade whatever is drawn next.
  EXPECT_EQ(graphic.SystemSheet.Opacity, 255);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      uint16_t want = kBack;
      // The second piece is blended over the result of the first, so the order counts. Alpha 200
      // gives an opacity of 50 for each.
      for (const int sx : {128, 144}) {
        const uint8_t index = Sys(sx + i, 32 + j);
        if (index != 0) want = Blend565(Color565(index), want, 50);
      }
      ASSERT_EQ(BoardPixel(screen, 100 + i, 100 + j), want) << i << ", " << j;
    }
  }

  TLumenSheet& frame = graphic.FramePictureSheet;
  for (int y = 0; y < 240; ++y) {
    // Only the left and top 10 pixels have ink, in indexes 1 to 9. The rest is 0, so the check
    // also shows that the screen stays visible inside the frame.
    for (int x = 0; x < 320; ++x) frame.GetScanLine(y)[x] = (x < 10 || y < 10) ? static_cast<uint8_t>(1 + x % 9) : 0;
  }
  test::UseDistinctPalette(frame);
  test::FillBoard(screen, kBack);
  graphic.DrawFrame();
  EXPECT_TRUE(ShowsPiece(0, 0, frame, 0, 0, 320, 240));
}

// ---- pictures

class SystemGraphicFiles : public test::GameFolderTest {
 protected:
  TLumenBoard screen;
  FakeGlyphRenderer glyphs;
  // Nothing is added to these resources, so this graphic has no extra font.
  MemoryResources resources;
  TLcfSystemGraphic graphic{screen, glyphs, CodePage(1252), resources};
};

TEST_F(SystemGraphicFiles, LoadsTheThreePicturesAndClearsForMissingOnes) {
  // Pixel (0, 32) gets the odd value 77, so the background colour check below can only succeed if
  // it reads that pixel.
  game_.WriteFile("System/Blue.png", test::PngBytes(test::IndexedBitmap(160, 80, [](int32_t x, int32_t y) {
                    return static_cast<uint8_t>(x == 0 && y == 32 ? 77 : 1 + (x + y) % 200);
                  })));
  game_.WriteFile("System2/Gauges.png", test::PngBytes(test::IndexedBitmap(
                                            80, 96, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + y); })));
  game_.WriteFile("Frame/Border.png",
                  test::PngBytes(test::IndexedBitmap(320, 240, [](int32_t, int32_t) { return uint8_t{9}; })));
  // Written without a palette, as an RGB picture, so the file exists but cannot serve as an
  // indexed sheet.
  game_.WriteFile("System/Broken.png", test::RgbPngBytes(160, 80));

  graphic.LoadGraphics("Blue", "Gauges", "Border");
  EXPECT_EQ(graphic.SystemSheet.GetScanLine(5)[3], 9);
  EXPECT_EQ(graphic.System2Sheet.GetScanLine(70)[5], 75);
  EXPECT_EQ(graphic.GaugeOverlaySheet.GetScanLine(6)[5], 75);  // System2's row 70
  EXPECT_EQ(graphic.FramePictureSheet.GetScanLine(200)[300], 9);
  const uint16_t c = Color565(77);
  // The colour is expected after a trip through 565, so the low three bits of red and blue and the
  // low two of green are 0.
  EXPECT_EQ(graphic.GetBackgroundColor(),
            RGBColor(static_cast<uint8_t>((c >> 11) << 3), static_cast<uint8_t>(((c >> 5) & 63) << 2),
                     static_cast<uint8_t>((c & 31) << 3)));

  // Missing pictures leave their sheets cleared; no frame name leaves the frame as it was.
  graphic.LoadGraphics("Nowhere", "Nothing", "");
  EXPECT_TRUE(graphic.SystemSheet.IsRectTransparent(graphic.SystemSheet.GetBounds()));
  EXPECT_TRUE(graphic.System2Sheet.IsRectTransparent(graphic.System2Sheet.GetBounds()));
  EXPECT_TRUE(graphic.GaugeOverlaySheet.IsRectTransparent(graphic.GaugeOverlaySheet.GetBounds()));
  EXPECT_EQ(graphic.FramePictureSheet.GetScanLine(200)[300], 9);
  // A cleared sheet keeps its size, so drawing code can go on reading pieces from it.
  EXPECT_EQ(graphic.SystemSheet.Width(), 160);

  // A picture that is there and cannot be loaded is an error.
  EXPECT_EQ(test::ErrorOf([&] { graphic.LoadGraphics("Broken", "Gauges", ""); }), "Inavlid image format");
}

TEST_F(SystemGraphicFiles, WithoutTheExtraFontItsGlyphsHaveNoInk) {
  TLumenSheet target;
  target.SetSize(40, 20);
  // Index 5 everywhere gives both the shadow and the colour cells visible ink, so an empty target
  // can only mean that the glyphs had none.
  graphic.SystemSheet.FillRect(graphic.SystemSheet.GetBounds(), 5);
  graphic.DrawText(target, 0, 0, 0, "$A$B");
  EXPECT_TRUE(target.IsRectTransparent(target.GetBounds()));
  // The counter-check: an ordinary letter does leave ink with the same sheet and target.
  graphic.DrawText(target, 0, 0, 0, "A");
  EXPECT_FALSE(target.IsRectTransparent(target.GetBounds()));
}

}  // namespace
}  // namespace kestrel
