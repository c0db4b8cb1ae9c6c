#pragma once
// Game arithmetic at the edges of 32 bits: exact wide intermediates saturated at the end, real
// values rounded halves to even and saturated, random draws never asked for an empty range, glides
// of real values and floor modulo.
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

// 0..n - 1 for n up to 2^32 (n held to at least 1). Ranges the generator takes are drawn as always;
// a wider one combines two 24-bit draws into a 48-bit fraction of n.
inline int64_t RandomWide(RandomGenerator& random, int64_t n) {
  if (n <= std::numeric_limits<int32_t>::max()) return RandomBelow(random, n);
  if (n > (int64_t{1} << 32)) n = int64_t{1} << 32;
  const int64_t high = random.Random(1 << 24);
  const int64_t low = random.Random(1 << 24);
  return static_cast<int64_t>((static_cast<TWide>((high << 24) | low) * n) >> 48);
}

// A value that is not finite (from a save) becomes the fallback.
inline void MakeFinite(double& value, double fallback) {
  if (!std::isfinite(value)) value = fallback;
}

// One step of a glide: value moves by (target - value) / (frames left + 1); the last step, and any
// with frames left at or below 0, lands on the target exactly.
inline void GlideToward(double& value, double target, int32_t framesLeft) {
  if (framesLeft <= 0) {
    value = target;
  } else {
    value += (target - value) / (static_cast<double>(framesLeft) + 1);
  }
}

// value modulo period, in 0..period - 1; period > 0.
inline int64_t FloorMod(int64_t value, int64_t period) {
  const int64_t r = value % period;
  return r < 0 ? r + period : r;
}

}  // namespace kestrel
