#pragma once
// The in-memory picture the image readers fill and the sheet loader reads: 8-bit indexed with a
// 256-entry palette, or 24-bit stored blue, green, red. Rows are top-down and not padded.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Exception.h"

namespace kestrel {

class TStream;

// A picture file that cannot be decoded.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

enum class TPixelFormat { pf8bit, pf24bit };

struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Flags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

using TPalette = std::array<TPaletteEntry, 256>;

class TBitmap {
public:
  TBitmap() = default;
  virtual ~TBitmap() = default;
  TBitmap(const TBitmap&) = default;
  TBitmap& operator=(const TBitmap&) = default;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  int32_t BytesPerPixel() const { return format_ == TPixelFormat::pf8bit ? 1 : 3; }
  size_t RowBytes() const { return static_cast<size_t>(width_) * static_cast<size_t>(BytesPerPixel()); }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // Replaces the picture by a zero-filled one; the palette is kept. Negative sizes count as 0.
  void SetFormat(TPixelFormat format, int32_t width, int32_t height);

  uint8_t* ScanLine(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * RowBytes(); }
  const uint8_t* ScanLine(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * RowBytes(); }

  // Used by 8-bit pictures; always 256 entries, unused ones black.
  TPalette Palette{};

  // Reads a BMP file (the format of a plain bitmap); picture classes of other formats override it.
  virtual void LoadFromStream(TStream& stream);

private:
  TPixelFormat format_ = TPixelFormat::pf8bit;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;
};

// An 8-bit copy of the bitmap: itself when it is 8-bit; a 24-bit picture gets an exact palette when
// it has at most 256 colours, else the 6 x 6 x 6 colour cube with each pixel at its nearest colour.
TBitmap MakeIndexedCopy(const TBitmap& bitmap);

}  // namespace kestrel
