/*
 * Cuts pieces out of a few palette pictures and puts them into a caller's sheet (windows, cursor,
 * text) or onto the screen board (arrows, timer, gauges, markers, numbers). Text passes through
 * NextPiece, which finds a character's byte count, advance and ink mask; DrawText then fills the
 * mask's set bits with pixels of the system picture. Masks are kept in inkCache_ under keys that
 * include the font face, so switching faces needs no flush. Colours are read from SystemSheet at
 * each draw, so a newly loaded picture takes effect with the next call.
 */
#include "graphics/GR_System.h"

#include <algorithm>
#include <cstdio>

#include "graphics/CycleFrame.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

constexpr int32_t kSystemWidth = 160;
constexpr int32_t kSystemHeight = 80;
constexpr int32_t kExFontColumns = 13;
// Character keys fit in 16 bits, so these two bits keep extra glyphs and Mincho characters apart
// from Gothic ones in the one cache. The bytes 0x81 0x41 give 0x8141 in Gothic and 0x28141 in
// Mincho.
constexpr uint32_t kExtraGlyphKey = 0x10000;
constexpr uint32_t kMinchoKey = 0x20000;
// Lives as long as the program because a Piece keeps only a pointer to its ink.
const GlyphMask kNoInk{};

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The second byte of a double-byte character of code page 932.
bool IsTrailByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Takes 64-bit coordinates so that the range check comes before any narrowing.
void PutPixel(TLumenSheet& sheet, int64_t x, int64_t y, uint8_t index) {
  if (x < 0 || y < 0 || x >= sheet.Width() || y >= sheet.Height()) return;
  sheet.GetScanLine(static_cast<int32_t>(y))[x] = index;
}

// The first code point of UTF-8 text; U+FFFD for anything undecodable.
char32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<uint8_t>(utf8[0]);
  if (b0 < 0x80) return b0;
  const int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || utf8.size() < static_cast<size_t>(length)) return 0xFFFD;
  // Keeps the payload bits of the first byte, then adds six from each further one. E3 81 82 gives
  // 0x3, 0xC1 and finally 0x3042.
  char32_t cp = b0 & (0x7F >> length);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[static_cast<size_t>(i)]) & 0x3F);
  return cp;
}

}  // namespace

TLcfSystemGraphic::TLcfSystemGraphic(TLumenBoard& screen, GlyphRenderer& glyphs, CodePage codePage,
                                     const Resources& resources)
    : screen_(screen), glyphs_(glyphs), codePage_(codePage) {
  SystemSheet.SetSize(kSystemWidth, kSystemHeight);
  SystemSheet.Transparent = true;
  ExFontSheet.SetSize(156, 48);
  if (const auto bitmap = resources.Find("BITMAP", "EXFONT")) ExFontSheet.LoadFromResource(*bitmap, false);
  GlyphBoard.SetSize(kGlyphCell, kGlyphCell);
  System2Sheet.SetSize(80, 96);
  System2Sheet.Transparent = true;
  GaugeOverlaySheet.SetSize(80, 16);
  GaugeOverlaySheet.Transparent = true;
  // Opacity belongs to the sheet, which is why the overlay has one of its own and the normal gauge
  // stays solid.
  GaugeOverlaySheet.Opacity = 96;
  FramePictureSheet.SetSize(320, 240);
  FramePictureSheet.Transparent = true;
}

void TLcfSystemGraphic::LoadGraphics(const std::string& systemName, const std::string& system2Name,
                                     const std::string& frameName) {
  LoadMaterialSheetIfFound(SystemSheet, "System", systemName);
  LoadMaterialSheetIfFound(System2Sheet, "System2", system2Name);
  // The offset puts row 64 of the picture at row 0 of this sheet, where DrawGaugeOverlay reads it.
  LoadMaterialSheetIfFound(GaugeOverlaySheet, "System2", system2Name, TPoint{0, 64});
  // With an empty name the sheet is not touched, so a frame picture loaded earlier stays.
  if (!frameName.empty()) LoadMaterialSheetIfFound(FramePictureSheet, "Frame", frameName);
}

TColor TLcfSystemGraphic::GetBackgroundColor() const {
  const TPaletteEntry& entry = SystemSheet.Palette[SystemPixel(0, 32)];
  return RGBColor(entry.Red, entry.Green, entry.Blue);
}

void TLcfSystemGraphic::SetFontFace(int32_t kind) { FontKind = kind; }

// Positions outside the picture read as index 0, so callers need no range check of their own.
uint8_t TLcfSystemGraphic::SystemPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= SystemSheet.Width() || y >= SystemSheet.Height()) return 0;
  return SystemSheet.GetScanLine(y)[x];
}

