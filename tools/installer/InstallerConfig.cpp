/*
 * Reads the configuration records and fills the settings through a table that ties each key to one
 * text or number field. A single unknown, repeated or mistyped key rejects the whole block, so
 * partly filled settings are not returned.
 */
#include "tools/installer/InstallerConfig.h"

#include <array>

#include "tools/common/ConfigRecords.h"

namespace kestrel {

std::optional<InstallerSettings> LoadInstallerConfig(std::span<const uint8_t> block) {
  std::optional<std::vector<ConfigEntry>> entries;
  try {
    entries = ReadConfigRecords(block);
  } catch (const EConfigError&) {
    return std::nullopt;
  }
  InstallerSettings settings;
  // Exactly one of text and number is set, and it decides the type the record must have. Both
  // point into settings, which must outlive the table.
  struct Key {
    const char* name;
    std::string* text;
    uint16_t* number;
    bool seen = false;
  };
  std::array<Key, 7> keys{{{"AppName", &settings.AppName, nullptr},
                           {"GameFileName", &settings.GameFileName, nullptr},
                           {"DefaultGamePath", &settings.DefaultGamePath, nullptr},
                           {"LauncherVersion", nullptr, &settings.LauncherVersion},
                           {"AppVersion", nullptr, &settings.AppVersion},
                           {"UninstallTitle", &settings.UninstallTitle, nullptr},
                           {"UninstallFileName", &settings.UninstallFileName, nullptr}}};
  // With seven records, each known and none repeated, all seven keys must be present, so no
  // separate search for missing ones is needed.
  if (!entries || entries->size() != keys.size()) return std::nullopt;
  for (const ConfigEntry& entry : *entries) {
    Key* key = nullptr;
    for (Key& candidate : keys) {
      if (entry.key == candidate.name) key = &candidate;
    }
    // A key twice would hide a missing one.
    if (!key || key->seen) return std::nullopt;
    key->seen = true;
    if (key->text) {
      const auto text = entry.String();
      if (!text) return std::nullopt;
      *key->text = *text;
    } else {
      const auto number = entry.Int16();
      if (!number) return std::nullopt;
      *key->number = *number;
    }
  }
  return settings;
}

}  // namespace kestrel
