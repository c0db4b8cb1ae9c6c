/*
 * Draws map tiles from one chip set picture. A lower-layer tile id is first reduced to a chip
 * number, which picks how it is drawn: water and terrain are put together from four quarters,
 * animated tiles step through four frames, and the others are copied as one 16 x 16 piece, as
 * upper tiles are. Positions count in units of 8 pixels. LoadGraphic has the picture scanned once
 * for opaque, transparent and linked pieces, so the chip tables must be rebuilt whenever the
 * picture changes.
 */
#include "graphics/GR_ChipSet.h"

#include <algorithm>

#include "graphics/CycleFrame.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

// The quarters of each autotile shape: water in sheet units for kind 0, terrain relative to the
// group's block. Rows 47 and 48 repeat row 0; row 49 is the block's plain 16 x 16 sample.
constexpr TQuarters kWaterQuarters[50] = {
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // 0
    {{{0, 6}, {1, 8}, {0, 9}, {1, 9}}},  // 1
    {{{0, 8}, {1, 6}, {0, 9}, {1, 9}}},  // 2
    {{{0, 6}, {1, 6}, {0, 9}, {1, 9}}},  // 3
    {{{0, 8}, {1, 8}, {0, 9}, {1, 7}}},  // 4
    {{{0, 6}, {1, 8}, {0, 9}, {1, 7}}},  // 5
    {{{0, 8}, {1, 6}, {0, 9}, {1, 7}}},  // 6
    {{{0, 6}, {1, 6}, {0, 9}, {1, 7}}},  // 7
    {{{0, 8}, {1, 8}, {0, 7}, {1, 9}}},  // 8
    {{{0, 6}, {1, 8}, {0, 7}, {1, 9}}},  // 9
    {{{0, 8}, {1, 6}, {0, 7}, {1, 9}}},  // 10
    {{{0, 6}, {1, 6}, {0, 7}, {1, 9}}},  // 11
    {{{0, 8}, {1, 8}, {0, 7}, {1, 7}}},  // 12
    {{{0, 6}, {1, 8}, {0, 7}, {1, 7}}},  // 13
    {{{0, 8}, {1, 6}, {0, 7}, {1, 7}}},  // 14
    {{{0, 6}, {1, 6}, {0, 7}, {1, 7}}},  // 15
    {{{0, 2}, {1, 8}, {0, 3}, {1, 9}}},  // 16
    {{{0, 2}, {1, 6}, {0, 3}, {1, 9}}},  // 17
    {{{0, 2}, {1, 8}, {0, 3}, {1, 7}}},  // 18
    {{{0, 2}, {1, 6}, {0, 3}, {1, 7}}},  // 19
    {{{0, 4}, {1, 4}, {0, 9}, {1, 9}}},  // 20
    {{{0, 4}, {1, 4}, {0, 9}, {1, 7}}},  // 21
    {{{0, 4}, {1, 4}, {0, 7}, {1, 9}}},  // 22
    {{{0, 4}, {1, 4}, {0, 7}, {1, 7}}},  // 23
    {{{0, 8}, {1, 2}, {0, 9}, {1, 3}}},  // 24
    {{{0, 8}, {1, 2}, {0, 7}, {1, 3}}},  // 25
    {{{0, 6}, {1, 2}, {0, 9}, {1, 3}}},  // 26
    {{{0, 6}, {1, 2}, {0, 7}, {1, 3}}},  // 27
    {{{0, 8}, {1, 8}, {0, 5}, {1, 5}}},  // 28
    {{{0, 6}, {1, 8}, {0, 5}, {1, 5}}},  // 29
    {{{0, 8}, {1, 6}, {0, 5}, {1, 5}}},  // 30
    {{{0, 6}, {1, 6}, {0, 5}, {1, 5}}},  // 31
    {{{0, 2}, {1, 2}, {0, 3}, {1, 3}}},  // 32
    {{{0, 4}, {1, 4}, {0, 5}, {1, 5}}},  // 33
    {{{0, 0}, {1, 4}, {0, 3}, {1, 9}}},  // 34
    {{{0, 0}, {1, 4}, {0, 3}, {1, 7}}},  // 35
    {{{0, 4}, {1, 0}, {0, 9}, {1, 3}}},  // 36
    {{{0, 4}, {1, 0}, {0, 7}, {1, 3}}},  // 37
    {{{0, 8}, {1, 2}, {0, 5}, {1, 1}}},  // 38
    {{{0, 6}, {1, 2}, {0, 5}, {1, 1}}},  // 39
    {{{0, 2}, {1, 8}, {0, 1}, {1, 5}}},  // 40
    {{{0, 2}, {1, 6}, {0, 1}, {1, 5}}},  // 41
    {{{0, 0}, {1, 0}, {0, 3}, {1, 3}}},  // 42
    {{{0, 0}, {1, 4}, {0, 1}, {1, 5}}},  // 43
    {{{0, 2}, {1, 2}, {0, 1}, {1, 1}}},  // 44
    {{{0, 4}, {1, 0}, {0, 5}, {1, 1}}},  // 45
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // 46
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // 47
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // 48
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // 49
};
// Quarters run top left, top right, bottom left, bottom right, within a block 6 units wide and 8
// high. In rows 0 to 15 the shape is a set of bits: 1 changes the top-left quarter, 2 the
// top-right, 4 the bottom-right and 8 the bottom-left, so row 5 changes the first and the last.
constexpr TQuarters kTerrainQuarters[50] = {
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // 0
    {{{4, 0}, {3, 4}, {2, 5}, {3, 5}}},  // 1
    {{{2, 4}, {5, 0}, {2, 5}, {3, 5}}},  // 2
    {{{4, 0}, {5, 0}, {2, 5}, {3, 5}}},  // 3
    {{{2, 4}, {3, 4}, {2, 5}, {5, 1}}},  // 4
    {{{4, 0}, {3, 4}, {2, 5}, {5, 1}}},  // 5
    {{{2, 4}, {5, 0}, {2, 5}, {5, 1}}},  // 6
    {{{4, 0}, {5, 0}, {2, 5}, {5, 1}}},  // 7
    {{{2, 4}, {3, 4}, {4, 1}, {3, 5}}},  // 8
    {{{4, 0}, {3, 4}, {4, 1}, {3, 5}}},  // 9
    {{{2, 4}, {5, 0}, {4, 1}, {3, 5}}},  // 10
    {{{4, 0}, {5, 0}, {4, 1}, {3, 5}}},  // 11
    {{{2, 4}, {3, 4}, {4, 1}, {5, 1}}},  // 12
    {{{4, 0}, {3, 4}, {4, 1}, {5, 1}}},  // 13
    {{{2, 4}, {5, 0}, {4, 1}, {5, 1}}},  // 14
    {{{4, 0}, {5, 0}, {4, 1}, {5, 1}}},  // 15
    {{{0, 4}, {1, 4}, {0, 5}, {1, 5}}},  // 16
    {{{0, 4}, {5, 0}, {0, 5}, {1, 5}}},  // 17
    {{{0, 4}, {1, 4}, {0, 5}, {5, 1}}},  // 18
    {{{0, 4}, {5, 0}, {0, 5}, {5, 1}}},  // 19
    {{{2, 2}, {3, 2}, {2, 3}, {3, 3}}},  // 20
    {{{2, 2}, {3, 2}, {2, 3}, {5, 1}}},  // 21
    {{{2, 2}, {3, 2}, {4, 1}, {3, 3}}},  // 22
    {{{2, 2}, {3, 2}, {4, 1}, {5, 1}}},  // 23
    {{{4, 4}, {5, 4}, {4, 5}, {5, 5}}},  // 24
    {{{4, 4}, {5, 4}, {4, 1}, {5, 5}}},  // 25
    {{{4, 0}, {5, 4}, {4, 5}, {5, 5}}},  // 26
    {{{4, 0}, {5, 4}, {4, 1}, {5, 5}}},  // 27
    {{{2, 6}, {3, 6}, {2, 7}, {3, 7}}},  // 28
    {{{4, 0}, {3, 6}, {2, 7}, {3, 7}}},  // 29
    {{{2, 6}, {5, 0}, {2, 7}, {3, 7}}},  // 30
    {{{4, 0}, {5, 0}, {2, 7}, {3, 7}}},  // 31
    {{{0, 4}, {5, 4}, {0, 5}, {5, 5}}},  // 32
    {{{2, 2}, {3, 2}, {2, 7}, {3, 7}}},  // 33
    {{{0, 2}, {1, 2}, {0, 3}, {1, 3}}},  // 34
    {{{0, 2}, {1, 2}, {0, 3}, {5, 1}}},  // 35
    {{{4, 2}, {5, 2}, {4, 3}, {5, 3}}},  // 36
    {{{4, 2}, {5, 2}, {4, 1}, {5, 3}}},  // 37
    {{{4, 6}, {5, 6}, {4, 7}, {5, 7}}},  // 38
    {{{4, 0}, {5, 6}, {4, 7}, {5, 7}}},  // 39
    {{{0, 6}, {1, 6}, {0, 7}, {1, 7}}},  // 40
    {{{0, 6}, {5, 0}, {0, 7}, {1, 7}}},  // 41
    {{{0, 2}, {5, 2}, {0, 3}, {5, 3}}},  // 42
    {{{0, 2}, {1, 2}, {0, 7}, {1, 7}}},  // 43
    {{{0, 6}, {5, 6}, {0, 7}, {5, 7}}},  // 44
    {{{4, 2}, {5, 2}, {4, 7}, {5, 7}}},  // 45
    {{{0, 2}, {5, 2}, {0, 7}, {5, 7}}},  // 46
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // 47
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // 48
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // 49
};

