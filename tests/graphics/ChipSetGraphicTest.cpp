/*
 * Checks the tile drawing and per-tile tables of TLcfChipSetGraphic against a reference worked out
 * here. A text table is parsed once into quarter positions, ReferenceQuarters turns a tile id and
 * water step into four 8 x 8 sheet pieces, and MatchesQuarters or MatchesPiece compares the drawn
 * board with the sheet pixel by pixel. The first fixture fills the sheet in memory with seeded
 * random indexes, so a piece taken from the wrong place shows up. The second writes crafted PNG
 * pictures and loads them by name, which brings in opacity flags, terrain links and the reload
 * rules.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "graphics/GR_ChipSet.h"
#include "tests/graphics/ImageTools.h"
#include "tests/graphics/ResourceFixtures.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::BoardPixel;
using test::Color565;

// The autotile quarter table as the tile set's description gives it: pattern, water quarters
// (kind 0, sheet units), terrain quarters (relative to the block).
const char* const kQuarterTable = R"(
| 0 | (0,8), (1,8), (0,9), (1,9) | (2,4), (3,4), (2,5), (3,5) |
| 1 | (0,6), (1,8), (0,9), (1,9) | (4,0), (3,4), (2,5), (3,5) |
| 2 | (0,8), (1,6), (0,9), (1,9) | (2,4), (5,0), (2,5), (3,5) |
| 3 | (0,6), (1,6), (0,9), (1,9) | (4,0), (5,0), (2,5), (3,5) |
| 4 | (0,8), (1,8), (0,9), (1,7) | (2,4), (3,4), (2,5), (5,1) |
| 5 | (0,6), (1,8), (0,9), (1,7) | (4,0), (3,4), (2,5), (5,1) |
| 6 | (0,8), (1,6), (0,9), (1,7) | (2,4), (5,0), (2,5), (5,1) |
| 7 | (0,6), (1,6), (0,9), (1,7) | (4,0), (5,0), (2,5), (5,1) |
| 8 | (0,8), (1,8), (0,7), (1,9) | (2,4), (3,4), (4,1), (3,5) |
| 9 | (0,6), (1,8), (0,7), (1,9) | (4,0), (3,4), (4,1), (3,5) |
| 10 | (0,8), (1,6), (0,7), (1,9) | (2,4), (5,0), (4,1), (3,5) |
| 11 | (0,6), (1,6), (0,7), (1,9) | (4,0), (5,0), (4,1), (3,5) |
| 12 | (0,8), (1,8), (0,7), (1,7) | (2,4), (3,4), (4,1), (5,1) |
| 13 | (0,6), (1,8), (0,7), (1,7) | (4,0), (3,4), (4,1), (5,1) |
| 14 | (0,8), (1,6), (0,7), (1,7) | (2,4), (5,0), (4,1), (5,1) |
| 15 | (0,6), (1,6), (0,7), (1,7) | (4,0), (5,0), (4,1), (5,1) |
| 16 | (0,2), (1,8), (0,3), (1,9) | (0,4), (1,4), (0,5), (1,5) |
| 17 | (0,2), (1,6), (0,3), (1,9) | (0,4), (5,0), (0,5), (1,5) |
| 18 | (0,2), (1,8), (0,3), (1,7) | (0,4), (1,4), (0,5), (5,1) |
| 19 | (0,2), (1,6), (0,3), (1,7) | (0,4), (5,0), (0,5), (5,1) |
| 20 | (0,4), (1,4), (0,9), (1,9) | (2,2), (3,2), (2,3), (3,3) |
| 21 | (0,4), (1,4), (0,9), (1,7) | (2,2), (3,2), (2,3), (5,1) |
| 22 | (0,4), (1,4), (0,7), (1,9) | (2,2), (3,2), (4,1), (3,3) |
| 23 | (0,4), (1,4), (0,7), (1,7) | (2,2), (3,2), (4,1), (5,1) |
| 24 | (0,8), (1,2), (0,9), (1,3) | (4,4), (5,4), (4,5), (5,5) |
| 25 | (0,8), (1,2), (0,7), (1,3) | (4,4), (5,4), (4,1), (5,5) |
| 26 | (0,6), (1,2), (0,9), (1,3) | (4,0), (5,4), (4,5), (5,5) |
| 27 | (0,6), (1,2), (0,7), (1,3) | (4,0), (5,4), (4,1), (5,5) |
| 28 | (0,8), (1,8), (0,5), (1,5) | (2,6), (3,6), (2,7), (3,7) |
| 29 | (0,6), (1,8), (0,5), (1,5) | (4,0), (3,6), (2,7), (3,7) |
| 30 | (0,8), (1,6), (0,5), (1,5) | (2,6), (5,0), (2,7), (3,7) |
| 31 | (0,6), (1,6), (0,5), (1,5) | (4,0), (5,0), (2,7), (3,7) |
| 32 | (0,2), (1,2), (0,3), (1,3) | (0,4), (5,4), (0,5), (5,5) |
| 33 | (0,4), (1,4), (0,5), (1,5) | (2,2), (3,2), (2,7), (3,7) |
| 34 | (0,0), (1,4), (0,3), (1,9) | (0,2), (1,2), (0,3), (1,3) |
| 35 | (0,0), (1,4), (0,3), (1,7) | (0,2), (1,2), (0,3), (5,1) |
| 36 | (0,4), (1,0), (0,9), (1,3) | (4,2), (5,2), (4,3), (5,3) |
| 37 | (0,4), (1,0), (0,7), (1,3) | (4,2), (5,2), (4,1), (5,3) |
| 38 | (0,8), (1,2), (0,5), (1,1) | (4,6), (5,6), (4,7), (5,7) |
| 39 | (0,6), (1,2), (0,5), (1,1) | (4,0), (5,6), (4,7), (5,7) |
| 40 | (0,2), (1,8), (0,1), (1,5) | (0,6), (1,6), (0,7), (1,7) |
| 41 | (0,2), (1,6), (0,1), (1,5) | (0,6), (5,0), (0,7), (1,7) |
| 42 | (0,0), (1,0), (0,3), (1,3) | (0,2), (5,2), (0,3), (5,3) |
| 43 | (0,0), (1,4), (0,1), (1,5) | (0,2), (1,2), (0,7), (1,7) |
| 44 | (0,2), (1,2), (0,1), (1,1) | (0,6), (5,6), (0,7), (5,7) |
| 45 | (0,4), (1,0), (0,5), (1,1) | (4,2), (5,2), (4,7), (5,7) |
| 46 | (0,0), (1,0), (0,1), (1,1) | (0,2), (5,2), (0,7), (5,7) |
| 47 | (0,8), (1,8), (0,9), (1,9) | (2,4), (3,4), (2,5), (3,5) |
| 48 | (0,8), (1,8), (0,9), (1,9) | (2,4), (3,4), (2,5), (3,5) |
| 49 | (0,0), (1,0), (0,1), (1,1) | (0,0), (1,0), (0,1), (1,1) |
)";

// A sheet position in units of 8 pixels, the side of one quarter of a 16 x 16 tile, so (2,4) is
// pixel (16, 32).
struct Unit {
  int x, y;
};
using Row = std::array<Unit, 4>;

// Both arrays are indexed by pattern, 0 to 49. A row holds its quarters in the order top left, top
// right, bottom left, bottom right.
struct QuarterTable {
  std::array<Row, 50> water, terrain;
};

const QuarterTable& Quarters() {
  // Filled on the first call and shared by later ones, so the EXPECT checks inside report in
  // whichever test gets here first.
  static const QuarterTable table = [] {
    QuarterTable t{};
    std::istringstream lines(kQuarterTable);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      // The raw string opens with a line break, which makes its first line empty.
      if (line.empty()) continue;
      // Drops the leading bar and space; stoi then stops at the space after the digits.
      const int pattern = std::stoi(line.substr(2));
      std::vector<Unit> units;
      // An opening parenthesis starts a pair, so the bars and commas between pairs need no
      // parsing. Pattern 1 yields (0,6), (1,8), (0,9), (1,9) for water, then (4,0), (3,4), (2,5),
      // (3,5) for terrain.
      for (size_t at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
        Unit u{};
        if (std::sscanf(line.c_str() + at, "(%d,%d)", &u.x, &u.y) == 2) units.push_back(u);
      }
      EXPECT_EQ(units.size(), 8u) << line;
      for (int i = 0; i < 4; ++i) {
        t.water[pattern][i] = units[i];
        t.terrain[pattern][i] = units[4 + i];
      }
      ++count;
    }
    // A row dropped from the text would leave its pattern with zeroed quarters, as t starts out
    // zeroed; the count reveals that.
    EXPECT_EQ(count, 50);
    return t;
  }();
  return table;
}

// Top left corner of each terrain block in sheet units, in id order with 50 ids to a block. A
// block is 6 units wide and 8 high, so entry 3, (6, 24), starts at pixel (48, 192).
constexpr Unit kTerrainBlocks[12] = {{0, 16}, {6, 16}, {0, 24},  {6, 24},  {12, 0},  {18, 0},
                                     {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24}};

// The water's x step from the frame counter: every 24 frames (12 when fast), 0, 16, 32 pixels (type
// set) or 0, 16, 32, 16.
int WaterStep(int counter, int type, int speed) {
  // Integer division gives the phase number. Results are in 8-pixel units, so 2 means 16 pixels.
  // Counter 72 at the slow speed is phase 3: type 0 gives cycle[3] = 2, another type gives 2 * (3
  // % 3) = 0.
  const int a = counter / (speed != 0 ? 12 : 24);
  if (type != 0) return 2 * (a % 3);
  const int cycle[4] = {0, 2, 4, 2};
  return cycle[a % 4];
}

// Where, in sheet units, each quarter of an autotile is taken from; nothing for other tiles.
std::optional<Row> ReferenceQuarters(int id, int step) {
  // A water id packs three values: id 1757 is kind 1, flags 15, pattern 7. Ids must not be
  // negative here, since the pattern is used as an index.
  if (id < 3000) {
    const int kind = id / 1000, shape = id % 50, flags = (id % 1000) / 50;
    Row q = Quarters().water[shape];
    for (Unit& u : q) {
      // Kind 1 takes rows 0 to 7 from 48 pixels further right, while rows 8 and 9 are shared with
      // kind 0.
      if (kind == 1 && u.y < 8) u.x += 6;
      if (kind == 2 && u.y == 8)
        u.y = 14;
      else if (kind == 2 && u.y == 9)
        u.y = 15;
    }
    const Row cEdges{{{0, 12}, {1, 12}, {0, 13}, {1, 13}}};
    const Row edges = kind == 2 ? cEdges : Row{{{0, 10}, {1, 10}, {0, 11}, {1, 11}}};
    // Pattern 49 of kind 2 consists of the same pieces that its flags would select, so the flags
    // make no difference to it.
    if (kind == 2 && shape == 49) q = cEdges;
    for (int i = 0; i < 4; ++i) {
      // Bit i replaces quarter i. Only the low four bits are tested, so flags 16 to 19 look the
      // same as 0 to 3.
      if (flags & (1 << i)) q[i] = edges[i];
    }
    // The step is added last so that the replaced quarters move along with the others; the frames
    // lie side by side on the sheet.
    for (Unit& u : q) u.x += step;
    return q;
  }
  // Id 4157 falls in block 3 at (6, 24) with pattern 7. Its first quarter (4,0) becomes (10, 24),
  // which is pixel (80, 192).
  if (id >= 4000 && id < 4600) {
    const Unit block = kTerrainBlocks[(id - 4000) / 50];
    Row q = Quarters().terrain[id % 50];
    for (Unit& u : q) u = {block.x + u.x, block.y + u.y};
    return q;
  }
  return std::nullopt;
}

// The board's size x size pixels at (0, 0) match the quarters stretched from the sheet.
::testing::AssertionResult MatchesQuarters(const TLumenBoard& board, const TLumenSheet& sheet, const Row& q, int size) {
  const int half = size / 2;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // At size 32 one sheet pixel covers 2 x 2 board pixels. Board x 21 is in a right-hand
      // quarter at offset 21 % 16 = 5, which reads column 5 * 8 / 16 = 2 of that piece. At size 16
      // the mapping is one to one.
      const Unit u = q[(py >= half ? 2 : 0) + (px >= half ? 1 : 0)];
      const int sx = 8 * u.x + (px % half) * 8 / half, sy = 8 * u.y + (py % half) * 8 / half;
      const uint16_t expected = Color565(sheet.GetScanLine(sy)[sx]);
      if (BoardPixel(board, px, py) != expected) {
        // Only the first difference is reported; the caller's message adds the tile id and
        // settings.
        return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The board's size x size pixels at (0, 0) are the 16 x 16 piece at pixel (x, y) stretched.
::testing::AssertionResult MatchesPiece(const TLumenBoard& board, const TLumenSheet& sheet, int x, int y, int size) {
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // At size 32, board x 21 reads sheet column x + 21 * 16 / 32 = x + 10.
      if (BoardPixel(board, px, py) != Color565(sheet.GetScanLine(y + py * 16 / size)[x + px * 16 / size])) {
        return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Draws from a sheet filled in memory, without loading a picture. GoogleTest builds a new fixture
// for each test, so a test may change the item, the graphic and the board freely.
class ChipSetGraphic : public ::testing::Test {
 protected:
  ChipSetGraphic() {
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure repeats
    // with the same pixels.
    std::mt19937 random(1234);
    TLumenSheet& sheet = graphic.Sheet;
    for (int y = 0; y < sheet.Height(); ++y) {
      for (int x = 0; x < sheet.Width(); ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(random() % 256);
    }
    test::UseDistinctPalette(sheet);
    item.Graphic = "";
    // The pointer is set directly because SetChipSet would also load the item's graphic in place
    // of the random pixels.
    graphic.ChipSet = &item;
    board.SetSize(32, 32);
  }
  // Marks the whole 32 x 32 board, draws one tile of size 16 and looks for a pixel that lost the
  // mark, so drawing outside the tile's own square counts too.
  bool DrawsNothing(int id, int counter = 0) {
    test::FillBoard(board, 0xBEEF);
    graphic.DrawTile(board, 0, counter, id, 16, 0);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (BoardPixel(board, x, y) != 0xBEEF) return false;
      }
    }
    return true;
  }

  // Declared before graphic, which keeps a pointer to it, so it is destroyed after graphic.
  TLcfChipSetItem item;
  TLcfChipSetGraphic graphic;
  TLumenBoard board;
};

TEST_F(ChipSetGraphic, AutotilesMatchTheQuarterRulesForEveryIdTypeSpeedAndPhase) {
  // The first frame of each of four phases, which last 24 frames at the slow speed and 12 at the
  // fast one.
  const int phaseCounters[2][4] = {{0, 24, 48, 72}, {0, 12, 24, 36}};
  for (int type = 0; type < 2; ++type) {
    for (int speed = 0; speed < 2; ++speed) {
      item.Field11 = type;
      item.Field12 = speed;
      for (const int counter : phaseCounters[speed]) {
        for (int id = 0; id < 4600; ++id) {
          // Jumps over 3000 to 3999, where ReferenceQuarters has no value and dereferencing its
          // result below would be undefined.
          if (id == 3000) id = 4000;
          // None of the three values is negative, so the sum is zero only in the very first round,
          // and terrain is compared there.
          if (id >= 4000 && (type + speed + counter) != 0) break;  // terrain does not animate
          for (const int size : {16, 32}) {
            // The doubled size is drawn for type 1 at the slow speed, where the ids run from 0 to
            // 2999.
            if (size == 32 && (type != 1 || speed != 0)) continue;
            graphic.DrawTile(board, 0, counter, id, size, 0);
            ASSERT_TRUE(
                MatchesQuarters(board, graphic.Sheet, *ReferenceQuarters(id, WaterStep(counter, type, speed)), size))
                << "id " << id << " size " << size << " type " << type << " speed " << speed << " counter " << counter;
          }
        }
      }
    }
  }
}

TEST_F(ChipSetGraphic, WaterAndAnimatedTilesFollowTheCounter) {
  for (int type = 0; type < 2; ++type) {
    for (int speed = 0; speed < 2; ++speed) {
      item.Field11 = type;
      item.Field12 = speed;
      // Steps of 3 land on each change of phase, since 6, 12 and 24 are multiples of 3. The range
      // holds three full slow cycles of 4 * 24 = 96 frames.
      for (int counter = 0; counter < 300; counter += 3) {
        // One id of each water kind: plain water, a tile with all four quarters replaced through
        // its flags, and the special pattern 49 of kind 2.
        for (const int id : {0, 1000 + 15 * 50 + 7, 2049}) {
          graphic.DrawTile(board, 0, counter, id, 16, 0);
          ASSERT_TRUE(
              MatchesQuarters(board, graphic.Sheet, *ReferenceQuarters(id, WaterStep(counter, type, speed)), 16))
              << id << " at " << counter;
        }
        // Animated tiles: every 6 frames one of four frames stacked downwards, whatever the speed.
        for (const int id : {3000, 3049, 3050, 3149}) {
          // Fifty ids share one tile: 3000 and 3049 give 0, 3050 gives 1 and 3149 gives 2. At
          // counter 27 the frame is (27 / 6) % 4 = 0, the top one again.
          const int index = (id - 3000) / 50;
          graphic.DrawTile(board, 0, counter, id, 16, 0);
          ASSERT_TRUE(MatchesPiece(board, graphic.Sheet, 48 + 16 * index, 64 + 16 * ((counter / 6) % 4), 16))
              << id << " at " << counter;
        }
      }
    }
  }
  // Without a tile set the water runs slowly, 0, 16, 32, 16.
  graphic.ChipSet = nullptr;
  // Counter 72 tells the settings apart: type 0 is at step 2 when slow and 4 when fast, while type
  // 1 is at step 0 at either speed.
  graphic.DrawTile(board, 0, 72, 0, 16, 0);
  EXPECT_TRUE(MatchesQuarters(board, graphic.Sheet, *ReferenceQuarters(0, 2), 16));
}

TEST_F(ChipSetGraphic, LowerAndUpperTilesComeFromTheirColumns) {
  for (const int size : {16, 32}) {
    for (int id = 5000; id <= 5143; ++id) {
      // Six columns of sixteen rows from pixel x 192, then from x 288.
      const int n = id - 5000, column = n % 6, row = (n / 6) % 16;
      // Id 5100 has n = 100, which is column 4 and row 0 of the second strip, so pixel (352, 0).
      graphic.DrawTile(board, 0, 0, id, size, 0);
      ASSERT_TRUE(MatchesPiece(board, graphic.Sheet, 192 + 96 * (n / 96) + 16 * column, 16 * row, size)) << id;
    }
    // Ids above 10143 repeat the last tile, at (464, 240), and the loop runs seven ids into that
    // range. Tile 47 ends the first part at (368, 240) and tile 48 starts the second at (384, 0).
    for (int id = 10000; id <= 10150; ++id) {
      // From pixel (288, 128) six columns down to the bottom, then six columns from (384, 0).
      const int u = std::min(id - 10000, 143);
      const int x = u < 48 ? 288 + 16 * (u % 6) : 384 + 16 * ((u - 48) % 6);
      const int y = u < 48 ? 128 + 16 * (u / 6) : 16 * ((u - 48) / 6);
      graphic.DrawTile(board, 0, 0, id, size, 0);
      ASSERT_TRUE(MatchesPiece(board, graphic.Sheet, x, y, size)) << id;
    }
  }
}

// The list holds the first and last id of the gaps between tile ranges. The EXPECT_FALSE lines
// draw the last id before a gap, which also shows that DrawsNothing does notice a drawn tile.
TEST_F(ChipSetGraphic, IdsWithoutATileDrawNothing) {
  for (const int id : {-1, -4000, INT32_MIN, 3150, 3999, 4600, 4999, 5144, 9999, 20000, INT32_MAX}) {
    EXPECT_TRUE(DrawsNothing(id)) << id;
  }
  EXPECT_FALSE(DrawsNothing(3149));
  EXPECT_FALSE(DrawsNothing(4599));
  EXPECT_FALSE(DrawsNothing(5143));
  EXPECT_FALSE(DrawsNothing(19999));
}

// A 480 x 256 picture of pieces that all differ, with the crafted parts the cases need.
TBitmap CraftedTiles(bool waterHole) {
  // The hash runs in unsigned arithmetic, where wrapping is well defined, and yields 1 to 255.
  // Index 0 is the transparent one, so the picture starts without holes and every hole below is
  // made on purpose.
  TBitmap bitmap = test::IndexedBitmap(480, 256, [](int32_t x, int32_t y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<uint8_t>(1 + (h >> 16) % 255);
  });
  auto fill = [&](int x, int y, int w, int h, uint8_t v) {
    for (int j = y; j < y + h; ++j) std::fill_n(bitmap.ScanLine(j) + x, w, v);
  };
  // Copies one 16 x 16 piece; the source position comes first, then the destination.
  auto copy = [&](int sx, int sy, int dx, int dy) {
    for (int j = 0; j < 16; ++j) std::copy_n(bitmap.ScanLine(sy + j) + sx, 16, bitmap.ScanLine(dy + j) + dx);
  };
  // Only kind 2 uses this pixel, in its third frame. If id 0 then stops being opaque as well, the
  // water was judged as a whole.
  if (waterHole) bitmap.ScanLine(127)[47] = 0;
  // Pixel (70, 100) lies in the third of the four frames, y 96 to 111. A hole in one frame is
  // enough to make id 3050 not opaque.
  bitmap.ScanLine(100)[70] = 0;  // the second animated tile
  // Terrain group 3 (block at pixel (48, 192)) continues into groups 7 and 9: the first, 7, wins.
  copy(144, 64, 48 + 16, 192);  // group 7's block at (144, 64)
  // Groups 7 and 9 now begin with the same piece, which gives group 3 two candidates to link to.
  copy(144, 64, 144, 128);      // group 9's block at (144, 128)
  // Group 5 (at (144, 0)) continues into itself.
  copy(144, 0, 144 + 16, 0);
  bitmap.ScanLine(130)[5] = 0;    // group 0, at (0, 128), is not opaque
  fill(192, 0, 16, 16, 0);        // chip 18 is empty
  bitmap.ScanLine(3)[210] = 0;    // chip 19 has one hole
  fill(288, 128, 16, 16, 0);      // upper tile 0 is empty
  bitmap.ScanLine(130)[310] = 0;  // upper tile 1 has one hole
  return bitmap;
}

// Crafted and Holed differ in a single water pixel, and Colour is an RGB picture without indexes
// that the loader has to refuse. The constructor writes all three before a test body asks for them
// by name.
class ChipSetGraphicFiles : public test::GameFolderTest {
 protected:
  ChipSetGraphicFiles() {
    game_.WriteFile("ChipSet/Crafted.png", test::PngBytes(CraftedTiles(false)));
    game_.WriteFile("ChipSet/Holed.png", test::PngBytes(CraftedTiles(true)));
    game_.WriteFile("ChipSet/Colour.png", test::RgbPngBytes(480, 256));
  }
  TLcfChipSetGraphic graphic;
};

TEST_F(ChipSetGraphicFiles, ChipTablesAreBuiltFromThePicture) {
  graphic.LoadGraphic("Crafted");
  EXPECT_EQ(graphic.GraphicName, "Crafted");
  // Upper tiles are not reported as opaque even when solid: the piece of id 10005, at (368, 128),
  // has no hole. Ids without a tile give false as well.
  const struct {
    int id;
    bool opaque;
  } opacity[] = {
      {0, true},     {2999, true},  {3000, true},  {3050, false},  {3100, true},   {4000, false},   {4050, true},
      {4599, true},  {5000, false}, {5001, false}, {5002, true},   {5143, true},   {-1, false},     {3150, false},
      {4600, false}, {5144, false}, {9999, false}, {10000, false}, {10005, false}, {100000, false},
  };
  for (const auto& c : opacity) EXPECT_EQ(graphic.IsTileOpaque(c.id), c.opaque) << c.id;

  EXPECT_TRUE(graphic.Chips[18].FullyTransparent);
  EXPECT_FALSE(graphic.Chips[19].FullyTransparent);
  EXPECT_FALSE(graphic.Chips[20].FullyTransparent);
  EXPECT_TRUE(graphic.UpperChips[0].FullyTransparent);
  EXPECT_FALSE(graphic.UpperChips[1].FullyTransparent);
  // Positions are in 8-pixel units. Chip 18 + n is lower tile n, so chip 20 is at pixel (224, 0),
  // or 28 units. Chip 114 begins the second strip at pixel 288, and upper tile 48 begins at 384.
  EXPECT_EQ(graphic.Chips[20].Position, (TChipPosition{28, 0}));
  EXPECT_EQ(graphic.Chips[18 + 96].Position, (TChipPosition{36, 0}));
  EXPECT_EQ(graphic.UpperChips[48].Position, (TChipPosition{48, 0}));

  for (int chip = 0; chip < 6; ++chip) EXPECT_EQ(graphic.GetLinkedGroup(chip), 0) << chip;
  for (int chip = 6; chip < 18; ++chip) {
    // Terrain group g is chip 6 + g. Group 3 is therefore chip 9 and links to group 7, chip 13,
    // while group 5 is chip 11 and links to itself.
    const int expected = chip == 9 ? 13 : chip == 11 ? 11 : -1;
    EXPECT_EQ(graphic.GetLinkedGroup(chip), expected) << chip;
  }
  for (const int chip : {-1, 18, 161, 162}) EXPECT_EQ(graphic.GetLinkedGroup(chip), -1) << chip;

  graphic.LoadGraphic("Holed");
  EXPECT_FALSE(graphic.IsTileOpaque(0));  // one hole in the water makes all three kinds see-through
  EXPECT_FALSE(graphic.IsTileOpaque(2000));
}

TEST_F(ChipSetGraphicFiles, LoadsOnlyANewNameAndRetriesAfterAFailure) {
  graphic.LoadGraphic("Crafted");
  // The picture has a nonzero index here, so this zero survives only if the second call leaves the
  // sheet alone.
  graphic.Sheet.GetScanLine(0)[0] = 0;
  graphic.LoadGraphic("Crafted");  // not loaded again
  EXPECT_EQ(graphic.Sheet.GetScanLine(0)[0], 0);

  EXPECT_THROW(graphic.LoadGraphic("Missing"), EFOpenError);
  // The name has to be cleared on failure: if it still said Crafted, the later load of Crafted
  // would count as a repeat and the sheet would stay empty.
  EXPECT_EQ(graphic.GraphicName, "");
  EXPECT_TRUE(graphic.Sheet.IsRectTransparent(graphic.Sheet.GetBounds()));
  EXPECT_TRUE(graphic.Chips[25].FullyTransparent);
  // The message is compared letter for letter, so this spelling must stay in step with the text
  // that is thrown.
  EXPECT_EQ(test::ErrorOf([&] { graphic.LoadGraphic("Colour"); }), "Inavlid image format");
  EXPECT_EQ(graphic.GraphicName, "");

  graphic.LoadGraphic("Crafted");
  EXPECT_NE(graphic.Sheet.GetScanLine(0)[0], 0);
  EXPECT_FALSE(graphic.Chips[25].FullyTransparent);

  TLcfChipSetItem item;
  item.Graphic = "Holed";
  item.Field11 = 1;
  graphic.SetChipSet(&item);
  EXPECT_EQ(graphic.ChipSet, &item);
  EXPECT_EQ(graphic.GraphicName, "Holed");
  // This also drops the pointer to the local item before it goes out of scope, since graphic
  // belongs to the fixture and lives longer.
  graphic.SetChipSet(nullptr);
  EXPECT_EQ(graphic.ChipSet, nullptr);
  EXPECT_EQ(graphic.GraphicName, "");
  EXPECT_TRUE(graphic.Sheet.IsRectTransparent(graphic.Sheet.GetBounds()));
}

TEST_F(ChipSetGraphicFiles, TransparencyOfTheSheet) {
  graphic.SetTransparent(true);
  EXPECT_TRUE(graphic.Sheet.Transparent);
  // The values fit 255 - 30 * level: level 1 gives 225 and level 8 gives 255 - 240 = 15.
  const struct { int level, opacity; } levels[] = {{0, 255}, {1, 225}, {8, 15}};
  for (const auto& c : levels) {
    graphic.SetTransparencyLevel(c.level);
    EXPECT_EQ(graphic.Sheet.Opacity, c.opacity) << c.level;
  }
  // An empty lower tile of a transparent sheet leaves the board alone at any opacity.
  graphic.LoadGraphic("Crafted");
  TLumenBoard board;
  board.SetSize(16, 16);
  test::FillBoard(board, 0x1234);
  // Ids 5000 and 10000 are the two pieces that CraftedTiles fills with index 0.
  graphic.DrawTile(board, 0, 0, 5000, 16, 0);
  graphic.DrawTile(board, 0, 0, 10000, 16, 0);
  EXPECT_EQ(BoardPixel(board, 8, 8), 0x1234);
}

}  // namespace
}  // namespace kestrel
