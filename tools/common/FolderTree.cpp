/*
 * Opens and creates folders below a base descriptor without following links, and holds small
 * helpers for descriptors, names and writes. OpenFolderBeneath checks the path, tries openat2 in
 * one call, and falls back to Walk, which goes level by level and is the one that creates folders.
 * The shared flag haveOpenat2 only ever goes from true to false, so threads that race on it at
 * worst repeat a refused call.
 */
#include "tools/common/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

namespace kestrel {

namespace {

// Cleared once the kernel (or a sandbox) refuses openat2; the walk below does the same job.
std::atomic<bool> haveOpenat2{true};

int OpenBeneath(int baseFd, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, baseFd, relative.c_str(), &how, sizeof how));
}

// One level at a time: O_NOFOLLOW with O_DIRECTORY refuses a link as the last (only) component.
int Walk(int baseFd, const std::vector<std::string_view>& parts, bool create) {
  // Works on a duplicate, since the loop closes current at each level and baseFd belongs to the
  // caller.
  int current = ::fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
  for (const std::string_view part : parts) {
    if (current < 0) return -1;
    const std::string name(part);
    // The result is ignored because the level may exist already; the open that follows decides
    // whether it is usable.
    if (create) ::mkdirat(current, name.c_str(), 0777);
    const int next = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept across close, which may change errno, as callers read it after a -1.
    const int error = errno;
    ::close(current);
    errno = error;
    current = next;
  }
  return current;
}

}  // namespace

std::vector<std::string_view> SplitRelativePath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the last component is cut too: "a//./b" gives "a" and "b".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = i + 1;
  }
  return parts;
}

int OpenFolderBeneath(int baseFd, std::string_view relative, bool create) {
  const std::vector<std::string_view> parts = SplitRelativePath(relative);
  std::string joined;
  for (const std::string_view part : parts) {
    if (part == "..") {
      // The error openat2 itself gives for a path that leaves its base.
      errno = EXDEV;
      return -1;
    }
    if (!joined.empty()) joined += '/';
    joined.append(part);
  }
  // No component means the base itself, duplicated so that the caller can close the answer like
  // any other.
  if (parts.empty()) return ::fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
  if (haveOpenat2.load(std::memory_order_relaxed)) {
    const int fd = OpenBeneath(baseFd, joined);
    if (fd >= 0) return fd;
    // A refused call leads to the walk, now and in later calls. A missing folder leads there only
    // when create is set, as openat2 is asked to make nothing. Any other error is final.
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
      haveOpenat2.store(false, std::memory_order_relaxed);
    } else if (errno != ENOENT || !create) {
      return -1;
    }
  }
  return Walk(baseFd, parts, create);
}

// Links inside base are followed as usual; only the levels of path below it get the guarded
// opening.
bool CreateDirectoryTree(const std::string& base, const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  const int baseFd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return false;
  const int fd = OpenFolderBeneath(baseFd, path, true);
  ::close(baseFd);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string RandomName(size_t length) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // Both bounds are included and sizeof counts the closing NUL: 63 bytes give indexes 0 to 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string name;
  for (size_t i = 0; i < length; ++i) name += kLetters[pick(random)];
  return name;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<std::string> FolderNames(int folderFd) {
  std::vector<std::string> names;
  // An O_PATH descriptor cannot be read, so "." is opened anew. closedir then closes this
  // descriptor and leaves folderFd open.
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestrel
