/*
 * Describes the nested records of a battle animation to the catalog code and looks animations up.
 * Each Fields method ties chunk numbers to members, and the catalog entries lead from an animation
 * to its timings and frames, and from a frame to its cells.
 */
#include "database/LD_Animation.h"

#include "database/CatalogLookup.h"

namespace kestrel {

namespace {
constexpr const char* kMissing = "Event script referenced a battle animation that does not exist.";
}

const TCatalogFields& TLcfAnimationTimingItem::Fields() const {
  using T = TLcfAnimationTimingItem;
  // Built on the first call and shared by every timing record, since it names members and holds no
  // values of one object. The class initialises the flash members to 0 while this table carries 31
  // for them, so the two places have to be read together.
  static const TCatalogFields fields{
      field::Int<&T::Frame>(1),
      field::Item<&T::Sound>(2),
      field::Fixed<&T::FlashScope>(3),
      field::Int<&T::FlashRed>(4, 31),
      field::Int<&T::FlashGreen>(5, 31),
      field::Int<&T::FlashBlue>(6, 31),
      field::Int<&T::FlashStrength>(7, 31),
      field::Int<&T::Field8>(8),
  };
  return fields;
}

const TCatalogFields& TLcfAnimationCellItem::Fields() const {
  using T = TLcfAnimationCellItem;
  static const TCatalogFields fields{
      field::Byte<&T::Visible>(1, 1), field::Int<&T::Pattern>(2),     field::Int<&T::X>(3),
      field::Int<&T::Y>(4),           field::Int<&T::Zoom>(5, 100),   field::Int<&T::Field6>(6, 100),
      field::Int<&T::Field7>(7, 100), field::Int<&T::Field8>(8, 100), field::Int<&T::Field9>(9, 100),
      field::Int<&T::Field10>(10),
  };
  return fields;
}

const TCatalogFields& TLcfAnimationPatternItem::Fields() const {
  static const TCatalogFields fields{
      field::Catalog<&TLcfAnimationPatternItem::Cells>(1),
  };
  return fields;
}

const TCatalogFields& TLcfAnimationItem::Fields() const {
  using T = TLcfAnimationItem;
  static const TCatalogFields fields{
      field::String<&T::Name>(1),     field::String<&T::Graphic>(2), field::Byte<&T::Field3>(3),
      field::Catalog<&T::Timings>(6), field::Fixed<&T::Field9>(9),   field::Fixed<&T::Field10>(10),
      field::Catalog<&T::Frames>(12),
  };
  return fields;
}

void TLcfAnimationItem::Initialize() {
  TCatalogItem::Initialize();
  // Set after the base call, so a new animation ends up with 2 here whatever the base did.
  Field10 = 2;
}

TLcfAnimationItem* TLcfAnimation::GetByIndex(int32_t index) const { return ItemOrRaise(*this, index, kMissing); }

TLcfAnimationItem* TLcfAnimation::GetByID(int32_t id) const { return FindOrRaise(*this, id, kMissing); }

}  // namespace kestrel
