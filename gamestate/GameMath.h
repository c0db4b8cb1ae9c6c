#pragma once
// Game arithmetic at the edges of 32 bits: exact wide intermediates saturated at the end, real
// values rounded halves to even and saturated, random draws never asked for an empty range.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Random.h"

namespace kestrel {

using TWide = __int128;

inline int32_t Saturate32(TWide value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Halves to even; NaN is 0; out-of-range values saturate.
inline int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

// Random(n) for n held to 1..the largest int32.
inline int32_t RandomBelow(RandomGenerator& random, TWide n) {
  if (n < 1) n = 1;
  return random.Random(Saturate32(n));
}

}  // namespace kestrel
