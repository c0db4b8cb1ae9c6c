#pragma once
// The installation job, run on a worker thread once the folder page is left: unpacks the payload
// (resource 103) into the install folder, then records the installation in the registry, restores
// saved games kept by an earlier uninstallation and installs the font (resource 107).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "tools/common/StagedFolder.h"
#include "tools/installer/InstallerConfig.h"

namespace kestrel {

inline constexpr std::string_view kFontFileName = "Profont.fon";

struct InstallJob {
  std::filesystem::path InstallFolder;
  InstallerSettings Settings;
  // The levels of the install folder made for this installation, outermost first: a job that does
  // not complete removes those it leaves empty.
  std::vector<std::filesystem::path> MadeFolders;
};

struct InstallJobServices {
  const Resources& Program;  // the installer's own resources
  Registry& Store;
  Shell& Desktop;
  const std::filesystem::path& JobsFolder;  // the user's register of jobs in progress
};

// What the job tells while it runs, on its own thread.
class InstallListener {
public:
  virtual ~InstallListener() = default;
  // Item index of count is unpacked.
  virtual void ItemInstalled(int /*index*/, int /*count*/) {}
  // The file index (0, 1, ...) was moved into the install folder.
  virtual void FileMoved(int /*index*/) {}
  // The progress bar's step (0 to 20) changed.
  virtual void ProgressChanged(int step) = 0;
  // Asked before each item and before the game is moved in: true stops the job.
  virtual bool CancelRequested() { return false; }
};

enum class InstallOutcome { Installed, Failed, Cancelled };

struct InstallResult {
  InstallOutcome Outcome = InstallOutcome::Failed;
  std::string Item;    // the payload item that failed, as the user reads it; empty when none did
  std::string Reason;  // why, in the user's words
};

// The job. The payload is unpacked beside the install folder and moved in only once every item is
// there, then the installation is recorded. Anything short of that (a missing or damaged payload, an
// item refused or not written, a move that fails, a cancel, a registry value that cannot be
// written) leaves the machine as it was: every file moved in or replaced and every value written is
// put back, the folders made for the installation go, and nothing is restored or installed. A job
// killed half-way is put back by the next start of the installer or the launcher.
InstallResult InstallThread(const InstallJob& job, const InstallJobServices& services, InstallListener& listener);

// Makes every missing level of folder, from the outside in, adding each one made to made.
void MakeMissingFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>* made);

// What the user is told of a failed job: "Echec de l'installation !", then the item and why.
std::string InstallFailureText(const InstallResult& result);

struct InstallProgress {
  int step = 0;
  bool changed = false;  // differs from the step of the item before
};
// The bar's step after item index of count: floor(index x 100 / count x 0.2), 0.2 in single precision.
InstallProgress UpdateInstallProgress(int index, int count);

// The uninstall entry (display icon and name, install location, uninstaller) and "GameVersion" in
// the machine's hive, written through staged so that they are put back with the files. False at the
// first value that cannot be written.
bool WriteInstallRegistry(StagedFolder& staged, Registry& registry, const std::filesystem::path& installFolder,
                          const InstallerSettings& settings);
// Copies the saved games of the documents folder's "Skyforge" folder into the install folder, but
// none over a save already there. Nothing happens without saves.
void RestoreSaves(Shell& shell, const std::filesystem::path& installFolder);
// Writes the font into the user's fonts folder as "Profont.fon", unless it is there already.
// Failures are silent.
void InstallFont(Shell& shell, std::span<const uint8_t> font);

}  // namespace kestrel
