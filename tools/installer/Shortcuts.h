#pragma once
// The shortcuts the finish button creates: desktop entries in the programs menu's game folder and,
// when the user wants one, on the desktop.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/MessageBox.h"
#include "platform/Shell.h"

namespace kestrel {

inline constexpr std::string_view kDesktopShortcutQuestion = "Souhaitez-vous créer un raccourci sur le bureau ?";

enum ShortcutPlace : unsigned { PlaceDesktop = 1, PlaceStartMenu = 2, PlacePrograms = 4 };

// What a shortcut opens: a program (started in its own folder) or a web address.
struct ShortcutTarget {
  std::filesystem::path Program;
  std::string Address;
};

// Writes the shortcut named name in each place flagged, in the order desktop, start menu, programs
// menu; in the menus inside subfolder (created) when it is not empty. Only the desktop's is
// executable. Failures are silent.
void CreateShortcut(Shell& shell, std::string_view name, std::string_view subfolder, const ShortcutTarget& target,
                    unsigned places);

// Asks for the desktop shortcut, then creates "Skyforge" (the launcher), "Manuel du jeu" (the
// manual) and "Site officiel" (the game's web site) in the programs menu's "Skyforge" folder, and
// "Skyforge" on the desktop after a Yes.
void CreateShortcuts(MessageBox& messages, Shell& shell, const std::filesystem::path& installFolder);

}  // namespace kestrel
