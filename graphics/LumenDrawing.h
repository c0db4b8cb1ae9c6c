#pragma once
// Internal to the board's drawing files: the per-pixel writers and safe number conversions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/LumenSheet.h"

namespace kestrel::drawing {

// Each writer puts one source index onto a board pixel (operator()) or a run of them (Span).

// Eight source indexes at once, for the runs of Span: all 0, none 0, or mixed.
inline uint64_t LoadEight(const uint8_t* s) {
  uint64_t v;
  std::memcpy(&v, s, sizeof v);
  return v;
}
inline bool HasZeroByte(uint64_t v) { return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0; }

// Writes palette colours as they are.
struct OpaqueWriter {
  const uint16_t* palette;
  void operator()(uint16_t& d, uint8_t i) const { d = palette[i]; }
  void Span(uint16_t* d, const uint8_t* s, int64_t n) const {
    for (int64_t k = 0; k < n; ++k) d[k] = palette[s[k]];
  }
};

// Skips index 0. Pictures hold index 0 at unpredictable places, so single pixels are masked
// without a branch, and runs go eight at a time, skipping or copying whole groups when they can.
struct OpaqueKeyWriter {
  const uint16_t* palette;
  void operator()(uint16_t& d, uint8_t i) const {
    const auto keep = static_cast<uint16_t>(-static_cast<int>(i == 0));
    d = static_cast<uint16_t>((palette[i] & ~keep) | (d & keep));
  }
  void Span(uint16_t* d, const uint8_t* s, int64_t n) const {
    int64_t k = 0;
    for (; k + 8 <= n; k += 8) {
      const uint64_t eight = LoadEight(s + k);
      if (eight == 0) continue;
      if (!HasZeroByte(eight)) {
        for (int j = 0; j < 8; ++j) d[k + j] = palette[s[k + j]];
      } else {
        for (int j = 0; j < 8; ++j) (*this)(d[k + j], s[k + j]);
      }
    }
    for (; k < n; ++k) (*this)(d[k], s[k]);
  }
};

// Each 565 channel in its own 16-bit lane, so that one multiplication weighs all three.
inline uint64_t Spread(uint16_t c) {
  return (static_cast<uint64_t>(c & 0xF800) << 21) | (static_cast<uint64_t>(c & 0x07E0) << 11) | (c & 0x001Fu);
}

// channel = (S x (o + 1) + D x (256 - o)) shr 8 per channel: the weights add up to 257, so opacity 0
// leaves the destination as it was and full channels stay full.
// The source side is weighed once per call for all 256 entries.
struct BlendWriter {
  const uint64_t* weighedPalette;  // Spread(Palette16[i]) x (o + 1)
  uint32_t destWeight;
  void operator()(uint16_t& d, uint8_t i) const {
    const uint64_t sum = (weighedPalette[i] + Spread(d) * destWeight) >> 8;
    d = static_cast<uint16_t>(((sum >> 21) & 0xF800) | ((sum >> 11) & 0x07E0) | (sum & 0x001F));
  }
  void Span(uint16_t* d, const uint8_t* s, int64_t n) const {
    for (int64_t k = 0; k < n; ++k) (*this)(d[k], s[k]);
  }
};

struct BlendKeyWriter : BlendWriter {
  void operator()(uint16_t& d, uint8_t i) const {
    uint16_t blended = d;
    BlendWriter::operator()(blended, i);
    const auto keep = static_cast<uint16_t>(-static_cast<int>(i == 0));
    d = static_cast<uint16_t>((blended & ~keep) | (d & keep));
  }
  void Span(uint16_t* d, const uint8_t* s, int64_t n) const {
    int64_t k = 0;
    for (; k + 8 <= n; k += 8) {
      const uint64_t eight = LoadEight(s + k);
      if (eight == 0) continue;
      if (!HasZeroByte(eight)) {
        for (int j = 0; j < 8; ++j) BlendWriter::operator()(d[k + j], s[k + j]);
      } else {
        for (int j = 0; j < 8; ++j) (*this)(d[k + j], s[k + j]);
      }
    }
    for (; k < n; ++k) (*this)(d[k], s[k]);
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
  std::array<uint64_t, 256> weighed;
  for (size_t i = 0; i < 256; ++i) weighed[i] = Spread(palette[i]) * static_cast<uint32_t>(sheet.Opacity + 1);
  const BlendWriter blend{weighed.data(), static_cast<uint32_t>(256 - sheet.Opacity)};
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
