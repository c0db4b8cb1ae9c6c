#pragma once
// Undoing (or finishing) a job from its journal: used by the job itself when it fails, and by the
// recovery of a job that was killed. Every step checks what is on disk, so that it is right at any
// point the job stopped, and can be run again after it was itself stopped.
#include <filesystem>

#include "platform/Registry.h"
#include "tools/common/JobJournal.h"

namespace kestrel {

// Puts back, newest first, every file the job replaced (from backups, or from beside itself),
// removes every file it added (only a file that is the very one it moved in), the copies it was
// making and the folders it made in the target when they are empty, and restores the registry
// values it wrote. Answers false when something could not be put back: the backups must then be
// kept for another try.
bool RollBackJob(const Journal& journal, const std::filesystem::path& backups, Registry* registry);

// For a job that marked itself done: removes the replaced files it kept beside the new ones.
void RollForwardJob(const Journal& journal);

// Removes the folders made for the job, innermost first, each only when it is empty.
void RemoveMadeFolders(const Journal& journal);

}  // namespace kestrel
