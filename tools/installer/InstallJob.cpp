#include "tools/installer/InstallJob.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tools/common/ConfigRecords.h"
#include "tools/common/SaveFiles.h"
#include "tools/common/ZipArchive.h"
#include "tools/installer/InstallName.h"
#include "tools/installer/Product.h"
#include "tools/uninstall/Uninstall.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kMachine = RegistryHive::LocalMachine;

int ProgressStep(int64_t index, int count) {
  constexpr float kFifth = 0.2f;
  return static_cast<int>(std::floor(static_cast<double>(index * 100) / count * kFifth));
}

// File names compared as the game finds its files: ASCII letters without case.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// Unpacks every item of the payload below the folder; false at the first that fails.
bool UnpackPayload(std::span<const uint8_t> payload, const fs::path& folder, InstallListener& listener) {
  const ZipArchivePtr archive(ZipArchiveOpenMemory(payload.data(), payload.size()));
  if (!archive) return false;
  if (ZipArchiveSetBaseDir(archive.get(), folder.string()) != ZipOk) return false;
  ZipItem counted;
  if (ZipArchiveItemInfo(archive.get(), -1, counted) != ZipOk) return false;
  const int count = counted.index;
  for (int index = 0; index < count; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(archive.get(), index, item) != ZipOk) return false;
    const auto name = MapInstallName(item.name, item.flags);
    if (!name || ZipArchiveExtractToFile(archive.get(), index, *name) != ZipOk) return false;
    listener.ItemInstalled(index, count);
    if (const InstallProgress progress = UpdateInstallProgress(index, count); progress.changed) {
      listener.ProgressChanged(progress.step);
    }
  }
  return true;
}

}  // namespace

InstallProgress UpdateInstallProgress(int index, int count) {
  if (count <= 0) return {};
  const int step = ProgressStep(index, count);
  return {step, step != ProgressStep(static_cast<int64_t>(index) - 1, count)};
}

bool InstallThread(const InstallJob& job, const InstallJobServices& services, InstallListener& listener) {
  const std::vector<uint8_t> payload = LoadResourceBlock(services.Program, kPayloadResource, "FILE");
  if (payload.empty() || !UnpackPayload(payload, job.InstallFolder, listener)) return false;
  listener.ProgressChanged(20);
  WriteInstallRegistry(services.Store, job.InstallFolder, job.Settings);
  RestoreSaves(services.Desktop, job.InstallFolder);
  InstallFont(services.Desktop, LoadResourceBlock(services.Program, kFontResource, "FILE"));
  return true;
}

void WriteInstallRegistry(Registry& registry, const fs::path& installFolder, const InstallerSettings& settings) {
  const std::string folder = installFolder.string();
  try {
    registry.WriteString(kMachine, kUninstallKey, "DisplayIcon", folder + "/" + settings.GameFileName);
    registry.WriteString(kMachine, kUninstallKey, "DisplayName", settings.UninstallTitle);
    registry.WriteString(kMachine, kUninstallKey, "InstallLocation", folder);
    registry.WriteString(kMachine, kUninstallKey, "UninstallString", folder + "/" + settings.UninstallFileName);
  } catch (const Exception&) {
  }
  try {
    registry.WriteDword(kMachine, kMakersKey, "GameVersion", settings.AppVersion);
  } catch (const Exception&) {
  }
}

void RestoreSaves(Shell& shell, const fs::path& installFolder) {
  fs::path kept;
  try {
    kept = shell.SpecialFolder(ShellFolder::Documents) / kGameTitle;
  } catch (const Exception&) {
    return;
  }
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
  try {
    const fs::path file = shell.SpecialFolder(ShellFolder::Fonts) / kFontFileName;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return;
    shell.InstallFont(file, font);
  } catch (const Exception&) {
  }
}

}  // namespace kestrel
