/*
 * Holds the changeable state of the map the party is on and answers questions about its squares.
 * The map file supplies size, tiles and defaults; scroll, tile substitutions, chipset and panorama
 * overrides are kept here and laid over it by the getters. EnterMap loads the file, then sets
 * scroll, panorama, chipset and event instances in that order, while LoadFromStream puts saved
 * state over instances that already exist. The square index built by IndexEvents serves the event
 * lookups and, through them, CanStep.
 */
#include "gamestate/LGD_Map.h"

#include <algorithm>

#include "database/DataBaseObj.h"
#include "gamestate/GameMath.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/SaveData.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

// Parts of a tile's passage value: the low four bits open one side each. The star flag on an upper
// tile makes the lower tile decide as well, and the shape flag on a lower tile lets IsOpenShape
// open it.
constexpr int32_t kStarFlag = 0x10;
constexpr int32_t kSidesMask = 0x0F;
constexpr int32_t kShapeFlag = 0x20;

// Lower autotile shapes whose picture leaves the square open below a star tile.
bool IsOpenShape(int32_t shape) {
  switch (shape) {
    case 20: case 21: case 22: case 23: case 33: case 34: case 35: case 36: case 37: case 42: case 43: case 45:
    case 46:
      return true;
    default:
      return false;
  }
}

// The table is indexed by the tile's offset from first: if entry 5 holds 9, tile first + 5 is
// shown as first + 9. Tiles outside the range and entries too large for it leave the tile
// unchanged.
int32_t Substituted(int32_t tile, int32_t first, const std::array<uint8_t, TLcfgMap::kSubstitutionCount>& table) {
  if (tile < first || tile >= first + TLcfgMap::kSubstitutionCount) return tile;
  const int32_t entry = table[static_cast<size_t>(tile - first)];
  return entry < TLcfgMap::kSubstitutionCount ? first + entry : tile;
}

// A coordinate on an axis of size tiles: looping, floor modulo; else as it is, held to 32 bits.
int32_t Wrapped(int64_t value, int32_t size, bool loops) {
  // Floor modulo keeps negatives on the map: -1 on a looping axis of 20 tiles gives 19.
  if (loops && size > 0) return static_cast<int32_t>(FloorMod(value, size));
  return SaturatedInt32(value);
}

// A scroll on an axis of size tiles (1/16 pixel): looping, floor modulo; else held so that the view
// of view units stays on the map.
int32_t ScrollValue(int64_t value, int32_t size, bool loops, int32_t view) {
  // A tile is 256 units, so 20 tiles are 5120 and a looping scroll of -16 becomes 5104. On a map
  // smaller than the view the upper limit would be negative; max holds it at 0, which keeps the
  // clamp range valid.
  const int64_t units = int64_t{size} * 256;
  if (loops && units > 0) return static_cast<int32_t>(FloorMod(value, units));
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max<int64_t>(0, units - view)));
}

void Identity(std::array<uint8_t, TLcfgMap::kSubstitutionCount>& table) {
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
}

}  // namespace

TLcfgMap::TLcfgMap(TLcfgSaveData& save) : Events(save), save_(save) { TLcfgMap::Initialize(); }

const TCatalogFields& TLcfgMap::Fields() const {
  using M = TLcfgMap;
  // The -1 given for EncounterSteps stands for no override, as 0 does for ChipSetOverride; the
  // getters then fall back to the map tree or the map file.
  static const TCatalogFields fields{
      field::Int<&M::ScrollX>(1),
      field::Int<&M::ScrollY>(2),
      field::Int<&M::EncounterSteps>(3, -1),
      field::Int<&M::ChipSetOverride>(5),
      field::Item<&M::eventsChunk_>(11),
      field::Fixed<&M::LowerSubstitution>(21),
      field::Fixed<&M::UpperSubstitution>(22),
      field::String<&M::PanoramaName>(32),
      field::Byte<&M::PanoramaLoopX>(33),
      field::Byte<&M::PanoramaLoopY>(34),
      field::Byte<&M::PanoramaAutoScrollX>(35),
      field::Int<&M::PanoramaSpeedX>(36),
      field::Byte<&M::PanoramaAutoScrollY>(37),
      field::Int<&M::PanoramaSpeedY>(38),
  };
  return fields;
}

void TLcfgMap::Initialize() {
  TCatalogBaseItem::Initialize();
  // A load writes saved event states into the existing instances and creates none, so clearing
  // them here would leave it nothing to fill.
  if (!loading_) Events.Clear();
  Identity(LowerSubstitution);
  Identity(UpperSubstitution);
  IndexEvents();
}

