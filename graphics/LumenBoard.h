#pragma once
// The 16-bit RGB565 composition surface onto which sheets are drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace kestrel {

class TLumenSheet;

// A colour as red | green << 8 | blue << 16, 8 bits each.
using TColor = uint32_t;
constexpr TColor RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) | (static_cast<TColor>(blue) << 16);
}

// Someone else's 16-bit RGB565 pixels (a window texture, another surface): row y starts at
// Bits + y * Pitch bytes.
struct TLumenPixelTarget {
  uint16_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Pitch = 0;
};

class TLumenBoard {
public:
  TLumenBoard() = default;
  TLumenBoard(const TLumenBoard&) = delete;
  TLumenBoard& operator=(const TLumenBoard&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Bytes from row 0 to row 1; 0 while the height is below 2. Rows are padded to 4 bytes.
  int32_t Pitch() const { return height_ < 2 ? 0 : RowBytes(); }
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  // Same size: only Clear. Otherwise reallocates and clears.
  void SetSize(int32_t width, int32_t height);
  void Clear();

  uint16_t* GetBits() { return pixels_.empty() ? nullptr : pixels_.data(); }
  const uint16_t* GetBits() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  uint16_t* GetScanLine(int32_t y) { return GetBits() + static_cast<size_t>(y) * RowWords(); }
  const uint16_t* GetScanLine(int32_t y) const { return GetBits() + static_cast<size_t>(y) * RowWords(); }

  // Percent, 100 neutral: 0 black, 200 white.
  int32_t Brightness = 100;

  // Every drawing operation clips the source against its sheet or board and the destination against
  // this board, and draws nothing when nothing is left. Sheets draw through their Palette16, which is
  // first rebuilt when the sheet's Brightness differs from the board's; index 0 is skipped for
  // Transparent sheets; opacity 255 or more copies, 1..254 blends, 0 or less draws nothing.

  // A solid colour, after Brightness.
  void FillRect(const TRect& rect, TColor color);
  // Plain 16-bit copy of another board's pixels (or this board's; overlaps are handled).
  void CopyRect(int32_t x, int32_t y, const TLumenBoard& source, const TRect& sourceRect);
  void Draw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect);
  // Scales the source rectangle into the destination rectangle (nearest pixel).
  void StretchDraw(const TRect& destRect, TLumenSheet& sheet, const TRect& sourceRect);
  // Centred on (x, y): the destination measures 2 x zoom x offsetX by 2 x zoom x offsetY.
  void ZoomDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t offsetX, int32_t offsetY,
                double zoom);
  // Turned clockwise by angle (256 steps a turn) about the source point (pivotX, pivotY), which
  // lands on (x, y). Zooms below 1/65536 draw nothing.
  void RotateDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t pivotX, int32_t pivotY,
                  uint8_t angle, double zoom);
  // Zoomed about (x, y) with every row shifted sideways along a sine wave of period source rows.
  void WaverDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t offsetX, int32_t offsetY,
                 int32_t amplitude, int32_t period, uint8_t phase, double zoom);
  // Shows the whole board scaled (nearest pixel) into the rectangle of the target.
  void StretchToCanvas(const TLumenPixelTarget& target, const TRect& rect) const;
  void StretchToCanvas(TLumenBoard& target, const TRect& rect) const;

private:
  void SyncBrightness(TLumenSheet& sheet) const;

  int32_t RowWords() const { return (width_ + 1) & ~1; }
  int32_t RowBytes() const { return RowWords() * 2; }
  void Reallocate();

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint16_t> pixels_;
  // Scratch column map of StretchDraw, kept to spare an allocation per call.
  std::vector<int32_t> columnMap_;
};

}  // namespace kestrel
