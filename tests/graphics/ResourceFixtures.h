#pragma once
// Pictures and palettes for the graphic resource tests.
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"
#include "tests/support/BoardPixels.h"

namespace kestrel::test {

// 256 palette entries whose RGB565 colours all differ and convert exactly: entry i is Color565(i).
TPalette DistinctPalette();
uint16_t Color565(uint8_t index);
void UseDistinctPalette(TLumenSheet& sheet);

// An 8-bit picture with the distinct palette and pixel (x, y) = index(x, y).
TBitmap IndexedBitmap(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& index);
// A picture's PNG file.
std::vector<uint8_t> PngBytes(const TBitmap& bitmap);
// A 24-bit PNG, which sheets refuse.
std::vector<uint8_t> RgbPngBytes(int32_t width, int32_t height);

// Every pixel of the board := color.
void FillBoard(TLumenBoard& board, uint16_t color);

}  // namespace kestrel::test
