#pragma once
// The live state of the map the party stands on: the view's scroll, the encounter-rate, tile set
// and panorama overrides, the tile substitution tables and one event instance per map event. It
// sets the map up when the party enters it, answers the characters' questions of geometry and
// passability, and lists the characters on the map. Chunk 111 of a save file.
#include <array>
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/LD_ChipSet.h"
#include "database/LD_Ground.h"
#include "gamestate/GameLinks.h"
#include "gamestate/CharacterSquares.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Event.h"

namespace kestrel {

class TLcfChipSetGraphic;
class TLcfCharSetGraphic;

// The text of the failure to enter map 0.
inline constexpr const char* kNoSuchMapText = "Event script referenced a map that does not exist.";

class TLcfgMap : public TCatalogBaseItem {
public:
  static constexpr int32_t kSubstitutionCount = 144;
  // The view in 1/16 pixel.
  static constexpr int32_t kViewWidth = 5120;
  static constexpr int32_t kViewHeight = 3840;

  explicit TLcfgMap(TLcfgSaveData& save);

  const TCatalogFields& Fields() const override;
  // The initial values: no events, identity substitution tables.
  void Initialize() override;
  // The chunk list, whose events go into the instances that are there (see TLcfgEvent); then the
  // tile set follows GetChipSetId (an override naming no tile set falls back to the map's own) and
  // the panorama is set up again.
  void LoadFromStream(TStream& stream) override;

  // Geometry of CurrentMap.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  bool LoopsHorizontally() const;
  bool LoopsVertically() const;
  bool IsInside(int32_t x, int32_t y) const;
  // Into 0..size - 1 on a looping axis (floor modulo); unchanged otherwise.
  int32_t WrapX(int64_t x) const;
  int32_t WrapY(int64_t y) const;
  // The layers' tiles (-1 outside) as the substitution tables show them.
  int32_t LowerTile(int32_t x, int32_t y) const;
  int32_t UpperTile(int32_t x, int32_t y) const;
  // Layer 0 (lower) or 1 (upper): every entry that equals from becomes to (both 0-143).
  void SubstituteTile(int32_t layer, int32_t from, int32_t to);
  // The terrain of the square's lower tile (0 without a tile set), and the terrain's record: a terrain
  // without one reads as a record of absent values.
  int32_t TerrainAt(int32_t x, int32_t y) const;
  const TLcfGroundItem& TerrainRecord(int32_t terrainId) const;
  // The tile set record in force, or a default one.
  const TLcfChipSetItem& PassageTable() const;

  // A looping axis takes the value modulo its size; another is held to 0..max(0, size - view).
  void SetScrollX(int64_t value);
  void SetScrollY(int64_t value);
  // Move the view by d (1/16 pixel); when it moved, the panorama, pictures and weather go along
  // and the answer is true.
  bool ScrollRight(int32_t d);
  bool ScrollLeft(int32_t d);
  bool ScrollDown(int32_t d);
  bool ScrollUp(int32_t d);

  // The override when set (not -1), else the map tree's value for the party's map.
  int32_t GetEncounterSteps() const;
  void SetEncounterSteps(int32_t value) { EncounterSteps = value; }
  // The override when set (not 0), else the map's tile set.
  int32_t GetChipSetId() const;
  // The tile set of id becomes the one in force (a missing one raises the lookup's message and
  // changes nothing).
  void SetChipSet(int32_t id);
  TLcfChipSetGraphic& GetChipSetGraphic() const;
  TLcfCharSetGraphic& GetCharSetGraphic() const;

