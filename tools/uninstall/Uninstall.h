#pragma once
// The uninstaller. The shipped program carries a second build of itself as resource 102; started
// without "-Run" it writes that copy to the private temporary folder and starts it with "-Run",
// because the copy deletes the folder the shipped program lies in. Only the copy uninstalls: after
// a confirmation it removes the install folder (first copying the saved games to the documents
// folder on request), the shortcuts and, once all of them are gone, the registry keys of the game.
// An item it cannot delete is named with the reason, and the game stays recorded as installed, so
// that running the uninstaller again finishes the job.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tools/common/GameRegistry.h"

namespace kestrel {

struct UninstallServices {
  Registry& registry;
  Shell& shell;
  MessageBox& messages;
  // The user's register of jobs in progress: installs and updates killed half way are put back
  // first, so that nothing of theirs outlives the game.
  std::filesystem::path jobsFolder;
};

// The outer program: writes inner (resource 102) to folder as "Uninstall.exe", executable, replacing
// an earlier copy even while it runs, and starts it with "-Run". Answers the exit code: 0, or 1 when
// the copy cannot be written.
int StartInnerUninstall(const std::vector<uint8_t>& inner, const std::filesystem::path& folder, Shell& shell);

// The inner run ("-Run").
void RunUninstall(const UninstallServices& services);

// Deletes the key and every key below it; answers whether the key is gone. Failures are silent.
bool DeleteRegistryPath(Registry& registry, RegistryHive hive, std::string_view path);
// The same on a path that subkey names are appended to while walking down (and taken off again).
bool DeleteRegistryTree(Registry& registry, RegistryHive hive, std::string& path);

}  // namespace kestrel
