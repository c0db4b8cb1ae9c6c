// The inn command in the game's own message box, keys pressed through the input reader: staying pays
// and rests, stay is refused without the gold, cancel leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Base.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

class InnCommandTest : public testing::Test {
protected:
  InnCommandTest() {
    TLcfVocabulary& words = game_.Driver.Game.Database.LcfVocabulary;
    words.Term95 = "G";
    words.Inns[0] = {"A bed for", " tonight?", "", "Stay", "Leave"};
    game_.Begin();
    game_.Save().Hooks.MessageWindow = &window_;
  }

  // A frame of the map with the key down (0: none), then the box's frame.
  void Frame(int key = 0) {
    KeyState& keys = game_.Driver.Fake.Keys;
    keys.ReleaseAll();
    if (key != 0) keys.SetKey(key, true);
    game_.Input().Poll();
    game_.Driver.RunFrame();
    window_.Update();
  }
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
  }
  // The inn of price 30 asked with this much gold; the box open.
  void Ask(int32_t gold) {
    game_.Save().LcfgPartyInfo->Gold = gold;
    game_.Push(
        "ShowInn 0 30\n"
        "StayCase\n"
        "  ControlVariables 0 1 1 0 0 1\n"
        "LeaveCase\n"
        "  ControlVariables 0 1 1 0 0 2\n"
        "20732");
    Frames(40);
    ASSERT_TRUE(window_.IsVisible());
  }
  int32_t Gold() { return game_.Save().LcfgPartyInfo->Gold; }
  int32_t Case() { return game_.System().GetVariable(1); }

  test::TScripterDriver game_;
  TSceneServices services_{game_.Driver.Fake.Services, game_.System(), nullptr};
  TLcfMessageWindow window_{services_, PartyMessageLinks(game_.Save(), false)};
};

TEST_F(InnCommandTest, StayingPaysAndRests) {
  Ask(100);
  Frame(VK_RETURN);
  Frames(20);
  EXPECT_FALSE(window_.IsVisible());
  EXPECT_EQ(Gold(), 70);
  EXPECT_EQ(game_.Driver.FieldScene.Calls, std::vector<std::string>{"RestAtInn"});
  EXPECT_EQ(Case(), 1);
  EXPECT_FALSE(game_.Scripter().IsRunning());
}

TEST_F(InnCommandTest, StayIsRefusedWithoutTheGoldAndCancelLeaves) {
  Ask(29);
  Frame(VK_RETURN);
  Frames(20);
  EXPECT_TRUE(window_.IsVisible()) << "stay is refused";
  EXPECT_EQ(Case(), 0);
  Frame(VK_ESCAPE);
  Frames(20);
  EXPECT_FALSE(window_.IsVisible());
  EXPECT_EQ(Gold(), 29);
  EXPECT_TRUE(game_.Driver.FieldScene.Calls.empty());
  EXPECT_EQ(Case(), 2);
}

TEST_F(InnCommandTest, LeavingKeepsTheGold) {
  Ask(100);
  Frame(VK_DOWN);
  Frame();
  Frame(VK_RETURN);
  Frames(20);
  EXPECT_EQ(Gold(), 100);
  EXPECT_TRUE(game_.Driver.FieldScene.Calls.empty());
  EXPECT_EQ(Case(), 2);
}

}  // namespace
}  // namespace kestrel
