#pragma once
// The launcher's settings (resource 117) and where it finds the install: the uninstall entry's
// "InstallLocation" and the makers' "GameVersion", in the local machine's hive.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "tools/common/ConfigRecords.h"
#include "tools/common/GameRegistry.h"
#include "tools/common/StagedFolder.h"

namespace kestrel {

// Resources of the launcher program.
inline constexpr int kLauncherConfigResource = 117;
inline constexpr int kLauncherSkinResource = 118;
inline constexpr int kUpdateKeyResource = 120;  // the PEM public key that signs updates
// Resources of an update program.
inline constexpr int kUpdateConfigResource = 105;
inline constexpr int kUpdatePayloadResource = 103;

struct LauncherSettings {
  std::string AppName{kGameTitle};
  uint16_t AppVersion = 0;
  std::string GameFileName;
  std::string ManualFileName;
  std::string UninstallFileName;
  std::string WebSite;
  uint16_t LauncherVersion = 0;
};

// Each known key, of its expected type, sets its setting (a later record wins); AppVersion also
// sets the current game version.
void ApplyLauncherConfig(const std::vector<ConfigEntry>& entries, LauncherSettings& settings, uint16_t& currentVersion);

// "InstallLocation" of the uninstall entry; nothing when it is missing or the store is damaged.
std::optional<std::filesystem::path> ReadInstallFolder(const Registry& registry);
// The low 16 bits of "GameVersion"; nothing when it is missing or the store is damaged.
std::optional<uint16_t> ReadGameVersion(const Registry& registry);
// Records "GameVersion" as a 32-bit number in the makers' key when that key exists, through staged
// so that it is put back with the update's files. False when the store cannot be read or the value
// cannot be written.
bool WriteGameVersion(StagedFolder& staged, Registry& registry, uint16_t version);

}  // namespace kestrel
