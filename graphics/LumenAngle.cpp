/*
 * Answers from two tables filled once at start-up; a byte index cannot leave their 256 entries.
 */
#include "graphics/LumenAngle.h"

#include <array>
#include <cmath>
#include <numbers>

namespace kestrel {

namespace {

template <typename F>
std::array<double, 256> MakeTable(F f) {
  std::array<double, 256> table{};
  // Entry i holds the value for i x pi / 128 radians, so 64 is a quarter turn.
  for (int i = 0; i < 256; ++i) table[i] = f(i * std::numbers::pi / 128);
  return table;
}

const std::array<double, 256> kSin = MakeTable([](double a) { return std::sin(a); });
const std::array<double, 256> kCos = MakeTable([](double a) { return std::cos(a); });

}  // namespace

double LumenSin(uint8_t angle) { return kSin[angle]; }
double LumenCos(uint8_t angle) { return kCos[angle]; }

}  // namespace kestrel
