#pragma once
// The game's system pictures and everything drawn from them: window backgrounds, frames and the
// selection cursor into sheets; text in the 20 system colours with its shadow and the extra-font
// glyphs; arrows, timer, gauges, markers, numbers, the vehicle shadow and the frame picture onto
// the screen board.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"
#include "platform/CodePage.h"
#include "platform/GlyphRenderer.h"
#include "platform/Rect.h"
#include "platform/Resources.h"

namespace kestrel {

// Byte 1 in a drawn text: a 3-pixel space.
inline constexpr char HalfSpace = '\x01';
inline constexpr int32_t kTextColorCount = 20;

class TLcfSystemGraphic {
 public:
  // The extra font comes from the resource "EXFONT" (type "BITMAP"); without it the extra glyphs
  // have no ink.
  TLcfSystemGraphic(TLumenBoard& screen, GlyphRenderer& glyphs, CodePage codePage, const Resources& resources);
  TLcfSystemGraphic(const TLcfSystemGraphic&) = delete;
  TLcfSystemGraphic& operator=(const TLcfSystemGraphic&) = delete;

  // The pictures of the folders "System", "System2" (also its rows 64-79 as the gauge overlay) and,
  // when frameName is not empty, "Frame". A picture found nowhere leaves its sheet cleared; one that
  // is found and fails to load raises.
  void LoadGraphics(const std::string& systemName, const std::string& system2Name, const std::string& frameName);
  // The colour of the "System" pixel (0, 32).
  TColor GetBackgroundColor() const;
  // 0 Gothic, else Mincho.
  void SetFontFace(int32_t kind);

  // Into a sheet; every pixel written is clipped to it.
  void DrawWindow(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // The 32 x 32 pattern stretched (BackgroundMode 0) or tiled, index 0 included.
  void DrawWindowBackground(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // 8 x 8 edge pieces and corners, index 0 left out; nothing below 8 x 8.
  void DrawWindowFrame(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
  // Text bytes in the game's code page, colour 0-19 (held to that range). Pieces that would cross
  // the sheet's right edge are skipped (four double-byte punctuation marks may hang on it).
  void DrawText(TLumenSheet& sheet, int32_t x, int32_t y, int32_t color, std::string_view text);
  // Cursor frame 0 or 1 laid into the rectangle like a window frame; nothing below 8 x 8.
  void DrawCursor(TLumenSheet& sheet, const TRect& rect, int32_t frame);

  // Onto the screen board, index 0 left out.
  void DrawUpArrow(int32_t x, int32_t y);
  void DrawDownArrow(int32_t x, int32_t y);
  // At opacity alpha div 4.
  void DrawShipShadow(int32_t x, int32_t y, int32_t alpha);
  // "mm:ss" of frames (held to 0-359999); the colon shows during frames 30-59 of each second.
  void DrawTimer(int32_t frames, int32_t x, int32_t y);
  void DrawSmallIcon(int32_t x, int32_t y, int32_t column, int32_t row);
  // Caps at x - 16 and x + 25, the body 25 wide, the fill value wide (full from 25).
  void DrawGauge(int32_t x, int32_t y, int32_t row, int32_t value);
  void DrawGaugeOverlay(int32_t x, int32_t y, int32_t value);
  // Frames 0, 1, 2, 1, each for 20 ticks.
  void DrawTargetMarker(int32_t x, int32_t y, int32_t tick);
  void DrawActorMarker(int32_t x, int32_t y, int32_t tick);
  // The decimal digits of value (a minus sign leaves its place empty).
  void DrawNumber(int32_t x, int32_t y, int32_t value);
  void DrawFrame();

  TLumenSheet SystemSheet;
  TLumenSheet ExFontSheet;
  TLumenBoard GlyphBoard;
  int32_t BackgroundMode = 0;
  int32_t FontKind = 0;
  TLumenSheet System2Sheet;
  TLumenSheet GaugeOverlaySheet;
  TLumenSheet FramePictureSheet;

 private:
  // One character of a text: its bytes, advance and ink.
  struct Piece {
    size_t Bytes = 1;
    int32_t Width = 6;
    bool MayHang = false;
    const GlyphMask* Ink = nullptr;
  };
  Piece NextPiece(std::string_view text, size_t at);
  // The ink of a piece, rendered once per face onto the glyph board.
  const GlyphMask& InkOf(uint32_t key, std::string_view bytes);
  const GlyphMask& ExtraInk(int32_t glyph);
  uint8_t SystemPixel(int32_t x, int32_t y) const;
  void DrawMarker(int32_t x, int32_t y, int32_t tick, int32_t row);
  void DrawFramePieces(TLumenSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height, int32_t baseX,
                       bool inner);

  TLumenBoard& screen_;
  GlyphRenderer& glyphs_;
  CodePage codePage_;
  std::unordered_map<uint32_t, GlyphMask> inkCache_;
};

}  // namespace kestrel
