/*
 * Checks SystemShell against the real file system and real processes: finding special folders,
 * starting programs, copying, deleting and opening. Started programs report through a named pipe,
 * and reading the pipe also does the waiting. Failures travel in two ways: copying shows a message
 * box, recorded in messages, while deleting hands the failed item and error back and shows
 * nothing. The last test covers RecordingShell, which notes requests and gives prepared answers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Shell.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// On a named pipe the open waits for a writer and the reading lasts until the writer closes, so
// the whole report comes back.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Shell, FindsTheSpecialFoldersOfTheXdgSettings) {
  TempDir dir;
  dir.Write("config/user-dirs.dirs",
            "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  RecordingMessageBox messages;
  const std::string home = (dir / "home").string();
  const SystemShell configured(FixedEnvironment({{"HOME", home},
                                                 {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                 {"XDG_DATA_HOME", "/data/home"},
                                                 {"XDG_DATA_DIRS", "/opt/share:/usr/share"}}),
                               messages);
  EXPECT_EQ(configured.SpecialFolder(ShellFolder::Home), fs::path(home));
  EXPECT_EQ(configured.SpecialFolder(ShellFolder::Desktop), fs::path(home) / "Bureau");
  EXPECT_EQ(configured.SpecialFolder(ShellFolder::Documents), fs::path("/srv/docs"));
  EXPECT_EQ(configured.SpecialFolder(ShellFolder::Programs), fs::path("/data/home/applications"));
  // Of several data folders the first counts: /opt/share, not /usr/share.
  EXPECT_EQ(configured.SpecialFolder(ShellFolder::CommonPrograms), fs::path("/opt/share/applications"));

  // Defaults: relative XDG values do not count.
  const SystemShell plain(FixedEnvironment({{"HOME", home}, {"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", "rel:/x"}}),
                          messages);
  // This HOME holds no user-dirs.dirs, so the desktop is the home folder itself.
  EXPECT_EQ(plain.SpecialFolder(ShellFolder::Desktop), fs::path(home));
  EXPECT_EQ(plain.SpecialFolder(ShellFolder::Programs), fs::path(home) / ".local/share/applications");
  // The first entry, rel, is relative, and the standard default is taken although the absolute /x
  // follows it.
  EXPECT_EQ(plain.SpecialFolder(ShellFolder::CommonPrograms), fs::path("/usr/local/share/applications"));
  EXPECT_EQ(ShortcutFile(fs::path(home) / "Bureau", "Skyforge"), fs::path(home) / "Bureau/Skyforge.desktop");
  EXPECT_TRUE(messages.Shown.empty());
}

TEST(Shell, StartsAProgramWithItsArgumentsInItsFolder) {
  TempDir dir;
  RecordingMessageBox messages;
  SystemShell shell(ProcessEnvironment(), messages);
  fs::create_directories(dir / "work");
  const fs::path fifo = dir / "report";
  // The child's opening of the pipe blocks until the test reads. StartProgram must therefore
  // return while the program still runs, or both would wait for ever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The program reports its folder and arguments through the pipe; reading it waits for the report.
  ASSERT_TRUE(shell.StartProgram("/bin/sh", {"-c", "{ pwd; printf '[%s]' \"$@\"; } > ../report", "sh", "-Run", "two words"},
                                 dir / "work"));
  // After sh -c and its script the next argument becomes $0, so "sh" is not reported. printf
  // repeats its format for the others, and the brackets show that "two words" arrived as one
  // argument.
  EXPECT_EQ(ReadText(fifo), (dir / "work").string() + "\n[-Run][two words]");
  // What stops a program from starting comes back: the caller can tell the user.
  dir.Write("work/plain.txt", "#!/bin/sh\n");
  ::chmod((dir / "work/plain.txt").c_str(), 0644);
  // Executable, but in no format the system can run: ENOEXEC comes back and no shell is tried on
  // it.
  dir.Write("work/garbage", "not a program");
  ::chmod((dir / "work/garbage").c_str(), 0755);
  EXPECT_EQ(shell.StartProgram(dir / "missing", {}).Error, ENOENT);
  // A missing working folder stops the start just as a missing program does, though /bin/sh
  // exists.
  EXPECT_EQ(shell.StartProgram("/bin/sh", {}, dir / "missing").Error, ENOENT);
  EXPECT_EQ(shell.StartProgram("plain.txt", {}, dir / "work").Error, EACCES);  // found from the folder
  EXPECT_EQ(shell.StartProgram(dir / "work/garbage", {}).Error, ENOEXEC);
}

TEST(Shell, CopiesFilesIntoAFolder) {
  TempDir dir;
  RecordingMessageBox messages;
  SystemShell shell(ProcessEnvironment(), messages);
  const fs::path first = dir.Write("game/Save01.lsd", "one");
  const fs::path second = dir.Write("game/SAVE02.LSD", "two");
  fs::create_directories(dir / "game/folder.lsd");
  // The access time comes first, then the modification time. A fixed past date cannot be mistaken
  // for the moment of copying.
  const timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
  ::utimensat(AT_FDCWD, first.c_str(), times, 0);
  // An older file of the same name is already there, so the copy has to replace it.
  dir.Write("docs/Skyforge/Save01.lsd", "older");

  // The folder among the sources is left out without making the call a failure.
  ASSERT_TRUE(shell.CopyFiles({first, second, dir / "game/folder.lsd"}, dir / "docs/Skyforge"));
  EXPECT_EQ(ReadText(dir / "docs/Skyforge/Save01.lsd"), "one");
  EXPECT_EQ(ReadText(dir / "docs/Skyforge/SAVE02.LSD"), "two");
  EXPECT_FALSE(fs::exists(dir / "docs/Skyforge/folder.lsd"));  // files only
  struct stat st{};
  ::stat((dir / "docs/Skyforge/Save01.lsd").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  ASSERT_TRUE(shell.CopyFiles({second}, dir / "new/nested"));  // the folder is made
  EXPECT_EQ(ReadText(dir / "new/nested/SAVE02.LSD"), "two");
  EXPECT_TRUE(messages.Shown.empty());

  // Failures are shown with the system's text.
  EXPECT_FALSE(shell.CopyFiles({dir / "game/missing.lsd", first}, dir / "other"));
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Caption, "Error Copying File or Folder");
  EXPECT_NE(messages.Shown[0].Text.find("missing.lsd: No such file or directory"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "other/Save01.lsd"));  // the copy stopped there
  dir.Write("blocked", "a file where the folder should be");
  // The target is a plain file, so the folder cannot be made; this failure adds the second box.
  EXPECT_FALSE(shell.CopyFiles({first}, dir / "blocked"));
  EXPECT_EQ(messages.Shown.size(), 2u);
}

TEST(Shell, DeletesTreesWithoutFollowingLinks) {
  TempDir dir;
  RecordingMessageBox messages;
  SystemShell shell(ProcessEnvironment(), messages);
  dir.Write("outside/keep.txt", "keep");
  dir.Write("game/Kestrel", "program");
  dir.Write("game/Data/Map0001.lmu", "map");
  dir.Write("game/Data/Deep/er/file", "x");
  ::chmod((dir / "game/Kestrel").c_str(), 0444);
  // One link lies inside the tree and the next is named for deletion itself. Both lead to outside,
  // whose file must survive.
  fs::create_directory_symlink(dir / "outside", dir / "game/Data/linked");
  fs::create_directory_symlink(dir / "outside", dir / "menu-link");
  dir.Write("desktop/Skyforge.desktop", "[Desktop Entry]\n");

  std::vector<fs::path> removed;
  // The two missing paths are passed over without an error or a report. The trailing slash of
  // game/ does not appear in the name reported at the end.
  const DeleteResult deleted = RemoveTrees({dir / "menu-link", dir / "desktop/Skyforge.desktop", dir / "missing",
                                            dir / "missing-folder/x", dir.Path().string() + "/game/"},
                                           [&](const fs::path& item) { removed.push_back(item); });
  ASSERT_TRUE(deleted.Done()) << deleted.Failed << ": " << deleted.Error;
  EXPECT_EQ(ReadText(dir / "outside/keep.txt"), "keep");
  // symlink_status looks at the link itself; a plain exists would follow it to outside, which is
  // still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "menu-link")));
  EXPECT_FALSE(fs::exists(dir / "game"));
  EXPECT_FALSE(fs::exists(dir / "desktop/Skyforge.desktop"));
  // Each item is reported once it is gone, a folder after everything in it.
  ASSERT_EQ(removed.size(), 10u);
  // The ten are the link, the desktop file and eight from game: Kestrel, Map0001.lmu, file, er,
  // Deep, linked, Data and game itself.
  EXPECT_EQ(removed[0], dir / "menu-link");
  EXPECT_EQ(removed[1], dir / "desktop/Skyforge.desktop");
  EXPECT_EQ(removed.back(), dir / "game");
  // Entries of one folder may come in any order, so the checks compare just the positions of a
  // child and its parent.
  const auto at = [&](const fs::path& item) {
    return std::find(removed.begin(), removed.end(), item) - removed.begin();
  };
  EXPECT_LT(at(dir / "game/Data/Deep/er/file"), at(dir / "game/Data/Deep/er"));
  EXPECT_LT(at(dir / "game/Data/Deep"), at(dir / "game/Data"));
  EXPECT_LT(at(dir / "game/Data/linked"), at(dir / "game/Data"));

  // Failures are answered to the caller with the item and the system's error, and end the deletion;
  // the shell shows nothing.
  dir.Write("later/file", "kept");
  struct Case {
    std::vector<fs::path> paths;
    fs::path failed;
    int error;
  };
  // A path leading through a file gives ENOTDIR and is a failure, unlike one that is simply
  // missing. The root and "." are refused with EINVAL. The folder later stands second in two rows
  // and must survive, since a failure ends the list.
  const Case cases[] = {
      {{dir / "outside/keep.txt/below", dir / "later"}, dir / "outside/keep.txt/below", ENOTDIR},
      {{"/", dir / "later"}, "/", EINVAL},
      {{"."}, ".", EINVAL},
  };
  for (const Case& c : cases) {
    const DeleteResult result = shell.DeleteTrees(c.paths);
    EXPECT_FALSE(result.Done());
    EXPECT_EQ(result.Failed, c.failed);
    EXPECT_EQ(result.Error, c.error) << c.failed;
  }
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
  EXPECT_TRUE(fs::exists(dir / "later/file"));
  EXPECT_TRUE(messages.Shown.empty());
}

TEST(Shell, OpensDocumentsAndWebAddressesWithTheDesktopsHandler) {
  struct Case {
    std::string target, address;
  };
  const Case cases[] = {
      {"skyforge.example", "http://skyforge.example"},
      {"skyforge.example/forum", "http://skyforge.example/forum"},
      {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"https://skyforge.example/", "https://skyforge.example/"},
      {"http://skyforge.example", "http://skyforge.example"},
      {"mailto:contact@skyforge.example", "mailto:contact@skyforge.example"},
      {"/opt/Skyforge/Manuel.html", "/opt/Skyforge/Manuel.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentAddress(c.target), c.address) << c.target;

  // A handler of our own found through PATH reports what it was given through a pipe.
  TempDir dir;
  const fs::path fifo = dir / "report";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '[%s]' \"$@\" > '" + fifo.string() + "'\n");
  ::chmod((dir / "bin/xdg-open").c_str(), 0755);
  RecordingMessageBox messages;
  // The search has to get past a folder that was not made and the empty entry between the colons
  // before it finds the handler in bin.
  SystemShell shell(FixedEnvironment({{"PATH", (dir / "empty").string() + "::" + (dir / "bin").string()}}), messages);
  ASSERT_TRUE(shell.OpenDocument("skyforge.example"));
  EXPECT_EQ(ReadText(fifo), "[http://skyforge.example]");
  EXPECT_FALSE(shell.OpenDocument(""));
  SystemShell without(FixedEnvironment({{"PATH", (dir / "empty").string()}}), messages);
  // Without a handler on the PATH the caller gets a plain false, and no box is shown.
  EXPECT_FALSE(without.OpenDocument("skyforge.example"));
  EXPECT_TRUE(messages.Shown.empty());
}

TEST(Shell, TheRecordingShellRecordsAndAnswers) {
  RecordingShell shell;
  shell.Folders[ShellFolder::Documents] = "/docs";
  EXPECT_EQ(shell.SpecialFolder(ShellFolder::Documents), fs::path("/docs"));
  EXPECT_TRUE(shell.StartProgram("/tmp/Uninstall.exe", {"-Run"}));
  // From here the answers are failures, but requests are still recorded. A failed deletion names
  // the first path.
  shell.Succeeds = false;
  EXPECT_EQ(shell.DeleteTrees({"/a", "/b"}).Failed, fs::path("/a"));
  EXPECT_FALSE(shell.CopyFiles({"/c"}, "/d"));
  EXPECT_FALSE(shell.OpenDocument("skyforge.example"));
  // Start, delete, copy and open make four; asking for a special folder is not recorded.
  ASSERT_EQ(shell.Requests.size(), 4u);
  EXPECT_EQ(shell.Requests[3].Kind, "open");
  EXPECT_EQ(shell.Requests[3].Paths, std::vector<std::string>{"skyforge.example"});
  // The program and its arguments share one list, the program first.
  EXPECT_EQ(shell.Requests[0].Paths, (std::vector<std::string>{"/tmp/Uninstall.exe", "-Run"}));
  EXPECT_EQ(shell.Requests[1].Kind, "delete");
  EXPECT_EQ(shell.Requests[1].Paths, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(shell.Requests[2].Folder, "/d");
}

}  // namespace
}  // namespace kestrel
