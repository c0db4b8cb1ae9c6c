#pragma once
// Tile IDs of map layers and the tile groups of a tile set (one table entry per group):
//
//   0-2999       water autotiles A, B, C          groups 0-2    (ID div 1000)
//   3000-3149    animated tiles                   groups 3-5    (3 + (ID - 3000) div 50)
//   4000-4599    terrain autotiles, 12 kinds      groups 6-17   (6 + (ID - 4000) div 50)
//   5000-5143    lower-layer tiles                groups 18-161 (ID - 4982)
//   10000-10143  upper-layer tiles                upper tile number ID - 10000, at most 143
//
// IDs between the ranges follow the formula of the range below them. The tile set tables, the map's
// autotile fix-up and the tile set graphic all use these functions, so they agree for every ID.
#include <cstdint>

namespace kestrel {

inline constexpr int32_t kLowerTileGroupCount = 162;  // entries of the terrain and lower passage tables
inline constexpr int32_t kUpperTileCount = 144;       // entries of the upper passage table
inline constexpr int32_t kFirstLowerTile = 5000;
inline constexpr int32_t kFirstUpperTile = 10000;

// The table index of a tile ID: a lower-layer group, or for IDs from 10000 the upper tile number.
// -1 for a negative ID, which has no group.
int32_t TileGroup(int32_t tileId);

// The map's name for the same mapping.
inline int32_t GroupOfTile(int32_t tileId) { return TileGroup(tileId); }

// Autotile shapes (ID mod 50). A shape stands for the mask of the neighbours that are not of the
// same autotile: bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 left, 5 top, 6 right,
// 7 bottom. A side bit implies its two corner bits; the 47 masks so completed are shapes 0-46.
inline constexpr int32_t kAutotileShapeCount = 47;

// The mask with the two corner bits of every set side bit set.
uint8_t CompleteAutotileMask(uint8_t mask);
// The shape of a mask, completed first.
int32_t AutotileShapeOfMask(uint8_t mask);
// The completed mask of shape 0-46; 0 for any other shape.
uint8_t AutotileMaskOfShape(int32_t shape);

// The first tile ID of a lower-layer group: shape 0 of an autotile block, or the tile itself for
// groups above 17. -1 for a negative group.
int32_t FirstTileOfGroup(int32_t group);

}  // namespace kestrel
