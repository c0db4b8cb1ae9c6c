#pragma once
// The demo's battles on the map: random encounters on the meadow with a backdrop for each of its
// terrains, a guard on the meadow's road who fights the party, an inn in the house, the battle
// layout, the battle music and sounds, and what happens after a lost encounter.
#include <cstdint>

namespace kestrel::test {
class TGameFolderWriter;
}

namespace kestrel::demo {

// The guard on the meadow and the innkeeper in the house (event 50 of each map).
inline constexpr int32_t kGuardEventId = 50;
inline constexpr int32_t kGuardX = 6, kGuardY = 7;
inline constexpr int32_t kInnEventId = 50;
inline constexpr int32_t kInnkeeperX = 12, kInnkeeperY = 5;
// What a night at the inn costs.
inline constexpr int32_t kInnPrice = 20;
// Troops: 3 and 4 on the meadow's land, 5 on its water, 6 the guard and his hound.
inline constexpr int32_t kWolvesTroop = 3, kHornetsTroop = 4, kWaterTroop = 5, kGuardTroop = 6;
// Switch 21: the guard was beaten; 22: the guard's rage was shown in this fight. Variable 21: the
// times the party ran from the guard.
inline constexpr int32_t kGuardBeatenSwitch = 21, kGuardRageSwitch = 22;
inline constexpr int32_t kGuardEscapesVariable = 21;
// The rage's battle animation.
inline constexpr int32_t kRageAnimation = 10;
// Called after a lost encounter, once the party is home: it wakes up whole.
inline constexpr int32_t kWakeUpCommonEvent = 21;
// Where a lost encounter leaves the party: in the house, below the innkeeper.
inline constexpr int32_t kDefeatX = 12, kDefeatY = 7;

// Monsters 4-9, troops 3-6, switches 21-22, variable 21, animation 10 and common event 21; the meadow's
// encounters, music and terrain backdrops; the guard (event 50 of the meadow) and the inn (event 50 of
// the house); battle layout 1 and the defeat teleport to the house; the battle commands of heroes 1-4
// where they have none. The pictures, music and sounds come from art/make_art.py.
void AddEncounterDemo(test::TGameFolderWriter& game, int32_t meadowId, int32_t houseId);

}  // namespace kestrel::demo
