// The random dungeon generator of map layers.
#include <algorithm>
#include <vector>

#include "database/AutotileFixUp.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "platform/Random.h"

namespace kestrel {

namespace {

// Generator tiles: the lower layer's, and the first of the upper layer's three 2 x 2 blocks.
constexpr size_t kBaseTile = 0, kWallTile = 1, kUpperWallTile = 2, kFloorTile = 3, kDecorationA = 4,
                 kDecorationB = 5, kFirstBlock = 6;
// The smallest layer the random ranges allow: at 3 by 4, MakePoints calls Random(1) for both
// coordinates and can only give the point 1, 2. Anything smaller would ask for a range of 0 and
// give Interior a lower bound above its upper one.
constexpr int32_t kMinWidth = 3;
constexpr int32_t kMinHeight = 4;
constexpr int32_t kEmpty = -1;  // tile 0 is a real tile

// Clockwise order, so the opposite of a direction is two further on, modulo 4. The values also
// index kStepX and kStepY.
enum TDirection : int32_t { kUp = 0, kRight = 1, kDown = 2, kLeft = 3 };
constexpr int32_t kStepX[4]{0, 1, 0, -1};
constexpr int32_t kStepY[4]{-1, 0, 1, 0};

struct TPoint {
  int32_t X;
  int32_t Y;
};

// One run of the generator over one layer. MakePoints comes first, then GenerateUpper or
// GenerateLower, which both build on points_. work_ records what this run has placed, so the Taken
// tests ignore whatever the layer held before. The layer, map, tiles and random source are held by
// reference and must outlive the object.
class TDungeon {
public:
  // work_ is sized from width_ and height_, so those two must stay declared before it: members are
  // initialised in declaration order.
  TDungeon(TLcfMapLayer& layer, const TLcfMap& map, const std::array<uint16_t, 18>& tiles, RandomGenerator& random)
      : layer_(layer),
        map_(map),
        tiles_(tiles),
        random_(random),
        width_(layer.Width),
        height_(layer.Height),
        work_(static_cast<size_t>(width_) * static_cast<size_t>(height_), kEmpty) {}

  void MakePoints(const TLcfMapTree& mapTree, const TLcfEvent& events, int32_t partyX, int32_t partyY);
  void GenerateUpper(int32_t style);
  void GenerateLower(int32_t style);

private:
  // Row by row and without a range check: in a layer 20 wide, cell 3, 2 has index 43. Coordinates
  // that may lie outside need Inside first.
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
  // Outside the layer counts as empty.
  bool Taken(int32_t x, int32_t y) const { return Inside(x, y) && work_[Index(x, y)] != kEmpty; }
  int32_t Tile(size_t i) const { return tiles_[i]; }
  // Moves a border square to the nearest cell inside the border: in a layer 20 wide, x 0 becomes 1
  // and 19 becomes 18.
  TPoint Interior(int32_t x, int32_t y) const {
    return {std::clamp(x, 1, width_ - 2), std::clamp(y, 1, height_ - 2)};
  }

  void PlaceBlocks();
  void TryBlock(size_t first, int32_t x, int32_t y);

  void JoinPoints();
  void Corridor(TPoint a, TPoint b);
  void FloorRow(int32_t y, int32_t x1, int32_t x2);
  void FloorColumn(int32_t x, int32_t y1, int32_t y2);
  void Rooms();
  void Maze();
  void Passage(int32_t x, int32_t y, int32_t start, int32_t rowStep);
  void SetBorder(int32_t value);
  void Widen();
  void Decorate();
  void Walls();
  void Write(int32_t x, int32_t y, int32_t tile);
  void ShapeAutotiles();

