#include "database/TileIds.h"

#include <algorithm>

namespace kestrel {

int32_t TileGroup(int32_t tileId) {
  // A truncating division would put -1..-999 into water A.
  if (tileId < 0) return -1;
  if (tileId < 3000) return tileId / 1000;
  if (tileId < 4000) return 3 + (tileId - 3000) / 50;
  if (tileId < 5000) return 6 + (tileId - 4000) / 50;
  if (tileId >= kFirstUpperTile) return std::min(tileId - kFirstUpperTile, kUpperTileCount - 1);
  return tileId - 4982;
}

int32_t FirstTileOfGroup(int32_t group) {
  if (group < 0) return -1;
  if (group <= 2) return group * 1000;
  if (group <= 5) return group * 50 + 2850;
  if (group <= 17) return group * 50 + 3700;
  return group > INT32_MAX - 4982 ? INT32_MAX : group + 4982;  // saturated, not wrapped
}

}  // namespace kestrel
