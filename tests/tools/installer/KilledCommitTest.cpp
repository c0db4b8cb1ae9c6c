// The installation job, in a process of its own, killed while it moves the game in over an earlier
// installation; the next start of the installer puts the earlier one back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/EventLoop.h"
#include "tests/support/SteppedChild.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/installer/HomeFixture.h"
#include "tools/common/GameRegistry.h"
#include "tools/installer/Installer.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
constexpr auto Machine = RegistryHive::LocalMachine;

// An earlier version of every file of the game, one the user made 0640, a save and a file the new
// version no longer has; recorded as version 353.
void InstallEarlierVersion(test::TemporaryHome& home, const test::StagedTree& tree) {
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  for (const auto& [name, file] : tree) {
    const fs::path path = folder / test::InstalledName(name);
    test::WriteFileBytes(path, file.bytes + "(1.0)");
    ::chmod(path.c_str(), file.mode);
  }
  ::chmod((folder / "Kestrel.ini").c_str(), 0640);
  test::WriteFileBytes(folder / "Save01.lsd", "played");
  test::WriteFileBytes(folder / "Ancien.txt", "gone in 1.1");
  Registry& registry = home.TheRegistry();
  registry.WriteString(Machine, kUninstallKey, "InstallLocation", folder.string());
  registry.WriteDword(Machine, kMakersKey, "GameVersion", 353);
}

std::unique_ptr<test::SteppedChild> StartJob(test::TemporaryHome& home, const fs::path& payload) {
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  return std::make_unique<test::SteppedChild>(
      std::vector<std::string>{INSTALLER_JOB_CHILD, payload.string(), folder.string(), "moves"},
      std::vector<std::string>{"HOME=" + home.Home().string(), "XDG_CONFIG_HOME=" + (home.Home() / ".config").string(),
                               "XDG_DATA_HOME=" + (home.Home() / ".local/share").string(),
                               "XDG_CACHE_HOME=" + (home.Home() / ".cache").string()});
}

// The installer's start, up to its settings (absent here): it answers 1.
int StartInstaller(test::TemporaryHome& home) {
  VirtualClock clock;
  FakeEventLoop loop(clock);
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  RecordingMessageBox messages;
  RecordingShell shell;
  MemoryResources resources;
  InstallerServices services{loop, windows, text, messages, shell, home.TheRegistry(), resources, home.JobsFolder()};
  return RunInstaller(services, home.Home());
}

TEST(KilledCommit, TheNextInstallerPutsTheEarlierInstallationBack) {
  const test::StagedTree tree = test::GameTree();
  const int last = static_cast<int>(tree.size()) - 1;  // one move per file
  for (const int killAt : {0, last / 2, last}) {
    SCOPED_TRACE(killAt);
    test::TemporaryHome home;
    test::MakePayload(home.Dir(), tree);
    InstallEarlierVersion(home, tree);
    const std::vector<std::string> before = test::ListTreeWithHashes(home.Home());

    const auto job = StartJob(home, home.Dir() / "payload.zip");
    for (std::optional<int> step; (step = job->Next()) && *step != killAt;) job->GoOn();
    const int status = job->Kill();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_NE(test::ListTreeWithHashes(home.Home()), before);  // half old, half new

    EXPECT_EQ(StartInstaller(home), 1);
    EXPECT_EQ(test::ListTreeWithHashes(home.Home()), before);
    EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), 353u);
  }
}

// An installer started while another one moves its files in leaves that job alone, which then
// completes.
TEST(KilledCommit, ALiveJobIsLeftToFinish) {
  const test::StagedTree tree = test::GameTree();
  test::TemporaryHome home;
  test::MakePayload(home.Dir(), tree);
  InstallEarlierVersion(home, tree);
  const auto job = StartJob(home, home.Dir() / "payload.zip");
  for (std::optional<int> step; (step = job->Next()) && *step != 4;) job->GoOn();
  const std::vector<std::string> during = test::ListTreeWithHashes(home.Home());
  EXPECT_EQ(StartInstaller(home), 1);
  EXPECT_EQ(test::ListTreeWithHashes(home.Home()), during);

  do job->GoOn();
  while (job->Next());
  const int status = job->Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto installed = test::Snapshot(home.Home() / "Jeux/Skyforge");
  for (const auto& [name, file] : tree) {
    SCOPED_TRACE(name);
    const auto it = installed.find(test::InstalledName(name));
    ASSERT_NE(it, installed.end());
    EXPECT_EQ(it->second.bytes, file.bytes);
    EXPECT_EQ(it->second.mode, name == "Kestrel.ini" ? 0640u : file.mode);  // the user's mode stays
  }
  EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), 354u);
  EXPECT_TRUE(fs::is_empty(home.JobsFolder()));
  for (const auto& entry : fs::directory_iterator(home.Home() / "Jeux")) EXPECT_EQ(entry.path().filename(), "Skyforge");
}

}  // namespace
}  // namespace kestrel
