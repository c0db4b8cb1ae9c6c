/*
 * Walks a job's journal records and reverses or completes what they describe on disk and in the
 * registry. RollBackJob takes them newest first and hands each to the helper for its kind, so a
 * file leaves a folder before that folder is removed, and a value goes before its key. The helpers
 * compare the present state with the record before they act, which lets a step that never
 * happened, or was already undone, count as success. Paths are resolved below a descriptor of the
 * target folder.
 */
#include "tools/common/JobRollback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "tools/common/FolderTree.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

using Kind = JournalRecord::Kind;
using OldValue = JournalRecord::OldValue;

// "data/maps/a.bin" gives {"data/maps", "a.bin"}; a name without a slash gives an empty folder,
// which stands for the target itself.
std::pair<std::string, std::string> Split(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

// A negative descriptor answers false, so an unopened backups folder reads as holding no backup.
bool Exists(int folderFd, const std::string& name) {
  struct stat st;
  return folderFd >= 0 && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The file the job put at path goes, and the one it replaced comes back.
bool UndoPut(const JournalRecord& r, int targetFd, int backupsFd) {
  const auto [folder, base] = Split(r.Path);
  const Descriptor parent(targetFd >= 0 ? OpenFolderBeneath(targetFd, folder, false) : -1);
  const int backupFolder = r.Beside ? parent.Get() : backupsFd;
  const bool haveBackup = !r.Name.empty() && Exists(backupFolder, r.Name);
  if (parent.Get() < 0) return !haveBackup;  // with its folder gone, a kept file has nowhere to go
  struct stat present;
  const bool isPresent = ::fstatat(parent.Get(), base.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0;
  // A rename keeps device and inode, so the pair journaled before the move still identifies the
  // job's file afterwards. A file that someone else has since put there has another pair and is
  // not touched.
  const bool ours = isPresent && present.st_dev == r.Device && present.st_ino == r.Inode;
  if (haveBackup) {
    // Over the new file in one step; anything else in its place stays, and so does the backup.
    if (isPresent && !ours) return false;
    return ::renameat(backupFolder, r.Name.c_str(), parent.Get(), base.c_str()) == 0;
  }
  // A file that replaced another whose backup is gone stays: it is all there is.
  if (ours && r.Name.empty() && ::unlinkat(parent.Get(), base.c_str(), 0) != 0 && errno != ENOENT) return false;
  return true;
}

bool RemoveBeside(const JournalRecord& r, int targetFd, const std::string& name) {
  const auto [folder, base] = Split(r.Path);
  const Descriptor parent(targetFd >= 0 ? OpenFolderBeneath(targetFd, folder, false) : -1);
  // With the folder gone the file is gone too, so there is nothing left to remove.
  if (parent.Get() < 0) return true;
  return ::unlinkat(parent.Get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

void RemoveFolder(const JournalRecord& r, int targetFd) {
  const auto [folder, base] = Split(r.Path);
  const Descriptor parent(targetFd >= 0 ? OpenFolderBeneath(targetFd, folder, false) : -1);
  if (parent.Get() >= 0) ::unlinkat(parent.Get(), base.c_str(), AT_REMOVEDIR);  // only when empty
}

// Reads back the decimal text that NoteValue stored, "42" giving 42; text that does not parse
// gives 0.
uint32_t Dword(const std::string& text) {
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool RestoreValue(const JournalRecord& r, Registry& registry) {
  try {
    const auto text = registry.ReadString(r.Hive, r.Path, r.Name);
    // The number is read only when there is no string, the same order in which NoteValue looked
    // the old value up.
    const auto number = text ? std::nullopt : registry.ReadDword(r.Hive, r.Path, r.Name);
    switch (r.OldKind) {
      case OldValue::None:
        if (text || number) registry.DeleteValue(r.Hive, r.Path, r.Name);
        break;
      case OldValue::String:
        // An absent value compares unequal to the old one, so this also brings back a value that
        // was deleted meanwhile.
        if (text != r.Old) registry.WriteString(r.Hive, r.Path, r.Name, r.Old);
        break;
      case OldValue::Dword:
        if (number != Dword(r.Old)) registry.WriteDword(r.Hive, r.Path, r.Name, Dword(r.Old));
        break;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool RemoveKey(const JournalRecord& r, Registry& registry) {
  try {
    // A key that gained values or subkeys from elsewhere stays, and that still counts as success.
    if (registry.KeyExists(r.Hive, r.Path) && registry.SubKeys(r.Hive, r.Path).empty() &&
        registry.ValueNames(r.Hive, r.Path).empty()) {
      registry.DeleteKey(r.Hive, r.Path);
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool RollBackJob(const Journal& journal, const fs::path& backups, Registry* registry) {
  const Descriptor target(::open(journal.Target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const Descriptor backupsFolder(::open(backups.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  bool ok = true;
  // One file can have several Put records when a move crossed file systems. The newest holds the
  // final identity and backup name; once it has put the old file back, the earlier ones find no
  // backup and leave that file alone.
  for (auto it = journal.Records.rbegin(); it != journal.Records.rend(); ++it) {
    const JournalRecord& r = *it;
    switch (r.kind) {
      // The helper stands before "&& ok" so that it runs even after an earlier failure: as much as
      // possible is put back.
      case Kind::Put: ok = UndoPut(r, target.Get(), backupsFolder.Get()) && ok; break;
      case Kind::Temp: ok = RemoveBeside(r, target.Get(), r.Name) && ok; break;
      case Kind::Folder: RemoveFolder(r, target.Get()); break;
      // Without a registry a recorded value or key cannot be restored, so the answer becomes
      // false.
      case Kind::Value: ok = registry && RestoreValue(r, *registry) && ok; break;
      case Kind::Key: ok = registry && RemoveKey(r, *registry) && ok; break;
      // Made folders lie outside the target's own records and wait for RemoveMadeFolders, after
      // the staging folder is gone.
      case Kind::Made:
      case Kind::Done: break;
    }
  }
  return ok;
}

void RollForwardJob(const Journal& journal) {
  const Descriptor target(::open(journal.Target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const JournalRecord& r : journal.Records) {
    // Only these records name leftovers inside the target; numbered backups go with the staging
    // folder.
    if ((r.kind == Kind::Put && r.Beside) || r.kind == Kind::Temp) RemoveBeside(r, target.Get(), r.Name);
  }
}

void RemoveMadeFolders(const Journal& journal) {
  for (auto it = journal.Records.rbegin(); it != journal.Records.rend(); ++it) {
    // rmdir refuses a folder that still has content, so one that is in use stays.
    if (it->kind == Kind::Made) ::rmdir(it->Path.c_str());
  }
}

}  // namespace kestrel
