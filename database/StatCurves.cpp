#include "database/StatCurves.h"

#include <algorithm>
#include <limits>

namespace kestrel {

void InitStatCurves(TStatCurves& curves) {
  curves.fill(1);
  std::fill_n(curves.begin() + kMaxLevel, kMaxLevel, uint16_t{0});  // max SP
}

int32_t StatCurveValue(const TStatCurves& curves, int32_t stat, int32_t level) {
  if (stat < 0 || stat >= kStatCount || level < 1 || level > kMaxLevel) return 0;
  return curves[static_cast<size_t>(stat * kMaxLevel + level - 1)];
}

int32_t ExperienceForLevel(int32_t base, int32_t increase, int32_t correction, int32_t level) {
  if (level < 2) return 0;
  // Step i (2..L) gives (B + C)(L - 1) + I(i - 1)i/2, whole numbers that 128 bits hold for any int32
  // arguments. The first step over the cap decides, and the steps move one way with i, so the
  // highest is the first (a negative increase) or the last.
  const __int128 d = level - 1;
  const __int128 fixed = d * base + d * correction;
  const __int128 first = fixed + increase;
  const __int128 last = fixed + increase * (d * level / 2);
  if (first > 9999999 || last > 9999999) return 10000000;
  return static_cast<int32_t>(std::max<__int128>(last, std::numeric_limits<int32_t>::min()));
}

int32_t BattleCommandAt(const TBattleCommands& commands, int32_t index) {
  if (index < 0 || index > 5) return -1;
  return commands[static_cast<size_t>(index)];
}

}  // namespace kestrel
