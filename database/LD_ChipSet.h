#pragma once
// Tile sets: the tile sheet and the terrain and passability of every tile group.
#include <array>
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/TileIds.h"

namespace kestrel {

class TLcfChipSetItem : public TCatalogItem {
public:
  explicit TLcfChipSetItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  static int32_t TileGroup(int32_t tileId) { return kestrel::TileGroup(tileId); }
  // Table entries of a tile's group; 0 when the tile has no entry in the table.
  int32_t GetTerrain(int32_t tileId) const;
  int32_t GetPassage(int32_t tileId) const;
  int32_t GetUpperPassage(int32_t tileId) const;

  // The tables are written only when they differ from their initial contents.
  bool TerrainIsDefault() const;
  bool LowerPassageIsDefault() const;
  bool UpperPassageIsDefault() const;  // entry 0 is not looked at

  std::string Graphic;                                       // 2: folder "ChipSet"
  std::array<uint16_t, kLowerTileGroupCount> TerrainIDs{};   // 3
  std::array<uint8_t, kLowerTileGroupCount> LowerPassage{};  // 4
  std::array<uint8_t, kUpperTileCount> UpperPassage{};       // 5
  int32_t Field11 = 0;
  int32_t Field12 = 0;
};

class TLcfChipSet : public TCatalogOf<TLcfChipSetItem> {
public:
  TLcfChipSetItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
