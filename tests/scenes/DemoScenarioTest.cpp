// The demo played through: the title, a new game, a walk, a talk with a choice, the chest, the house
// and back, the save crystal, a save, the reset key, continue and the load. A small player reads the
// game each frame and presses keys for the next one, so the run is the same every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoVillage.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_SaveFile.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/DemoPlayer.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Square = std::pair<int32_t, int32_t>;

// The steps of the play, in order.
enum class Step { NewGame, Talk, Chest, House, Greeting, LeaveHouse, Crystal, Save, Reset, Continue, Load, Done };

// The names are looked up by the enum's number, so they must stay in the order of Step: a step
// added in the middle needs its name at the same place, or a stopped play is reported under the
// wrong one.
const char* StepName(Step step) {
  static const char* const names[] = {"new game", "talk", "chest",  "house",    "greeting", "leave house",
                                      "crystal",  "save", "reset", "continue", "load",     "done"};
  return names[static_cast<int>(step)];
}

// What the play saw on its way.
struct TPlayLog {
  // Both the step the player is in now and, once the run ends, the place where it stopped.
  Step Reached = Step::NewGame;
  int64_t NewGameWait = 0;
  // Empty until the pixel is read, so a play that never looked can't pass for one that saw black
  // (0).
  std::optional<uint16_t> HouseFloor;
  std::optional<uint16_t> SlotFace;
  bool MessageInk = false;
  int32_t SavedMap = 0;
  Square SavedSquare{};
  std::vector<uint8_t> SavedFile;
};

// A state machine on log_.Reached. Each call handles one step: it looks at the game, then presses
// a key, moves to the next step, or does nothing and looks again at the next wait.
class TDemoPlayer : test::TDemoPlayerBase {
public:
  TDemoPlayer(test::TKestrelHarness& run, TPlayLog& log) : TDemoPlayerBase(run), log_(log) {}

