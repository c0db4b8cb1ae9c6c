#pragma once
// The jobs in progress of this user, found by every tool without knowing any install folder: one
// entry file ("<random>.job") per staging folder, naming it on its one line. The live job holds the
// entry locked (flock) for its whole life, so an entry that can be locked belongs to a job that no
// longer runs. An entry is locked before any other program can read it, and written (and flushed)
// before its staging folder is made.
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/Environment.h"

namespace kestrel {

// $XDG_STATE_HOME/kestrel/jobs, else $HOME/.local/state/kestrel/jobs. Raises Exception when neither
// variable is set.
std::filesystem::path DefaultJobsFolder(const Environment& environment);

class JobEntry {
public:
  // A new entry, locked, in the folder (made when missing); Valid() is false when it cannot be made.
  explicit JobEntry(const std::filesystem::path& jobsFolder);
  // Closing lets the lock go; the entry stays unless it was removed.
  ~JobEntry();
  JobEntry(const JobEntry&) = delete;
  JobEntry& operator=(const JobEntry&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Names the staging folder, replacing what the entry named; flushed before it answers.
  bool Name(const std::filesystem::path& staging);
  // Removes the entry (the lock goes with it).
  void Remove();

private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// For every entry of the folder whose job no longer runs: locks it, calls recover with the staging
// folder it names (nothing when it names none), and removes the entry when recover answers true.
// Entries of live jobs are passed over. Answers how many entries were removed.
int ForEachDeadJob(const std::filesystem::path& jobsFolder,
                   const std::function<bool(const std::optional<std::filesystem::path>& staging)>& recover);

}  // namespace kestrel
