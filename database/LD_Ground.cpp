/*
 * Ties the terrain record's members to numbered stored fields for the shared catalog code, and
 * finds terrain by ID for callers that need it to exist.
 */
#include "database/LD_Ground.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfGroundItem::Fields() const {
  using T = TLcfGroundItem;
  // Built on the first call and shared by all terrain items, so it holds member pointers and no
  // item's values. A second argument is the field's initial value: the zeros in the class give way
  // to 100 for Field3 and 392 for Field47.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),       field::Int<&T::StepDamage>(2),      field::Int<&T::Field3>(3, 100),
      field::String<&T::Field4>(4),     field::Byte<&T::Field5>(5),         field::Byte<&T::Field6>(6),
      field::Byte<&T::Field7>(7, 1),    field::Byte<&T::Field9>(9, 1),      field::Fixed<&T::Field11>(11),
      field::Item<&T::StepSound>(15),   field::Byte<&T::Field16>(16),       field::Int<&T::Field17>(17),
      field::String<&T::Field21>(21),   field::Byte<&T::Field22>(22),       field::Byte<&T::Field23>(23),
      field::Int<&T::Field24>(24),      field::Int<&T::Field25>(25),        field::Byte<&T::Field30>(30),
      field::String<&T::Field31>(31),   field::Byte<&T::Field32>(32),       field::Byte<&T::Field33>(33),
      field::Int<&T::Field34>(34),      field::Int<&T::Field35>(35),        field::Int<&T::Field40>(40),
      field::Int<&T::Field41>(41, 15),  field::Int<&T::Field42>(42, 10),    field::Int<&T::Field43>(43, 10),
      field::Int<&T::Field44>(44, 5),   field::Int<&T::Field45>(45),        field::Int<&T::Field46>(46, 120),
      field::Int<&T::Field47>(47, 392), field::Int<&T::Field48>(48, 16000),
  };
  return fields;
}

TLcfGroundItem* TLcfGround::GetByID(int32_t id) const {
  // An unknown ID raises with this text, so callers need no nullptr test.
  return FindOrRaise(*this, id, "Event script referenced terrain that does not exist.");
}

}  // namespace kestrel
