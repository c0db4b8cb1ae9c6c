/*
 * Builds a tree in a private staging folder, moves it into the target file by file, and keeps
 * enough notes to reverse each move. The constructor sets up the register entry, journal, items
 * and backups; the caller fills Items, calls Commit, then Finish or Undo. Record feeds both the
 * journal on disk and records_ in memory, so an undo in this process works from the same list as a
 * recovery after a kill. Once finished_ is set, by Finish or by Undo, the job accepts no further
 * step. The register entry is removed last, so that an incomplete cleanup can still be found.
 */
#include "tools/common/StagedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/common/FolderTree.h"
#include "tools/common/JobRollback.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

using Kind = JournalRecord::Kind;

// A hidden name that nothing in the folder has.
std::string FreeName(int folderFd, const std::string& prefix) {
  for (;;) {
    std::string name = prefix + RandomName(8);
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
  }
}

// "data/a.bin" gives "data"; a name at the top level gives an empty string, meaning the target
// itself.
std::string FolderOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// A path that cannot be examined counts as a different device.
bool SameDevice(const fs::path& a, const fs::path& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

bool FlushFolder(int folderFd) {
  // fsync does not work on an O_PATH descriptor, which is what callers hold, so the folder is
  // opened again for reading.
  const Descriptor folder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.Get() >= 0 && ::fsync(folder.Get()) == 0;
}

// Copies the file into a new file of the other folder, with its permissions and times, flushed to
// disk; answers the copy's identity in copy.
bool CopyFile(int fromFd, const std::string& from, int toFd, const std::string& to, struct stat& copy) {
  const Descriptor in(::openat(fromFd, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat source;
  if (in.Get() < 0 || ::fstat(in.Get(), &source) != 0) return false;
  // O_EXCL refuses a name that already exists, and mode 0600 keeps the contents private until the
  // source's permissions are set at the end.
  Descriptor out(::openat(toFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.Get() < 0) return false;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(out.Get(), buffer.data(), static_cast<size_t>(n))) return false;
  }
  const timespec times[2] = {source.st_atim, source.st_mtim};
  // The times are set after the last write, which would otherwise change them, and fsync follows
  // so that it covers mode and times as well.
  return ::fchmod(out.Get(), source.st_mode & 07777) == 0 && ::futimens(out.Get(), times) == 0 &&
         ::fsync(out.Get()) == 0 && ::fstat(out.Get(), &copy) == 0 && out.Close();
}

}  // namespace

StagedFolder::StagedFolder(const fs::path& target, const fs::path& jobsFolder) : entry_(jobsFolder) {
  std::error_code ec;
  target_ = fs::absolute(target, ec).lexically_normal();
  // A trailing slash leaves an empty file name: "/opt/game/" becomes "/opt/game", otherwise the
  // staging folder would get no name and land inside the target. The root has no relative part and
  // is left as it is.
  if (!target_.has_filename() && target_.has_relative_path()) target_ = target_.parent_path();
  records_.Target = target_;
  if (!entry_.Valid()) return;
  const std::string name = target_.filename().string();
  fs::path staging = MakeStaging(target_.parent_path(), name);
  // Moves need one file system: beside a target that is a mount of its own, or in a parent that
  // cannot be written, the staging folder goes inside the target.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      (staging.empty() || !SameDevice(staging, target_))) {
    // The first attempt is still empty here, so rmdir is enough; MakeStaging then makes the entry
    // name the new place.
    if (!staging.empty()) ::rmdir(staging.c_str());
    staging = MakeStaging(target_, name);
  }
  if (!staging.empty() && journal_.Create(staging / "journal", target_) &&
      ::mkdir((staging / "items").c_str(), 0777) == 0 && ::mkdir((staging / "old").c_str(), 0700) == 0) {
    // Set only when everything exists, since a non-empty staging_ is what Ready reports. On
    // failure it stays empty, Undo does nothing, and the lines below must clean up themselves.
    staging_ = staging;
    items_ = staging / "items";
    backups_ = staging / "old";
    return;
  }
  journal_.Close();
  if (!staging.empty()) fs::remove_all(staging, ec);
  entry_.Remove();
}

StagedFolder::~StagedFolder() {
  // Does nothing after Finish, or after a Commit that failed and has already undone itself.
  Undo();
  if (targetFd_ >= 0) ::close(targetFd_);
  if (backupsFd_ >= 0) ::close(backupsFd_);
}

fs::path StagedFolder::MakeStaging(const fs::path& parent, const std::string& name) {
  // The entry names the folder before it exists: a job killed at any point leaves nothing unknown.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For the target "/opt/game" this gives "/opt/.game.maj-" followed by a random part.
    const fs::path staging = parent / ("." + name + ".maj-" + RandomName(8));
    if (!entry_.Name(staging)) return {};
    if (::mkdir(staging.c_str(), 0700) == 0) return staging;
    // Only a name already taken is worth another try; other errors would come back each time.
    if (errno != EEXIST) return {};
  }
  return {};
}