constexpr TQuarters kWaterEdgeQuarters{{{0, 10}, {1, 10}, {0, 11}, {1, 11}}};
// Kind 2 takes its edge quarters, its plain water and its shape 49 from here.
constexpr TQuarters kWaterCEdgeQuarters{{{0, 12}, {1, 12}, {0, 13}, {1, 13}}};

constexpr int32_t kTerrainGroupCount = 12;
constexpr int32_t kAnimatedTileCount = 3;
constexpr TChipPosition kTerrainBlocks[kTerrainGroupCount] = {
    {0, 16}, {6, 16}, {0, 24}, {6, 24}, {12, 0}, {18, 0}, {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24},
};

constexpr int32_t kUnit = 8;
constexpr int32_t kPiece = 16;

// Only the position is in units; width and height are pixels.
TRect PieceRect(TChipPosition p, int32_t width = kPiece, int32_t height = kPiece) {
  return Bounds(p.X * kUnit, p.Y * kUnit, width, height);
}

}  // namespace

TChipPosition AnimatedTilePosition(int32_t index) { return {6 + 2 * index, 8}; }

TChipPosition TerrainBlockPosition(int32_t group) { return kTerrainBlocks[group]; }

// Chips fill blocks of 96, six across and sixteen down; 18 is a multiple of 6, so chip % 6 is the
// column. Chip 18 is at (24, 0), chip 113 at (34, 30), and chip 114 starts the next block at (36,
// 0).
TChipPosition LowerChipPosition(int32_t chip) {
  return {24 + 12 * ((chip - 18) / 96) + 2 * (chip % 6), 2 * (((chip - 18) % 96) / 6)};
}