  void operator()(int64_t wait) {
    wait_ = wait;
    if (wait < busyUntil_) return;
    TFormLcfGameMain& game = *run_.Game;
    if (!game.LcfgSystem) return;
    switch (log_.Reached) {
      case Step::NewGame:
        if (TitleOpenAt(0)) {
          Press(VK_RETURN);
          log_.NewGameWait = wait;
          Next(Step::Talk);
        }
        break;
      case Step::Talk:
        if (OnField()) {
          // The switch alone doesn't end the talk, as it can be on while a box is still up. The
          // step ends when the switch is on and the box is gone; until then an open box is
          // answered first.
          if (game.LcfgSystem->GetSwitch(1) != 0 && !MessageUp()) {
            Next(Step::Chest);
          } else if (MessageUp()) {
            LookAtMessage();
            Press(VK_RETURN, 8);
          } else {
            // Mira's square is read from the map at each call, while the chest and the crystal
            // have fixed squares.
            const TLcfgEventItem& mira = *Save().LcfgMap->Events.Find(2);
            FaceAndAct(mira.X(), mira.Y());
          }
        }
        break;
      case Step::Chest:
        if (game.LcfgSystem->GetSwitch(2) != 0 && !MessageUp()) {
          Next(Step::House);
        } else if (MessageUp()) {
          Press(VK_RETURN, 8);
        } else {
          FaceAndAct(demo::kChestX, demo::kChestY);
        }
        break;
      case Step::House:
        if (OnField() && Save().LcfgParty->MapId == demo::kHouseId) {
          Next(Step::Greeting);
        } else if (OnField()) {
          WalkTo(demo::kVillageDoorX, demo::kVillageDoorY);
        }
        break;
      // With no box up and the switch still off nothing is pressed: the greeting has to come by
      // itself.
      case Step::Greeting:
        if (game.LcfgSystem->GetSwitch(3) != 0 && !MessageUp()) {
          // 8 goes from the party's middle to its tile's left edge and 16 one tile further left. A
          // party at screen (168, 128) gives pixel (144, 112), a corner on the 16-pixel grid.
          const TLcfgParty& party = *Save().LcfgParty;
          // The floor beside the party, at a tile's top-left corner (its fill colour).
          log_.HouseFloor = test::BoardPixel(game.GameDraw->Board, party.GetScreenX() - 8 - 16, party.GetScreenY() - 16);
          Next(Step::LeaveHouse);
        } else if (MessageUp()) {
          Press(VK_RETURN, 8);
        }
        break;
      case Step::LeaveHouse:
        if (OnField() && Save().LcfgParty->MapId == demo::kVillageId) {
          Next(Step::Crystal);
        } else if (OnField()) {
          WalkTo(demo::kHouseDoorX, demo::kHouseDoorY);
        }
        break;
      case Step::Crystal:
        if (game.LcfgSystem->SceneState == ssSaveFile) {
          Next(Step::Save);
        } else if (MessageUp()) {
          Press(VK_RETURN, 8);
        } else if (OnField()) {
          FaceAndAct(demo::kCrystalX, demo::kCrystalY);
        }
        break;
      case Step::Save:
        // The same scene class serves saving and loading, so SaveMode tells them apart. The square
        // is noted before the key is pressed, to be compared with the loaded one.
        if (SaveScene() && SaveScene()->Started && SaveScene()->SaveMode && Bright()) {
          log_.SavedMap = Save().LcfgParty->MapId;
          log_.SavedSquare = {Save().LcfgParty->X(), Save().LcfgParty->Y()};
          Press(VK_RETURN);
          Next(Step::Reset);
        }
        break;
      case Step::Reset:
        // Being back on the field means the save scene is over. The file is read before the reset
        // key, while it holds just this save.
        if (OnField()) {
          log_.SavedFile = test::ReadFileBytes(run_.Game->SaveData ? SaveFile() : fs::path());
          Press(VK_F12);
          Next(Step::Continue);
        }
        break;
      case Step::Continue:
        // This takes two calls or more: with the cursor on entry 0 it goes down and the step
        // stays; once entry 1 is seen, it is confirmed.
        if (TitleOpenAt(0)) {
          Press(VK_DOWN);
        } else if (TitleOpenAt(1)) {
          Press(VK_RETURN);
          Next(Step::Load);
        }
        break;
      case Step::Load:
        if (SaveScene() && SaveScene()->Started && !SaveScene()->SaveMode && Bright()) {
          // One pixel inside the face's corner at (96, 48), so (97, 49). It is read before the key
          // that leaves this screen.
          log_.SlotFace = test::BoardPixel(game.GameDraw->Board, 96 + 1, 40 + 8 + 1);
          Press(VK_RETURN);
          Next(Step::Done);
        }
        break;
      case Step::Done:
        break;
    }
  }

private:
  fs::path SaveFile() const { return Save().SaveFileName(1); }
  // Null when the scene isn't of this type, so callers test it before reading its fields.
  TLcfSaveFileScene* SaveScene() const { return dynamic_cast<TLcfSaveFileScene*>(run_.Game->SceneOf(ssSaveFile)); }
  void LookAtMessage() {
    // The box's text is ink on its frame: some pixel of the box's first line differs from its middle.
    const TLumenBoard& board = run_.Game->GameDraw->Board;
    // With the box at Y 160, top is 170, the ground colour is read at (300, 178), and rows 170 to
    // 181 are searched for another colour. Once ink is found, later calls skip the search.
    const int32_t top = run_.Game->MessageWindow->Y + 10;
    const uint16_t ground = test::BoardPixel(board, 300, top + 8);
    for (int32_t x = 16; x < 120 && !log_.MessageInk; ++x) {
      for (int32_t y = top; y < top + 12; ++y) {
        if (test::BoardPixel(board, x, y) != ground) log_.MessageInk = true;
      }
    }
  }
  void Next(Step step) { log_.Reached = step; }

  TPlayLog& log_;
};

// The fields below "After the load" keep their defaults unless the play reaches Done and returns
// to the field.
struct TPlayResult {
  TPlayLog Log;
  std::vector<uint32_t> Crcs;
  int Status = -1;
  bool TimedOut = false;
  std::vector<std::string> Messages;
  // After the load.
  uint8_t Scene = 0;
  int32_t Map = 0;
  Square At{};
  std::vector<uint8_t> Switches;
  int32_t Herbs = 0;
  int32_t SaveCount = 0;
  int32_t LastSaveSlot = 0;
};

