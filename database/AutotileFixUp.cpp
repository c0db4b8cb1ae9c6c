/*
 * Places one generated tile in a map layer and redraws the borders of the autotiles around it.
 * Each cell's eight neighbours are reduced to tile groups, the groups to a mask of differing
 * neighbours, and the mask to a shape added to the first tile of the cell's group; water also gets
 * a variant. The centre is written before its neighbours are reshaped, because they read its new
 * group back from the layer.
 */
#include "database/AutotileFixUp.h"

#include "database/TileIds.h"

namespace kestrel {

namespace {

// The values are bit positions in the mask and indices into kNeighbourDx and kNeighbourDy. Corners
// come before sides, which is what the test k >= kWest relies on.
constexpr int32_t kNorthWest = 0, kNorthEast = 1, kSouthEast = 2, kSouthWest = 3, kWest = 4, kNorth = 5, kEast = 6,
                  kSouth = 7;
constexpr int32_t kShapesPerBlock = 50;
constexpr int32_t kWaterC = 2;

// Water edges: variant bit c holds when the two sides and the corner between them hold.
constexpr std::array<std::array<int32_t, 3>, 4> kVariantCorners{{
    {kNorth, kWest, kNorthWest},
    {kNorth, kEast, kNorthEast},
    {kSouth, kWest, kSouthWest},
    {kSouth, kEast, kSouthEast},
}};

// Answers 0 to 15, one bit per corner. For example, a group 0 tile with group 2 to the north and
// west and the north-west mask bit clear gets variant 1, which moves the result up by 50. Sides
// are judged from the current neighbours, even those left out of the update.
int32_t WaterVariant(int32_t group, uint8_t mask, const std::array<int32_t, 8>& neighbourGroups) {
  std::array<bool, 8> flags{};
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t n = neighbourGroups[static_cast<size_t>(k)];
    if (group == kWaterC) {
      flags[static_cast<size_t>(k)] = n < 2;  // water A or B, or outside
    } else if (k >= kWest) {
      flags[static_cast<size_t>(k)] = n == kWaterC;
    } else {
      flags[static_cast<size_t>(k)] = (mask & (1u << k)) == 0;
    }
  }
  int32_t variant = 0;
  for (size_t c = 0; c < kVariantCorners.size(); ++c) {
    const auto& [side1, side2, corner] = kVariantCorners[c];
    if (flags[static_cast<size_t>(side1)] && flags[static_cast<size_t>(side2)] && flags[static_cast<size_t>(corner)]) {
      variant |= 1 << c;
    }
  }
  return variant;
}

}  // namespace

TAutotileLinks::TAutotileLinks(const TLcfMapTileGraphic* graphic) {
  for (int32_t g = 0; g < kLowerTileGroupCount; ++g) {
    // -1 equals no tile's group, so without a graphic no links apply.
    linked_[static_cast<size_t>(g)] = graphic ? graphic->GetLinkedGroup(g) : -1;
  }
}

bool TAutotileLinks::SameGroup(int32_t g, int32_t n) const {
  if (n == kOutsideGroup || n == g) return true;
  if (g <= 5 && n <= 5) return true;  // water and animated tiles all go together
  // The neighbour's link is looked up, not the tile's own, so a link works in one direction unless
  // both groups name each other. The bound is tested before the table is read.
  return n < kLowerTileGroupCount && linked_[static_cast<size_t>(n)] == g;
}

int32_t ShapeAutotile(int32_t tile, uint8_t update, const std::array<int32_t, 8>& neighbourGroups,
                      const TAutotileLinks& links) {
  if (!IsAutotile(tile)) return tile;
  int32_t shape = tile % kShapesPerBlock;
  // The last slot of a block counts as shape 0: tile 4049 gives 49, then 0.
  if (shape == kShapesPerBlock - 1) shape = 0;
  const int32_t group = TileGroup(tile);
  uint8_t different = 0;
  for (int32_t k = 0; k < 8; ++k) {
    if (!links.SameGroup(group, neighbourGroups[static_cast<size_t>(k)])) different |= static_cast<uint8_t>(1u << k);
  }
  // Bits outside update keep the old border. With update 70, different 64 and an old mask of 25,
  // the result is 64 | 25 = 89.
  const auto mask = static_cast<uint8_t>((update & different) | (~update & AutotileMaskOfShape(shape)));
  int32_t result = FirstTileOfGroup(group) + AutotileShapeOfMask(mask);
  if (group <= kWaterC) result += WaterVariant(group, mask, neighbourGroups) * kShapesPerBlock;
  return result;
}

void TLcfMapLayer::FixUpAutotile(int32_t x, int32_t y) {
  if (x < 0 || x >= Width || y < 0 || y >= Height) return;
  const TAutotileLinks links(Map ? Map->ChipSetGraphic() : nullptr);
  // No wrapping: the layer's bounds.
  const auto groupAt = [this](int32_t cx, int32_t cy) {
    // Outside cells count as the same group, so no border is drawn along the layer's edge.
    if (cx < 0 || cx >= Width || cy < 0 || cy >= Height) return kOutsideGroup;
    return TileGroup(GetTile(cx, cy));
  };
  const auto reshape = [&](int32_t cx, int32_t cy, int32_t tile, uint8_t update) {
    std::array<int32_t, 8> groups{};
    for (size_t k = 0; k < 8; ++k) groups[k] = groupAt(cx + kNeighbourDx[k], cy + kNeighbourDy[k]);
    const int32_t shaped = ShapeAutotile(tile, update, groups, links);
    if (shaped != GetTile(cx, cy)) SetTile(cx, cy, shaped);  // written only when it changes
  };
  // The new tile takes its whole mask from its neighbours; nothing of an earlier shape is kept.
  reshape(x, y, static_cast<uint16_t>(GeneratorFillTile), 0xFF);
  for (size_t k = 0; k < 8; ++k) {
    const int32_t nx = x + kNeighbourDx[k];
    const int32_t ny = y + kNeighbourDy[k];
    if (nx < 0 || nx >= Width || ny < 0 || ny >= Height) continue;
    // A neighbour re-evaluates just the bits that face the centre, so its borders towards cells
    // further out stay as they were.
    reshape(nx, ny, GetTile(nx, ny), kFacingBits[k]);
  }
}

}  // namespace kestrel
