/*
 * Holds the pixel store of a picture and turns 24-bit pictures into 8-bit ones. The conversion
 * passes over the source twice: first it collects the colours into a palette, then it writes one
 * index per pixel, from that palette or, with too many colours, computed for a fixed cube.
 * ReadBmpImage does the BMP decoding and fills the same object.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <unordered_map>

#include "graphics/BmpImage.h"

namespace kestrel {

void TBitmap::SetFormat(TPixelFormat format, int32_t width, int32_t height) {
  format_ = format;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(RowBytes() * static_cast<size_t>(height_), 0);
}

namespace {

uint32_t ColorKey(const uint8_t* bgr) { return bgr[0] | (bgr[1] << 8) | (bgr[2] << 16); }

// Gives every colour an index in order of appearance; false when there are more than 256.
bool BuildExactPalette(const TBitmap& source, TPalette& palette, std::unordered_map<uint32_t, uint8_t>& indexes) {
  for (int32_t y = 0; y < source.Height(); ++y) {
    const uint8_t* row = source.ScanLine(y);
    for (int32_t x = 0; x < source.Width(); ++x) {
      const uint8_t* p = row + 3 * x;
      if (indexes.contains(ColorKey(p))) continue;
      // Tested only for a colour not yet known, so repeats of the 256 colours found still pass and
      // the cast to a byte below cannot wrap.
      if (indexes.size() == 256) return false;
      const auto index = static_cast<uint8_t>(indexes.size());
      indexes.emplace(ColorKey(p), index);
      palette[index] = TPaletteEntry{p[2], p[1], p[0], 0};
    }
  }
  return true;
}

}  // namespace

TBitmap MakeIndexedCopy(const TBitmap& source) {
  if (source.PixelFormat() == TPixelFormat::pf8bit) return source;
  TBitmap copy;
  copy.SetFormat(TPixelFormat::pf8bit, source.Width(), source.Height());
  std::unordered_map<uint32_t, uint8_t> indexes;
  const bool exact = BuildExactPalette(source, copy.Palette, indexes);
  if (!exact) {
    // The failed attempt has already filled all 256 entries, so they go back to black before the
    // cube takes the first 216.
    copy.Palette = TPalette{};
    for (int i = 0; i < 216; ++i) {
      copy.Palette[i] = TPaletteEntry{static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                                      static_cast<uint8_t>(i % 6 * 51), 0};
    }
  }
  // Rounds to the nearest multiple of 51: 25 gives 0, 26 gives 1 and 255 gives 5.
  auto level = [](uint8_t v) { return (v + 25) / 51; };
  for (int32_t y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = copy.ScanLine(y);
    for (int32_t x = 0; x < source.Width(); ++x) {
      const uint8_t* p = in + 3 * x;
      out[x] = exact ? indexes.at(ColorKey(p)) : static_cast<uint8_t>(level(p[2]) * 36 + level(p[1]) * 6 + level(p[0]));
    }
  }
  return copy;
}

void TBitmap::LoadFromStream(TStream& stream) { ReadBmpImage(*this, stream); }

}  // namespace kestrel
