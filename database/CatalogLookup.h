#pragma once
// Lookups that raise: the item of a catalog by ID (Find) or by 0-based index (Items), or an
// Exception with the catalog's own message when there is none. Never nullptr.
#include <cstdint>

#include "platform/Exception.h"

namespace kestrel {

template <class Catalog>
auto* FindOrRaise(const Catalog& catalog, int32_t id, const char* message) {
  auto* item = catalog.Find(id);
  if (!item) throw Exception(message);
  return item;
}

template <class Catalog>
auto* ItemOrRaise(const Catalog& catalog, int32_t index, const char* message) {
  auto* item = catalog.Items(index);
  if (!item) throw Exception(message);
  return item;
}

}  // namespace kestrel
