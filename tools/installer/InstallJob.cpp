/*
 * Installs the payload as one step that either holds or is undone, then adds the extras.
 * InstallThread loads the payload, makes the missing folders and calls PutInPlace, which unpacks
 * into a staging folder through UnpackPayload, commits the files, writes the registry and finishes
 * last. The StagedFolder object carries what is needed to undo, so a return before Finish gives up
 * files and registry values together. Saves and the font come after that point and are not part of
 * what it undoes.
 */
#include "tools/installer/InstallJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tools/common/ConfigRecords.h"
#include "tools/common/SaveFiles.h"
#include "tools/common/StagedFolder.h"
#include "tools/common/ZipArchive.h"
#include "tools/common/ZipExtract.h"
#include "tools/installer/InstallName.h"
#include "tools/installer/Product.h"
#include "tools/uninstall/Uninstall.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kMachine = RegistryHive::LocalMachine;

// The 64-bit index keeps index * 100 from overflowing. The single-precision fifth lies a little
// above 0.2, so item 1 of 20 gives 5 x 0.2, just over 1, and the floor is 1. The caller must rule
// out a count of 0.
int ProgressStep(int64_t index, int count) {
  constexpr float kFifth = 0.2f;
  return static_cast<int>(std::floor(static_cast<double>(index * 100) / count * kFifth));
}

// File names compared as the game finds its files: ASCII letters without case.
std::string Folded(std::string name) {
  // Works byte by byte: the bytes of an accented letter in UTF-8 lie outside a to z and stay, so é
  // and É remain different.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

constexpr std::string_view kFailureTitle = "Echec de l'installation !";
constexpr std::string_view kNoPayload = "archive d'installation absente";
constexpr std::string_view kDamagedPayload = "archive d'installation endommagée";
constexpr std::string_view kNameRefused = "nom refusé";
constexpr std::string_view kLinkRefused = "lien refusé";
constexpr std::string_view kDamagedItem = "élément endommagé";
constexpr std::string_view kCannotWrite = "écriture impossible";
constexpr std::string_view kRegistryRefused = "inscription au registre impossible";

InstallResult Failure(std::string item, std::string_view reason) {
  return {InstallOutcome::Failed, std::move(item), std::string(reason)};
}

// A name as the user can read it: control bytes, and in a name that has no letters for its bytes
// every byte outside ASCII, become '?'.
std::string Readable(std::string_view name, bool asciiOnly) {
  std::string readable(name);
  for (char& c : readable) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F || (asciiOnly && byte >= 0x80)) c = '?';
  }
  return readable;
}

// Two codes blame the writing; any other code, listed or not, blames the item.
std::string_view ExtractionFailure(uint32_t code) {
  switch (code) {
    case ZipWriteFailed:
    case ZipCannotOpen: return kCannotWrite;
    default: return kDamagedItem;
  }
}