  TLcfMapLayer& layer_;
  const TLcfMap& map_;
  const std::array<uint16_t, 18>& tiles_;
  RandomGenerator& random_;
  const int32_t width_;
  const int32_t height_;
  std::vector<int32_t> work_;  // a tile, or kEmpty
  std::vector<TPoint> points_;
  // Party and vehicle squares on the border, with the point inside that stands for each.
  std::vector<std::pair<TPoint, TPoint>> edgeSquares_;
  // The lower-layer tile written last. GenerateLower stores it in the layer at the end, so the
  // order of the writes affects the result.
  int32_t lastFill_ = 0;
};

void TDungeon::MakePoints(const TLcfMapTree& mapTree, const TLcfEvent& events, int32_t partyX, int32_t partyY) {
  const int32_t eventCount = events.Count();
  const int32_t extra = (width_ + height_) / 100;
  // Events come first, then the party's slot, three vehicle slots, and one random point plus the
  // extras. A 100 by 100 layer with 4 events gets 4 + 2 + 5 = 11 points.
  points_.resize(static_cast<size_t>(eventCount) + static_cast<size_t>(extra) + 5);
  for (int32_t i = 0; i < eventCount; ++i) {
    const TLcfEventItem& event = *events.Items(i);
    points_[static_cast<size_t>(i)] = Interior(event.X, event.Y);
  }
  // The party and vehicle slots get random points too, and keep overwrites them below. A vehicle
  // on another map, or a position outside the layer, leaves its random point in place, so the
  // number of points stays the same.
  for (size_t i = static_cast<size_t>(eventCount); i < points_.size(); ++i) {
    const int32_t x = 1 + random_.Random(width_ - 2);
    points_[i] = {x, 2 + random_.Random(height_ - 3)};
  }
  // A square on the border joins the dungeon through the point beside it.
  const auto keep = [&](size_t i, int32_t x, int32_t y) {
    if (!Inside(x, y)) return;
    points_[i] = Interior(x, y);
    if (points_[i].X != x || points_[i].Y != y) edgeSquares_.push_back({{x, y}, points_[i]});
  };
  const TLcfMapStartPosition& start = mapTree.StartPosition;
  for (int32_t type = 1; type <= 3; ++type) {
    // A start map ID of 0 never matches, even if this map's own ID is 0.
    if (start.GetMapID(type) != 0 && start.GetMapID(type) == map_.ID) {
      keep(static_cast<size_t>(eventCount + type), start.GetX(type), start.GetY(type));
    }
  }
  keep(static_cast<size_t>(eventCount), partyX, partyY);
  const auto count = static_cast<int32_t>(points_.size());
  // Corridors and paths join neighbours in this list, so the shuffle decides the route.
  // edgeSquares_ holds copies of its points and is not disturbed by the swaps.
  for (size_t j = 0; j < points_.size(); ++j) {
    std::swap(points_[j], points_[static_cast<size_t>(random_.Random(count))]);
  }
}

// ---- Upper layer

void TDungeon::GenerateUpper(int32_t style) {
  layer_.Fill();
  // Style 3 is the one whose lower layer is a single open floor, and only there are blocks set;
  // other styles end with the filled layer.
  if (style == 3) PlaceBlocks();
}

void TDungeon::PlaceBlocks() {
  // Marks the points as taken without changing the layer, so no block can put a visible tile on an
  // event, the party or a vehicle.
  for (const TPoint& p : points_) work_[Index(p.X, p.Y)] = layer_.DefaultTile;
  struct TBlock {
    size_t First;
    int32_t Chance;
    bool On;
  };
  const TBlock blocks[3]{
      {kFirstBlock, 32, true},
      {kFirstBlock + 4, 64, map_.GeneratorSecondBlock != 0},
      {kFirstBlock + 8, 128, map_.GeneratorThirdBlock != 0},
  };
  // The limits keep the 2 x 2 block off the right and bottom borders: in a layer 20 wide, x stops
  // at 17 and the block reaches 18.
  for (int32_t y = map_.GeneratorTwoRowWalls ? 2 : 1; y <= height_ - 3; ++y) {
    for (int32_t x = 1; x <= width_ - 3; ++x) {
      for (const TBlock& block : blocks) {
        // A block that is switched off draws no random number. The chances are 1 in 32, 64 and
        // 128, and an earlier block placed here stops the later ones, since its top left cell is
        // then taken.
        if (block.On && random_.Random(block.Chance) == 0) TryBlock(block.First, x, y);
      }
    }
  }
}

// Each cell of the block must be free unless the block's own tile there is the default tile, which
// is see-through: it takes the cell but leaves what the layer shows there.
void TDungeon::TryBlock(size_t first, int32_t x, int32_t y) {
  const TPoint cells[4]{{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
  // The top left cell has to be free whatever its tile is; the see-through exception covers the
  // other three. All tests come before the first write, so a block is placed whole or not at all.
  if (Taken(x, y)) return;
  for (size_t c = 1; c < 4; ++c) {
    if (Taken(cells[c].X, cells[c].Y) && Tile(first + c) != layer_.DefaultTile) return;
  }
  for (size_t c = 0; c < 4; ++c) {
    const int32_t tile = Tile(first + c);
    work_[Index(cells[c].X, cells[c].Y)] = tile;
    if (tile != layer_.DefaultTile) layer_.SetTile(cells[c].X, cells[c].Y, tile);
  }
}

// ---- Lower layer

void TDungeon::GenerateLower(int32_t style) {
  // The base tile stays visible wherever work_ is still empty at the end and no wall is written.
  std::fill(layer_.Tiles.begin(), layer_.Tiles.end(), static_cast<uint16_t>(Tile(kBaseTile)));
  lastFill_ = Tile(kBaseTile);
  switch (style) {
    case 1:
      Rooms();
      break;
    case 2:
      Maze();
      JoinPoints();
      // Takes away the floor border that Maze needed. The corridors run between points inside the
      // border, so none of them is cut.
      SetBorder(kEmpty);
      break;
    case 3:
      // Leaves one empty row at the top, or two with two-row walls, so that Walls has room above
      // the floor.
      for (int32_t y = map_.GeneratorTwoRowWalls ? 2 : 1; y < height_; ++y) {
        for (int32_t x = 1; x < width_; ++x) work_[Index(x, y)] = Tile(kFloorTile);
      }
      break;
    default:
      JoinPoints();
      break;
  }
  if (map_.GeneratorPassage > 0) Widen();
  // Clears 3 x 3 cells around each point. This follows Widen, so the clearings themselves are not
  // widened.
  for (const TPoint& p : points_) {
    for (int32_t y = p.Y - 1; y <= p.Y + 1; ++y) {
      for (int32_t x = p.X - 1; x <= p.X + 1; ++x) {
        if (Inside(x, y)) work_[Index(x, y)] = Tile(kFloorTile);
      }
    }
  }
  // Has to come after the clearings, which can reach the border: around a point at 1, 1 they cover
  // 0, 0 to 2, 2.
  if (map_.GeneratorClearBorder) SetBorder(kEmpty);
  for (const TPoint& p : points_) work_[Index(p.X, p.Y)] = Tile(kFloorTile);
  // Follows the border clearing, so that a party or vehicle standing on the border keeps its
  // floor. The second cell serves corners: square 0, 0 has its point at 1, 1, and floor at 0, 1
  // links them without a diagonal step.
  for (const auto& [square, point] : edgeSquares_) {
    work_[Index(square.X, square.Y)] = Tile(kFloorTile);
    work_[Index(square.X, point.Y)] = Tile(kFloorTile);
  }
  Decorate();
  for (size_t i = 0; i < work_.size(); ++i) {
    if (work_[i] == kEmpty) continue;
    layer_.Tiles[i] = static_cast<uint16_t>(work_[i]);
    lastFill_ = work_[i];
  }
  // Runs after the copy, so a wall write, if there is one, sets lastFill_ last. Shaping then needs
  // the final tiles of the whole layer and leaves lastFill_ alone.
  Walls();
  ShapeAutotiles();
  layer_.GeneratorFillTile = static_cast<int16_t>(lastFill_);
}

// A chain through the list: 11 points give 10 corridors, and every point can be reached from every
// other.
void TDungeon::JoinPoints() {
  for (size_t j = 0; j + 1 < points_.size(); ++j) Corridor(points_[j], points_[j + 1]);
}

// Draws a straight line, or an L with its corner picked at random. From 2, 3 to 6, 8 it is either
// row 3 and then column 6, or row 8 and column 2. Straight lines draw no random number.
void TDungeon::Corridor(TPoint a, TPoint b) {
  if (a.X == b.X) return FloorColumn(a.X, a.Y, b.Y);
  if (a.Y == b.Y) return FloorRow(a.Y, a.X, b.X);
  const TPoint left = a.X < b.X ? a : b;
  const TPoint right = a.X < b.X ? b : a;
  if (random_.Random(2) == 0) {
    FloorRow(left.Y, left.X, right.X);
    FloorColumn(right.X, left.Y, right.Y);
  } else {
    FloorRow(right.Y, left.X, right.X);
    FloorColumn(left.X, left.Y, right.Y);
  }
}

void TDungeon::FloorRow(int32_t y, int32_t x1, int32_t x2) {
  for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) work_[Index(x, y)] = Tile(kFloorTile);
}

void TDungeon::FloorColumn(int32_t x, int32_t y1, int32_t y2) {
  for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) work_[Index(x, y)] = Tile(kFloorTile);
}

// Paths and rooms are rectangles added into a difference grid, so that wide rooms cost no more than
// small ones.
void TDungeon::Rooms() {
  // The extra column and row hold the closing marks at x2 + 1 and y2 + 1 when a rectangle touches
  // the right or bottom edge.
  const int32_t w = width_ + 1;
  std::vector<int32_t> labels(static_cast<size_t>(w) * static_cast<size_t>(height_ + 1), 0);
  const auto label = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, width_ - 1);
    y2 = std::min<int64_t>(y2, height_ - 1);
    // After clamping, a rectangle wholly outside the layer has its ends crossed and adds nothing.
    if (x1 > x2 || y1 > y2) return;
    const auto at = [w](int64_t x, int64_t y) { return static_cast<size_t>(y * w + x); };
    // For the rectangle 1, 1 to 2, 2 this puts +1 at 1, 1 and 3, 3 and -1 at 3, 1 and 1, 3. The
    // summing below turns that into 1 on its four cells and 0 elsewhere.
    ++labels[at(x1, y1)];
    --labels[at(x2 + 1, y1)];
    --labels[at(x1, y2 + 1)];
    ++labels[at(x2 + 1, y2 + 1)];
  };
  // Kept in 64 bits so that a large room size cannot overflow the sums before label clamps them.
  const int64_t halfWidth = map_.GeneratorRoomWidth / 2;
  const int64_t halfHeight = map_.GeneratorRoomHeight / 2;
  const auto room = [&](int32_t x, int32_t y) {
    // Each side grows by 0 or 1 on its own: with a half width of 2 at x 10, the room spans 8 or 7
    // to 12 or 13, so it is 5 to 7 cells wide.
    const int64_t left = random_.Random(2);
    const int64_t right = random_.Random(2);
    const int64_t top = random_.Random(2);
    const int64_t bottom = random_.Random(2);
    label(x - left - halfWidth, y - top - halfHeight, x + right + halfWidth, y + bottom + halfHeight);
  };
  for (size_t j = 0; j + 1 < points_.size(); ++j) {
    const TPoint a = points_[j];
    const TPoint b = points_[j + 1];
    label(std::min(a.X, b.X), a.Y, std::max(a.X, b.X), a.Y);
    label(b.X, std::min(a.Y, b.Y), b.X, std::max(a.Y, b.Y));
    const int32_t stepX = b.X > a.X ? 1 : -1;
    // Tests after placing, so two points in one column still get a room at the start. The column
    // loop below steps first and does not place the corner room a second time.
    for (int32_t x = a.X;; x += stepX) {
      room(x, a.Y);
      if (x == b.X) break;
    }
    const int32_t stepY = b.Y > a.Y ? 1 : -1;
    for (int32_t y = a.Y; y != b.Y;) {
      y += stepY;
      room(b.X, y);
    }
  }
  for (const TPoint& p : points_) room(p.X, p.Y);
  for (int32_t y = 0; y < height_; ++y) {
    int32_t rowSum = 0;
    for (int32_t x = 0; x < width_; ++x) {
      const auto i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      rowSum += labels[i];
      // Each cell becomes the count of rectangles over it: the row's running sum plus the count above.
      labels[i] = rowSum + (y > 0 ? labels[i - static_cast<size_t>(w)] : 0);
      if (labels[i] > 0) work_[Index(x, y)] = Tile(kFloorTile);
    }
  }
}

