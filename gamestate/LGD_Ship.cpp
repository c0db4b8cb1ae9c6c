/*
 * Puts a boat, ship or airship on the map as a character whose start square, sprite, passability
 * and animation follow from its kind. The kind given at construction governs these choices, and
 * the stored copy is overwritten with it after a load. An event's sprite takes precedence over the
 * database's, and RefreshSprite has to run after the event fields change, since it hands the
 * result to the base character. While boarded, the vehicle copies its place from the party; in
 * flight, two counters set how high the sprite is drawn.
 */
#include "gamestate/LGD_Ship.h"

#include <algorithm>

#include "database/DataBaseObj.h"
#include "database/LD_MapTree.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr int32_t kStarFlag = 0x10;
constexpr int32_t kMovingPatternFrames = 12;
constexpr int32_t kStandingPatternFrames = 16;

}  // namespace

TLcfgShip::TLcfgShip(TLcfgSaveData& save, int32_t kind) : TLcfgCharacter(save, 0), kind_(kind) {
  TLcfgShip::Initialize();
}

const TCatalogFields& TLcfgShip::Fields() const {
  using S = TLcfgShip;
  static const TCatalogFields fields(TLcfgCharacter::Fields(), {
                                                                   field::Int<&S::Kind>(101),
                                                                   field::Int<&S::RiseCounter>(106),
                                                                   field::Int<&S::LandCounter>(107),
                                                                   field::String<&S::EventSpriteName>(111),
                                                                   field::Int<&S::EventSpriteIndex>(112),
                                                               });
  return fields;
}

void TLcfgShip::Initialize() {
  TLcfgCharacter::Initialize();
  Kind = kind_;
  const TLcfMapStartPosition& start = save_.Services.MapTree.StartPosition;
  TLcfgCharacter::MoveTo(start.GetMapID(kind_), start.GetX(kind_), start.GetY(kind_));
  Speed = kind_ == kAirship ? 5 : 4;
  ResetFacing();
  RiseCounter = 0;
  LandCounter = 0;
  EventSpriteName.clear();
  EventSpriteIndex = 0;
  // Comes last because it reads the event sprite fields cleared just above, which makes the
  // database's sprite the one shown.
  RefreshSprite();
}

void TLcfgShip::LoadFromStream(TStream& stream) {
  try {
    TLcfgCharacter::LoadFromStream(stream);
  } catch (...) {
    // A load that breaks off may already have changed the field, so the kind is put back before
    // the error goes on to the caller.
    Kind = kind_;
    throw;
  }
  // The kind is the vehicle's place in the save data, whatever the chunk says.
  Kind = kind_;
  // Draw subtracts this counter from 256, so a stored 1000 would give a height of -744; held to
  // 256 it gives 0.
  RiseCounter = std::clamp(RiseCounter, 0, kLiftFrames);
  LandCounter = std::clamp(LandCounter, 0, kLiftFrames);
  RefreshSprite();
}

// ---- sprite

TLcfgShip::TSprite TLcfgShip::BaseSprite() const {
  // The result refers to the database's own string instead of copying it, so it is meant for use
  // at once.
  const TLcfSystem& system = save_.Services.DataBase.LcfSystem;
  switch (kind_) {
    case kBoat:
      return {system.BoatSprite, system.BoatSpriteIndex};
    case kShip:
      return {system.ShipSprite, system.ShipSpriteIndex};
    default:
      return {system.AirshipSprite, system.AirshipSpriteIndex};
  }
}

std::string TLcfgShip::GetSpriteName() const { return EventSpriteName.empty() ? BaseSprite().Name : EventSpriteName; }

// The name decides for the index too: an event index beside an empty name is ignored.
int32_t TLcfgShip::GetSpriteIndex() const { return EventSpriteName.empty() ? BaseSprite().Index : EventSpriteIndex; }

void TLcfgShip::RefreshSprite() { TLcfgCharacter::SetSprite(GetSpriteName(), GetSpriteIndex()); }

void TLcfgShip::SetSprite(const std::string& name, int32_t index) {
  EventSpriteName = name;
  EventSpriteIndex = index;
  const TSprite base = BaseSprite();
  // Both parts must match; the database's sheet with another index stays an event sprite.
  if (name == base.Name && index == base.Index) {
    EventSpriteName.clear();
    EventSpriteIndex = 0;
  }
  RefreshSprite();
}

