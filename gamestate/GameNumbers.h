#pragma once
// Real values of the live state as integers, and reals taken from a save.
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrel {

// Rounded half to even and held to 32 bits; NaN gives 0.
inline int32_t RoundSaturated(double value) {
  if (std::isnan(value)) return 0;
  if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::nearbyint(value));
}

// A value that is not finite becomes the fallback.
inline void MakeFinite(double& value, double fallback) {
  if (!std::isfinite(value)) value = fallback;
}

// One step of a glide: value moves by (target - value) / (frames left + 1); the last step lands
// on the target exactly.
inline void GlideToward(double& value, double target, int32_t framesLeft) {
  if (framesLeft <= 0) {
    value = target;
  } else {
    value += (target - value) / (static_cast<double>(framesLeft) + 1);
  }
}

// value modulo period, in 0..period - 1.
inline int64_t FloorMod(int64_t value, int64_t period) {
  const int64_t r = value % period;
  return r < 0 ? r + period : r;
}

}  // namespace kestrel