// The 48 moves the start to the middle of a block: upper chip 0 is at (36, 16), and upper chip 48
// opens the next block at (48, 0).
TChipPosition UpperChipPosition(int32_t upper) {
  return {36 + 12 * ((upper + 48) / 96) + 2 * (upper % 6), 2 * (((upper + 48) % 96) / 6)};
}

TLcfChipSetGraphic::TLcfChipSetGraphic() {
  Sheet.SetSize(kChipSetSheetWidth, kChipSetSheetHeight);
  BuildChipTables();
}

void TLcfChipSetGraphic::SetChipSet(const TLcfChipSetItem* chipSet) {
  ChipSet = chipSet;
  LoadGraphic(chipSet ? chipSet->Graphic : std::string());
}

void TLcfChipSetGraphic::LoadGraphic(const std::string& name) {
  if (name == GraphicName) return;
  // Cleared first so that after a failed load the same name can be tried again.
  GraphicName.clear();
  try {
    LoadMaterialSheet(Sheet, "ChipSet", name);
  } catch (...) {
    // The sheet may have changed before the failure, so the tables are taken from what it holds
    // now.
    BuildChipTables();
    throw;
  }
  GraphicName = name;
  BuildChipTables();
}

void TLcfChipSetGraphic::BuildChipTables() {
  // These two areas are what DrawWater can reach in its animation steps: 12 units across in rows 0
  // to 7, 6 units in rows 8 to 15. The three kinds share one flag, so a single gap makes all of
  // them count as not opaque.
  const bool waterOpaque = Sheet.IsRectOpaque(Bounds(0, 0, 96, 64)) && Sheet.IsRectOpaque(Bounds(0, 64, 48, 64));
  for (int32_t chip = 0; chip < 3; ++chip) Chips[chip] = TChipRecord{{0, 0}, 0, false, waterOpaque};
  for (int32_t i = 0; i < kAnimatedTileCount; ++i) {
    const TChipPosition p = AnimatedTilePosition(i);
    // Covers the four frames stacked below each other; one that is not opaque clears the flag for
    // the tile.
    Chips[3 + i] = TChipRecord{p, 0, false, Sheet.IsRectOpaque(PieceRect(p, kPiece, 64))};
  }
  for (int32_t g = 0; g < kTerrainGroupCount; ++g) {
    const TChipPosition p = kTerrainBlocks[g];
    int32_t linked = -1;
    // A group is linked to the first group whose plain sample equals the square just right of its
    // own sample. The result is a chip number, 6 + j, or -1 when nothing matches.
    const TRect continuation = PieceRect({p.X + 2, p.Y});
    for (int32_t j = 0; j < kTerrainGroupCount && linked < 0; ++j) {
      if (Sheet.CompareRects(PieceRect(kTerrainBlocks[j]), continuation)) linked = 6 + j;
    }
    Chips[6 + g] = TChipRecord{p, linked, false, Sheet.IsRectOpaque(PieceRect(p, 48, 64))};
  }
  for (int32_t chip = 18; chip < kChipCount; ++chip) {
    const TChipPosition p = LowerChipPosition(chip);
    Chips[chip] = TChipRecord{p, 0, Sheet.IsRectTransparent(PieceRect(p)), Sheet.IsRectOpaque(PieceRect(p))};
  }
  for (int32_t u = 0; u < kUpperChipCount; ++u) {
    const TChipPosition p = UpperChipPosition(u);
    UpperChips[u] = TUpperChipRecord{p, Sheet.IsRectTransparent(PieceRect(p))};
  }
}

