// Registry store text: damaged stores are refused cleanly, accepted ones survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Registry.h"
#include "platform/RegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string once = RegistryStore::Parse(text, "fuzz").Serialize();
    if (RegistryStore::Parse(once, "fuzz").Serialize() != once) std::abort();
  } catch (const ERegistryError&) {
  }
  return 0;
}
