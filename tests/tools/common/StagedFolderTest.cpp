#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tools/common/StagedFolder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Runs the check as an unprivileged user when the test runs as root (whose writes no folder mode
// stops), the tree below folder handed to that user first. Answers the check's answer.
bool AsUser(const fs::path& folder, const std::function<bool()>& check) {
  return test::RunAsOrdinaryUser(folder, [&]() -> std::string { return check() ? "" : "the check failed"; }).empty();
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
