// Jobs that move a staged tree into a game folder and write registry values, killed at every step
// they take, then put back by the recovery that the next tool runs at its start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "tests/support/MountedFolder.h"
#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tools/common/JobRecovery.h"
#include "tools/common/StagedFolder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
constexpr auto Machine = RegistryHive::LocalMachine;
constexpr std::string_view kMakers = "SOFTWARE\\Northwind";
constexpr std::string_view kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Skyforge";

struct TreeFile {
  std::string bytes;
  mode_t mode;
};
using Tree = std::map<std::string, TreeFile>;

void WriteTree(const fs::path& folder, const Tree& tree) {
  for (const auto& [name, file] : tree) {
    test::WriteFileBytes(folder / name, file.bytes);
    ::chmod((folder / name).c_str(), file.mode);
  }
}

// An earlier installation, and what goes over it: a program and a file the user made 0640
// replaced by files of an archive without modes, a file replaced and one added in a folder that
// may be a mount of its own, a new folder two levels deep.
const Tree kInstalled = {
    {"Skyforge.exe", {"#!/bin/sh\n# 1.0\n", 0755}},
    {"Kestrel.ini", {"[Kestrel]\nold\n", 0640}},
    {"Data/Map0001.lmu", {"map one", 0644}},
    {"Music/Title.mid", {"MThd old", 0644}},
    {"Save01.lsd", {"played", 0600}},
};
const Tree kStaged = {
    {"Skyforge.exe", {"#!/bin/sh\n# 1.1\n", 0644}},
    {"Kestrel.ini", {"[Kestrel]\nnew\n", 0644}},
    {"Data/Map0002.lmu", {"map two", 0644}},
    {"Music/Title.mid", {"MThd new", 0644}},
    {"Music/Battle.mid", {"MThd battle", 0600}},
    {"Zone/Deep/Map0100.lmu", {"zone", 0644}},
};

// Renames as on a disk where some folders are mounts of their own: between two file systems the
// answer is EXDEV, as the kernel's.
class MountedFolders {
public:
  explicit MountedFolders(std::vector<fs::path> mounts) : mounts_(std::move(mounts)) {}
  int Rename(int fromFd, const char* from, int toFd, const char* to) const {
    if (FileSystem(fromFd) != FileSystem(toFd)) return EXDEV;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
  }

private:
  size_t FileSystem(int folderFd) const {
    const fs::path folder = fs::read_symlink("/proc/self/fd/" + std::to_string(folderFd));
    for (size_t i = 0; i < mounts_.size(); ++i) {
      const fs::path inside = folder.lexically_relative(mounts_[i]);
      if (!inside.empty() && *inside.begin() != "..") return i + 1;
    }
    return 0;
  }
  std::vector<fs::path> mounts_;
};

// Where the job stops: before or after one of its renames, or between its later steps.
enum class Stop { Never, BeforeRename, AfterRename, AfterCommit, AfterFirstValue, AfterValues };
struct KillPoint {
  Stop stop = Stop::Never;
  int rename = 0;
};

// A home with the earlier installation, its version in the registry and the register of jobs.
struct Home {
  Home() {
    WriteTree(Game(), kInstalled);
    Store().WriteDword(Machine, kMakers, "GameVersion", 354);
    fs::create_directories(Jobs());
  }
  fs::path Game() const { return dir / "Skyforge"; }
  fs::path Jobs() const { return dir / "jobs"; }
  Registry Store() const { return Registry(dir / "registry"); }
  std::vector<std::string> Listing() const { return test::ListTreeWithHashes(dir.Path()); }
  int Recover() const {
    Registry registry = Store();
    return RecoverInterruptedJobs(Jobs(), registry);
  }

  test::TempDir dir;
};

// The job: the tree staged and moved in, two registry values written (one in keys it makes), done.
// Ends the process.
[[noreturn]] void RunJob(const Home& home, bool musicMounted, KillPoint kill) {
  const MountedFolders mounts(musicMounted ? std::vector<fs::path>{home.Game() / "Music"} : std::vector<fs::path>{});
  Registry registry = home.Store();
  StagedFolder staged(home.Game(), home.Jobs());
  int renames = 0;
  staged.SetRename([&](int fromFd, const char* from, int toFd, const char* to) {
    if (kill.stop == Stop::BeforeRename && renames == kill.rename) ::raise(SIGKILL);
    const int error = mounts.Rename(fromFd, from, toFd, to);
    if (kill.stop == Stop::AfterRename && renames == kill.rename) ::raise(SIGKILL);
    ++renames;
    return error;
  });
  WriteTree(staged.Items(), kStaged);
  std::string failed;
  if (!staged.Commit(failed)) ::_exit(3);
  if (kill.stop == Stop::AfterCommit) ::raise(SIGKILL);
  if (!staged.WriteDword(registry, Machine, kMakers, "GameVersion", 355)) ::_exit(4);
  if (kill.stop == Stop::AfterFirstValue) ::raise(SIGKILL);
  if (!staged.WriteString(registry, Machine, kUninstall, "InstallLocation", "/jeux/Skyforge")) ::_exit(5);
  if (kill.stop == Stop::AfterValues) ::raise(SIGKILL);
  ::_exit(staged.Finish() ? 0 : 6);
}

