#pragma once
// Sine and cosine of a byte angle: 256 steps make a full turn.
#include <cstdint>

namespace kestrel {

double LumenSin(uint8_t angle);
double LumenCos(uint8_t angle);

}  // namespace kestrel
