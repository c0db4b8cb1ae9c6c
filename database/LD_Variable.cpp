/*
 * Stores a variable as just its name in chunk 1 and finds variables by ID, throwing instead of
 * returning null.
 */
#include "database/LD_Variable.h"

#include "platform/Exception.h"

namespace kestrel {

const TCatalogFields& TLcfVariableItem::Fields() const {
  static const TCatalogFields fields{field::String<&TLcfVariableItem::Name>(1)};
  return fields;
}

TLcfVariableItem* TLcfVariable::GetByID(int32_t id) const {
  if (auto* item = Find(id)) return item;
  throw Exception("Event script referenced a variable that does not exist.");
}

}  // namespace kestrel