void TDungeon::Maze() {
  // Walks stop at taken cells, so a floor border keeps them inside the layer.
  SetBorder(Tile(kFloorTile));
  const bool wide = map_.GeneratorPassage > 0;
  const int32_t rowStep = map_.GeneratorTwoRowWalls ? (wide ? 6 : 8) : (wide ? 5 : 6);
  for (int32_t y = 1; y < height_ - 1; y += rowStep) {
    Passage(1, y, kRight, rowStep);
    // Puts the start on the same grid of 4 that the column loop uses: at width 20, 18 / 4 * 4 + 1
    // = 17, the last of 1, 5, 9, 13, 17.
    Passage((width_ - 2) / 4 * 4 + 1, y, kLeft, rowStep);
  }
  for (int32_t x = 1; x < width_ - 1; x += 4) {
    Passage(x, 1, kDown, rowStep);
    Passage(x, (height_ - 2) / 4 * 4 + 1, kUp, rowStep);
  }
}

// A random walk in runs of 4 cells across or rowStep cells down or up, ending at the first cell it
// finds taken. It may start on a taken cell.
void TDungeon::Passage(int32_t x, int32_t y, int32_t start, int32_t rowStep) {
  const auto pick = [&] {
    // Values 4 to 7 mean the starting direction and 0 to 3 name a direction directly, so the walk
    // keeps to its start direction in 5 of 8 draws.
    const int32_t r = random_.Random(8);
    return r >= 4 ? start : r;
  };
  // With the same odds, 3 in 8 starting places give no passage.
  if (pick() != start) return;
  if (!Taken(x, y)) work_[Index(x, y)] = Tile(kFloorTile);
  int32_t direction = start;
  for (;;) {
    const int32_t length = direction == kLeft || direction == kRight ? 4 : rowStep;
    for (int32_t i = 0; i < length; ++i) {
      x += kStepX[direction];
      y += kStepY[direction];
      // This also ends the endless loop: every step uses up a free cell, and the layer has a
      // limited number of them.
      if (!Inside(x, y) || Taken(x, y)) return;
      work_[Index(x, y)] = Tile(kFloorTile);
    }
    const int32_t last = direction;
    direction = pick();
    // Turning straight back would end the walk on its own cells, so the turn goes one further
    // clockwise: moving right and drawing left gives up.
    if (direction == (last + 2) % 4) direction = (direction + 1) % 4;
  }
}

