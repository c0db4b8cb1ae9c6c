#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tools/common/JobRecovery.h"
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
      StagedFolder staged(target, dir / "jobs");
      std::string failed;
      done = staged.Ready() && staged.Items().parent_path().parent_path() == target;
      test::WriteFileBytes(staged.Items() / "Kestrel.ini", "new");
      test::WriteFileBytes(staged.Items() / "Data/Map0001.lmu", "map");
      done = done && staged.Commit(failed) && staged.Finish();
    }
    ::chmod(games.c_str(), 0755);
    return done;
  }));
  EXPECT_EQ(test::ListTree(games), (std::vector<std::string>{"Skyforge/", "Skyforge/Data/", "Skyforge/Data/Map0001.lmu",
                                                             "Skyforge/Kestrel.ini"}));
  const auto ini = test::ReadFileBytes(target / "Kestrel.ini");
  EXPECT_EQ(std::string(ini.begin(), ini.end()), "new");
}

// After a commit that succeeded the caller may still undo it, or go without finishing: the folder
// and the registry are as they were before, whatever the commit replaced, added or made.
TEST(StagedFolder, ACommitNotFinishedIsUndoneWithItsRegistryValues) {
  constexpr auto Machine = RegistryHive::LocalMachine;
  enum class End { Undo, Destroyed, ValueRefused };
  for (const End end : {End::Undo, End::Destroyed, End::ValueRefused}) {
    SCOPED_TRACE(static_cast<int>(end));
    test::TempDir dir;
    const fs::path target = dir / "Skyforge";
    test::WriteFileBytes(target / "Kestrel.ini", "old");
    test::WriteFileBytes(target / "Skyforge.exe", "old program");
    ::chmod((target / "Skyforge.exe").c_str(), 0755);
    Registry registry(dir / "registry");
    registry.WriteDword(Machine, "SOFTWARE\\Northwind", "GameVersion", 354);
    fs::create_directories(dir / "jobs");
    if (end == End::ValueRefused) ::chmod(registry.StorePath(Machine).c_str(), 0444);  // refused even to root
    const std::vector<std::string> before = test::ListTreeWithHashes(dir.Path());
    {
      StagedFolder staged(target, dir / "jobs");
      test::WriteFileBytes(staged.Items() / "Kestrel.ini", "new");
      test::WriteFileBytes(staged.Items() / "Skyforge.exe", "new program");
      test::WriteFileBytes(staged.Items() / "Data/Map0001.lmu", "map");
      std::string failed;
      ASSERT_TRUE(staged.Commit(failed));
      EXPECT_EQ(staged.WriteString(registry, Machine, "SOFTWARE\\Uninstall\\Skyforge", "InstallLocation", "/jeux"),
                end != End::ValueRefused);
      EXPECT_EQ(staged.WriteDword(registry, Machine, "SOFTWARE\\Northwind", "GameVersion", 355),
                end != End::ValueRefused);
      const auto moved = test::ReadFileBytes(target / "Kestrel.ini");
      EXPECT_EQ(std::string(moved.begin(), moved.end()), "new");
      if (end == End::Undo) staged.Undo();
    }
    EXPECT_EQ(test::ListTreeWithHashes(dir.Path()), before);
    EXPECT_EQ(registry.ReadDword(Machine, "SOFTWARE\\Northwind", "GameVersion"), 354u);
    EXPECT_FALSE(registry.KeyExists(Machine, "SOFTWARE\\Uninstall"));
  }
}

// The recovery touches only what a dead job named: an entry naming nothing or a folder that is
// gone is dropped, a folder that is no staging folder is left alone, a journal that does not read
// keeps its staging folder for a person to look at.
TEST(StagedFolder, RecoveryActsOnlyOnTheStagingFolderOfADeadJob) {
  struct Case {
    const char* what;
    std::string entry;               // the entry's bytes; "{staging}" stands for the folder below
    std::string folder;              // made beside the game folder when not empty
    std::string journal;             // put into it when not empty
    bool entryStays, folderStays;
  };
  const std::string journalHeader = "kestrel-journal\t1\t{game}\n";
  const Case cases[] = {
      {"an entry naming nothing", "", "", "", false, false},
      {"an entry cut short", "{staging}", ".Skyforge.maj-abcdefgh", "", false, true},
      {"a folder that is gone", "{staging}\n", "", "", false, false},
      {"a folder that is no staging folder", "{staging}\n", "Sauvegardes", "", false, true},
      {"a staging folder without a journal", "{staging}\n", ".Skyforge.maj-abcdefgh", "", false, false},
      {"a journal cut short in its first line", "{staging}\n", ".Skyforge.maj-abcdefgh", "kestrel-jou", false, false},
      {"a damaged journal", "{staging}\n", ".Skyforge.maj-abcdefgh", journalHeader + "mv\tx\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFileBytes(dir / "Skyforge/Kestrel.ini", "game");
    const fs::path folder = c.folder.empty() ? dir / ".Skyforge.maj-gonegone" : dir / c.folder;
    const auto fill = [&](std::string text) {
      for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{staging}", folder.string()},
                                        {"{game}", (dir / "Skyforge").string()}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
      }
      return text;
    };
    if (!c.folder.empty()) test::WriteFileBytes(folder / "items/Kestrel.ini", "staged");
    if (!c.journal.empty()) test::WriteFileBytes(folder / "journal", fill(c.journal));
    const fs::path entry = dir.Write("jobs/dead.job", fill(c.entry));
    Registry registry(dir / "registry");
    EXPECT_EQ(RecoverInterruptedJobs(dir / "jobs", registry), c.entryStays ? 0 : 1);
    EXPECT_EQ(fs::exists(entry), c.entryStays);
    EXPECT_EQ(fs::exists(folder), c.folderStays);
    EXPECT_EQ(test::ListTree(dir / "Skyforge"), std::vector<std::string>{"Kestrel.ini"});
  }
}

}  // namespace
}  // namespace kestrel
