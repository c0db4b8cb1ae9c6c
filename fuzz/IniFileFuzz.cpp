// Ini text: lookups never fail, and a value written is the value read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const int number : {932, 1252}) {
    const CodePage cp(number);
    if (const auto value = FindIniValue(text, "Kestrel", "FullPackageFlag", cp)) ParseProfileInt(*value, 0);
    const std::string written = SetIniValue(text, "Kestrel", "GameTitle", "Quest", cp);
    if (FindIniValue(written, "Kestrel", "GameTitle", cp) != "Quest") std::abort();
  }
  return 0;
}