void TDungeon::SetBorder(int32_t value) {
  for (int32_t x = 0; x < width_; ++x) {
    work_[Index(x, 0)] = value;
    work_[Index(x, height_ - 1)] = value;
  }
  for (int32_t y = 0; y < height_; ++y) {
    work_[Index(0, y)] = value;
    work_[Index(width_ - 1, y)] = value;
  }
}

// Left to right and top to bottom, so each cell takes its neighbour's value from before the pass.
void TDungeon::Widen() {
  for (int32_t y = 1; y <= height_ - 2; ++y) {
    for (int32_t x = 1; x <= width_ - 2; ++x) {
      if (work_[Index(x + 1, y)] != kEmpty) work_[Index(x, y)] = work_[Index(x + 1, y)];
    }
  }
  // Works on the result of the first pass, so a single cell at 5, 5 ends up as the 2 x 2 cells
  // from 4, 4 to 5, 5.
  for (int32_t y = 1; y <= height_ - 3; ++y) {
    for (int32_t x = 1; x <= width_ - 2; ++x) {
      if (work_[Index(x, y + 1)] != kEmpty) work_[Index(x, y)] = work_[Index(x, y + 1)];
    }
  }
}

void TDungeon::Decorate() {
  for (int32_t& cell : work_) {
    if (cell == kEmpty) continue;
    // Drawn for every taken cell, even with both decorations off. Decoration A gets 3 values in 16
    // and B gets 1; the cell stays taken either way, so walls treat it as floor.
    const int32_t r = random_.Random(16);
    if (r >= 1 && r <= 3 && map_.GeneratorDecorationA) {
      cell = Tile(kDecorationA);
    } else if (r == 4 && map_.GeneratorDecorationB) {
      cell = Tile(kDecorationB);
    }
  }
}

