/*
 * Holds a picture of 16-bit pixels and fills, copies and stretches it. Rectangles are cut to the
 * board or target before rows are addressed, in 64-bit arithmetic where sums could overflow.
 * Brightness acts on colours as they are drawn: FillRect applies it itself, while sheets carry it
 * in their palette through SyncBrightness.
 */
#include "graphics/LumenBoard.h"

#include <algorithm>
#include <cstring>

#include "graphics/LumenClip.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

// Sizes must be set before this call. The old picture is lost, and row pointers taken earlier are
// no longer valid.
void TLumenBoard::Reallocate() {
  pixels_.assign(static_cast<size_t>(RowWords()) * static_cast<size_t>(height_), 0);
}

void TLumenBoard::SetWidth(int32_t width) {
  width_ = std::max(width, 0);
  Reallocate();
}

void TLumenBoard::SetHeight(int32_t height) {
  height_ = std::max(height, 0);
  Reallocate();
}

void TLumenBoard::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size keeps the buffer but still blanks it, so the result matches a reallocation.
  if (width == width_ && height == height_) {
    Clear();
    return;
  }
  width_ = width;
  height_ = height;
  Reallocate();
}

void TLumenBoard::Clear() { std::fill(pixels_.begin(), pixels_.end(), uint16_t{0}); }

void TLumenBoard::SyncBrightness(TLumenSheet& sheet) const {
  // The sheet remembers the brightness its palette was built for, so the rebuild happens only on a
  // change.
  if (sheet.Brightness == Brightness) return;
  sheet.Brightness = Brightness;
  sheet.UpdatePalette();
}

void TLumenBoard::FillRect(const TRect& rect, TColor color) {
  int32_t rgb[3] = {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>((color >> 8) & 0xFF),
                    static_cast<int32_t>((color >> 16) & 0xFF)};
  // Held to 0..200 so that no channel leaves 0..255.
  const int32_t v = std::clamp(Brightness, 0, 200);
  for (int32_t& c : rgb) {
    if (v < 100) {
      c = c * v / 100;
    } else if (v > 100) {
      // Above 100 a channel moves towards 255: at 150, 55 becomes 155. Below 100 it shrinks: at
      // 50, 200 becomes 100.
      c += (v - 100) * (255 - c) / 100;
    }
  }
  // Packs 5, 6 and 5 bits with red on top, so pure red is 0xF800.
  const auto pixel = static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));

  int64_t x = rect.Left, w = RectWidth(rect), y = rect.Top, h = RectHeight(rect);
  ClipOneSided(x, w, width_);
  ClipOneSided(y, h, height_);
  if (w <= 0 || h <= 0) return;
  for (int64_t i = 0; i < h; ++i) std::fill_n(GetScanLine(static_cast<int32_t>(y + i)) + x, w, pixel);
}

void TLumenBoard::CopyRect(int32_t x, int32_t y, const TLumenBoard& source, const TRect& sourceRect) {
  TClippedCopy c;
  if (!ClipCopy(sourceRect, x, y, source.Width(), source.Height(), width_, height_, c)) return;
  const size_t bytes = static_cast<size_t>(c.Width) * sizeof(uint16_t);
  auto copyRow = [&](int64_t i) {
    // Source and target may overlap within a row when a board is copied sideways onto itself,
    // which memcpy does not allow.
    std::memmove(GetScanLine(static_cast<int32_t>(c.DestY + i)) + c.DestX,
                 source.GetScanLine(static_cast<int32_t>(c.SourceY + i)) + c.SourceX, bytes);
  };
  // Copying down within one board must start at the bottom not to read rows already written.
  if (&source == this && c.DestY > c.SourceY) {
    for (int64_t i = c.Height - 1; i >= 0; --i) copyRow(i);
  } else {
    for (int64_t i = 0; i < c.Height; ++i) copyRow(i);
  }
}

void TLumenBoard::StretchToCanvas(const TLumenPixelTarget& target, const TRect& rect) const {
  if (GetBits() == nullptr || target.Bits == nullptr) return;
  const int64_t dw = RectWidth(rect);
  const int64_t dh = RectHeight(rect);
  if (dw <= 0 || dh <= 0) return;
  const int64_t x0 = std::max<int64_t>(rect.Left, 0);
  const int64_t x1 = std::min<int64_t>(rect.Right, target.Width);
  const int64_t y0 = std::max<int64_t>(rect.Top, 0);
  const int64_t y1 = std::min<int64_t>(rect.Bottom, target.Height);
  if (x0 >= x1 || y0 >= y1) return;

  // Target column x shows board column (x - Left) x Width div the rectangle's width.
  std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
  // Worked out once for the visible columns and reused for each row. A 320-pixel board on a
  // 640-pixel rectangle at 0 shows column 50 at target column 101.
  for (int64_t x = x0; x < x1; ++x)
    columns[static_cast<size_t>(x - x0)] = static_cast<int32_t>((x - rect.Left) * width_ / dw);
  for (int64_t y = y0; y < y1; ++y) {
    const uint16_t* in = GetScanLine(static_cast<int32_t>((y - rect.Top) * height_ / dh));
    // Pitch counts bytes, so the row is found through a byte pointer.
    auto* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target.Bits) + y * target.Pitch) + x0;
    // At equal width each column maps to itself and the row can be copied whole, even if the
    // height is stretched.
    if (dw == width_) {
      std::memcpy(out, in + (x0 - rect.Left), static_cast<size_t>(x1 - x0) * sizeof(uint16_t));
    } else {
      for (size_t k = 0; k < columns.size(); ++k) out[k] = in[columns[k]];
    }
  }
}

void TLumenBoard::StretchToCanvas(TLumenBoard& target, const TRect& rect) const {
  StretchToCanvas(TLumenPixelTarget{target.GetBits(), target.Width(), target.Height(), target.RowWords() * 2}, rect);
}

}  // namespace kestrel
