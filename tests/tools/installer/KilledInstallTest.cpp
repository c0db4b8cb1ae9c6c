#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/EventLoop.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/installer/HomeFixture.h"
#include "tests/tools/installer/InstallerFixtures.h"
#include "tools/installer/Installer.h"
#include "tools/uninstall/Uninstall.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
constexpr auto Machine = RegistryHive::LocalMachine;

// How the job runs in its child process.
struct ChildRun {
  int killAt = -1;                    // the child is killed once this item is in place
  std::function<void(int)> onItem;    // called as each item is in place, before the child goes on
  bool unprivileged = false;          // as "nobody" when the test runs as root
  fs::path program = INSTALLER_JOB_CHILD;  // unprivileged: a copy where its user can reach it
};

// Hands the home to "nobody", who runs the child when the test runs as root.
std::optional<passwd> Nobody(test::TemporaryHome& home) {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return std::nullopt;
  ::lchown(home.Dir().Path().c_str(), nobody->pw_uid, nobody->pw_gid);
  for (const auto& entry : fs::recursive_directory_iterator(home.Dir().Path())) {
    ::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  }
  return *nobody;
}

// Runs the job in a child process, item by item; answers its wait status.
int RunJobChild(test::TemporaryHome& home, const fs::path& payload, const fs::path& folder, const ChildRun& run) {
  int report[2], ack[2];
  if (::pipe(report) != 0 || ::pipe(ack) != 0) return -1;
  const std::optional<passwd> user = run.unprivileged ? Nobody(home) : std::nullopt;
  std::vector<std::string> words{run.program.string(), payload.string(), folder.string(),
                                 "HOME=" + home.Home().string(),
                                 "XDG_CONFIG_HOME=" + (home.Home() / ".config").string(),
                                 "XDG_DATA_HOME=" + (home.Home() / ".local/share").string(),
                                 "XDG_CACHE_HOME=" + (home.Home() / ".cache").string()};
  std::vector<char*> argv{words[0].data(), words[1].data(), words[2].data(), nullptr};
  std::vector<char*> envp{words[3].data(), words[4].data(), words[5].data(), words[6].data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {  // only calls that are safe between fork and exec
    ::dup2(report[1], STDOUT_FILENO);
    ::dup2(ack[0], STDIN_FILENO);
    for (const int fd : {report[0], report[1], ack[0], ack[1]}) ::close(fd);
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(report[1]);
  ::close(ack[0]);
  FILE* lines = ::fdopen(report[0], "r");
  int index = -1;
  while (std::fscanf(lines, "%d", &index) == 1) {
    if (index == run.killAt) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (run.onItem) run.onItem(index);
    if (::write(ack[1], "k", 1) != 1) break;
  }
  EXPECT_EQ(index, run.killAt < 0 ? index : run.killAt);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(lines);
  ::close(ack[1]);
  return status;
}

// The wizard's installation, answering Yes to every question.
int InstallWithTheWizard(test::TemporaryHome& home, const Resources& resources) {
  VirtualClock clock;
  FakeEventLoop loop(clock);
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  RecordingMessageBox messages;
  SystemShell shell(home.TheEnvironment(), messages);
  InstallerServices services{loop, windows, text, messages, shell, home.TheRegistry(), resources, home.JobsFolder()};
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

  EXPECT_TRUE(WIFSIGNALED(RunJobChild(home, payload, folder, {.killAt = 6, .onItem = {}, .unprivileged = false})));
  EXPECT_FALSE(home.TheRegistry().KeyExists(Machine, kUninstallKey));
  EXPECT_FALSE(home.TheRegistry().KeyExists(Machine, kMakersKey));
  EXPECT_FALSE(fs::exists(home.Menu()));
  EXPECT_FALSE(fs::exists(home.Fonts()));
  // Nothing went into the game folder; what was unpacked beside it is whole and under a name of
  // the payload.
  EXPECT_TRUE(fs::is_empty(folder));
  size_t files = 0;
  for (const auto& [name, file] : test::Snapshot(folder.parent_path())) {
    SCOPED_TRACE(name);
    if (name.ends_with("/") || name.ends_with("/journal")) continue;
    const size_t items = name.find("/items/");
    ASSERT_NE(items, std::string::npos);
    const std::string itemName = name.substr(items + 7);
    bool found = false;
    for (const auto& [stored, staged] : tree) {
      if (test::InstalledName(stored) != itemName) continue;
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

// A folder of an earlier installation made unwritable while the job runs: moving the game in fails
// part-way, and everything moved or replaced is put back. Run by a user whose permissions hold
// (root writes anyway).
TEST(FailedInstall, AFolderMadeUnwritableWhileTheJobRunsLeavesTheHomeAsItWas) {
  test::TemporaryHome home;
  test::MakePayload(home.Dir(), test::GameTree());
  const fs::path payload = home.Dir() / "payload.zip";
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  home.Dir().Write("home/Jeux/Skyforge/Kestrel.ini", "old");
  home.Dir().Write("home/Jeux/Skyforge/Save01.lsd", "played");
  fs::create_directories(folder / "Music");
  fs::remove_all(home.Dir() / "staged");
  const bool asNobody = ::geteuid() == 0;
  if (asNobody && !::getpwnam("nobody")) GTEST_SKIP() << "no user to drop root for";
  const fs::path child = test::CopyProgramForOrdinaryUser(INSTALLER_JOB_CHILD, home.Dir().Path());

  const std::vector<std::string> before = test::ListTreeWithModes(home.Dir().Path());
  const int status = RunJobChild(
      home, payload, folder,
      {.onItem = [&](int index) { if (index == 2) ::chmod((folder / "Music").c_str(), 0555); },
       .unprivileged = true,
       .program = child});
  ::chmod((folder / "Music").c_str(), 0755);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(test::ListTreeWithModes(home.Dir().Path()), before);
  EXPECT_FALSE(home.TheRegistry().KeyExists(Machine, kUninstallKey));
}

}  // namespace
}  // namespace kestrel