  // The panorama in force: the override while PanoramaName is set, else the map's.
  bool HasPanorama() const;
  std::string GetPanoramaName() const;
  bool GetPanoramaLoopX() const;
  bool GetPanoramaLoopY() const;
  bool GetPanoramaAutoScrollX() const;
  int32_t GetPanoramaSpeedX() const;
  bool GetPanoramaAutoScrollY() const;
  int32_t GetPanoramaSpeedY() const;
  void SetPanoramaLoopX(bool value) { PanoramaLoopX = value; }
  void SetPanoramaLoopY(bool value) { PanoramaLoopY = value; }
  void SetPanoramaAutoScrollX(bool value) { PanoramaAutoScrollX = value; }
  void SetPanoramaSpeedX(int32_t value) { PanoramaSpeedX = value; }
  void SetPanoramaAutoScrollY(bool value) { PanoramaAutoScrollY = value; }
  void SetPanoramaSpeedY(int32_t value) { PanoramaSpeedY = value; }
  // The override's name; the panorama is set up again, its picture loaded when the name changed.
  void SetPanorama(const std::string& name);
  // What the panorama is set up with.
  TPanoramaSetup PanoramaSettings() const;

  // The event instances in catalog order, then the party, then the boat, the ship and the airship
  // when they are on the party's map.
  int32_t CharacterCount() const;
  TLcfgCharacter* CharacterAt(int32_t i) const;
  // The ID of the last event instance on the square, 0 when none.
  int32_t EventIdAt(int32_t x, int32_t y) const;
  // The upper tile (10000 + sprite index) of the last event instance on the square drawn as a tile
  // below the characters and not passed through, other than ownId; 0 when none.
  int32_t TileEventAt(int32_t x, int32_t y, int32_t ownId) const;
  // May the square be left or entered across a side (Any: any side) by the character ownId.
  bool CanStep(int32_t x, int32_t y, int32_t ownId, TPassageSide side) const;

  // Sets up the map the party stands on: loads its file, generates its layers when it is a random
  // dungeon, scrolls the view to the party, sets up the panorama and the tile set, and makes one
  // event instance per map event. reset: Initialize first.
  void EnterMap(bool reset);

  // The event instances' index of squares, after a change of the catalog.
  void IndexEvents();
  // The index's answer for the character's square (map events only; tests compare it with a scan).
  int32_t IndexedEventAfter(int32_t x, int32_t y, int32_t after) const { return squares_.NextAt(x, y, after); }

  int32_t ScrollX = 0;                      // 1: 1/16 pixel
  int32_t ScrollY = 0;                      // 2
  int32_t EncounterSteps = -1;              // 3: -1 the map tree's
  int32_t ChipSetOverride = 0;              // 5: 0 the map's own
  const TLcfChipSetItem* ChipSet = nullptr; // the tile set in force; not saved
  TLcfgEvent Events;                        // 11
  std::array<uint8_t, kSubstitutionCount> LowerSubstitution{};  // 21
  std::array<uint8_t, kSubstitutionCount> UpperSubstitution{};  // 22
  std::string PanoramaName;                 // 32: with it, the overrides below are in force
  uint8_t PanoramaLoopX = 0;                // 33
  uint8_t PanoramaLoopY = 0;                // 34
  uint8_t PanoramaAutoScrollX = 0;          // 35
  int32_t PanoramaSpeedX = 0;               // 36
  uint8_t PanoramaAutoScrollY = 0;          // 37
  int32_t PanoramaSpeedY = 0;               // 38

private:
  friend class TLcfgCharacter;

  // Chunk 11: the instances' catalog, stored as the catalog stores itself; initialising the record
  // leaves the instances alone.
  class TEventsChunk : public TCatalogBaseItem {
  public:
    explicit TEventsChunk(TLcfgEvent& events) : events_(events) {}
    void Initialize() override {}
    void LoadFromStream(TStream& stream) override { events_.LoadFromStream(stream); }
    void SaveToStream(TStream& stream) const override { events_.SaveToStream(stream); }

  private:
    TLcfgEvent& events_;
  };

  bool Scroll(TScrollDirection direction, int32_t d);
  // Nested updates of blocking characters (see TLcfgCharacter::CanPass).
  int32_t nestedUpdates_ = 0;

  TCharacterSquares squares_;
  TLcfgSaveData& save_;
  TEventsChunk eventsChunk_{Events};
  // A load keeps the instances that EnterMap made.
  bool loading_ = false;
};

}  // namespace kestrel
