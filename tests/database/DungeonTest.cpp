#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "platform/Random.h"

namespace kestrel {
namespace {

using TRows = std::vector<std::vector<int32_t>>;
using TTiles = std::array<uint16_t, 18>;

struct TSquare {
  int32_t X;
  int32_t Y;
  friend bool operator<(const TSquare& a, const TSquare& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; }
};

// A tile set graphic that links the groups it is given.
struct LinkingGraphic : TLcfMapTileGraphic {
  void SetChipSet(const TLcfChipSetItem*) override {}
  int32_t GetLinkedGroup(int32_t chip) const override {
    const auto found = links.find(chip);
    return found == links.end() ? -1 : found->second;
  }
  std::map<int32_t, int32_t> links;
};

void SetRows(TLcfMapLayer& layer, const TRows& rows) {
  layer.Resize(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      layer.SetTile(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x]);
    }
  }
}

TRows Rows(const TLcfMapLayer& layer) {
  TRows rows(static_cast<size_t>(layer.Height), std::vector<int32_t>(static_cast<size_t>(layer.Width)));
  for (int32_t y = 0; y < layer.Height; ++y) {
    for (int32_t x = 0; x < layer.Width; ++x) {
      rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = layer.GetTile(x, y);
    }
  }
  return rows;
}

std::string Show(const TRows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const int32_t tile : row) out += std::to_string(tile) + " ";
    out += "\n";
  }
  return out;
}

// ---- The autotile fix-up

TEST(AutotileFixUp, ShapesTheCellAndTheSidesOfItsNeighboursThatFaceIt) {
  struct Case {
    const char* name;
    TRows before;
    std::vector<std::array<int32_t, 3>> fixUps;  // x, y, fill tile
    TRows after;
    bool wraps = false;
  };
  const Case cases[] = {
      {"lone terrain tile among lower tiles: all eight neighbours differ",
       {{5000, 5000, 5000}, {5000, 5000, 5000}, {5000, 5000, 5000}},
       {{1, 1, 4000}},
       {{5000, 5000, 5000}, {5000, 4046, 5000}, {5000, 5000, 5000}}},
      {"a strip of three: both ends and the middle",
       {{5000, 5000, 5000, 5000, 5000}, {5000, 4000, 4000, 4000, 5000}, {5000, 5000, 5000, 5000, 5000}},
       {{1, 1, 4000}, {2, 1, 4000}, {3, 1, 4000}},
       {{5000, 5000, 5000, 5000, 5000}, {5000, 4043, 4033, 4045, 5000}, {5000, 5000, 5000, 5000, 5000}}},
      {"a neighbour is reshaped only on the side facing the cell",
       {{4000, 4000, 5000}},
       {{0, 0, 4000}},
       {{4000, 4000, 5000}}},
      {"the same neighbour reshaped when it is the cell",
       {{4000, 4000, 5000}},
       {{0, 0, 4000}, {1, 0, 4000}},
       {{4000, 4024, 5000}}},
      {"the fill tile's shape does not matter",
       {{5000, 4000, 4000}},
       {{1, 0, 4046}},
       {{5000, 4016, 4000}}},
      {"outside the map counts as the same, even on a looping layer",
       {{4000, 4000, 5000}, {4000, 4000, 5000}},
       {{0, 0, 4000}, {0, 1, 4000}},
       {{4000, 4000, 5000}, {4000, 4000, 5000}},
       true},
      {"water and animated tiles never differ from each other",
       {{3000, 1000, 3100}, {3050, 5000, 3050}},
       {{1, 1, 1000}},
       {{3000, 1000, 3100}, {3050, 1000, 3050}}},
      {"water A amid water C: every edge variant; water C at the map's edge counts outside as shallow",
       {{2000, 2000, 2000}, {2000, 2000, 2000}, {2000, 2000, 2000}},
       {{1, 1, 0}},
       {{2050, 2000, 2100}, {2000, 750, 2000}, {2200, 2000, 2400}}},
      {"water A beside land has no variant on that side",
       {{2000, 2000, 5000}, {2000, 2000, 5000}, {2000, 2000, 5000}},
       {{1, 1, 0}},
       {{2050, 2004, 5000}, {2000, 274, 5000}, {2200, 2002, 5000}}},
      {"tiles that are not autotiles are left as they are",
       {{5000, 5000}, {5000, 5000}},
       {{0, 0, 10005}, {1, 0, 3500}, {0, 1, 4700}, {1, 1, 5143}},
       {{10005, 3500}, {4700, 5143}}},
  };
  for (const Case& c : cases) {
    TLcfMap map;
    map.SetScrollType(c.wraps ? 3 : 0);
    TLcfMapLayer& layer = map.LowerLayer;
    SetRows(layer, c.before);
    for (const auto& [x, y, fill] : c.fixUps) {
      layer.GeneratorFillTile = static_cast<int16_t>(fill);
      layer.FixUpAutotile(x, y);
    }
    EXPECT_EQ(Rows(layer), c.after) << c.name << "\n" << Show(Rows(layer));
  }
}

