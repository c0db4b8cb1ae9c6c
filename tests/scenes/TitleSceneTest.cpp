// The title scene in the running program: the logo, the picture and its music, the command window,
// and where each command leads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/VirtualKeys.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

// What the title looked like at one frame wait.
struct Look {
  int64_t wait = 0;
  // Reads 255 while the game has no LcfgSystem, so such a look matches neither ssTitle nor
  // ssField.
  uint8_t scene = 0;
  int32_t brightness = 0;
  bool started = false;
  bool logoPending = false;
  // These fields, like started and firstTitle, keep their defaults when SceneOf(ssTitle) gives no
  // TLcfTitleScene. A windowWidth of 0 can therefore mean that there was no title scene to read.
  int32_t windowX = 0, windowY = 0, windowWidth = 0, openStep = 0, index = 0;
  bool firstTitle = false;
  uint16_t pixel = 0;
  // A running total of the CantorStopMusic() calls logged up to this wait. To find a stop that
  // came after some moment, compare two looks rather than testing for a nonzero value.
  size_t stops = 0;
};

// Runs the whole program against a game written to a temporary folder and judges it afterwards
// from the recorded looks and the sound log. A test writes the game, builds the harness on its
// folder, calls Watch, schedules the key presses and the close, and then calls Run. Watch has to
// come before Run because the looks are gathered while the program is running.
class TitleSceneTest : public testing::Test {
protected:
  // A game with a white title picture (or the one named), the title music, three four-byte terms
  // and the demo's system picture.
  void WriteGame(const std::string& picture = "Title", const std::vector<std::string>& terms = {"Play", "Load", "Quit"}) {
    test::TGameFolderWriter game(Folder());
    TLcfSystem& system = game.Database.LcfSystem;
    system.TitlePicture = picture;
    system.TitleMusic.Name = "Theme";
    system.SystemGraphic = "System";
    system.DecisionSound.Name = "Decision";
    system.BuzzerSound.Name = "Buzzer";
    system.CursorSound.Name = "Cursor";
    TLcfVocabulary& words = game.Database.LcfVocabulary;
    words.Term114 = terms[0];
    words.Term115 = terms[1];
    words.Term117 = terms[2];
    game.Database.LcfPlayer.GetOrCreate(1)->Name = "Wren";
    game.Database.LcfSystem.PartyCount = 1;
    game.Database.LcfSystem.Party = {1};
    game.AddMap(1);
    game.SetStart(1, 0, 0);
    game.SetIni("FullPackageFlag", "1");
    game.SetIni("GameTitle", "Title Test");
    game.Write();
    // Written under this name whatever picture was asked for, so WriteGame("Lost") leaves the
    // database naming a picture that has no file. The board pixel reads 0xFFFF where this picture
    // is shown.
    game.WriteFile("Title/Title.png", test::SolidPicture(320, 240, 5));
    fs::create_directories(Folder() / "System");
    fs::copy_file(fs::path(KESTREL_DEMO_DIR) / "System" / "System.png", Folder() / "System" / "System.png");
  }
  fs::path Folder() const { return dir_.Path() / "Game"; }

  // Records a look at every wait.
  void Watch(TKestrelHarness& run) {
    // The callback holds references to the harness and to this fixture and appends to looks_. A
    // test with several runs must clear looks_ before the next one, or First would find looks left
    // over from the run before.
    run.OnWait = [&run, this](int64_t wait) {
      TFormLcfGameMain& game = *run.Game;
      Look look;
      look.wait = wait;
      look.scene = game.LcfgSystem ? game.LcfgSystem->SceneState : 255;
      look.brightness = game.GameDraw->Board.Brightness;
      look.logoPending = game.LogoPending;
      look.pixel = test::BoardPixel(game.GameDraw->Board, 2, 2);
      look.stops = static_cast<size_t>(std::count(run.SoundLog.begin(), run.SoundLog.end(), "CantorStopMusic()"));
      // The scene is looked up again at each wait and the result may be null, so the title's
      // fields are copied into the look and no pointer to the scene is kept.
      if (auto* title = dynamic_cast<TLcfTitleScene*>(game.SceneOf(ssTitle))) {
        look.started = title->Started;
        look.firstTitle = title->FirstTitle;
        look.windowX = title->CommandWindow.X;
        look.windowY = title->CommandWindow.Y;
        look.windowWidth = title->CommandWindow.Width;
        look.openStep = title->CommandWindow.OpenStep;
        look.index = title->CommandWindow.Index;
      }
      looks_.push_back(look);
    };
  }
  // The first look from wait on that matches.
  template <class Match>
  const Look* First(int64_t from, Match match) const {
    // The from argument is compared with the recorded wait number, not with a position in looks_.
    // The result is null when nothing matches, and it points into looks_, so it must not be used
    // after the vector is cleared or grows.
    for (const Look& look : looks_) {
      if (look.wait >= from && match(look)) return &look;
    }
    return nullptr;
  }
  bool Played(const TKestrelHarness& run, const std::string& prefix, const std::string& name) const {
    // The name may stand anywhere in the logged call after the prefix, which is why the same
    // helper also finds a number, such as the 800 of a music fade.
    return std::any_of(run.SoundLog.begin(), run.SoundLog.end(), [&](const std::string& call) {
      return call.starts_with(prefix) && call.find(name) != std::string::npos;
    });
  }

