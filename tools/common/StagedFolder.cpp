#include "tools/common/StagedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/common/FolderTree.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

// The names in the folder, sorted: read whole before any of them moves away.
std::vector<std::string> Names(int folderFd) {
  std::vector<std::string> names;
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

std::pair<std::string, std::string> Split(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

// A fresh staging folder with its two folders, in parent; empty when it cannot be made.
fs::path MakeStaging(const fs::path& parent, const std::string& name) {
  std::string pattern = (parent / ("." + name + ".maj-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  const fs::path staging(pattern);
  if (::mkdir((staging / "items").c_str(), 0777) != 0 || ::mkdir((staging / "old").c_str(), 0700) != 0) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return {};
  }
  return staging;
}

bool SameDevice(const fs::path& a, const fs::path& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

}  // namespace

StagedFolder::StagedFolder(const fs::path& target) : target_(target.lexically_normal()) {
  if (!target_.has_filename() && target_.has_relative_path()) target_ = target_.parent_path();
  const std::string name = target_.filename().string();
  fs::path staging = MakeStaging(target_.has_parent_path() ? target_.parent_path() : fs::path("."), name);
  // Moves need one file system: beside a target that is a mount of its own, or in a parent that
  // cannot be written, the staging folder goes inside the target.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (staging.empty() || !SameDevice(staging, target_))) {
    std::error_code ignored;
    if (!staging.empty()) fs::remove_all(staging, ignored);
    staging = MakeStaging(target_, name);
  }
  if (staging.empty()) return;
  staging_ = staging;
  items_ = staging / "items";
  backups_ = staging / "old";
}

StagedFolder::~StagedFolder() {
  if (targetFd_ >= 0) ::close(targetFd_);
  if (backupsFd_ >= 0) ::close(backupsFd_);
  if (staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(items_, ignored);
  if (keepBackups_) return;  // the user's files come first: the staging folder stays with them
  fs::remove_all(staging_, ignored);
}

bool StagedFolder::Commit(std::string& failedItem) {
  failedItem.clear();
  if (!Ready() || targetFd_ >= 0) return false;
  if (::mkdir(target_.c_str(), 0777) == 0) targetMade_ = true;
  targetFd_ = ::open(target_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  backupsFd_ = ::open(backups_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const Descriptor items(::open(items_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (targetFd_ >= 0 && backupsFd_ >= 0 && items.Get() >= 0 && MoveLevel(items.Get(), targetFd_, "", failedItem)) {
    return true;
  }
  Undo();
  return false;
}

bool StagedFolder::MoveLevel(int fromFd, int toFd, const std::string& prefix, std::string& failedItem) {
  for (const std::string& name : Names(fromFd)) {
    const std::string relative = prefix + name;
    failedItem = relative;
    struct stat staged, present;
    if (::fstatat(fromFd, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const bool inTheWay = ::fstatat(toFd, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0;
    if (S_ISDIR(staged.st_mode)) {
      if (!inTheWay) {
        if (::mkdirat(toFd, name.c_str(), 0777) != 0) return false;
        moves_.push_back({Kind::Folder, relative, {}});
      } else if (!S_ISDIR(present.st_mode)) {
        return false;
      }
      const Descriptor from(::openat(fromFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const Descriptor to(::openat(toFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (from.Get() < 0 || to.Get() < 0 || !MoveLevel(from.Get(), to.Get(), relative + "/", failedItem)) return false;
      continue;
    }
    if (inTheWay && S_ISDIR(present.st_mode)) return false;
    Move move{Kind::File, relative, {}};
    if (inTheWay) {
      const std::string backup = std::to_string(nextBackup_++);
      if (::renameat(toFd, name.c_str(), backupsFd_, backup.c_str()) != 0) return false;
      move.backup = backup;
    }
    move.moved = ::renameat(fromFd, name.c_str(), toFd, name.c_str()) == 0;
    const bool moved = move.moved;
    moves_.push_back(std::move(move));
    if (!moved) return false;
  }
  failedItem.clear();
  return true;
}

void StagedFolder::Undo() {
  for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
    const auto [folder, name] = Split(it->name);
    const Descriptor parent(OpenFolderBeneath(targetFd_, folder, false));
    if (parent.Get() < 0) {
      if (!it->backup.empty()) keepBackups_ = true;
      continue;
    }
    if (it->kind == Kind::Folder) {
      ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
    } else if (!it->backup.empty()) {
      // Over the new file in one step.
      if (::renameat(backupsFd_, it->backup.c_str(), parent.Get(), name.c_str()) != 0) keepBackups_ = true;
    } else if (it->moved) {
      ::unlinkat(parent.Get(), name.c_str(), 0);
    }
  }
  moves_.clear();
  if (targetMade_) ::rmdir(target_.c_str());
  targetMade_ = false;
}

}  // namespace kestrel