TEST(AutotileFixUp, ANeighbourIsTheSameGroupWhenTheTileSetLinksItToTheCellsGroup) {
  // Group 7 (4050) is linked to group 6 (4000), not the other way round.
  LinkingGraphic graphic;
  graphic.links = {{7, 6}};
  TLcfMap map;
  map.AttachGraphics(&graphic, nullptr);
  SetRows(map.LowerLayer, {{4050, 5000, 4050}});
  map.LowerLayer.GeneratorFillTile = 4000;
  map.LowerLayer.FixUpAutotile(1, 0);
  EXPECT_EQ(Rows(map.LowerLayer), (TRows{{4074, 4000, 4066}}));

  // Without a graphic nothing is linked.
  TLcfMap plain;
  SetRows(plain.LowerLayer, {{4050, 5000, 4050}});
  plain.LowerLayer.GeneratorFillTile = 4000;
  plain.LowerLayer.FixUpAutotile(1, 0);
  EXPECT_EQ(Rows(plain.LowerLayer), (TRows{{4074, 4032, 4066}}));

  // Cells outside the layer are not fixed up.
  plain.LowerLayer.FixUpAutotile(-1, 0);
  plain.LowerLayer.FixUpAutotile(3, 0);
  EXPECT_EQ(Rows(plain.LowerLayer), (TRows{{4074, 4032, 4066}}));
}

// ---- The generator

struct TGenerated {
  TRows Upper;
  TRows Lower;
};

// A map with its settings, a map tree and the generator tiles.
struct DungeonFixture {
  explicit DungeonFixture(int32_t width, int32_t height) : map(7) {
    map.Width = width;
    map.Height = height;
    map.LowerLayer.Resize(width, height);
    map.UpperLayer.Resize(width, height);
    map.GeneratorTiles = {4000, 5010, 5011, 5020, 5021, 5022, 10001, 10002, 10003, 10004,
                          10005, 10000, 10006, 10007, 10008, 10009, 10010, 10011};
    map.GeneratorDecorationA = 0;
    map.GeneratorDecorationB = 0;
  }

  void Generate(bool upper, RandomGenerator& random, int32_t partyX = -1, int32_t partyY = -1) {
    TLcfMapLayer& layer = upper ? map.UpperLayer : map.LowerLayer;
    layer.GenerateDungeon(upper, map.GeneratorMode, map.GeneratorTiles, tree, map.Events, partyY, partyX, random);
  }

  TGenerated GenerateBoth(uint32_t seed, int32_t partyX, int32_t partyY) {
    SeededRandom random(seed);
    Generate(true, random);
    Generate(false, random, partyX, partyY);
    return {Rows(map.UpperLayer), Rows(map.LowerLayer)};
  }

  // The lower layer as letters: '.' floor, '#' base, 'W' wall, 'U' upper wall.
  std::vector<std::string> Plan() const {
    std::vector<std::string> plan;
    for (int32_t y = 0; y < map.Height; ++y) {
      std::string row;
      for (int32_t x = 0; x < map.Width; ++x) {
        const int32_t group = GroupOfTile(map.LowerLayer.GetTile(x, y));
        row += group == GroupOfTile(map.GeneratorTiles[3])   ? '.'
               : group == GroupOfTile(map.GeneratorTiles[0]) ? '#'
               : group == GroupOfTile(map.GeneratorTiles[1]) ? 'W'
               : group == GroupOfTile(map.GeneratorTiles[2]) ? 'U'
                                                             : '?';
      }
      plan.push_back(row);
    }
    return plan;
  }

  TLcfMap map;
  TLcfMapTree tree;
};

// Queues the draws of the random points (after the events and their count), an unchanged shuffle,
// and answers every later draw with fallback.
void ScriptPoints(ScriptedRandom& random, int32_t width, int32_t height, int32_t eventCount,
                  const std::vector<TSquare>& points, std::function<int32_t(int32_t)> fallback) {
  for (const TSquare& p : points) {
    random.Expect(width - 2, p.X - 1);
    random.Expect(height - 3, p.Y - 2);
  }
  const auto count = eventCount + static_cast<int32_t>(points.size());
  for (int32_t j = 0; j < count; ++j) random.Expect(count, j);
  random.Fallback = std::move(fallback);
}

