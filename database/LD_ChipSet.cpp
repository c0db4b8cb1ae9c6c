/*
 * Holds the terrain and passability tables of a tileset and answers lookups by tile ID. Initialize
 * fills the tables with starting values, and the IsDefault tests compare against the same
 * constants, so both must change together or a table would be saved or left out wrongly. A lookup
 * first turns the tile ID into its group, then reads that group's entry.
 */
#include "database/LD_ChipSet.h"

#include <algorithm>

#include "database/CatalogLookup.h"

namespace kestrel {

namespace {

constexpr uint16_t kDefaultTerrain = 1;
constexpr uint8_t kDefaultPassage = 15;
constexpr uint8_t kDefaultUpperPassage0 = 31;

template <class Table>
int32_t EntryOrZero(const Table& table, int32_t index) {
  // The index is tested while still signed, so a negative group gives 0 instead of wrapping to a
  // huge size_t.
  if (index < 0 || index >= static_cast<int32_t>(table.size())) return 0;
  return table[static_cast<size_t>(index)];
}

}  // namespace

const TCatalogFields& TLcfChipSetItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfChipSetItem::Name>(1),
      field::String<&TLcfChipSetItem::Graphic>(2),
      field::Fixed<&TLcfChipSetItem::TerrainIDs>(3).OmitIf<&TLcfChipSetItem::TerrainIsDefault>(),
      field::Fixed<&TLcfChipSetItem::LowerPassage>(4).OmitIf<&TLcfChipSetItem::LowerPassageIsDefault>(),
      field::Fixed<&TLcfChipSetItem::UpperPassage>(5).OmitIf<&TLcfChipSetItem::UpperPassageIsDefault>(),
      field::Int<&TLcfChipSetItem::Field11>(11),
      field::Int<&TLcfChipSetItem::Field12>(12),
  };
  return fields;
}

void TLcfChipSetItem::Initialize() {
  TCatalogItem::Initialize();
  TerrainIDs.fill(kDefaultTerrain);
  LowerPassage.fill(kDefaultPassage);
  UpperPassage.fill(kDefaultPassage);
  // Must follow the fill, which has just set entry 0 to 15 like the others.
  UpperPassage[0] = kDefaultUpperPassage0;
}

bool TLcfChipSetItem::TerrainIsDefault() const {
  return std::all_of(TerrainIDs.begin(), TerrainIDs.end(), [](uint16_t t) { return t == kDefaultTerrain; });
}

bool TLcfChipSetItem::LowerPassageIsDefault() const {
  return std::all_of(LowerPassage.begin(), LowerPassage.end(), [](uint8_t p) { return p == kDefaultPassage; });
}

bool TLcfChipSetItem::UpperPassageIsDefault() const {
  // Entry 0 starts at 31, not 15, so including it would make a freshly initialised table fail the
  // test.
  return std::all_of(UpperPassage.begin() + 1, UpperPassage.end(), [](uint8_t p) { return p == kDefaultPassage; });
}

int32_t TLcfChipSetItem::GetTerrain(int32_t tileId) const { return EntryOrZero(TerrainIDs, TileGroup(tileId)); }

int32_t TLcfChipSetItem::GetPassage(int32_t tileId) const { return EntryOrZero(LowerPassage, TileGroup(tileId)); }

int32_t TLcfChipSetItem::GetUpperPassage(int32_t tileId) const { return EntryOrZero(UpperPassage, TileGroup(tileId)); }

TLcfChipSetItem* TLcfChipSet::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a tileset that does not exist.");
}

}  // namespace kestrel
