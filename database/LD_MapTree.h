#pragma once
// The map tree: every map and area with its parent, music, battle background, permissions and
// encounters, the display order, and the start positions of the party and the vehicles.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_SystemSound.h"

namespace kestrel {

// One random encounter of a map or area.
class TLcfEncountItem : public TCatalogItem {
public:
  explicit TLcfEncountItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t MonsterGroupId = 0;  // 1: initial 1, a 0 is not written
};

class TLcfEncount : public TCatalogOf<TLcfEncountItem> {};

class TLcfMapTreeItem : public TCatalogItem {
public:
  // Entry kinds.
  static constexpr uint8_t kRoot = 0, kMap = 1, kArea = 2;
  // Music, battle background and permission settings: 0 as the parent.
  static constexpr uint8_t kAsParent = 0;

  explicit TLcfMapTreeItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  uint8_t TempCopy = 0;            // a temporary copy of the map exists; not stored
  int32_t ParentId = 0;            // 2: 0 the root
  int32_t Depth = 0;               // 3
  uint8_t Type = 0;                // 4: kRoot, kMap or kArea
  int32_t ViewX = 0;               // 5
  int32_t ViewY = 0;               // 6
  uint8_t Expanded = 0;            // 7
  uint8_t MusicSetting = 0;        // 11: 1 leave the music playing, 2 play Music
  TLcfMusic Music;                 // 12
  uint8_t BattleBackSetting = 0;   // 21: 1 from the terrain, 2 BattleBackName
  std::string BattleBackName;      // 22: folder "Backdrop"
  uint8_t TeleportSetting = 0;     // 31: 1 allowed, 2 forbidden
  uint8_t EscapeSetting = 0;       // 32
  uint8_t SaveSetting = 0;         // 33
  TLcfEncount Encounters;          // 41
  int32_t EncounterSteps = 25;     // 44
  std::array<int32_t, 4> AreaRect{};  // 51: left, top, right, bottom in tiles, for areas
  int32_t BattleTerrain = 0;       // terrain of battles whose background comes from here; not stored
};

// Where the party (type 0), the boat (1), the ship (2) and the airship (3) start.
class TLcfMapStartPosition : public TCatalogBaseItem {
public:
  TLcfMapStartPosition() { Initialize(); }
  const TCatalogFields& Fields() const override;

  // The values of a start position type; 0 for any other type. A map ID of 0: no start position.
  int32_t GetMapID(int32_t type) const;
  int32_t GetX(int32_t type) const;
  int32_t GetY(int32_t type) const;

  int32_t PartyMapID = 0;    // 1
  int32_t PartyX = 0;        // 2
  int32_t PartyY = 0;        // 3
  int32_t BoatMapID = 0;     // 11
  int32_t BoatX = 0;         // 12
  int32_t BoatY = 0;         // 13
  int32_t ShipMapID = 0;     // 21
  int32_t ShipX = 0;         // 22
  int32_t ShipY = 0;         // 23
  int32_t AirshipMapID = 0;  // 31
  int32_t AirshipX = 0;      // 32
  int32_t AirshipY = 0;      // 33
};

class TLcfMapTree : public TCatalogOf<TLcfMapTreeItem> {
public:
  // Raise "Event script referenced a map that does not exist.".
  TLcfMapTreeItem* GetByIndex(int32_t index) const;
  TLcfMapTreeItem* GetByID(int32_t id) const;

  // Deletes the temporary map copies of the entries held so far, then reads the game folder's
  // "Kestrel.lmt". A wrong header raises EReadError; a tree-order ID without an entry raises the
  // lookup's message; other failures pass on as they came.
  void Load();
  // The same from the file's bytes, header first.
  void LoadTreeFromStream(TStream& stream);

  // Offers the entry of mapId, then its parent, and so on, until accept answers true; answers that
  // entry. The walk ends without one (nullptr) after the root entry, at a missing entry, and after
  // as many entries as the tree holds, so that a cycle of parents ends too.
  const TLcfMapTreeItem* FindUp(int32_t mapId, const std::function<bool(const TLcfMapTreeItem&)>& accept) const;

  std::vector<int32_t> TreeOrder;   // map IDs in display order
  std::vector<int32_t> TempCopies;  // emptied at every load
  int32_t ActiveMapId = 0;
  TLcfMapStartPosition StartPosition;
};

}  // namespace kestrel
