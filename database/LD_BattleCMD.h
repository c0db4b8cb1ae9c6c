/*
 * Adds a type to the common catalog item and gives the command list two lookups that raise an
 * error for a missing command.
 */
#pragma once
// Battle commands of the battle layout.
#include <cstdint>

#include "database/Catalog.h"

namespace kestrel {

class TLcfBattleCMDItem : public TCatalogItem {
public:
  explicit TLcfBattleCMDItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Type = 0;  // 2
};

class TLcfBattleCMD : public TCatalogOf<TLcfBattleCMDItem> {
public:
  TLcfBattleCMDItem* GetByIndex(int32_t index) const;
  TLcfBattleCMDItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
