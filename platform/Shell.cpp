/*
 * Carries out desktop requests with POSIX calls, freedesktop conventions and helper programs, and
 * offers a second shell that only logs what it is asked. In the working shell, folder lookups and
 * program searches read variables through the Environment it was given, while spawned programs
 * inherit the process's own environ. Opening a document, refreshing the font cache and choosing a
 * folder first search PATH for a helper, then spawn it. File contents are written through
 * ReplaceFile, whose exceptions become a false result and, for copies, a message box too.
 */
#include "platform/Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"

extern char** environ;

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyCaption = "Error Copying File or Folder";

std::string SystemError(int error) { return std::strerror(error); }

// The XDG rules have relative paths ignored, so a relative value counts as unset, like an empty
// one: "share" gives nothing, "/srv/share" is taken.
std::optional<fs::path> AbsoluteVariable(const Environment& environment, std::string_view name) {
  auto value = environment(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

// Copies one file over target through a new file renamed into place.
void CopyOneFile(const fs::path& source, const fs::path& target, const struct stat& sourceStat) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw EFOpenError("Cannot copy " + source.string() + ": " + SystemError(errno));
  try {
    ReplaceFile(target, [&](TStream& out) {
      std::vector<char> buffer(64 * 1024);
      // Reads until read answers 0 instead of trusting the size in sourceStat, so a file that
      // grows meanwhile is copied to its actual end.
      for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot copy " + source.string() + ": " + SystemError(errno));
        if (n == 0) break;
        out.Write(buffer.data(), static_cast<size_t>(n));
      }
    });
  } catch (...) {
    ::close(in);
    // Reached for read errors and for whatever ReplaceFile throws; the descriptor has no owner
    // object, so it is closed by hand on both ways out.
    throw;
  }
  ::close(in);
  // Comes last because writing the contents stamps the file with the current time. utimensat takes
  // the access time first, then the modification time.
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  ::utimensat(AT_FDCWD, target.c_str(), times, 0);
}

// Runs program with the arguments and waits for it; answers its exit status (-1 when it could not be
// started or did not exit normally). With output, its standard output is collected there.
int RunAndWait(const fs::path& program, const std::vector<std::string>& arguments, std::string* output) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must stay unchanged until the spawn is done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps both original ends out of the new program; the copy that dup2 puts on its
  // standard output lacks the flag and survives.
  if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (output) ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const bool started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  // The write end held here has to go first, or read would not report the end of the output.
  // Reading everything before waiting matters too: a child that writes more than the pipe holds
  // would block, and waitpid with it.
  if (output) {
    ::close(pipeFds[1]);
    char buffer[4096];
    for (;;) {
      // Without a child the loop ends at once and only the pipe is left to close.
      const ssize_t n = started ? ::read(pipeFds[0], buffer, sizeof buffer) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
  }
  if (!started) return -1;
  int status = 0;
  // Waiting also reaps the child; a signal arriving meanwhile just starts the wait again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes of multi-byte UTF-8 characters are 0x80 and above and pass. The cast matters where char is
// signed: they would be negative there and count as below 0x20.
bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A string value of a desktop entry.
std::string EntryString(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A backslash starts an escape in such values, so a literal one is doubled; otherwise the "\n"
    // in "C:\new" would be read as a line break.
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A program as the Exec key wants it: quoted, with the characters that quoting leaves special
// escaped, and '%' doubled (it starts field codes).
std::string ExecProgram(std::string_view program) {
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Two layers of escaping, in this order: quoting first, then the string value, which doubles
  // each backslash the quoting added. /opt/a$b becomes "/opt/a\$b" and ends as "/opt/a\\$b"; a
  // literal backslash ends as four.
  return EntryString(quoted);
}

// An empty Program makes the entry a link, which leaves WorkingFolder out; with a program it is
// Address that goes unused. Values are expected to be free of line breaks, which CreateShortcut
// checks beforehand.
std::string DesktopEntry(const Shortcut& shortcut) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Name=" + EntryString(shortcut.Name) + "\n";
  if (shortcut.Program.empty()) {
    entry += "Type=Link\n";
    entry += "URL=" + EntryString(shortcut.Address) + "\n";
  } else {
    entry += "Type=Application\n";
    entry += "Exec=" + ExecProgram(shortcut.Program.string()) + "\n";
    if (!shortcut.WorkingFolder.empty()) entry += "Path=" + EntryString(shortcut.WorkingFolder.string()) + "\n";
    entry += "Terminal=false\n";
  }
  return entry;
}

}  // namespace

fs::path ShortcutFile(const fs::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".desktop");
}

SystemShell::SystemShell(Environment environment, MessageBox& messages)
    : environment_(std::move(environment)), messages_(messages) {}

