#pragma once
// A user of our own for installations: a home folder with its XDG folders, the registry and a font
// cache inside it, and a payload made by Info-ZIP zip from a staged install tree.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

class TemporaryHome {
public:
  TemporaryHome();
  ~TemporaryHome();

  const TempDir& Dir() const { return dir_; }
  std::filesystem::path Home() const { return dir_ / "home"; }
  std::filesystem::path Desktop() const { return Home() / "Bureau"; }
  std::filesystem::path Documents() const { return Home() / "Documents"; }
  std::filesystem::path Menu() const { return Home() / ".local/share/applications/Skyforge"; }
  std::filesystem::path Fonts() const { return Home() / ".local/share/fonts"; }
  std::filesystem::path RegistryFolder() const { return Home() / ".config/kestrel/registry"; }
  // The register of jobs in progress, as the tools find it from HOME; made with the home, as the
  // first run of any tool makes it.
  std::filesystem::path JobsFolder() const { return Home() / ".local/state/kestrel/jobs"; }
  const Environment& TheEnvironment() const { return environment_; }
  Registry& TheRegistry() { return registry_; }

private:
  TempDir dir_;
  Environment environment_;
  Registry registry_;
  std::string oldCacheHome_;
  bool hadCacheHome_ = false;
};

// A file of a staged tree: its bytes and permission bits.
struct StagedFile {
  std::string bytes;
  mode_t mode = 0644;
  bool operator==(const StagedFile&) const = default;
};
using StagedTree = std::map<std::string, StagedFile>;  // by relative name as stored in the payload

// The game's files: programs (executable scripts that leave a mark in their working folder when
// run), data in nested folders, and a file in a folder whose name holds the DOS byte 0x82.
StagedTree GameTree();
// Writes the tree below folder and zips it with Info-ZIP zip (names as raw bytes); answers the
// archive's bytes.
std::vector<uint8_t> MakePayload(const TempDir& dir, const StagedTree& tree);
// The name the installation writes for a stored name (0x82 as "é").
std::string InstalledName(const std::string& stored);

// Every file and folder below folder with its bytes and permission bits ("name/" for folders).
std::map<std::string, StagedFile> Snapshot(const std::filesystem::path& folder);

// Runs a command through the shell; answers its exit status and collects what it printed.
int RunStatus(const std::string& command, std::string* output = nullptr);

}  // namespace kestrel::test
