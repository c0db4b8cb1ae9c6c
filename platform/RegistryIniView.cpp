/*
 * Maps ini sections to subkeys of the root key and passes each read or write on to the Registry.
 * With root "Software\App", section "View" becomes "Software\App\View".
 */
#include "platform/RegistryIniView.h"

#include <charconv>

namespace kestrel {

std::string RegistryIniView::KeyOf(std::string_view section) const {
  if (section.empty()) return rootKey_;
  return rootKey_ + "\\" + std::string(section);
}

std::string RegistryIniView::ReadString(std::string_view section, std::string_view name,
                                        std::string_view fallback) const {
  const auto value = registry_.ReadString(hive_, KeyOf(section), name);
  return value ? *value : std::string(fallback);
}

int RegistryIniView::ReadInteger(std::string_view section, std::string_view name, int fallback) const {
  const std::string key = KeyOf(section);
  // Values above 2147483647 come out negative: 4294967295 gives -1.
  if (const auto number = registry_.ReadDword(hive_, key, name)) return static_cast<int>(*number);
  const auto text = registry_.ReadString(hive_, key, name);
  if (!text) return fallback;
  std::string_view digits = *text;
  // from_chars takes a minus but no plus, so the plus is removed here; "+-5" must be refused
  // before it would parse as -5.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return fallback;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up: "12x" stops at the x and gives the fallback.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fallback;
  return value;
}

void RegistryIniView::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  registry_.WriteString(hive_, KeyOf(section), name, value);
}

}  // namespace kestrel
