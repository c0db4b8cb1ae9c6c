#pragma once
// The places a teleport skill may take the party, one per map, and the escape point of escape skills
// (ID 0, always there). Chunk 110 of a save file.
#include <cstdint>

#include "database/Catalog.h"

namespace kestrel {

class TLcfgSaveData;

class TLcfgTeleportItem : public TCatalogItem {
public:
  TLcfgTeleportItem(TLcfgSaveData& save, int32_t id);

  const TCatalogFields& Fields() const override;

  // The party leaves its vehicle and goes to the target (an area's parent map for an area), facing
  // down; the switch is turned on when asked; the map events choose their pages again.
  void TeleportParty();

  int32_t TargetMapId = 0;  // 1: may be an area of the map tree
  int32_t TargetX = 0;      // 2
  int32_t TargetY = 0;      // 3
  uint8_t SetsSwitch = 0;   // 4
  int32_t SwitchId = 0;     // 5

private:
  TLcfgSaveData& save_;
};

class TLcfgTeleport : public TCatalogOf<TLcfgTeleportItem> {
public:
  // Reset.
  explicit TLcfgTeleport(TLcfgSaveData& save);

  // Only the escape point.
  void Reset();
  // The catalog without entries below ID 0; the escape point is made when missing.
  void LoadFromStream(TStream& stream) override;

  // The entry with ID 0.
  TLcfgTeleportItem* GetEscapePoint() const { return Find(0); }
  // nullptr outside the list.
  TLcfgTeleportItem* GetItem(int32_t index) const { return Items(index); }
  // The entry of a map, or nullptr.
  TLcfgTeleportItem* FindTarget(int32_t mapId) const { return Find(mapId); }
  // The entry of the map, made when missing, takes the values; map IDs below 1 are refused.
  void AddTarget(int32_t mapId, int32_t x, int32_t y, bool setsSwitch, int32_t switchId);
  // The map's entry goes; map IDs below 1 are refused (the escape point stays).
  void RemoveTarget(int32_t mapId);
};

}  // namespace kestrel
