#pragma once
// Shapes of autotiles from their neighbours. Mask bits: 1 north-west, 2 north-east, 4 south-east,
// 8 south-west, 16 west, 32 north, 64 east, 128 south; a bit is set when that neighbour belongs to
// another tile group. Neighbour k of a cell is the one of bit 1 << k.
#include <array>
#include <cstdint>

#include "database/LD_Map.h"

namespace kestrel {

inline constexpr std::array<int32_t, 8> kNeighbourDx{-1, 1, 1, -1, -1, 0, 1, 0};
inline constexpr std::array<int32_t, 8> kNeighbourDy{-1, -1, 1, 1, 0, -1, 0, 1};
// The bits of neighbour k's own mask that look back at the cell.
inline constexpr std::array<uint8_t, 8> kFacingBits{4, 8, 1, 2, 70, 140, 25, 35};
// The group of a neighbour outside the layer.
inline constexpr int32_t kOutsideGroup = -1;

// Which groups the tile set joins to others, read once from the tile set graphic.
class TAutotileLinks {
public:
  // graphic: nullptr links nothing.
  explicit TAutotileLinks(const TLcfMapTileGraphic* graphic);
  // A neighbour of group n beside a tile of group g counts as the same group.
  bool SameGroup(int32_t g, int32_t n) const;

private:
  std::array<int32_t, kLowerTileGroupCount> linked_;
};

// Autotiles: water and animated tiles (0-3149) and terrain (4000-4599). Other tiles keep their ID.
inline bool IsAutotile(int32_t tile) { return (tile >= 0 && tile < 3150) || (tile >= 4000 && tile < 4600); }

// Tile evaluated beside neighbours of the given groups (kOutsideGroup outside the layer): the bits
// of update come from the neighbours, the others from the tile's current shape.
int32_t ShapeAutotile(int32_t tile, uint8_t update, const std::array<int32_t, 8>& neighbourGroups,
                      const TAutotileLinks& links);

}  // namespace kestrel
