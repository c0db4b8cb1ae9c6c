#include "tools/common/JobRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/JobJournal.h"
#include "tools/common/JobRegister.h"
#include "tools/common/JobRollback.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

// A staging folder's name: hidden, ending in ".maj-" and eight letters or digits.
bool IsStagingName(const std::string& name) {
  constexpr size_t kEnd = 13;
  return name.size() > kEnd && name[0] == '.' && name.compare(name.size() - kEnd, 5, ".maj-") == 0;
}

bool Recover(const fs::path& staging, Registry& registry) {
  struct stat st;
  if (::lstat(staging.c_str(), &st) != 0) return errno == ENOENT;  // never made, or already gone
  // Only a folder of ours, named as staging folders are, is touched.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !IsStagingName(staging.filename().string())) return true;
  const auto journal = ReadJournal(staging / "journal");
  if (!journal) return false;  // damaged: left as it is
  if (journal->Finished()) {
    RollForwardJob(*journal);
  } else if (!journal->Target.empty() && !RollBackJob(*journal, staging / "old", &registry)) {
    return false;
  }
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return false;
  if (!journal->Finished()) RemoveMadeFolders(*journal);
  return true;
}

}  // namespace

int RecoverInterruptedJobs(const fs::path& jobsFolder, Registry& registry) {
  return ForEachDeadJob(jobsFolder, [&](const std::optional<fs::path>& staging) {
    return !staging || Recover(*staging, registry);
  });
}

}  // namespace kestrel
