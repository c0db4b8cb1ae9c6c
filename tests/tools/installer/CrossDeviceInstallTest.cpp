// An installation over an earlier one whose music folder is a mount of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/MountedFolder.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/installer/HomeFixture.h"
#include "tools/common/GameRegistry.h"
#include "tools/installer/InstallJob.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
// The machine-wide hive holds the version record and is the store that the test makes read-only.
constexpr auto Machine = RegistryHive::LocalMachine;

class QuietListener final : public InstallListener {
public:
  void ProgressChanged(int) override {}
};

std::string Contents(const fs::path& file) {
  const auto bytes = test::ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CrossDeviceInstall, AFolderThatIsAMountOfItsOwnIsInstalledIntoAndPutBack) {
  test::TemporaryHome home;
  MemoryResources resources;
  resources.Add("FILE", "103", test::MakePayload(home.Dir(), test::GameTree()));
  fs::remove_all(home.Dir() / "staged");
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  test::WriteFileBytes(folder / "Kestrel.ini", "old");
  fs::create_directories(folder / "Music");
  Registry& registry = home.TheRegistry();
  // 353 stands for the earlier installation. The job below brings 354, so the check near the end
  // can tell a new record from this one.
  registry.WriteDword(Machine, kMakersKey, "GameVersion", 353);

  const std::string report = test::WithFolderMounted(folder / "Music", [&]() -> std::string {
    // Written from inside the callback, so that it lands on the mounted file system and not in the
    // folder beneath. Its mode becomes 0664 because the payload's own Title.mid has 0644: the two
    // must differ for the mode check below to mean anything.
    test::WriteFileBytes(folder / "Music/Theme/Title.mid", "old music");
    ::chmod((folder / "Music/Theme/Title.mid").c_str(), 0664);
    ::chmod(registry.StorePath(Machine).c_str(), 0444);  // nothing can be recorded
    // Taken after the last preparation, so that a difference found later is the failed job's
    // doing.
    const std::vector<std::string> before = test::ListTreeWithHashes(home.Home());
    RecordingMessageBox messages;
    SystemShell shell(home.TheEnvironment(), messages);
    QuietListener listener;
    InstallJob job{folder, {}, {}};
    job.Settings.AppVersion = 354;
    const fs::path jobs = home.JobsFolder();
    std::string problems;

    // The music comes back from beside itself.
    if (InstallThread(job, {resources, registry, shell, jobs}, listener).Outcome != InstallOutcome::Failed) {
      problems += "installed without its record\n";
    }
    // A file whose line changed shows up twice in the report: its new line under "+" and its old
    // one under "-".
    if (const auto after = test::ListTreeWithHashes(home.Home()); after != before) {
      problems += "not put back:\n";
      for (const std::string& line : after) {
        if (std::find(before.begin(), before.end(), line) == before.end()) problems += "  + " + line + "\n";
      }
      for (const std::string& line : before) {
        if (std::find(after.begin(), after.end(), line) == after.end()) problems += "  - " + line + "\n";
      }
    }
    ::chmod(registry.StorePath(Machine).c_str(), 0644);

    // The same job again, now that the store can be written. It starts from the tree the failed
    // run had to put back.
    if (InstallThread(job, {resources, registry, shell, jobs}, listener).Outcome != InstallOutcome::Installed) {
      return problems + "not installed";
    }
    struct stat game, music;
    ::stat(folder.c_str(), &game);
    ::stat((folder / "Music/Theme/Title.mid").c_str(), &music);
    // Equal device numbers would mean that Music had been swapped for a folder on the home's own
    // file system.
    if (game.st_dev == music.st_dev) problems += "the music left its file system\n";
    if (Contents(folder / "Music/Theme/Title.mid") != "MThd") problems += "the music was not replaced\n";
    // The mask leaves the permission bits without the file type. The replaced file keeps its
    // earlier 0664 and does not take 0644 from the payload.
    if ((music.st_mode & 07777) != 0664) problems += "the music lost its mode\n";
    if (Contents(folder / "Kestrel.ini") != "[Kestrel]\r\nFullPackageFlag=1\r\n") problems += "no settings\n";
    for (const std::string& line : test::ListTreeWithHashes(home.Home())) {
      if (line.find(".maj-") != std::string::npos) problems += "left " + line + "\n";
    }
    if (registry.ReadDword(Machine, kMakersKey, "GameVersion") != 354u) problems += "no version\n";
    return problems;
  });
  // The first six characters are the "skip: " mark itself; what follows is the reason shown.
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kestrel
