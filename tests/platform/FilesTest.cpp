/*
 * Checks how game paths written for Windows are found on a case-sensitive file system, where
 * program and user folders come from, and how files are replaced without losing data. Each test
 * builds a small tree in a temporary folder and queries it through Files or the free functions
 * beside it. Settings come from a FixedEnvironment rather than the real one, so the user's own
 * folders play no part. Permissions bind root less than others, so the test of links and read-only
 * files does its work as an ordinary user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::HexBytes;
using test::TempDir;

std::string Bytes(std::string_view hex) {
  const auto bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

// Root with a closing slash, since the queries are appended as text and may hold backslashes or
// native bytes.
std::string Slash(const TempDir& dir) { return dir.Path().string() + "/"; }

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator has no defined order, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, FindsGamePathsWhateverTheirCase) {
  TempDir dir;
  dir.Write("Game/CharSet/Hero1.PNG", "x");
  dir.Write("Game/Kestrel.LDB", "x");
  dir.Write("Game/Picture/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png", "x");  // テスト.png
  dir.Write("Game/Picture/\xE8\xA1\xA8.bmp", "x");                          // 表.bmp
  const Files files(CodePage(932));
  const std::string root = Slash(dir);
  struct Case {
    std::string query;
    std::string found;  // relative to the temporary folder; empty when nothing is found
  };
  // Either slash separates folders, and doubled ones count as one. Names may come in the code
  // page's bytes or as UTF-8. The byte 5C after 95 belongs to the character, so splitting must
  // respect lead bytes. The length 21 keeps the NUL byte and what follows it in the query.
  const Case cases[] = {
      {"Game\\charset\\HERO1.png", "Game/CharSet/Hero1.PNG"},
      {"GAME/kestrel.ldb", "Game/Kestrel.LDB"},
      {"Game//CharSet\\\\Hero1.PNG", "Game/CharSet/Hero1.PNG"},
      {"game\\PICTURE\\" + Bytes("83 65 83 58 83 67") + ".PNG", "Game/Picture/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png"},
      {"Game\\Picture\\" + Bytes("95 5C") + ".BMP", "Game/Picture/\xE8\xA1\xA8.bmp"},  // second byte is '\'
      {"Game/Picture/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.PNG", "Game/Picture/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png"},
      {"Game\\CharSet\\Hero2.png", ""},
      {"Game\\Missing\\Hero1.png", ""},
      {"Game\\CharSet", ""},  // a folder is not a file
      {std::string("Game\\Kestrel.LDB\0.png", 21), ""},  // never cut short at a NUL byte
  };
  for (const Case& c : cases) {
    const auto found = files.FindFile(root + c.query);
    if (c.found.empty()) {
      EXPECT_FALSE(found) << c.query;
    } else {
      // The answer carries the names as they are on disk, not as they were asked for.
      EXPECT_EQ(found.value_or("(none)"), root + c.found) << c.query;
    }
  }
  EXPECT_EQ(files.FindFolder(root + "game\\CHARSET").value_or("(none)"), root + "Game/CharSet");
  // The reverse of the folder case above: a file is not found as a folder.
  EXPECT_FALSE(files.FindFolder(root + "Game\\Kestrel.ldb"));
  // What is not there keeps the name as given, converted, after the part that was found.
  EXPECT_EQ(files.Resolve(root + "game\\charset\\" + Bytes("83 65") + ".png"), root + "Game/CharSet/\xE3\x83\x86.png");
}

TEST(Files, FindsWesternNamesWithoutCaseBeyondAscii) {
  TempDir dir;
  dir.Write("Music/\xC3\x89t\xC3\xA9.mid", "x");  // Été.mid
  const Files files(CodePage(1252));
  // The query reads éTÉ in 1252, so accented letters must fold as well as T.
  EXPECT_EQ(files.FindFile(Slash(dir) + "music\\" + Bytes("E9 54 C9") + ".MID").value_or("(none)"),
            Slash(dir) + "Music/\xC3\x89t\xC3\xA9.mid");
}

TEST(Files, PrefersTheExactNameAmongNamesDifferingInCase) {
  TempDir dir;
  // Two files whose names differ only in case, which needs a case-sensitive file system.
  dir.Write("Sound/Both.wav", "mixed");
  dir.Write("Sound/BOTH.wav", "upper");
  const Files files(CodePage(1252));
  const std::string root = Slash(dir);
  EXPECT_EQ(files.FindFile(root + "sound\\Both.wav").value_or(""), root + "Sound/Both.wav");
  EXPECT_EQ(files.FindFile(root + "sound\\BOTH.wav").value_or(""), root + "Sound/BOTH.wav");
  // Neither matches exactly: always the same one.
  EXPECT_EQ(files.FindFile(root + "sound\\both.WAV").value_or(""), root + "Sound/BOTH.wav");
}

TEST(Files, SeesChangesMadeAfterAFolderWasScanned) {
  TempDir dir;
  dir.Write("Game/Old.png", "x");
  const Files files(CodePage(1252));
  const std::string root = Slash(dir);
  // These failed lookups come first on purpose. Whatever is remembered about the folder from them
  // must not hide the files written next.
  EXPECT_FALSE(files.FileExists(root + "game\\new.png"));
  EXPECT_FALSE(files.FileExists(root + "game\\sub\\new.png"));
  dir.Write("Game/New.PNG", "x");
  dir.Write("Game/Sub/NEW.png", "x");
  EXPECT_EQ(files.FindFile(root + "game\\new.png").value_or(""), root + "Game/New.PNG");
  EXPECT_EQ(files.FindFile(root + "game\\sub\\new.png").value_or(""), root + "Game/Sub/NEW.png");
  // Only the case changes, yet the answer must give the new spelling.
  fs::rename(dir / "Game/Old.png", dir / "Game/OLD.PNG");
  EXPECT_EQ(files.FindFile(root + "game\\old.png").value_or(""), root + "Game/OLD.PNG");
  fs::remove(dir / "Game/New.PNG");
  EXPECT_FALSE(files.FileExists(root + "game\\new.png"));
}

TEST(Files, ProgramPathKeepsLinksAndFallsBackToTheRunningProgram) {
  TempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "link");
  // A name with a folder in it is used as given, so the link stays in the path and is not replaced
  // by its target.
  EXPECT_EQ(ProgramPathFrom((dir / "link/kestrel").string()), dir / "link/kestrel");
  // A relative path is placed under the current folder and "a/.." is dropped by text alone, as
  // neither folder exists.
  EXPECT_EQ(ProgramPathFrom("a/../b/kestrel"), fs::current_path() / "b/kestrel");
  const fs::path running = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramPathFrom("kestrel"), running);  // found through PATH

  // Asked before SetProgramPath, because the path set there is kept outside any object and changes
  // later answers.
  EXPECT_EQ(ProgramPath(), running);
  SetProgramPath((dir / "link/kestrel").string());
  EXPECT_EQ(ProgramFolder(), dir / "link");
}

TEST(Files, SpecialFoldersFromTheUserFolderSettings) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  struct Case {
    std::string settings;  // user-dirs.dirs; "-" for none
    std::string documents;
    std::string desktop;
  };
  // Home is the fallback for a missing file, a missing entry, a relative path and a variable that
  // merely starts with $HOME. The last entry for a folder wins, and spaces around the equals sign
  // or a carriage return at the line end do no harm. "$HOME/" gives home without the closing
  // slash.
  const Case cases[] = {
      {"-", home, home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Mes Documents\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n", home + "/Mes Documents", "/srv/desk"},
      {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n", home, home},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\nXDG_DESKTOP_DIR=\"$HOMEx\"\n", home, home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\r\n", home + "/B", home},
      {"  XDG_DESKTOP_DIR = \"$HOME/Bureau\"  \n", home, home + "/Bureau"},
  };
  for (const Case& c : cases) {
    // Clears the settings of the case before, so that "-" really means no file.
    fs::remove_all(dir / "home");
    if (c.settings != "-") dir.Write("home/.config/user-dirs.dirs", c.settings);
    const Files files(CodePage(1252), FixedEnvironment({{"HOME", home}}));
    EXPECT_EQ(files.GetSpecialFolder(SpecialFolder::Documents), fs::path(c.documents)) << c.settings;
    EXPECT_EQ(files.GetSpecialFolder(SpecialFolder::Desktop), fs::path(c.desktop)) << c.settings;
  }
  // XDG_CONFIG_HOME moves the settings file.
  dir.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  // HOME stays as it was. Only the place of the settings file moves, and $HOME inside it still
  // means the home folder.
  const Files files(CodePage(1252), FixedEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", (dir / "config").string()}}));
  EXPECT_EQ(files.GetSpecialFolder(SpecialFolder::Documents), fs::path(home + "/Elsewhere"));
}

mode_t ModeOf(const fs::path& path) {
  // lstat reports on a link itself rather than on its target. The mask drops the file type and
  // keeps the permission bits.
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Files, PrivateTempFolderIsOnlyThisUsers) {
  TempDir dir;
  fs::create_directories(dir / "run");
  {
    const Files files(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir / "run").string()}}));
    EXPECT_EQ(files.PrivateTempFolder(), dir / "run/kestrel");
    EXPECT_EQ(ModeOf(dir / "run/kestrel"), 0700u);
    // Opens the folder to others, as if it had been made with a loose mode.
    fs::permissions(dir / "run/kestrel", fs::perms(0755));
    EXPECT_EQ(files.PrivateTempFolder(), dir / "run/kestrel");  // found too open: closed again
    EXPECT_EQ(ModeOf(dir / "run/kestrel"), 0700u);
  }
  // The user id in the name keeps users apart in a shared temporary folder.
  const std::string user = "kestrel-" + std::to_string(::geteuid());
  // No usable runtime folder: under TMPDIR.
  const Files files(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir / "gone").string()},
                                                     {"TMPDIR", dir.Path().string()}}));
  // The link leads to a folder that exists and belongs to this user, so the refusal must come from
  // its being a link.
  fs::create_directory_symlink(dir / "run", dir / user);
  EXPECT_THROW(files.PrivateTempFolder(), Exception);  // a planted link is never followed
  fs::remove(dir / user);
  EXPECT_EQ(files.PrivateTempFolder(), dir / user);
  EXPECT_EQ(ModeOf(dir / user), 0700u);
  if (::geteuid() == 0) {  // only root can give the folder away
    // A folder of the right name that belongs to someone else must be refused too, since its owner
    // could change what is in it.
    ASSERT_EQ(::chown((dir / user).c_str(), 65534, 65534), 0);
    EXPECT_THROW(files.PrivateTempFolder(), Exception);
  }
}

TEST(Files, WritableUnlessMarkedReadOnly) {
  TempDir dir;
  dir.Write("open.txt", "x");
  dir.Write("locked.txt", "x");
  fs::permissions(dir / "locked.txt", fs::perms(0444));
  fs::create_directories(dir / "sealed");
  dir.Write("sealed/inside.txt", "x");
  // Sealed after the file inside was written, as an ordinary user could not create it afterwards.
  fs::permissions(dir / "sealed", fs::perms(0555));
  struct Case {
    const char* path;
    bool writable;
  };
  // For a file that does not exist yet the folder decides: new.txt can be made here, but not in
  // the sealed folder or in one that is missing.
  const Case cases[] = {
      {"open.txt", true},         {"locked.txt", false},        {".", true},
      {"sealed", false},          {"new.txt", true},            {"sealed/new.txt", false},
      {"missing/new.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWritable(dir / c.path), c.writable) << c.path;
}

TEST(Files, ReplaceFileIsAllOrNothing) {
  TempDir dir;
  const fs::path path = dir.Write("save.lsd", "old");
  // An unusual mode, so that the check below shows it carried over to the new contents.
  fs::permissions(path, fs::perms(0640));
  ReplaceFile(path, std::string_view("new contents"));
  EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>({'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
  EXPECT_EQ(ModeOf(path), 0640u);

  // A writer failing halfway leaves the old file and no stray new one.
  EXPECT_THROW(ReplaceFile(path,
                           [](TStream& out) {
                             // Some bytes are out before the failure, so the old file survives
                             // only if the writer works on a separate one.
                             out.Write("partial", 7);
                             throw EWriteError("disk full");
                           }),
               EWriteError);
  // Still the 12 bytes of "new contents".
  EXPECT_EQ(test::ReadFileBytes(path).size(), 12u);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"save.lsd"});

  // The final rename fails when a folder holds the name: the folder stays, nothing is left behind.
  dir.Write("taken/inside.txt", "x");
  EXPECT_THROW(ReplaceFile(dir / "taken", std::string_view("x")), EWriteError);
  EXPECT_TRUE(fs::exists(dir / "taken/inside.txt"));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"save.lsd", "taken"}));

  // A missing folder fails when the new file is opened, before anything is written, hence the
  // other exception type.
  EXPECT_THROW(ReplaceFile(dir / "missing/file", std::string_view("x")), EFOpenError);

  // Empty contents still make a file.
  ReplaceFile(dir / "fresh.txt", std::string_view(""));
  EXPECT_TRUE(fs::is_regular_file(dir / "fresh.txt"));
}

// As a user whom permissions bind: a link is written through, not replaced by a file, and a file
// its owner made read-only is left alone.
TEST(Files, ReplaceFileWritesThroughLinksAndLeavesReadOnlyFilesAlone) {
  TempDir dir;
  dir.Write("saves/real.lsd", "old");
  dir.Write("saves/locked.lsd", "kept");
  fs::create_directory(dir / "elsewhere");
  // A relative target is resolved from the folder of the link, here saves, not from the current
  // folder.
  fs::create_symlink("real.lsd", dir / "saves/link.lsd");
  fs::create_symlink("link.lsd", dir / "saves/chain.lsd");
  // This target does not exist, but its folder does.
  fs::create_symlink(dir / "elsewhere/later.lsd", dir / "saves/dangling.lsd");
  fs::create_symlink("loop-b", dir / "saves/loop-a");
  fs::create_symlink("loop-a", dir / "saves/loop-b");
  // The steps run as another user and report the first failure as text. An empty report means that
  // everything held.
  const std::string report = test::RunAsOrdinaryUser(dir.Path(), [&]() -> std::string {
    const fs::path saves = dir / "saves";
    fs::permissions(saves / "locked.lsd", fs::perms(0444));
    ReplaceFile(saves / "link.lsd", std::string_view("new"));
    if (!fs::is_symlink(saves / "link.lsd")) return "the link became a file";
    if (test::ReadFileBytes(saves / "real.lsd") != std::vector<uint8_t>{'n', 'e', 'w'}) return "the target kept its bytes";
    ReplaceFile(saves / "chain.lsd", std::string_view("newer"));
    // The chain leads through link.lsd to real.lsd, which now holds the 5 bytes of "newer".
    if (!fs::is_symlink(saves / "chain.lsd") || test::ReadFileBytes(saves / "real.lsd").size() != 5) {
      return "a chain of links was not followed";
    }
    // A link to a file still to come makes it, in the target's folder.
    ReplaceFile(saves / "dangling.lsd", std::string_view("first"));
    if (!fs::is_symlink(saves / "dangling.lsd") || !fs::is_regular_file(dir / "elsewhere/later.lsd")) {
      return "the dangling link's target was not made";
    }
    try {
      // Renaming over the file would need rights on the folder alone, so the read-only mark has to
      // be respected on purpose.
      ReplaceFile(saves / "locked.lsd", std::string_view("lost"));
      return "the read-only file was replaced";
    } catch (const EFOpenError&) {
    }
    if (test::ReadFileBytes(saves / "locked.lsd") != std::vector<uint8_t>{'k', 'e', 'p', 't'}) return "locked changed";
    try {
      // Following loop-a leads back to itself, so the attempt must end with an error and not run
      // on.
      ReplaceFile(saves / "loop-a", std::string_view("x"));
      return "a loop of links was written";
    } catch (const EFOpenError&) {
    }
    // In sorted order, as Entries returns it. A temporary file left by one of the writes above,
    // failed or not, would appear as an extra name.
    const std::vector<std::string> expected{"chain.lsd", "dangling.lsd", "link.lsd", "locked.lsd",
                                            "loop-a",    "loop-b",       "real.lsd"};
    if (Entries(saves) != expected) return "stray files beside the saves";
    if (Entries(dir / "elsewhere") != std::vector<std::string>{"later.lsd"}) return "stray files beside the target";
    return "";
  });
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kestrel
