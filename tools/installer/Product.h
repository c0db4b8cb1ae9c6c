#pragma once
// Fixed facts of the product the installer installs.
#include <string_view>

#include "tools/common/GameRegistry.h"  // the game's title

namespace kestrel {

// Web addresses of the links and of the "Site officiel" shortcut.
inline constexpr std::string_view kMakersSiteAddress = "https://northwind.example/";
inline constexpr std::string_view kGameSiteAddress = "https://skyforge.example/";
inline constexpr std::string_view kForumAddress = "https://forum.skyforge.example/";

// Resources of the installer program (type "FILE").
inline constexpr int kPayloadResource = 103;
inline constexpr int kSkinResource = 104;
inline constexpr int kConfigResource = 105;
inline constexpr int kFontResource = 107;

// Shown when the configuration or the skin does not load, and the program ends with code 1.
inline constexpr std::string_view kLoadErrorText = "Erreur de chargment !";
inline constexpr std::string_view kLoadErrorCaption = "Erreur";

}  // namespace kestrel