void TLcfgMap::LoadFromStream(TStream& stream) {
  loading_ = true;
  try {
    TCatalogBaseItem::LoadFromStream(stream);
  } catch (...) {
    loading_ = false;
    // The events may already have been moved by the part that was read, so the index is rebuilt
    // before the exception goes on.
    IndexEvents();
    throw;
  }
  loading_ = false;
  IndexEvents();
  const TLcfChipSet& chipSets = save_.Services.DataBase.LcfChipSet;
  // An override the database no longer has is dropped, so GetChipSetId below falls back to the
  // map's own chipset.
  if (ChipSetOverride != 0 && !chipSets.Find(ChipSetOverride)) ChipSetOverride = 0;
  ChipSet = chipSets.Find(GetChipSetId());
  if (TLcfMapTileGraphic* graphic = save_.Services.CurrentMap.ChipSetGraphic()) graphic->SetChipSet(ChipSet);
  IGameLinks& links = save_.Links();
  // The panorama is set up after the read because PanoramaSettings depends on the loaded name and
  // overrides.
  links.SetupPanorama(PanoramaSettings());
  links.LoadPanoramaPicture();
}

// A slot is the event's position in the Events catalog, and the lookups below pass it straight to
// Events.Items. After events are added or removed this has to run again, or slots would name the
// wrong event.
void TLcfgMap::IndexEvents() {
  squares_.Reset(GetWidth(), GetHeight(), Events.Count());
  for (int32_t i = 0; i < Events.Count(); ++i) {
    TLcfgEventItem& event = *Events.Items(i);
    event.squareSlot_ = i;
    squares_.Place(i, event.X(), event.Y());
  }
}

// ---- geometry

int32_t TLcfgMap::GetWidth() const { return save_.Services.CurrentMap.Width; }
int32_t TLcfgMap::GetHeight() const { return save_.Services.CurrentMap.Height; }
bool TLcfgMap::LoopsHorizontally() const { return save_.Services.CurrentMap.LoopsHorizontally(); }
bool TLcfgMap::LoopsVertically() const { return save_.Services.CurrentMap.LoopsVertically(); }

// A looping axis accepts any coordinate; the caller wraps it.
bool TLcfgMap::IsInside(int32_t x, int32_t y) const {
  return (LoopsHorizontally() || (x >= 0 && x < GetWidth())) && (LoopsVertically() || (y >= 0 && y < GetHeight()));
}

int32_t TLcfgMap::WrapX(int64_t x) const { return Wrapped(x, GetWidth(), LoopsHorizontally()); }

int32_t TLcfgMap::WrapY(int64_t y) const { return Wrapped(y, GetHeight(), LoopsVertically()); }

int32_t TLcfgMap::LowerTile(int32_t x, int32_t y) const {
  return Substituted(save_.Services.CurrentMap.LowerLayer.GetTile(x, y), kFirstLowerTile, LowerSubstitution);
}

int32_t TLcfgMap::UpperTile(int32_t x, int32_t y) const {
  return Substituted(save_.Services.CurrentMap.UpperLayer.GetTile(x, y), kFirstUpperTile, UpperSubstitution);
}

// Entries are matched by their present value, not by position, so substitutions chain: after 3 to
// 7 and then 7 to 9, both 3 and 7 show 9. A later 3 to 5 changes nothing, as no entry holds 3 any
// more.
void TLcfgMap::SubstituteTile(int32_t layer, int32_t from, int32_t to) {
  if (from < 0 || from >= kSubstitutionCount || to < 0 || to >= kSubstitutionCount) return;
  auto* table = layer == 0 ? &LowerSubstitution : layer == 1 ? &UpperSubstitution : nullptr;
  if (!table) return;
  for (uint8_t& entry : *table) {
    if (entry == from) entry = static_cast<uint8_t>(to);
  }
}

int32_t TLcfgMap::TerrainAt(int32_t x, int32_t y) const { return ChipSet ? ChipSet->GetTerrain(LowerTile(x, y)) : 0; }

const TLcfGroundItem& TLcfgMap::TerrainRecord(int32_t terrainId) const {
  // A terrain ID without a record gets this shared default, so callers always have a valid
  // reference.
  static const TLcfGroundItem kAbsent;
  const TLcfGroundItem* record = save_.Services.DataBase.LcfGround.Find(terrainId);
  return record ? *record : kAbsent;
}

