#pragma once
// Where the game's installation is recorded, in the local machine's hive: the uninstall entry
// ("InstallLocation", "UninstallString", ...) and the makers' key ("GameVersion"). The installer
// writes them, the launcher reads them, the uninstaller removes them.
#include <string_view>

namespace kestrel {

// The game's title: captions, the programs-menu folder, the folder of kept saves.
inline constexpr std::string_view kGameTitle = "Skyforge";

inline constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Skyforge";
inline constexpr std::string_view kMakersKey = "SOFTWARE\\Northwind";

}  // namespace kestrel
