/*
 * Maps an attribute's type and five rates to chunks 2 and 11 to 15, and picks a rate by resistance
 * rank.
 */
#include "database/LD_Attrib.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfAttribItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfAttribItem::Name>(1),     field::Fixed<&TLcfAttribItem::Type>(2),
      field::Int<&TLcfAttribItem::Rate0>(11, 300), field::Int<&TLcfAttribItem::Rate1>(12, 200),
      field::Int<&TLcfAttribItem::Rate2>(13, 100), field::Int<&TLcfAttribItem::Rate3>(14, 50),
      field::Int<&TLcfAttribItem::Rate4>(15, 0),
  };
  return fields;
}

int32_t TLcfAttribItem::GetRate(int32_t rank) const {
  switch (rank) {
    case 0:
      return Rate0;
    case 1:
      return Rate1;
    case 2:
      return Rate2;
    case 3:
      return Rate3;
    case 4:
      return Rate4;
    default:
      // A bad rank raises nothing, unlike a bad ID in GetByID, and the caller cannot tell this 0
      // from a stored rate of 0.
      return 0;
  }
}

TLcfAttribItem* TLcfAttrib::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced an attribute that does not exist.");
}

}  // namespace kestrel