  test::TempDir dir_;
  std::vector<Look> looks_;
};

TEST_F(TitleSceneTest, HideTitleShowsNeitherPictureNorMusicAndPutsTheWindowHigherWithoutAnimation) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string picture;
    bool shown;
  };
  const Case cases[] = {
      {"shown", {"TestPlay", "", "Window"}, "Title", true},
      {"hidden", {"TestPlay", "HideTitle", "Window"}, "Title", false},
      // Never shown, so never loaded: a game without its picture starts.
      {"hidden, the picture missing", {"TestPlay", "HideTitle", "Window"}, "Lost", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    looks_.clear();
    fs::remove_all(Folder());
    WriteGame(c.picture);
    TKestrelHarness run(Folder() / "Kestrel", c.words);
    Watch(run);
    run.CloseAt(200);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.Messages.Shown.empty());
    EXPECT_EQ(Played(run, "CantorPlayMusic", "Theme"), c.shown);
    // The width is part of the condition because started alone would also accept a look in which
    // the command window has not yet been given its size.
    const Look* first = First(0, [](const Look& l) { return l.started && l.windowWidth > 0; });
    ASSERT_NE(first, nullptr);
    // Animated, the window is still opening on its first frame; otherwise it is open at once.
    EXPECT_EQ(first->openStep < 8, c.shown) << first->openStep;
    // An index into looks_, not a wait number: the run has to record at least 191 looks. Closing
    // at 200 leaves room for that, and by then the opening animation and the fade in must be over.
    const Look& last = looks_[190];
    EXPECT_EQ(last.windowY, c.shown ? 148 : 88);
    EXPECT_EQ(last.brightness, 100);
    if (c.shown) {
      EXPECT_EQ(last.pixel, 0xFFFF);
    } else {
      EXPECT_NE(last.pixel, 0xFFFF);
    }
  }
}

TEST_F(TitleSceneTest, TheLogoShowsOncePerRunNeverInTestPlayAndDecisionShortensIt) {
  WriteGame();
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool holdDecision;
  };
  const Case cases[] = {
      {"played", {"", "", "Window"}, false},
      {"decision held", {"", "", "Window"}, true},
      {"test play", {"TestPlay", "", "Window"}, false},
  };
  std::vector<int64_t> logoEnds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    looks_.clear();
    TKestrelHarness run(Folder() / "Kestrel", c.words);
    Watch(run);
    // Wait 25 falls after the 20 frames of reset wait and inside the 10 lead frames, so the key is
    // already down when the logo starts to fade in.
    if (c.holdDecision) run.Press(25, VK_RETURN, 200);
    // A reset later in the run starts the title again.
    run.Press(400, VK_F12);
    run.CloseAt(700);
    EXPECT_EQ(run.Run(), 0);
    // The first look without a pending logo marks its end. In test play this is wait 1, the first
    // one recorded.
    const Look* end = First(0, [](const Look& l) { return !l.logoPending; });
    ASSERT_NE(end, nullptr);
    // Kept across the three runs, in the order of the cases, so that the lengths can be compared
    // after the loop: 131 waits when played in full, 71 with decision held and 1 in test play.
    logoEnds.push_back(end->wait);
    // After the reset the title comes back without the logo.
    const Look* again = First(420, [](const Look& l) { return l.scene == ssTitle && l.started; });
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->logoPending);
    EXPECT_TRUE(again->firstTitle);
    EXPECT_FALSE(First(420, [](const Look& l) { return l.logoPending; }));
  }
  // 20 frames of reset wait, 10 lead frames, a fade in of 10, 20 frames shown, up to 60 more, a fade out of 10.
  EXPECT_EQ(logoEnds[0], 20 + 10 + 10 + 20 + 60 + 10 + 1);
  // Holding decision removes just the 60 optional frames. Both fades and the 20 frames shown
  // remain, which gives 131 - 60 = 71.
  EXPECT_EQ(logoEnds[1], logoEnds[0] - 60);
  EXPECT_EQ(logoEnds[2], 1);
}

