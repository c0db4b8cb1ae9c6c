/*
 * Describes a battle command as a name and a type, and finds commands by list position or by ID.
 * Both lookups share one message, so the error text does not tell which of them failed.
 */
#include "database/LD_BattleCMD.h"

#include "database/CatalogLookup.h"

namespace kestrel {

namespace {
constexpr const char* kMissing = "Event script referenced a battle command that does not exist.";
}

const TCatalogFields& TLcfBattleCMDItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfBattleCMDItem::Name>(1, field::kAlwaysWrite),
      field::Int<&TLcfBattleCMDItem::Type>(2),
  };
  return fields;
}

TLcfBattleCMDItem* TLcfBattleCMD::GetByIndex(int32_t index) const { return ItemOrRaise(*this, index, kMissing); }

TLcfBattleCMDItem* TLcfBattleCMD::GetByID(int32_t id) const { return FindOrRaise(*this, id, kMissing); }

}  // namespace kestrel
