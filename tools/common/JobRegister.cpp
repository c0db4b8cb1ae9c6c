/*
 * Keeps one file per job in a jobs folder and uses a lock on it to tell running jobs from dead
 * ones. JobEntry creates and locks the file, Name stores the staging path in it, and Remove
 * deletes it. The kernel drops the lock when the process dies, so ForEachDeadJob, on getting the
 * lock, knows the job is over. It passes the path to recover and deletes the entry when that
 * answers true.
 */
#include "tools/common/JobRegister.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "tools/common/FolderTree.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryEnd = ".job";

// Locks the open entry unless another holds it, and checks it was not removed meanwhile.
bool LockEntry(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat st;
  // The file may be deleted between its opening and the lock. The lock then succeeds on a file
  // without a name, whose link count is 0.
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// The staging folder an entry names: its one whole line, an absolute path.
std::optional<fs::path> NamedStaging(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    // Reading at text.size() carries on correctly after a short read.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > 65536) return std::nullopt;
  }
  const size_t end = text.find('\n');
  // The only line break must be the last byte: "/a" and its break have end 2 and size 3. An entry
  // whose writing was cut short therefore names nothing.
  if (end == std::string::npos || end + 1 != text.size() || end == 0 || text[0] != '/') return std::nullopt;
  return fs::path(text.substr(0, end));
}

}  // namespace

fs::path DefaultJobsFolder(const Environment& environment) {
  // A relative XDG_STATE_HOME is passed over in favour of HOME.
  if (auto state = environment("XDG_STATE_HOME"); state && !state->empty() && state->front() == '/') {
    return fs::path(*state) / "kestrel" / "jobs";
  }
  if (auto home = environment("HOME"); home && !home->empty()) return fs::path(*home) / ".local/state/kestrel/jobs";
  throw Exception("No folder for the jobs in progress: neither XDG_STATE_HOME nor HOME is set");
}

JobEntry::JobEntry(const fs::path& jobsFolder) {
  std::error_code ec;
  fs::create_directories(jobsFolder, ec);
  const Descriptor folder(::open(jobsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomName(12) + std::string(kEntryEnd);
    const int fd = ::openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The name is taken, so another is drawn; other errors would only repeat.
      if (errno == EEXIST) continue;
      return;
    }
    // Until it is locked a recovery may take the empty entry away: then another is made.
    if (!LockEntry(fd)) {
      ::close(fd);
      continue;
    }
    // Makes the new name last through a power cut before the job relies on it.
    if (::fsync(folder.Get()) != 0) {
      ::unlinkat(folder.Get(), name.c_str(), 0);
      ::close(fd);
      return;
    }
    file_ = jobsFolder / name;
    fd_ = fd;
    return;
  }
}

// Leaves the file on disk: once unlocked, it counts as a dead job's entry.
JobEntry::~JobEntry() {
  if (fd_ >= 0) ::close(fd_);
}

bool JobEntry::Name(const fs::path& staging) {
  if (fd_ < 0) return false;
  const std::string line = staging.string() + "\n";
  // Emptied first, so that a shorter path leaves no tail of a longer one.
  return ::ftruncate(fd_, 0) == 0 &&
         ::pwrite(fd_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) && ::fdatasync(fd_) == 0;
}

// Deletes before closing, because closing drops the lock and a recovery could then take the entry
// for a dead job's.
void JobEntry::Remove() {
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

int ForEachDeadJob(const fs::path& jobsFolder, const std::function<bool(const std::optional<fs::path>&)>& recover) {
  const Descriptor folder(::open(jobsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return 0;
  int removed = 0;
  for (const std::string& name : FolderNames(folder.Get())) {
    if (name.size() <= kEntryEnd.size() || !name.ends_with(kEntryEnd) || name[0] == '.') continue;
    const Descriptor entry(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (entry.Get() < 0 || !LockEntry(entry.Get())) continue;  // gone, or its job is alive
    // The lock is held until entry goes out of scope, so two tools cannot recover one job at once.
    // A false answer keeps the file for a later run.
    if (!recover(NamedStaging(entry.Get()))) continue;
    if (::unlinkat(folder.Get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace kestrel
