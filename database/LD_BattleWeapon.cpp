/*
 * Describes two kinds of record to the catalog code: the battler animation data of items and
 * skills, found by ID, and the weapon animations of a battler set, found by list position.
 */
#include "database/LD_BattleWeapon.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfCBADataItem::Fields() const {
  // The numbers start at 2 and skip 10 and 11. They are the chunk numbers of the stored data, so
  // closing the gaps would change what existing files mean. The inherited Name has no entry here.
  static const TCatalogFields fields{
      field::Int<&TLcfCBADataItem::Field2>(2),      field::Int<&TLcfCBADataItem::Field3>(3),
      field::Int<&TLcfCBADataItem::Field4>(4),      field::Int<&TLcfCBADataItem::Field5>(5),
      field::Int<&TLcfCBADataItem::Field6>(6),      field::Int<&TLcfCBADataItem::Field7>(7),
      field::Byte<&TLcfCBADataItem::Field8>(8),     field::Int<&TLcfCBADataItem::Field9>(9),
      field::Int<&TLcfCBADataItem::Field12>(12),    field::Int<&TLcfCBADataItem::Field13>(13, 1),
      field::Int<&TLcfCBADataItem::Field14>(14, 3),
  };
  return fields;
}

TLcfCBADataItem* TLcfCBAData::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a battle animation that does not exist.");
}

const TCatalogFields& TLcfCBAWeaponItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfCBAWeaponItem::Name>(1),
      field::String<&TLcfCBAWeaponItem::Graphic>(2),
      field::Int<&TLcfCBAWeaponItem::Index>(3),
  };
  return fields;
}

TLcfCBAWeaponItem* TLcfCBAWeapon::GetByIndex(int32_t index) const {
  // The index is a position in the list, not an ID, so it starts at 0.
  return ItemOrRaise(*this, index, "Event script referenced a weapon animation that does not exist.");
}

}  // namespace kestrel