// Water has 1000 ids per chip, animated and terrain tiles 50, and the plain chips one each. So
// 2999 is chip 2, 3149 chip 5, 4125 chip 8 and 5000 chip 18; ids in the gaps, such as 3150 or
// 4600, give -1.
int32_t TLcfChipSetGraphic::ChipOfTile(int32_t tileId) {
  if (tileId < 0) return -1;
  if (tileId < 3000) return tileId / 1000;
  if (tileId < 4000) return tileId < 3000 + 50 * kAnimatedTileCount ? 3 + (tileId - 3000) / 50 : -1;
  if (tileId < 5000) return tileId < 4000 + 50 * kTerrainGroupCount ? 6 + (tileId - 4000) / 50 : -1;
  if (tileId < kFirstLowerTile + kChipCount - 18) return tileId - 4982;
  return -1;
}

// The result is in units, so 2 means 16 pixels to the right. With Field11 set the frames run 0, 2,
// 4 and start over; else they go back through the middle one. At 24 ticks a step, counter 80 is
// step 3, which gives 2.
int32_t TLcfChipSetGraphic::WaterFrameOffset(int32_t counter) const {
  const int32_t type = ChipSet ? ChipSet->Field11 : 0;
  const int32_t speed = ChipSet ? ChipSet->Field12 : 0;
  const int32_t period = speed != 0 ? 12 : 24;
  if (type != 0) return 2 * CycleFrame(counter, period, 3);
  constexpr int32_t kCycle[4] = {0, 2, 4, 2};
  return kCycle[CycleFrame(counter, period, 4)];
}

void TLcfChipSetGraphic::DrawWater(TLumenBoard& board, int32_t x, int32_t y, int32_t counter, int32_t tileId,
                                   int32_t size) {
  const int32_t kind = tileId / 1000;
  const int32_t shape = tileId % 50;
  // Tile 1167 is kind 1, shape 17 and flags 3.
  const int32_t flags = (tileId % 1000) / 50;
  TQuarters quarters = kWaterQuarters[shape];
  for (TChipPosition& q : quarters) {
    // The table is written for kind 0: kind 1 has its own rows 0 to 7, 6 units to the right, and
    // kind 2 its own rows 8 and 9, 6 units lower.
    if (kind == 1 && q.Y < 8) q.X += 6;
    if (kind == 2 && (q.Y == 8 || q.Y == 9)) q.Y += 6;
  }
  if (kind == 2 && shape == 49) quarters = kWaterCEdgeQuarters;
  const TQuarters& edges = kind == 2 ? kWaterCEdgeQuarters : kWaterEdgeQuarters;
  for (int32_t i = 0; i < 4; ++i) {
    // Edges replace whole quarters after the shifts above, which must not touch them. The value 4
    // means the bottom-left quarter here, not the bottom-right as in the shape numbers.
    if (flags & (1 << i)) quarters[i] = edges[i];
  }
  const int32_t offset = WaterFrameOffset(counter);
  // Comes last, so that edge quarters move with the animation too.
  for (TChipPosition& q : quarters) q.X += offset;
  DrawAutotile(Sheet, {0, 0}, board, x, y, size / 2, quarters);
}