// Runs the job in a child process; answers its wait status.
int RunJobChild(const Home& home, bool musicMounted, KillPoint kill) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      RunJob(home, musicMounted, kill);
    } catch (...) {
      ::_exit(7);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// The one staging folder the register names.
fs::path StagingOf(const Home& home) {
  for (const auto& entry : fs::directory_iterator(home.Jobs())) {
    std::ifstream in(entry.path());
    std::string line;
    std::getline(in, line);
    return line;
  }
  return {};
}

// What a job that ran to its end leaves: the same whatever the home's path.
std::vector<std::string> CompletedListing(bool musicMounted) {
  Home home;
  EXPECT_TRUE(WIFEXITED(RunJobChild(home, musicMounted, {})));
  return home.Listing();
}

TEST(JobRecovery, AJobKilledAtAnyStepIsPutBackAsItWas) {
  for (const bool musicMounted : {false, true}) {
    SCOPED_TRACE(musicMounted ? "Music a mount of its own" : "one file system");
    int renames = 0;
    for (const Stop stop : {Stop::BeforeRename, Stop::AfterRename}) {
      for (int k = 0;; ++k) {
        SCOPED_TRACE(testing::Message() << (stop == Stop::BeforeRename ? "before" : "after") << " rename " << k);
        Home home;
        const std::vector<std::string> before = home.Listing();
        const int status = RunJobChild(home, musicMounted, {stop, k});
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          renames = k;
          break;
        }
        ASSERT_TRUE(Killed(status)) << status;
        EXPECT_EQ(home.Recover(), 1);
        EXPECT_EQ(home.Listing(), before);
        EXPECT_EQ(home.Store().ReadDword(Machine, kMakers, "GameVersion"), 354u);
      }
    }
    // Backups out of the way and new files in: one for a file added, two for a file replaced, and on
    // another file system through a copy beside it.
    EXPECT_GE(renames, 9);
    for (const Stop stop : {Stop::AfterCommit, Stop::AfterFirstValue, Stop::AfterValues}) {
      SCOPED_TRACE(static_cast<int>(stop));
      Home home;
      const std::vector<std::string> before = home.Listing();
      ASSERT_TRUE(Killed(RunJobChild(home, musicMounted, {stop, 0})));
      EXPECT_EQ(home.Recover(), 1);
      EXPECT_EQ(home.Listing(), before);
      EXPECT_FALSE(home.Store().KeyExists(Machine, "SOFTWARE\\Microsoft"));
    }
  }
}

TEST(JobRecovery, AJobThatMarkedItselfDoneIsFinished) {
  for (const bool musicMounted : {false, true}) {
    SCOPED_TRACE(musicMounted ? "Music a mount of its own" : "one file system");
    const std::vector<std::string> completed = CompletedListing(musicMounted);
    // Replaced files keep their permission bits, new ones their own; nothing is left beside them.
    for (const std::string line : {"Skyforge.exe 16 755", "Kestrel.ini 14 640", "Music/Title.mid 8 644",
                                    "Music/Battle.mid 11 600", "Data/Map0002.lmu 7 644"}) {
      const auto found = std::find_if(completed.begin(), completed.end(),
                                      [&](const std::string& entry) { return entry.starts_with("Skyforge/" + line); });
      EXPECT_NE(found, completed.end()) << line;
    }
    for (const std::string& line : completed) EXPECT_EQ(line.find(".maj-"), std::string::npos) << line;

    // Killed once the journal says done, just before the backups went.
    Home home;
    ASSERT_TRUE(Killed(RunJobChild(home, musicMounted, {Stop::AfterValues, 0})));
    std::ofstream(StagingOf(home) / "journal", std::ios::app) << "done\n";
    EXPECT_EQ(home.Recover(), 1);
    EXPECT_EQ(home.Listing(), completed);
    EXPECT_EQ(home.Store().ReadString(Machine, kUninstall, "InstallLocation"), "/jeux/Skyforge");
  }
}

TEST(JobRecovery, ARecordCutShortByAPowerCutIsIgnored) {
  Home home;
  const std::vector<std::string> before = home.Listing();
  ASSERT_TRUE(Killed(RunJobChild(home, true, {Stop::BeforeRename, 4})));
  std::ofstream(StagingOf(home) / "journal", std::ios::app) << "put\tMusic/Bat";
  EXPECT_EQ(home.Recover(), 1);
  EXPECT_EQ(home.Listing(), before);
}

std::vector<std::string> Without(const std::vector<std::string>& listing, const std::vector<std::string>& starts) {
  std::vector<std::string> kept;
  for (const std::string& line : listing) {
    if (std::none_of(starts.begin(), starts.end(), [&](const std::string& start) { return line.starts_with(start); })) {
      kept.push_back(line);
    }
  }
  return kept;
}

