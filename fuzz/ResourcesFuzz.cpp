// Program files and resource tables: the reader never fails, and every resource it lists reads
// back within the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::vector<uint8_t> bytes(data, data + size);
  const ElfResources resources = ElfResources::FromImage(bytes);
  for (const ResourceEntry& entry : resources.Entries()) {
    const auto block = resources.Find(entry.Type, entry.Name);
    if (!block || block->size() > size) std::abort();
  }
  // The same bytes as a bare section.
  TSpanStream section(bytes);
  if (const auto entries = ReadResourceTable(section)) {
    for (const ResourceEntry& entry : *entries) {
      if (entry.Offset > size || entry.Length > size - entry.Offset) std::abort();
    }
  }
  return 0;
}
