/*
 * Deletes trees of files by walking down through open folder descriptors. RemoveTrees opens the
 * parent of a given path and hands the last name to RemoveEntry, which calls itself on the
 * children relative to their folder's descriptor and then unlinks the name itself. The first errno
 * travels back up unchanged and ends the whole list.
 */
#include "platform/FileTrees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace kestrel {

namespace fs = std::filesystem;

namespace {

using Removed = std::function<void(const fs::path&)>;

// Removes name in the folder parentFd and, for a folder, everything in it first; links are removed
// as they are. Answers 0 or the errno of the first failure, with failed naming where it happened.
int RemoveEntry(int parentFd, const std::string& name, const fs::path& shown, fs::path& failed,
                const Removed& removed) {
  struct stat st;
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 0;
    failed = shown;
    return errno;
  }
  if (S_ISDIR(st.st_mode)) {
    // If a link took the folder's place after the fstatat, O_NOFOLLOW makes this open fail rather
    // than empty the link's target.
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      failed = shown;
      return errno;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      const int error = errno;
      ::close(fd);
      failed = shown;
      return error;
    }
    // The names are collected before anything is unlinked, so readdir does not walk a folder that
    // is changing under it.
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view child = entry->d_name;
      if (child != "." && child != "..") children.emplace_back(child);
    }
    int error = 0;
    for (const std::string& child : children) {
      // The children are found through dirfd(dir), so dir must stay open until the loop ends.
      error = RemoveEntry(::dirfd(dir), child, shown / child, failed, removed);
      if (error != 0) break;
    }
    ::closedir(dir);
    if (error != 0) return error;
  }
  if (::unlinkat(parentFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    if (errno == ENOENT) return 0;
    failed = shown;
    return errno;
  }
  if (removed) removed(shown);
  return 0;
}

}  // namespace

DeleteResult RemoveTrees(const std::vector<fs::path>& paths, const Removed& removed) {
  for (const fs::path& given : paths) {
    fs::path path = given.lexically_normal();
    // "/a/b/" has an empty filename and becomes "/a/b"; "/" has no relative part, keeps its empty
    // name and ends in EINVAL below.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // a trailing separator
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return {given, EINVAL};
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
      if (errno == ENOENT) continue;
      return {path, errno};
    }
    fs::path failed = path;
    const int error = RemoveEntry(parentFd, name, path, failed, removed);
    ::close(parentFd);
    if (error != 0) return {failed, error};
  }
  return {};
}

}  // namespace kestrel
