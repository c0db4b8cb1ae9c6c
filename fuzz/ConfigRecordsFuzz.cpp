// Configuration blocks: damaged blocks are refused cleanly; every entry of an accepted one lies
// inside the block. The first byte, when it is below 16, is the length of a path read from the next
// bytes (the rest is the block).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "tools/common/ConfigRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  std::string_view path;
  if (size > 0 && data[0] < 16 && size > 1u + data[0]) {
    path = std::string_view(reinterpret_cast<const char*>(data) + 1, data[0]);
    data += 1 + path.size();
    size -= 1 + path.size();
  }
  const std::span<const uint8_t> block(data, size);
  try {
    const auto entries = ReadConfigRecords(block, path);
    if (!entries) return 0;
    for (const ConfigEntry& entry : *entries) {
      if (entry.value < data || entry.value + entry.length > data + size) std::abort();
      if (const auto text = entry.String(); text && text->size() >= entry.length) std::abort();
      if (entry.Int16() && entry.length != 2) std::abort();
      if (entry.key.size() > kMaxConfigKey) std::abort();
    }
    if (!path.empty()) return 0;
    const ConfigEntry* last = entries->empty() ? nullptr : FindConfigEntry(*entries, entries->back().key);
    if (last && last != &entries->back()) std::abort();
  } catch (const EConfigError&) {
  }
  return 0;
}
