/*
 * Checks the integer clamp, the ASCII letter test, the path separator helper and the lookup of
 * special, temporary and program folders, which is set up by creating a TFolderUnit from a Files
 * object with a fixed environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "database/Folders.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(Folders, ClampLetsLowWin) {
  struct Case {
    int value, low, high, expected;
  };
  // Where low exceeds high, low is the answer: 5 with low 10 and high 3 gives 10.
  const Case cases[] = {{5, 10, 3, 10}, {5, 0, 10, 5},  {-1, 0, 10, 0},         {11, 0, 10, 10},
                        {0, 0, 0, 0},   {2, 3, 1, 3},   {INT_MIN, -5, 5, -5},   {INT_MAX, -5, 5, 5}};
  for (const Case& c : cases) EXPECT_EQ(Clamp(c.value, c.low, c.high), c.expected) << c.value << " " << c.low << " " << c.high;
}

TEST(Folders, AsciiLettersOnly) {
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsAsciiLetter(static_cast<char>(c)), letter) << c;
  }
}

TEST(Folders, AddBackslashEndsWithOneSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // A trailing backslash counts as a separator too, and an empty path becomes the root.
  const Case cases[] = {{"", "/"}, {"/games/quest", "/games/quest/"}, {"/games/quest/", "/games/quest/"},
                        {"CharSet\\", "CharSet\\"}, {"a", "a/"}};
  for (const Case& c : cases) EXPECT_EQ(AddBackslash(c.path), c.expected) << c.path;
}

TEST(Folders, SpecialAndTemporaryFolders) {
  TempDir dir;
  // The unusual name Bureau shows that the desktop folder is read from this file and not built
  // from a fixed name.
  dir.Write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  const std::string home = (dir / "home").string();
  Files files(CodePage(1252), FixedEnvironment({{"HOME", home}, {"TMPDIR", dir.Path().string()}}));
  EXPECT_THROW(GetTempFolder(), Exception);  // no unit started yet
  TFolderUnit unit(files);
  EXPECT_EQ(GetShellFolder(5), home + "/Documents/");
  EXPECT_EQ(GetShellFolder(0), home + "/Bureau/");
  EXPECT_EQ(GetPersonalFolder(), home + "/Documents/");
  EXPECT_THROW(GetShellFolder(7), Exception);

  const std::string temp = GetTempFolder();
  EXPECT_EQ(temp, (dir / ("kestrel-" + std::to_string(::geteuid()))).string() + "/");
  struct stat st;
  // The folder has to exist once the call returns, open to its owner only. Its name carries the
  // effective user ID, so users sharing a temporary directory get different folders.
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_EQ(GetProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

}  // namespace
}  // namespace kestrel
