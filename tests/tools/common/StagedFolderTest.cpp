#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tools/common/StagedFolder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Runs the check as "nobody" in a child process when the test runs as root (whose writes no folder
// mode stops), else here; the tree below folder is handed to nobody first. Answers the check's answer.
bool AsUser(const fs::path& folder, const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return check();
  ::lchown(folder.c_str(), nobody->pw_uid, nobody->pw_gid);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
    ::_exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A game folder in a folder its user cannot write: the staging goes inside it, and leaves nothing.
TEST(StagedFolder, StagesInsideTheTargetWhenBesideItCannotBeWritten) {
  test::TempDir dir;
  const fs::path games = dir / "jeux";
  const fs::path target = games / "Skyforge";
  test::WriteFileBytes(target / "Kestrel.ini", "old");
  EXPECT_TRUE(AsUser(dir.Path(), [&] {
    ::chmod(games.c_str(), 0555);
    bool done = false;
    {
      StagedFolder staged(target);
      std::string failed;
      done = staged.Ready() && staged.Items().parent_path().parent_path() == target;
      test::WriteFileBytes(staged.Items() / "Kestrel.ini", "new");
      test::WriteFileBytes(staged.Items() / "Data/Map0001.lmu", "map");
      done = done && staged.Commit(failed);
    }
    ::chmod(games.c_str(), 0755);
    return done;
  }));
  EXPECT_EQ(test::ListTree(games), (std::vector<std::string>{"Skyforge/", "Skyforge/Data/", "Skyforge/Data/Map0001.lmu",
                                                             "Skyforge/Kestrel.ini"}));
  const auto ini = test::ReadFileBytes(target / "Kestrel.ini");
  EXPECT_EQ(std::string(ini.begin(), ini.end()), "new");
}

}  // namespace
}  // namespace kestrel
