#pragma once
// Pixels of a board as tests read them, and the colours they expect.
#include <cstdint>

#include "graphics/LumenBoard.h"

namespace kestrel::test {

uint16_t BoardPixel(const TLumenBoard& board, int32_t x, int32_t y);
// An RGB colour cut down to RGB565.
uint16_t Rgb565(int red, int green, int blue);
// channel = (S x (o + 1) + D x (256 - o)) shr 8 for each 5/6/5 channel.
uint16_t Blend565(uint16_t source, uint16_t dest, int32_t opacity);

}  // namespace kestrel::test
