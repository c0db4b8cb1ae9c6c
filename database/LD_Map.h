#pragma once
// One map file: size, tile set, scroll type, panorama and generator settings, the two tile layers
// and the map's events.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_ChipSet.h"
#include "database/LD_Event.h"
#include "database/TileIds.h"

namespace kestrel {

// Largest width and height a map file may give, in tiles.
inline constexpr int32_t kMaxMapSize = 500;

class TLcfMap;
class TLcfMapTree;
class RandomGenerator;

// The tile set graphic of the current map, as the map needs it (the graphics layer implements it).
class TLcfMapTileGraphic {
public:
  virtual ~TLcfMapTileGraphic() = default;
  // The graphic takes this tile set (nullptr: none) and loads its picture.
  virtual void SetChipSet(const TLcfChipSetItem* chipSet) = 0;
  // The tile group whose picture continues the group of this chip; -1 when none.
  virtual int32_t GetLinkedGroup(int32_t /*chip*/) const { return -1; }
};

// The character-sheet cache of the current map, as the map needs it.
class TLcfMapSpriteCache {
public:
  virtual ~TLcfMapSpriteCache() = default;
  virtual void UnmarkAll() = 0;
  // Loads the sheet when it is not cached, marks it in use and answers its index.
  virtual int32_t Use(const std::string& name) = 0;
  virtual void FreeUnused() = 0;
};

// One layer of tiles, row by row.
class TLcfMapLayer {
public:
  TLcfMapLayer(TLcfMap* map, int16_t defaultTile) : DefaultTile(defaultTile), Map(map) { Clear(); }

  // 20 x 15 cells of DefaultTile.
  void Clear();
  // w x h cells of DefaultTile, keeping the tiles of cells that both sizes have. Sizes below 0 count as 0.
  void Resize(int32_t w, int32_t h);
  void Fill();
  // The tile of a cell; outside the layer a wrapping axis adds or subtracts its size once, and a
  // cell still outside gives -1.
  int32_t GetTile(int32_t x, int32_t y) const;
  // Only inside the layer.
  void SetTile(int32_t x, int32_t y, int32_t tile);

  // Gives the cell GeneratorFillTile in the shape its neighbours ask for, then reshapes its eight
  // neighbours on the sides that face it. Only autotiles (below 3150, and 4000-4599) take shapes;
  // other tiles stay as they are. Outside the layer's bounds counts as the same group.
  void FixUpAutotile(int32_t x, int32_t y);

  // Fills the layer with a new random dungeon from the owning map's generator settings and the 18
  // generator tiles (upper layer: three 2 x 2 blocks in style 3; lower layer: base, wall, upper wall,
  // floor and two floor decorations), keeping free the squares of the events (moved off the border),
  // of the vehicles that start on this map and of the party (-1, -1: none; a square off the map is
  // not used). Layers narrower than 3 or lower than 4 are left as they are.
  void GenerateDungeon(bool upper, int32_t style, const std::array<uint16_t, 18>& tiles, const TLcfMapTree& mapTree,
                       const TLcfEvent& events, int32_t partyY, int32_t partyX, RandomGenerator& random);

  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t HorizontalWrap = 0;
  uint8_t VerticalWrap = 0;
  std::vector<uint16_t> Tiles;
  int16_t DefaultTile;
  int16_t GeneratorFillTile = 0;
  TLcfMap* Map;
};

// A record stored in a file of its own, behind the header "LcfMapUnit".
class TLcfBaseMapUnit : public TCatalogItem {
public:
  using TCatalogItem::TCatalogItem;

  // Initialize, then the header and the chunk list of the file (found whatever the case of its
  // name). A wrong header raises EReadError; every other failure passes on as it came.
  virtual void LoadFromFile(const std::string& name);
  // Replaces the file with the header and the chunk list; Modified := 0.
  virtual void SaveToFile(const std::string& name);
  // The game folder's "Map%.4d.Imu", then ID := id.
  void LoadMap(int32_t id);
  // Deletes this map's copy in the temporary folder "KESTREL_TEMP", then ID := id. Never fails:
  // without a usable private temporary folder there is no copy to delete.
  void DeleteTempCopy(int32_t id);