fs::path SystemShell::SpecialFolder(ShellFolder which) const {
  switch (which) {
    case ShellFolder::Home: return HomeFolder(environment_);
    case ShellFolder::Desktop: return UserSpecialFolder(kestrel::SpecialFolder::Desktop, environment_);
    case ShellFolder::Documents: return UserSpecialFolder(kestrel::SpecialFolder::Documents, environment_);
    // HomeFolder is asked only when XDG_DATA_HOME gives no absolute path, so with that variable
    // set a missing home folder does not matter here.
    case ShellFolder::Programs: {
      const auto data = AbsoluteVariable(environment_, "XDG_DATA_HOME");
      return (data ? *data : HomeFolder(environment_) / ".local" / "share") / "applications";
    }
    case ShellFolder::Fonts: {
      const auto data = AbsoluteVariable(environment_, "XDG_DATA_HOME");
      return (data ? *data : HomeFolder(environment_) / ".local" / "share") / "fonts";
    }
    // "/opt/share:/usr/share" gives /opt/share/applications. Without a colon find answers npos and
    // the whole value is taken; an unset value, or a first entry that is empty or relative, falls
    // back to /usr/local/share.
    case ShellFolder::CommonPrograms: {
      const std::string dirs = environment_("XDG_DATA_DIRS").value_or("");
      const std::string first = dirs.substr(0, dirs.find(':'));
      return (!first.empty() && first.front() == '/' ? fs::path(first) : fs::path("/usr/local/share")) / "applications";
    }
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here.
  throw Exception("Unknown special folder");
}

ProgramStart SystemShell::StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                       const fs::path& folder) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) return {error};
  // The posix_spawn family returns its error number instead of setting errno, so the first failure
  // is kept here and handed to the caller unchanged.
  int error = 0;
  // The folder changes in the child only; this process keeps its own current folder.
  if (!folder.empty()) error = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // The program's own failure to run (missing, not executable, no folder) comes back from here.
  if (error == 0) error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return {error};
}

bool SystemShell::CopyFiles(const std::vector<fs::path>& files, const fs::path& folder) {
  try {
    std::error_code ec;
    // A folder that already exists is no error: ec stays clear.
    fs::create_directories(folder, ec);
    if (ec) throw EFOpenError("Cannot create the folder " + folder.string() + ": " + ec.message());
    // Files copied before a failure stay in place. Two entries with the same file name share one
    // target, so of /a/x.txt and /b/x.txt the later one remains.
    for (const fs::path& file : files) {
      struct stat st;
      // stat follows links: a link to a file is copied as that file's contents, and a link to a
      // folder is skipped like a folder.
      if (::stat(file.c_str(), &st) != 0) throw EFOpenError("Cannot copy " + file.string() + ": " + SystemError(errno));
      if (S_ISDIR(st.st_mode)) continue;
      CopyOneFile(file, folder / file.filename(), st);
    }
  } catch (const Exception& e) {
    messages_.Show(e.Message(), kCopyCaption, MessageIcon::Error);
    return false;
  }
  return true;
}

DeleteResult SystemShell::DeleteTrees(const std::vector<fs::path>& paths) { return RemoveTrees(paths); }

