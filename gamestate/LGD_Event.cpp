#include "gamestate/LGD_Event.h"

#include <memory>

#include "gamestate/SaveData.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

constexpr const char* kNoSuchEventText = "Event script referenced an event that does not exist.";

}  // namespace

TLcfgEventItem::TLcfgEventItem(TLcfgSaveData& save, int32_t id) : TLcfgCharacter(save, id) {
  TLcfgEventItem::Initialize();
}

void TLcfgEventItem::Initialize() {
  TLcfgCharacter::Initialize();
  const TLcfMap& map = save_.Services.CurrentMap;
  MapEvent = map.Events.Find(ID);
  MapId = map.ID;
  if (MapEvent) SetPosition(MapEvent->X, MapEvent->Y);
}

void TLcfgEventItem::UpdateSelfMovement() { RunForcedRoute(); }

TLcfgEvent::TLcfgEvent(TLcfgSaveData& save)
    : TCatalogOf<TLcfgEventItem>([&save](int32_t id) { return std::make_unique<TLcfgEventItem>(save, id); }) {}

TLcfgEventItem* TLcfgEvent::GetItem(int32_t index) const {
  if (TLcfgEventItem* item = Items(index)) return item;
  throw Exception(kNoSuchEventText);
}

TLcfgEventItem* TLcfgEvent::GetEvent(int32_t id) const {
  if (TLcfgEventItem* item = Find(id)) return item;
  throw Exception(kNoSuchEventText);
}

}  // namespace kestrel
