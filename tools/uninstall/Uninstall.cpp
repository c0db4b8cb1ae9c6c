#include "tools/uninstall/Uninstall.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/Files.h"
#include "tools/common/SaveFiles.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kMachine = RegistryHive::LocalMachine;

constexpr const char* kNotInstalled = "Le jeu n'est pas installé !";
constexpr const char* kNotInstalledCaption = "Skyforge Uninstall";
constexpr const char* kConfirm = "Êtes vous sûr de vouloir désinstaller Skyforge ?";
constexpr const char* kKeepSaves = "Souhaitez-vous conserver vos sauvegardes ?";
constexpr const char* kNoSaves = "Aucune sauvegarde trouvée !";
constexpr const char* kDone = "Désinstallation terminée !";
constexpr const char* kCaption = "Skyforge";
// The programs-menu folder, the desktop shortcut and the documents folder of the saves.
constexpr const char* kGameName = "Skyforge";

std::optional<std::string> ReadValue(const Registry& registry, std::string_view name) {
  try {
    return registry.ReadString(kMachine, kUninstallKey, name);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Whether inner is outer or lies below it (both absolute and normal).
bool Contains(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty last element of a path ending in a separator
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : resolved;
}

enum class InstallFolder { Usable, Missing, Refused };

// The install folder may be deleted only when it plainly is the game's: an absolute folder, no link,
// holding the uninstaller its uninstall entry names, and holding none of the user's own folders.
InstallFolder CheckInstallFolder(const fs::path& folder, const std::optional<std::string>& uninstaller,
                                 const Shell& shell) {
  if (!folder.is_absolute()) return InstallFolder::Refused;
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? InstallFolder::Missing : InstallFolder::Refused;
  }
  if (!S_ISDIR(st.st_mode)) return InstallFolder::Refused;
  const fs::path resolved = Resolved(folder);
  const fs::path kept[] = {shell.SpecialFolder(ShellFolder::Home), shell.SpecialFolder(ShellFolder::Desktop),
                           shell.SpecialFolder(ShellFolder::Documents), shell.SpecialFolder(ShellFolder::Programs),
                           shell.SpecialFolder(ShellFolder::CommonPrograms)};
  for (const fs::path& path : kept) {
    if (Contains(resolved, Resolved(path))) return InstallFolder::Refused;
  }
  if (!uninstaller) return InstallFolder::Refused;
  const size_t split = uninstaller->find_last_of("/\\");
  if (split == std::string::npos) return InstallFolder::Refused;
  const fs::path uninstallerFolder = uninstaller->substr(0, split);
  const std::string uninstallerName = uninstaller->substr(split + 1);
  if (!uninstallerFolder.is_absolute() || Resolved(uninstallerFolder) != resolved || uninstallerName.empty()) {
    return InstallFolder::Refused;
  }
  if (::lstat((folder / uninstallerName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return InstallFolder::Refused;
  return InstallFolder::Usable;
}

}  // namespace

int StartInnerUninstall(const std::vector<uint8_t>& inner, const fs::path& folder, Shell& shell) {
  if (inner.empty()) return 1;
  const fs::path copy = folder / "Uninstall.exe";
  try {
    // A new file renamed over the old one: a copy still running keeps its own.
    ReplaceFile(copy, inner);
  } catch (const Exception&) {
    return 1;
  }
  if (::chmod(copy.c_str(), 0700) != 0) return 1;
  shell.StartProgram(copy, {"-Run"});
  return 0;
}

void RunUninstall(const UninstallServices& services) {
  Registry& registry = services.registry;
  Shell& shell = services.shell;
  MessageBox& messages = services.messages;

  bool installed = false;
  try {
    installed = registry.KeyExists(kMachine, kUninstallKey);
  } catch (const Exception&) {
  }
  if (!installed) {
    messages.Show(kNotInstalled, kNotInstalledCaption, MessageIcon::Error);
    return;
  }
  if (!messages.AskYesNo(kConfirm, kCaption, MessageIcon::None)) return;

  std::vector<fs::path> deletions;
  if (const fs::path menu = shell.SpecialFolder(ShellFolder::Programs) / kGameName; Exists(menu)) {
    deletions.push_back(menu);
  }
  if (const fs::path link = ShortcutFile(shell.SpecialFolder(ShellFolder::Desktop), kGameName); Exists(link)) {
    deletions.push_back(link);
  }

  if (const auto location = ReadValue(registry, "InstallLocation")) {
    const fs::path folder(*location);
    switch (CheckInstallFolder(folder, ReadValue(registry, "UninstallString"), shell)) {
      case InstallFolder::Refused: messages.Show(kNotInstalled, kNotInstalledCaption, MessageIcon::Error); return;
      case InstallFolder::Missing: break;
      case InstallFolder::Usable:
        if (messages.AskYesNo(kKeepSaves, kCaption, MessageIcon::None)) {
          const std::vector<fs::path> saves = FindSaves(folder);
          if (saves.empty()) {
            messages.Show(kNoSaves, kCaption, MessageIcon::Warning);
          } else if (!shell.CopyFiles(saves, shell.SpecialFolder(ShellFolder::Documents) / kGameName)) {
            return;  // the shell showed why; nothing is deleted
          }
        }
        deletions.push_back(folder);
        break;
    }
  }

  if (!deletions.empty()) shell.DeleteTrees(deletions);
  if (const fs::path common = shell.SpecialFolder(ShellFolder::CommonPrograms) / kGameName; Exists(common)) {
    shell.DeleteTrees({common});
  }
  DeleteRegistryPath(registry, kMachine, kUninstallKey);
  DeleteRegistryPath(registry, kMachine, kMakersKey);
  messages.Show(kDone, kCaption, MessageIcon::None);
}

bool DeleteRegistryPath(Registry& registry, RegistryHive hive, std::string_view path) {
  std::string buffer(path);
  return DeleteRegistryTree(registry, hive, buffer);
}

bool DeleteRegistryTree(Registry& registry, RegistryHive hive, std::string& path) {
  try {
    if (registry.DeleteKey(hive, path)) return true;
    if (!registry.KeyExists(hive, path)) {
      std::fputs("Key not found.\n", stdout);
      return true;
    }
  } catch (const Exception&) {
    std::fputs("Error opening key.\n", stdout);
    return false;
  }
  const size_t length = path.size();
  if (path.empty() || path.back() != '\\') path += '\\';
  const size_t childStart = path.size();
  for (;;) {
    std::vector<std::string> subkeys;
    try {
      subkeys = registry.SubKeys(hive, std::string_view(path).substr(0, length));
    } catch (const Exception&) {
      break;
    }
    if (subkeys.empty()) break;
    path.resize(childStart);
    path += subkeys.front();
    if (!DeleteRegistryTree(registry, hive, path)) break;
  }
  path.resize(length);
  try {
    return registry.DeleteKey(hive, path);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace kestrel