// ---- scrolling

void TLcfgMap::SetScrollX(int64_t value) { ScrollX = ScrollValue(value, GetWidth(), LoopsHorizontally(), kViewWidth); }

void TLcfgMap::SetScrollY(int64_t value) { ScrollY = ScrollValue(value, GetHeight(), LoopsVertically(), kViewHeight); }

bool TLcfgMap::Scroll(TScrollDirection direction, int32_t d) {
  const int32_t oldX = ScrollX;
  const int32_t oldY = ScrollY;
  switch (direction) {
    case TScrollDirection::Right:
      // Adding in 64 bits keeps a large d from overflowing before ScrollValue wraps or clamps the
      // sum.
      SetScrollX(int64_t{ScrollX} + d);
      break;
    case TScrollDirection::Left:
      SetScrollX(int64_t{ScrollX} - d);
      break;
    case TScrollDirection::Down:
      SetScrollY(int64_t{ScrollY} + d);
      break;
    case TScrollDirection::Up:
      SetScrollY(int64_t{ScrollY} - d);
      break;
  }
  // A view held at the map's edge has not moved, so nothing is shifted with it: scrolling left
  // from 0 on a map that does not loop returns false.
  if (ScrollX == oldX && ScrollY == oldY) return false;
  save_.Links().ShiftWithMapScroll(direction, d);
  return true;
}

bool TLcfgMap::ScrollRight(int32_t d) { return Scroll(TScrollDirection::Right, d); }
bool TLcfgMap::ScrollLeft(int32_t d) { return Scroll(TScrollDirection::Left, d); }
bool TLcfgMap::ScrollDown(int32_t d) { return Scroll(TScrollDirection::Down, d); }
bool TLcfgMap::ScrollUp(int32_t d) { return Scroll(TScrollDirection::Up, d); }

// ---- overrides

int32_t TLcfgMap::GetEncounterSteps() const {
  if (EncounterSteps != -1) return EncounterSteps;
  // The map tree is searched by the party's map ID; a map without an entry there gives 0.
  const TLcfMapTreeItem* entry = save_.Services.MapTree.Find(save_.LcfgParty->MapId);
  return entry ? entry->EncounterSteps : 0;
}

int32_t TLcfgMap::GetChipSetId() const {
  return ChipSetOverride != 0 ? ChipSetOverride : save_.Services.CurrentMap.ChipSetId;
}

void TLcfgMap::SetChipSet(int32_t id) {
  const TLcfChipSet& chipSets = save_.Services.DataBase.LcfChipSet;
  // The record is looked up before anything is written, so if the lookup raises, the old chipset
  // stays in place. An ID of 0 removes the override and brings back the map's own.
  const TLcfChipSetItem* chipSet = chipSets.GetByID(id != 0 ? id : save_.Services.CurrentMap.ChipSetId);
  ChipSetOverride = id;
  ChipSet = chipSet;
  if (TLcfMapTileGraphic* graphic = save_.Services.CurrentMap.ChipSetGraphic()) graphic->SetChipSet(ChipSet);
}

TLcfChipSetGraphic& TLcfgMap::GetChipSetGraphic() const { return save_.Services.ChipSetGraphic; }
TLcfCharSetGraphic& TLcfgMap::GetCharSetGraphic() const { return save_.Services.CharSetGraphic; }

const TLcfChipSetItem& TLcfgMap::PassageTable() const {
  // Without a chipset the passage checks read a default record, so they need no null test of their
  // own.
  static const TLcfChipSetItem kDefaultChipSet;
  return ChipSet ? *ChipSet : kDefaultChipSet;
}

// ---- panorama

bool TLcfgMap::HasPanorama() const {
  // The name decides for all panorama settings: while the override name is empty, the getters
  // below take loops, scrolling and speeds from the map file, whatever the override fields hold.
  return !PanoramaName.empty() || save_.Services.CurrentMap.UsesPanorama != 0;
}

std::string TLcfgMap::GetPanoramaName() const {
  return !PanoramaName.empty() ? PanoramaName : save_.Services.CurrentMap.PanoramaName;
}

bool TLcfgMap::GetPanoramaLoopX() const {
  return (!PanoramaName.empty() ? PanoramaLoopX : save_.Services.CurrentMap.PanoramaLoopX) != 0;
}