void TLcfChipSetGraphic::DrawTile(TLumenBoard& board, int32_t x, int32_t counter, int32_t tileId, int32_t size,
                                  int32_t y) {
  if (tileId >= kFirstUpperTile) {
    if (tileId >= 20000) return;
    const TUpperChipRecord& upper = UpperChips[std::min(tileId - kFirstUpperTile, kUpperChipCount - 1)];
    // Skipped only while the sheet draws with transparency; otherwise the piece still has to be
    // drawn.
    if (upper.FullyTransparent && Sheet.Transparent) return;
    DrawChip(Sheet, upper.Position, board, x, y, size);
    return;
  }
  const int32_t chip = ChipOfTile(tileId);
  if (chip < 0) return;
  if (chip < 3) {
    DrawWater(board, x, y, counter, tileId, size);
  } else if (chip < 6) {
    TChipPosition p = Chips[chip].Position;
    // Every 6 ticks the source moves down one frame of 2 units: counter 13 is frame 2, 32 pixels
    // lower.
    p.Y += 2 * CycleFrame(counter, 6, 4);
    DrawChip(Sheet, p, board, x, y, size);
  } else if (chip < 18) {
    DrawAutotile(Sheet, Chips[chip].Position, board, x, y, size / 2, kTerrainQuarters[tileId % 50]);
  } else {
    if (Chips[chip].FullyTransparent && Sheet.Transparent) return;
    DrawChip(Sheet, Chips[chip].Position, board, x, y, size);
  }
}

void TLcfChipSetGraphic::DrawChip(TLumenSheet& sheet, TChipPosition position, TLumenBoard& board, int32_t x, int32_t y,
                                  int32_t size) {
  board.StretchDraw(Bounds(x, y, size, size), sheet, PieceRect(position));
}

void TLcfChipSetGraphic::DrawAutotile(TLumenSheet& sheet, TChipPosition base, TLumenBoard& board, int32_t x, int32_t y,
                                      int32_t quarterSize, const TQuarters& quarters) {
  const TChipPosition q0 = quarters[0];
  const TChipPosition first{base.X + q0.X, base.Y + q0.Y};
  // When the quarters are neighbours in the sheet in their normal order, one 16 x 16 draw replaces
  // four of 8 x 8.
  if (quarters[1] == TChipPosition{q0.X + 1, q0.Y} && quarters[2] == TChipPosition{q0.X, q0.Y + 1} &&
      quarters[3] == TChipPosition{q0.X + 1, q0.Y + 1}) {
    board.StretchDraw(Bounds(x, y, 2 * quarterSize, 2 * quarterSize), sheet, PieceRect(first));
    return;
  }
  for (int32_t i = 0; i < 4; ++i) {
    const TChipPosition source{base.X + quarters[i].X, base.Y + quarters[i].Y};
    const int32_t qx = x + (i & 1) * quarterSize;
    const int32_t qy = y + (i >> 1) * quarterSize;
    board.StretchDraw(Bounds(qx, qy, quarterSize, quarterSize), sheet, PieceRect(source, kUnit, kUnit));
  }
}

// Terrain chips answer 6 to 17 or -1; chips 0 to 5 answer the 0 stored for them, which is no
// terrain chip.
int32_t TLcfChipSetGraphic::GetLinkedGroup(int32_t chip) const {
  if (chip < 0 || chip > 17) return -1;
  return Chips[chip].LinkedGroup;
}

void TLcfChipSetGraphic::SetTransparent(bool value) { Sheet.Transparent = value; }

void TLcfChipSetGraphic::SetTransparencyLevel(int32_t level) { Sheet.Opacity = 255 - 30 * level; }

// Ids that belong to no chip count as not opaque.
bool TLcfChipSetGraphic::IsTileOpaque(int32_t tileId) const {
  const int32_t chip = ChipOfTile(tileId);
  return chip >= 0 && Chips[chip].FullyOpaque;
}

}  // namespace kestrel