// ---- windows and cursor

void TLcfSystemGraphic::DrawWindow(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height) {
  DrawWindowBackground(sheet, x, y, width, height);
  DrawWindowFrame(sheet, x, y, width, height);
}

void TLcfSystemGraphic::DrawWindowBackground(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // Only the part inside the sheet is visited.
  const int64_t j0 = std::max<int64_t>(0, -int64_t{x});
  // With x = -10 and width 100 on a 320-pixel sheet, j runs from 10 to 99. Pattern positions still
  // count from the window's own corner, so clipping does not shift the pattern.
  const int64_t j1 = std::min<int64_t>(width, int64_t{sheet.Width()} - x);
  const int64_t i0 = std::max<int64_t>(0, -int64_t{y});
  const int64_t i1 = std::min<int64_t>(height, int64_t{sheet.Height()} - y);
  for (int64_t i = i0; i < i1; ++i) {
    // In a window 80 high, row 40 takes pattern row 16 when stretched and row 8 when tiled.
    const int64_t sy = BackgroundMode == 0 ? i * 32 / height : i % 32;
    uint8_t* row = sheet.GetScanLine(static_cast<int32_t>(y + i));
    for (int64_t j = j0; j < j1; ++j) {
      const int64_t sx = BackgroundMode == 0 ? j * 32 / width : j % 32;
      row[x + j] = SystemPixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    }
  }
}

// Draws the inside first, then the edges, then the corners. The order matters when a side is no
// multiple of 8, because the pieces then overlap and the later ones must lie on top.
void TLcfSystemGraphic::DrawFramePieces(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height,
                                        int32_t baseX, bool inner) {
  if (width < 8 || height < 8) return;
  // Pieces of 8 x 8 from the 32 x 32 pattern at (baseX, 0), drawn with index 0 left out.
  auto piece = [&](int64_t tx, int64_t ty, int32_t sx, int32_t sy) {
    if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX) return;
    sheet.Draw(static_cast<int32_t>(tx), static_cast<int32_t>(ty), Bounds(baseX + sx, sy, 8, 8), SystemSheet);
  };
  // Rounds up so that no gap is left before the far edge. Width 20 gives one middle column at x +
  // 8, and the right piece at x + 12 covers its last 4 pixels. Width 8 gives a negative count, so
  // only corners are drawn.
  const int32_t columns = (width + 7) / 8 - 2;
  const int32_t rows = (height + 7) / 8 - 2;
  // The pattern has its corners at 0 and 24 and two middle pieces between them, used in turn: 16
  // for odd places, 8 for even ones.
  auto middle = [](int32_t i) { return i % 2 != 0 ? 16 : 8; };
  const int64_t right = int64_t{x} + width - 8;
  const int64_t bottom = int64_t{y} + height - 8;
  if (inner) {
    for (int32_t r = 1; r <= rows; ++r) {
      for (int32_t c = 1; c <= columns; ++c) piece(x + 8 * int64_t{c}, y + 8 * int64_t{r}, middle(c), middle(r));
    }
  }
  for (int32_t i = 1; i <= columns; ++i) {
    piece(x + 8 * int64_t{i}, y, middle(i), 0);
    piece(x + 8 * int64_t{i}, bottom, middle(i), 24);
  }
  for (int32_t i = 1; i <= rows; ++i) {
    piece(x, y + 8 * int64_t{i}, 0, middle(i));
    piece(right, y + 8 * int64_t{i}, 24, middle(i));
  }
  piece(x, y, 0, 0);
  piece(right, y, 24, 0);
  piece(x, bottom, 0, 24);
  piece(right, bottom, 24, 24);
}

void TLcfSystemGraphic::DrawWindowFrame(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height) {
  DrawFramePieces(sheet, x, y, width, height, 32, false);
}

void TLcfSystemGraphic::DrawCursor(TLumenSheet& sheet, const TRect& rect, int32_t frame) {
  // Frame 0 starts at column 64 and frame 1 at 96. A frame whose column falls outside the picture
  // draws nothing.
  const int64_t base = 64 + 32 * int64_t{frame};
  if (base < 0 || base >= kSystemWidth) return;
  DrawFramePieces(sheet, rect.Left, rect.Top, rect.Width(), rect.Height(), static_cast<int32_t>(base), true);
}

// ---- text

