/*
 * Gives tests single 16-bit pixels and computes the values to compare them with.
 */
#include "tests/support/BoardPixels.h"

namespace kestrel::test {

uint16_t BoardPixel(const TLumenBoard& board, int32_t x, int32_t y) { return board.GetScanLine(y)[x]; }

uint16_t Rgb565(int red, int green, int blue) {
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

uint16_t Blend565(uint16_t source, uint16_t dest, int32_t opacity) {
  auto channel = [&](int shift, int bits) {
    const int mask = (1 << bits) - 1;
    const int s = (source >> shift) & mask, d = (dest >> shift) & mask;
    // The weights add up to 257, yet opacity 255 gives exactly s and opacity 0 exactly d, since
    // the spare part is below 256 and the shift drops it.
    return ((s * (opacity + 1) + d * (256 - opacity)) >> 8) << shift;
  };
  return static_cast<uint16_t>(channel(11, 5) | channel(5, 6) | channel(0, 5));
}

}  // namespace kestrel::test