void TLcfgShip::ResetFacing() {
  Direction = drLeft;
  Facing = drLeft;
}

// ---- on the map

bool TLcfgShip::IsOnScreen() const { return MapId == save_.LcfgParty->MapId && TLcfgCharacter::IsOnScreen(); }

bool TLcfgShip::IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const {
  if (&other == save_.LcfgParty.get()) return false;
  return TLcfgCharacter::IsBlockedBy(other, tileFlag);
}

bool TLcfgShip::CanPass(int32_t /*fromX*/, int32_t /*fromY*/, int32_t toX, int32_t toY) {
  TLcfgMap& map = *save_.LcfgMap;
  if (!map.IsInside(toX, toY)) return false;
  // Passing through skips terrain, tiles and other characters, but not the map's edge tested
  // above.
  if (EffectiveThrough) return true;
  toX = map.WrapX(toX);
  toY = map.WrapY(toY);
  if (kind_ != kAirship && IsBlockedAt(toX, toY, false)) return false;

  const TLcfGroundItem& terrain = map.TerrainRecord(map.TerrainAt(toX, toY));
  const uint8_t allowed = kind_ == kBoat ? terrain.Field5 : kind_ == kShip ? terrain.Field6 : terrain.Field7;
  if (!allowed) return false;
  if (kind_ == kAirship) return true;

  // An upper tile drawn below the characters leaves the decision to the lower tile.
  const TLcfChipSetItem& tiles = map.PassageTable();
  const int32_t upper = map.UpperTile(toX, toY);
  // An upper tile without the flag blocks: 0x0F & 0x10 is 0. With 0x1F, or with no upper tile, the
  // lower tile must carry the flag itself.
  int32_t flags = upper > kFirstUpperTile ? tiles.GetUpperPassage(upper) : kStarFlag;
  if (flags & kStarFlag) flags = tiles.GetPassage(map.LowerTile(toX, toY));
  return (flags & kStarFlag) != 0;
}

void TLcfgShip::UpdateAnimation() {
  if (kind_ == kAirship && !Flying) {
    Pattern = 1;
    AnimationCounter = 0;
    return;
  }
  if (AnimationCounter < kMovingPatternFrames + kStandingPatternFrames) ++AnimationCounter;
  // Moving, the pattern changes when the counter reaches 12, standing when it reaches 16; pattern
  // 3 is followed by 0.
  if ((IdleFrames == 0 && AnimationCounter >= kMovingPatternFrames) ||
      (IdleFrames > 0 && AnimationCounter >= kStandingPatternFrames)) {
    Pattern = (Pattern + 1) % 4;
    AnimationCounter = 0;
  }
  // Comes after the normal step so that a jump overrides it and holds pattern 1.
  if (Jumping) {
    Pattern = 1;
    AnimationCounter = 0;
  }
}

void TLcfgShip::UpdateSelfMovement() { RunForcedRoute(); }

void TLcfgShip::TakePartyPosition(const TLcfgParty& party) {
  Updated = 1;
  MapId = party.MapId;
  SetPosition(party.X(), party.Y());
  Direction = party.Direction;
  Facing = party.Facing;
  StepRemaining = party.StepRemaining;
  UpdateAnimation();
  // A route left running would compete with the party for the vehicle's position.
  if (ForcedRouteActive) EndForcedRoute();
}

// ---- drawing

void TLcfgShip::Draw() {
  if (!Flying) {
    TLcfgCharacter::Draw();
    return;
  }
  if (!Active) return;
  int32_t x = 0;
  int32_t y = 0;
  DrawPosition(x, y);
  // Rising, the shadow darkens and the sprite climbs as the counter runs out; landing, the reverse.
  const int32_t height = LandCounter <= 0 ? kLiftFrames - RiseCounter : LandCounter;
  save_.LcfgSystem->SystemGraphic->DrawShipShadow(x - 8, y - 16, height);
  if (!SpriteName.empty()) DrawSprite(x, y - height / 16);
}

}  // namespace kestrel