const GlyphMask& TLcfSystemGraphic::InkOf(uint32_t key, std::string_view bytes) {
  if (FontKind != 0) key |= kMinchoKey;
  auto [it, added] = inkCache_.try_emplace(key);
  if (added) {
    const char32_t cp = FirstCodePoint(codePage_.ToUtf8(bytes));
    // An undecodable character keeps the empty mask just inserted, so it draws nothing and is not
    // tried again.
    if (cp != 0xFFFD) it->second = glyphs_.Render(FontKind != 0 ? FontFace::Mincho : FontFace::Gothic, cp);
  }
  // References into an unordered_map survive later insertions, so a Piece may point at this entry.
  // Erasing entries while a Piece is in use would break that.
  return it->second;
}

const GlyphMask& TLcfSystemGraphic::ExtraInk(int32_t glyph) {
  auto [it, added] = inkCache_.try_emplace(kExtraGlyphKey | static_cast<uint32_t>(glyph));
  if (added) {
    // The board is shared by all extra glyphs, so the previous one must be wiped before its pixels
    // are read as ink.
    GlyphBoard.Clear();
    GlyphBoard.Draw(
        0, 0, ExFontSheet,
        Bounds(kGlyphCell * (glyph % kExFontColumns), kGlyphCell * (glyph / kExFontColumns), kGlyphCell, kGlyphCell));
    for (int32_t i = 0; i < kGlyphCell; ++i) {
      const uint16_t* row = GlyphBoard.GetScanLine(i);
      for (int32_t j = 0; j < kGlyphCell; ++j) {
        // Bit j stands for column j, lowest bit leftmost, which is the order DrawText reads.
        if (row[j] != 0) it->second.Rows[static_cast<size_t>(i)] |= static_cast<uint16_t>(1u << j);
      }
    }
  }
  return it->second;
}

// The caller must ensure that at lies inside text. Bytes is at least 1 in every case, so
// DrawText's loop always moves on.
TLcfSystemGraphic::Piece TLcfSystemGraphic::NextPiece(std::string_view text, size_t at) {
  const auto b = static_cast<uint8_t>(text[at]);
  const bool hasNext = at + 1 < text.size();
  const auto next = hasNext ? static_cast<uint8_t>(text[at + 1]) : uint8_t{0};
  if (b == '$') {
    if (hasNext && IsAsciiLetter(next)) {
      // A-Z select glyphs 0-25 and a-z 26-51; "$e" is glyph 30, found at column 4 of row 2 in the
      // extra font.
      const int32_t glyph = next <= 'Z' ? next - 'A' : 26 + (next - 'a');
      return Piece{2, 12, false, &ExtraInk(glyph)};
    }
    // "$$" uses up both bytes for one dollar sign; before any other non-letter the sign stands
    // alone and the next byte is read as its own character.
    return Piece{hasNext && next == '$' ? 2u : 1u, 6, false, &InkOf(b, "$")};
  }
  if (codePage_.IsLeadByte(b)) {
    // A lead byte without its second byte stands alone as a blank.
    if (!hasNext || !IsTrailByte(next)) return Piece{1, 6, false, &kNoInk};
    const bool mayHang = b == 0x81 && next >= 0x41 && next <= 0x44;
    return Piece{2, 12, mayHang, &InkOf((uint32_t{b} << 8) | next, text.substr(at, 2))};
  }
  return Piece{1, 6, false, &InkOf(b, text.substr(at, 1))};
}

void TLcfSystemGraphic::DrawText(TLumenSheet& sheet, int32_t x, int32_t y, int32_t color, std::string_view text) {
  color = std::clamp(color, 0, kTextColorCount - 1);
  // The colours are 16 x 16 swatches, ten to a row from row 48 down. Colour 13 starts at (50, 68),
  // and each ink pixel takes the swatch pixel at its own place, so a swatch may hold a gradient.
  const int32_t colorX = 16 * (color % 10) + 2;
  const int32_t colorY = 16 * (color / 10) + 52;
  // Index 0 here turns the shadow off.
  const uint8_t shadow = SystemPixel(16, 32);
  int64_t penX = x;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == HalfSpace) {
      ++at;
      penX += 3;
      continue;
    }
    const Piece piece = NextPiece(text, at);
    // On a 320-pixel sheet a 12-pixel piece must start before 302, or exactly there if it may
    // hang. A skipped piece still advances the pen.
    const int64_t bound = int64_t{sheet.Width()} - piece.Width - 6;
    if (penX < bound || (penX == bound && piece.MayHang)) {
      const GlyphMask& ink = *piece.Ink;
      for (int32_t i = 0; i < kGlyphCell; ++i) {
        const uint16_t row = ink.Rows[static_cast<size_t>(i)];
        if (row == 0) continue;
        for (int32_t j = 0; j < kGlyphCell; ++j) {
          if (((row >> j) & 1) == 0) continue;
          // The shadow falls one pixel right and down, on a place this loop visits later, so the
          // glyph's own ink overwrites it.
          if (shadow != 0) PutPixel(sheet, penX + j + 1, int64_t{y} + i + 3, shadow);
          PutPixel(sheet, penX + j, int64_t{y} + i + 2, SystemPixel(colorX + j, colorY + i));
        }
      }
    }
    at += piece.Bytes;
    penX += piece.Width;
  }
}

