#pragma once
// The names of the game's variables; their number is the number of variables the game declares.
#include <cstdint>

#include "database/Catalog.h"

namespace kestrel {

class TLcfVariableItem : public TCatalogItem {
public:
  explicit TLcfVariableItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
};

class TLcfVariable : public TCatalogOf<TLcfVariableItem> {
public:
  // Raises "Event script referenced a variable that does not exist.".
  TLcfVariableItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
