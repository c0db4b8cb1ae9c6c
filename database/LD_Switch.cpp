/*
 * Stores a switch as just its name in chunk 1 and finds switches by ID, throwing instead of
 * returning null.
 */
#include "database/LD_Switch.h"

#include "platform/Exception.h"

namespace kestrel {

const TCatalogFields& TLcfSwitchItem::Fields() const {
  static const TCatalogFields fields{field::String<&TLcfSwitchItem::Name>(1)};
  return fields;
}

TLcfSwitchItem* TLcfSwitch::GetByID(int32_t id) const {
  if (auto* item = Find(id)) return item;
  throw Exception("Event script referenced a switch that does not exist.");
}

}  // namespace kestrel
