#pragma once
// Maps of land and water for the vehicles and the party walker, drawn as text, with four terrains:
//
//   '.' ground   terrain 1: walked, the airship lands
//   '~' shallows terrain 2: the boat and the ship sail, nobody walks, no landing
//   '=' sea      terrain 3: only the ship sails
//   '^' peaks    terrain 4: nobody walks or sails, the airship flies over but does not land
//   '#' ground under a wall (an upper tile no side passes and nobody sails through)
//   '1'-'9' that map event on ground, its page on the party's level
//
// Vehicles start where SetVehicleStart puts them; battle screens, sound and a system graphic are not
// needed.
#include <cstdint>
#include <string>
#include <vector>

#include "database/LD_MapTree.h"
#include "gamestate/GameLinks.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/MapText.h"

namespace kestrel::test {

inline constexpr int32_t kGroundTile = kFirstLowerTile;
inline constexpr int32_t kShallowsTile = kFirstLowerTile + 1;
inline constexpr int32_t kSeaTile = kFirstLowerTile + 2;
inline constexpr int32_t kPeaksTile = kFirstLowerTile + 3;
inline constexpr int32_t kGroundTerrain = 1, kShallowsTerrain = 2, kSeaTerrain = 3, kPeaksTerrain = 4;

// The tile set and terrains of the text's tiles.
inline void DefineSeaTerrains(TLcfDataBase& db) {
  TLcfChipSetItem& tiles = *db.LcfChipSet.GetOrCreate(1);
  tiles.UpperPassage[static_cast<size_t>(kWallTile - kFirstUpperTile)] = 0;
  const struct {
    int32_t tile, terrain;
    uint8_t passage;
  } rows[] = {
      {kGroundTile, kGroundTerrain, 0x0F},
      {kShallowsTile, kShallowsTerrain, 0x10},
      {kSeaTile, kSeaTerrain, 0x10},
      {kPeaksTile, kPeaksTerrain, 0x00},
  };
  for (const auto& row : rows) {
    const size_t group = static_cast<size_t>(TileGroup(row.tile));
    tiles.TerrainIDs[group] = static_cast<uint16_t>(row.terrain);
    tiles.LowerPassage[group] = row.passage;
  }
  TLcfGroundItem& ground = *db.LcfGround.GetOrCreate(kGroundTerrain);
  ground.Name = "Ground";
  TLcfGroundItem& shallows = *db.LcfGround.GetOrCreate(kShallowsTerrain);
  shallows.Field5 = 1;
  shallows.Field6 = 1;
  shallows.Field9 = 0;
  TLcfGroundItem& sea = *db.LcfGround.GetOrCreate(kSeaTerrain);
  sea.Field6 = 1;
  sea.Field9 = 0;
  TLcfGroundItem& peaks = *db.LcfGround.GetOrCreate(kPeaksTerrain);
  peaks.Field9 = 0;
}

// Map id drawn from the rows (the rest ground).
inline TLcfMap& DrawSeaMap(TGameFolderWriter& game, int32_t id, const std::vector<std::string>& rows,
                           int32_t width = 20, int32_t height = 15, uint8_t scrollType = 0) {
  TLcfMap& map = DrawMap(game, id, rows, width, height, scrollType);
  DefineSeaTerrains(game.Database);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const std::string* row = y < static_cast<int32_t>(rows.size()) ? &rows[static_cast<size_t>(y)] : nullptr;
      const char c = row && x < static_cast<int32_t>(row->size()) ? (*row)[static_cast<size_t>(x)] : '.';
      const int32_t tile = c == '~' ? kShallowsTile : c == '=' ? kSeaTile : c == '^' ? kPeaksTile : kGroundTile;
      map.LowerLayer.SetTile(x, y, tile);
    }
  }
  return map;
}

// Where a vehicle (kBoat, kShip, kAirship) starts.
inline void SetVehicleStart(TGameFolderWriter& game, int32_t kind, int32_t mapId, int32_t x, int32_t y) {
  TLcfMapStartPosition& start = game.MapTree.StartPosition;
  int32_t* fields[4][3] = {{nullptr, nullptr, nullptr},
                           {&start.BoatMapID, &start.BoatX, &start.BoatY},
                           {&start.ShipMapID, &start.ShipX, &start.ShipY},
                           {&start.AirshipMapID, &start.AirshipX, &start.AirshipY}};
  *fields[kind][0] = mapId;
  *fields[kind][1] = x;
  *fields[kind][2] = y;
}

}  // namespace kestrel::test
