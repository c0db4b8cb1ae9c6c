/*
 * Carries an update from the download to the installed files. UpdateThread fetches the archive;
 * ApplyUpdate verifies it, takes a program out of it and reads settings and payload from that
 * program's resources; InstallPayload unpacks the payload into a staging folder and commits it.
 * Each step runs only if the one before succeeded, and the outcome travels back as an
 * UpdateResult. The cancel flag is polled during download and preparation but no longer once the
 * installation begins. Figures reach the window through the shared UpdateProgress, followed by a
 * repaint request.
 */
#include "tools/launcher/Updater.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/Files.h"
#include "platform/Resources.h"
#include "tools/common/ConfigRecords.h"
#include "tools/common/StagedFolder.h"
#include "tools/common/ZipArchive.h"
#include "tools/launcher/LauncherConfig.h"
#include "tools/launcher/UpdateSignature.h"

namespace kestrel {

namespace fs = std::filesystem;

bool DownloadCallback::OnProgress(uint64_t done, uint64_t total) {
  if (progress_.CancelRequested) return false;
  const uint64_t before = progress_.BytesDone;
  // A count that falls back, as when a transfer starts over, adds 0 here; the plain unsigned
  // difference would wrap to a huge number.
  sinceReport_ += done > before ? done - before : 0;
  progress_.BytesDone = done;
  progress_.BytesTotal = total;
  const int64_t now = clock_.NowMs();
  if (now - lastReportMs_ > 999) {
    // Thousands of bytes since the last report: 250,000 bytes give 250.0. That reads as a rate per
    // second when calls come often enough for reports to fall about a second apart.
    progress_.Speed = static_cast<float>(static_cast<double>(sinceReport_) * 0.001);
    sinceReport_ = 0;
    lastReportMs_ = now;
    if (total > 0) progress_.Percent = static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    repaint_();
  }
  return true;
}

namespace {

// Percent and repaint at most once a second.
class SecondReporter {
public:
  // Counting from construction means that the first report comes a second into the work at the
  // earliest, so short jobs finish without one.
  explicit SecondReporter(UpdateServices& services) : services_(services), lastMs_(services.Time.NowMs()) {}
  void Report(uint64_t done, uint64_t total) {
    const int64_t now = services_.Time.NowMs();
    if (now - lastMs_ < 1000) return;
    lastMs_ = now;
    if (total > 0) services_.Progress.Percent = static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    services_.Repaint();
  }

private:
  UpdateServices& services_;
  int64_t lastMs_;
};

// ExtractUpdateProgram adds to BytesDone, so the download's count has to be cleared before it
// runs. The repaint comes last, to find the new phase at 0 percent.
void SetPhase(UpdateServices& services, int phase) {
  services.Progress.Phase = phase;
  services.Progress.Percent = 0;
  services.Progress.BytesDone = 0;
  services.Repaint();
}

// Either slash separates, so "a\b.exe" gives "b.exe". The result holds no folder part, which keeps
// a file written under it directly in the chosen folder.
std::string_view BaseName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsProgramName(std::string_view name) {
  // Refuses a bare ".exe" and also keeps size() - 4 below from wrapping.
  if (name.size() <= 4) return false;
  for (const char c : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // names would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".exe";
}

void MakeExecutable(const fs::path& file) { ::chmod(file.c_str(), 0755); }

void RemoveQuietly(const fs::path& file) {
  // With an error_code, remove does not throw for a file it cannot delete, so cleanup never hides
  // the outcome being returned.
  std::error_code ignored;
  fs::remove(file, ignored);
}

// The first file item whose base name ends in ".exe", written under that base name into the
// temporary folder in pieces of 1,024 bytes. Answers the program's path, or the outcome that ends
// the update (a cancel stops early and deletes the partial program).
struct Extracted {
  UpdateOutcome Outcome = UpdateOutcome::Failed;
  fs::path Program;
};

Extracted ExtractUpdateProgram(ZipArchive* archive, const fs::path& tempFolder, UpdateServices& services) {
  ZipItem count;
  // Index -1 asks about the archive as a whole; the index field then holds the number of items.
  if (ZipArchiveItemInfo(archive, -1, count) != ZipOk) return {};
  for (int32_t index = 0; index < count.index; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(archive, index, item) != ZipOk) return {};
    if ((item.attributes & ZipAttrFolder) || !IsProgramName(BaseName(item.name))) continue;

    Extracted result{UpdateOutcome::Failed, tempFolder / std::string(BaseName(item.name))};
    std::ofstream out(result.Program, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    SecondReporter reporter(services);
    char piece[1024];
    for (;;) {
      uint32_t got = 0;
      const uint32_t code = ZipArchiveReadToMemory(archive, index, piece, sizeof piece, &got);
      // ZipMoreData says that further pieces follow, ZipOk that this was the last one. Both
      // deliver got bytes, so the piece is written before the two are told apart. Another code
      // leaves the outcome at Failed, and the partial file is deleted below.
      if (code != ZipOk && code != ZipMoreData) break;
      out.write(piece, got);
      services.Progress.BytesDone += got;
      reporter.Report(services.Progress.BytesDone, item.uncompressedSize);
      if (services.Progress.CancelRequested) {
        result.Outcome = UpdateOutcome::Cancelled;
        break;
      }
      if (code == ZipOk) {
        // Flushing pushes out what is still buffered, so a full disk shows up here and not after
        // Done. An earlier failed write also makes this test fail.
        result.Outcome = out.flush() ? UpdateOutcome::Done : UpdateOutcome::Failed;
        break;
      }
    }
    out.close();
    if (result.Outcome != UpdateOutcome::Done) RemoveQuietly(result.Program);
    return result;
  }
  return {};
}

// Unpacks the payload beside the install folder, moves it in and records the version: any item that
// fails leaves the folder as it was. "Launcher.exe" only when it is newer, then into the temporary
// folder and, as "Launcher.tmp", into the install folder with the rest.
UpdateResult InstallPayload(const UpdateJob& job, UpdateServices& services, const std::vector<uint8_t>& payload,
                            uint16_t newLauncherVersion) {
  // Starts as Failed, so each early return reports a failure without setting anything.
  UpdateResult result{UpdateOutcome::Failed, newLauncherVersion, false};
  ZipArchivePtr archive(ZipArchiveOpenMemory(payload.data(), payload.size()));
  if (!archive) return result;
  StagedFolder staged(job.InstallFolder, services.JobsFolder);
  if (!staged.Ready()) return result;
  if (services.FileMoved) staged.SetMoveObserver(services.FileMoved);
  const std::string stagedBase = staged.Items().string();
  ZipArchiveSetBaseDir(archive.get(), stagedBase);
  ZipItem count;
  if (ZipArchiveItemInfo(archive.get(), -1, count) != ZipOk) return result;
  const fs::path launcher = job.TempFolder / kLauncherFile;
  bool launcherStaged = false;
  // A failure after the launcher was extracted must not leave the new one lying in the temporary
  // folder.
  const auto failed = [&] {
    if (launcherStaged) RemoveQuietly(launcher);
    return result;
  };
  SecondReporter reporter(services);
  for (int32_t index = 0; index < count.index; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(archive.get(), index, item) != ZipOk) return failed();
    if (item.name == kLauncherFile) {
      // A launcher that is not newer is skipped without failing the update: with 7 against 7
      // nothing is extracted, yet the item still counts towards the percent.
      if (job.LauncherVersion < newLauncherVersion) {
        ZipArchiveSetBaseDir(archive.get(), job.TempFolder.string());
        const uint32_t code = ZipArchiveExtractToFile(archive.get(), index, std::string(kLauncherFile));
        // Restored before the code is examined, so that later items go to the staging folder again
        // and not to the temporary one.
        ZipArchiveSetBaseDir(archive.get(), stagedBase);
        if (code != ZipOk) return failed();
        launcherStaged = true;
        MakeExecutable(launcher);
        try {
          TMemoryStream bytes;
          bytes.LoadFromFile(launcher);
          // This copy is committed with the other items and arrives under its staged name, leaving
          // the installed launcher's own file alone.
          const fs::path copy = staged.Items() / kStagedLauncherFile;
          ReplaceFile(copy, bytes.Bytes());
          MakeExecutable(copy);
        } catch (const Exception&) {
          return failed();
        }
      }
    } else if (ZipArchiveExtractToFile(archive.get(), index, item.name) != ZipOk) {
      return failed();
    }
    // Progress counts items here, not bytes: finishing the 5th of 20 reports 25 percent.
    reporter.Report(static_cast<uint64_t>(index) + 1, static_cast<uint64_t>(count.index));
  }
  std::string failedItem;
  // The order matters: files first, then the version, then Finish. The || below skips Finish when
  // the version cannot be written, so a job is finished only with both in place.
  if (!staged.Commit(failedItem)) return failed();
  // The files and the version go together: without the version the update would not be offered
  // again, with the old files.
  if (!WriteGameVersion(staged, services.Store, job.Offer.Version) || !staged.Finish()) return failed();
  result.Outcome = UpdateOutcome::Done;
  result.LauncherStaged = launcherStaged;
  return result;
}

}  // namespace

UpdateResult ApplyUpdate(const UpdateJob& job, UpdateServices& services, const fs::path& archiveFile) {
  UpdateProgress& progress = services.Progress;
  // A step that fails does not say whether a cancel interrupted it, so the flag, read at the
  // moment of stopping, decides between the two outcomes.
  const auto stopped = [&] {
    return UpdateResult{progress.CancelRequested ? UpdateOutcome::Cancelled : UpdateOutcome::Failed, 0, false};
  };
  SetPhase(services, PhasePreparation);
  if (!VerifyUpdateArchive(archiveFile, job.Offer.VersionText, job.Offer.Signature, job.PublicKey,
                           &progress.CancelRequested)) {
    return stopped();
  }
  Extracted program;
  {
    // The inner block closes the archive as soon as the program is out of it.
    ZipArchivePtr archive(ZipArchiveOpenFile(archiveFile.string()));
    if (!archive) return stopped();
    program = ExtractUpdateProgram(archive.get(), job.TempFolder, services);
  }
  if (program.Outcome != UpdateOutcome::Done) return {program.Outcome, 0, false};

  // Read from the program's file; it is never loaded or run.
  const ElfResources resources(program.Program);
  const std::vector<uint8_t> config = LoadResourceBlock(resources, kUpdateConfigResource, "FILE");
  const std::vector<uint8_t> payload = LoadResourceBlock(resources, kUpdatePayloadResource, "FILE");
  // Both blocks are in vectors of their own by now. Deleting the program here spares the returns
  // below any cleanup.
  RemoveQuietly(program.Program);
  uint16_t newLauncherVersion = 0;
  try {
    const auto entries = ReadConfigRecords(config);
    if (config.empty() || !entries) return stopped();
    // Without a usable entry the version stays 0. No running launcher's version is below 0, so
    // InstallPayload then skips the launcher item.
    if (const ConfigEntry* entry = FindConfigEntry(*entries, "LauncherVersion"); entry && entry->Int16()) {
      newLauncherVersion = *entry->Int16();
    }
  } catch (const EConfigError&) {
    return stopped();
  }
  if (payload.empty() || progress.CancelRequested) return stopped();

  // The installation runs to its end: no cancel.
  SetPhase(services, PhaseInstallation);
  UpdateResult result = InstallPayload(job, services, payload, newLauncherVersion);
  if (result.Outcome != UpdateOutcome::Done) return result;
  // The reporter may have been silent for up to the last second, so the full bar is set
  // explicitly.
  progress.Percent = 100;
  services.Repaint();
  return result;
}

UpdateResult UpdateThread(const UpdateJob& job, UpdateServices& services) {
  const fs::path archive = job.TempFolder / kUpdateArchiveFile;
  // Clears what an earlier run may have left under the same name.
  RemoveQuietly(archive);
  UpdateResult result;
  if (const auto address = HttpAddress(job.WebSite, job.Offer.Path)) {
    DownloadCallback callback(services.Progress, services.Time, services.Repaint);
    const Download::Result got = services.Transfer.ToFile(
        *address, archive, [&](uint64_t done, uint64_t total) { return callback.OnProgress(done, total); });
    // The flag is asked as well because a cancel can arrive after the last progress call, when the
    // transfer already counts as done.
    if (got == Download::Result::Cancelled || services.Progress.CancelRequested) {
      result.Outcome = UpdateOutcome::Cancelled;
    } else if (got == Download::Result::Done) {
      result = ApplyUpdate(job, services, archive);
    }
  }
  RemoveQuietly(archive);
  return result;
}

}  // namespace kestrel