int32_t Zero(int32_t) { return 0; }

TEST(Dungeon, LayersTooSmallToHoldADungeonAreLeftAlone) {
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {2, 9}, {9, 3}, {0, 0}}) {
    DungeonFixture f(w, h);
    f.map.GeneratorMode = 3;
    for (int32_t i = 0; i < w * h; ++i) {
      f.map.LowerLayer.Tiles[static_cast<size_t>(i)] = static_cast<uint16_t>(5000 + i);
      f.map.UpperLayer.Tiles[static_cast<size_t>(i)] = static_cast<uint16_t>(10000 + i);
    }
    const TRows lower = Rows(f.map.LowerLayer);
    const TRows upper = Rows(f.map.UpperLayer);
    ScriptedRandom random;  // any draw would raise
    f.Generate(true, random);
    f.Generate(false, random, 0, 0);
    EXPECT_EQ(Rows(f.map.LowerLayer), lower) << w << " x " << h;
    EXPECT_EQ(Rows(f.map.UpperLayer), upper) << w << " x " << h;
    EXPECT_TRUE(random.Asked.empty());
  }
}

TEST(Dungeon, CorridorsJoinThePointsAndWallsRiseAboveTheFloor) {
  // Two corridors along rows top and bottom, joined at column 10; column 6 shows the walls between.
  struct Case {
    int32_t top;
    int32_t bottom;
    bool twoRows;
    std::string column6;  // rows 0-11 of column 6
  };
  const Case cases[] = {
      {2, 4, true, "UW...#######"},   // a one-row gap is floor
      {2, 5, true, "UW....######"},   // two rows: floor, under two-row walls
      {2, 6, true, "UW.#UW.#####"},   // three rows: a wall and its upper row
      {3, 5, false, "##W...######"},  // one-row walls: a one-row gap is floor
      {3, 6, false, "##W.#W.#####"},
  };
  for (const Case& c : cases) {
    DungeonFixture f(13, 12);
    f.map.GeneratorTwoRowWalls = c.twoRows;
    ScriptedRandom random;
    ScriptPoints(random, 13, 12, 0, {{2, c.top}, {10, c.top}, {10, c.bottom}, {2, c.bottom}, {2, c.bottom}}, Zero);
    f.Generate(false, random);
    const std::vector<std::string> plan = f.Plan();
    std::string column;
    for (const std::string& row : plan) column += row[6];
    EXPECT_EQ(column, c.column6) << c.top << "-" << c.bottom;
    for (int32_t x = 2; x <= 10; ++x) {
      EXPECT_EQ(plan[static_cast<size_t>(c.top)][static_cast<size_t>(x)], '.');
      EXPECT_EQ(plan[static_cast<size_t>(c.bottom)][static_cast<size_t>(x)], '.');
    }
    for (int32_t y = c.top; y <= c.bottom; ++y) EXPECT_EQ(plan[static_cast<size_t>(y)][10], '.');
  }
}

TEST(Dungeon, AnLShapedCorridorTakesTheLegTheRandomDrawPicks) {
  // Points (2, 3) and (8, 7); a draw of 0 runs along the left point's row, 1 along the right one's.
  for (const int32_t leg : {0, 1}) {
    DungeonFixture f(11, 10);
    f.map.GeneratorClearBorder = 1;
    ScriptedRandom random;
    ScriptPoints(random, 11, 10, 0, {{2, 3}, {8, 7}, {8, 7}, {8, 7}, {8, 7}}, [leg](int32_t range) {
      return range == 2 ? leg : 0;
    });
    f.Generate(false, random);
    const std::vector<std::string> plan = f.Plan();
    const int32_t row = leg == 0 ? 3 : 7;
    const int32_t column = leg == 0 ? 8 : 2;
    for (int32_t x = 2; x <= 8; ++x) EXPECT_EQ(plan[static_cast<size_t>(row)][static_cast<size_t>(x)], '.') << leg;
    for (int32_t y = 3; y <= 7; ++y) EXPECT_EQ(plan[static_cast<size_t>(y)][static_cast<size_t>(column)], '.') << leg;
    // The other corner stays solid.
    EXPECT_EQ(plan[static_cast<size_t>(leg == 0 ? 7 : 3)][5], '#') << leg;
  }
}

