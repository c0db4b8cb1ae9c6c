#pragma once
// The live instances of the current map's events: one map character per map event, bound to its
// definition in the map file. The instances stand and move; their pages and own interpreters come
// with the events' behaviour.
#include <cstdint>

#include "database/Catalog.h"
#include "database/LD_Event.h"
#include "gamestate/LGD_Character.h"

namespace kestrel {

class TLcfgEventItem : public TLcfgCharacter {
public:
  TLcfgEventItem(TLcfgSaveData& save, int32_t id);

  // The character's initial values, bound to the current map's event of the same ID, on its square
  // (no event of that ID: unbound, at 0, 0, until its pages decide what to do with it).
  void Initialize() override;
  // The forced route.
  void UpdateSelfMovement() override;

  const TLcfEventItem* MapEvent = nullptr;
};

class TLcfgEvent : public TCatalogOf<TLcfgEventItem> {
public:
  explicit TLcfgEvent(TLcfgSaveData& save);

  // Raise "Event script referenced an event that does not exist.".
  TLcfgEventItem* GetItem(int32_t index) const;
  TLcfgEventItem* GetEvent(int32_t id) const;
};

}  // namespace kestrel
