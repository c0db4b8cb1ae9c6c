#pragma once
// The tile set picture of the current map and the drawing of tiles from it: animated water and
// terrain autotiles built from 8 x 8 quarters, three animated tiles, 144 lower and 144 upper tiles,
// with per-tile transparency and opacity known from the picture.
#include <array>
#include <cstdint>
#include <string>

#include "database/LD_ChipSet.h"
#include "database/LD_Map.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

// A place on the tile sheet in 8-pixel units.
struct TChipPosition {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TChipPosition&, const TChipPosition&) = default;
};

// Top-left, top-right, bottom-left, bottom-right.
using TQuarters = std::array<TChipPosition, 4>;

struct TChipRecord {
  TChipPosition Position;
  int32_t LinkedGroup = 0;
  bool FullyTransparent = false;
  bool FullyOpaque = false;
};

struct TUpperChipRecord {
  TChipPosition Position;
  bool FullyTransparent = false;
};

inline constexpr int32_t kChipSetSheetWidth = 480;
inline constexpr int32_t kChipSetSheetHeight = 256;
// Chips 0-2 water, 3-5 animated tiles, 6-17 terrain autotiles, 18-161 lower tiles.
inline constexpr int32_t kChipCount = 162;
inline constexpr int32_t kUpperChipCount = 144;

class TLcfChipSetGraphic final : public TLcfMapTileGraphic {
 public:
  TLcfChipSetGraphic();

  // Takes the tile set (nullptr: none, animation settings 0) and loads its picture.
  void SetChipSet(const TLcfChipSetItem* chipSet) override;
  // Nothing when name is the loaded picture's. Else the picture of folder "ChipSet" (an empty name
  // clears the sheet), then the chip tables are rebuilt. A failed load raises with the sheet cleared
  // and no picture name, so that the same name is tried again.
  void LoadGraphic(const std::string& name);

  // A tile at (x, y), size pixels square, animated by counter (the frame count). Negative ids, ids
  // past the tile set's tiles and ids from 20000 draw nothing.
  void DrawTile(TLumenBoard& board, int32_t x, int32_t counter, int32_t tileId, int32_t size, int32_t y);
  // The 16 x 16 piece at position, stretched to size.
  void DrawChip(TLumenSheet& sheet, TChipPosition position, TLumenBoard& board, int32_t x, int32_t y, int32_t size);
  // Four 8 x 8 quarters at base + quarter, each stretched to quarterSize; four quarters that make
  // one aligned 16 x 16 piece are drawn as that piece.
  void DrawAutotile(TLumenSheet& sheet, TChipPosition base, TLumenBoard& board, int32_t x, int32_t y,
                    int32_t quarterSize, const TQuarters& quarters);

  // For chips 0-17 the terrain group (6-17) whose picture continues this one, -1 when none (groups
  // 0-5: 0); -1 for other chips.
  int32_t GetLinkedGroup(int32_t chip) const override;
  // Index 0 left out when drawing.
  void SetTransparent(bool value);
  // Opacity 255 - 30 x level.
  void SetTransparencyLevel(int32_t level);
  // The tile's picture has no index-0 pixel; false for ids that have no chip and from 10000 up.
  bool IsTileOpaque(int32_t tileId) const;

  // The chip of a lower-layer tile id (0-161), or -1 for ids without one.
  static int32_t ChipOfTile(int32_t tileId);

  const TLcfChipSetItem* ChipSet = nullptr;
  std::string GraphicName;
  TLumenSheet Sheet;
  std::array<TChipRecord, kChipCount> Chips{};
  std::array<TUpperChipRecord, kUpperChipCount> UpperChips{};

 private:
  void BuildChipTables();
  // The water step of the animation: 0, 2 or 4 units.
  int32_t WaterFrameOffset(int32_t counter) const;
  void DrawWater(TLumenBoard& board, int32_t x, int32_t y, int32_t counter, int32_t tileId, int32_t size);
};

// Positions of the pieces on the tile sheet, in 8-pixel units.
TChipPosition AnimatedTilePosition(int32_t index);  // 0-2
TChipPosition TerrainBlockPosition(int32_t group);  // 0-11
TChipPosition LowerChipPosition(int32_t chip);      // 18-161
TChipPosition UpperChipPosition(int32_t upper);     // 0-143

}  // namespace kestrel
