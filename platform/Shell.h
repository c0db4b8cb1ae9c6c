#pragma once
// What the tools ask of the desktop shell: its special folders, starting programs, and copying and
// deleting files. A shortcut is a freedesktop ".desktop" file (ShortcutFile).
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Environment.h"
#include "platform/MessageBox.h"

namespace kestrel {

enum class ShellFolder {
  Home,            // the user's home folder
  Desktop,         // XDG desktop folder
  Documents,       // XDG documents folder
  Programs,        // the user's programs menu: $XDG_DATA_HOME/applications
  CommonPrograms,  // everyone's programs menu: the first folder of $XDG_DATA_DIRS, + /applications
};

class Shell {
public:
  virtual ~Shell() = default;

  // Raises Exception when the user has no home folder.
  virtual std::filesystem::path SpecialFolder(ShellFolder which) const = 0;
  // Starts program with the arguments (after its own name) in folder (the current one when empty;
  // a relative program is found from there), without waiting. False when it cannot be started.
  virtual bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder = {}) = 0;
  // Copies every file of the list into folder (created when missing), replacing files of the same
  // name without asking, keeping each file's modification time; folders in the list are skipped.
  // The first failure is shown with the system's error text and ends the copy: false.
  virtual bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) = 0;
  // Deletes every file, link or folder tree of the list without asking; a link is removed, never
  // followed; missing paths are skipped. The first failure is shown with the system's error text and
  // ends the deletion: false.
  virtual bool DeleteTrees(const std::vector<std::filesystem::path>& paths) = 0;
  // Opens a document or web address with the desktop's handler (xdg-open, found through PATH),
  // without waiting; see DocumentAddress. False when the handler cannot be started.
  virtual bool OpenDocument(const std::string& target) = 0;
};

// What OpenDocument hands the handler: a text with a scheme ("https://...", "mailto:...") or an
// absolute path as it is; any other text is a web address without its scheme and gets "http://".
std::string DocumentAddress(std::string_view target);

// The file of the shortcut named name in folder.
std::filesystem::path ShortcutFile(const std::filesystem::path& folder, std::string_view name);

class SystemShell final : public Shell {
public:
  SystemShell(Environment environment, MessageBox& messages);

  std::filesystem::path SpecialFolder(ShellFolder which) const override;
  bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder = {}) override;
  bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) override;
  bool DeleteTrees(const std::vector<std::filesystem::path>& paths) override;
  bool OpenDocument(const std::string& target) override;

private:
  Environment environment_;
  MessageBox& messages_;
};

// Records every request and answers Succeeds; touches nothing.
class RecordingShell final : public Shell {
public:
  struct Request {
    std::string Kind;                // "start", "copy", "delete" or "open"
    std::vector<std::string> Paths;  // start: the program and its arguments; open: the target
    std::string Folder;              // start: working folder; copy: destination
  };

  std::filesystem::path SpecialFolder(ShellFolder which) const override { return Folders.at(which); }
  bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder = {}) override;
  bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) override;
  bool DeleteTrees(const std::vector<std::filesystem::path>& paths) override;
  bool OpenDocument(const std::string& target) override;

  std::map<ShellFolder, std::filesystem::path> Folders;
  std::vector<Request> Requests;
  bool Succeeds = true;
};

}  // namespace kestrel
