#pragma once
// The names of the game's switches; their number is the number of switches the game declares.
#include <cstdint>

#include "database/Catalog.h"

namespace kestrel {

class TLcfSwitchItem : public TCatalogItem {
public:
  explicit TLcfSwitchItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
};

class TLcfSwitch : public TCatalogOf<TLcfSwitchItem> {
public:
  // Raises "Event script referenced a switch that does not exist.".
  TLcfSwitchItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
