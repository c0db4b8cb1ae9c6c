// Loads a catalog of sample records (one field of every stored kind) from arbitrary bytes. What
// loads must save and load again; after one round (a value equal to the writer's default comes
// back as its initial value) the saved form is stable.
#include <cstdint>
#include <cstdlib>

#include "database/Catalog.h"
#include "tests/support/SampleRecord.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCatalogOf<test::TSample> catalog;
  TSpanStream input(std::span<const uint8_t>(data, size));
  try {
    catalog.LoadFromStream(input);
  } catch (const EReadError&) {
    if (catalog.Count() != 0) std::abort();
    return 0;
  }
  auto resave = [](TCatalog& from, TCatalog& to) {
    TMemoryStream bytes;
    from.SaveToStream(bytes);
    bytes.SetPosition(0);
    to.LoadFromStream(bytes);
    if (bytes.Remaining() != 0) std::abort();
    return bytes.Bytes();
  };
  TCatalogOf<test::TSample> second, third;
  resave(catalog, second);
  const auto stable = resave(second, third);
  TMemoryStream last;
  third.SaveToStream(last);
  if (last.Bytes() != stable) std::abort();
  return 0;
}
