#pragma once
// What heroes and classes share: the six stat curves over levels 1-99, the experience table and
// the battle command slots.
#include <array>
#include <cstdint>

namespace kestrel {

inline constexpr int32_t kStatCount = 6;  // max HP, max SP, attack, defense, spirit, agility
inline constexpr int32_t kMaxLevel = 99;

// Stat s at level L is entry s x 99 + L - 1.
using TStatCurves = std::array<uint16_t, kStatCount * kMaxLevel>;

// Max HP 1 and max SP 0 at every level, the other four stats 1.
void InitStatCurves(TStatCurves& curves);
// 0 when stat is outside 0-5 or level outside 1-99.
int32_t StatCurveValue(const TStatCurves& curves, int32_t stat, int32_t level);

// Total experience for a level: 0 below level 2, else
// (L - 1) x base + (L - 1) x correction + increase x (L - 1) x L / 2, and 10000000 once that
// passes 9999999. Exact for every int32 argument (no overflow); a negative total is kept, clamped
// to the int32 range.
int32_t ExperienceForLevel(int32_t base, int32_t increase, int32_t correction, int32_t level);

// Seven stored battle command IDs; slots 0-5 are used (the seventh is kept but never read).
using TBattleCommands = std::array<int32_t, 7>;
// The command of a slot; -1 outside 0-5.
int32_t BattleCommandAt(const TBattleCommands& commands, int32_t index);

}  // namespace kestrel
