/*
 * Maps the fields of a condition to numbered chunks and gives condition 1 special treatment at two
 * points. A reset first applies the table's defaults and then overrides four fields for ID 1; a
 * load reads the chunks first and then empties two texts for ID 1. Both steps test the ID, so it
 * has to be in place before either runs; the constructor hands it to the base class before calling
 * Initialize().
 */
#include "database/LD_Status.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfStatusItem::Fields() const {
  using T = TLcfStatusItem;
  // A second argument is the default that a reset gives the field, such as 50 for Priority; it
  // replaces the 0 of the member initializer.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::Fixed<&T::Field2>(2),
      field::Int<&T::Field3>(3, 6),
      field::Int<&T::Priority>(4, 50),
      field::Fixed<&T::Restriction>(5),
      field::Int<&T::Field11>(11, 100),
      field::Int<&T::Field12>(12, 80),
      field::Int<&T::Field13>(13, 60),
      field::Int<&T::Field14>(14, 30),
      field::Int<&T::Field15>(15),
      field::Int<&T::Field21>(21),
      field::Int<&T::Field22>(22),
      field::Int<&T::Field23>(23),
      field::Int<&T::Field30>(30),
      field::Byte<&T::Field31>(31),
      field::Byte<&T::Field32>(32),
      field::Byte<&T::Field33>(33),
      field::Byte<&T::Field34>(34),
      field::Int<&T::Field35>(35, 100),
      field::Byte<&T::AvoidAttacks>(36),
      field::Byte<&T::ReflectSkills>(37),
      field::Byte<&T::LockEquipment>(38),
      field::Int<&T::BattlerPose>(39, 6),
      field::Byte<&T::Field41>(41),
      field::Int<&T::Field42>(42),
      field::Byte<&T::Field43>(43),
      field::Int<&T::Field44>(44),
      field::Int<&T::Field45>(45),
      field::Int<&T::Field46>(46),
      field::String<&T::Field51>(51),
      field::String<&T::Field52>(52),
      field::String<&T::Field53>(53),
      field::String<&T::Field54>(54),
      field::String<&T::Field55>(55),
      field::Int<&T::Field61>(61),
      field::Int<&T::Field62>(62),
      field::Int<&T::Field63>(63),
      field::Int<&T::Field64>(64),
      field::Int<&T::Field65>(65),
      field::Int<&T::Field66>(66),
      field::Int<&T::Field67>(67),
      field::Int<&T::Field68>(68),
  };
  return fields;
}

void TLcfStatusItem::Initialize() {
  TCatalogItem::Initialize();
  // These assignments must follow the base reset, which would otherwise put the table's defaults
  // back, for example Priority 50 instead of 100.
  if (ID == 1) {
    Field2 = 1;
    Field3 = 5;
    Priority = 100;
    Restriction = 1;
  }
}

void TLcfStatusItem::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  // Clearing before the load would have no effect on a file that contains chunks 53 and 54, since
  // the load would fill the texts again.
  if (ID == 1) {
    Field53.clear();
    Field54.clear();
  }
}

TLcfStatusItem* TLcfStatus::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a condition that does not exist.");
}

}  // namespace kestrel
