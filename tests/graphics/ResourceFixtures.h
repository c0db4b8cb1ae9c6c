#pragma once
// Pictures and palettes for the graphic resource tests.
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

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
uint16_t BoardPixel(const TLumenBoard& board, int32_t x, int32_t y);

// channel = (S x (o + 1) + D x (256 - o)) shr 8 for each 5/6/5 channel.
uint16_t Blend565(uint16_t source, uint16_t dest, int32_t opacity);

}  // namespace kestrel::test
