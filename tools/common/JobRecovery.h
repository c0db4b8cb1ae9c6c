#pragma once
// Run by every tool at its start, before anything else: the jobs of this user that were killed
// while they changed a folder (an installation, an update) are put back as they were before the
// job, or finished when they had marked themselves done, and their staging folders removed. Jobs
// that still run are left alone.
#include <filesystem>

#include "platform/Registry.h"

namespace kestrel {

// Recovers every interrupted job registered in jobsFolder; registry values they wrote are restored
// in registry. Answers how many were recovered. A job whose files cannot all be put back yet keeps
// its staging folder and entry, for the next start to try again.
int RecoverInterruptedJobs(const std::filesystem::path& jobsFolder, Registry& registry);

}  // namespace kestrel