TEST(Dungeon, WideningCopiesFloorOneCellLeftAndUp) {
  // Points (2, 5) and (7, 5): the corridor of row 5 spreads to column 1 and to row 4.
  for (const int32_t passage : {0, 1}) {
    DungeonFixture f(10, 9);
    f.map.GeneratorPassage = passage;
    f.map.GeneratorTwoRowWalls = 0;
    ScriptedRandom random;
    ScriptPoints(random, 10, 9, 0, {{2, 5}, {7, 5}, {2, 5}, {7, 5}, {2, 5}}, Zero);
    f.Generate(false, random);
    const std::vector<std::string> plan = f.Plan();
    // The points' neighbours fill rows 4-6 at columns 1-3 and 6-8 either way; floor spreads one
    // row up, no further.
    EXPECT_EQ(plan[2], "##########") << passage;
    EXPECT_EQ(plan[3], passage ? "#WWWWWWWW#" : "#WWW##WWW#") << passage;
    EXPECT_EQ(plan[4], passage ? "#........#" : "#...WW...#") << passage;
    EXPECT_EQ(plan[5], "#........#");
    EXPECT_EQ(plan[6], "#...##...#");
  }
}

TEST(Dungeon, RoomsSpreadAroundThePathByTheRoomSizeAndTheRandomMargins) {
  struct Case {
    int32_t roomWidth;
    int32_t roomHeight;
    int32_t margin;           // every margin draw
    TSquare topLeft, bottomRight;  // of the floor around the point (8, 6)
  };
  const Case cases[] = {
      {4, 2, 0, {6, 5}, {10, 7}},
      {4, 2, 1, {5, 4}, {11, 8}},
      {9, 5, 1, {3, 3}, {13, 9}},
      {1, 0, 0, {7, 5}, {9, 7}},        // no wider than the point's neighbours
      {-6, -4, 1, {7, 5}, {9, 7}},      // a negative size draws no room; the path stays
      {100000, 2, 0, {1, 5}, {15, 7}},  // up to the border, which is cleared
  };
  for (const Case& c : cases) {
    DungeonFixture f(17, 13);
    f.map.GeneratorMode = 1;
    f.map.GeneratorRoomWidth = c.roomWidth;
    f.map.GeneratorRoomHeight = c.roomHeight;
    f.map.GeneratorTwoRowWalls = 0;
    ScriptedRandom random;
    ScriptPoints(random, 17, 13, 0, std::vector<TSquare>(5, {8, 6}), [&c](int32_t range) {
      return range == 2 ? c.margin : 0;
    });
    f.Generate(false, random);
    const std::vector<std::string> plan = f.Plan();
    for (int32_t y = 0; y < 13; ++y) {
      for (int32_t x = 0; x < 17; ++x) {
        const bool inside = x >= c.topLeft.X && x <= c.bottomRight.X && y >= c.topLeft.Y && y <= c.bottomRight.Y;
        EXPECT_EQ(plan[static_cast<size_t>(y)][static_cast<size_t>(x)] == '.', inside)
            << c.roomWidth << " x " << c.roomHeight << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Dungeon, MazePassagesWalkInRunsAndStopAtTakenCells) {
  // 11 x 10, two-row walls, no widening: runs of 4 across and 8 down; passages along row 1 and
  // down and up the columns 1, 5 and 9.
  DungeonFixture f(11, 10);
  f.map.GeneratorMode = 2;
  std::deque<int32_t> picks{
      1, 3,  // right from (1, 1): a run to (5, 1); back left is turned up, into the border
      0,     // left from (9, 1): the first pick is not left, nothing
      5,     // down from (1, 1), which is taken: a run to (1, 8), the border below ends it
      1,     // up from (1, 9): nothing
      0, 1, 0, 1,
  };
  ScriptedRandom random;
  ScriptPoints(random, 11, 10, 0, std::vector<TSquare>(5, {8, 6}), [&picks](int32_t range) {
    if (range != 8) return 0;
    const int32_t pick = picks.front();
    picks.pop_front();
    return pick;
  });
  f.Generate(false, random);
  EXPECT_TRUE(picks.empty());
  // Floor: the two passages and the point's neighbours.
  const std::vector<std::string> plan = f.Plan();
  for (size_t y = 0; y < plan.size(); ++y) {
    for (size_t x = 0; x < plan[y].size(); ++x) {
      EXPECT_EQ(plan[y][x] == '.', (y == 1 && x >= 1 && x <= 5) || (x == 1 && y >= 1 && y <= 8) ||
                                       (x >= 7 && x <= 9 && y >= 5 && y <= 7))
          << x << ", " << y << "\n"
          << ::testing::PrintToString(plan);
    }
  }
}

TEST(Dungeon, StyleThreeIsAllFloorUnderAWallThatNeverReachesAboveTheLayer) {
  // An event on the top row stands on row 1; its neighbours open the wall there.
  DungeonFixture f(10, 8);
  f.map.GeneratorMode = 3;
  f.map.Events.GetOrCreate(1)->X = 5;  // y 0
  ScriptedRandom random;
  ScriptPoints(random, 10, 8, 1, std::vector<TSquare>(5, {5, 5}), Zero);
  f.Generate(false, random);
  EXPECT_EQ(f.Plan(), (std::vector<std::string>{
                          "#UUUWWWUU#",
                          "#WWW...WW#",
                          "#........#",
                          "#........#",
                          "#........#",
                          "#........#",
                          "#........#",
                          "##########",
                      }));

  // One-row walls: floor from row 1.
  f.map.GeneratorTwoRowWalls = 0;
  f.map.Events.Clear();
  ScriptedRandom again;
  ScriptPoints(again, 10, 8, 0, std::vector<TSquare>(5, {5, 5}), Zero);
  f.Generate(false, again);
  EXPECT_EQ(f.Plan()[0], "#WWWWWWWW#");
  EXPECT_EQ(f.Plan()[1], "#........#");
}

TEST(Dungeon, FloorIsDecoratedByOneDrawPerCell) {
  // Draws 1-3 give decoration A, 4 decoration B, each only when its setting is on.
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 1}, {1, 0}, {0, 1}, {0, 0}}) {
    DungeonFixture f(10, 8);
    f.map.GeneratorMode = 3;
    f.map.GeneratorDecorationA = static_cast<uint8_t>(a);
    f.map.GeneratorDecorationB = static_cast<uint8_t>(b);
    int32_t draw = 0;
    ScriptedRandom random;
    ScriptPoints(random, 10, 8, 0, std::vector<TSquare>(5, {5, 5}), [&draw](int32_t range) {
      return range == 16 ? draw++ % 16 : 0;
    });
    f.Generate(false, random);
    // Floor cells in row order, rows 2-6 and columns 1-8, take draws 0, 1, 2, ...
    int32_t i = 0;
    for (int32_t y = 2; y <= 6; ++y) {
      for (int32_t x = 1; x <= 8; ++x, ++i) {
        const int32_t r = i % 16;
        const int32_t expected = r >= 1 && r <= 3 && a ? 5021 : r == 4 && b ? 5022 : 5020;
        EXPECT_EQ(f.map.LowerLayer.GetTile(x, y), expected) << x << ", " << y;
      }
    }
    EXPECT_EQ(draw, 40);
  }
}

