#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VirtualKeys.h"
#include "scenes/LS_GameOver.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

// A title that sends the game to the game-over scene at once, noting the frame wait of each visit.
class OverTitle : public TLcfScene {
public:
  OverTitle(TSceneServices& services, std::vector<int64_t>& visits, const int64_t& waits)
      : TLcfScene(services), visits_(visits), waits_(waits) {}
  void Update() override {
    visits_.push_back(waits_);
    services_.System.SceneState = ssGameOver;
  }
  void Draw() override {}

private:
  std::vector<int64_t>& visits_;
  const int64_t& waits_;
};

class GameOverSceneTest : public testing::Test {
protected:
  // A game whose database names the game-over picture (empty: none); "GameOver/Over.png" is white.
  void WriteGame(const std::string& picture) {
    test::TGameFolderWriter game(Folder());
    game.Database.LcfSystem.GameOverPicture = picture;
    game.AddMap(1);
    game.SetStart(1, 0, 0);
    game.SetIni("FullPackageFlag", "1");
    game.Write();
    game.WriteFile("GameOver/Over.png", test::SolidPicture(320, 240, 5));
  }
  fs::path Folder() const { return dir_.Path() / "Game"; }

  // The real game-over scene behind the stand-in title.
  void UseScenes(TKestrelHarness& run) {
    TSceneFactories scenes;
    scenes[ssTitle] = [this, &run](TSceneServices& services) {
      return std::make_unique<OverTitle>(services, titleVisits_, run.Waits);
    };
    scenes[ssGameOver] = [](TSceneServices& services) { return std::make_unique<TLcfGameOverScene>(services); };
    run.Scenes = scenes;
  }

  test::TempDir dir_;
  std::vector<int64_t> titleVisits_;
};

TEST_F(GameOverSceneTest, KeysDuringTheFadeInAreIgnoredThenAKeyFadesOutAndRestartsTheGame) {
  WriteGame("Over");
  TKestrelHarness run(Folder() / "Kestrel", {"", "", "Window"});
  UseScenes(run);
  struct Look {
    int64_t wait;
    int32_t brightness;
    uint16_t pixel;
  };
  std::vector<Look> looks;
  run.OnWait = [&](int64_t wait) {
    if (wait % 25 == 0 && wait < 320 && run.Game->LcfgSystem->SceneState == ssGameOver) {
      const TLumenBoard& board = run.Game->GameDraw->Board;
      looks.push_back({wait, board.Brightness, test::BoardPixel(board, 200, 100)});
    }
  };
  // Decision and cancel while the picture fades in (first visit at wait 20, 100 frames).
  for (int64_t wait : {30, 70, 118}) run.Press(wait, VK_RETURN);
  run.Press(90, VK_ESCAPE);
  run.Press(200, VK_SPACE);
  run.CloseAt(400);
  EXPECT_EQ(run.Run(), 0);
  ASSERT_EQ(titleVisits_.size(), 2u);
  EXPECT_EQ(titleVisits_[0], 20);
  // The press at 200 fades out for 100 frames, then the reset waits 20 frames before the title.
  EXPECT_EQ(titleVisits_[1], 320);
  ASSERT_FALSE(looks.empty());
  for (const Look& look : looks) {
    SCOPED_TRACE(testing::Message() << "wait " << look.wait);
    if (look.wait <= 120) {
      EXPECT_EQ(look.brightness, look.wait - 20);
    } else if (look.wait <= 200) {
      EXPECT_EQ(look.brightness, 100);
    } else {
      EXPECT_EQ(look.brightness, 300 - look.wait);
    }
    // The picture, at the brightness of the moment.
    if (look.brightness == 100) {
      EXPECT_EQ(look.pixel, 0xFFFF);
    } else if (look.brightness > 0) {
      EXPECT_TRUE(look.pixel != 0 && look.pixel != 0xFFFF);
    }
  }
}

TEST_F(GameOverSceneTest, WithoutAPictureTheScreenIsBlackAndAMissingFileIsAnError) {
  {
    WriteGame("");
    TKestrelHarness run(Folder() / "Kestrel", {"", "", "Window"});
    UseScenes(run);
    uint16_t pixel = 1;
    run.OnWait = [&](int64_t wait) {
      if (wait == 150) pixel = test::BoardPixel(run.Game->GameDraw->Board, 200, 100);
    };
    run.Press(200, VK_RETURN);
    run.CloseAt(400);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(pixel, 0);
    EXPECT_TRUE(run.Messages.Shown.empty());
    EXPECT_EQ(titleVisits_.size(), 2u);
  }
  titleVisits_.clear();
  {
    WriteGame("Lost");
    TKestrelHarness run(Folder() / "Kestrel", {"", "", "Window"});
    UseScenes(run);
    run.CloseAt(400);
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.Messages.Shown.size(), 1u);
    EXPECT_EQ(titleVisits_.size(), 1u);
  }
}

}  // namespace
}  // namespace kestrel
