#pragma once
// The 16-bit RGB565 composition surface onto which sheets are drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace kestrel {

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

private:
  int32_t RowWords() const { return (width_ + 1) & ~1; }
  int32_t RowBytes() const { return RowWords() * 2; }
  void Reallocate();

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint16_t> pixels_;
};

}  // namespace kestrel
