#pragma once
// Attributes (elements and weapon kinds) with their damage rates by resistance rank.
#include <cstdint>

#include "database/Catalog.h"

namespace kestrel {

class TLcfAttribItem : public TCatalogItem {
public:
  explicit TLcfAttribItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  // Percentage for a resistance rank 0-4; 0 for any other rank.
  int32_t GetRate(int32_t rank) const;

  uint8_t Type = 0;   // 2
  int32_t Rate0 = 0;  // 11
  int32_t Rate1 = 0;  // 12
  int32_t Rate2 = 0;  // 13
  int32_t Rate3 = 0;  // 14
  int32_t Rate4 = 0;  // 15
};

class TLcfAttrib : public TCatalogOf<TLcfAttribItem> {
public:
  TLcfAttribItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
