/*
 * Makes pictures, palettes and PNG files in memory for the resource tests. Color565 ties each
 * palette index to its own 16-bit colour, and the palette helpers build on it, so a pixel on a
 * 16-bit board reveals which index it came from.
 */
#include "tests/graphics/ResourceFixtures.h"

#include "graphics/LumenPng.h"
#include "platform/Stream.h"

namespace kestrel::test {

uint16_t Color565(uint8_t index) {
  // Red and green are the remainder and quotient by 32, which already tells all indexes apart.
  // Index 100 gives red 4, green 3 and blue 700 % 32 = 28.
  const uint16_t red = index % 32, green = index / 32, blue = (index * 7) % 32;
  return static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

TPalette DistinctPalette() {
  TPalette palette{};
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = Color565(static_cast<uint8_t>(i));
    // The channels move up into the high bits of each byte and leave the low bits zero, so
    // reducing them to RGB565 loses nothing.
    palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>((c >> 11) << 3), static_cast<uint8_t>(((c >> 5) & 63) << 2),
                      static_cast<uint8_t>((c & 31) << 3), 0};
  }
  return palette;
}

void UseDistinctPalette(TLumenSheet& sheet) {
  sheet.Palette = DistinctPalette();
  sheet.UpdatePalette();
}

TBitmap IndexedBitmap(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  bitmap.Palette = DistinctPalette();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = index(x, y);
  }
  return bitmap;
}

std::vector<uint8_t> PngBytes(const TBitmap& bitmap) {
  TMemoryStream stream;
  WritePngImage(bitmap, stream);
  return stream.Bytes();
}

std::vector<uint8_t> RgbPngBytes(int32_t width, int32_t height) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf24bit, width, height);
  return PngBytes(bitmap);
}

void FillBoard(TLumenBoard& board, uint16_t color) {
  for (int32_t y = 0; y < board.Height(); ++y) std::fill_n(board.GetScanLine(y), board.Width(), color);
}

}  // namespace kestrel::test
