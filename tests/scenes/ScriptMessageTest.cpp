// Scripts in the game's own message box, driven frame by frame with keys pressed through the input
// reader: a message with choices and the case of the choice taken, a number input and its variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_System.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Base.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

class ScriptMessageTest : public testing::Test {
protected:
  ScriptMessageTest() {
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

  test::TScripterDriver game_;
  TSceneServices services_{game_.Driver.Fake.Services, game_.System(), nullptr};
  TLcfMessageWindow window_{services_, PartyMessageLinks(game_.Save(), false)};
};

TEST_F(ScriptMessageTest, TheDecisionOnTheSecondChoiceRunsItsCase) {
  game_.Push(
      "ShowMessage \"Which way?\"\n"
      "ShowChoices 0\n"
      "20140 \"Left\" 0\n"
      "  ControlVariables 0 1 1 0 0 1\n"
      "20140 \"Right\" 1\n"
      "  ControlVariables 0 1 1 0 0 2\n"
      "20141\n"
      "ControlSwitches 0 1 0 0");
  Frames(40);
  ASSERT_TRUE(window_.IsVisible());
  EXPECT_EQ(window_.Lines, (std::vector<std::string>{"Which way?", "  Left", "  Right"}));
  EXPECT_EQ(game_.System().GetVariable(1), 0) << "the script waits for the choice";

  Frame(VK_DOWN);
  Frame();
  Frame(VK_RETURN);
  EXPECT_TRUE(window_.IsClosing());
  Frames(10);
  EXPECT_FALSE(window_.IsVisible());
  EXPECT_EQ(game_.System().GetVariable(1), 2);
  EXPECT_EQ(game_.System().GetSwitch(1), 1);
  EXPECT_FALSE(game_.Scripter().IsRunning());
}

TEST_F(ScriptMessageTest, ANumberInputStoresItsVariable) {
  game_.Push("ShowMessage \"How many?\"\nInputNumber 2 7\nControlSwitches 0 1 0 0");
  Frames(40);
  ASSERT_TRUE(window_.IsVisible());
  EXPECT_EQ(window_.NumberDigits, 2);
  Frame(VK_UP);
  Frame();
  Frame(VK_RETURN);
  Frames(10);
  EXPECT_EQ(game_.System().GetVariable(7), 10);
  EXPECT_EQ(game_.System().GetSwitch(1), 1);
}

}  // namespace
}  // namespace kestrel
