// The game's message box answering the interpreter's result cells: a choice decided after the frame
// that asked for it is gone writes nothing, whichever frame stands in its place; a live frame's
// choice lands in its case even after its states grew.
#include <gtest/gtest.h>

#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

class ScripterMessageBoxTest : public testing::Test {
protected:
  ScripterMessageBoxTest() {
    game_.Begin();
    game_.Save().Hooks.MessageWindow = &box_;
  }
  ~ScripterMessageBoxTest() override { game_.Save().Hooks.MessageWindow = nullptr; }

  // The box types all and waits; then the decision key decides its choice.
  void Decide() {
    TMultiInput& input = game_.Input();
    input.Trigger = input.Held = input.Repeat = 0;
    for (int i = 0; i < 100 && !box_.Active; ++i) box_.Update();
    ASSERT_TRUE(box_.Active);
    box_.Update();  // the frame after the last line
    input.Trigger = ButtonBit(ibDecision);
    box_.Update();
    ASSERT_GT(box_.CloseStep, 0);
  }

  test::TScripterDriver game_;
  TSceneServices services_{game_.Save().Services, game_.System(), nullptr};
  TLcfMessageWindow box_{services_, PartyMessageLinks(game_.Save(), true)};
};

TEST_F(ScripterMessageBoxTest, AChoiceDecidedAfterItsFrameIsGoneWritesNothing) {
  TLcfgScripter& scripter = game_.Scripter();
  TLcfgScriptData& asking = game_.Push("22410");
  box_.SetupMessage();
  box_.AddChoice("Yes");
  box_.AddChoice("No");
  box_.SetResult(asking.ResultCell(0));
  const TResultCell cell = box_.GetResult();
  scripter.Initialize();  // as a load or a page change does
  TLcfgScriptData& next = game_.Push("22410");  // in the dropped frame's place
  next.GrowBranchStates(1);
  Decide();
  EXPECT_EQ(next.BranchState(0), 255);
  EXPECT_EQ(cell.Read(), -1);
}

TEST_F(ScripterMessageBoxTest, F10EndsTheFrameAndClosesItsChoiceUndecided) {
  TLcfgScripter& scripter = game_.Scripter();
  game_.Push("22410");
  TLcfgScriptData& asking = game_.Push("22410");
  box_.SetupMessage();
  box_.AddChoice("Yes");
  box_.SetResult(asking.ResultCell(0));
  const TResultCell cell = box_.GetResult();
  game_.Save().Hooks.TestPlay = true;
  game_.Driver.Fake.Keys.SetKey(VK_F10, true);
  scripter.Update();
  game_.Driver.Fake.Keys.SetKey(VK_F10, false);
  ASSERT_EQ(scripter.CallStack.Count(), 1);
  EXPECT_TRUE(box_.IsClosing());
  EXPECT_EQ(cell.Read(), -1);
  TLcfgScriptData& next = game_.Push("22410");
  next.GrowBranchStates(1);
  game_.Input().Trigger = ButtonBit(ibDecision);
  for (int i = 0; i < 20; ++i) box_.Update();
  EXPECT_FALSE(box_.IsVisible());
  EXPECT_EQ(next.BranchState(0), 255);
}

TEST_F(ScripterMessageBoxTest, AChoiceOfALiveFrameLandsInItsCase) {
  TLcfgScriptData& frame = game_.Push("22410");
  box_.SetupMessage();
  box_.AddChoice("Yes");
  box_.AddChoice("No");
  box_.SetResult(frame.ResultCell(3));
  frame.GrowBranchStates(4000);  // the states move in memory
  Decide();
  EXPECT_EQ(frame.BranchState(3), 0);
  EXPECT_EQ(frame.BranchState(2), 255);
}

}  // namespace
}  // namespace kestrel