TEST_F(TitleSceneTest, TheWindowIsAsWideAsTheLongestTerm) {
  struct Case {
    std::vector<std::string> terms;
    int32_t width;
  };
  const Case cases[] = {{{"Play", "Load", "Quit"}, 40},
                        {{"New Game", "Continue", "Shutdown"}, 64},
                        {{"", "Continue a journey", "End"}, 124}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    looks_.clear();
    fs::remove_all(Folder());
    WriteGame("Title", c.terms);
    TKestrelHarness run(Folder() / "Kestrel", {"TestPlay", "", "Window"});
    Watch(run);
    run.CloseAt(100);
    EXPECT_EQ(run.Run(), 0);
    // The width is 6 pixels for each byte of the longest term plus 16 for the margins: 4 x 6 + 16
    // = 40, 8 x 6 + 16 = 64 and 18 x 6 + 16 = 124. An empty term does not disturb this.
    EXPECT_EQ(looks_.back().windowWidth, c.width);
    // Centred on the 320 pixel screen, so a window 124 wide starts at 160 - 62 = 98.
    EXPECT_EQ(looks_.back().windowX, 160 - c.width / 2);
  }
}

TEST_F(TitleSceneTest, NewGameReachesTheMap64FramesAfterTheFadeOut) {
  WriteGame();
  TKestrelHarness run(Folder() / "Kestrel", {"TestPlay", "", "Window"});
  Watch(run);
  run.Press(150, VK_RETURN);
  run.CloseAt(400);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(Played(run, "CantorPlaySound", "Decision"));
  EXPECT_TRUE(Played(run, "CantorFadeOutMusic", "800"));
  // The search starts at the key press so that a dark frame from the start of the run cannot be
  // taken for the end of this fade out.
  const Look* dark = First(150, [](const Look& l) { return l.brightness == 0; });
  ASSERT_NE(dark, nullptr);
  // Compares with the count at the dark frame, since the log may already hold stops from earlier
  // in the run.
  const Look* stopped = First(150, [&](const Look& l) { return l.stops > dark->stops; });
  const Look* map = First(150, [](const Look& l) { return l.scene == ssField; });
  ASSERT_NE(stopped, nullptr);
  ASSERT_NE(map, nullptr);
  // 48 frames before the music stops, 16 after, then the map's first frame.
  EXPECT_EQ(stopped->wait - dark->wait, 49);
  EXPECT_EQ(map->wait - dark->wait, 65);
}

TEST_F(TitleSceneTest, ContinueWithoutASaveBuzzesAndShutdownEndsTheProgram) {
  WriteGame();
  TKestrelHarness run(Folder() / "Kestrel", {"TestPlay", "", "Window"});
  Watch(run);
  run.Press(150, VK_DOWN);
  run.Press(160, VK_RETURN);
  run.Press(170, VK_DOWN);
  run.Press(180, VK_RETURN);
  // No close is scheduled here. The shutdown command itself must end the run, and the limit turns
  // a program that keeps going into a failed TimedOut check instead of a hanging test.
  run.MaxWaits = 1000;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_TRUE(Played(run, "CantorPlaySound", "Buzzer"));
  EXPECT_TRUE(Played(run, "CantorFadeOutMusic", "400"));
  // Continue stays on the title; shutdown fades out and closes.
  const Look* continued = First(165, [](const Look&) { return true; });
  ASSERT_NE(continued, nullptr);
  EXPECT_EQ(continued->scene, ssTitle);
  EXPECT_EQ(continued->index, 1);
  EXPECT_EQ(looks_.back().scene, ssTitle);
  EXPECT_EQ(looks_.back().brightness, 0);
  EXPECT_LT(looks_.back().wait, 250);
}

}  // namespace
}  // namespace kestrel
