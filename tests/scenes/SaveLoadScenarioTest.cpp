// A save whose map event wears a character sheet that is later removed (a game update that renames
// one): written from the menu's save scene, then refused by the title's load with the buzzer and
// the error, the title kept and the game as it was, instead of ending the program at the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_SaveFile.h"
#include "tests/support/DemoPlayer.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

enum class Step { NewGame, Dress, OpenMenu, ToSave, Save, LeaveMenu, Reset, Continue, Load, Refused, Done };

struct TRunLog {
  Step Reached = Step::NewGame;
  std::string Sheet;
  bool SaveSetUp = false;
  bool Written = false;
  size_t SoundsBeforeLoad = 0;
  std::vector<std::string> SoundsOfLoad;
  int32_t SceneAfter = -1;
  int32_t MapAfter = -1;
};

// Plays the demo: a new game, an event of the map dressed in a copy of its sheet under a new name,
// the menu's save to slot 1, the reset key, the copy removed, and the title's load of slot 1.
class TSavePlayer : test::TDemoPlayerBase {
public:
  TSavePlayer(test::TKestrelHarness& run, const fs::path& game, TRunLog& log)
      : TDemoPlayerBase(run), game_(game), log_(log) {}

  void operator()(int64_t wait) {
    wait_ = wait;
    if (wait < busyUntil_) return;
    TFormLcfGameMain& game = *run_.Game;
    if (!game.LcfgSystem) return;
    const uint8_t scene = game.LcfgSystem->SceneState;
    switch (log_.Reached) {
      case Step::NewGame:
        if (TitleOpenAt(0)) {
          Press(VK_RETURN);
          log_.Reached = Step::Dress;
        }
        break;
      case Step::Dress:
        if (OnField() && Bright() && !MessageUp()) {
          Dress();
          log_.Reached = Step::OpenMenu;
        }
        break;
      case Step::OpenMenu:
        if (OnField() && Bright() && !MessageUp()) {
          Press(VK_ESCAPE, 4);
          log_.Reached = Step::ToSave;
        }
        break;
      case Step::ToSave:
        if (Menu() && Menu()->Started && Bright()) {
          const TLcfMenuCommandWindow& commands = Menu()->CommandWindow;
          int32_t row = 0;
          while (row < commands.CommandCount() && commands.CodeAt(row) != mcSave) ++row;
          if (commands.Index < row) {
            Press(VK_DOWN);
          } else {
            Press(VK_RETURN);
            log_.Reached = Step::Save;
          }
        }
        break;
      case Step::Save:
        if (SaveScene() && SaveScene()->Started && Bright()) {
          log_.SaveSetUp = SaveScene()->SaveMode && SaveScene()->FromMenu;
          if (SaveScene()->Cursor > 1) {
            Press(VK_UP, 12);
          } else {
            Press(VK_RETURN);
            log_.Reached = Step::LeaveMenu;
          }
        }
        break;
      case Step::LeaveMenu:
        if (scene == ssMenu && Bright()) {
          log_.Written = fs::is_regular_file(Save().SaveFileName(1));
          Press(VK_ESCAPE, 4);
          log_.Reached = Step::Reset;
        }
        break;
      case Step::Reset:
        if (OnField() && Bright()) {
          fs::remove(game_ / "CharSet" / (log_.Sheet + ".png"));
          Press(VK_F12);
          log_.Reached = Step::Continue;
        }
        break;
      case Step::Continue:
        if (TitleOpenAt(0)) {
          Press(VK_DOWN);
        } else if (TitleOpenAt(1)) {
          Press(VK_RETURN);
          log_.Reached = Step::Load;
        }
        break;
      case Step::Load:
        if (SaveScene() && SaveScene()->Started && !SaveScene()->SaveMode && Bright()) {
          log_.SoundsBeforeLoad = run_.SoundLog.size();
          Press(VK_RETURN);
          log_.Reached = Step::Refused;
        }
        break;
      case Step::Refused:
        if (scene != ssSaveFile) {
          log_.SceneAfter = scene;
          log_.MapAfter = Save().LcfgParty->MapId;
          log_.SoundsOfLoad.assign(run_.SoundLog.begin() + static_cast<ptrdiff_t>(log_.SoundsBeforeLoad),
                                   run_.SoundLog.end());
          run_.CloseAt(wait + 60);
          log_.Reached = Step::Done;
        }
        break;
      case Step::Done:
        break;
    }
  }

private:
  // The first event of the map that shows a sheet wears a copy of it named anew.
  void Dress() {
    TLcfgMap& map = *Save().LcfgMap;
    for (int32_t i = 0; i < map.Events.Count(); ++i) {
      TLcfgEventItem& event = *map.Events.Items(i);
      if (!event.Page || event.SpriteName.empty()) continue;
      log_.Sheet = "Renamed" + event.SpriteName;
      fs::copy_file(game_ / "CharSet" / (event.SpriteName + ".png"), game_ / "CharSet" / (log_.Sheet + ".png"));
      event.SetSprite(log_.Sheet, event.SpriteIndex);
      return;
    }
    ADD_FAILURE() << "no event shows a sheet";
  }
  TLcfMenuScene* Menu() const { return dynamic_cast<TLcfMenuScene*>(run_.Game->SceneOf(ssMenu)); }
  TLcfSaveFileScene* SaveScene() const { return dynamic_cast<TLcfSaveFileScene*>(run_.Game->SceneOf(ssSaveFile)); }

  fs::path game_;
  TRunLog& log_;
};

TEST(SaveLoadScenario, ASaveWhoseEventSheetIsGoneIsRefusedAtTheTitleAndThePlayGoesOn) {
  test::TempDir dir;
  const fs::path game = dir / "Game";
  fs::copy(KESTREL_DEMO_DIR, game, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  test::TKestrelHarness run(game / "Kestrel", {"TestPlay", "", "Window"});
  TRunLog log;
  TSavePlayer player(run, game, log);
  run.OnWait = [&](int64_t wait) { player(wait); };
  run.MaxWaits = 20000;
  run.Window.DumpAllWhenAsked("SaveLoadScenario");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  ASSERT_EQ(log.Reached, Step::Done);
  EXPECT_TRUE(log.SaveSetUp);
  EXPECT_TRUE(log.Written);
  // The load: the buzzer, the error naming the missing sheet, and the title again.
  ASSERT_FALSE(log.SoundsOfLoad.empty());
  EXPECT_TRUE(std::any_of(log.SoundsOfLoad.begin(), log.SoundsOfLoad.end(),
                          [](const std::string& call) { return call.find("Buzzer") != std::string::npos; }))
      << testing::PrintToString(log.SoundsOfLoad);
  ASSERT_EQ(run.Messages.Shown.size(), 1u);
  EXPECT_NE(run.Messages.Shown[0].Text.find(log.Sheet), std::string::npos) << run.Messages.Shown[0].Text;
  EXPECT_EQ(log.SceneAfter, ssTitle);
  // The game is the one the reset made: no map entered.
  EXPECT_EQ(log.MapAfter, 0);
}

}  // namespace
}  // namespace kestrel
