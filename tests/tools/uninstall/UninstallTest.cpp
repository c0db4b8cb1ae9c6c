/*
 * Runs the uninstaller against a made-up install in a temporary home folder and checks what it
 * asks, deletes, keeps and reports. InstalledGame builds the files, shortcuts and registry keys;
 * its Run method hands scripted answers to RunUninstall, and its checks then look at what is left.
 * Some tests kill an uninstall in a forked child or lock a folder, then run it again to see it
 * finish. The others cover an interrupted update, install folders that must be refused, registry
 * tree deletion, and the outer program that writes its inner copy and starts it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include "platform/Files.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScriptedMessageBox.h"
#include "tests/support/TempDir.h"
#include "tools/common/StagedFolder.h"
#include "tools/uninstall/Uninstall.h"

extern char** environ;

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
constexpr auto Machine = RegistryHive::LocalMachine;

using test::ScriptedMessageBox;

// Boxes are compared whole, with text, caption and icon, and in the order shown. A changed accent
// or caption in the uninstaller therefore fails these tests.
const ScriptedMessageBox::Box kConfirm{"Êtes vous sûr de vouloir désinstaller Skyforge ?", "Skyforge", MessageIcon::None};
// Shown at once when the uninstall key is missing, but only after a Yes to kConfirm when the key
// is there and its install folder is refused.
const ScriptedMessageBox::Box kNotInstalled{"Le jeu n'est pas installé !", "Skyforge Uninstall", MessageIcon::Error};
const ScriptedMessageBox::Box kKeepSaves{"Souhaitez-vous conserver vos sauvegardes ?", "Skyforge", MessageIcon::None};
const ScriptedMessageBox::Box kNoSaves{"Aucune sauvegarde trouvée !", "Skyforge", MessageIcon::Warning};
const ScriptedMessageBox::Box kDone{"Désinstallation terminée !", "Skyforge", MessageIcon::None};

std::string ReadText(const fs::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// An installed game in a home folder of its own: XDG folders, the registry, shortcuts and saves.
class InstalledGame {
public:
  InstalledGame()
      : environment_(FixedEnvironment({{"HOME", Home().string()},
                                       {"XDG_CONFIG_HOME", (Home() / ".config").string()},
                                       {"XDG_DATA_HOME", (Home() / ".local/share").string()},
                                       {"XDG_DATA_DIRS", (dir_ / "system").string()}})),
        registry_(dir_ / "registry"),
        shell_(environment_, messages_) {
    // The desktop is named "Bureau" here, so the link is found only if this file is read. It is
    // written after shell_ was built, so the shell has to look the folder up when asked, not in
    // its constructor.
    dir_.Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    dir_.Write("home/Jeux/Skyforge/Kestrel", "program");
    dir_.Write("home/Jeux/Skyforge/Uninstall.exe", "uninstaller");
    dir_.Write("home/Jeux/Skyforge/Launcher.exe", "launcher");
    dir_.Write("home/Jeux/Skyforge/Data/Map0001.lmu", "map");
    dir_.Write("home/Jeux/Skyforge/Save01.lsd", "first save");
    // The name in capitals makes the search for saves ignore case, while notes.lsd.txt below must
    // not count because ".lsd" is not its ending.
    dir_.Write("home/Jeux/Skyforge/SAVE02.LSD", "second save");
    dir_.Write("home/Jeux/Skyforge/notes.lsd.txt", "not a save");
    dir_.Write("home/.local/share/applications/Skyforge/Skyforge.desktop", "[Desktop Entry]\n");
    dir_.Write("home/Bureau/Skyforge.desktop", "[Desktop Entry]\n");
    // A link of the user's own beside the game's. It must outlive the uninstall, so the desktop
    // folder cannot simply be cleared.
    dir_.Write("home/Bureau/Other.desktop", "[Desktop Entry]\n");
    dir_.Write("system/applications/Skyforge/Skyforge.desktop", "[Desktop Entry]\n");
    // The folder and the uninstall string have to agree: the uninstaller named must lie in the
    // install folder, or the uninstall is refused.
    registry_.WriteString(Machine, kUninstallKey, "InstallLocation", Folder().string());
    registry_.WriteString(Machine, kUninstallKey, "UninstallString", (Folder() / "Uninstall.exe").string());
    registry_.WriteString(Machine, kUninstallKey, "DisplayName", "Skyforge");
    registry_.WriteDword(Machine, kMakersKey, "GameVersion", 354);
    // Nested keys and an empty sibling make the deletion go down through subkeys instead of
    // dropping a single key.
    registry_.WriteString(Machine, "SOFTWARE\\Northwind\\Skyforge\\Options\\Deep", "x", "1");
    registry_.CreateKey(Machine, "SOFTWARE\\Northwind\\Skyforge\\Other");
    // Another program's entry beside the game's; KeysGone fails if it is removed too.
    registry_.WriteString(Machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherGame", "x", "kept");
  }

  fs::path Home() const { return dir_ / "home"; }
  fs::path Folder() const { return Home() / "Jeux/Skyforge"; }
  fs::path MenuEntry() const { return Home() / ".local/share/applications/Skyforge/Skyforge.desktop"; }
  fs::path DesktopLink() const { return Home() / "Bureau/Skyforge.desktop"; }
  fs::path JobsFolder() const { return dir_ / "jobs"; }
  const TempDir& Dir() const { return dir_; }
  const Environment& TheEnvironment() const { return environment_; }
  Registry& TheRegistry() { return registry_; }
  ScriptedMessageBox& Messages() { return messages_; }

  // Takes the answers in the order the questions come: first the confirmation, then whether to
  // keep the saves. An answer left over fails the test, as an expected question was not asked.
  // Shown is not emptied here, so a caller that runs twice on one game clears it in between.
  void Run(std::deque<bool> answers) {
    messages_.Answers = std::move(answers);
    RunUninstall({registry_, shell_, messages_, JobsFolder()});
    EXPECT_TRUE(messages_.Answers.empty()) << "questions not asked";
  }

  // Not the opposite of GameFilesGone: this needs all four places to be there and the other needs
  // all four to be gone, so a half-removed game fails both.
  bool GameFilesPresent() const {
    return fs::exists(Folder() / "Kestrel") && fs::exists(Home() / "Bureau/Skyforge.desktop") &&
           fs::exists(Home() / ".local/share/applications/Skyforge") && fs::exists(dir_ / "system/applications/Skyforge");
  }
  bool GameFilesGone() const {
    return !fs::exists(Folder()) && !fs::exists(Home() / "Bureau/Skyforge.desktop") &&
           !fs::exists(Home() / ".local/share/applications/Skyforge") && !fs::exists(dir_ / "system/applications/Skyforge");
  }
  // Looks at the deepest key written by the constructor, so a tree deletion that had started from
  // the bottom would be noticed.
  bool KeysPresent() const {
    return registry_.KeyExists(Machine, kUninstallKey) && registry_.KeyExists(Machine, "SOFTWARE\\Northwind\\Skyforge\\Options\\Deep");
  }
  bool KeysGone() const {
    return !registry_.KeyExists(Machine, kUninstallKey) && !registry_.KeyExists(Machine, kMakersKey) &&
           registry_.KeyExists(Machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherGame");
  }

private:
  // The order of these members matters. The constructor calls Home(), which needs dir_, while it
  // builds environment_, and shell_ is handed environment_ and messages_, so it comes last.
  TempDir dir_;
  Environment environment_;
  Registry registry_;
  ScriptedMessageBox messages_;
  SystemShell shell_;
};

TEST(Uninstall, RemovesTheGameAsTheUserAnswers) {
  using Box = ScriptedMessageBox::Box;
  // The text is left empty because this test does not fix it: the loop below blanks the text of
  // shown boxes with this caption, so only caption and icon are compared.
  const Box copyFailed{"", "Error Copying File or Folder", MessageIcon::Error};
  struct Case {
    const char* what;
    std::function<void(InstalledGame&)> prepare;
    std::deque<bool> answers;
    std::vector<Box> shown;
    // False also demands that nothing was touched: files and keys must then be as they were before
    // the run.
    bool removed;
    std::vector<std::string> keptSaves;  // in documents/Skyforge
  };
  // The question about saves is asked whenever the install folder exists, even with no saves in
  // it, and not when the folder is gone, which is why that row has a single answer. In the failing
  // copy a plain file sits where the folder for saves should go; the run must stop there with the
  // game intact, so copying has to come before the first deletion.
  const Case cases[] = {
      {"No to the confirmation", {}, {false}, {kConfirm}, false, {}},
      {"not installed",
       [](InstalledGame& game) { DeleteRegistryPath(game.TheRegistry(), Machine, kUninstallKey); },
       {},
       {kNotInstalled},
       false,
       {}},
      {"saves kept", {}, {true, true}, {kConfirm, kKeepSaves, kDone}, true, {"SAVE02.LSD", "Save01.lsd"}},
      {"saves not kept", {}, {true, false}, {kConfirm, kKeepSaves, kDone}, true, {}},
      {"keeping without saves",
       [](InstalledGame& game) {
         // With both saves gone, notes.lsd.txt is still in the folder, so the warning about
         // missing saves also shows that it is not taken for one.
         fs::remove(game.Folder() / "Save01.lsd");
         fs::remove(game.Folder() / "SAVE02.LSD");
       },
       {true, true},
       {kConfirm, kKeepSaves, kNoSaves, kDone},
       true,
       {}},
      {"a save copy that fails",
       [](InstalledGame& game) { game.Dir().Write("home/Documents/Skyforge", "a file in the way"); },
       {true, true},
       {kConfirm, kKeepSaves, copyFailed},
       false,
       {}},
      {"install folder already gone",
       [](InstalledGame& game) { fs::remove_all(game.Folder()); },
       {true},
       {kConfirm, kDone},
       true,
       {}},
      {"install folder emptied by an earlier run",
       [](InstalledGame& game) {
         // The folder stays but has lost even its uninstaller. It is still accepted because it is
         // empty and the uninstall string names it; with other files left in it, a missing
         // uninstaller means refusal.
         for (const auto& entry : fs::directory_iterator(game.Folder())) fs::remove_all(entry.path());
       },
       {true, false},
       {kConfirm, kKeepSaves, kDone},
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstalledGame game;
    if (c.prepare) c.prepare(game);
    // Read after prepare and before the run: the "not installed" row has already lost its key, so
    // "unchanged" means absent there and present elsewhere.
    const bool installed = game.TheRegistry().KeyExists(Machine, kUninstallKey);
    game.Run(c.answers);
    std::vector<Box> shown = game.Messages().Shown;
    for (Box& box : shown) {
      if (box.Caption == copyFailed.Caption) box.Text.clear();
    }
    EXPECT_EQ(shown, c.shown);
    if (c.removed) {
      EXPECT_TRUE(game.GameFilesGone());
      EXPECT_TRUE(game.KeysGone());
    } else {
      EXPECT_TRUE(game.GameFilesPresent());
      EXPECT_EQ(game.KeysPresent(), installed);
    }
    EXPECT_TRUE(fs::exists(game.Home() / "Bureau/Other.desktop"));
    for (const std::string& save : c.keptSaves) {
      EXPECT_EQ(ReadText(game.Home() / "Documents/Skyforge" / save),
                save == "Save01.lsd" ? "first save" : "second save");
    }
    // After the failed copy this path is a plain file, so the count is skipped.
    if (fs::is_directory(game.Home() / "Documents/Skyforge")) {  // saves only, not notes.lsd.txt
      const auto kept = std::distance(fs::directory_iterator(game.Home() / "Documents/Skyforge"), fs::directory_iterator());
      EXPECT_EQ(static_cast<size_t>(kept), c.keptSaves.size());
    }
  }
}

// The real shell, except that a deletion writes each item it removed on report, one a line, and
// goes on only once a byte comes back on ack.
class ReportingShell final : public Shell {
public:
  // The descriptors stay the caller's; this class does not close them.
  ReportingShell(const Environment& environment, int report, int ack)
      : real_(environment, messages_), report_(report), ack_(ack) {}

  fs::path SpecialFolder(ShellFolder which) const override { return real_.SpecialFolder(which); }
  ProgramStart StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                    const fs::path& folder = {}) override {
    return real_.StartProgram(program, arguments, folder);
  }
  bool CopyFiles(const std::vector<fs::path>& files, const fs::path& folder) override {
    return real_.CopyFiles(files, folder);
  }
  DeleteResult DeleteTrees(const std::vector<fs::path>& paths) override {
    // The callback blocks until the byte arrives, so while the parent handles a reported path the
    // child cannot go on to the next item. If either pipe fails, the child leaves at once with
    // code 3 instead of deleting on without control.
    return RemoveTrees(paths, [this](const fs::path& item) {
      const std::string line = item.string() + "\n";
      char answer;
      if (::write(report_, line.data(), line.size()) < 0 || ::read(ack_, &answer, 1) != 1) ::_exit(3);
    });
  }
  bool OpenDocument(const std::string& target) override { return real_.OpenDocument(target); }
  bool CreateShortcut(const fs::path& file, const Shortcut& shortcut) override {
    return real_.CreateShortcut(file, shortcut);
  }
  bool InstallFont(const fs::path& file, std::span<const uint8_t> bytes) override {
    return real_.InstallFont(file, bytes);
  }
  std::optional<fs::path> BrowseForFolder(const std::string& title) override { return real_.BrowseForFolder(title); }

private:
  // Declared before real_, which is given a reference to it on construction.
  RecordingMessageBox messages_;
  SystemShell real_;
  int report_, ack_;
};

struct KilledRun {
  std::vector<std::string> removed;  // the items deleted, in order
  // Stays false when the uninstall ended by itself before reaching killAt items.
  bool killed = false;
};

// Uninstalls the game in a child process that answers Yes to every question, and kills it with
// SIGKILL as soon as it has deleted killAt items.
KilledRun UninstallKilledAfter(const InstalledGame& game, size_t killAt) {
  KilledRun run;
  // The child sends paths through report and the parent sends its go-ahead through ack. In each
  // pair, index 0 is the reading end and index 1 the writing end.
  int report[2], ack[2];
  if (::pipe(report) != 0 || ::pipe(ack) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::close(ack[1]);
    // Every way out of the child is _exit, so an exception cannot climb into the copied test
    // framework, and the destructors of the parent's objects do not run a second time here.
    try {
      // After the fork the child works on its own copy of memory. What the parent can check
      // afterwards is what the child wrote to the files, so the child opens the same registry
      // folder.
      Registry registry(game.Dir() / "registry");
      ReportingShell shell(game.TheEnvironment(), report[1], ack[0]);
      RecordingMessageBox messages;
      RunUninstall({registry, shell, messages, game.JobsFolder()});
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(ack[0]);
  // The parent has just closed its own writing end of report. With that end still open, getline
  // would wait for ever after the child's exit instead of seeing the end of the stream.
  FILE* lines = ::fdopen(report[0], "r");
  char* line = nullptr;
  size_t size = 0;
  for (ssize_t n; (n = ::getline(&line, &size, lines)) > 0;) {
    // n counts the newline: for "/a\n" it is 3, and n - 1 keeps the two characters of the path.
    run.removed.emplace_back(line, static_cast<size_t>(n - 1));
    // The child is now waiting for its byte, so the signal falls exactly between item killAt and
    // the next one. Counting starts at 1.
    if (run.removed.size() == killAt) {
      ::kill(pid, SIGKILL);
      run.killed = true;
      break;
    }
    // Lets the child delete its next item.
    if (::write(ack[1], "k", 1) != 1) break;
  }
  // getline allocates this buffer with malloc and reuses it from line to line, so one free after
  // the loop is enough.
  std::free(line);
  // Waiting also makes sure that the child has stopped touching the files before the caller looks
  // at them.
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(lines);
  ::close(ack[1]);
  if (run.killed) {
    EXPECT_TRUE(WIFSIGNALED(status));
  } else {
    // The raw wait status is printed: on Linux an exception in the child, exit code 2, appears as
    // 512, and a lost pipe, code 3, as 768.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  return run;
}

// Whether the game folder holds anything but the launcher and the uninstaller.
bool OtherGameFilesLeft(const InstalledGame& game) {
  // With the error code given, a missing folder yields an end iterator instead of an exception, so
  // a game folder already gone counts as holding no other files.
  std::error_code ec;
  for (fs::directory_iterator it(game.Folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != "Launcher.exe" && name != "Uninstall.exe") return true;
  }
  return false;
}

TEST(Uninstall, KilledPartWayItFinishesOnASecondRun) {
  // Killed after the first deleted item, then after the second, and so on until a run ends.
  for (size_t killAt = 1;; ++killAt) {
    SCOPED_TRACE("killed after " + std::to_string(killAt) + " items");
    // Bounds the loop, which would otherwise go on for ever if the runs kept being killed.
    ASSERT_LT(killAt, 40u);
    InstalledGame game;
    const KilledRun run = UninstallKilledAfter(game, killAt);
    // With n items to delete, rounds 1 to n are killed and round n + 1 runs to its end. That last
    // round checks a whole uninstall and leaves the loop.
    if (!run.killed) {
      // Makes sure that enough rounds were killed before this one for the test to mean something.
      EXPECT_GT(run.removed.size(), 10u);
      EXPECT_TRUE(game.GameFilesGone());
      EXPECT_TRUE(game.KeysGone());
      break;
    }
    SCOPED_TRACE("last deleted: " + run.removed.back());
    // The record outlives the files; while the game has other files, its menu entry, desktop link,
    // launcher and uninstaller stay to start the uninstall again.
    EXPECT_TRUE(game.KeysPresent());
    // Once no other file is left, the shortcuts, launcher and uninstaller may go too, so they are
    // not checked in the later rounds.
    if (OtherGameFilesLeft(game)) {
      EXPECT_TRUE(fs::exists(game.MenuEntry()));
      EXPECT_TRUE(fs::exists(game.DesktopLink()));
      EXPECT_TRUE(fs::exists(game.Folder() / "Launcher.exe"));
      EXPECT_TRUE(fs::exists(game.Folder() / "Uninstall.exe"));
    }
    // A kill may come after the game folder itself was deleted. The second run then asks only for
    // the confirmation, and a second answer would be left over.
    game.Run(fs::exists(game.Folder()) ? std::deque<bool>{true, false} : std::deque<bool>{true});
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_FALSE(game.Messages().Shown.empty());
    EXPECT_EQ(game.Messages().Shown.back(), kDone);
    EXPECT_TRUE(game.GameFilesGone());
    EXPECT_TRUE(game.KeysGone());
  }
}

// A finished uninstall must also clear away the staging folder and the register entry of an update
// that never ended.
TEST(Uninstall, AnUpdateKilledHalfWayIsPutBackBeforeTheGameGoes) {
  InstalledGame game;
  // An update that moved its new program in over the old one and was killed before it finished: its
  // staging folder lies beside the game folder, its entry in the register of jobs.
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto* staged = new StagedFolder(game.Folder(), game.JobsFolder());  // never destroyed: killed
    if (!staged->Ready()) ::_exit(1);
    // An item has the same path below Items() as it is to have in the game folder, so Commit puts
    // this one over the game's own Kestrel.
    test::WriteFileBytes(staged->Items() / "Kestrel", "new program");
    std::string failed;
    ::_exit(staged->Commit(failed) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Confirms the starting point: the update really had replaced the program before the uninstall
  // begins.
  ASSERT_EQ(ReadText(game.Folder() / "Kestrel"), "new program");

  game.Run({true, false});
  EXPECT_EQ(game.Messages().Shown.back(), kDone);
  EXPECT_TRUE(game.GameFilesGone());
  EXPECT_TRUE(game.KeysGone());
  // Nothing of the job is left behind.
  EXPECT_TRUE(fs::is_empty(game.Home() / "Jeux"));
  // is_empty throws when the path is missing, so this check and the one above also need both
  // folders themselves to survive.
  EXPECT_TRUE(fs::is_empty(game.JobsFolder()));
}

// The box expected when something could not be deleted. The middle line, what, names the obstacle;
// the rest is the same for each cause.
ScriptedMessageBox::Box Incomplete(const std::string& what) {
  return {"La désinstallation n'est pas terminée.\n" + what +
              "\nCorrigez ce problème, puis relancez la désinstallation.",
          "Skyforge", MessageIcon::Error};
}

// French quotation marks with a no-break space inside each. The comparison is exact, so an
// ordinary space here would not match the message.
std::string Quoted(const fs::path& path) { return "«\u00A0" + path.string() + "\u00A0»"; }

TEST(Uninstall, WhatCannotBeDeletedIsNamedAndTheRecordKeptUntilASecondRunFinishes) {
  struct Case {
    const char* what;
    // Also creates what the row needs before returning the path. The mode is set later, inside the
    // ordinary user's run.
    std::function<fs::path(InstalledGame&)> locked;  // given mode for the first run
    fs::perms mode;
    std::function<std::string(InstalledGame&)> told;                    // after "not complete"
    std::function<std::vector<fs::path>(InstalledGame&)> kept;          // still there after it
  };
  const Case cases[] = {
      {"a read-only subfolder",
       [](InstalledGame& game) {
         game.Dir().Write("home/Jeux/Skyforge/Data/Sons/Cri.wav", "sound");
         return game.Folder() / "Data/Sons";
       },
       fs::perms(0555),
       [](InstalledGame& game) {
         // Deleting a file needs write permission on its folder, not on the file. Mode 0555 still
         // lets the folder be listed, so the sound file is found, and the message names both the
         // file and the folder that holds it.
         return "Impossible de supprimer " + Quoted(game.Folder() / "Data/Sons/Cri.wav") + " : le dossier " +
                Quoted(game.Folder() / "Data/Sons") + " est en lecture seule.";
       },
       [](InstalledGame& game) {
         // With a game file left over, everything needed to start the uninstall again must stay.
         return std::vector<fs::path>{game.Folder() / "Data/Sons/Cri.wav", game.Folder() / "Uninstall.exe",
                                      game.Folder() / "Launcher.exe", game.MenuEntry(), game.DesktopLink()};
       }},
      {"an unreadable subfolder",
       [](InstalledGame& game) {
         game.Dir().Write("home/Jeux/Skyforge/Data/Sons/Cri.wav", "sound");
         return game.Folder() / "Data/Sons";
       },
       fs::perms(0311),
       [](InstalledGame& game) {
         // Mode 0311 lets the owner enter and change the folder but not list it. Its contents
         // cannot be learned, so the message names the folder itself.
         return "Impossible de supprimer " + Quoted(game.Folder() / "Data/Sons") + " : permission refusée.";
       },
       [](InstalledGame& game) {
         return std::vector<fs::path>{game.Folder() / "Data/Sons", game.Folder() / "Uninstall.exe",
                                      game.Folder() / "Launcher.exe", game.MenuEntry(), game.DesktopLink()};
       }},
      {"a read-only desktop",
       [](InstalledGame& game) { return game.Home() / "Bureau"; },
       fs::perms(0555),
       [](InstalledGame& game) {
         return "Impossible de supprimer " + Quoted(game.DesktopLink()) + " : le dossier " +
                Quoted(game.Home() / "Bureau") + " est en lecture seule.";
       },
       [](InstalledGame& game) {
         // The menu entry is missing from this list, so the test leaves open whether it goes
         // before the desktop link fails.
         return std::vector<fs::path>{game.DesktopLink(), game.Folder() / "Uninstall.exe",
                                      game.Folder() / "Launcher.exe"};
       }},
      {"a read-only registry",
       [](InstalledGame& game) { return game.Dir() / "registry"; },
       fs::perms(0555),
       [](InstalledGame& game) {
         // The files are not what blocks this run. The lock is on the folder that holds the
         // registry store, and the message has to name both the store and that folder.
         return "Impossible d'effacer l'inscription du jeu dans le registre " +
                Quoted(game.Dir() / "registry/machine.reg") + " : le dossier " + Quoted(game.Dir() / "registry") +
                " est en lecture seule.";
       },
       [](InstalledGame&) { return std::vector<fs::path>{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstalledGame game;
    const fs::path locked = c.locked(game);
    const ScriptedMessageBox::Box told = Incomplete(c.told(game));
    const std::vector<fs::path> kept = c.kept(game);
    // Permissions do not stop root: the runs are an ordinary user's.
    const std::string report = test::RunAsOrdinaryUser(game.Dir().Path(), [&]() -> std::string {
      // Both runs collect their mistakes as text, which comes back as the result; an empty text
      // means that all the checks in here passed.
      std::string wrong;
      fs::permissions(locked, c.mode);
      game.Run({true, false});
      if (game.Messages().Shown != std::vector<ScriptedMessageBox::Box>{kConfirm, kKeepSaves, told}) {
        wrong += "first run shown:";
        for (const auto& box : game.Messages().Shown) wrong += " [" + box.Text + "]";
        wrong += "\n";
      }
      if (!game.KeysPresent()) wrong += "the record is gone after the first run\n";
      for (const fs::path& path : kept) {
        // symlink_status looks at the entry itself, so a link would count as present even if its
        // target were gone.
        if (!fs::exists(fs::symlink_status(path))) wrong += "gone after the first run: " + path.string() + "\n";
      }
      if (!fs::exists(game.Home() / "Bureau/Other.desktop")) wrong += "the user's own link is gone\n";

      // Removes the obstacle for the second run. permissions throws on a missing path, so the
      // locked folder has to survive the first run.
      fs::permissions(locked, fs::perms(0755));
      // Without this, the boxes of the first run would be mixed into the report on the second.
      game.Messages().Shown.clear();
      // In the registry row the files may already be gone, and then the question about saves does
      // not come.
      game.Run(fs::exists(game.Folder()) ? std::deque<bool>{true, false} : std::deque<bool>{true});
      if (game.Messages().Shown.empty() || game.Messages().Shown.back() != kDone) {
        wrong += "second run shown:";
        for (const auto& box : game.Messages().Shown) wrong += " [" + box.Text + "]";
        wrong += "\n";
      }
      return wrong;
    });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(game.GameFilesGone());
    EXPECT_TRUE(game.KeysGone());
  }
}

TEST(Uninstall, RefusesADangerousInstallFolder) {
  struct Case {
    const char* what;
    std::function<std::string(InstalledGame&)> location;   // InstallLocation
    std::function<std::string(InstalledGame&)> uninstaller;  // UninstallString; none when empty
  };
  // The uninstall string used when a row gives none. It agrees with the location, so a row cannot
  // be refused merely because the two differ.
  const auto inFolder = [](const std::string& folder) { return folder + "/Uninstall.exe"; };
  const Case cases[] = {
      {"relative", [](InstalledGame&) { return std::string("Jeux/Skyforge"); }, {}},
      {"root", [](InstalledGame&) { return std::string("/"); }, {}},
      {"home", [](InstalledGame& game) { return game.Home().string(); }, {}},
      {"home with a trailing slash", [](InstalledGame& game) { return game.Home().string() + "/"; }, {}},
      {"above home", [](InstalledGame& game) { return game.Dir().Path().string(); }, {}},
      {"home by a parent step", [](InstalledGame& game) { return (game.Home() / "Jeux/..").string(); }, {}},
      {"documents", [](InstalledGame& game) { return (game.Home() / "Documents").string(); }, {}},
      {"desktop", [](InstalledGame& game) { return (game.Home() / "Bureau").string(); }, {}},
      {"above the programs menu", [](InstalledGame& game) { return (game.Home() / ".local").string(); }, {}},
      {"a link to the game",
       [](InstalledGame& game) {
         // The link leads to the real game with its uninstaller, so being a link is the only thing
         // wrong with this location.
         fs::create_directory_symlink(game.Folder(), game.Home() / "link");
         return (game.Home() / "link").string();
       },
       {}},
      {"a file", [](InstalledGame& game) { return (game.Folder() / "Kestrel").string(); }, {}},
      {"no uninstaller there",
       [](InstalledGame& game) {
         // The other game files stay, so this folder does not pass as one emptied by an earlier
         // run.
         fs::remove(game.Folder() / "Uninstall.exe");
         return game.Folder().string();
       },
       {}},
      {"uninstaller elsewhere", [](InstalledGame& game) { return game.Folder().string(); },
       [](InstalledGame& game) { return (game.Folder() / "Data/Uninstall.exe").string(); }},
      {"no uninstall string", [](InstalledGame& game) { return game.Folder().string(); },
       [](InstalledGame&) { return std::string(); }},
      {"an empty folder the uninstall string does not name",
       [](InstalledGame& game) {
         // An empty folder is accepted only if the uninstall string names it. Here the string
         // names the real game, and in the next row there is none.
         fs::create_directories(game.Home() / "Jeux/Vide");
         return (game.Home() / "Jeux/Vide").string();
       },
       [](InstalledGame& game) { return (game.Folder() / "Uninstall.exe").string(); }},
      {"an empty folder without uninstall string",
       [](InstalledGame& game) {
         fs::create_directories(game.Home() / "Jeux/Vide");
         return (game.Home() / "Jeux/Vide").string();
       },
       [](InstalledGame&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstalledGame game;
    fs::create_directories(game.Home() / "Documents");
    // An uninstaller lies in the documents and desktop folders too, so those rows are refused for
    // what the folders are and not for lacking one.
    game.Dir().Write("home/Documents/Uninstall.exe", "");
    game.Dir().Write("home/Bureau/Uninstall.exe", "");
    const std::string location = c.location(game);
    // There are three possibilities: no function gives the matching string, a function returning
    // an empty text removes the value, and any other text is written as it is. The location comes
    // first because the default is built from it and its function may still change the game.
    const std::string uninstaller = c.uninstaller ? c.uninstaller(game) : inFolder(location);
    game.TheRegistry().WriteString(Machine, kUninstallKey, "InstallLocation", location);
    if (uninstaller.empty()) {
      game.TheRegistry().DeleteValue(Machine, kUninstallKey, "UninstallString");
    } else {
      game.TheRegistry().WriteString(Machine, kUninstallKey, "UninstallString", uninstaller);
    }
    // A single answer: the refusal must come before the question about saves.
    game.Run({true});
    EXPECT_EQ(game.Messages().Shown, (std::vector<ScriptedMessageBox::Box>{kConfirm, kNotInstalled}));
    EXPECT_TRUE(game.GameFilesPresent());
    EXPECT_TRUE(game.KeysPresent());
    EXPECT_TRUE(fs::exists(game.Home() / ".config/user-dirs.dirs"));
    // The empty folder exists only in the two rows that create it, and a refused uninstall must
    // leave it there.
    EXPECT_EQ(fs::exists(game.Home() / "Jeux/Vide"), location.ends_with("Vide"));
  }
}

TEST(Uninstall, DeletesARegistryTreeOfAnyDepthAndLength) {
  TempDir dir;
  Registry registry(dir.Path());
  std::string deep = "SOFTWARE\\Northwind";
  for (int level = 0; level < 13; ++level) {
    // Thirteen levels of one separator and 40 letters add 533 characters to the 18 of
    // "SOFTWARE\Northwind", so the path ends at 551, above the 520 required below.
    deep += "\\" + std::string(40, static_cast<char>('a' + level));
    registry.WriteString(Machine, deep, "v", std::to_string(level));
    registry.CreateKey(Machine, deep + "\\sibling");
  }
  ASSERT_GT(deep.size(), 520u);
  // This name begins with the deleted key's name, so a deletion that compared paths by their
  // beginning, without the separator, would take it too.
  registry.WriteString(Machine, "SOFTWARE\\NorthwindOther", "v", "kept");
  registry.WriteString(Machine, "SOFTWARE\\Northwind", "GameVersion", "354");
  // The same path in the other hive must not be touched.
  registry.WriteString(RegistryHive::CurrentUser, "SOFTWARE\\Northwind\\Kept", "v", "user hive");

  EXPECT_TRUE(DeleteRegistryPath(registry, Machine, "SOFTWARE\\Northwind"));
  EXPECT_FALSE(registry.KeyExists(Machine, "SOFTWARE\\Northwind"));
  EXPECT_TRUE(registry.KeyExists(Machine, "SOFTWARE\\NorthwindOther"));
  EXPECT_TRUE(registry.KeyExists(RegistryHive::CurrentUser, "SOFTWARE\\Northwind\\Kept"));
  EXPECT_EQ(registry.SubKeys(Machine, "SOFTWARE"), std::vector<std::string>{"NorthwindOther"});
  EXPECT_TRUE(DeleteRegistryPath(registry, Machine, "SOFTWARE\\Northwind"));  // already gone

  // A damaged store is left alone.
  TempDir damaged;
  test::WriteFileBytes(damaged / "machine.reg", "not a registry store\n");
  Registry broken(damaged.Path());
  // The call has to report failure and must not write a fresh store over a file it could not read.
  EXPECT_FALSE(DeleteRegistryPath(broken, Machine, "SOFTWARE\\Northwind"));
  EXPECT_EQ(ReadText(damaged / "machine.reg"), "not a registry store\n");
}

TEST(Uninstall, TheOuterProgramWritesItsInnerCopyAndStartsIt) {
  TempDir dir;
  RecordingShell shell;
  // The bytes are only compared with the file written; they need not form a program that runs.
  const std::vector<uint8_t> inner = {0x7F, 'E', 'L', 'F', 1, 2, 3};
  // An earlier copy still running: the new one is a new file renamed over it.
  const fs::path copy = dir.Write("Uninstall.exe", "earlier copy");
  struct stat before{};
  ::stat(copy.c_str(), &before);
  ASSERT_EQ(StartInnerUninstall(inner, dir.Path(), shell), 0);
  EXPECT_EQ(test::ReadFileBytes(copy), inner);
  struct stat after{};
  ::stat(copy.c_str(), &after);
  // The old and new files exist side by side until the rename, so their inode numbers differ.
  // Writing into the old file would keep its number, and Linux refuses that while the program is
  // running.
  EXPECT_NE(after.st_ino, before.st_ino);
  // The mask drops the file type bits. What remains is read, write and execute for the owner and
  // nothing for others.
  EXPECT_EQ(after.st_mode & 0777, 0700u);
  ASSERT_EQ(shell.Requests.size(), 1u);
  EXPECT_EQ(shell.Requests[0].Kind, "start");
  EXPECT_EQ(shell.Requests[0].Paths, (std::vector<std::string>{copy.string(), "-Run"}));

  // Nothing to write, or nowhere to write it: code 1, nothing started.
  EXPECT_EQ(StartInnerUninstall({}, dir.Path(), shell), 1);
  EXPECT_EQ(StartInnerUninstall(inner, dir / "missing/folder", shell), 1);
  // Still the one request of the first call, so neither failing call started anything.
  EXPECT_EQ(shell.Requests.size(), 1u);
}

// Runs program with the environment given (nothing else), its output and that of everything it
// starts collected until the last of them closes it.
struct Finished {
  // The raw wait status. It stays -1 if nothing was started; on Linux WIFEXITED is false for that
  // value, so the callers' ASSERT catches it.
  int status = -1;
  std::string output;
};
Finished RunProgram(const std::string& program, const std::vector<std::string>& environment) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  ::posix_spawn_file_actions_addclose(&actions, ends[0]);
  // posix_spawn wants writable char pointers. These vectors own the characters, so they must live,
  // and not grow, until the call below has returned.
  std::vector<std::string> words{program};
  std::vector<char*> argv{words[0].data(), nullptr};
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  // Both pointer arrays must end with a null pointer, which is how their length is found.
  envp.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number, or 0 on success, and not -1 with errno.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  Finished finished;
  if (spawned != 0) {
    ::close(ends[0]);
    return finished;
  }
  char buffer[4096];
  // The loop ends when the last holder of the writing end closes it. That includes a program
  // started by this one, so its output is collected even if the first program has long exited. The
  // parent closed its own end above, or the loop would not end.
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) finished.output.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  ::waitpid(pid, &finished.status, 0);
  return finished;
}

TEST(Uninstall, TheShippedProgramStartsItsInnerBuild) {
  TempDir dir;
  // The runtime folder is the temporary one, which is where the inner copy is expected below. The
  // registry folder does not exist, so the copy finds no game.
  const std::vector<std::string> environment = {
      "HOME=" + dir.Path().string(), "XDG_RUNTIME_DIR=" + dir.Path().string(),
      "KESTREL_REGISTRY_DIR=" + (dir / "registry").string(), "SDL_VIDEODRIVER=dummy", "PATH=/usr/bin:/bin"};
  const Finished outer = RunProgram(KESTREL_UNINSTALL, environment);
  ASSERT_TRUE(WIFEXITED(outer.status)) << outer.output;
  // This is the outer program's own result: 0 says the copy was started, not how the copy ended.
  EXPECT_EQ(WEXITSTATUS(outer.status), 0) << outer.output;
  const fs::path copy = dir / "kestrel/Uninstall.exe";
  EXPECT_EQ(test::ReadFileBytes(copy), test::ReadFileBytes(KESTREL_UNINSTALL_INNER));
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // Only a copy started with "-Run" looks for the game; without a display its message goes to stderr.
  EXPECT_NE(outer.output.find("Skyforge Uninstall: Le jeu n'est pas installé !"), std::string::npos) << outer.output;

  // The inner build alone carries nothing to write.
  const Finished inner = RunProgram(KESTREL_UNINSTALL_INNER, environment);
  ASSERT_TRUE(WIFEXITED(inner.status));
  EXPECT_EQ(WEXITSTATUS(inner.status), 1);
}

}  // namespace
}  // namespace kestrel
