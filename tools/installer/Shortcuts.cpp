/*
 * Describes the game's shortcuts and writes them through the Shell. CreateShortcuts asks its
 * question once, before anything is written, and passes the answer on as a place flag;
 * CreateShortcut then walks the places in a fixed order and fills in one entry for each flag that
 * is set.
 */
#include "tools/installer/Shortcuts.h"

#include "platform/Exception.h"
#include "tools/installer/Product.h"

namespace kestrel {

namespace fs = std::filesystem;

void CreateShortcut(Shell& shell, std::string_view name, std::string_view subfolder, const ShortcutTarget& target,
                    unsigned places) {
  struct Place {
    ShortcutPlace flag;
    ShellFolder folder;
  };
  // The desktop has no start menu of its own: both menus are the programs menu.
  const Place order[] = {{PlaceDesktop, ShellFolder::Desktop},
                         {PlaceStartMenu, ShellFolder::Programs},
                         {PlacePrograms, ShellFolder::Programs}};
  for (const Place& place : order) {
    // The flags are bits: PlacePrograms | PlaceDesktop is 5, which writes the desktop's entry,
    // passes over the start menu and writes the programs menu's.
    if (!(places & place.flag)) continue;
    // The try is inside the loop, so a place that fails does not keep the next one from being
    // written.
    try {
      fs::path folder = shell.SpecialFolder(place.folder);
      if (place.flag != PlaceDesktop && !subfolder.empty()) folder /= subfolder;
      std::error_code ec;
      fs::create_directories(folder, ec);
      Shortcut shortcut;
      shortcut.Name = name;
      shortcut.Program = target.Program;
      // A web address has no program, and its working folder stays empty.
      if (!target.Program.empty()) shortcut.WorkingFolder = target.Program.parent_path();
      shortcut.Address = target.Address;
      shortcut.Executable = place.flag == PlaceDesktop;
      shell.CreateShortcut(ShortcutFile(folder, name), shortcut);
    } catch (const Exception&) {
      // No home folder: no shortcut.
    }
  }
}

void CreateShortcuts(MessageBox& messages, Shell& shell, const fs::path& installFolder) {
  const bool onDesktop =
      messages.AskYesNo(std::string(kDesktopShortcutQuestion), std::string(kGameTitle), MessageIcon::None);
  CreateShortcut(shell, kGameTitle, kGameTitle, {installFolder / "Launcher.exe", {}},
                 PlacePrograms | (onDesktop ? PlaceDesktop : 0u));
  CreateShortcut(shell, "Manuel du jeu", kGameTitle, {installFolder / "Manuel.exe", {}}, PlacePrograms);
  CreateShortcut(shell, "Site officiel", kGameTitle, {{}, std::string(kGameSiteAddress)}, PlacePrograms);
}

}  // namespace kestrel
