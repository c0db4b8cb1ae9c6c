/*
 * Converts between autotile neighbour masks and shapes, and between tile IDs and tile groups.
 * Shapes are positions in one mask list, and the reverse table is built from that list at compile
 * time, so the two directions cannot drift apart.
 */
#include "database/TileIds.h"

#include <algorithm>
#include <array>

namespace kestrel {

namespace {

constexpr std::array<uint8_t, kAutotileShapeCount> kShapeMasks{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x19, 0x1B, 0x1D, 0x1F, 0x23, 0x27, 0x2B, 0x2F, 0x46, 0x4E, 0x47, 0x4F, 0x8C, 0x8D, 0x8E, 0x8F,
    0x5F, 0xAF, 0x3B, 0x3F, 0x67, 0x6F, 0xCE, 0xCF, 0x9D, 0x9F, 0x7F, 0xBF, 0xDF, 0xEF, 0xFF,
};

// Only side bits are tested and only corner bits added, so the order of the tests does not matter
// and completing twice changes nothing. Left alone, 0x10, becomes 0x19.
constexpr uint8_t Complete(uint8_t mask) {
  if (mask & 0x10) mask |= 0x01 | 0x08;  // left: top-left, bottom-left
  if (mask & 0x20) mask |= 0x01 | 0x02;  // top: top-left, top-right
  if (mask & 0x40) mask |= 0x02 | 0x04;  // right: top-right, bottom-right
  if (mask & 0x80) mask |= 0x04 | 0x08;  // bottom: bottom-right, bottom-left
  return mask;
}

// Every completed mask is one of the shapes' masks, so every entry is set.
constexpr std::array<uint8_t, 256> MakeShapeTable() {
  std::array<uint8_t, 256> table{};
  for (int mask = 0; mask < 256; ++mask) {
    for (int shape = 0; shape < kAutotileShapeCount; ++shape) {
      if (kShapeMasks[static_cast<size_t>(shape)] == Complete(static_cast<uint8_t>(mask))) {
        table[static_cast<size_t>(mask)] = static_cast<uint8_t>(shape);
      }
    }
  }
  return table;
}

constexpr std::array<uint8_t, 256> kShapeOfMask = MakeShapeTable();

}  // namespace

uint8_t CompleteAutotileMask(uint8_t mask) { return Complete(mask); }

int32_t AutotileShapeOfMask(uint8_t mask) { return kShapeOfMask[mask]; }

uint8_t AutotileMaskOfShape(int32_t shape) {
  if (shape < 0 || shape >= kAutotileShapeCount) return 0;
  return kShapeMasks[static_cast<size_t>(shape)];
}

int32_t TileGroup(int32_t tileId) {
  // A truncating division would put -1..-999 into water A.
  if (tileId < 0) return -1;
  // 2999 gives group 2, 3149 gives 3 + 149 / 50 = 5, and 4599 gives 6 + 599 / 50 = 17.
  if (tileId < 3000) return tileId / 1000;
  if (tileId < 4000) return 3 + (tileId - 3000) / 50;
  if (tileId < 5000) return 6 + (tileId - 4000) / 50;
  // This test must come before the last formula, which would otherwise take the upper tiles too.
  // IDs past the last upper tile share its index, 143.
  if (tileId >= kFirstUpperTile) return std::min(tileId - kFirstUpperTile, kUpperTileCount - 1);
  return tileId - 4982;
}

int32_t FirstTileOfGroup(int32_t group) {
  if (group < 0) return -1;
  if (group <= 2) return group * 1000;
  // Inverse of the TileGroup formulas: group 3 gives 3000, group 6 gives 4000 and group 18 gives
  // 5000.
  if (group <= 5) return group * 50 + 2850;
  if (group <= 17) return group * 50 + 3700;
  return group > INT32_MAX - 4982 ? INT32_MAX : group + 4982;  // saturated, not wrapped
}

}  // namespace kestrel
