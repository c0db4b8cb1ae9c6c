/*
 * Turns loosely typed path text into names that exist on disk, finds the user's folders and
 * replaces files through a temporary neighbour. FindFile and FindFolder go through LookUp, which
 * splits the path and asks FindEntry for one component at a time; FindEntry tries exact names with
 * stat and then falls back on the case-folded folder contents cached in Listings. That cache and
 * the program path are shared state, each behind its own mutex. ReplaceFile follows links and asks
 * IsWritable first, then writes, flushes and renames, in that order.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kestrel {

namespace fs = std::filesystem;

// ---- program path

namespace {

std::mutex programPathMutex;
// Guarded by programPathMutex; empty means not set, and ProgramPath then asks the system on each
// call.
fs::path programPath;

fs::path RunningExecutable() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : path;
}

}  // namespace

// The path is made absolute against the current folder of this moment, so a relative argv0 has to
// be handled before the program changes folder. Normalizing is purely textual: "./bin/../game"
// started in /srv gives "/srv/game", with no link read.
fs::path ProgramPathFrom(std::string_view argv0) {
  if (argv0.find('/') == std::string_view::npos) return RunningExecutable();
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(argv0), ec);
  if (ec) return RunningExecutable();
  return path.lexically_normal();
}

void SetProgramPath(std::string_view argv0) {
  // Worked out before the lock is taken, so the mutex covers only the assignment.
  fs::path path = ProgramPathFrom(argv0);
  std::lock_guard lock(programPathMutex);
  programPath = std::move(path);
}

fs::path ProgramPath() {
  {
    std::lock_guard lock(programPathMutex);
    if (!programPath.empty()) return programPath;
  }
  return RunningExecutable();
}

fs::path ProgramFolder() { return ProgramPath().parent_path(); }

// ---- case-insensitive lookup

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An empty folder stands for the current one and adds no separator, which keeps relative paths
// relative; a folder ending in '/' such as the root gets no second one.
std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// Unicode simple lower case through the C.UTF-8 locale; ASCII only when that locale is missing.
locale_t FoldLocale() {
  // Created once, on first use, and kept for the life of the process; a null result is kept too,
  // and FoldName tests for it.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Writes one code point as one to four bytes: 0xE9 is below 0x800, so it becomes 0xC0 | 3 = 0xC3
// and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The key under which a file name is matched without case. Bytes that are not UTF-8 stay as they are.
std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const locale_t locale = FoldLocale();
  size_t i = 0;
  while (i < name.size()) {
    const auto b0 = static_cast<uint8_t>(name[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0 >= 'A' && b0 <= 'Z' ? b0 - 'A' + 'a' : b0);
      ++i;
      continue;
    }
    std::string_view rest = name.substr(i);
    size_t length = 0;
    // ASCII was handled above, so the shortest valid prefix starting at this byte is exactly one
    // character.
    for (size_t n = 2; n <= 4 && n <= rest.size(); ++n) {
      if (IsValidUtf8(rest.substr(0, n))) {
        length = n;
        break;
      }
    }
    // No valid character starts here: one byte is copied and the scan resumes at the next, so the
    // rest of the name is still folded.
    if (length == 0) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead byte. For C3 89 the length is 2, the mask 0x1F
    // and the start value 3; the next byte adds 9, giving 0xC9, which towlower_l turns into 0xE9
    // where the locale is present.
    uint32_t code = b0 & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<uint8_t>(rest[k]) & 0x3F);
    if (locale != static_cast<locale_t>(nullptr)) code = static_cast<uint32_t>(::towlower_l(static_cast<wint_t>(code), locale));
    AppendUtf8(out, code);
    i += length;
  }
  return out;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// The names in each folder, by their case-folded key, kept while the folder's modification time
// stays the same. A folder changed within a few seconds of its scan may change again without its
// time moving (coarse time stamps), so there a miss scans again before it is believed.
class Files::Listings {
public:
  // Answers the on-disk name in folder path that matches one of the keys, which must already be
  // folded by FoldName. An empty path means the current folder. The mutex is held through any
  // scan, so threads asking at the same time wait for it and then share its result.
  std::optional<std::string> Find(const std::string& path, const std::vector<std::string>& keys) {
    // Relative folders are kept by their absolute name: the current folder may change.
    std::string folder = path;
    if (folder.empty() || folder.front() != '/') {
      std::error_code ec;
      folder = Join(fs::current_path(ec).string(), path);
      if (ec) return std::nullopt;
    }
    struct stat st;
    if (!StatPath(folder, st) || !S_ISDIR(st.st_mode)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = listings_.find(folder);
    bool fresh = false;
    if (it == listings_.end() || !SameTime(it->second.modified, st.st_mtim)) {
      // The time comes from the stat made before the scan. If the folder changes while it is being
      // read, the next stat normally shows another time and the listing is replaced.
      it = Scan(folder, st.st_mtim);
      fresh = true;
    }
    if (auto hit = Match(it->second, keys)) return hit;
    // A miss is final when the listing was made in this call or is old enough to be trusted;
    // otherwise the folder is read once more.
    if (fresh || !Racy(it->second)) return std::nullopt;
    it = Scan(folder, st.st_mtim);
    return Match(it->second, keys);
  }

private:
  // When a new folder would exceed this number, Scan drops the whole cache instead of choosing a
  // victim; the folders are simply read again when needed.
  static constexpr size_t kMaxFolders = 512;
  static constexpr time_t kRacySeconds = 3;

  // One folder's contents. modified is the folder's own time and decides whether the listing still
  // applies; scanned is the wall clock at the start of the read and is used only by Racy; names
  // maps a folded key to the spelling on disk.
  struct Listing {
    timespec modified;
    timespec scanned;
    std::unordered_map<std::string, std::string> names;
  };

  // With a folder time of 100, a scan at 102 is racy (103 >= 102) and one at 104 is not. Each
  // rescan moves scanned forward, so repeated misses stop causing scans once the folder has been
  // quiet long enough.
  static bool Racy(const Listing& listing) { return listing.modified.tv_sec + kRacySeconds >= listing.scanned.tv_sec; }

  static std::optional<std::string> Match(const Listing& listing, const std::vector<std::string>& keys) {
    // The order of the keys is the order of preference: FindEntry puts the name as given before
    // its converted form.
    for (const auto& key : keys) {
      const auto it = listing.names.find(key);
      if (it != listing.names.end()) return it->second;
    }
    return std::nullopt;
  }

  // Reads the folder and stores its listing in place of an older one. Call it with mutex_ held.
  // Iterators from before the call must not be used afterwards, since the map may be cleared or
  // rehashed. A folder that cannot be opened gets an empty listing.
  std::unordered_map<std::string, Listing>::iterator Scan(const std::string& folder, const timespec& modified) {
    Listing listing;
    listing.modified = modified;
    ::clock_gettime(CLOCK_REALTIME, &listing.scanned);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
      }
      ::closedir(dir);
    }
    // Sorted, so that among names differing only in case the same one is always chosen.
    std::sort(names.begin(), names.end());
    // emplace keeps the first entry for a key: of "Map.txt" and "map.txt", both folded to
    // "map.txt", the sort puts "Map.txt" first and that one is answered.
    for (auto& name : names) listing.names.emplace(FoldName(name), std::move(name));
    if (listings_.size() >= kMaxFolders && !listings_.contains(folder)) listings_.clear();
    return listings_.insert_or_assign(folder, std::move(listing)).first;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Listing> listings_;
};

Files::Files(CodePage codePage, Environment environment)
    : codePage_(codePage), environment_(std::move(environment)), listings_(std::make_unique<Listings>()) {}

Files::~Files() = default;

// Goes from cheap to costly: a stat of the name as given, a stat of its conversion from the code
// page, and only then the folded search, which may read the folder. The exact tests must come
// first, or a file differing only in case could hide the one that was named.
std::optional<std::string> Files::FindEntry(const std::string& folder, std::string_view name) const {
  struct stat st;
  const std::string raw(name);
  if (StatPath(Join(folder, raw), st)) return raw;
  const std::string converted = codePage_.ToUtf8(name);
  if (converted != raw && StatPath(Join(folder, converted), st)) return converted;
  std::vector<std::string> keys{FoldName(raw)};
  if (converted != raw) keys.push_back(FoldName(converted));
  return listings_->Find(folder, keys);
}

// The parts are views into path, so the text behind it must outlive the answer. "data\maps//a.txt"
// gives "data", "maps" and "a.txt".
std::vector<std::string_view> Files::SplitPath(std::string_view path) const {
  std::vector<std::string_view> parts;
  auto add = [&parts](std::string_view part) {
    if (!part.empty()) parts.push_back(part);
  };
  size_t start = 0;
  // Runs one step past the end, so that the last segment is closed like one ended by '/'.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    // '/' is never the second byte of a two-byte character; '\' can be, unless the text is UTF-8.
    const std::string_view segment = path.substr(start, i - start);
    // Decided for each '/' segment on its own, so a UTF-8 segment and a double-byte one can stand
    // in the same path.
    const bool doubleByte = codePage_.IsDoubleByte() && !IsValidUtf8(segment);
    size_t partStart = 0;
    for (size_t k = 0; k < segment.size(); ++k) {
      // Skips the second byte along with the lead byte: if 0x83 is a lead byte, the 0x5C in 83 5C
      // belongs to the character and does not split.
      if (doubleByte && codePage_.IsLeadByte(static_cast<uint8_t>(segment[k]))) {
        ++k;
      } else if (segment[k] == '\\') {
        add(segment.substr(partStart, k - partStart));
        partStart = k + 1;
      }
    }
    if (partStart < segment.size()) add(segment.substr(partStart));
    start = i + 1;
  }
  return parts;
}

// Builds the on-disk path from left to right, each component being searched in the path found so
// far. Once one is missing, found stays false and the remaining components are appended without
// touching the disk. A path without components gives "/" or an empty string with found still true,
// which is why the callers test for empty.
Files::Lookup Files::LookUp(std::string_view path) const {
  Lookup result{!path.empty() && IsSeparator(path.front()) ? "/" : "", true};
  for (const std::string_view part : SplitPath(path)) {
    std::optional<std::string> name;
    if (result.found) {
      // These are passed on for the system to interpret, so ".." after a link leads to the parent
      // of the link's target.
      if (part == "." || part == "..") {
        name = std::string(part);
      } else if (part.find('\0') != std::string_view::npos) {
        result.found = false;  // no file name holds a NUL byte
      } else {
        name = FindEntry(result.path, part);
        result.found = name.has_value();
      }
    }
    if (!name) {
      // Text that is already UTF-8 is not converted again, as reading it in the code page would
      // garble it.
      name = IsValidUtf8(part) ? std::string(part) : codePage_.ToUtf8(part);
      std::replace(name->begin(), name->end(), '\0', '?');  // so that no shorter path is opened instead
    }
    result.path = Join(result.path, *name);
  }
  return result;
}

std::string Files::Resolve(std::string_view path) const { return LookUp(path).path; }

std::optional<std::string> Files::FindFile(std::string_view path) const {
  Lookup lookup = LookUp(path);
  struct stat st;
  if (!lookup.found || lookup.path.empty() || !StatPath(lookup.path, st) || S_ISDIR(st.st_mode)) return std::nullopt;
  // The move is spelled out because a member of a local variable is not moved implicitly on
  // return.
  return std::move(lookup.path);
}

std::optional<std::string> Files::FindFolder(std::string_view path) const {
  Lookup lookup = LookUp(path);
  struct stat st;
  if (!lookup.found || lookup.path.empty() || !StatPath(lookup.path, st) || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::move(lookup.path);
}

// ---- special folders

namespace {

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// A value of user-dirs.dirs: "$HOME/relative" or "/absolute", in double quotes, backslash escapes.
std::optional<fs::path> UserDirValue(std::string_view value, const fs::path& home) {
  std::string text = Trim(value);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string unescaped;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash gives way to the character after it; a lone one at the end is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    unescaped += text[i];
  }
  if (unescaped.starts_with("$HOME")) {
    std::string_view rest = std::string_view(unescaped).substr(5);
    // "$HOMEX/a" names some other variable and is refused rather than read as a folder under home.
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // The leading slashes had to go first: appending "/Docs" to a path would replace home instead
    // of extending it.
    return rest.empty() ? home : home / rest;
  }
  if (!unescaped.empty() && unescaped.front() == '/') return fs::path(unescaped);
  return std::nullopt;
}

}  // namespace

fs::path HomeFolder(const Environment& environment) {
  if (auto home = environment("HOME"); home && !home->empty()) return *home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so found must be tested. The strings of
  // entry lie in buffer, and the returned path copies them before it is freed.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  throw Exception("The user's home folder cannot be found");
}

fs::path UserSpecialFolder(SpecialFolder which, const Environment& environment) {
  const fs::path home = HomeFolder(environment);
  const std::string_view wanted = which == SpecialFolder::Documents ? "XDG_DOCUMENTS_DIR" : "XDG_DESKTOP_DIR";
  fs::path config = home / ".config";
  // A relative XDG_CONFIG_HOME is ignored and the default under home stays.
  if (auto xdg = environment("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') config = *xdg;
  std::optional<fs::path> result;
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  // When the file cannot be opened the loop does not run, and the answer is home.
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos || Trim(std::string_view(trimmed).substr(0, equals)) != wanted) continue;
    // The file is sourced by shells: a later assignment wins.
    if (auto value = UserDirValue(std::string_view(trimmed).substr(equals + 1), home)) result = value;
  }
  return result ? *result : home;
}

fs::path Files::GetSpecialFolder(SpecialFolder which) const { return UserSpecialFolder(which, environment_); }

fs::path Files::PrivateTempFolder() const {
  fs::path folder;
  if (auto runtime = environment_("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/' &&
                                                      fs::is_directory(*runtime)) {
    folder = fs::path(*runtime) / "kestrel";
  } else {
    fs::path base = "/tmp";
    if (auto tmp = environment_("TMPDIR"); tmp && !tmp->empty() && tmp->front() == '/') base = *tmp;
    folder = base / ("kestrel-" + std::to_string(::geteuid()));
  }
  // EEXIST is accepted because an earlier run may have left the folder; the checks below decide
  // whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw Exception("Cannot create the temporary folder " + folder.string() + ": " + std::strerror(errno));
  }
  // Never follow a link here: someone else may have planted it.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    throw Exception("The temporary folder " + folder.string() + " is not a folder of this user");
  }
  // Reached only once the owner is known to be this user. Any group or other bit, as in mode 0755,
  // brings the folder back to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    throw Exception("Cannot make the temporary folder " + folder.string() + " private: " + std::strerror(errno));
  }
  return folder;
}

// ---- writing

bool IsWritable(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Tested apart from faccessat, which lets root write even to a file of mode 0444.
    if ((st.st_mode & 0222) == 0) return false;
    // Creating or renaming entries in a folder takes search permission as well as write
    // permission.
    const int mode = W_OK | (S_ISDIR(st.st_mode) ? X_OK : 0);
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Goes only one level up: the folder is known to exist, so this call ends in the branch above.
  return IsWritable(folder);
}

namespace {

// Writes straight to a file descriptor, raising EWriteError on any failure.
class DescriptorStream : public TStream {
public:
  DescriptorStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  size_t Read(void*, size_t) override { return 0; }
  void Write(const void* buffer, size_t count) override {
    const char* data = static_cast<const char*>(buffer);
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from where it stopped until count is 0.
    while (count > 0) {
      const ssize_t n = ::write(fd_, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write");
      data += n;
      count -= static_cast<size_t>(n);
    }
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int whence = origin == TSeekOrigin::Begin ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(fd_, offset, whence);
    if (position < 0) Fail("seek");
    return position;
  }
  int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("stat");
    return st.st_size;
  }
  // Reads errno, so it must be called directly after the system call that failed.
  [[noreturn]] void Fail(const char* what) const {
    throw EWriteError("Cannot " + std::string(what) + " " + name_ + ": " + std::strerror(errno));
  }

private:
  int fd_;
  std::string name_;
};

// Gives each attempt in this process its own number, so threads replacing the same file do not
// share a temporary name; the process id in the name separates processes.
std::atomic<unsigned> replaceCounter{0};

// The file a chain of symbolic links ends at (itself when it is none; it need not exist).
fs::path FollowLinks(const fs::path& path) {
  fs::path file = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    // A missing file ends the chain as well, so a link to a file not yet created leads to that
    // file being created.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    std::error_code error;
    const fs::path target = fs::read_symlink(file, error);
    // Forty links are followed; a forty-first is reported as ELOOP, which also ends a circle of
    // links.
    if (error || hops >= 40) {
      throw EFOpenError("Cannot create " + path.string() + ": " + std::strerror(error ? error.value() : ELOOP));
    }
    // A relative target counts from the folder of the link: /a/b pointing to "c" gives /a/c.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
}

}  // namespace

void ReplaceFile(const fs::path& given, const std::function<void(TStream&)>& write) {
  // A link stays a link: its target is the file replaced.
  const fs::path path = FollowLinks(given);
  struct stat existing;
  // The rename needs write permission on the folder only, so without this test a read-only file
  // would be replaced silently.
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && !IsWritable(path)) {
    throw EFOpenError("Cannot create " + given.string() + ": " + std::strerror(EACCES));
  }
  // The temporary file goes into the target's folder because rename cannot move a file to another
  // file system.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Appended piece by piece: GCC 12 misreports "literal + string" here (-Wrestrict).
  std::string base(1, '.');
  base.append(path.filename().string()).append(".new-").append(std::to_string(::getpid())).append("-");
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder / (base + std::to_string(replaceCounter.fetch_add(1)));
    // O_EXCL refuses a name that exists, for instance one left by a process that died; the loop
    // then tries the next number, and gives up after 101 attempts.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      throw EFOpenError("Cannot create " + path.string() + ": " + std::strerror(errno));
    }
  }
  try {
    DescriptorStream stream(fd, path.string());
    struct stat old;
    // fchmod is not subject to the umask, so the old mode is carried over exactly. Without an old
    // regular file, the mode stays 0666 less the umask.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    write(stream);
    // The data must be on disk before the rename; otherwise a crash could leave the name pointing
    // at incomplete content.
    if (::fsync(fd) != 0) stream.Fail("flush");
    const int closing = fd;
    // Cleared before close, since Linux gives up the descriptor even when close reports an error,
    // and the handler below must not close a number that another thread may already have been
    // given.
    fd = -1;
    if (::close(closing) != 0) stream.Fail("close");
    if (::rename(temporary.c_str(), path.c_str()) != 0) stream.Fail("replace");
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here are not raised, because the file has already been replaced by this point.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) {
  // The lambda holds only a view; that is enough because write runs before ReplaceFile returns.
  ReplaceFile(path, [bytes](TStream& stream) { stream.Write(bytes.data(), bytes.size()); });
}

void ReplaceFile(const fs::path& path, std::string_view bytes) {
  ReplaceFile(path, [bytes](TStream& stream) { stream.Write(bytes.data(), bytes.size()); });
}

}  // namespace kestrel
