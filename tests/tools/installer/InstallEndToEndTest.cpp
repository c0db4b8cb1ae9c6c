/*
 * Runs whole installations in a temporary home and checks what they leave on disk, in the registry
 * and in the message boxes. Install drives the real Installer by clicking in a fake window, with
 * the answers to its questions given beforehand, and returns the exit code, the boxes shown and
 * whether the final page came. Tests of failures list the tree once the payload and the obstacles
 * are in place, run the wizard and expect the same listing afterwards. Others install over an
 * earlier game or uninstall and install again, and the last takes the built installer, launcher
 * and runtime through the full round.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/EventLoop.h"
#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/installer/HomeFixture.h"
#include "tests/tools/installer/InstallerFixtures.h"
#include "tools/installer/Installer.h"
#include "tools/installer/Product.h"
#include "tools/launcher/Launcher.h"
#include "tools/uninstall/Uninstall.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Box = test::ScriptedMessageBox::Box;
constexpr auto Machine = RegistryHive::LocalMachine;

// Boxes are compared as wholes and in order, so a change to a text, a title or an icon in the
// wizard has to be repeated here, down to the \r\n.
const Box kCreateQuestion{"Le répertoire d'installation n'existe pas,\r\nsouhaitez le créer ?", "Skyforge",
                          MessageIcon::Warning};
const Box kDesktopQuestion{"Souhaitez-vous créer un raccourci sur le bureau ?", "Skyforge", MessageIcon::None};
const Box kNotFinished{"Ce programme n'a pas terminé l'installation", "Skyforge", MessageIcon::None};

InstallerSettings HomeSettings(uint16_t version = 354) {
  InstallerSettings settings = test::TestSettings();
  // A relative path, which DefaultInstallFolder places below the home it is given. The tests
  // therefore look for the game in Jeux/Skyforge under home.Home().
  settings.DefaultGamePath = "Jeux/Skyforge";
  settings.AppVersion = version;
  return settings;
}

// An exitCode without a value compares unequal to 0. EXPECT_EQ with 0 thus fails when the wizard
// never set one, while the EXPECT_NE of the quit case accepts both an error code and none.
struct Outcome {
  std::optional<int> exitCode;
  std::vector<Box> shown;
  bool finalPage = false;
};

// A loop that also tells the test of every call posted to it, on the posting thread.
class WatchedLoop final : public FakeEventLoop {
public:
  using FakeEventLoop::FakeEventLoop;
  void Post(std::function<void()> callback) override {
    // The call is queued before OnPost hears of it, so a callback that ends the loop does so with
    // that call already posted.
    FakeEventLoop::Post(std::move(callback));
    if (OnPost) OnPost(*this);
  }
  // Set it before the job starts, as the job's thread reads it without a lock. Left empty, it is
  // skipped.
  std::function<void(EventLoop&)> OnPost;
};

// The whole wizard with the real shell (or the one given): next three times, the job on its own
// thread, what it posted (unless the loop was ended meanwhile, as a quit from the desktop ends it),
// then the finish button when the final page came.
Outcome Install(test::TemporaryHome& home, const Resources& resources, std::deque<bool> answers,
                const InstallerSettings& settings = HomeSettings(), InstallerSkin skin = test::LoadTestSkin(),
                Shell* desktop = nullptr, std::function<void(EventLoop&)> onPost = {}) {
  VirtualClock clock;
  WatchedLoop loop(clock);
  // Has to come before the clicks below, which start the job and with it the posts.
  loop.OnPost = std::move(onPost);
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  test::ScriptedMessageBox messages;
  SystemShell systemShell(home.TheEnvironment(), messages);
  Shell& shell = desktop ? *desktop : systemShell;
  InstallerServices services{loop, windows, text, messages, shell, home.TheRegistry(), resources, home.JobsFolder()};
  // Answers are used up in the order of the questions, so a caller lists one for each question it
  // expects: creating the folder first, if it is missing, then the desktop shortcut.
  messages.Answers = std::move(answers);
  Outcome outcome;
  {
    Installer installer(services, settings, std::move(skin), DefaultInstallFolder(settings, home.Home()));
    EXPECT_TRUE(installer.Open());
    SkinWindowEvents& events = *windows.Windows.at(0)->Events;
    // The pointer goes to a corner first, so that it enters the button afresh each time. The three
    // clicks on the next button would otherwise start with the pointer already resting on it.
    const auto click = [&](uint16_t id) {
      const TPoint at = test::CentreOf(installer.Wizard().Model().Skin(), id);
      events.MouseMove({1, 1});
      events.MouseMove(at);
      events.LeftDown(at);
      events.LeftUp(at);
    };
    for (int i = 0; i < 3; ++i) click(ItemNext);
    // Waiting for the job before running the loop fixes the order: what the job posted is queued
    // by now and is handled on this thread in one go. A loop that OnPost has ended is left alone,
    // so its queued calls are not run.
    installer.JoinJob();
    if (!loop.Terminated()) loop.ProcessMessages();
    // Read after the posted calls have run, since the job's result reaches the wizard through
    // them. After a failure or a quit this is false and the finish button is not clicked.
    outcome.finalPage = installer.Wizard().Model().Page() == ItemPage5;
    if (outcome.finalPage) {
      // One pixel of the window against the same pixel of the page's bitmap shows that the final
      // page was drawn and not just chosen in the model.
      EXPECT_EQ(windows.Windows[0]->Picture.At(5, 5),
                installer.Wizard().Model().Skin().Find(ItemPage5)->bitmap.Picture().At(5, 5));
      click(ItemFinish);
    }
    outcome.exitCode = installer.ExitCode();
  }
  // Waits for every child of the test process until waitpid answers -1. Without this, ran.txt
  // might be read before the launcher script has written it, or the script might still write while
  // the home is being removed.
  while (::waitpid(-1, nullptr, 0) > 0) {  // the launcher the finish button started
  }
  // An answer left over means that an expected question never came, which the list of boxes alone
  // would not show to a test that does not compare it.
  EXPECT_TRUE(messages.Answers.empty()) << "questions not asked";
  outcome.shown = messages.Shown;
  return outcome;
}

// Resource 103 is the game archive and 107 the font, whose four bytes the tests find again in
// Profont.fon. Making the payload writes staged and payload.zip into dir, so call this before
// taking a listing of dir that is to be compared later.
MemoryResources GameResources(const test::TempDir& dir, const test::StagedTree& tree = test::GameTree()) {
  MemoryResources resources;
  resources.Add("FILE", "103", test::MakePayload(dir, tree));
  resources.Add("FILE", "107", {'F', 'O', 'N', 'T'});
  return resources;
}

// Looks up the tree's files in the folder and not the reverse, so saves, ran.txt and other
// additions do not disturb it. ASSERT_NE leaves just this function at the first missing file; the
// calling test goes on.
void ExpectGameFiles(const fs::path& folder, const test::StagedTree& tree) {
  const auto installed = test::Snapshot(folder);
  for (const auto& [name, file] : tree) {
    SCOPED_TRACE(name);
    const auto it = installed.find(test::InstalledName(name));
    ASSERT_NE(it, installed.end());
    EXPECT_EQ(it->second.bytes, file.bytes);
    EXPECT_EQ(it->second.mode, file.mode);
  }
}

void ExpectValidShortcut(const fs::path& file) {
  std::string output;
  EXPECT_EQ(test::RunStatus("desktop-file-validate " + test::ShellQuote(file.string()), &output), 0) << output;
}

// One of the two keys is enough. EXPECT_FALSE on this therefore demands that both are gone, while
// EXPECT_TRUE does not prove that both are there.
bool Installed(Registry& registry) {
  return registry.KeyExists(Machine, kUninstallKey) || registry.KeyExists(Machine, kMakersKey);
}

TEST(Install, PutsTheGameInPlaceForTheUser) {
  test::TemporaryHome home;
  const MemoryResources resources = GameResources(home.Dir());
  const Outcome outcome = Install(home, resources, {true, true});
  EXPECT_EQ(outcome.shown, (std::vector<Box>{kCreateQuestion, kDesktopQuestion}));
  EXPECT_EQ(outcome.exitCode, 0);
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  ExpectGameFiles(folder, test::GameTree());
  // The accented name is spelled out here, so that the conversion is checked without the help of
  // InstalledName.
  EXPECT_TRUE(fs::exists(folder / "Données/Prêt.txt"));

  Registry& registry = home.TheRegistry();
  EXPECT_EQ(registry.ReadString(Machine, kUninstallKey, "DisplayIcon"), (folder / "Skyforge.exe").string());
  EXPECT_EQ(registry.ReadString(Machine, kUninstallKey, "DisplayName"), "Skyforge (désinstaller)");
  EXPECT_EQ(registry.ReadString(Machine, kUninstallKey, "InstallLocation"), folder.string());
  EXPECT_EQ(registry.ReadString(Machine, kUninstallKey, "UninstallString"), (folder / "Uninstall.exe").string());
  EXPECT_EQ(registry.ReadDword(Machine, kMakersKey, "GameVersion"), 354u);
  EXPECT_EQ(test::ReadFileBytes(home.Fonts() / "Profont.fon"), (std::vector<uint8_t>{'F', 'O', 'N', 'T'}));

  for (const char* name : {"Skyforge.desktop", "Manuel du jeu.desktop", "Site officiel.desktop"}) {
    SCOPED_TRACE(name);
    ExpectValidShortcut(home.Menu() / name);
  }
  ExpectValidShortcut(home.Desktop() / "Skyforge.desktop");
  struct stat st;
  ASSERT_EQ(::stat((home.Desktop() / "Skyforge.desktop").c_str(), &st), 0);
  // Some desktops refuse to start an entry lying on the desktop unless its file is executable.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const auto entry = test::ReadFileBytes(home.Menu() / "Skyforge.desktop");
  // Path= is the folder the program is started in. The line break in the search keeps a longer
  // path that merely begins with the folder from passing.
  EXPECT_NE(std::string(entry.begin(), entry.end()).find("Path=" + folder.string() + "\n"), std::string::npos);
  const auto link = test::ReadFileBytes(home.Menu() / "Site officiel.desktop");
  EXPECT_NE(std::string(link.begin(), link.end()).find("URL=https://skyforge.example/\n"), std::string::npos);
  // The launcher was started in the install folder.
  const auto ran = test::ReadFileBytes(folder / "ran.txt");
  // The script prints its own path, a space and its arguments. With no arguments the line ends in
  // that space, and a second start would have added a second line.
  EXPECT_EQ(std::string(ran.begin(), ran.end()), (folder / "Launcher.exe").string() + " \n");
}

TEST(Install, RestoresKeptSavesButNoneOverANewerOneAndRewritesTheValues) {
  test::TemporaryHome home;
  const MemoryResources resources = GameResources(home.Dir());
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  const fs::path kept = home.Documents() / "Skyforge";
  // This save and the kept SAVE02.LSD differ in the case of their names alone. They have to count
  // as the same save: the one in the game folder wins, and no second file may appear beside it.
  home.Dir().Write("home/Jeux/Skyforge/Save02.lsd", "played since");
  home.Dir().Write("home/Documents/Skyforge/Save01.lsd", "kept 1");
  home.Dir().Write("home/Documents/Skyforge/SAVE02.LSD", "kept 2");
  home.Dir().Write("home/Documents/Skyforge/notes.txt", "not a save");
  // Values of an earlier installation in another place and version. They must be overwritten, not
  // kept because they are already there.
  home.TheRegistry().WriteString(Machine, kUninstallKey, "InstallLocation", "/elsewhere");
  home.TheRegistry().WriteDword(Machine, kMakersKey, "GameVersion", 1);

  // The save written above already made the game folder, so the question about creating it does
  // not come. The single answer refuses the desktop shortcut.
  const Outcome outcome = Install(home, resources, {false}, HomeSettings(355));
  EXPECT_EQ(outcome.shown, std::vector<Box>{kDesktopQuestion});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(folder / "Save01.lsd"), test::ReadFileBytes(kept / "Save01.lsd"));
  const auto newer = test::ReadFileBytes(folder / "Save02.lsd");
  EXPECT_EQ(std::string(newer.begin(), newer.end()), "played since");
  EXPECT_FALSE(fs::exists(folder / "SAVE02.LSD"));
  EXPECT_FALSE(fs::exists(folder / "notes.txt"));
  EXPECT_EQ(home.TheRegistry().ReadString(Machine, kUninstallKey, "InstallLocation"), folder.string());
  EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), 355u);
  EXPECT_FALSE(fs::exists(home.Desktop() / "Skyforge.desktop"));
  EXPECT_TRUE(fs::exists(home.Menu() / "Skyforge.desktop"));

  // A second installation over the first.
  home.TheRegistry().WriteString(Machine, kUninstallKey, "DisplayName", "old");
  // Both values are spoiled again by hand, so that 354 and the proper name can only come from the
  // second run and not from the first, which recorded 355.
  home.TheRegistry().WriteDword(Machine, kMakersKey, "GameVersion", 2);
  EXPECT_EQ(Install(home, resources, {true}).exitCode, 0);
  EXPECT_EQ(home.TheRegistry().ReadString(Machine, kUninstallKey, "DisplayName"), "Skyforge (désinstaller)");
  EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), 354u);
  ExpectGameFiles(folder, test::GameTree());
  EXPECT_TRUE(fs::exists(home.Desktop() / "Skyforge.desktop"));
}

TEST(Install, AnItemThatCannotBeWrittenStopsTheJob) {
  // prepare runs when the game folder exists and good resources are built, so it can spoil either
  // of them. A case without mend has its fault in the resources, not in the home, and ends with
  // the checks of the failure.
  struct Case {
    const char* what;
    std::function<void(test::TemporaryHome&, MemoryResources&)> prepare;
    std::function<void(test::TemporaryHome&)> mend;  // after which an installation completes
    std::string failure;                             // what the user is told
  };
  const Case cases[] = {
      {"no payload", [](test::TemporaryHome&, MemoryResources& resources) { resources = MemoryResources(); }, {},
       "archive d'installation absente"},
      {"a damaged payload",
       [](test::TemporaryHome&, MemoryResources& resources) {
         resources = MemoryResources();
         // Six bytes cannot be an archive, as the closing record of a zip file alone takes 22.
         resources.Add("FILE", "103", test::HexBytes("50 4B 03 04 00 00"));
       },
       {},
       "archive d'installation endommagée"},
      {"a file in the way of a folder",
       [](test::TemporaryHome& home, MemoryResources&) { home.Dir().Write("home/Jeux/Skyforge/Music", "file"); },
       [](test::TemporaryHome& home) { fs::remove(home.Home() / "Jeux/Skyforge/Music"); },
       "Music : écriture impossible"},
      {"a name with a byte Windows-1252 lacks",
       [](test::TemporaryHome& home, MemoryResources& resources) {
         // A full, valid tree with one bad name added: a single refused item has to stop
         // everything. The message shows the byte it cannot convert as "?".
         test::StagedTree tree = test::GameTree();
         tree["Donn\x81" "es.txt"] = {"x", 0644};
         resources = GameResources(home.Dir(), tree);
       },
       {},
       "Donn?es.txt : nom refusé"},
      {"a read-only folder in the way",
       [](test::TemporaryHome& home, MemoryResources&) {
         // With 0555 the owner can read and enter the folder but create nothing in it.
         // CharSet/Hero.png has to go there, so that is the item the message names.
         fs::create_directories(home.Home() / "Jeux/Skyforge/CharSet");
         ::chmod((home.Home() / "Jeux/Skyforge/CharSet").c_str(), 0555);
       },
       [](test::TemporaryHome& home) { ::chmod((home.Home() / "Jeux/Skyforge/CharSet").c_str(), 0755); },
       "CharSet/Hero.png : écriture impossible"},
      // Files in place, but no record of them: everything goes back.
      {"a read-only registry store",
       [](test::TemporaryHome& home, MemoryResources&) {
         // The value makes sure that there is a store file to take the write permission from.
         home.TheRegistry().WriteString(Machine, "SOFTWARE\\Other", "Name", "kept");
         ::chmod(home.TheRegistry().StorePath(Machine).c_str(), 0444);  // refused even to root
       },
       [](test::TemporaryHome& home) { ::chmod(home.TheRegistry().StorePath(Machine).c_str(), 0644); },
       "{store} : inscription au registre impossible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.what) == "a read-only folder in the way" && ::geteuid() == 0) continue;  // root writes anyway
    test::TemporaryHome home;
    // Built before prepare, which may replace it, and before the listing, because the staged files
    // and the archive lie in the folder that is listed.
    MemoryResources resources = GameResources(home.Dir());
    // A completed installation would copy this save into the game folder. Its absence there,
    // checked below, shows that no failed run left it behind.
    home.Dir().Write("home/Documents/Skyforge/Save01.lsd", "kept");
    // With the folder in place the question about creating it is not asked, and since the desktop
    // question does not come in a failed run either, Install gets no answers.
    fs::create_directories(home.Home() / "Jeux/Skyforge");
    c.prepare(home, resources);
    // Covers the whole temporary folder, not just the home, and includes the obstacle that prepare
    // made: undoing a failed job must not clear that away either.
    const std::vector<std::string> before = test::ListTreeWithModes(home.Dir().Path());
    const Outcome outcome = Install(home, resources, {});
    EXPECT_FALSE(outcome.finalPage);
    std::string reason = c.failure;
    // The path of the store is known only once the home exists, so the table holds a mark in its
    // place. The mark is seven characters long.
    if (reason.starts_with("{store}")) reason.replace(0, 7, home.TheRegistry().StorePath(Machine).string());
    const Box failure{"Echec de l'installation !\r\n" + reason, "Skyforge", MessageIcon::Error};
    EXPECT_EQ(outcome.shown, (std::vector<Box>{failure, kNotFinished}));
    EXPECT_EQ(test::ListTreeWithModes(home.Dir().Path()), before);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(Installed(home.TheRegistry()));
    EXPECT_FALSE(fs::exists(home.Fonts()));
    EXPECT_FALSE(fs::exists(home.Menu()));
    EXPECT_FALSE(fs::exists(home.Home() / "Jeux/Skyforge/Save01.lsd"));
    // The same home must take an installation once the obstacle is gone, which shows that the
    // failed run left nothing that blocks the next. Resources are made anew, and the one answer is
    // for the desktop shortcut.
    if (c.mend) {
      c.mend(home);
      const MemoryResources good = GameResources(home.Dir());
      EXPECT_EQ(Install(home, good, {true}).exitCode, 0);
      ExpectGameFiles(home.Home() / "Jeux/Skyforge", test::GameTree());
      EXPECT_TRUE(Installed(home.TheRegistry()));
    }
  }
}

// Changes the bytes of a stored item in place, so that its check sum no longer matches.
void ChangeStoredBytes(const fs::path& archive, const std::string& from, const std::string& to) {
  // Replaces the first occurrence only, and finds it only if the item is stored uncompressed. Both
  // texts must have the same length, or the positions recorded in the archive would no longer fit
  // and the failure would be a different one.
  const std::vector<uint8_t> bytes = test::ReadFileBytes(archive);
  std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), to);
  test::WriteFileBytes(archive, text);
}

// An installation completes or leaves the home as it was, and a failure says which item failed
// and why before the farewell.
TEST(Install, AFailureOrAQuitLeavesTheHomeAsItWas) {
  std::vector<test::PythonZipItem> game{{"Kestrel.ini", "[Kestrel]\r\nFullPackageFlag=1\r\n"}};
  // Map1001.lmu holds one byte and Map1012.lmu twelve. With Kestrel.ini in front this makes
  // thirteen items.
  for (int i = 1; i <= 12; ++i) game.push_back({"Data/Map" + std::to_string(1000 + i) + ".lmu", std::string(i, 'm')});
  // The ".." would lead out of the install folder, so the name must be refused wherever it stands
  // among the items.
  const test::PythonZipItem refused{"../escape.txt", "out"};
  const Box refusedBox{"Echec de l'installation !\r\n../escape.txt : nom refusé", "Skyforge", MessageIcon::Error};
  // Copies the game's items and puts the extra one at the given index: 0 makes it the first, 10
  // the eleventh, and game.size(), here 13, the last.
  const auto with = [&](size_t at, const test::PythonZipItem& item) {
    std::vector<test::PythonZipItem> items = game;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return items;
  };
  std::vector<test::PythonZipItem> laterFolder = game;
  // Added last, so that the clash with the file named Zone from the earlier installation concerns
  // the final item, when there is the most to put back.
  laterFolder.push_back({"Zone/Map0100.lmu", "zone"});
  struct Case {
    const char* what;
    std::vector<test::PythonZipItem> items;
    bool earlierInstall;  // a folder with an older file, a save and a file where the payload has a folder
    std::deque<bool> answers;
    std::vector<Box> shown;
    int quitAtPost;  // the loop ends as the job posts its progress for that time, 0 for never
  };
  const Case cases[] = {
      {"an item refused first", with(0, refused), false, {true}, {kCreateQuestion, refusedBox, kNotFinished}, 0},
      {"the eleventh item refused", with(10, refused), false, {true}, {kCreateQuestion, refusedBox, kNotFinished}, 0},
      {"the last item refused", with(game.size(), refused), false, {true},
       {kCreateQuestion, refusedBox, kNotFinished}, 0},
      {"a damaged item", with(5, {"Data/broken.lmu", "BROKEN-DATA", -1, 3, false}), false, {true},
       {kCreateQuestion, {"Echec de l'installation !\r\nData/broken.lmu : élément endommagé", "Skyforge",
                          MessageIcon::Error}, kNotFinished},
       0},
      {"a file in the way of the last folder moved in", laterFolder, true, {},
       {{"Echec de l'installation !\r\nZone : écriture impossible", "Skyforge", MessageIcon::Error}, kNotFinished},
       0},
      {"a quit while the job runs", game, false, {true}, {kCreateQuestion}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TemporaryHome home;
    const fs::path archive = test::MakePythonZip(home.Dir() / "payload.zip", c.items);
    // Changed after zipping, so the archive still carries the check sum of the old text. The two
    // texts are of equal length and differ in their last letter.
    if (std::string_view(c.what) == "a damaged item") ChangeStoredBytes(archive, "BROKEN-DATA", "BROKEN-DATB");
    MemoryResources resources;
    resources.Add("FILE", "103", test::ReadFileBytes(archive));
    resources.Add("FILE", "107", {'F', 'O', 'N', 'T'});
    home.Dir().Write("home/Documents/Skyforge/Save01.lsd", "kept");
    // Three kinds of earlier file: Kestrel.ini is also in the payload, Save02.lsd is not, and Zone
    // is a file where the payload needs a folder. As the game folder now exists, this case has no
    // creation question and no answers.
    if (c.earlierInstall) {
      home.Dir().Write("home/Jeux/Skyforge/Kestrel.ini", "old");
      home.Dir().Write("home/Jeux/Skyforge/Save02.lsd", "played");
      home.Dir().Write("home/Jeux/Skyforge/Zone", "in the way");
    }
    const std::vector<std::string> before = test::ListTreeWithModes(home.Dir().Path());
    // The count reaches 1 at the first post, so a quitAtPost of 0 never matches. With 3 the loop
    // is ended from within the third post, while the job is still running.
    int posts = 0;
    const Outcome outcome = Install(home, resources, c.answers, HomeSettings(), test::LoadTestSkin(), nullptr,
                                    [&](EventLoop& loop) {
                                      if (++posts == c.quitAtPost) loop.Terminate();
                                    });
    EXPECT_FALSE(outcome.finalPage);
    EXPECT_EQ(outcome.shown, c.shown);
    // Not compared with 1, because the quit case may end without any exit code.
    EXPECT_NE(outcome.exitCode, 0);
    // The payload lies in the listed folder too, which is why the listing was taken after the
    // archive was made and changed.
    EXPECT_EQ(test::ListTreeWithModes(home.Dir().Path()), before);
  }
}

TEST(Install, UninstallRemovesWhatTheInstallationMadeAndKeepsTheSavesForTheNext) {
  test::TemporaryHome home;
  const MemoryResources resources = GameResources(home.Dir());
  ASSERT_EQ(Install(home, resources, {true, true}).exitCode, 0);
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  // Played after the installation, so the uninstaller meets a file that the payload did not bring.
  // It must reach Documents/Skyforge before the game folder goes.
  home.Dir().Write("home/Jeux/Skyforge/Save03.lsd", "played");

  test::ScriptedMessageBox messages;
  messages.Answers = {true, true};  // uninstall, keep the saves
  SystemShell shell(home.TheEnvironment(), messages);
  RunUninstall({home.TheRegistry(), shell, messages, home.JobsFolder()});
  EXPECT_TRUE(messages.Answers.empty());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(home.Menu()));
  EXPECT_FALSE(fs::exists(home.Desktop() / "Skyforge.desktop"));
  EXPECT_FALSE(Installed(home.TheRegistry()));
  EXPECT_TRUE(fs::exists(home.Documents() / "Skyforge/Save03.lsd"));
  // The font is not taken away with the game, unlike the folder, the shortcuts and the registry
  // keys.
  EXPECT_TRUE(fs::exists(home.Fonts() / "Profont.fon"));

  // The uninstaller removed the game folder, so the creation question comes again and takes the
  // first answer. The second refuses the desktop shortcut.
  ASSERT_EQ(Install(home, resources, {true, false}).exitCode, 0);
  const auto restored = test::ReadFileBytes(folder / "Save03.lsd");
  EXPECT_EQ(std::string(restored.begin(), restored.end()), "played");
  EXPECT_TRUE(Installed(home.TheRegistry()));
}

// The real shell, except that programs are only recorded: the demo's programs wait for a user.
class ShellStartingNothing final : public Shell {
public:
  explicit ShellStartingNothing(const Environment& environment) : real_(environment, messages_) {}

  fs::path SpecialFolder(ShellFolder which) const override { return real_.SpecialFolder(which); }
  ProgramStart StartProgram(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& folder = {}) override {
    // Goes to the recorder, as OpenDocument does, and can be read from Started.Requests. Copying,
    // deleting, shortcuts and the font still take effect in the temporary home, so the checks on
    // disk remain meaningful.
    return Started.StartProgram(program, arguments, folder);
  }
  bool CopyFiles(const std::vector<fs::path>& files, const fs::path& folder) override {
    return real_.CopyFiles(files, folder);
  }
  DeleteResult DeleteTrees(const std::vector<fs::path>& paths) override { return real_.DeleteTrees(paths); }
  bool OpenDocument(const std::string& target) override { return Started.OpenDocument(target); }
  bool CreateShortcut(const fs::path& file, const Shortcut& shortcut) override {
    return real_.CreateShortcut(file, shortcut);
  }
  bool InstallFont(const fs::path& file, std::span<const uint8_t> bytes) override {
    return real_.InstallFont(file, bytes);
  }
  std::optional<fs::path> BrowseForFolder(const std::string& title) override { return real_.BrowseForFolder(title); }

  RecordingShell Started;

private:
  // Must stay before real_, which is built with a reference to it: members are made in the order
  // of their declaration and destroyed in reverse.
  RecordingMessageBox messages_;
  SystemShell real_;
};

// Reports failure for each download at once, so the launcher has to let the user play without one,
// and the test needs no connection.
class NoNetwork final : public Download {
public:
  Result ToFile(const std::string&, const fs::path&, const Progress&) override { return Result::Failed; }
  void Cancel() override {}
};

// Runs a command line in folder with the game's own registry; answers its status and output.
std::pair<int, std::string> RunGame(const fs::path& folder, const std::string& command, const fs::path& registry) {
  std::string output;
  // The variables stand in front of the command and hold for it alone. SDL's dummy drivers let the
  // runtime run without a display or a sound device. If the folder cannot be entered, the command
  // is not run and the shell's own error comes back. The command is passed on unquoted, so a
  // caller quotes the names in it.
  const int status = test::RunStatus("cd " + test::ShellQuote(folder.string()) + " && KESTREL_REGISTRY_DIR=" +
                                         test::ShellQuote(registry.string()) +
                                         " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + command,
                                     &output);
  return {status, output};
}

// The installer of the build, its settings and skin as packed: the demo goes in, the installed
// launcher starts the installed runtime, which finds its settings and data, and the uninstaller
// takes it all away again.
TEST(DemoInstaller, InstallsTheDemoThatTheLauncherStartsAndUninstallTakesAway) {
  test::TemporaryHome home;
  const ElfResources installerResources{fs::path(KESTREL_INSTALLER)};
  const auto settings = LoadInstallerConfig(LoadResourceBlock(installerResources, kConfigResource, "FILE"));
  auto skin = LoadInstallerSkin(LoadResourceBlock(installerResources, kSkinResource, "FILE"));
  // Both are dereferenced below, so the test ends here if the build's installer holds no readable
  // settings or skin.
  ASSERT_TRUE(settings);
  ASSERT_TRUE(skin);
  ShellStartingNothing desktop(home.TheEnvironment());
  // Creates the folder and refuses the desktop shortcut. The settings are the packed ones and not
  // HomeSettings, so the folder checked below is the default path that the build really ships.
  const Outcome outcome = Install(home, installerResources, {true, false}, *settings, std::move(*skin), &desktop);
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.shown, (std::vector<Box>{kCreateQuestion, kDesktopQuestion}));

  // Every file of the staged tree, with its mode; the programs are the build's.
  const fs::path folder = home.Home() / "Jeux/Skyforge";
  // Exact in both directions, unlike ExpectGameFiles: an additional file fails as well. That works
  // because the launcher was recorded and not run, so nothing has written into the folder.
  // EXPECT_TRUE keeps a mismatch from printing both maps.
  EXPECT_TRUE(test::Snapshot(folder) == test::Snapshot(KESTREL_INSTALLER_STAGE));
  EXPECT_EQ(test::ReadFileBytes(folder / settings->GameFileName), test::ReadFileBytes(KESTREL_RUNTIME));
  EXPECT_EQ(test::ReadFileBytes(folder / "Launcher.exe"), test::ReadFileBytes(KESTREL_LAUNCHER));
  EXPECT_EQ(test::ReadFileBytes(folder / settings->UninstallFileName), test::ReadFileBytes(KESTREL_UNINSTALL));
  EXPECT_EQ(home.TheRegistry().ReadDword(Machine, kMakersKey, "GameVersion"), settings->AppVersion);
  EXPECT_TRUE(fs::exists(home.Fonts() / "Profont.fon"));
  for (const char* name : {"Skyforge.desktop", "Manuel du jeu.desktop", "Site officiel.desktop"}) {
    SCOPED_TRACE(name);
    ExpectValidShortcut(home.Menu() / name);
  }
  EXPECT_FALSE(fs::exists(home.Desktop() / "Skyforge.desktop"));
  ASSERT_EQ(desktop.Started.Requests.size(), 1u);
  EXPECT_EQ(desktop.Started.Requests[0].Paths, std::vector<std::string>{(folder / "Launcher.exe").string()});
  EXPECT_EQ(desktop.Started.Requests[0].Folder, folder.string());

  // The installed launcher, with its own resources, agrees with the installer and plays the game.
  const ElfResources launcherResources{folder / "Launcher.exe"};
  LauncherSettings launcherSettings;
  uint16_t version = 0;
  ApplyLauncherConfig(*ReadConfigRecords(LoadResourceBlock(launcherResources, kLauncherConfigResource, "FILE")),
                      launcherSettings, version);
  // Installer and launcher each carry their own packed copy of these values. If they drifted
  // apart, the launcher would look for files under names that the installer did not write.
  EXPECT_EQ(launcherSettings.GameFileName, settings->GameFileName);
  EXPECT_EQ(launcherSettings.UninstallFileName, settings->UninstallFileName);
  EXPECT_EQ(launcherSettings.AppVersion, settings->AppVersion);
  EXPECT_EQ(launcherSettings.LauncherVersion, settings->LauncherVersion);
  EXPECT_TRUE(fs::exists(folder / launcherSettings.ManualFileName));
  // The launcher's setting is the bare host name. With the scheme and the slash added it has to
  // give the address that the installer uses.
  EXPECT_EQ("https://" + launcherSettings.WebSite + "/", kGameSiteAddress);

  VirtualClock clock;
  FakeEventLoop loop(clock);
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  RecordingMessageBox launcherMessages;
  RecordingShell launcherShell;
  LauncherServices services{loop, windows, text, launcherMessages, launcherShell, home.TheRegistry(), clock,
                            [] { return std::make_unique<NoNetwork>(); }, home.Dir() / "temp", home.JobsFolder()};
  const LauncherSkin launcherSkin =
      LoadSkinBitmaps(std::span<const uint8_t>(LoadResourceBlock(launcherResources, kLauncherSkinResource, "FILE")));
  // The test loads the launcher's skin itself to learn where the play button lies. A button at x
  // 100 with a width of 40 is clicked at x 120.
  const SkinItem& play = *SkinItemById(launcherSkin, SkinPlay);
  // RunLauncher keeps this thread until the launcher ends, so the click has to come from within
  // its loop. Waits before the window exists or after the end do nothing.
  loop.OnWait = [&] {
    if (loop.Terminated() || windows.Windows.empty()) return;
    const TPoint at{play.x + play.width / 2, play.y + play.height / 2};
    SkinWindowEvents& events = *windows.Windows[0]->Events;
    events.MouseMove(at);
    events.LeftDown(at);
    events.LeftUp(at);
  };
  EXPECT_EQ(RunLauncher({}, services, launcherResources), 0);
  // A single request shows that the repeated waits did not start the game twice.
  ASSERT_EQ(launcherShell.Requests.size(), 1u);
  const RecordingShell::Request& game = launcherShell.Requests[0];
  EXPECT_EQ(game.Kind, "start");
  EXPECT_EQ(game.Paths, std::vector<std::string>{settings->GameFileName});  // found in its folder
  EXPECT_EQ(game.Folder, folder.string());

  // The runtime as the launcher starts it: in a battle test without a troop it reports the missing
  // troop of the loaded database under the title of its ini file and ends, exactly as the build's
  // demo does; without its files it would refuse to start or report another error.
  const auto installed = RunGame(game.Folder, "./" + test::ShellQuote(game.Paths[0]) + " BattleTest", home.Dir() / "game-registry");
  // The same command on the build's own demo, with the same registry folder, so that status and
  // output can be compared as a pair.
  const auto built = RunGame(KESTREL_DEMO_DIR, "./Kestrel BattleTest", home.Dir() / "game-registry");
  // The build's result is checked on its own first. Two runs that failed alike, for instance
  // because neither could start, would be equal too and prove nothing.
  EXPECT_TRUE(WIFEXITED(built.first) && WEXITSTATUS(built.first) == 1) << built.second;
  EXPECT_TRUE(built.second.starts_with("Kestrel Demo: ")) << built.second;
  EXPECT_EQ(installed, built);

  // Uninstalled, the saves kept.
  home.Dir().Write("home/Jeux/Skyforge/Save01.lsd", "played");
  test::ScriptedMessageBox messages;
  // The first answer agrees to uninstalling and the second to keeping the saves, which is why
  // Save01.lsd is looked for in the documents folder afterwards.
  messages.Answers = {true, true};
  SystemShell shell(home.TheEnvironment(), messages);
  RunUninstall({home.TheRegistry(), shell, messages, home.JobsFolder()});
  EXPECT_TRUE(messages.Answers.empty());
  // Gone entirely, even though the save was added after the installation.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(home.Menu()));
  EXPECT_FALSE(Installed(home.TheRegistry()));
  EXPECT_TRUE(fs::exists(home.Documents() / "Skyforge/Save01.lsd"));
}

}  // namespace
}  // namespace kestrel