// A job whose process still runs holds its entry: another tool's recovery leaves it alone, and
// recovers a dead job beside it.
TEST(JobRecovery, ALiveJobIsLeftAloneWhileADeadOneIsPutBack) {
  Home home;
  const fs::path other = home.dir / "Other";
  WriteTree(other, kInstalled);
  const std::vector<std::string> otherBefore = test::ListTreeWithHashes(other);
  const pid_t pid = ::fork();
  if (pid == 0) {  // a job on the other folder, killed after its third file
    StagedFolder staged(other, home.Jobs());
    WriteTree(staged.Items(), kStaged);
    staged.SetMoveObserver([](int index) {
      if (index == 2) ::raise(SIGKILL);
    });
    std::string failed;
    staged.Commit(failed);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(Killed(status));

  // Half-way through the live job's moves, another tool starts.
  StagedFolder live(home.Game(), home.Jobs());
  WriteTree(live.Items(), kStaged);
  std::vector<std::string> beforeRecovery, afterRecovery;
  int recovered = -1;
  size_t entries = 0;
  live.SetMoveObserver([&](int index) {
    if (index != 3) return;
    const std::vector<std::string> ignored{"Other", ".Other", "jobs/"};
    beforeRecovery = Without(home.Listing(), ignored);
    recovered = home.Recover();
    afterRecovery = Without(home.Listing(), ignored);
    entries = static_cast<size_t>(std::distance(fs::directory_iterator(home.Jobs()), fs::directory_iterator()));
  });
  std::string failed;
  ASSERT_TRUE(live.Commit(failed)) << failed;
  EXPECT_EQ(recovered, 1);
  EXPECT_EQ(afterRecovery, beforeRecovery);
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(test::ListTreeWithHashes(other), otherBefore);

  ASSERT_TRUE(live.Finish());
  const auto title = test::ReadFileBytes(home.Game() / "Music/Title.mid");
  EXPECT_EQ(std::string(title.begin(), title.end()), "MThd new");
  EXPECT_TRUE(fs::is_empty(home.Jobs()));
  EXPECT_EQ(home.Recover(), 0);
}

std::string Differences(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  if (got == expected) return {};
  std::string text = "got:\n";
  for (const std::string& line : got) text += "  " + line + "\n";
  text += "expected:\n";
  for (const std::string& line : expected) text += "  " + line + "\n";
  return text;
}

// "Music" on a file system of its own, as the kernel makes it: every move into it is a copy, every
// file it replaces waits beside itself, and a job killed at any step is still put back.
TEST(JobRecovery, AFolderThatIsAMountOfItsOwnTakesCopiesAndIsPutBack) {
  Home home;
  const std::string report = test::WithFolderMounted(home.Game() / "Music", [&]() -> std::string {
    const auto reset = [&] {
      for (const auto& entry : fs::directory_iterator(home.Game())) {
        if (entry.path().filename() != "Music") fs::remove_all(entry.path());
      }
      for (const auto& entry : fs::directory_iterator(home.Game() / "Music")) fs::remove_all(entry.path());
      WriteTree(home.Game(), kInstalled);
      ::chmod((home.Game() / "Music/Title.mid").c_str(), 0664);
      fs::remove_all(home.dir / "registry");
      home.Store().WriteDword(Machine, kMakers, "GameVersion", 354);
    };
    reset();
    struct stat game, music;
    if (::stat(home.Game().c_str(), &game) != 0 || ::stat((home.Game() / "Music").c_str(), &music) != 0 ||
        game.st_dev == music.st_dev) {
      return "Music is not a mount of its own";
    }
    const std::vector<std::string> before = home.Listing();
    std::string problems;
    for (const Stop stop : {Stop::BeforeRename, Stop::AfterRename}) {
      for (int k = 0;; ++k) {
        const std::string at = std::string(stop == Stop::BeforeRename ? "before" : "after") + " rename " +
                               std::to_string(k) + ": ";
        const int status = RunJobChild(home, false, {stop, k});
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          const std::vector<std::string> done = home.Listing();
          for (const std::string line : {"Skyforge/Music/Title.mid 8 664", "Skyforge/Music/Battle.mid 11 600",
                                         "Skyforge/Skyforge.exe 16 755"}) {
            if (std::none_of(done.begin(), done.end(), [&](const std::string& l) { return l.starts_with(line); })) {
              problems += at + "completed without " + line + "\n";
            }
          }
          for (const std::string& line : done) {
            if (line.find(".maj-") != std::string::npos) problems += at + "left " + line + "\n";
          }
          reset();
          break;
        }
        if (!Killed(status)) return at + "the job ended with " + std::to_string(status);
        if (home.Recover() != 1) problems += at + "not recovered\n";
        if (const std::string diff = Differences(home.Listing(), before); !diff.empty()) problems += at + diff;
      }
    }
    return problems;
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kestrel