class DemoScenarioTest : public testing::Test {
protected:
  TPlayResult Play() {
    // Both plays use the same folder. Without this the second would start with the first one's
    // save file in place and could not be the same run.
    fs::remove_all(dir_ / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_ / "Game",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
    TPlayResult result;
    test::TKestrelHarness run(dir_ / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    TDemoPlayer player(run, result.Log);
    int64_t doneAt = 0;
    run.OnWait = [&](int64_t wait) {
      player(wait);
      TFormLcfGameMain& game = *run.Game;
      // Done is set when the load is confirmed, with the load scene still up, so the state is
      // taken only when the field is fully bright. doneAt makes this happen once.
      if (result.Log.Reached == Step::Done && doneAt == 0 && game.LcfgSystem->SceneState == ssField &&
          game.GameDraw->Board.Brightness == 100) {
        doneAt = wait;
        result.Scene = game.LcfgSystem->SceneState;
        result.Map = game.SaveData->LcfgParty->MapId;
        result.At = {game.SaveData->LcfgParty->X(), game.SaveData->LcfgParty->Y()};
        result.Switches = {game.LcfgSystem->GetSwitch(1), game.LcfgSystem->GetSwitch(2), game.LcfgSystem->GetSwitch(3)};
        result.Herbs = game.SaveData->LcfgPartyInfo->ItemCount(40);
        result.SaveCount = game.LcfgSystem->SaveCount;
        result.LastSaveSlot = game.LcfgSystem->LastSaveSlot;
        run.CloseAt(wait + 10);
      }
    };
    // A bound on the run, so that a player stuck in a step ends it instead of waiting forever.
    run.MaxWaits = 20000;
    run.Window.DumpAllWhenAsked("DemoScenario");
    result.Status = run.Run();
    result.TimedOut = run.TimedOut;
    result.Crcs = run.Window.Crcs;
    for (const auto& shown : run.Messages.Shown) result.Messages.push_back(shown.Text);
    return result;
  }

  test::TempDir dir_;
};

TEST_F(DemoScenarioTest, FromTheTitleToALoadAndTheSameTwice) {
  const TPlayResult first = Play();
  // Stops the test here, as the values checked below are only filled in by a finished play.
  ASSERT_EQ(first.Log.Reached, Step::Done) << "stopped at " << StepName(first.Log.Reached);
  EXPECT_EQ(first.Status, 0);
  EXPECT_FALSE(first.TimedOut);
  EXPECT_TRUE(first.Messages.empty());
  // The loaded game is the saved one: at the crystal, the chest opened and emptied, the house visited.
  EXPECT_EQ(first.Scene, ssField);
  EXPECT_EQ(first.Map, demo::kVillageId);
  EXPECT_EQ(first.At, first.Log.SavedSquare);
  // Beside the crystal, not on it or diagonal to it: one square below gives 0 + 1 = 1, a diagonal
  // square 1 + 1 = 2.
  EXPECT_EQ(std::abs(first.At.first - demo::kCrystalX) + std::abs(first.At.second - demo::kCrystalY), 1);
  EXPECT_EQ(first.Switches, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(first.Herbs, 1);
  // The counters were raised before the game was written.
  EXPECT_EQ(first.SaveCount, 1);
  EXPECT_EQ(first.LastSaveSlot, 1);
  EXPECT_FALSE(first.Log.SavedFile.empty());
  EXPECT_TRUE(first.Log.MessageInk);
  // The house's floor is the tile set's path colour; slot 1 shows Wren's face (cell 0, its blue back).
  ASSERT_TRUE(first.Log.HouseFloor);
  EXPECT_EQ(*first.Log.HouseFloor, test::Rgb565(196, 168, 120));
  ASSERT_TRUE(first.Log.SlotFace);
  EXPECT_EQ(*first.Log.SlotFace, test::Rgb565(64, 88, 160));

  const TPlayResult second = Play();
  ASSERT_EQ(second.Log.Reached, Step::Done);
  // Equal lists mean the same number of checksums in the same order, so one frame more or less
  // fails too.
  EXPECT_EQ(second.Crcs, first.Crcs);
  // Byte for byte: anything written to the file that differs between runs, such as the time of
  // day, would fail here.
  EXPECT_EQ(second.Log.SavedFile, first.Log.SavedFile);
}

}  // namespace
}  // namespace kestrel
