#pragma once
// Files and folders as the game sees them. Game data names files in its own code page, with
// backslashes, in whatever case its author typed; here every such path is matched, component by
// component, against what is on disk whatever the case. Also: the program folder, the user's special
// folders, a private temporary folder, and replacing a file atomically.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Stream.h"

namespace kestrel {

// The path of the running program: argv[0] made absolute without resolving symbolic links (a game
// folder may hold a link to a shared program and is still the game folder), or /proc/self/exe when
// argv[0] has no folder part (the program was found through PATH).
std::filesystem::path ProgramPathFrom(std::string_view argv0);
// Called once by main; until then ProgramPath answers /proc/self/exe.
void SetProgramPath(std::string_view argv0);
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();

enum class SpecialFolder { Documents, Desktop };

// The user's home folder: $HOME, else the password database. Raises Exception when there is none.
std::filesystem::path HomeFolder(const Environment& environment);
// The user's documents or desktop folder from the XDG user folders, else the home folder.
std::filesystem::path UserSpecialFolder(SpecialFolder which, const Environment& environment);

class Files {
public:
  explicit Files(CodePage codePage, Environment environment = ProcessEnvironment());
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const CodePage& GameCodePage() const { return codePage_; }

  // The on-disk path that path names. Separators may be '/' or '\', components may differ in case
  // from the names on disk and may be bytes in the game's code page; a component matching exactly
  // wins over one matching only without case. Where a component is found nowhere, it and the rest
  // are kept as given (converted to UTF-8), so that opening the answer fails as it should. A path
  // starting with a separator is absolute, any other relative to the current folder.
  std::string Resolve(std::string_view path) const;
  // The components of a game path: separated by '/' or '\', empty ones dropped. In the double-byte
  // code page a '\' that is the second byte of a character does not separate (outside UTF-8 text).
  std::vector<std::string_view> SplitPath(std::string_view path) const;
  // The resolved path when it names an existing file (anything but a folder), else nothing.
  std::optional<std::string> FindFile(std::string_view path) const;
  // The resolved path when it names an existing folder, else nothing.
  std::optional<std::string> FindFolder(std::string_view path) const;
  bool FileExists(std::string_view path) const { return FindFile(path).has_value(); }
  bool DirectoryExists(std::string_view path) const { return FindFolder(path).has_value(); }

  // The user's documents or desktop folder from the XDG user folders, else the home folder.
  // Raises Exception when there is no home folder at all.
  std::filesystem::path GetSpecialFolder(SpecialFolder which) const;
  // A temporary folder only this user can enter ($XDG_RUNTIME_DIR/kestrel, else
  // $TMPDIR/kestrel-<uid> or /tmp/kestrel-<uid>), created with mode 0700 when missing. Raises
  // Exception when it cannot be created or the name is taken by anything but a folder of this user.
  std::filesystem::path PrivateTempFolder() const;

private:
  struct Lookup {
    std::string path;
    bool found;
  };
  Lookup LookUp(std::string_view path) const;
  std::optional<std::string> FindEntry(const std::string& folder, std::string_view name) const;

  class Listings;
  CodePage codePage_;
  Environment environment_;
  std::unique_ptr<Listings> listings_;
};

// Whether path can be written: an existing file or folder that is not marked read-only (no write
// bit at all, which holds even for root) and that this user may write; for a missing path,
// whether its folder can be written.
bool IsWritable(const std::filesystem::path& path);

// Replaces path with what write puts into the stream: written to a new file in the same folder,
// flushed to disk, then renamed over path (keeping the old file's permissions). A symbolic link is
// followed and its target replaced; a file that IsWritable refuses is not replaced (EFOpenError).
// When write raises or any step fails, path is left as it was, the new file removed, and the failure
// raised (EFOpenError or EWriteError for the file system's own, write's exception as it came).
void ReplaceFile(const std::filesystem::path& path, const std::function<void(TStream&)>& write);
void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kestrel
