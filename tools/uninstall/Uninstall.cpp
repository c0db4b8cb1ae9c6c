#include "tools/uninstall/Uninstall.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/Files.h"
#include "tools/common/JobRecovery.h"
#include "tools/common/SaveFiles.h"
#include "tools/uninstall/RemovalFailure.h"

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
constexpr const char* kIncomplete = "La désinstallation n'est pas terminée.\n";
constexpr const char* kTryAgain = "\nCorrigez ce problème, puis relancez la désinstallation.";
constexpr const char* kCaption = "Skyforge";
// The programs-menu folder, the desktop shortcut and the documents folder of the saves.
constexpr const char* kGameName = "Skyforge";
// The program the menu entry and the desktop link start, in the install folder.
constexpr const char* kLauncher = "Launcher.exe";

std::optional<std::string> ReadValue(const Registry& registry, std::string_view name) {
  try {
    return registry.ReadString(kMachine, kUninstallKey, name);
  } catch (const Exception&) {
    return std::nullopt;
  }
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

// The file name of the uninstaller the uninstall entry names in folder; nothing when it names none
// there.
std::optional<std::string> UninstallerName(const fs::path& folder, const std::optional<std::string>& uninstaller) {
  if (!uninstaller) return std::nullopt;
  const size_t split = uninstaller->find_last_of("/\\");
  if (split == std::string::npos) return std::nullopt;
  const fs::path uninstallerFolder = uninstaller->substr(0, split);
  std::string name = uninstaller->substr(split + 1);
  if (!uninstallerFolder.is_absolute() || Resolved(uninstallerFolder) != Resolved(folder) || name.empty()) {
    return std::nullopt;
  }
  return name;
}

// The install folder may be deleted only when it plainly is the game's: an absolute folder, no link,
// holding none of the user's own folders, named by the uninstall entry's uninstaller, and holding
// that uninstaller, or nothing at all (what an uninstall stopped after deleting the uninstaller,
// the last of the folder's items, leaves).
InstallFolder CheckInstallFolder(const fs::path& folder, const std::optional<std::string>& uninstallerName,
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
  if (!uninstallerName) return InstallFolder::Refused;
  if (::lstat((folder / *uninstallerName).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return InstallFolder::Usable;
  std::error_code ec;
  if (fs::is_empty(folder, ec) && !ec) return InstallFolder::Usable;
  return InstallFolder::Refused;
}

// The items of the install folder, sorted, but the launcher and the uninstaller; nothing when the
// folder cannot be read (deleting the folder then says why).
std::vector<fs::path> FolderItems(const fs::path& folder, const std::string& uninstallerName) {
  std::vector<fs::path> items;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != kLauncher && name != uninstallerName) items.push_back(it->path());
  }
  if (ec) return {};
  std::sort(items.begin(), items.end());
  return items;
}

void ShowIncomplete(MessageBox& messages, const std::string& why) {
  messages.Show(kIncomplete + why + kTryAgain, kCaption, MessageIcon::Error);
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
  RecoverInterruptedJobs(services.jobsFolder, registry);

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

  // The order keeps the game's record, and the ways to start the uninstall again (menu entries,
  // desktop link, launcher, uninstaller), until everything else is gone: an uninstall stopped half
  // way is finished by the next run.
  std::vector<fs::path> deletions;
  std::optional<fs::path> folder;
  std::string uninstallerName;
  if (const auto location = ReadValue(registry, "InstallLocation")) {
    folder = fs::path(*location);
    const std::optional<std::string> name = UninstallerName(*folder, ReadValue(registry, "UninstallString"));
    switch (CheckInstallFolder(*folder, name, shell)) {
      case InstallFolder::Refused: messages.Show(kNotInstalled, kNotInstalledCaption, MessageIcon::Error); return;
      case InstallFolder::Missing: folder.reset(); break;
      case InstallFolder::Usable:
        if (messages.AskYesNo(kKeepSaves, kCaption, MessageIcon::None)) {
          const std::vector<fs::path> saves = FindSaves(*folder);
          if (saves.empty()) {
            messages.Show(kNoSaves, kCaption, MessageIcon::Warning);
          } else if (!shell.CopyFiles(saves, shell.SpecialFolder(ShellFolder::Documents) / kGameName)) {
            return;  // the shell showed why; nothing is deleted
          }
        }
        uninstallerName = *name;
        deletions = FolderItems(*folder, uninstallerName);
        break;
    }
  }
  deletions.push_back(shell.SpecialFolder(ShellFolder::Programs) / kGameName);
  deletions.push_back(ShortcutFile(shell.SpecialFolder(ShellFolder::Desktop), kGameName));
  deletions.push_back(shell.SpecialFolder(ShellFolder::CommonPrograms) / kGameName);
  if (folder) {
    deletions.push_back(*folder / kLauncher);
    deletions.push_back(*folder / uninstallerName);
    deletions.push_back(*folder);
  }

  if (const DeleteResult deleted = shell.DeleteTrees(deletions); !deleted.Done()) {
    ShowIncomplete(messages, RemovalFailureText(deleted));
    return;
  }
  if (!DeleteRegistryPath(registry, kMachine, kUninstallKey) || !DeleteRegistryPath(registry, kMachine, kMakersKey)) {
    ShowIncomplete(messages, RecordFailureText(registry.StorePath(kMachine)));
    return;
  }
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