// Above floor: a wall, or floor where the gap to the floor above is one row; with two-row walls an
// upper wall over the wall, or floor in both rows where the gap is two rows.
void TDungeon::Walls() {
  const bool twoRows = map_.GeneratorTwoRowWalls != 0;
  for (int32_t y = 1; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      // Acts only on the topmost floor cell of a run. Taken reads work_, which Write does not
      // change, so floor filled in here never counts as floor in a later test.
      if (!Taken(x, y) || Taken(x, y - 1)) continue;
      if (Taken(x, y - 2)) {
        Write(x, y - 1, Tile(kFloorTile));
      } else if (!twoRows) {
        Write(x, y - 1, Tile(kWallTile));
      } else if (Taken(x, y - 3)) {
        Write(x, y - 1, Tile(kFloorTile));
        Write(x, y - 2, Tile(kFloorTile));
      } else {
        Write(x, y - 1, Tile(kWallTile));
        Write(x, y - 2, Tile(kUpperWallTile));
      }
    }
  }
}

// Rows above the layer are never written.
void TDungeon::Write(int32_t x, int32_t y, int32_t tile) {
  if (!Inside(x, y)) return;
  layer_.Tiles[Index(x, y)] = static_cast<uint16_t>(tile);
  lastFill_ = tile;
}