bool TLcfgMap::GetPanoramaLoopY() const {
  return (!PanoramaName.empty() ? PanoramaLoopY : save_.Services.CurrentMap.PanoramaLoopY) != 0;
}

bool TLcfgMap::GetPanoramaAutoScrollX() const {
  return (!PanoramaName.empty() ? PanoramaAutoScrollX : save_.Services.CurrentMap.PanoramaAutoScrollX) != 0;
}

int32_t TLcfgMap::GetPanoramaSpeedX() const {
  return !PanoramaName.empty() ? PanoramaSpeedX : save_.Services.CurrentMap.PanoramaSpeedX;
}

bool TLcfgMap::GetPanoramaAutoScrollY() const {
  return (!PanoramaName.empty() ? PanoramaAutoScrollY : save_.Services.CurrentMap.PanoramaAutoScrollY) != 0;
}

int32_t TLcfgMap::GetPanoramaSpeedY() const {
  return !PanoramaName.empty() ? PanoramaSpeedY : save_.Services.CurrentMap.PanoramaSpeedY;
}

TPanoramaSetup TLcfgMap::PanoramaSettings() const {
  TPanoramaSetup setup;
  setup.Name = GetPanoramaName();
  setup.Shown = HasPanorama();
  setup.LoopX = GetPanoramaLoopX();
  setup.LoopY = GetPanoramaLoopY();
  setup.AutoScrollX = GetPanoramaAutoScrollX();
  setup.AutoScrollY = GetPanoramaAutoScrollY();
  setup.MapLoopsHorizontally = LoopsHorizontally();
  setup.MapLoopsVertically = LoopsVertically();
  setup.Transparent = false;
  setup.Follows = true;
  setup.SpeedX = GetPanoramaSpeedX();
  setup.SpeedY = GetPanoramaSpeedY();
  setup.MapWidth = GetWidth();
  setup.MapHeight = GetHeight();
  return setup;
}

void TLcfgMap::SetPanorama(const std::string& name) {
  const bool changed = name != PanoramaName;
  // The name is stored first because PanoramaSettings reads it. The setup is repeated even for an
  // unchanged name, as loops or speeds may differ, so those fields must be set before this call;
  // the picture is loaded again only for a new name. An empty name returns to the map's own
  // panorama.
  PanoramaName = name;
  IGameLinks& links = save_.Links();
  links.SetupPanorama(PanoramaSettings());
  if (changed) links.LoadPanoramaPicture();
}

// ---- characters

int32_t TLcfgMap::CharacterCount() const {
  // The extra one is the party. The count and CharacterAt must use the same vehicle test, or
  // indexes and count would disagree.
  int32_t count = Events.Count() + 1;
  IGameLinks& links = save_.Links();
  for (int32_t kind = kBoat; kind <= kAirship; ++kind) {
    const TLcfgCharacter* vehicle = links.GetVehicle(kind);
    if (vehicle && vehicle->MapId == save_.LcfgParty->MapId) ++count;
  }
  return count;
}

// Numbers the events first, then the party, then the vehicles on the party's map. With 5 events,
// 0-4 are events, 5 is the party and 6 the first such vehicle.
TLcfgCharacter* TLcfgMap::CharacterAt(int32_t i) const {
  if (i < 0) return nullptr;
  if (i < Events.Count()) return Events.Items(i);
  i -= Events.Count();
  if (i == 0) return save_.LcfgParty.get();
  IGameLinks& links = save_.Links();
  for (int32_t kind = kBoat; kind <= kAirship; ++kind) {
    TLcfgCharacter* vehicle = links.GetVehicle(kind);
    // The countdown comes last in the test, so a vehicle on another map uses up no number.
    if (vehicle && vehicle->MapId == save_.LcfgParty->MapId && --i == 0) return vehicle;
  }
  return nullptr;
}

int32_t TLcfgMap::EventIdAt(int32_t x, int32_t y) const {
  int32_t id = 0;
  for (int32_t slot = squares_.NextAt(x, y, -1); slot >= 0; slot = squares_.NextAt(x, y, slot)) {
    // Each hit replaces the one before, so of several events on a square the last one the index
    // yields is returned; 0 means none.
    id = Events.Items(slot)->ID;
  }
  return id;
}

