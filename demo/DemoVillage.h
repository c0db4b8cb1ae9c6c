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
// The house's floor tile, and the walls of the house and of its front on the village (no way through).
inline constexpr int32_t kHouseFloor = kFirstLowerTile + 5;
inline constexpr int32_t kHouseWall = kFirstLowerTile + 7;
// The doors' pictures: patterns of the "Village" sheet.
inline constexpr int32_t kFrontDoorSprite = 3, kDoormatSprite = 4;

// The village's database entries (switches 1-3, variable 1, item 40, the title and save terms and
// the starting party where not set yet), its two maps with their tunes, a road to the meadow (the
// meadow's event 30 at its south edge) and the start position.
void WriteVillageContent(test::TGameFolderWriter& game, int32_t meadowId);

}  // namespace kestrel::demo
