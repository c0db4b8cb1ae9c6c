#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/EventLoop.h"
#include "tests/tools/installer/HomeFixture.h"
#include "tests/tools/installer/InstallerFixtures.h"
#include "tools/installer/Installer.h"
#include "tools/uninstall/Uninstall.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
constexpr auto Machine = RegistryHive::LocalMachine;

// Runs the job in a child process and kills it once item `killAt` is in place.
void InstallAndKill(test::TemporaryHome& home, const fs::path& payload, const fs::path& folder, int killAt) {
  int report[2], ack[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(ack), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, ack[0], STDIN_FILENO);
  for (const int fd : {report[0], report[1], ack[0], ack[1]}) ::posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> words{INSTALLER_JOB_CHILD, payload.string(), folder.string(),
                                 "HOME=" + home.Home().string(),
                                 "XDG_CONFIG_HOME=" + (home.Home() / ".config").string(),
                                 "XDG_DATA_HOME=" + (home.Home() / ".local/share").string(),
                                 "XDG_CACHE_HOME=" + (home.Home() / ".cache").string()};
  std::vector<char*> argv{words[0].data(), words[1].data(), words[2].data(), nullptr};
  std::vector<char*> envp{words[3].data(), words[4].data(), words[5].data(), words[6].data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, INSTALLER_JOB_CHILD, &actions, nullptr, argv.data(), envp.data()), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  ::close(ack[0]);
  FILE* lines = ::fdopen(report[0], "r");
  int index = -1;
  while (std::fscanf(lines, "%d", &index) == 1 && index < killAt) {
    ASSERT_EQ(::write(ack[1], "k", 1), 1);
  }
  EXPECT_EQ(index, killAt);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  std::fclose(lines);
  ::close(ack[1]);
}

// The wizard's installation, answering Yes to every question.
int InstallWithTheWizard(test::TemporaryHome& home, const Resources& resources) {
  VirtualClock clock;
  FakeEventLoop loop(clock);
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  RecordingMessageBox messages;
  SystemShell shell(home.TheEnvironment(), messages);
  InstallerServices services{loop, windows, text, messages, shell, home.TheRegistry(), resources};
  InstallerSettings settings = test::TestSettings();
  Installer installer(services, settings, test::LoadTestSkin(), (home.Home() / "Jeux/Skyforge").string());
  installer.Open();
  for (int i = 0; i < 3; ++i) installer.Wizard().SetInstallerPage();
  installer.JoinJob();
  loop.ProcessMessages();
  installer.Wizard().LeftUp(test::CentreOf(installer.Wizard().Model().Skin(), ItemFinish));
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  return installer.ExitCode().value_or(-1);
}

std::map<std::string, test::StagedFile> GameFolder(const fs::path& folder) {
  auto files = test::Snapshot(folder);
  files.erase("ran.txt");  // left by the launcher the finish button starts
  return files;
}

TEST(KilledInstall, LeavesNothingRecordedAndNoPartialFileAndANewInstallationCompletes) {
  test::TemporaryHome home;
  const test::StagedTree tree = test::GameTree();
  MemoryResources resources;
  resources.Add("FILE", "103", test::MakePayload(home.Dir(), tree));
  resources.Add("FILE", "107", {'F', 'O', 'N', 'T'});
  const fs::path payload = home.Dir() / "payload.zip";
  const fs::path folder = home.Home() / "Jeux/Skyforge";

  InstallAndKill(home, payload, folder, 6);
  EXPECT_FALSE(home.TheRegistry().KeyExists(Machine, kUninstallKey));
  EXPECT_FALSE(home.TheRegistry().KeyExists(Machine, kMakersKey));
  EXPECT_FALSE(fs::exists(home.Menu()));
  EXPECT_FALSE(fs::exists(home.Fonts()));
  // Whatever is there is whole and under a name of the payload.
  size_t files = 0;
  for (const auto& [name, file] : test::Snapshot(folder)) {
    SCOPED_TRACE(name);
    if (name.ends_with("/")) continue;
    bool found = false;
    for (const auto& [stored, staged] : tree) {
      if (test::InstalledName(stored) != name) continue;
      found = true;
      EXPECT_EQ(file.bytes, staged.bytes);
    }
    EXPECT_TRUE(found);
    ++files;
  }
  EXPECT_GT(files, 0u);
  EXPECT_LT(files, tree.size());

  ASSERT_EQ(InstallWithTheWizard(home, resources), 0);
  test::TemporaryHome clean;
  ASSERT_EQ(InstallWithTheWizard(clean, resources), 0);
  EXPECT_TRUE(GameFolder(folder) == GameFolder(clean.Home() / "Jeux/Skyforge"));
  EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), 354u);
  EXPECT_TRUE(fs::exists(home.Menu() / "Skyforge.desktop"));
}

}  // namespace
}  // namespace kestrel