// Unpacks every item of the payload below the folder; stops at the first that fails or at a cancel.
InstallResult UnpackPayload(std::span<const uint8_t> payload, const fs::path& folder, InstallListener& listener) {
  const ZipArchivePtr archive(ZipArchiveOpenMemory(payload.data(), payload.size()));
  ZipItem counted;
  // Index -1 asks about the archive as a whole, and the number of items comes back in
  // counted.index.
  if (!archive || ZipArchiveItemInfo(archive.get(), -1, counted) != ZipOk) return Failure({}, kDamagedPayload);
  if (ZipArchiveSetBaseDir(archive.get(), folder.string()) != ZipOk) return Failure(folder.string(), kCannotWrite);
  const int count = counted.index;
  for (int index = 0; index < count; ++index) {
    // Asked between items, so an item under way is completed before a cancel takes effect.
    if (listener.CancelRequested()) return {InstallOutcome::Cancelled, {}, {}};
    ZipItem item;
    if (ZipArchiveItemInfo(archive.get(), index, item) != ZipOk) return Failure({}, kDamagedPayload);
    // Mapping comes before the check so that IsSafeTargetName judges the very string handed to the
    // extraction. A name that cannot be mapped is reported from its stored bytes, with those
    // outside ASCII masked.
    const auto name = MapInstallName(item.name, item.flags);
    if (!name || !IsSafeTargetName(*name)) return Failure(Readable(name ? *name : item.name, !name), kNameRefused);
    // S_IFMT keeps only the type bits of the mode: octal 120777 is a link and refused, 100644 is a
    // plain file and goes on.
    if ((item.unixMode & S_IFMT) == S_IFLNK) return Failure(*name, kLinkRefused);
    if (const uint32_t code = ZipArchiveExtractToFile(archive.get(), index, *name); code != ZipOk) {
      return Failure(*name, ExtractionFailure(code));
    }
    listener.ItemInstalled(index, count);
    // The listener hears only of changes: with 200 items that is at items 0, 10, 20 and so on.
    if (const InstallProgress progress = UpdateInstallProgress(index, count); progress.changed) {
      listener.ProgressChanged(progress.step);
    }
  }
  return {InstallOutcome::Installed, {}, {}};
}

// Unpacks the payload beside the install folder, moves it in and records the installation: all of
// it, or (when the staged folder goes without finishing) none of it.
InstallResult PutInPlace(const InstallJob& job, const InstallJobServices& services, std::span<const uint8_t> payload,
                         const std::vector<fs::path>& made, InstallListener& listener) {
  StagedFolder staged(job.InstallFolder, services.JobsFolder);
  if (!staged.Ready() || !staged.AdoptMadeFolders(made)) return Failure(job.InstallFolder.string(), kCannotWrite);
  staged.SetMoveObserver([&listener](int index) { listener.FileMoved(index); });
  InstallResult result = UnpackPayload(payload, staged.Items(), listener);
  if (result.Outcome != InstallOutcome::Installed) return result;
  // The last question put to the listener: once Commit starts, a cancel no longer stops the job.
  if (listener.CancelRequested()) return {InstallOutcome::Cancelled, {}, {}};
  std::string failed;
  // When Commit gives no name in failed, the message names the install folder instead.
  if (!staged.Commit(failed)) return Failure(failed.empty() ? job.InstallFolder.string() : failed, kCannotWrite);
  // Must stay before Finish: a refused value can then still take the committed files back with it.
  if (!WriteInstallRegistry(staged, services.Store, job.InstallFolder, job.Settings)) {
    return Failure(services.Store.StorePath(kMachine).string(), kRegistryRefused);
  }
  if (!staged.Finish()) return Failure(job.InstallFolder.string(), kCannotWrite);
  return result;
}

}  // namespace

// Item 0 is compared with item -1, whose floor is below 0, so the first item always counts as a
// change: of 100 items, item 0 gives 0 against -1. Item 99 gives 19; the final 20 is sent by
// InstallThread. A count of 0 would divide by zero and answers no change.
InstallProgress UpdateInstallProgress(int index, int count) {
  if (count <= 0) return {};
  const int step = ProgressStep(index, count);
  return {step, step != ProgressStep(static_cast<int64_t>(index) - 1, count)};
}

InstallResult InstallThread(const InstallJob& job, const InstallJobServices& services, InstallListener& listener) {
  const std::vector<uint8_t> payload = LoadResourceBlock(services.Program, kPayloadResource, "FILE");
  // A copy, since the job is const. Levels made below are appended to the earlier ones, and the
  // removal on failure walks the list backwards.
  std::vector<fs::path> made = job.MadeFolders;
  InstallResult result = Failure({}, kNoPayload);
  if (!payload.empty()) {
    MakeMissingFolders(job.InstallFolder, &made);
    // The staged folder lives inside this call, so it is destroyed before the made folders are
    // removed below. In the opposite order rmdir could meet folders that still hold its files.
    result = PutInPlace(job, services, payload, made, listener);
  }
  if (result.Outcome != InstallOutcome::Installed) {
    // The folders made for the installation, innermost first; one that is not empty stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
    return result;
  }
  listener.ProgressChanged(20);
  RestoreSaves(services.Desktop, job.InstallFolder);
  InstallFont(services.Desktop, LoadResourceBlock(services.Program, kFontResource, "FILE"));
  return result;
}

