/*
 * Drives the installer wizard mostly as a user would, by moving the pointer and releasing the
 * button on skin items, then checks the page, highlights, message boxes, shell requests and exit
 * code. The fixture owns recording doubles for the wizard's collaborators, so a test sets scripted
 * answers before the click that needs them and reads the records afterwards. No installation job
 * runs here: the host records that one was asked for, and the test reports its end through
 * InstallFinished or InstallFailed. The InstallProgress tests cover the arithmetic that picks the
 * bar and the installing page.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/tools/installer/InstallerFixtures.h"
#include "tools/installer/InstallJob.h"
#include "tools/installer/InstallerWizard.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Box = test::ScriptedMessageBox::Box;

// These boxes are compared whole, so text, title and icon must all match what the wizard shows,
// including the carriage return and line feed inside the text.
const Box kCreateQuestion{"Le répertoire d'installation n'existe pas,\r\nsouhaitez le créer ?", "Skyforge",
                          MessageIcon::Warning};
const Box kCreateFailed{"Echec de création du répertoire d'installation !", "Skyforge", MessageIcon::Error};
const Box kStopQuestion{"Ce programme n'a pas terminé l'installation.\r\nÊtes-vous sûr de vouloir arrêter ?",
                        "Skyforge", MessageIcon::Warning};
const Box kNotFinished{"Ce programme n'a pas terminé l'installation", "Skyforge", MessageIcon::None};
const Box kDesktopQuestion{"Souhaitez-vous créer un raccourci sur le bureau ?", "Skyforge", MessageIcon::None};

class WizardFixture {
public:
  // An empty argument selects a folder below the fixture's own temporary folder. That folder is
  // not created here, so a test that wants to pass the folder page without a question has to
  // create it first.
  explicit WizardFixture(std::string folder = {})
      : wizard_({messages_, shell_, text_, host_}, test::TestSettings(), test::LoadTestSkin(),
                folder.empty() ? (dir_ / "jeux/Skyforge").string() : folder) {
    // Filled in after wizard_ is built, which is soon enough because the finish step is what turns
    // these folders into shortcut paths.
    shell_.Folders = {{ShellFolder::Desktop, dir_ / "Bureau"}, {ShellFolder::Programs, dir_ / "applications"}};
  }

  InstallerWizard& Wizard() { return wizard_; }
  WizardModel& Model() { return wizard_.Model(); }
  const test::TempDir& Dir() const { return dir_; }
  test::ScriptedMessageBox& Messages() { return messages_; }
  RecordingShell& Desktop() { return shell_; }
  RecordingTextRenderer& Text() { return text_; }
  test::RecordingHost& Host() { return host_; }

  // The pointer comes from an empty place onto the item, pressed and released there (the item must
  // be active to do anything).
  void Click(uint16_t id) {
    // The move to (1, 1) clears the hover, so every click starts with nothing highlighted even
    // when two in a row hit the same spot. The wizard is sent just the release; the pointer is
    // then left on the item, which decides what is highlighted on the next page.
    const TPoint at = test::CentreOf(Model().Skin(), id);
    wizard_.MouseMove({1, 1});
    wizard_.MouseMove(at);
    wizard_.LeftUp(at);
  }
  // The const_cast is needed because Model() has no const overload; the loop itself only reads the
  // items.
  std::set<uint16_t> ActiveItems() const {
    std::set<uint16_t> ids;
    for (const WizardItem& item : const_cast<WizardFixture*>(this)->Model().Skin().items) {
      if (item.active) ids.insert(item.id);
    }
    return ids;
  }
  std::set<uint16_t> VisibleItems() const {
    std::set<uint16_t> ids;
    for (const WizardItem& item : const_cast<WizardFixture*>(this)->Model().Skin().items) {
      if (item.visible) ids.insert(item.id);
    }
    return ids;
  }

private:
  test::TempDir dir_;
  test::ScriptedMessageBox messages_;
  RecordingShell shell_;
  RecordingTextRenderer text_;
  test::RecordingHost host_;
  // Must stay the last member: members are built in declaration order, and the wizard is handed
  // the four doubles above and a path made from dir_. Being last also means it is destroyed before
  // them.
  InstallerWizard wizard_;
};

// Replays a string of moves on a new wizard and checks the state it ends in. "nnb", for example,
// goes welcome, information, folder and back to information, where the two links that were active
// on the first visit no longer are.
TEST(InstallerWizard, MovesBetweenPagesWithTheirActiveItems) {
  struct Case {
    const char* what;
    std::string moves;  // n: next, b: back, f: the job ended
    int state;
    uint16_t page;
    std::set<uint16_t> active;
    std::set<uint16_t> visible;  // the pointer stays where the last click was
  };
  // Where a page keeps an active button under the resting pointer, that button is highlighted at
  // once, hence ItemNext after "n". After "nb" the pointer rests on ItemBack, which is not active
  // on the welcome page, so nothing is visible.
  const Case cases[] = {
      {"start", "", PageWelcome, ItemPage1, {ItemClose, ItemNext, ItemQuit}, {}},
      {"information", "n", PageInformation, ItemPage2,
       {ItemMakersLink, ItemGameLink, ItemBack, ItemClose, ItemNext}, {ItemNext}},
      {"back to welcome", "nb", PageWelcome, ItemPage1, {ItemClose, ItemNext, ItemQuit}, {}},
      {"folder", "nn", PageFolder, ItemPage3, {ItemBrowse, ItemBack, ItemClose, ItemNext}, {ItemNext}},
      {"back from the folder page: the links stay inactive", "nnb", PageInformation, ItemPage2,
       {ItemBack, ItemClose, ItemNext}, {ItemBack}},
      {"folder again", "nnbn", PageFolder, ItemPage3, {ItemBrowse, ItemBack, ItemClose, ItemNext}, {ItemNext}},
      {"installing", "nnn", PageInstalling, ItemPage41, {ItemClose}, {}},
      {"final", "nnnf", PageInstalling, ItemPage5, {ItemForumLink, ItemClose, ItemFinish}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardFixture fixture;
    // With the folder in place the third Next starts the job straight away. Without it the wizard
    // would ask whether to create the folder, and the check for no message boxes would fail.
    fs::create_directories(fixture.Dir() / "jeux/Skyforge");
    for (const char move : c.moves) {
      if (move == 'n') fixture.Click(ItemNext);
      if (move == 'b') fixture.Click(ItemBack);
      if (move == 'f') fixture.Wizard().InstallFinished();
    }
    EXPECT_EQ(fixture.Model().PageState, c.state);
    EXPECT_EQ(fixture.Model().Page(), c.page);
    EXPECT_EQ(fixture.ActiveItems(), c.active);
    EXPECT_EQ(fixture.VisibleItems(), c.visible);
    // The final page keeps the state PageInstalling and differs just in Page(), so both last cases
    // expect one started job. InstallFinished must not start a second one.
    const bool started = c.state == PageInstalling;
    EXPECT_EQ(fixture.Host().Started, started ? std::vector<std::string>{(fixture.Dir() / "jeux/Skyforge").string()}
                                              : std::vector<std::string>{});
    EXPECT_TRUE(fixture.Messages().Shown.empty());
    EXPECT_FALSE(fixture.Host().ExitCode);
  }
}

// The information page draws no text, so the single drawing after the second click belongs to
// entering the folder page. Its rectangle ends at 333, while the one written after browsing ends
// at 330.
TEST(InstallerWizard, WritesTheInstallFolderOnTheFolderPage) {
  WizardFixture fixture;
  fixture.Click(ItemNext);
  EXPECT_TRUE(fixture.Text().Drawn.empty());
  fixture.Click(ItemNext);
  ASSERT_EQ(fixture.Text().Drawn.size(), 1u);
  const auto& drawn = fixture.Text().Drawn[0];
  EXPECT_EQ(drawn.Text, (fixture.Dir() / "jeux/Skyforge").string());
  EXPECT_EQ(drawn.Rect, Rect(38, 313, 333, 330));
  EXPECT_EQ(drawn.Style.Face, "Arial");
  EXPECT_EQ(drawn.Style.Height, 15);
  EXPECT_EQ(drawn.Style.Background, 0x292929u);
  EXPECT_EQ(drawn.Style.Colour, 0xE7E7E7u);
}

// Covers the three outcomes of leaving the folder page: the folder exists and the job starts, the
// user declines and stays, or creation fails and an error box follows the question. In the last
// two the wizard remains on the folder page with Next still active, so the user can choose again.
TEST(InstallerWizard, ChecksTheInstallFolderBeforeInstalling) {
  struct Case {
    const char* what;
    std::string folder;  // below the temporary folder
    const char* file;    // a file made first, when set
    std::deque<bool> answers;
    std::vector<Box> shown;
    bool installs;
    std::vector<std::string> made;  // the levels the job is told were made for it
  };
  // The temporary folder already holds jeux, so agreeing to jeux/a/b/Skyforge makes three levels,
  // reported from the outermost inwards. When a file blocks the path, no level is reported as
  // made.
  const Case cases[] = {
      {"existing", "jeux", nullptr, {}, {}, true, {}},
      {"missing, No", "jeux/a/b/Skyforge", nullptr, {false}, {kCreateQuestion}, false, {}},
      {"missing, Yes: created level by level", "jeux/a/b/Skyforge", nullptr, {true}, {kCreateQuestion}, true,
       {"jeux/a", "jeux/a/b", "jeux/a/b/Skyforge"}},
      {"a file in the way", "jeux/fichier/Skyforge", "jeux/fichier", {true}, {kCreateQuestion, kCreateFailed}, false,
       {}},
      {"a file at the folder's place", "jeux/Skyforge", "jeux/Skyforge", {true}, {kCreateQuestion, kCreateFailed},
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Separate from the fixture's own temporary folder, because the folders and the blocking file
    // must be ready before the fixture receives the path.
    test::TempDir scratch;
    fs::create_directories(scratch / "jeux");
    if (c.file) scratch.Write(c.file, "x");
    const fs::path folder = scratch / c.folder;
    WizardFixture fixture(folder.string());
    fixture.Messages().Answers = c.answers;
    // Two clicks reach the folder page; the third runs the folder check.
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    EXPECT_EQ(fixture.Messages().Shown, c.shown);
    EXPECT_EQ(fixture.Model().PageState, c.installs ? PageInstalling : PageFolder);
    EXPECT_EQ(fixture.Model().Active(ItemNext), !c.installs);
    EXPECT_EQ(fixture.Host().Started.size(), c.installs ? 1u : 0u);
    std::vector<fs::path> made;
    for (const std::string& level : c.made) made.push_back(scratch / level);
    EXPECT_EQ(fixture.Host().Made, made);
    // With an error_code, is_directory returns false when the path cannot be looked up, for
    // example through a regular file, where the other overload may throw.
    std::error_code ec;
    EXPECT_EQ(fs::is_directory(folder, ec), c.installs);
    EXPECT_FALSE(fixture.Host().ExitCode);
  }
}

// Calls the check directly with a trailing slash, which gives the path an empty last element; the
// folder must still be created and the call succeed.
TEST(CheckInstallFolder, CreatesEveryMissingLevel) {
  test::TempDir dir;
  test::ScriptedMessageBox messages;
  messages.Answers = {true};
  EXPECT_TRUE(CheckInstallFolder(dir / "a/b/c/", messages));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  // New levels get mode 0755 less the process's umask: 0755 under 022, but 0700 under 077. The
  // umask can be read only by setting it, so the lambda sets 0 and restores the old value at once.
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
}

// The title is added as a folder of its own below the choice, with no doubled slash when the
// choice ends in one or is the root. A cancelled dialog yields nullopt and must leave both the
// folder and the drawn text untouched.
TEST(InstallerWizard, BrowsingAppendsTheGameTitle) {
  struct Case {
    std::optional<fs::path> chosen;
    std::string folder;
  };
  const Case cases[] = {{fs::path("/data/jeux"), "/data/jeux/Skyforge"},
                        {fs::path("/data/jeux/"), "/data/jeux/Skyforge"},
                        {fs::path("/"), "/Skyforge"},
                        {std::nullopt, "/opt/Skyforge"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    WizardFixture fixture("/opt/Skyforge");
    fixture.Desktop().ChosenFolder = c.chosen;
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    // Entering the folder page has already written the starting folder once; clearing that makes
    // the count below cover browsing alone.
    fixture.Text().Drawn.clear();
    fixture.Click(ItemBrowse);
    ASSERT_EQ(fixture.Desktop().Requests.size(), 1u);
    EXPECT_EQ(fixture.Desktop().Requests[0].Kind, "browse");
    EXPECT_EQ(fixture.Desktop().Requests[0].Paths, std::vector<std::string>{"Veuillez saisir le dossier d'installation du jeu:"});
    EXPECT_EQ(fixture.Model().InstallFolder, c.folder);
    if (c.chosen) {
      ASSERT_EQ(fixture.Text().Drawn.size(), 1u);
      EXPECT_EQ(fixture.Text().Drawn[0].Text, c.folder);
      EXPECT_EQ(fixture.Text().Drawn[0].Rect, Rect(38, 313, 330, 330));
    } else {
      EXPECT_TRUE(fixture.Text().Drawn.empty());
    }
  }
}

// A shorter path must not leave the tail of a longer one on the picture, which a recording
// renderer cannot show, so this test uses one that changes pixels.
TEST(InstallerWizard, BrowsingRestoresThePageBeforeWriting) {
  WizardFixture fixture("/opt/Skyforge");
  // A renderer that really draws: a bar of ink as wide as the text.
  class BarText : public TextRenderer {
  public:
    void DrawText(SkinImage& target, const TRect& rect, std::string_view text, const TextStyle&) override {
      // Ink goes on the top row of the rectangle only, which is why the checks below read y = 313.
      for (int x = rect.Left; x < rect.Left + TextWidth(text, {}) && x < rect.Right; ++x) target.At(x, rect.Top) = 0xFFFFFF;
    }
    int TextWidth(std::string_view text, const TextStyle&) override { return static_cast<int>(text.size()) * 4; }
  } bar;
  // A second wizard is needed because the fixture's own is tied to the recording renderer. Its
  // folder of 60 characters at 4 pixels each makes a bar 240 wide, from x = 38 to 277.
  InstallerWizard wizard({fixture.Messages(), fixture.Desktop(), bar, fixture.Host()}, test::TestSettings(),
                         test::LoadTestSkin(), std::string(60, 'x'));
  // Two steps forward lead from the welcome page to the folder page, where the folder is first
  // written.
  wizard.SetInstallerPage();
  wizard.SetInstallerPage();
  EXPECT_EQ(wizard.Model().Compose().At(38 + 200, 313), 0xFFFFFFu);
  fixture.Desktop().ChosenFolder = "/a";
  const TPoint browse = test::CentreOf(wizard.Model().Skin(), ItemBrowse);
  wizard.MouseMove(browse);
  wizard.LeftUp(browse);
  const SkinImage picture = wizard.Model().Compose();
  EXPECT_EQ(picture.At(38, 313), 0xFFFFFFu);
  // The new folder, /a plus the title, has 11 characters and so a bar of 44 pixels, ending at x =
  // 81. The pixel at 238 was inked by the old bar and must show the page's colour again.
  EXPECT_EQ(picture.At(38 + 200, 313), test::SkinMemberColour(ItemPage3));
}

// Before the job starts, Yes brings a second box and exit code 1, while No leaves the wizard open.
// Once it has started, including on the final page, the close button neither asks nor closes and
// just beeps.
TEST(InstallerWizard, CloseAndQuitAskWhileNothingIsInstalledAndOnlyBeepAfter) {
  struct Case {
    const char* what;
    std::string moves;
    uint16_t button;
    std::deque<bool> answers;
    std::vector<Box> shown;
    std::optional<int> exitCode;
    int beeps;
  };
  const Case cases[] = {
      {"close on the welcome page, No", "", ItemClose, {false}, {kStopQuestion}, std::nullopt, 0},
      {"close on the welcome page, Yes", "", ItemClose, {true}, {kStopQuestion, kNotFinished}, 1, 0},
      {"quit on the welcome page, Yes", "", ItemQuit, {true}, {kStopQuestion, kNotFinished}, 1, 0},
      {"close on the information page, Yes", "n", ItemClose, {true}, {kStopQuestion, kNotFinished}, 1, 0},
      {"close on the folder page, No", "nn", ItemClose, {false}, {kStopQuestion}, std::nullopt, 0},
      {"close on the folder page, Yes", "nn", ItemClose, {true}, {kStopQuestion, kNotFinished}, 1, 0},
      {"close while installing", "nnn", ItemClose, {}, {}, std::nullopt, 1},
      {"close on the final page", "nnnf", ItemClose, {}, {}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardFixture fixture;
    fs::create_directories(fixture.Dir() / "jeux/Skyforge");
    for (const char move : c.moves) {
      if (move == 'n') fixture.Click(ItemNext);
      if (move == 'f') fixture.Wizard().InstallFinished();
    }
    // Set after the moves, so the scripted answer is there for the question raised by the button
    // under test.
    fixture.Messages().Answers = c.answers;
    fixture.Click(c.button);
    EXPECT_EQ(fixture.Messages().Shown, c.shown);
    EXPECT_EQ(fixture.Host().ExitCode, c.exitCode);
    // The host must be closed exactly when an exit code was given; a declined question or a beep
    // leaves both unset.
    EXPECT_EQ(fixture.Host().Closed, c.exitCode.has_value());
    EXPECT_EQ(fixture.Host().Beeps, c.beeps);
  }
  // The window manager's close is the close button.
  WizardFixture fixture;
  fixture.Messages().Answers = {true};
  fixture.Wizard().CloseRequested();
  EXPECT_EQ(fixture.Messages().Shown, (std::vector<Box>{kStopQuestion, kNotFinished}));
  EXPECT_EQ(fixture.Host().ExitCode, 1);
}

// The game link is clicked on two pages but expected once in the list: its click on the folder
// page must do nothing.
TEST(InstallerWizard, LinksOpenTheirAddresses) {
  WizardFixture fixture;
  fs::create_directories(fixture.Dir() / "jeux/Skyforge");
  fixture.Click(ItemNext);
  fixture.Click(ItemMakersLink);
  fixture.Click(ItemGameLink);
  fixture.Click(ItemNext);
  fixture.Click(ItemGameLink);  // inactive on the folder page
  fixture.Click(ItemNext);
  fixture.Wizard().InstallFinished();
  fixture.Click(ItemForumLink);
  std::vector<std::string> opened;
  for (const auto& request : fixture.Desktop().Requests) {
    // Other kinds of request are skipped, so the comparison covers the opened addresses and their
    // order.
    if (request.Kind == "open") opened.push_back(request.Paths.at(0));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://northwind.example/", "https://skyforge.example/",
                                               "https://forum.skyforge.example/"}));
}

// The answer decides the desktop shortcut and nothing else. The menu shortcuts and the launcher's
// start follow in either case, and the wizard closes with code 0, where stopping or failing gives
// 1.
TEST(InstallerWizard, FinishAsksForTheDesktopShortcutThenStartsTheLauncher) {
  for (const bool desktop : {true, false}) {
    SCOPED_TRACE(desktop);
    WizardFixture fixture;
    const fs::path folder = fixture.Dir() / "jeux/Skyforge";
    fs::create_directories(folder);
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    fixture.Wizard().InstallFinished();
    fixture.Messages().Answers = {desktop};
    fixture.Click(ItemFinish);
    EXPECT_EQ(fixture.Messages().Shown, std::vector<Box>{kDesktopQuestion});
    const fs::path menu = fixture.Dir() / "applications/Skyforge";
    // Order matters, since requests are compared index by index: the desktop shortcut if wanted,
    // three menu entries, then the start. The web shortcut has no working folder, the others use
    // the install folder.
    std::vector<RecordingShell::Request> expected;
    if (desktop) {
      expected.push_back({"shortcut", {(fixture.Dir() / "Bureau/Skyforge.desktop").string(), (folder / "Launcher.exe").string()},
                          folder.string()});
    }
    expected.push_back({"shortcut", {(menu / "Skyforge.desktop").string(), (folder / "Launcher.exe").string()}, folder.string()});
    expected.push_back({"shortcut", {(menu / "Manuel du jeu.desktop").string(), (folder / "Manuel.exe").string()}, folder.string()});
    expected.push_back({"shortcut", {(menu / "Site officiel.desktop").string(), "https://skyforge.example/"}, ""});
    expected.push_back({"start", {(folder / "Launcher.exe").string()}, folder.string()});
    // Fatal on purpose: with fewer requests than expected, the loop below would index past the
    // end.
    ASSERT_EQ(fixture.Desktop().Requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fixture.Desktop().Requests[i].Kind, expected[i].Kind);
      EXPECT_EQ(fixture.Desktop().Requests[i].Paths, expected[i].Paths);
      EXPECT_EQ(fixture.Desktop().Requests[i].Folder, expected[i].Folder);
    }
    // The test does not create this folder itself, so it must come from finishing.
    EXPECT_TRUE(fs::is_directory(menu));
    EXPECT_FALSE(fixture.Model().Active(ItemFinish));
    EXPECT_TRUE(fixture.Host().Closed);
    EXPECT_EQ(fixture.Host().ExitCode, 0);
  }
}

// Why it failed, then the farewell; a cancelled job has nothing to tell.
TEST(InstallerWizard, AFailedInstallationEndsWithItsMessage) {
  const std::string why = "Echec de l'installation !\r\n../x : nom refusé";
  for (const std::string& failure : {why, std::string()}) {
    SCOPED_TRACE(failure);
    WizardFixture fixture;
    fs::create_directories(fixture.Dir() / "jeux/Skyforge");
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    fixture.Click(ItemNext);
    fixture.Wizard().InstallFailed(failure);
    // The farewell box is expected in both runs; the reason, when there is one, goes in front of
    // it with its text unchanged.
    std::vector<Box> shown{kNotFinished};
    if (!failure.empty()) shown.insert(shown.begin(), Box{why, "Skyforge", MessageIcon::Error});
    EXPECT_EQ(fixture.Messages().Shown, shown);
    EXPECT_TRUE(fixture.Host().Closed);
    EXPECT_EQ(fixture.Host().ExitCode, 1);
  }
}

// Checks hit testing, highlighting and the cursor on the model directly. Hovered follows the
// pointer, Visible tells whether the item's picture is drawn over the page, and a point can drag
// the window only where no item is hovered.
TEST(WizardModel, HighlightsTheHoveredItem) {
  WizardFixture fixture;
  WizardModel& model = fixture.Model();
  const WizardItem& next = *model.Skin().Find(ItemNext);
  struct Case {
    TPoint at;
    uint16_t hovered;
  };
  // Edges included.
  const Case cases[] = {{{next.x, next.y}, ItemNext},
                        {{next.x + next.bitmap.Width(), next.y + next.bitmap.Height()}, ItemNext},
                        {{next.x + next.bitmap.Width() + 1, next.y}, kNoWizardItem},
                        {{next.x - 1, next.y}, kNoWizardItem},
                        {{next.x, next.y + next.bitmap.Height() + 1}, kNoWizardItem}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y);
    model.MouseMove(c.at);
    EXPECT_EQ(model.Hovered, c.hovered);
    EXPECT_EQ(model.Visible(ItemNext), c.hovered == ItemNext);
    EXPECT_EQ(model.Draggable(c.at), c.hovered == kNoWizardItem);
  }

  // The picture: the page, the highlighted button over it.
  model.MouseMove(test::CentreOf(model.Skin(), ItemNext));
  SkinImage picture = model.Compose();
  // Away from the button the page's colour shows; one pixel inside the button's corner its own
  // colour must cover it.
  EXPECT_EQ(picture.At(5, 5), test::SkinMemberColour(ItemPage1));
  EXPECT_EQ(picture.At(next.x + 1, next.y + 1), test::SkinMemberColour(ItemNext));

  // Links give the hand; leaving gives the arrow back.
  fixture.Click(ItemNext);
  model.MouseMove(test::CentreOf(model.Skin(), ItemGameLink));
  EXPECT_EQ(model.Cursor, SkinCursor::Hand);
  EXPECT_TRUE(model.Visible(ItemGameLink));
  model.MouseMove({1, 1});
  EXPECT_EQ(model.Cursor, SkinCursor::Arrow);
  EXPECT_TRUE(fixture.VisibleItems().empty());
  // Straight from one item to another (no motion over the page between): only the new one is
  // highlighted, with its own cursor.
  model.MouseMove(test::CentreOf(model.Skin(), ItemMakersLink));
  model.MouseMove(test::CentreOf(model.Skin(), ItemBack));
  EXPECT_EQ(model.Cursor, SkinCursor::Arrow);
  EXPECT_EQ(fixture.VisibleItems(), std::set<uint16_t>{ItemBack});
  model.MouseMove(test::CentreOf(model.Skin(), ItemNext));
  EXPECT_EQ(fixture.VisibleItems(), std::set<uint16_t>{ItemNext});
}

// During installation the close button is still hovered, and a click on it still beeps, but it
// must not light up. Hovered and Visible therefore have to be checked separately.
TEST(WizardModel, TheCloseButtonIsNotHighlightedWhileInstalling) {
  WizardFixture fixture;
  fs::create_directories(fixture.Dir() / "jeux/Skyforge");
  WizardModel& model = fixture.Model();
  model.MouseMove(test::CentreOf(model.Skin(), ItemClose));
  EXPECT_TRUE(model.Visible(ItemClose));
  // Leaves the button for a point with no item before the clicks begin.
  model.MouseMove({1, 100});
  fixture.Click(ItemNext);
  fixture.Click(ItemNext);
  fixture.Click(ItemNext);
  model.MouseMove(test::CentreOf(model.Skin(), ItemClose));
  EXPECT_EQ(model.Hovered, ItemClose);
  EXPECT_FALSE(model.Visible(ItemClose));
}

// A payload of 40 items: pages 4.1 to 4.4 for ten items each, the bar every two items.
TEST(InstallProgress, FortyItemsShowEachInstallingPageForTenItems) {
  WizardFixture fixture;
  fs::create_directories(fixture.Dir() / "jeux/Skyforge");
  fixture.Click(ItemNext);
  fixture.Click(ItemNext);
  fixture.Click(ItemNext);
  const int count = 40;
  for (int index = 0; index < count; ++index) {
    SCOPED_TRACE(index);
    const InstallProgress progress = UpdateInstallProgress(index, count);
    EXPECT_EQ(progress.step, index / 2);
    EXPECT_EQ(progress.changed, index % 2 == 0);
    // Unchanged steps are not passed on, yet the page and bar checks below must hold for those
    // items too, so the wizard has to keep its last picture.
    if (progress.changed) fixture.Wizard().ProgressChanged(progress.step);
    // Relies on the four installing pages having consecutive identifiers.
    EXPECT_EQ(fixture.Model().Page(), ItemPage41 + index / 10);
    const SkinImage picture = fixture.Model().Compose();
    // The bar picture for a step has the step itself as its identifier, so items 0 and 1 show
    // member 0 and items 38 and 39 show member 19.
    EXPECT_EQ(picture.At(11, 298), test::SkinMemberColour(static_cast<uint16_t>(index / 2)));
  }
  // One past the last step the loop can give. The bar becomes full, but the page must stay on the
  // fourth: at five steps a page, 20 / 5 would be 4, one page too far.
  fixture.Wizard().ProgressChanged(20);
  EXPECT_EQ(fixture.Model().Page(), ItemPage41 + 3);
  EXPECT_EQ(fixture.Model().Compose().At(11, 298), test::SkinMemberColour(ItemBar100));
  fixture.Wizard().InstallFinished();
  // The final page replaces the background but keeps the full bar.
  EXPECT_EQ(fixture.Model().Compose().At(11, 298), test::SkinMemberColour(ItemBar100));
  EXPECT_EQ(fixture.Model().Compose().At(5, 5), test::SkinMemberColour(ItemPage5));
}

// In these cases the step is 20 times index over count, rounded down: item 5 of 7 gives 14.28, so
// 14. It counts as changed for the first item or when it differs from the previous item's, so 95
// of 100 reports step 19 and 99 of 100 does not.
TEST(InstallProgress, FollowsTheSinglePrecisionFifth) {
  struct Case {
    int index, count, step;
    bool changed;
  };
  const Case cases[] = {{0, 1, 0, true},   {0, 3, 0, true},   {1, 3, 6, true},  {2, 3, 13, true},
                        {4, 7, 11, true},  {5, 7, 14, true},  {99, 100, 19, false}, {95, 100, 19, true},
                        {0, 1000, 0, true}, {1, 1000, 0, false}, {999, 1000, 19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << "/" << c.count);
    const InstallProgress progress = UpdateInstallProgress(c.index, c.count);
    EXPECT_EQ(progress.step, c.step);
    EXPECT_EQ(progress.changed, c.changed);
  }
}

}  // namespace
}  // namespace kestrel