  uint8_t Modified = 0;
};

// "Map%.4d.Imu" for a map ID.
std::string MapFileName(int32_t id);

class TLcfMap : public TLcfBaseMapUnit {
public:
  // chipSets: the database's tile sets, for the fall-back to tile set 1 (nullptr: no check).
  explicit TLcfMap(int32_t id = 0, const TLcfChipSet* chipSets = nullptr);
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  // After loading, both layers take the map's size, and a tile chunk of exactly Width x Height words
  // fills its layer. A width or height outside 1..kMaxMapSize raises EReadError; on any failure the
  // map is left initialised.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // The base load, then scroll type, tile set (1 when the database has no such tile set), the tile
  // set graphic and the sprites of the events.
  void LoadFromFile(const std::string& name) override;
  // SaveCount + 1, then the base save.
  void SaveToFile(const std::string& name) override;

  // The graphics the map keeps up to date; either may be nullptr (not owned).
  void AttachGraphics(TLcfMapTileGraphic* tileGraphic, TLcfMapSpriteCache* spriteCache);
  TLcfMapTileGraphic* ChipSetGraphic() const { return chipSetGraphic_; }
  TLcfMapSpriteCache* CharSetGraphic() const { return charSetGraphic_; }
  // Marks the sheet of every page of every event in the sprite cache and frees the others.
  void PreloadSprites();

  void SetScrollType(uint8_t type);
  bool LoopsHorizontally() const { return ScrollType == 2 || ScrollType == 3; }
  bool LoopsVertically() const { return ScrollType == 1 || ScrollType == 3; }
  // Entry i (0-17) of GeneratorTiles; 0 outside.
  int32_t GetGeneratorTile(int32_t i) const;

  int32_t ChipSetId = 1;                 // 1
  int32_t Width = 20;                    // 2
  int32_t Height = 15;                   // 3
  uint8_t ScrollType = 0;                // 11: 1 loops vertically, 2 horizontally, 3 both
  uint8_t UsesPanorama = 0;              // 31
  std::string PanoramaName;              // 32: folder "Panorama"
  uint8_t PanoramaLoopX = 0;             // 33
  uint8_t PanoramaLoopY = 0;             // 34
  uint8_t PanoramaAutoScrollX = 0;       // 35
  int32_t PanoramaSpeedX = 0;            // 36
  uint8_t PanoramaAutoScrollY = 0;       // 37
  int32_t PanoramaSpeedY = 0;            // 38
  uint8_t GeneratorEnabled = 0;          // 40
  int32_t GeneratorMode = 0;             // 41: style 0-3
  uint8_t GeneratorFlag = 0;             // 42
  int32_t Generator43 = 0;               // 43-47: not used
  int32_t Generator44 = 0;
  int32_t Generator45 = 0;
  int32_t Generator46 = 0;
  int32_t Generator47 = 0;
  int32_t GeneratorPassage = 0;          // 48: above 0 widens corridors
  int32_t GeneratorRoomWidth = 4;        // 49
  int32_t GeneratorRoomHeight = 2;       // 50: initial 2, a 1 is not written
  uint8_t GeneratorClearBorder = 1;      // 51
  uint8_t GeneratorTwoRowWalls = 1;      // 52
  uint8_t GeneratorDecorationA = 1;      // 53
  uint8_t GeneratorDecorationB = 1;      // 54
  uint8_t GeneratorSecondBlock = 1;      // 55
  uint8_t GeneratorThirdBlock = 1;       // 56
  std::array<uint16_t, 18> GeneratorTable60{};  // 60
  std::array<uint16_t, 18> GeneratorTable61{};  // 61
  std::array<uint16_t, 18> GeneratorTiles{};    // 62
  TLcfEvent Events;                      // 81
  int32_t SaveCount = 0;                 // 91: one more on every save

  TLcfMapLayer LowerLayer;
  TLcfMapLayer UpperLayer;

private:
  // Stored form of the layers (chunks 71 and 72), held only while loading or saving.
  mutable std::vector<uint8_t> lowerTileBytes_;
  mutable std::vector<uint8_t> upperTileBytes_;

  const TLcfChipSet* chipSets_;
  TLcfMapTileGraphic* chipSetGraphic_ = nullptr;
  TLcfMapSpriteCache* charSetGraphic_ = nullptr;
};

}  // namespace kestrel