// Collects from the inside out and creates in reverse. For /home/u/Games/Skyforge with only
// /home/u present, missing holds Skyforge then Games, and Games is made first.
void MakeMissingFolders(const fs::path& folder, std::vector<fs::path>* made) {
  // The deepest level that exists, then each missing one from the outside in.
  std::vector<fs::path> missing;
  fs::path level = folder.lexically_normal();
  // A path ending in a slash has an empty last part; without this step a/b/ would be listed both
  // as a/b/ and as a/b.
  if (!level.has_filename() && level.has_relative_path()) level = level.parent_path();
  for (;;) {
    std::error_code ec;
    // Links are not followed, so a dangling link counts as an existing level. A relative path ends
    // here on the empty level, an absolute one at the latest on the root, which is its own parent.
    if (fs::exists(fs::symlink_status(level, ec)) || level.empty()) break;
    missing.push_back(level);
    if (level.parent_path() == level) break;
    level = level.parent_path();
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Only a level this call really made is recorded, because recorded levels may be removed
    // later. A failed mkdir is not reported to the caller.
    if (::mkdir(it->c_str(), 0755) == 0 && made) made->push_back(*it);
  }
}

std::string InstallFailureText(const InstallResult& result) {
  std::string text(kFailureTitle);
  text += "\r\n";
  if (!result.Item.empty()) text += result.Item + " : ";
  return text + result.Reason;
}

bool WriteInstallRegistry(StagedFolder& staged, Registry& registry, const fs::path& installFolder,
                          const InstallerSettings& settings) {
  const std::string folder = installFolder.string();
  // The chain stops at the first refusal, so later values are not attempted.
  return staged.WriteString(registry, kMachine, kUninstallKey, "DisplayIcon", folder + "/" + settings.GameFileName) &&
         staged.WriteString(registry, kMachine, kUninstallKey, "DisplayName", settings.UninstallTitle) &&
         staged.WriteString(registry, kMachine, kUninstallKey, "InstallLocation", folder) &&
         staged.WriteString(registry, kMachine, kUninstallKey, "UninstallString",
                            folder + "/" + settings.UninstallFileName) &&
         staged.WriteDword(registry, kMachine, kMakersKey, "GameVersion", settings.AppVersion);
}

void RestoreSaves(Shell& shell, const fs::path& installFolder) {
  fs::path kept;
  try {
    kept = shell.SpecialFolder(ShellFolder::Documents) / kGameTitle;
  } catch (const Exception&) {
    return;
  }
  // Names are compared folded: a kept save1.sav is left out when SAVE1.SAV is installed, even
  // where the file system could hold both.
  std::set<std::string> present;
  for (const fs::path& save : FindSaves(installFolder)) present.insert(Folded(save.filename().string()));
  std::vector<fs::path> restored;
  for (const fs::path& save : FindSaves(kept)) {
    if (!present.contains(Folded(save.filename().string()))) restored.push_back(save);
  }
  if (restored.empty()) return;
  std::error_code ec;
  fs::create_directories(installFolder, ec);
  shell.CopyFiles(restored, installFolder);
}

void InstallFont(Shell& shell, std::span<const uint8_t> font) {
  if (font.empty()) return;
  // Exceptions end here because the files and registry values are already final; one that escaped
  // would make the caller report a failed installation.
  try {
    const fs::path file = shell.SpecialFolder(ShellFolder::Fonts) / kFontFileName;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return;
    shell.InstallFont(file, font);
  } catch (const Exception&) {
  }
}

}  // namespace kestrel
