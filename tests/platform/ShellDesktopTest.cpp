/*
 * Checks where SystemShell meets the desktop: shortcut files, font installation and the folder
 * dialog. FakeProgram writes shell scripts in place of the helper programs, and ShellWithPath
 * gives the shell a PATH with just their folder, so a test decides which helpers exist. What a
 * script was given is read back from its .args file, and the lack of that file shows that it was
 * not started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/Shell.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program of the test's own on a PATH of its own: it writes its arguments, one a line, beside
// itself, prints what it is given to print and ends with the given status.
void FakeProgram(const TempDir& dir, const std::string& name, const std::string& prints = "", int status = 0) {
  // The script names /bin/sh by its full path and uses commands built into the shell, so it runs
  // under the narrow PATH. The text to print stands in single quotes and must contain none itself.
  const fs::path path = dir.Write("bin/" + name,
                                  "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args\"\nprintf '%s' '" +
                                      prints + "'\nexit " + std::to_string(status) + "\n");
  ::chmod(path.c_str(), 0755);
}

SystemShell ShellWithPath(const TempDir& dir, RecordingMessageBox& messages) {
  return SystemShell(FixedEnvironment({{"HOME", (dir / "home").string()},
                                       {"XDG_DATA_HOME", (dir / "data").string()},
                                       {"PATH", (dir / "bin").string()}}),
                     messages);
}

int Validate(const fs::path& file) {
  // Runs the real validator from the machine's own PATH; where it is not installed the status is
  // nonzero and the shortcut test fails.
  return std::system(("desktop-file-validate '" + file.string() + "' >/dev/null 2>&1").c_str());
}

TEST(Shell, WritesShortcutsAsValidDesktopEntries) {
  TempDir dir;
  RecordingMessageBox messages;
  SystemShell shell = ShellWithPath(dir, messages);
  struct Case {
    const char* what;
    Shortcut shortcut;
    std::string entry;
    mode_t mode;
  };
  // Exec is escaped in two layers. Quoting puts a backslash before a double quote, a backtick, a
  // dollar sign and a backslash; the rules for string values then double each backslash. So a
  // quote ends up behind two backslashes in the file, and a single backslash becomes four. A
  // percent sign is doubled because it would start a field code.
  const Case cases[] = {
      {"a program in its folder",
       {"Skyforge", "/home/joueur/Jeux/Skyforge/Launcher.exe", "/home/joueur/Jeux/Skyforge", "", true},
       "[Desktop Entry]\nName=Skyforge\nType=Application\nExec=\"/home/joueur/Jeux/Skyforge/Launcher.exe\"\n"
       "Path=/home/joueur/Jeux/Skyforge\nTerminal=false\n",
       0755},
      {"characters that quoting and field codes leave special",
       {"Manuel du jeu", "/opt/Mes \"jeux\"/$HOME/`x`/100%/a\\b/Manuel.exe", "", "", false},
       "[Desktop Entry]\nName=Manuel du jeu\nType=Application\n"
       "Exec=\"/opt/Mes \\\\\"jeux\\\\\"/\\\\$HOME/\\\\`x\\\\`/100%%/a\\\\\\\\b/Manuel.exe\"\nTerminal=false\n",
       0644},
      {"a web address",
       {"Site officiel", "", "", "https://skyforge.example/", false},
       "[Desktop Entry]\nName=Site officiel\nType=Link\nURL=https://skyforge.example/\n",
       0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = ShortcutFile(dir.Path(), c.shortcut.Name);
    ASSERT_TRUE(shell.CreateShortcut(file, c.shortcut));
    EXPECT_EQ(Text(file), c.entry);
    EXPECT_EQ(Validate(file), 0);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
  }
  // A line break cannot be put into an entry.
  EXPECT_FALSE(shell.CreateShortcut(dir / "bad.desktop", {"Bad", "/opt/a\nb", "", "", false}));
  EXPECT_FALSE(fs::exists(dir / "bad.desktop"));
  // The folder of a shortcut is not made on the way, unlike that of a font in the next test.
  EXPECT_FALSE(shell.CreateShortcut(dir / "missing/x.desktop", {"X", "/opt/x", "", "", false}));
}

TEST(Shell, InstallsAFontAndBringsTheCacheUpToDate) {
  TempDir dir;
  RecordingMessageBox messages;
  SystemShell shell = ShellWithPath(dir, messages);
  FakeProgram(dir, "fc-cache");
  const fs::path fonts = shell.SpecialFolder(ShellFolder::Fonts);
  EXPECT_EQ(fonts, dir / "data/fonts");
  const std::vector<uint8_t> font{'f', 'o', 'n', 't'};
  // The fonts folder does not exist yet, so InstallFont has to make it.
  ASSERT_TRUE(shell.InstallFont(fonts / "Profont.fon", font));
  EXPECT_EQ(test::ReadFileBytes(fonts / "Profont.fon"), font);
  // Read at once, so InstallFont must not return before fc-cache has ended. The one argument is
  // the folder, not the font file.
  EXPECT_EQ(Text(dir / "bin/fc-cache.args"), fonts.string() + "\n");

  // Without fc-cache the font is still written.
  fs::remove(dir / "bin/fc-cache");
  EXPECT_TRUE(shell.InstallFont(fonts / "Other.fon", font));
  EXPECT_TRUE(fs::exists(fonts / "Other.fon"));
  // A file in the way of the folder.
  dir.Write("data/blocked", "x");
  EXPECT_FALSE(shell.InstallFont(dir / "data/blocked/Profont.fon", font));

  // Without XDG_DATA_HOME the data folder falls back to .local/share under HOME.
  const SystemShell defaults(FixedEnvironment({{"HOME", "/home/joueur"}}), messages);
  EXPECT_EQ(defaults.SpecialFolder(ShellFolder::Fonts), fs::path("/home/joueur/.local/share/fonts"));
}

TEST(Shell, BrowsesWithZenityElseKdialogElseNothing) {
  struct Case {
    const char* what;
    const char* zenity;   // what it prints; nullptr: not installed
    int zenityStatus;
    const char* kdialog;
    std::optional<fs::path> chosen;
  };
  // The cancelled row has a kdialog ready as well: cancelling zenity is an answer and must not
  // open a second dialog. The line break after a printed path is not part of the folder.
  const Case cases[] = {
      {"zenity", "/data/Mes jeux\n", 0, "/other\n", fs::path("/data/Mes jeux")},
      {"zenity, cancelled", "", 1, "/other\n", std::nullopt},
      {"kdialog only", nullptr, 0, "/data/kde\n", fs::path("/data/kde")},
      {"neither", nullptr, 0, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir / "bin");
    RecordingMessageBox messages;
    SystemShell shell = ShellWithPath(dir, messages);
    if (c.zenity) FakeProgram(dir, "zenity", c.zenity, c.zenityStatus);
    if (c.kdialog) FakeProgram(dir, "kdialog", c.kdialog);
    EXPECT_EQ(shell.BrowseForFolder("Veuillez saisir le dossier d'installation du jeu:"), c.chosen);
    if (c.zenity) {
      EXPECT_EQ(Text(dir / "bin/zenity.args"),
                "--file-selection\n--directory\n--title=Veuillez saisir le dossier d'installation du jeu:\n");
      EXPECT_FALSE(fs::exists(dir / "bin/kdialog.args"));
    } else if (c.kdialog) {
      // kdialog gets the folder to start in, here HOME, and its title as an argument of its own,
      // where zenity takes the title joined to the option.
      EXPECT_EQ(Text(dir / "bin/kdialog.args"), "--getexistingdirectory\n" + (dir / "home").string() +
                                                    "\n--title\nVeuillez saisir le dossier d'installation du jeu:\n");
    }
  }
}

}  // namespace
}  // namespace kestrel