std::optional<fs::path> SystemShell::FindProgram(std::string_view name) const {
  const std::string path = environment_("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  size_t start = 0;
  // For "/bin:/opt", 9 characters long, start goes 0, 5, 10: the last search finds no colon, min
  // turns npos into 9, and start passes the end.
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string folder = path.substr(start, end - start);
    // An empty entry, which shells take as the current folder, is passed over.
    if (!folder.empty()) {
      const fs::path candidate = fs::path(folder) / name;
      struct stat st;
      // Folders usually pass the X_OK test as well, hence the check for a regular file first.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

bool SystemShell::CreateShortcut(const fs::path& file, const Shortcut& shortcut) {
  // A line break inside a value would end its line and let the rest be read as another key, so
  // such text is refused before anything is written.
  if (HasControlCharacter(shortcut.Name) || HasControlCharacter(shortcut.Program.string()) ||
      HasControlCharacter(shortcut.WorkingFolder.string()) || HasControlCharacter(shortcut.Address)) {
    return false;
  }
  try {
    ReplaceFile(file, DesktopEntry(shortcut));
  } catch (const Exception&) {
    return false;
  }
  // Set explicitly in both cases, so the mode does not depend on the umask. A file that was
  // written but whose mode cannot be set still answers false.
  return ::chmod(file.c_str(), shortcut.Executable ? 0755 : 0644) == 0;
}

bool SystemShell::InstallFont(const fs::path& file, std::span<const uint8_t> bytes) {
  // ec is left unread: what decides the answer is whether the file itself can be written.
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  try {
    ReplaceFile(file, bytes);
  } catch (const Exception&) {
    return false;
  }
  ::chmod(file.c_str(), 0644);
  // Best effort: a missing fc-cache or a failing run does not change the answer, since the font
  // file is already in place.
  if (const auto cache = FindProgram("fc-cache")) RunAndWait(*cache, {file.parent_path().string()}, nullptr);
  return true;
}

std::optional<fs::path> SystemShell::BrowseForFolder(const std::string& title) {
  std::string output;
  int status = -1;
  // Presence alone picks the chooser: when zenity is installed but fails, kdialog is not tried.
  if (const auto zenity = FindProgram("zenity")) {
    status = RunAndWait(*zenity, {"--file-selection", "--directory", "--title=" + title}, &output);
  } else if (const auto kdialog = FindProgram("kdialog")) {
    status = RunAndWait(*kdialog, {"--getexistingdirectory", HomeFolder(environment_).string(), "--title", title},
                        &output);
  } else {
    return std::nullopt;
  }
  // The choosers end the path with a line break; exactly one is taken off.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  // Cancelling gives a nonzero status, a failed start -1. A line break still left means the output
  // is not a single path, so it is refused as well.
  if (status != 0 || output.empty() || output.find('\n') != std::string::npos) return std::nullopt;
  return fs::path(output);
}

// Starting sh with -c and ls records {"sh", "-c", "ls"}. The request is logged whether or not the
// answer is a success.
ProgramStart RecordingShell::StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                          const fs::path& folder) {
  Request request{"start", {program.string()}, folder.string()};
  request.Paths.insert(request.Paths.end(), arguments.begin(), arguments.end());
  Requests.push_back(std::move(request));
  return {Succeeds ? 0 : StartError};
}

bool RecordingShell::CopyFiles(const std::vector<fs::path>& files, const fs::path& folder) {
  Request request{"copy", {}, folder.string()};
  for (const fs::path& file : files) request.Paths.push_back(file.string());
  Requests.push_back(std::move(request));
  return Succeeds;
}

DeleteResult RecordingShell::DeleteTrees(const std::vector<fs::path>& paths) {
  Request request{"delete", {}, {}};
  for (const fs::path& path : paths) request.Paths.push_back(path.string());
  Requests.push_back(std::move(request));
  if (Succeeds) return {};
  // An empty list has no first path, so its failure carries an empty one.
  return {paths.empty() ? fs::path() : paths.front(), EACCES};
}

bool RecordingShell::OpenDocument(const std::string& target) {
  Requests.push_back(Request{"open", {target}, {}});
  return Succeeds;
}

std::string DocumentAddress(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target);
  // scheme = letter *(letter / digit / "+" / "-" / ".") ":", taken as one only before "//" or for
  // mailto, so that "host:port/path" stays a web address
  size_t end = 0;
  while (end < target.size() && (std::isalnum(static_cast<unsigned char>(target[end])) || target[end] == '+' ||
                                 target[end] == '-' || target[end] == '.')) {
    ++end;
  }
  const bool letterFirst = !target.empty() && std::isalpha(static_cast<unsigned char>(target.front()));
  if (letterFirst && end < target.size() && target[end] == ':' &&
      (target.substr(end + 1).starts_with("//") || target.substr(0, end) == "mailto")) {
    return std::string(target);
  }
  return "http://" + std::string(target);
}

bool SystemShell::OpenDocument(const std::string& target) {
  if (target.empty()) return false;
  const auto handler = FindProgram("xdg-open");
  // True means the handler was started; whether it could open the target is not known here.
  return handler && StartProgram(*handler, {DocumentAddress(target)});
}

}  // namespace kestrel

namespace kestrel {

bool RecordingShell::CreateShortcut(const fs::path& file, const Shortcut& shortcut) {
  // Chooses by an empty Program, as DesktopEntry does, so the log shows what the entry would point
  // to.
  const std::string target = shortcut.Program.empty() ? shortcut.Address : shortcut.Program.string();
  Requests.push_back({"shortcut", {file.string(), target}, shortcut.WorkingFolder.string()});
  return Succeeds;
}

// The font's bytes are not recorded, only where they would go.
bool RecordingShell::InstallFont(const fs::path& file, std::span<const uint8_t>) {
  Requests.push_back({"font", {file.string()}, {}});
  return Succeeds;
}

// Succeeds plays no part here: a cancelled choice is played by leaving ChosenFolder empty.
std::optional<fs::path> RecordingShell::BrowseForFolder(const std::string& title) {
  Requests.push_back({"browse", {title}, {}});
  return ChosenFolder;
}

}  // namespace kestrel