int32_t TLcfgMap::TileEventAt(int32_t x, int32_t y, int32_t ownId) const {
  int32_t tile = 0;
  for (int32_t slot = squares_.NextAt(x, y, -1); slot >= 0; slot = squares_.NextAt(x, y, slot)) {
    const TLcfgEventItem& event = *Events.Items(slot);
    // What counts is a solid event on layer 0 that shows a tile instead of a sprite. ownId leaves
    // out the event that is asking, which would otherwise block itself.
    if (!event.EffectiveThrough && event.Layer == 0 && event.SpriteName.empty() && event.ID != ownId) {
      tile = event.UpperTileId();
    }
  }
  return tile;
}

// Tells whether a square is open on one side, or on at least one for Any. The upper tile is asked
// first: if it is closed, so is the square; if it is open without a star, the lower tile is not
// consulted. With a star, the lower tile must be open too or have an open shape.
bool TLcfgMap::CanStep(int32_t x, int32_t y, int32_t ownId, TPassageSide side) const {
  const int32_t s = static_cast<int32_t>(side);
  if (s < 0 || s > 4) return false;
  const int32_t lower = LowerTile(x, y);
  int32_t upper = UpperTile(x, y);
  const TLcfChipSetItem& chipSet = PassageTable();
  const int32_t tileEvent = TileEventAt(x, y, ownId);
  // A tile event without a star takes the place of the map's upper tile; one with a star leaves
  // that tile in charge.
  if (tileEvent > 0 && (chipSet.GetUpperPassage(tileEvent) & kStarFlag) == 0) upper = tileEvent;
  const int32_t l = chipSet.GetPassage(lower);
  const int32_t u = chipSet.GetUpperPassage(upper);
  // The remainder by 50 is the autotile shape; the test for negatives keeps it from going below
  // zero.
  const bool openShape = (l & kShapeFlag) != 0 && lower >= 0 && IsOpenShape(lower % 50);
  if (side == TPassageSide::Any) {
    if ((u & kSidesMask) == 0) return false;
    if ((u & kStarFlag) == 0) return true;
    return (l & kSidesMask) != 0 || openShape;
  }
  // For example, an upper value of 0x1F and a lower of 0x05 open bit 0 (1 & 5 is 1) but not bit 1
  // (2 & 5 is 0), unless the shape is open.
  const int32_t bit = 1 << s;
  if ((u & bit) == 0) return false;
  if ((u & kStarFlag) == 0) return true;
  return (l & bit) != 0 || openShape;
}

// ---- entering a map

void TLcfgMap::EnterMap(bool reset) {
  // Without reset the overrides and substitutions stay in force over the newly loaded file.
  if (reset) Initialize();
  TLcfgParty& party = *save_.LcfgParty;
  if (party.MapId == 0) throw Exception(kNoSuchMapText);
  TGameServices& services = save_.Services;
  TLcfMap& map = services.CurrentMap;
  map.LoadMap(party.MapId);

  if (map.GeneratorEnabled) {
    // The party's square is kept free on both layers, so that no upper block falls on it.
    map.UpperLayer.GenerateDungeon(true, map.GeneratorMode, map.GeneratorTiles, services.MapTree, map.Events,
                                   party.Y(), party.X(), services.Random);
    map.LowerLayer.GenerateDungeon(false, map.GeneratorMode, map.GeneratorTiles, services.MapTree, map.Events,
                                   party.Y(), party.X(), services.Random);
  }

  services.CharSetGraphic.Transparent = true;
  services.ChipSetGraphic.SetTransparent(true);
  IGameLinks& links = save_.Links();
  links.RefreshPartySprite();
  links.ResetPartyCamera();

  // This needs the new map's size and looping, and the camera offset as just reset. A party at x =
  // 10 gives 2560 less the offset, which SetScrollX then wraps or clamps.
  SetScrollX(int64_t{party.X()} * 256 - links.GetCameraOffsetX());
  SetScrollY(int64_t{party.Y()} * 256 - links.GetCameraOffsetY());

  links.SetupPanorama(PanoramaSettings());
  links.LoadPanoramaPicture();
  // The panorama follows the scroll once both the scroll and its own setup are in place.
  links.FollowMapScroll(ScrollX, ScrollY);

  ChipSet = services.DataBase.LcfChipSet.Find(GetChipSetId());

  // Instances point into the map's event definitions, so they are made anew after the load and
  // after the generator, which is handed the same events. Creating one by ID binds it, places it
  // and selects its page.
  Events.Clear();
  for (int32_t i = 0; i < map.Events.Count(); ++i) Events.GetOrCreate(map.Events.Items(i)->ID);
  // Comes last because the index records the squares the new instances were placed on.
  IndexEvents();
}

}  // namespace kestrel
