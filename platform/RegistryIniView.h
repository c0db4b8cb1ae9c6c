#pragma once
// The registry seen as an ini file, as the desktop framework's registry-ini object shows it: a root
// key whose subkeys are the sections (the empty section is the root key itself) and whose values
// are the keys.
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace kestrel {

class RegistryIniView {
public:
  RegistryIniView(Registry& registry, RegistryHive hive, std::string rootKey)
      : registry_(registry), hive_(hive), rootKey_(std::move(rootKey)) {}

  // fallback when the value is missing or is not a string.
  std::string ReadString(std::string_view section, std::string_view name, std::string_view fallback) const;
  // A 32-bit value as a signed number; a string value when it is wholly a decimal integer (optional
  // sign) within the int range; else fallback.
  int ReadInteger(std::string_view section, std::string_view name, int fallback) const;
  // Creates the key when missing. Raises as Registry::WriteString does.
  void WriteString(std::string_view section, std::string_view name, std::string_view value);

private:
  std::string KeyOf(std::string_view section) const;

  Registry& registry_;
  RegistryHive hive_;
  std::string rootKey_;
};

}  // namespace kestrel
