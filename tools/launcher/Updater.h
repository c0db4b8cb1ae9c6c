#pragma once
// The update, on a worker thread of its own: download the archive with progress, check its
// signature, take the update program out of it, read that program's settings and payload from its
// resources (never loading or running it), unpack the payload beside the install folder, move it
// in once every item is there, and record the new version: a failing update leaves the install
// folder and the version as they were. A newer launcher in the payload is staged as "Launcher.tmp"
// in the install folder and as "Launcher.exe" in the temporary folder.
//
// The worker shares only the UpdateProgress atomics with the windows and asks for repaints through
// a callback; what the windows show at the end is decided on the window thread from its result.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Download.h"
#include "platform/Registry.h"
#include "tools/launcher/UpdateProgress.h"
#include "tools/launcher/VersionReply.h"

namespace kestrel {

inline constexpr std::string_view kUpdateArchiveFile = "SkyforgeUpdate.zip";
inline constexpr std::string_view kLauncherFile = "Launcher.exe";
inline constexpr std::string_view kStagedLauncherFile = "Launcher.tmp";

// Progress of the archive's download: bytes at every call, speed and percent at most once a second.
class DownloadCallback {
public:
  DownloadCallback(UpdateProgress& progress, Clock& clock, std::function<void()> repaint)
      : progress_(progress), clock_(clock), repaint_(std::move(repaint)) {}
  // Answers false (abort) once a cancel is requested. Without a total the percent stays as it is.
  bool OnProgress(uint64_t done, uint64_t total);

private:
  UpdateProgress& progress_;
  Clock& clock_;
  std::function<void()> repaint_;
  int64_t lastReportMs_ = 0;
  uint64_t sinceReport_ = 0;
};

struct UpdateJob {
  std::string WebSite;
  UpdateOffer Offer;
  std::filesystem::path TempFolder;
  std::filesystem::path InstallFolder;
  uint16_t LauncherVersion = 0;   // of the running launcher
  std::vector<uint8_t> PublicKey;  // PEM
};

struct UpdateServices {
  Download& Transfer;
  Registry& Store;
  Clock& Time;
  UpdateProgress& Progress;
  std::function<void()> Repaint;  // asks the update window to repaint; callable from the worker
  std::filesystem::path JobsFolder;  // the user's register of jobs in progress
  std::function<void(int)> FileMoved{};  // after each file moved into the install folder (0, 1, ...)
};

enum class UpdateOutcome { Done, Failed, Cancelled };

struct UpdateResult {
  UpdateOutcome Outcome = UpdateOutcome::Failed;
  uint16_t NewLauncherVersion = 0;
  bool LauncherStaged = false;
};

// The whole update. A cancel during the download or the preparation changes nothing; the
// installation cannot be cancelled. The archive and the update program are deleted whatever the
// outcome.
UpdateResult UpdateThread(const UpdateJob& job, UpdateServices& services);

// From a downloaded archive on: preparation (phase 1) and installation (phase 2), which moves the
// payload in and records "GameVersion" (when the makers' key exists), or, when either fails, puts
// every file back. An update killed half-way is put back by the next start of the launcher.
UpdateResult ApplyUpdate(const UpdateJob& job, UpdateServices& services, const std::filesystem::path& archive);

}  // namespace kestrel