// The upper layer of style 3 with the given block tiles, blocks rolled where the test says.
TRows UpperBlocks(const std::array<uint16_t, 12>& blockTiles, const std::vector<TSquare>& points,
                  const std::set<std::pair<TSquare, int>>& hits) {
  const int32_t width = 7;
  const int32_t height = 8;
  DungeonFixture f(width, height);
  f.map.GeneratorMode = 3;
  std::copy(blockTiles.begin(), blockTiles.end(), f.map.GeneratorTiles.begin() + 6);
  int32_t call = 0;
  ScriptedRandom random;
  // Rows 2-5, columns 1-4, three rolls a cell.
  ScriptPoints(random, width, height, 0, points, [&](int32_t) {
    const int32_t cell = call / 3;
    const int block = call % 3;
    ++call;
    return hits.count({TSquare{1 + cell % 4, 2 + cell / 4}, block}) ? 0 : 1;
  });
  f.Generate(true, random);
  EXPECT_EQ(call, 48);
  return Rows(f.map.UpperLayer);
}

TEST(Dungeon, UpperBlocksLeaveThePointsFreeAndTheirSeeThroughPartsShowWhatIsBelow) {
  const int32_t D = 10000;  // the layer's default tile
  // Block 1 with a see-through top-left: at (2, 2) its top-right would cover the point (3, 2); at
  // (3, 2) its own cell is the point; at (1, 4) it is placed.
  EXPECT_EQ(UpperBlocks({D, 10001, 10002, 10003, 10005, D, 10006, 10007, 10008, 10009, 10010, 10011},
                        std::vector<TSquare>(5, {3, 2}), {{{2, 2}, 0}, {{3, 2}, 0}, {{1, 4}, 0}}),
            (TRows{
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, 10001, D, D, D, D},
                {D, 10002, 10003, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
            }));
  // Block 1 at (2, 2); block 2 at (1, 3) reaches over the first block's bottom-left with its
  // see-through top-right, which leaves that tile showing; block 3 at (2, 4) finds its cell taken.
  EXPECT_EQ(UpperBlocks({10001, 10002, 10003, 10004, 10005, D, 10006, 10007, 10008, 10009, 10010, 10011},
                        std::vector<TSquare>(5, {5, 6}), {{{2, 2}, 0}, {{1, 3}, 1}, {{2, 4}, 2}}),
            (TRows{
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, 10001, 10002, D, D, D},
                {D, 10005, 10003, 10004, D, D, D},
                {D, 10006, 10007, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
                {D, D, D, D, D, D, D},
            }));
}

