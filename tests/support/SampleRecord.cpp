/*
 * Supplies the field tables that tie the members of two sample records to their ids, defaults and
 * rules for omission.
 */
#include "tests/support/SampleRecord.h"

namespace kestrel::test {

// The table is built once, on the first call, and shared by all leaves.
const TCatalogFields& TLeaf::Fields() const {
  static const TCatalogFields fields{
      field::Int<&TLeaf::Value>(1),
      field::String<&TLeaf::Name>(2),
  };
  return fields;
}

// Listed out of order on purpose: the writer sorts by id.
const TCatalogFields& TSample::Fields() const {
  static const TCatalogFields fields{
      field::Int<&TSample::Hidden>(1000),
      field::Int<&TSample::A>(1, 1),
      field::Int<&TSample::B>(2, 2, 1),
      field::String<&TSample::Label>(3, field::kAlwaysWrite, "(OFF)"),
      field::Byte<&TSample::Flag>(4),
      field::Double<&TSample::Ratio>(5),
      field::Fixed<&TSample::Words>(6).OmitIf<&TSample::WordsAreDefault>(),
      field::Int<&TSample::ListCount>(7),
      field::Block<&TSample::List, &TSample::ListCount>(8),
      field::Catalog<&TSample::Children>(9),
      field::Item<&TSample::Child>(10),
      field::Int<&TSample::Small>(11),
      field::String<&TSample::Name>(12),
  };
  return fields;
}

// The field entry for Words names no initial value, so the sevens are set here. WordsAreDefault
// therefore holds on a fresh record, and the block is omitted until a word changes.
void TSample::Initialize() {
  TCatalogItem::Initialize();
  Words = {7, 7};
}

}  // namespace kestrel::test