bool StagedFolder::Record(const JournalRecord& record) {
  if (!journal_.Append(record)) {
    journal_.Close();  // a record cut short ends the journal: nothing may follow it
    return false;
  }
  // Reached only once the journal has taken the record, so memory never holds a step that the disk
  // lacks.
  records_.Records.push_back(record);
  return true;
}

bool StagedFolder::AdoptMadeFolders(const std::vector<fs::path>& made) {
  if (!Ready() || finished_) return false;
  for (const fs::path& folder : made) {
    std::error_code ec;
    // Stored as an absolute path because a recovery may run with another current folder.
    if (!Record({.kind = Kind::Made, .Path = fs::absolute(folder, ec).lexically_normal().string()})) return false;
  }
  return true;
}

bool StagedFolder::Commit(std::string& failedItem) {
  failedItem.clear();
  if (!Ready() || committed_ || finished_) return false;
  // Commit runs once: set before the first move, this refuses a second call whatever the outcome.
  committed_ = true;
  {
    // What was unpacked reaches the disk before anything is moved.
    const Descriptor items(::open(items_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // One call flushes the whole file system that holds the items, rather than each file in turn.
    if (items.Get() >= 0) ::syncfs(items.Get());
  }
  struct stat st;
  // Anything already under the name counts as present here; the open below then refuses what is
  // not a folder. A target that has to be made is recorded first, so that an undo removes it
  // again.
  const bool targetReady = ::lstat(target_.c_str(), &st) == 0 ||
                           (Record({.kind = Kind::Made, .Path = target_.string()}) && ::mkdir(target_.c_str(), 0777) == 0);
  targetFd_ = targetReady ? ::open(target_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
  backupsFd_ = ::open(backups_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const Descriptor items(::open(items_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // failedItem is still empty when one of the descriptors is missing, which tells the caller that
  // the target itself failed.
  if (targetFd_ >= 0 && backupsFd_ >= 0 && items.Get() >= 0 && MoveLevel(items.Get(), targetFd_, "", failedItem)) {
    return true;
  }
  Undo();
  return false;
}

// Goes through the tree depth first, carrying the path so far in prefix: "data/" and "a.bin" give
// "data/a.bin". Folders present on both sides are merged without a record, so an undo leaves them
// in place.
bool StagedFolder::MoveLevel(int fromFd, int toFd, const std::string& prefix, std::string& failedItem) {
  for (const std::string& name : FolderNames(fromFd)) {
    const std::string relative = prefix + name;
    // Set before the first step that can fail, so on an early return it names the item at fault,
    // however deep.
    failedItem = relative;
    struct stat staged, present;
    if (::fstatat(fromFd, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const bool inTheWay = ::fstatat(toFd, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0;
    if (S_ISDIR(staged.st_mode)) {
      if (!inTheWay) {
        if (!Record({.kind = Kind::Folder, .Path = relative}) || ::mkdirat(toFd, name.c_str(), 0777) != 0) return false;
        // The new entry appears in the parent, so it is the parent that needs flushing.
        touched_.insert(FolderOf(relative));
      } else if (!S_ISDIR(present.st_mode)) {
        return false;
      }
      const Descriptor from(::openat(fromFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const Descriptor to(::openat(toFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (from.Get() < 0 || to.Get() < 0 || !MoveLevel(from.Get(), to.Get(), relative + "/", failedItem)) return false;
      continue;
    }
    // A file never replaces a folder, just as a folder never replaces a file above.
    if (inTheWay && S_ISDIR(present.st_mode)) return false;
    if (!PutFile(fromFd, toFd, name, relative, inTheWay ? &present : nullptr)) return false;
    if (observer_) observer_(moved_);
    ++moved_;
  }
  failedItem.clear();
  return true;
}

bool StagedFolder::PutFile(int fromFd, int toFd, const std::string& name, const std::string& relative,
                           const struct stat* present) {
  // A replaced file's permission bits stay with its name.
  if (present && S_ISREG(present->st_mode) && ::fchmodat(fromFd, name.c_str(), present->st_mode & 0777, 0) != 0) {
    return false;
  }
  struct stat staged;
  // Read before the move, because UndoPut recognises the job's file by this device and inode.
  if (::fstatat(fromFd, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return false;
  JournalRecord put{.kind = Kind::Put, .Path = relative, .Device = staged.st_dev, .Inode = staged.st_ino};
  // Backups lie flat under running numbers "0", "1" and so on, so equal names from different
  // folders cannot collide.
  if (present) put.Name = std::to_string(nextBackup_++);
  // If the job stops between this record and the rename, UndoPut finds no backup and a foreign
  // inode under the name, and leaves the original where it is.
  if (!Record(put)) return false;
  touched_.insert(FolderOf(relative));
  if (present) {
    int error = Rename(toFd, name, backupsFd_, put.Name);
    if (error == EXDEV) {  // the folder is a mount of its own: the replaced file waits beside itself
      put.Beside = true;
      put.Name = FreeName(toFd, ".maj-old-");
      // A second Put record gives the new backup name before it is used; the first one then names
      // a backup that never came to be.
      if (!Record(put)) return false;
      error = Rename(toFd, name, toFd, put.Name);
    }
    if (error != 0) return false;
  }
  int error = Rename(fromFd, name, toFd, name);
  if (error == EXDEV) {  // a copy beside the destination, renamed into place
    // The temporary name is journaled before the copy begins, so a half-written copy can be found
    // and removed.
    const JournalRecord temp{.kind = Kind::Temp, .Path = relative, .Name = FreeName(toFd, ".maj-new-")};
    if (!Record(temp)) return false;
    struct stat copy;
    if (!CopyFile(fromFd, name, toFd, temp.Name, copy)) return false;
    // The copy has an inode of its own. Without a new record holding it, an undo would take the
    // moved-in file for someone else's and refuse to touch it.
    put.Device = copy.st_dev;
    put.Inode = copy.st_ino;
    if (!Record(put)) return false;
    error = Rename(toFd, temp.Name, toFd, name);
  }
  return error == 0;
}

// Answers the error instead of leaving it in errno, so that PutFile can tell EXDEV apart with a
// replaced rename function too.
int StagedFolder::Rename(int fromFd, const std::string& from, int toFd, const std::string& to) {
  if (rename_) return rename_(fromFd, from.c_str(), toFd, to.c_str());
  return ::renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0 ? 0 : errno;
}

bool StagedFolder::NoteValue(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name) {
  // Undo works with the registry passed last, so all values of one job must go through the same
  // one.
  registry_ = &registry;
  try {
    std::string level;
    for (const std::string_view part : SplitRelativePath(key)) {
      if (!level.empty()) level += '\\';
      level.append(part);
      // For the key "A\B\C" with only "A" present, this records "A\B" and then "A\B\C"; the
      // rollback meets them in reverse and removes the inner one first.
      if (!registry.KeyExists(hive, level) && !Record({.kind = Kind::Key, .Path = level, .Hive = hive})) return false;
    }
    JournalRecord value{.kind = Kind::Value, .Path = std::string(key), .Name = std::string(name), .Hive = hive};
    // With neither a string nor a number found, OldKind keeps its default. A value written twice
    // gets two records, and undoing newest first ends at the earliest state.
    if (const auto text = registry.ReadString(hive, key, name)) {
      value.OldKind = JournalRecord::OldValue::String;
      value.Old = *text;
    } else if (const auto number = registry.ReadDword(hive, key, name)) {
      value.OldKind = JournalRecord::OldValue::Dword;
      value.Old = std::to_string(*number);
    }
    return Record(value);
  } catch (const Exception&) {
    return false;
  }
}

bool StagedFolder::WriteValue(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name,
                              const std::function<void()>& write) {
  // Nothing is written unless the old state was recorded. If the write itself then fails, the
  // record does no harm: RestoreValue finds the old value unchanged.
  if (!Ready() || finished_ || !NoteValue(registry, hive, key, name)) return false;
  try {
    write();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool StagedFolder::WriteString(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name,
                               std::string_view value) {
  return WriteValue(registry, hive, key, name, [&] { registry.WriteString(hive, key, name, value); });
}

bool StagedFolder::WriteDword(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name,
                              uint32_t value) {
  return WriteValue(registry, hive, key, name, [&] { registry.WriteDword(hive, key, name, value); });
}

// Makes the renames durable: file contents were flushed before, but the entries that name them
// belong to the folders. Flushing is best effort, and failures do not stop Finish.
void StagedFolder::FlushTouchedFolders() {
  if (targetFd_ >= 0) {
    for (const std::string& folder : touched_) {
      const Descriptor level(OpenFolderBeneath(targetFd_, folder, false));
      if (level.Get() >= 0) FlushFolder(level.Get());
    }
  }
  if (backupsFd_ >= 0) FlushFolder(backupsFd_);
  // The target's own entry, when it was just made, lives in the parent.
  const Descriptor parent(::open(target_.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (parent.Get() >= 0) FlushFolder(parent.Get());
}

bool StagedFolder::Finish() {
  if (!Ready() || finished_) return false;
  // Every move is on disk before the job says it is done.
  FlushTouchedFolders();
  // The turning point of the job: finished_ is still false if this fails, so Undo remains
  // possible.
  if (!Record({.kind = Kind::Done})) return false;
  finished_ = true;
  journal_.Close();
  // Kept files beside the new ones are removed while the journal naming them still exists; a kill
  // in between leaves the entry and the journal for a recovery.
  RollForwardJob(records_);
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  entry_.Remove();
  return true;
}

void StagedFolder::Undo() {
  if (!Ready() || finished_) return;
  // Set first, so that the destructor does not roll back a second time.
  finished_ = true;
  journal_.Close();
  std::error_code ignored;
  if (!RollBackJob(records_, backups_, registry_)) {
    // The user's files come first: the backups and the journal stay for a recovery to try again.
    fs::remove_all(items_, ignored);
    // The register entry stays as well, since it is how a recovery finds the staging folder.
    return;
  }
  // The staging folder may lie inside a folder made for the job, which can only be removed once it
  // is empty.
  fs::remove_all(staging_, ignored);
  RemoveMadeFolders(records_);
  entry_.Remove();
}

}  // namespace kestrel
