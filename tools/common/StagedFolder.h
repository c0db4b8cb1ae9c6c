#pragma once
// A folder that receives a tree of files whole or not at all. The files are first written into a
// staging folder made beside it; Commit then moves them in one by one, keeping each file it
// replaces, and the caller either finishes (the replaced files go) or undoes (everything is put
// back). Registry values that go with the files are written through the same object and put back
// with them.
//
// Every step is written to a journal in the staging folder before it is taken, and the staging
// folder is named in the user's register of jobs in progress (JobRegister) from before it is used
// until it is gone: when the process is killed, RecoverInterruptedJobs puts things back on the next
// start of a tool.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "tools/common/JobJournal.h"
#include "tools/common/JobRegister.h"

namespace kestrel {

class StagedFolder {
public:
  // Answers 0 or the errno of renameat(2), with its arguments.
  using RenameFunction = std::function<int(int fromFd, const char* from, int toFd, const char* to)>;

  // Makes the staging folder beside target (hidden, named after it), or inside an existing target
  // when beside it there is no room on the target's file system, and registers it in jobsFolder.
  // Target need not exist.
  StagedFolder(const std::filesystem::path& target, const std::filesystem::path& jobsFolder);
  // Undoes everything unless Finish was called.
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Whether the staging folder could be made and registered.
  bool Ready() const { return !staging_.empty(); }
  // The folder to write the tree into, as it should appear below the target.
  const std::filesystem::path& Items() const { return items_; }

  // Folders made for the job before the staging folder (outermost first): removed with it, when
  // empty, by an undo or a recovery.
  bool AdoptMadeFolders(const std::vector<std::filesystem::path>& made);

  // Moves every folder and file of the tree into the target (made when missing). A file that
  // replaces another takes the replaced file's permission bits; a new file keeps its own. A move
  // across file systems copies the file beside its destination, then renames it into place. On a
  // failure every move is undone, failedItem gets the relative name that could not be moved (empty
  // for the target itself) and the answer is false.
  bool Commit(std::string& failedItem);

  // Registry values written along with the files: each value's earlier state is journaled first.
  // False when it could not be written.
  bool WriteString(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name,
                   std::string_view value);
  bool WriteDword(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name, uint32_t value);

  // Keeps what was moved in and written: the replaced files and the staging folder go. False when
  // the job could not be marked done (then nothing is kept yet, and Undo still works).
  bool Finish();
  // Puts back every file and value as it was before, and removes the folders made for the job.
  void Undo();

  // Test seams: the rename every move goes through, and a call after each file moved in (0, 1, ...).
  void SetRename(RenameFunction rename) { rename_ = std::move(rename); }
  void SetMoveObserver(std::function<void(int)> observer) { observer_ = std::move(observer); }

private:
  std::filesystem::path MakeStaging(const std::filesystem::path& parent, const std::string& name);
  bool Record(const JournalRecord& record);
  bool MoveLevel(int fromFd, int toFd, const std::string& prefix, std::string& failedItem);
  bool PutFile(int fromFd, int toFd, const std::string& name, const std::string& relative, const struct stat* present);
  int Rename(int fromFd, const std::string& from, int toFd, const std::string& to);
  bool NoteValue(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name);
  // Journals the value's earlier state, then writes it.
  bool WriteValue(Registry& registry, RegistryHive hive, std::string_view key, std::string_view name,
                  const std::function<void()>& write);
  void FlushTouchedFolders();

  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::filesystem::path items_;
  std::filesystem::path backups_;
  JobEntry entry_;
  JournalWriter journal_;
  Journal records_;  // what the journal holds
  Registry* registry_ = nullptr;
  int targetFd_ = -1;
  int backupsFd_ = -1;
  bool committed_ = false;
  bool finished_ = false;
  std::set<std::string> touched_;  // folders below the target whose entries changed
  unsigned nextBackup_ = 0;
  int moved_ = 0;
  RenameFunction rename_;
  std::function<void(int)> observer_;
};

}  // namespace kestrel
