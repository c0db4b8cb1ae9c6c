/*
 * Turns configuration records and two registry values into the launcher's settings, and writes the
 * game version back. Both reads treat a missing value and a damaged store alike, as nothing, so a
 * caller has one case to handle. The write goes through the staged folder rather than straight to
 * the registry.
 */
#include "tools/launcher/LauncherConfig.h"

namespace kestrel {

void ApplyLauncherConfig(const std::vector<ConfigEntry>& entries, LauncherSettings& settings, uint16_t& currentVersion) {
  for (const ConfigEntry& entry : entries) {
    const auto text = entry.String();
    const auto number = entry.Int16();
    if (entry.key == "AppName" && text) settings.AppName = *text;
    // One record feeds both the setting and the caller's version. With no such record, or one of
    // another type, currentVersion keeps the value the caller passed in.
    if (entry.key == "AppVersion" && number) settings.AppVersion = currentVersion = *number;
    if (entry.key == "GameFileName" && text) settings.GameFileName = *text;
    if (entry.key == "ManualFileName" && text) settings.ManualFileName = *text;
    if (entry.key == "UninstallFileName" && text) settings.UninstallFileName = *text;
    if (entry.key == "WebSite" && text) settings.WebSite = *text;
    if (entry.key == "LauncherVersion" && number) settings.LauncherVersion = *number;
  }
}

std::optional<std::filesystem::path> ReadInstallFolder(const Registry& registry) {
  try {
    if (const auto folder = registry.ReadString(RegistryHive::LocalMachine, kUninstallKey, "InstallLocation")) {
      return std::filesystem::path(*folder);
    }
  } catch (const Exception&) {
  }
  return std::nullopt;
}

std::optional<uint16_t> ReadGameVersion(const Registry& registry) {
  try {
    if (const auto version = registry.ReadDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion")) {
      // The upper half is dropped: 0x00010105 gives 0x0105, which is 261.
      return static_cast<uint16_t>(*version & 0xFFFF);
    }
  } catch (const Exception&) {
  }
  return std::nullopt;
}

bool WriteGameVersion(StagedFolder& staged, Registry& registry, uint16_t version) {
  try {
    // The key is opened, not created: without it nothing is written.
    if (!registry.KeyExists(RegistryHive::LocalMachine, kMakersKey)) return true;
  } catch (const Exception&) {
    // An unreadable store is a failure, unlike a missing key, which counts as success with nothing
    // written.
    return false;
  }
  return staged.WriteDword(registry, RegistryHive::LocalMachine, kMakersKey, "GameVersion", version);
}

}  // namespace kestrel
