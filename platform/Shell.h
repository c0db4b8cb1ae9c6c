#pragma once
// What the tools ask of the desktop shell: its special folders, starting programs, opening documents,
// copying and deleting files, shortcuts (freedesktop ".desktop" files, see ShortcutFile), fonts and
// the folder chooser.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Environment.h"
#include "platform/FileTrees.h"
#include "platform/MessageBox.h"

namespace kestrel {

enum class ShellFolder {
  Home,            // the user's home folder
  Desktop,         // XDG desktop folder
  Documents,       // XDG documents folder
  Programs,        // the user's programs menu: $XDG_DATA_HOME/applications
  CommonPrograms,  // everyone's programs menu: the first folder of $XDG_DATA_DIRS, + /applications
  Fonts,           // the user's fonts: $XDG_DATA_HOME/fonts
};

// What StartProgram answers: started, or the system's error number of why not.
struct ProgramStart {
  int Error = 0;
  explicit operator bool() const { return Error == 0; }
};

// A desktop entry: a program started in its working folder, or a link to a web address.
struct Shortcut {
  std::string Name;
  std::filesystem::path Program;        // empty for a link
  std::filesystem::path WorkingFolder;  // none when empty
  std::string Address;                  // the link's web address
  bool Executable = false;              // marked executable, as desktops want for launchers they show
};

class Shell {
public:
  virtual ~Shell() = default;

  // Raises Exception when the user has no home folder.
  virtual std::filesystem::path SpecialFolder(ShellFolder which) const = 0;
  // Starts program with the arguments (after its own name) in folder (the current one when empty;
  // a relative program is found from there), without waiting. Says why when it cannot be started
  // (missing, not executable, not a program, the folder missing...).
  virtual ProgramStart StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& folder = {}) = 0;
  // Copies every file of the list into folder (created when missing), replacing files of the same
  // name without asking, keeping each file's modification time; folders in the list are skipped.
  // The first failure is shown with the system's error text and ends the copy: false.
  virtual bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) = 0;
  // Deletes every file, link or folder tree of the list without asking, as RemoveTrees does, and
  // shows nothing: the caller tells the user what could not be deleted and why.
  virtual DeleteResult DeleteTrees(const std::vector<std::filesystem::path>& paths) = 0;

  // Opens a document or web address with the desktop's handler (xdg-open, found through PATH),
  // without waiting; see DocumentAddress. False when the handler cannot be started.
  virtual bool OpenDocument(const std::string& target) = 0;
  // Writes the shortcut as file (a ".desktop" file), replacing one there; its folder must exist.
  // False when it cannot be written or a path cannot be put into an entry (a control character).
  virtual bool CreateShortcut(const std::filesystem::path& file, const Shortcut& shortcut) = 0;
  // Writes a font file (replacing one there, creating its folder), then has the font cache of that
  // folder brought up to date, waiting for it. False when the file cannot be written.
  virtual bool InstallFont(const std::filesystem::path& file, std::span<const uint8_t> bytes) = 0;
  // Lets the user choose a folder, with the desktop's folder chooser (zenity, else kdialog) titled
  // title. Nothing when the user cancels or no chooser is installed.
  virtual std::optional<std::filesystem::path> BrowseForFolder(const std::string& title) = 0;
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
  ProgramStart StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder = {}) override;
  bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) override;
  DeleteResult DeleteTrees(const std::vector<std::filesystem::path>& paths) override;
  bool OpenDocument(const std::string& target) override;
  bool CreateShortcut(const std::filesystem::path& file, const Shortcut& shortcut) override;
  bool InstallFont(const std::filesystem::path& file, std::span<const uint8_t> bytes) override;
  std::optional<std::filesystem::path> BrowseForFolder(const std::string& title) override;

private:
  // The program of that name on $PATH; nothing when it is not there.
  std::optional<std::filesystem::path> FindProgram(std::string_view name) const;

  Environment environment_;
  MessageBox& messages_;
};

// Records every request and answers Succeeds (a deletion that fails names its first path); touches
// nothing.
class RecordingShell final : public Shell {
public:
  struct Request {
    std::string Kind;                // "start", "copy", "delete", "open", "shortcut", "font" or "browse"
    std::vector<std::string> Paths;  // start: the program and its arguments; shortcut: the file, then
                                     // the program or address; open: the target; browse: the title
    std::string Folder;              // start, shortcut: working folder; copy: destination
  };

  std::filesystem::path SpecialFolder(ShellFolder which) const override { return Folders.at(which); }
  ProgramStart StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder = {}) override;
  bool CopyFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) override;
  DeleteResult DeleteTrees(const std::vector<std::filesystem::path>& paths) override;
  bool OpenDocument(const std::string& target) override;
  bool CreateShortcut(const std::filesystem::path& file, const Shortcut& shortcut) override;
  bool InstallFont(const std::filesystem::path& file, std::span<const uint8_t> bytes) override;
  std::optional<std::filesystem::path> BrowseForFolder(const std::string& title) override;

  std::map<ShellFolder, std::filesystem::path> Folders;
  std::vector<Request> Requests;
  bool Succeeds = true;
  int StartError = ENOENT;  // why StartProgram fails when it does not succeed
  std::optional<std::filesystem::path> ChosenFolder;  // what BrowseForFolder answers
};

}  // namespace kestrel