TEST(Dungeon, UpperBlocksNeedStyleThreeAndTheirSettings) {
  for (const int32_t style : {0, 1, 2, 3}) {
    for (const int second : {0, 1}) {
      DungeonFixture f(40, 30);
      f.map.GeneratorMode = style;
      f.map.GeneratorSecondBlock = static_cast<uint8_t>(second);
      f.map.GeneratorThirdBlock = 0;
      SeededRandom random(99);
      f.Generate(true, random);
      std::set<int32_t> tiles;
      for (const uint16_t tile : f.map.UpperLayer.Tiles) tiles.insert(tile);
      std::set<int32_t> expected{10000};
      if (style == 3) expected.insert({10001, 10002, 10003, 10004});
      if (style == 3 && second) expected.insert({10005, 10006, 10007});
      EXPECT_EQ(tiles, expected) << style << " " << second;
    }
  }
}

// ---- Seeded sweep

struct TSweepCase {
  int32_t width;
  int32_t height;
  int32_t style;
  uint32_t seed;
};

// Tile sets: base, wall, upper wall, floor, decorations A and B; the floor groups must differ from
// the other three. The second uses tile 0 as its floor.
const TTiles kTileSets[] = {
    {4000, 5010, 5011, 5020, 5021, 5022, 10001, 10002, 10003, 10004, 10005, 10000, 10006, 10007, 10008, 10009, 10010,
     10011},
    {5000, 4050, 4100, 0, 2000, 3000, 10000, 10001, 10002, 10000, 10003, 10004, 10000, 10005, 10006, 10007, 10008,
     10000},
    {1000, 5031, 4250, 4150, 4200, 5030, 10001, 10001, 10001, 10001, 10002, 10002, 10002, 10002, 10003, 10003, 10003,
     10003},
};

bool IsFloor(const TTiles& tiles, int32_t tile) {
  const int32_t group = GroupOfTile(tile);
  return group == GroupOfTile(tiles[3]) || group == GroupOfTile(tiles[4]) || group == GroupOfTile(tiles[5]);
}

// Squares among the targets that no 4-connected floor path joins to the first.
std::vector<TSquare> Unreached(const TLcfMapLayer& layer, const TTiles& tiles, const std::vector<TSquare>& targets) {
  std::vector<char> seen(layer.Tiles.size(), 0);
  const auto index = [&](int32_t x, int32_t y) {
    return static_cast<size_t>(y) * static_cast<size_t>(layer.Width) + static_cast<size_t>(x);
  };
  std::vector<TSquare> stack{targets.front()};
  seen[index(targets.front().X, targets.front().Y)] = 1;
  while (!stack.empty()) {
    const TSquare s = stack.back();
    stack.pop_back();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const int32_t x = s.X + dx;
      const int32_t y = s.Y + dy;
      if (x < 0 || y < 0 || x >= layer.Width || y >= layer.Height || seen[index(x, y)]) continue;
      if (!IsFloor(tiles, layer.GetTile(x, y))) continue;
      seen[index(x, y)] = 1;
      stack.push_back({x, y});
    }
  }
  std::vector<TSquare> unreached;
  for (const TSquare& t : targets) {
    if (!seen[index(t.X, t.Y)]) unreached.push_back(t);
  }
  return unreached;
}

// Fixing up any cell of the layer with its own tile changes nothing.
void ExpectFixUpChangesNothing(TLcfMapLayer& layer, const std::string& where) {
  const std::vector<uint16_t> generated = layer.Tiles;
  for (int32_t y = 0; y < layer.Height; ++y) {
    for (int32_t x = 0; x < layer.Width; ++x) {
      layer.GeneratorFillTile = static_cast<int16_t>(layer.GetTile(x, y));
      layer.FixUpAutotile(x, y);
      if (layer.Tiles != generated) {
        ADD_FAILURE() << where << ": fixing up (" << x << ", " << y << ") changed the layer";
        layer.Tiles = generated;
        return;
      }
    }
  }
}