// Every write of the generator goes through the fix-up, which keeps each autotile in the shape its
// neighbours' groups ask for; the shapes therefore follow from the final groups alone, and one pass
// gives them.
void TDungeon::ShapeAutotiles() {
  const TAutotileLinks links(map_.ChipSetGraphic());
  std::vector<int32_t> groups(layer_.Tiles.size());
  // Groups are read before any tile changes, so the result does not depend on the order in which
  // cells are shaped.
  for (size_t i = 0; i < groups.size(); ++i) groups[i] = TileGroup(layer_.Tiles[i]);
  std::array<int32_t, 8> around{};
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      uint16_t& tile = layer_.Tiles[Index(x, y)];
      if (!IsAutotile(tile)) continue;
      for (size_t k = 0; k < 8; ++k) {
        const int32_t nx = x + kNeighbourDx[k];
        const int32_t ny = y + kNeighbourDy[k];
        around[k] = Inside(nx, ny) ? groups[Index(nx, ny)] : kOutsideGroup;
      }
      tile = static_cast<uint16_t>(ShapeAutotile(tile, 0xFF, around, links));
    }
  }
}

}  // namespace

// Fills this layer with a random dungeon; a layer below the minimum size is left as it was, and
// one without a map uses default settings. partyY comes before partyX here, while MakePoints takes
// X first.
void TLcfMapLayer::GenerateDungeon(bool upper, int32_t style, const std::array<uint16_t, 18>& tiles,
                                   const TLcfMapTree& mapTree, const TLcfEvent& events, int32_t partyY,
                                   int32_t partyX, RandomGenerator& random) {
  if (Width < kMinWidth || Height < kMinHeight) return;
  static const TLcfMap kDefaultSettings;
  TDungeon dungeon(*this, Map ? *Map : kDefaultSettings, tiles, random);
  dungeon.MakePoints(mapTree, events, partyX, partyY);
  if (upper) {
    dungeon.GenerateUpper(style);
  } else {
    dungeon.GenerateLower(style);
  }
}

}  // namespace kestrel
