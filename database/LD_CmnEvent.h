#pragma once
// Common events: scripts not tied to a map, started by a trigger or called by ID.
#include <cstdint>

#include "database/Catalog.h"
#include "database/LD_EventPageBase.h"

namespace kestrel {

class TLcfCommonEventItem : public TLcfBaseEventPageItem {
public:
  explicit TLcfCommonEventItem(int32_t id = 0) : TLcfBaseEventPageItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  uint8_t Trigger = 0;    // 11: 3 auto-start, 4 parallel, 5 only when called
  uint8_t HasSwitch = 0;  // 12: the trigger also needs switch SwitchID on
  int32_t SwitchID = 0;   // 13
};

class TLcfCommonEvent : public TCatalogOf<TLcfCommonEventItem> {
public:
  // Raise "Event script referenced a common event that does not exist.".
  TLcfCommonEventItem* GetByIndex(int32_t index) const;
  TLcfCommonEventItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
