#pragma once
// The three vehicles: the boat (kind 1), the ship (2) and the airship (3). Each is a map character
// standing on its own map; the party walker carries it while boarded. The boat and the ship pass
// where the terrain and the tiles let them sail, the airship flies over everything its terrain allows,
// and two counters the party walker drives lift the airship's sprite and size its shadow. Chunks 105,
// 106 and 107 of a save file.
#include <cstdint>
#include <string>

#include "gamestate/LGD_Character.h"

namespace kestrel {

class TLcfgParty;

class TLcfgShip : public TLcfgCharacter {
public:
  // The counters run from this down to 0 by 8 a frame.
  static constexpr int32_t kLiftFrames = 256;

  // kind: kBoat, kShip or kAirship.
  TLcfgShip(TLcfgSaveData& save, int32_t kind);

  const TCatalogFields& Fields() const override;
  // The character's initial values on the map tree's start square of its kind, facing left, speed 4
  // (5 for the airship), no sprite of its own; then its sprite.
  void Initialize() override;
  // The chunk list, its kind kept and the counters held to 0..kLiftFrames; then its sprite.
  void LoadFromStream(TStream& stream) override;

  // On the party's map and on the screen.
  bool IsOnScreen() const override;
  // Never blocked by the party.
  bool IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const override;
  // By the terrain of its kind and, for the boat and the ship, the tiles; the airship passes over
  // the other characters.
  bool CanPass(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) override;
  // A grounded airship stands still; otherwise a pattern every 12 frames moving, 16 standing.
  void UpdateAnimation() override;
  // The forced route.
  void UpdateSelfMovement() override;
  // The sprite an event gives it: kept unless it is the database's, then shown.
  void SetSprite(const std::string& name, int32_t index) override;
  // Flying: its shadow and the sprite lifted by the counters.
  void Draw() override;

  // The sprite in force onto the character (its sheet loaded into the cache).
  void RefreshSprite();
  // The sprite set by an event, or the database's for the kind.
  std::string GetSpriteName() const;
  int32_t GetSpriteIndex() const;
  // Direction and facing left.
  void ResetFacing();
  // While boarded, once a frame: the party's map, square, direction, facing and step; one frame of
  // animation; no forced route.
  void TakePartyPosition(const TLcfgParty& party);

  int32_t Kind = 0;                // 101
  int32_t RiseCounter = 0;         // 106: the airship's take-off, 256 down to 0
  int32_t LandCounter = 0;         // 107: its landing, 256 down to 0
  std::string EventSpriteName;     // 111: empty = the database's sprite
  int32_t EventSpriteIndex = 0;    // 112

private:
  struct TSprite {
    const std::string& Name;
    int32_t Index;
  };
  // The database's sprite of the kind.
  TSprite BaseSprite() const;

  int32_t kind_;
};

}  // namespace kestrel
