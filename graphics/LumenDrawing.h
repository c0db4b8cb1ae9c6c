#pragma once
// Internal to the board's drawing files: the per-pixel writers and safe number conversions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/LumenSheet.h"

namespace kestrel::drawing {

// Writes palette colours as they are.
struct OpaqueWriter {
  const uint16_t* palette;
  void operator()(uint16_t& d, uint8_t i) const { d = palette[i]; }
};

struct OpaqueKeyWriter {
  const uint16_t* palette;
  void operator()(uint16_t& d, uint8_t i) const {
    if (i != 0) d = palette[i];
  }
};

// Each 565 channel in its own 16-bit lane, so that one multiplication weighs all three.
inline uint64_t Spread(uint16_t c) {
  return (static_cast<uint64_t>(c & 0xF800) << 21) | (static_cast<uint64_t>(c & 0x07E0) << 11) | (c & 0x001Fu);
}

// channel = (S x (o + 1) + D x (256 - o)) shr 8 per channel: the weights add up to 257, so opacity 0
// leaves the destination as it was and full channels stay full.
struct BlendWriter {
  const uint16_t* palette;
  uint32_t sourceWeight;
  uint32_t destWeight;
  void operator()(uint16_t& d, uint8_t i) const {
    const uint64_t sum = (Spread(palette[i]) * sourceWeight + Spread(d) * destWeight) >> 8;
    d = static_cast<uint16_t>(((sum >> 21) & 0xF800) | ((sum >> 11) & 0x07E0) | (sum & 0x001F));
  }
};

struct BlendKeyWriter : BlendWriter {
  void operator()(uint16_t& d, uint8_t i) const {
    if (i != 0) BlendWriter::operator()(d, i);
  }
};

// Calls body with the writer that suits the sheet's transparency and opacity, so that each drawing
// loop is compiled once per kind of writer. The opacity must be above 0.
template <typename Body>
void WithWriter(const TLumenSheet& sheet, Body&& body) {
  const uint16_t* palette = sheet.Palette16.data();
  if (sheet.Opacity >= 255) {
    if (sheet.Transparent) {
      body(OpaqueKeyWriter{palette});
    } else {
      body(OpaqueWriter{palette});
    }
    return;
  }
  const BlendWriter blend{palette, static_cast<uint32_t>(sheet.Opacity + 1), static_cast<uint32_t>(256 - sheet.Opacity)};
  if (sheet.Transparent) {
    body(BlendKeyWriter{blend});
  } else {
    body(blend);
  }
}

// Truncates toward zero, holding the result within +-bound (NaN gives 0).
inline int64_t TruncClamped(double v, double bound) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -bound, bound));
}

// Rounds half to even, holding the result within +-bound (NaN gives 0).
inline int64_t RoundClamped(double v, double bound) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -bound, bound)));
}

// Far outside any board, yet safe to add and multiply by small factors in 64 bits.
inline constexpr double kCoordinateBound = 1073741824.0;  // 2^30

inline int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// Steps through first + (k x numerator) div denominator for k = start, start + 1, ... exactly,
// without a division per step. numerator >= 0, denominator > 0, start >= 0.
class ScaleStepper {
public:
  ScaleStepper(int64_t first, int64_t numerator, int64_t denominator, int64_t start)
      : denominator_(denominator), wholeStep_(numerator / denominator), restStep_(numerator % denominator) {
    const __int128 product = static_cast<__int128>(start) * numerator;
    value_ = first + static_cast<int64_t>(product / denominator);
    rest_ = static_cast<int64_t>(product % denominator);
  }
  int64_t Value() const { return value_; }
  void Next() {
    value_ += wholeStep_;
    rest_ += restStep_;
    if (rest_ >= denominator_) {
      rest_ -= denominator_;
      ++value_;
    }
  }

private:
  int64_t denominator_;
  int64_t wholeStep_;
  int64_t restStep_;
  int64_t value_ = 0;
  int64_t rest_ = 0;
};

}  // namespace kestrel::drawing
