/*
 * Builds the PNG bytes of the test pictures: every row of an 8-bit bitmap is filled with one
 * palette index, and the result is encoded into a memory stream.
 */
#include "tests/scenes/FieldFixture.h"

#include <algorithm>

#include "graphics/LumenPng.h"

namespace kestrel::test {

std::vector<uint8_t> Picture(int32_t width, int32_t height, uint8_t index, bool tileSet) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  bitmap.Palette[kWhite] = TPaletteEntry{255, 255, 255};
  bitmap.Palette[kRed] = TPaletteEntry{255, 0, 0};
  bitmap.Palette[kBlue] = TPaletteEntry{0, 0, 255};
  bitmap.Palette[kGreen] = TPaletteEntry{0, 255, 0};
  bitmap.Palette[kYellow] = TPaletteEntry{255, 255, 0};
  for (int32_t y = 0; y < height; ++y) std::fill_n(bitmap.ScanLine(y), width, index);
  if (tileSet) {
    // Cleared after the fill, which would otherwise paint over these two 16 x 16 squares.
    for (int32_t y = 128; y < 144; ++y) std::fill_n(bitmap.ScanLine(y) + 288, 16, 0);
    for (int32_t y = 0; y < 16; ++y) std::fill_n(bitmap.ScanLine(y) + 224, 16, 0);
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

}  // namespace kestrel::test
