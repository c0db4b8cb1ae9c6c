#pragma once
// The installer's settings (resource 105): exactly seven configuration records.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrel {

struct InstallerSettings {
  std::string AppName;            // the window caption
  std::string GameFileName;       // the game program in the install folder
  std::string DefaultGamePath;    // the first install folder offered
  uint16_t LauncherVersion = 0;
  uint16_t AppVersion = 0;        // recorded as "GameVersion"
  std::string UninstallTitle;     // the uninstall entry's display name
  std::string UninstallFileName;  // the uninstaller in the install folder
};

// The settings of a block holding each of the seven keys exactly once, with its type (the five
// texts as strings, the two versions as 16-bit numbers), and nothing else. Nothing otherwise.
std::optional<InstallerSettings> LoadInstallerConfig(std::span<const uint8_t> block);

}  // namespace kestrel
