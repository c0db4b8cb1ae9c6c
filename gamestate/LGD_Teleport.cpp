/*
 * Keeps the teleport destinations as catalog entries keyed by map ID, with entry 0 reserved for
 * the escape point. Construction, resetting and loading all end by making sure entry 0 exists,
 * which GetEscapePoint relies on. An entry carries out its own teleport through the save data it
 * was created with, so that save data must outlive it.
 */
#include "gamestate/LGD_Teleport.h"

#include <memory>

#include "database/LD_MapTree.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

TLcfgTeleportItem::TLcfgTeleportItem(TLcfgSaveData& save, int32_t id) : TCatalogItem(id), save_(save) {
  TLcfgTeleportItem::Initialize();
}

const TCatalogFields& TLcfgTeleportItem::Fields() const {
  using T = TLcfgTeleportItem;
  static const TCatalogFields fields{
      field::Int<&T::TargetMapId>(1), field::Int<&T::TargetX>(2),  field::Int<&T::TargetY>(3),
      field::Byte<&T::SetsSwitch>(4), field::Int<&T::SwitchId>(5),
  };
  return fields;
}

void TLcfgTeleportItem::TeleportParty() {
  TLcfgParty& party = *save_.LcfgParty;
  party.LeaveVehicle();
  int32_t mapId = TargetMapId;
  const TLcfMapTreeItem* entry = save_.Services.MapTree.Find(mapId);
  // Only an area is swapped for its parent; an ID that the tree doesn't hold is passed on as it
  // is.
  if (entry && entry->Type == TLcfMapTreeItem::kArea) mapId = entry->ParentId;
  party.MoveTo(mapId, TargetX, TargetY);
  party.Direction = drDown;
  party.Facing = drDown;
  if (SetsSwitch) save_.LcfgSystem->SetSwitch(SwitchId, 1);
  save_.Links().RefreshEventPages();
}

TLcfgTeleport::TLcfgTeleport(TLcfgSaveData& save)
    : TCatalogOf<TLcfgTeleportItem>([&save](int32_t id) { return std::make_unique<TLcfgTeleportItem>(save, id); }) {
  Reset();
}

void TLcfgTeleport::Reset() {
  Clear();
  GetOrCreate(0);
}

void TLcfgTeleport::LoadFromStream(TStream& stream) {
  try {
    TCatalog::LoadFromStream(stream);
  } catch (...) {
    // A stream that fails midway may leave part of a list behind, so the list goes back to the
    // lone escape point before the caller sees the exception.
    Reset();
    throw;
  }
  // Entries below the escape point would stand before it.
  while (Count() > 0 && Items(0)->ID < 0) Remove(Items(0)->ID);
  GetOrCreate(0);
}

void TLcfgTeleport::AddTarget(int32_t mapId, int32_t x, int32_t y, bool setsSwitch, int32_t switchId) {
  if (mapId < 1) return;
  TLcfgTeleportItem& entry = *GetOrCreate(mapId);
  entry.TargetMapId = mapId;
  entry.TargetX = x;
  entry.TargetY = y;
  entry.SetsSwitch = setsSwitch ? 1 : 0;
  entry.SwitchId = switchId;
}

void TLcfgTeleport::RemoveTarget(int32_t mapId) {
  if (mapId >= 1) Remove(mapId);
}

}  // namespace kestrel
