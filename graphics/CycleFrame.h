#pragma once
// Frames of a looping animation driven by a counter.
#include <cstdint>

namespace kestrel {

// The frame (0 to count - 1) of a cycle that moves on every period ticks, for any tick, negative
// ones included (floor division and modulo). period and count are above 0.
inline int32_t CycleFrame(int32_t tick, int32_t period, int32_t count) {
  int64_t step = tick / period;
  if (tick % period != 0 && tick < 0) --step;
  const int64_t frame = step % count;
  return static_cast<int32_t>(frame < 0 ? frame + count : frame);
}

}  // namespace kestrel