// ---- the screen board

void TLcfSystemGraphic::DrawUpArrow(int32_t x, int32_t y) { screen_.Draw(x, y, SystemSheet, Bounds(40, 8, 16, 8)); }

void TLcfSystemGraphic::DrawDownArrow(int32_t x, int32_t y) { screen_.Draw(x, y, SystemSheet, Bounds(40, 16, 16, 8)); }

void TLcfSystemGraphic::DrawShipShadow(int32_t x, int32_t y, int32_t alpha) {
  SystemSheet.Opacity = alpha / 4;
  screen_.Draw(x, y, SystemSheet, Bounds(128, 32, 16, 16));
  screen_.Draw(x, y, SystemSheet, Bounds(144, 32, 16, 16));
  // The sheet is shared with the other drawing methods, so full opacity has to be restored.
  SystemSheet.Opacity = 255;
}

void TLcfSystemGraphic::DrawTimer(int32_t frames, int32_t x, int32_t y) {
  // The upper limit is 99:59 plus 59 frames, which keeps the text at five characters with the
  // colon at index 2.
  frames = std::clamp(frames, 0, 359999);
  char text[16];
  std::snprintf(text, sizeof text, "%.2d:%.2d", frames / 3600, (frames / 60) % 60);
  for (int32_t i : {0, 1, 3, 4}) {
    screen_.Draw(x + 8 * i, y, SystemSheet, Bounds(32 + 8 * (text[i] - '0'), 32, 8, 16));
  }
  if (frames % 60 >= 30) screen_.Draw(x + 16, y, SystemSheet, Bounds(112, 32, 8, 16));
}

void TLcfSystemGraphic::DrawSmallIcon(int32_t x, int32_t y, int32_t column, int32_t row) {
  screen_.Draw(x, y, SystemSheet, Bounds(128 + 8 * column, 8 * row, 8, 8));
}

namespace {

void DrawGaugeFrom(TLumenBoard& screen, TLumenSheet& sheet, int32_t x, int32_t y, int32_t row, int32_t value) {
  screen.Draw(x - 16, y, sheet, Bounds(0, row, 16, 16));
  screen.StretchDraw(Bounds(x, y, 25, 16), sheet, Bounds(16, row, 16, 16));
  screen.Draw(x + 25, y, sheet, Bounds(32, row, 16, 16));
  // The fill is stretched over the body from its left end; from 25 on another piece, at column 64,
  // is used.
  if (value > 0) screen.StretchDraw(Bounds(x, y, value, 16), sheet, Bounds(value >= 25 ? 64 : 48, row, 16, 16));
}

}  // namespace

void TLcfSystemGraphic::DrawGauge(int32_t x, int32_t y, int32_t row, int32_t value) {
  DrawGaugeFrom(screen_, System2Sheet, x, y, 32 + 16 * row, value);
}

void TLcfSystemGraphic::DrawGaugeOverlay(int32_t x, int32_t y, int32_t value) {
  DrawGaugeFrom(screen_, GaugeOverlaySheet, x, y, 0, value);
}

void TLcfSystemGraphic::DrawMarker(int32_t x, int32_t y, int32_t tick, int32_t row) {
  constexpr int32_t kFrames[4] = {0, 1, 2, 1};
  const int32_t frame = kFrames[CycleFrame(tick, 20, 4)];
  screen_.Draw(x, y, System2Sheet, Bounds(16 * frame, row, 16, 16));
}

void TLcfSystemGraphic::DrawTargetMarker(int32_t x, int32_t y, int32_t tick) { DrawMarker(x, y, tick, 0); }

void TLcfSystemGraphic::DrawActorMarker(int32_t x, int32_t y, int32_t tick) { DrawMarker(x, y, tick, 16); }

void TLcfSystemGraphic::DrawNumber(int32_t x, int32_t y, int32_t value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%.1d", value);
  for (int i = 0; i < length; ++i) {
    // For -45 the sign is passed over, and 4 and 5 land at x + 8 and x + 16.
    if (text[i] < '0' || text[i] > '9') continue;
    screen_.Draw(x + 8 * i, y, System2Sheet, Bounds(8 * (text[i] - '0'), 80, 8, 16));
  }
}

void TLcfSystemGraphic::DrawFrame() { screen_.Draw(0, 0, FramePictureSheet, FramePictureSheet.GetBounds()); }

}  // namespace kestrel