// The layer built cell by cell through the fix-up: the base everywhere, then every other tile.
void ExpectSameAsCellByCell(const TLcfMapLayer& generated, const TTiles& tiles, const std::string& where) {
  TLcfMap map;
  map.AttachGraphics(generated.Map->ChipSetGraphic(), nullptr);
  TLcfMapLayer& layer = map.LowerLayer;
  layer.Resize(generated.Width, generated.Height);
  std::fill(layer.Tiles.begin(), layer.Tiles.end(), tiles[0]);
  layer.GeneratorFillTile = static_cast<int16_t>(tiles[0]);
  for (int32_t y = 0; y < layer.Height; ++y) {
    for (int32_t x = 0; x < layer.Width; ++x) layer.FixUpAutotile(x, y);
  }
  for (int32_t y = 0; y < layer.Height; ++y) {
    for (int32_t x = 0; x < layer.Width; ++x) {
      const int32_t tile = generated.GetTile(x, y);
      if (GroupOfTile(tile) == GroupOfTile(tiles[0]) && tile < 5000) continue;
      layer.GeneratorFillTile = static_cast<int16_t>(tile);
      layer.FixUpAutotile(x, y);
    }
  }
  EXPECT_EQ(layer.Tiles, generated.Tiles) << where;
}

TEST(DungeonSweep, EveryKeptSquareIsFloorAndAllAreJoined) {
  std::vector<TSweepCase> cases;
  const std::pair<int32_t, int32_t> sizes[] = {{3, 4}, {3, 5}, {4, 4}, {5, 6},   {7, 9},   {12, 5},
                                               {20, 15}, {33, 17}, {64, 48}, {101, 99}, {500, 500}};
  for (const auto& [w, h] : sizes) {
    const uint32_t seeds = w * h >= 250000 ? 1 : w * h > 5000 ? 6 : 24;
    for (int32_t style = 0; style < 4; ++style) {
      for (uint32_t s = 0; s < seeds; ++s) {
        cases.push_back({w, h, style, s * 7919u + static_cast<uint32_t>(w * 31 + h)});
      }
    }
  }
  LinkingGraphic graphic;
  graphic.links = {{7, 6}, {8, 7}, {9, 0}};
  for (const TSweepCase& c : cases) {
    // The settings, events, vehicles and party come from the case's own generator.
    SeededRandom pick(c.seed);
    const TTiles& tiles = kTileSets[pick.Random(3)];
    DungeonFixture f(c.width, c.height);
    f.map.GeneratorMode = c.style;
    f.map.GeneratorTiles = tiles;
    f.map.GeneratorPassage = pick.Random(3) - 1;
    f.map.GeneratorClearBorder = static_cast<uint8_t>(pick.Random(4) != 0);
    f.map.GeneratorTwoRowWalls = static_cast<uint8_t>(pick.Random(2));
    f.map.GeneratorDecorationA = static_cast<uint8_t>(pick.Random(2));
    f.map.GeneratorDecorationB = static_cast<uint8_t>(pick.Random(2));
    f.map.GeneratorSecondBlock = static_cast<uint8_t>(pick.Random(2));
    f.map.GeneratorThirdBlock = static_cast<uint8_t>(pick.Random(2));
    f.map.GeneratorRoomWidth = pick.Random(12) - 2;
    f.map.GeneratorRoomHeight = pick.Random(8) - 2;
    if (pick.Random(2)) f.map.AttachGraphics(&graphic, nullptr);
    // Anywhere from just off the map to just past it: on the border, in a corner or outside.
    const auto around = [&](int32_t size) { return pick.Random(size + 4) - 2; };
    const int32_t eventCount = pick.Random(7);
    for (int32_t e = 1; e <= eventCount; ++e) {
      TLcfEventItem* event = f.map.Events.GetOrCreate(e);
      event->X = around(c.width);
      event->Y = around(c.height);
    }
    const int32_t partyX = pick.Random(4) == 0 ? (pick.Random(2) ? 0 : c.width - 1) : around(c.width);
    const int32_t partyY = pick.Random(4) == 0 ? (pick.Random(2) ? 0 : c.height - 1) : around(c.height);
    TLcfMapStartPosition& start = f.tree.StartPosition;
    start.BoatMapID = pick.Random(2) ? 7 : 3;
    start.BoatX = around(c.width);
    start.BoatY = around(c.height);
    start.ShipMapID = pick.Random(2) ? 7 : 0;
    start.ShipX = around(c.width);
    start.ShipY = around(c.height);
    start.AirshipMapID = 7;
    start.AirshipX = around(c.width);
    start.AirshipY = around(c.height);

    const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + " style " +
                              std::to_string(c.style) + " seed " + std::to_string(c.seed);
    const TGenerated generated = f.GenerateBoth(c.seed, partyX, partyY);

    const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < c.width && y < c.height; };
    const auto interior = [&](int32_t x, int32_t y) {
      return TSquare{std::clamp(x, 1, c.width - 2), std::clamp(y, 1, c.height - 2)};
    };
    std::vector<TSquare> kept;  // events moved off the border, vehicles on this map, the party
    for (int32_t e = 1; e <= eventCount; ++e) {
      const TLcfEventItem* event = f.map.Events.Find(e);
      kept.push_back(interior(event->X, event->Y));
    }
    std::vector<TSquare> vehicles;
    for (int32_t type = 1; type <= 3; ++type) {
      if (start.GetMapID(type) == 7 && inside(start.GetX(type), start.GetY(type))) {
        vehicles.push_back({start.GetX(type), start.GetY(type)});
      }
    }
    kept.insert(kept.end(), vehicles.begin(), vehicles.end());
    if (inside(partyX, partyY)) kept.push_back({partyX, partyY});

    // Lower layer: kept squares on floor, all joined.
    for (const TSquare& s : kept) {
      ASSERT_TRUE(IsFloor(tiles, f.map.LowerLayer.GetTile(s.X, s.Y))) << where << " at " << s.X << ", " << s.Y;
    }
    if (!kept.empty()) {
      const std::vector<TSquare> unreached = Unreached(f.map.LowerLayer, tiles, kept);
      ASSERT_TRUE(unreached.empty()) << where << ": not joined to " << kept.front().X << ", " << kept.front().Y
                                     << ": " << unreached.front().X << ", " << unreached.front().Y;
    }
    // Upper layer: only default tiles and block tiles, none over an event or a vehicle.
    std::set<int32_t> blockTiles{10000};
    if (c.style == 3) {
      for (size_t i = 6; i < 10; ++i) blockTiles.insert(tiles[i]);
      for (size_t i = 10; i < 14 && f.map.GeneratorSecondBlock; ++i) blockTiles.insert(tiles[i]);
      for (size_t i = 14; i < 18 && f.map.GeneratorThirdBlock; ++i) blockTiles.insert(tiles[i]);
    }
    for (const uint16_t tile : f.map.UpperLayer.Tiles) ASSERT_TRUE(blockTiles.count(tile)) << where << ": " << tile;
    for (size_t i = 0; i < kept.size() - (inside(partyX, partyY) ? 1 : 0); ++i) {
      ASSERT_EQ(f.map.UpperLayer.GetTile(kept[i].X, kept[i].Y), 10000) << where;
    }
    if (c.width * c.height <= 3072) {
      ExpectFixUpChangesNothing(f.map.LowerLayer, where);
      ExpectSameAsCellByCell(f.map.LowerLayer, tiles, where);
    }

    // The same seed gives the same layers.
    const TGenerated again = f.GenerateBoth(c.seed, partyX, partyY);
    ASSERT_EQ(again.Upper, generated.Upper) << where;
    ASSERT_EQ(again.Lower, generated.Lower) << where;
  }
}

TEST(Dungeon, AStyleOutsideZeroToThreeIsStyleZero) {
  DungeonFixture plain(30, 20);
  const TGenerated expected = plain.GenerateBoth(5, 4, 4);
  for (const int32_t style : {4, -1, 1000}) {
    DungeonFixture f(30, 20);
    f.map.GeneratorMode = style;
    const TGenerated generated = f.GenerateBoth(5, 4, 4);
    EXPECT_TRUE(generated.Lower == expected.Lower) << style;
    EXPECT_TRUE(generated.Upper == expected.Upper) << style;
  }
}

TEST(DungeonSweep, DifferentSeedsGiveDifferentDungeons) {
  for (int32_t style = 0; style < 4; ++style) {
    DungeonFixture f(40, 30);
    f.map.GeneratorMode = style;
    f.map.GeneratorDecorationA = 1;
    const TGenerated first = f.GenerateBoth(1, 5, 5);
    const TGenerated second = f.GenerateBoth(2, 5, 5);
    EXPECT_TRUE(first.Lower != second.Lower) << style;
    EXPECT_EQ(first.Upper != second.Upper, style == 3) << style;
  }
}

}  // namespace
}  // namespace kestrel
