/*
 * Ties the members of the battle layout record to their chunk numbers and sets up its starting
 * state. The constructor runs Initialize, so a new record already holds a command.
 */
#include "database/LD_Battle.h"

namespace kestrel {

const TCatalogFields& TLcfBattle::Fields() const {
  using T = TLcfBattle;
  static const TCatalogFields fields{
      field::Int<&T::AutoPlacement>(2), field::Int<&T::Field15>(4),     field::Int<&T::Field6>(6),
      field::Int<&T::Field7>(7),        field::Byte<&T::Field9>(9, 1),  field::Catalog<&T::Commands>(10),
      field::Int<&T::Field15>(15),      field::Int<&T::Field16>(16, 1), field::Int<&T::Field20>(20),
      field::Byte<&T::Field24>(24),     field::Byte<&T::Field25>(25),   field::Int<&T::Field26>(26, 1),
      field::Int<&T::Field27>(27),      field::Int<&T::Field28>(28),    field::Int<&T::Field29>(29),
  };
  return fields;
}

void TLcfBattle::Initialize() {
  TCatalogBaseItem::Initialize();
  // Follows the base call, so the list ends with one command whatever the base left.
  Commands.Reset(1);
}

}  // namespace kestrel
