/*
 * Ties the stored fields of map tree entries, encounters and start positions to their members, and
 * loads and searches the tree. Each Fields table is built at its first use and then shared by the
 * objects of its class. Load cleans up after the old entries, opens the tree file and hands it to
 * LoadTreeFromStream, which reads the entries before the display order because the order is
 * checked against them. FindUp climbs from one entry through its parents, so a caller can find the
 * nearest one that meets a condition.
 */
#include "database/LD_MapTree.h"

#include "database/CatalogLookup.h"
#include "database/DataFileHeader.h"
#include "database/Folders.h"
#include "database/LD_Map.h"
#include "database/StreamUtils.h"

namespace kestrel {

namespace {
const char* const kNoMap = "Event script referenced a map that does not exist.";
}

const TCatalogFields& TLcfEncountItem::Fields() const {
  // The initial value 1 and the value left out on writing, 0, are separate arguments here and must
  // stay separate.
  static const TCatalogFields fields{
      field::Int<&TLcfEncountItem::MonsterGroupId>(1, 1, 0),
  };
  return fields;
}

const TCatalogFields& TLcfMapTreeItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfMapTreeItem::Name>(1),
      field::Int<&TLcfMapTreeItem::ParentId>(2),
      field::Int<&TLcfMapTreeItem::Depth>(3),
      field::Fixed<&TLcfMapTreeItem::Type>(4),
      field::Int<&TLcfMapTreeItem::ViewX>(5),
      field::Int<&TLcfMapTreeItem::ViewY>(6),
      field::Byte<&TLcfMapTreeItem::Expanded>(7),
      field::Fixed<&TLcfMapTreeItem::MusicSetting>(11),
      field::Item<&TLcfMapTreeItem::Music>(12),
      field::Fixed<&TLcfMapTreeItem::BattleBackSetting>(21),
      field::String<&TLcfMapTreeItem::BattleBackName>(22),
      field::Fixed<&TLcfMapTreeItem::TeleportSetting>(31),
      field::Fixed<&TLcfMapTreeItem::EscapeSetting>(32),
      field::Fixed<&TLcfMapTreeItem::SaveSetting>(33),
      field::Catalog<&TLcfMapTreeItem::Encounters>(41),
      field::Int<&TLcfMapTreeItem::EncounterSteps>(44, 25),
      field::Fixed<&TLcfMapTreeItem::AreaRect>(51),
  };
  return fields;
}

const TCatalogFields& TLcfMapStartPosition::Fields() const {
  static const TCatalogFields fields{
      field::Int<&TLcfMapStartPosition::PartyMapID>(1),    field::Int<&TLcfMapStartPosition::PartyX>(2),
      field::Int<&TLcfMapStartPosition::PartyY>(3),        field::Int<&TLcfMapStartPosition::BoatMapID>(11),
      field::Int<&TLcfMapStartPosition::BoatX>(12),        field::Int<&TLcfMapStartPosition::BoatY>(13),
      field::Int<&TLcfMapStartPosition::ShipMapID>(21),    field::Int<&TLcfMapStartPosition::ShipX>(22),
      field::Int<&TLcfMapStartPosition::ShipY>(23),        field::Int<&TLcfMapStartPosition::AirshipMapID>(31),
      field::Int<&TLcfMapStartPosition::AirshipX>(32),     field::Int<&TLcfMapStartPosition::AirshipY>(33),
  };
  return fields;
}

int32_t TLcfMapStartPosition::GetMapID(int32_t type) const {
  switch (type) {
    case 0: return PartyMapID;
    case 1: return BoatMapID;
    case 2: return ShipMapID;
    case 3: return AirshipMapID;
    default: return 0;
  }
}

// A 0 can also be an ordinary coordinate, so ask GetMapID whether the start position exists before
// using X or Y.
int32_t TLcfMapStartPosition::GetX(int32_t type) const {
  switch (type) {
    case 0: return PartyX;
    case 1: return BoatX;
    case 2: return ShipX;
    case 3: return AirshipX;
    default: return 0;
  }
}

int32_t TLcfMapStartPosition::GetY(int32_t type) const {
  switch (type) {
    case 0: return PartyY;
    case 1: return BoatY;
    case 2: return ShipY;
    case 3: return AirshipY;
    default: return 0;
  }
}

TLcfMapTreeItem* TLcfMapTree::GetByIndex(int32_t index) const { return ItemOrRaise(*this, index, kNoMap); }

TLcfMapTreeItem* TLcfMapTree::GetByID(int32_t id) const { return FindOrRaise(*this, id, kNoMap); }

void TLcfMapTree::Load() {
  TempCopies.clear();
  // This map object serves only to reach DeleteTempCopy. The loop must run before loading, as it
  // needs the IDs of the old entries, and it covers each of them whatever its TempCopy says.
  TLcfMap scratch(0);
  for (int32_t i = 0; i < Count(); ++i) {
    TLcfMapTreeItem* entry = Items(i);
    scratch.DeleteTempCopy(entry->ID);
    entry->TempCopy = 0;
  }
  TMemoryStream file;
  file.LoadFromFile(TFolderUnit::GetFiles().Resolve(GameFolder + "Kestrel.lmt"));
  LoadTreeFromStream(file);
}

void TLcfMapTree::LoadTreeFromStream(TStream& stream) {
  TempCopies.clear();
  ReadDataFileHeader(stream, kMapTreeHeader);
  TCatalog::LoadFromStream(stream);
  TreeOrder.clear();
  const int32_t count = ReadVarLength(stream);  // each ID takes at least one byte
  TreeOrder.reserve(static_cast<size_t>(count));
  // Going through GetByID instead of storing the number directly makes an ID without an entry
  // raise here, not later when the order is used.
  for (int32_t i = 0; i < count; ++i) TreeOrder.push_back(GetByID(ReadVarInt(stream))->ID);
  ActiveMapId = ReadVarInt(stream);
  // Reset first, so that a position the stream does not supply cannot keep its value from an
  // earlier load.
  StartPosition.Initialize();
  StartPosition.LoadFromStream(stream);
}

const TLcfMapTreeItem* TLcfMapTree::FindUp(int32_t mapId,
                                           const std::function<bool(const TLcfMapTreeItem&)>& accept) const {
  const TLcfMapTreeItem* entry = Find(mapId);
  // With 3 entries in the tree and maps 5 and 6 naming each other as parent, accept sees 5, 6 and
  // 5 again, then the walk stops.
  for (int32_t steps = 0; entry && steps < Count(); ++steps) {
    if (accept(*entry)) return entry;
    // Tested after accept, so the root entry itself is still offered.
    if (entry->Type == TLcfMapTreeItem::kRoot || entry->ID == 0) break;
    entry = Find(entry->ParentId);
  }
  return nullptr;
}

}  // namespace kestrel
