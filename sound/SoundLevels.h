#pragma once
// Integer level arithmetic shared by the music and sound players.
#include <algorithm>
#include <cstdint>

namespace kestrel {

// a * b / c rounded to the nearest integer (halves to even); 0 when c is 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  int64_t product = a * b;
  if (c < 0) {
    product = -product;
    c = -c;
  }
  int64_t quotient = product / c;
  int64_t rest = product % c;
  if (rest < 0) {
    rest += c;
    --quotient;  // floor division
  }
  if (2 * rest > c || (2 * rest == c && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// Output level in hundredths of a decibel for a volume and a fade level (both percent):
// 0 at full, -3465 at 1 percent, silence when either is 0.
inline int VolumeMillibels(int volume, int fadeLevel) {
  volume = std::clamp(volume, 0, 100);
  fadeLevel = std::clamp(fadeLevel, 0, 100);
  if (volume * fadeLevel == 0) return -10000;
  return std::max(volume * fadeLevel / 100 * 35 - 3500, -10000);
}

// Balance in hundredths of a decibel for a pan of 0 (left) .. 50 (centre) .. 100 (right).
inline int PanMillibels(int panpot) { return std::clamp(panpot, 0, 100) * 60 - 3000; }

// Fade level (percent) reached ms after a fade of fadeTime began; a fade-out counts down.
// The second value says whether the fade is over.
struct FadeStep {
  int level;
  bool done;
};
inline FadeStep StepFade(int64_t elapsedMs, int fadeTime, bool fadingOut, int startLevel = -1) {
  const int64_t moved = MulDiv(std::max<int64_t>(elapsedMs, 0), 100, std::max(fadeTime, 1));
  if (!fadingOut) {
    const int64_t level = (startLevel < 0 ? 0 : startLevel) + moved;
    return level >= 100 ? FadeStep{100, true} : FadeStep{static_cast<int>(level), false};
  }
  const int64_t level = (startLevel < 0 ? 100 : startLevel) - moved;
  return level <= 0 ? FadeStep{0, true} : FadeStep{static_cast<int>(level), false};
}

}  // namespace kestrel
