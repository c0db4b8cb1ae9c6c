#pragma once
// The village of the demo game, where a new game starts: map 3 outdoors, map 4 the house.
#include <cstdint>

#include "database/TileIds.h"

namespace kestrel::test {
class TGameFolderWriter;
}

namespace kestrel::demo {

inline constexpr int32_t kVillageId = 3;
inline constexpr int32_t kHouseId = 4;
// Where a new game starts on the village.
inline constexpr int32_t kStartX = 10, kStartY = 9;
// The house's door on the village, and the house's way out.
inline constexpr int32_t kVillageDoorX = 10, kVillageDoorY = 4;
inline constexpr int32_t kHouseDoorX = 10, kHouseDoorY = 12;
inline constexpr int32_t kMiraX = 6, kMiraY = 9;
inline constexpr int32_t kChestX = 14, kChestY = 8;
inline constexpr int32_t kCrystalX = 4, kCrystalY = 6;
// The doors' erase and show transition: blinds.
inline constexpr int32_t kDoorTransition = 4;
// The house's floor tile.
inline constexpr int32_t kHouseFloor = kFirstLowerTile + 5;

// The village's database entries (switches 1-3, variable 1, item 40, the title and save terms, the
// starting party), its two maps and the start position.
void WriteVillageContent(test::TGameFolderWriter& game);

}  // namespace kestrel::demo
