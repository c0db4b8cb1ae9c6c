// The interpreters' core: the command budget, the call stack, the starts of the foreground
// interpreter, the waits before and between commands, the case rule, the three kinds of script end,
// and the three updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "graphics/LumenDraw.h"
#include "platform/VirtualKeys.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

using test::CheapLines;
using test::ScriptText;
using test::SetScript;
using TState = test::TFakeMessageWindow::TState;

// Runs the foreground, parallel and battle interpreters against a fake game and checks how far a
// script gets and why it stops. Most tests call Begin, push a frame or start a script, set a wait,
// a key or the state of the message box, and then call Update for a whole frame or ExecuteCommand
// for a single command. The frame's Index and the depth of the call stack show what ran. Map
// drawings and common events have to be added before Begin. Tests that loop over cases in one game
// reset the interpreter between them, and those whose gold or message pool must start afresh build
// a new game for each case.
class ScripterTest : public testing::Test {
protected:
  test::TScripterDriver game_;
};

// ---- the budget, the stack and the starts

TEST_F(ScripterTest, TenThousandCommandsRunInAFrameAndTheRestInTheNext) {
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TLcfgScriptData& frame = game_.Push(CheapLines(10000));  // 10001 commands with the end line
  scripter.Update();
  ASSERT_TRUE(scripter.IsRunning());
  EXPECT_EQ(frame.Index, 10000) << "the end line is left for the next frame";
  scripter.Update();
  EXPECT_FALSE(scripter.IsRunning());
}

// The calls are made directly, without running a command between them, so nothing is popped. Frame
// numbers count up with the depth, and the 1001st frame has number 1001.
TEST_F(ScripterTest, CommonEventCallsNest1001DeepAndOneMoreOverflows) {
  game_.Draw();
  game_.AddCommonEvent(1, 5, "22410");
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  for (int32_t i = 0; i < 1001; ++i) scripter.CallCommonEvent(1);
  EXPECT_EQ(scripter.CallStack.Count(), 1001);
  EXPECT_EQ(scripter.TopFrame().ID, 1001);
  try {
    scripter.CallCommonEvent(1);
    FAIL() << "no overflow";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Event call stack overflow.");
  }
  // The overflow is raised before anything is pushed, so a caller that catches it finds the stack
  // as it was.
  EXPECT_EQ(scripter.CallStack.Count(), 1001);
  EXPECT_THROW(scripter.CallCommonEvent(2), Exception) << "a common event the database lacks";
}

// Common events 2 and 3 both start on their own, but only the first is pushed; its 3 lines (two
// commands and the end line) tell it from event 3 with 2. The map event is pushed after it, so it
// lies on top and runs first.
TEST_F(ScripterTest, AnAutoStartCommonEventAndAStartedMapEventAreBothPushedTheMapEventOnTop) {
  game_.Draw({"1"});
  game_.AddCommonEvent(1, 5, "22410");  // called only
  game_.AddCommonEvent(2, 3, "22410\n22410");
  game_.AddCommonEvent(3, 3, "22410");
  SetScript(game_.Page(1), "22410\n22410");
  game_.Begin();
  TLcfgEventItem& event = game_.Event(1);
  event.Start();
  event.StartedByAction = 1;
  game_.System().FaceName = "Old";
  // The box stops the update after the pushes and before any command, so both frames can be
  // examined with their indexes still at 0.
  game_.Window().State = TState::Open;  // holds the interpreter after the pushes

  TLcfgScripter& scripter = game_.Scripter();
  scripter.Update();
  ASSERT_EQ(scripter.CallStack.Count(), 2);
  const TLcfgScriptData& common = scripter.CallStack.GetFrame(0);
  const TLcfgScriptData& map = scripter.CallStack.GetFrame(1);
  EXPECT_EQ(common.EventId, 0);
  EXPECT_EQ(common.Lines.Count(), 3) << "the first common event that may auto-start";
  EXPECT_EQ(map.EventId, 1);
  EXPECT_EQ(map.StartedByAction, 1);
  EXPECT_EQ(event.Starting, 0);
  EXPECT_TRUE(game_.System().FaceName.empty());

  game_.Window().State = TState::Hidden;
  // One command now moves only the map event's frame. The common event below keeps index 0 until
  // the frame above it has ended.
  ASSERT_TRUE(scripter.ExecuteCommand());
  EXPECT_EQ(map.Index, 1);
  EXPECT_EQ(common.Index, 0);
}

// A start mark on an inactive event is cleared without pushing a script; left in place, it would
// be met again in later updates. Two events are used because clearing just the first would mean
// that the walk stopped there.
TEST_F(ScripterTest, AStartedMapEventThatBecameInactiveOnlyLosesItsMark) {
  game_.Draw({"12"});
  SetScript(game_.Page(1), "22410");
  SetScript(game_.Page(2), "22410");
  game_.Begin();
  game_.Event(1).Start();
  game_.Event(1).Active = 0;
  game_.Event(2).Start();
  game_.Event(2).Active = 0;
  game_.Scripter().Update();
  EXPECT_FALSE(game_.Scripter().IsRunning());
  EXPECT_EQ(game_.Event(1).Starting, 0);
  EXPECT_EQ(game_.Event(2).Starting, 0) << "the walk goes on past an inactive instance";
}

// The frame decides what "this event" means. A frame pushed here has event number 0, for which
// there is nothing to resolve; with 1 it yields map event 1. Other positive numbers name map
// events directly, and 7 is not on the map.
TEST_F(ScripterTest, ThisEventInACommonEventRaises) {
  game_.Begin();
  TLcfgScriptData& frame = game_.Push("22410");
  try {
    game_.Scripter().ResolveCharacter(crThisEvent, frame);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Event script referenced an event that does not exist.");
  }
  EXPECT_EQ(game_.Scripter().ResolveCharacter(crParty, frame), game_.Save().LcfgParty.get());
  EXPECT_EQ(game_.Scripter().ResolveCharacter(crBoat, frame), static_cast<TLcfgCharacter*>(game_.Save().LcfgBoat.get()));
  EXPECT_EQ(game_.Scripter().ResolveCharacter(1, frame), &game_.Event(1));
  frame.EventId = 1;
  EXPECT_EQ(game_.Scripter().ResolveCharacter(crThisEvent, frame), &game_.Event(1));
  EXPECT_THROW(game_.Scripter().ResolveCharacter(7, frame), Exception);
}

// ---- waits

enum TAccept : uint32_t {
  // One bit for each Accept field of the interpreter, ten in all, so 0x3FF accepts every class.
  kDirections = 1 << 0,
  kDecision = 1 << 1,
  kCancel = 1 << 2,
  kNumbers = 1 << 3,
  kOperators = 1 << 4,
  kShift = 1 << 5,
  kDown = 1 << 6,
  kLeft = 1 << 7,
  kRight = 1 << 8,
  kUp = 1 << 9,
};

// Writes all ten fields, including the ones that become 0, so nothing accepted in an earlier case
// carries over into the next.
void Accept(TLcfgBaseScripter& s, uint32_t classes) {
  s.AcceptDirections = (classes & kDirections) != 0;
  s.AcceptDecision = (classes & kDecision) != 0;
  s.AcceptCancel = (classes & kCancel) != 0;
  s.AcceptNumbers = (classes & kNumbers) != 0;
  s.AcceptOperators = (classes & kOperators) != 0;
  s.AcceptShift = (classes & kShift) != 0;
  s.AcceptDown = (classes & kDown) != 0;
  s.AcceptLeft = (classes & kLeft) != 0;
  s.AcceptRight = (classes & kRight) != 0;
  s.AcceptUp = (classes & kUp) != 0;
}

uint32_t Buttons(std::initializer_list<int> buttons) {
  uint32_t bits = 0;
  for (int b : buttons) bits |= ButtonBit(b);
  return bits;
}

// Classes are checked in a fixed order and a later one overwrites the code of an earlier one.
// Inside the directions and the operators it is the other way round: the first key that matches is
// taken.
TEST_F(ScripterTest, ReadKeyCodeTakesTheLastAcceptedClassThatIsPressed) {
  struct Case {
    const char* name;
    bool newPresses;
    uint32_t accept;
    uint32_t keys;
    int32_t dir4;
    int32_t code;
  };
  // Codes seen here: 1 to 4 are down, left, right and up, 5 decision, 6 cancel, 7 shift, 10 plus
  // the digit for numbers, and 20 and up for operators. Digits 3 and 7 together give 17. In the
  // first case left is held, yet Dir4 is 6, so the answer is 3: held directions come from Dir4 and
  // not from the buttons.
  const std::vector<Case> cases{
      {"held direction from the four-way direction", false, kDirections, Buttons({ibLeft}), 6, 3},
      {"held, no direction", false, kDirections, Buttons({ibLeft}), 0, 0},
      {"new presses: up before the others", true, kDirections, Buttons({ibDown, ibUp, ibLeft}), 0, 4},
      {"new presses: right before left and down", true, kDirections, Buttons({ibDown, ibLeft, ibRight}), 0, 3},
      {"new presses: left before down", true, kDirections, Buttons({ibDown, ibLeft}), 0, 2},
      {"new presses: down", true, kDirections, Buttons({ibDown}), 8, 1},
      {"decision", true, kDecision, Buttons({ibDecision}), 0, 5},
      {"decision not accepted", true, kCancel, Buttons({ibDecision}), 0, 0},
      {"decision replaces a direction", true, kDirections | kDecision, Buttons({ibUp, ibDecision}), 0, 5},
      {"cancel replaces decision", true, kDecision | kCancel, Buttons({ibDecision, ibCancel}), 0, 6},
      {"the highest number key", true, kNumbers, Buttons({ibNum0 + 3, ibNum0 + 7}), 0, 17},
      {"number 0", true, kNumbers, Buttons({ibNum0}), 0, 10},
      {"period before the other operators", true, kOperators, Buttons({ibPlus, ibPeriod, ibMinus}), 0, 24},
      {"divide before multiply", true, kOperators, Buttons({ibMultiply, ibDivide}), 0, 23},
      {"minus before plus", true, kOperators, Buttons({ibPlus, ibMinus}), 0, 21},
      {"plus", true, kOperators, Buttons({ibPlus}), 0, 20},
      {"shift replaces a number", true, kNumbers | kShift, Buttons({ibNum0 + 1, ibShift}), 0, 7},
      {"down alone", true, kDown, Buttons({ibDown, ibUp}), 0, 1},
      {"left alone", true, kLeft, Buttons({ibLeft}), 0, 2},
      {"right replaces left", true, kLeft | kRight, Buttons({ibLeft, ibRight}), 0, 3},
      {"up wins over everything", true, 0x3FF, Buttons({ibUp, ibShift, ibDecision, ibNum0 + 9, ibPlus}), 0, 4},
      {"a class pressed but not accepted", true, kDirections, Buttons({ibShift, ibNum0 + 2}), 0, 0},
      {"the held set decides without new presses", false, kDecision, Buttons({ibDecision}), 0, 5},
  };
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TMultiInput& input = game_.Input();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accept(scripter, c.accept);
    input.Held = c.newPresses ? 0 : c.keys;
    input.Trigger = c.newPresses ? c.keys : 0;
    input.Dir4 = c.dir4;
    EXPECT_EQ(scripter.ReadKeyCode(c.newPresses), c.code);
    // The other set never answers.
    std::swap(input.Held, input.Trigger);
    // Held directions are read from Dir4, which the swap of the two button sets does not touch.
    // Left as it was, it would still answer in the first case.
    input.Dir4 = 0;
    EXPECT_EQ(scripter.ReadKeyCode(c.newPresses), 0);
  }
}

// Variable 5 receives the key code and variable 6 the measured time. The script must stand at
// index 0 the whole while, whether a decision key is merely held or a key outside the accepted
// class is pressed.
TEST_F(ScripterTest, AKeyInputWritesZeroEachFrameUntilAnAcceptedKeyIsNewlyPressed) {
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TMultiInput& input = game_.Input();
  TLcfgScriptData& frame = game_.Push("22410");
  scripter.WaitKeyInput = 1;
  scripter.KeyVariable = 5;
  scripter.MeasureTime = 1;
  scripter.TimeVariable = 6;
  Accept(scripter, kDecision);
  // A value that no step of the wait would write, so the 0 seen after the first update must have
  // come from the wait itself.
  game_.System().SetVariable(5, 99);

  for (int frameNo = 0; frameNo < 30; ++frameNo) {
    input.Trigger = frameNo == 10 ? ButtonBit(ibCancel) : 0;
    input.Held = ButtonBit(ibDecision);  // held, not newly pressed
    scripter.Update();
    ASSERT_EQ(game_.System().GetVariable(5), 0) << frameNo;
    ASSERT_EQ(frame.Index, 0);
  }
  // This update is the 31st: 30 waiting ones and the one that sees the key. Six frames make a
  // tenth of a second, and 31 / 6 in whole numbers is 5. That the key code is also 5 is a
  // coincidence.
  input.Trigger = ButtonBit(ibDecision);
  scripter.Update();
  EXPECT_EQ(game_.System().GetVariable(5), 5);
  EXPECT_EQ(scripter.WaitKeyInput, 0);
  EXPECT_EQ(game_.System().GetVariable(6), 31 / 6) << "tenths of a second over 31 counted frames";
  EXPECT_FALSE(scripter.IsRunning()) << "the script went on";
}

// Variable number 0 means that no result is wanted. The wait must not depend on having a place to
// write to, or the script would hang here for good.
TEST_F(ScripterTest, AKeyInputWithoutAVariableStillEndsOnItsKey) {
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  game_.Push("22410");
  scripter.WaitKeyInput = 1;
  scripter.KeyVariable = 0;
  Accept(scripter, kCancel);
  game_.Input().Trigger = 0;
  scripter.Update();
  EXPECT_EQ(scripter.WaitKeyInput, 1);
  game_.Input().Trigger = ButtonBit(ibCancel);
  scripter.Update();
  EXPECT_EQ(scripter.WaitKeyInput, 0);
  EXPECT_FALSE(scripter.IsRunning());
}

// Only a new press counts: the held decision key and the newly pressed cancel key leave the wait
// in place. The decision key needs no accepted class, which is why all ten are off.
TEST_F(ScripterTest, AWaitForTheDecisionKeyEndsOnANewDecisionPressWithoutAcceptedClasses) {
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TMultiInput& input = game_.Input();
  TLcfgScriptData& frame = game_.Push("22410");
  scripter.WaitDecisionKey = 1;
  Accept(scripter, 0);
  input.Held = ButtonBit(ibDecision);
  input.Trigger = ButtonBit(ibCancel);
  scripter.Update();
  EXPECT_EQ(frame.Index, 0);
  // The same new press is offered twice, first with the box open and then with it hidden, so the
  // state of the box alone makes the difference.
  game_.Window().State = TState::Open;
  input.Trigger = ButtonBit(ibDecision);
  scripter.Update();
  EXPECT_EQ(scripter.WaitDecisionKey, 1) << "not while the box is up";
  game_.Window().State = TState::Hidden;
  scripter.Update();
  EXPECT_EQ(scripter.WaitDecisionKey, 0);
  EXPECT_FALSE(scripter.IsRunning());
  // An accepted class ends it as well.
  game_.Push("22410");
  scripter.WaitDecisionKey = 1;
  Accept(scripter, kShift);
  input.Trigger = ButtonBit(ibShift);
  scripter.Update();
  EXPECT_EQ(scripter.WaitDecisionKey, 0);
}

TEST_F(ScripterTest, CommandsWaitForTheBoxByTheirClass) {
  struct BoxState {
    const char* name;
    TState state;
    bool stayOpen;
  };
  // The order of these entries matters, since each class below lists its results by position in
  // this table.
  const std::vector<BoxState> states{
      {"hidden", TState::Hidden, false},
      {"opening", TState::Opening, true},
      {"open", TState::Open, true},
      {"closing, staying open", TState::Closing, true},
      {"closing", TState::Closing, false},
  };
  struct Class {
    const char* name;
    std::vector<const char*> commands;
    std::vector<bool> runs;  // per box state
  };
  // Message commands may also run while the box is closing, provided that it is to stay open,
  // because they go on using it. The second class needs it fully hidden, and the rest pay no
  // attention to it, unknown codes such as 12345 included.
  const std::vector<Class> classes{
      {"message commands",
       {"ShowMessage", "SetMessageOptions", "SetMessageFace", "ShowChoices", "InputNumber"},
       {true, false, false, true, false}},
      {"commands that need the box hidden",
       {"StartBattle", "OpenShop", "EnterHeroName", "Teleport", "TeleportToStored", "EraseScreen", "ShowScreen",
        "ShowPicture", "MovePicture", "ErasePicture", "PlayMovie", "OpenSaveMenu", "OpenMainMenu", "GameOver",
        "ReturnToTitle"},
       {true, false, false, false, false}},
      {"the others", {"ShowInn", "ControlSwitches", "Wait", "KeyInput", "12345", "20110"},
       {true, true, true, true, true}},
  };
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  for (const Class& c : classes) {
    for (const char* command : c.commands) {
      for (size_t s = 0; s < states.size(); ++s) {
        SCOPED_TRACE(std::string(c.name) + ": " + command + ", box " + states[s].name);
        // The frames of the case before are dropped here, since commands of this table may leave
        // waits or further frames behind.
        scripter.Initialize();
        // A free inn run before leaves its question for the next command.
        game_.Window().PriceCheck = false;
        TLcfgScriptData& frame = game_.Push(std::string(command) + "\n22410");
        game_.Window().State = states[s].state;
        game_.Window().StayOpen = states[s].stayOpen;
        bool ran = false;
        try {
          ran = scripter.ExecuteCommand();
        } catch (const ELumenDrawReset&) {
          // ReturnToTitle leaves by this exception and not by returning, so the exception itself
          // is the proof that it ran.
          ran = true;  // the return to the title ran
        }
        EXPECT_EQ(ran, c.runs[s]);
        // The index moves past a command before it executes, so it is 1 even when the command
        // throws. A command that has to wait leaves it at 0 and is tried again in the next update.
        EXPECT_EQ(frame.Index, c.runs[s] ? 1 : 0);
      }
    }
  }
}

// The event starts in column 0 and has two steps right to make, so it ends at X 2. After one frame
// the route is still under way and the wait holds; 40 frames are ample for both steps and the
// script after them.
TEST_F(ScripterTest, AllMovesAreWaitedForUntilEveryForcedRouteIsDone) {
  game_.Draw({"1...."});
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TLcfgScriptData& frame = game_.Push("22410");
  test::GiveRoute(game_.Event(1), "R R", 8);
  scripter.WaitAllMoves = 1;
  game_.Driver.RunFrame();
  EXPECT_EQ(frame.Index, 0);
  EXPECT_EQ(scripter.WaitAllMoves, 1);
  game_.Driver.RunFrames(40);
  EXPECT_EQ(game_.Event(1).X(), 2);
  EXPECT_EQ(scripter.WaitAllMoves, 0);
  EXPECT_FALSE(scripter.IsRunning());
}

// Battle result 1 means escaped. It ends only the frame on top and executes nothing, so the frame
// below is still at index 0; the results 0 and 2 let the top script go on to index 1.
TEST_F(ScripterTest, EscapingEndsTheScriptThatAskedForIt) {
  game_.Begin();
  test::FakeBattleScene battle;
  game_.Save().Hooks.BattleScene = &battle;
  TLcfgScripter& scripter = game_.Scripter();
  for (uint8_t result : {0, 1, 2}) {
    SCOPED_TRACE(int{result});
    scripter.Initialize();
    game_.Push("22410");
    game_.Push("22410\n22410");
    (*battle.Result)[0] = result;
    scripter.EndOnEscape = 1;
    EXPECT_EQ(scripter.ExecuteCommand(), result != 1);
    // The request is used up whatever the result was. If it stayed set, a later escape could end a
    // script that never asked for it.
    EXPECT_EQ(scripter.EndOnEscape, 0);
    EXPECT_EQ(scripter.CallStack.Count(), result == 1 ? 1 : 2);
    EXPECT_EQ(scripter.TopFrame().Index, result == 1 ? 0 : 1);
  }
}

// Answer 0 is stay: 100 gold less the price of 30 leaves 70, and the field scene is called once.
// Answer 1 keeps the 100 and calls nothing. The question is settled in the same call that then
// executes the next command.
TEST_F(ScripterTest, AnInnQuestionTakesTheGoldAndRestsWhenTheAnswerIsStay) {
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    test::TScripterDriver game;
    game.Begin();
    TLcfgScripter& scripter = game.Scripter();
    TLcfgScriptData& frame = game.Push("22410\n22410");
    game.Save().LcfgPartyInfo->GainGold(100);
    test::TFakeMessageWindow& window = game.Window();
    window.SetupMessage();
    window.PriceCheck = true;
    window.Price = 30;
    window.Result = frame.ResultCell(0);
    EXPECT_FALSE(scripter.ExecuteCommand()) << "while the box is up";
    window.Answer(answer);
    window.State = TState::Hidden;
    EXPECT_TRUE(scripter.ExecuteCommand());
    EXPECT_FALSE(window.PriceCheck);
    EXPECT_EQ(game.Save().LcfgPartyInfo->Gold, answer == 0 ? 70 : 100);
    EXPECT_EQ(game.Driver.FieldScene.Calls.size(), answer == 0 ? 1u : 0u);
  }
}

// ---- the case rule

TEST_F(ScripterTest, ACaseEntersOnItsValueAndSkipsToTheNextLineOfItsIndentOtherwise) {
  // A case line compares its value with the state byte of its own indent. On a match it goes on to
  // the next line and sets the byte to 255, so that the cases after it are skipped. Otherwise it
  // jumps to the next line with the same indent, which is the next case or the block end.
  const std::string choices =
      "ShowChoices\n"        // 0
      "ChoiceCase 0\n"       // 1
      "  22410\n"            // 2
      "ChoiceCase 1\n"       // 3
      "  22410\n"            // 4
      "ChoiceCase 255\n"     // 5
      "  22410\n"            // 6
      "20141\n"              // 7: block end
      "22410\n";             // 8, then the end line 9
  // The inner case at indent 1 finds no further line of its indent. The search then stops on the
  // end line, index 3, and does not run off the script.
  const std::string unclosed =
      "ChoiceCase 0\n"       // 0
      "  ChoiceCase 0\n"     // 1: indent 1, no block end of its own
      "    22410\n";         // 2, then the end line 3 at indent 0
  const std::string deep = "ChoiceCase 0\n22410\n";
  struct Case {
    const char* name;
    const std::string& script;
    int32_t caseLine;
    int32_t state;  // of the case's indent; -1 never grown
    int32_t value;
    int32_t index;         // afterwards
    int32_t stateAfter;    // -1 none kept
    int32_t indent = -1;   // replaces the case line's indent
  };
  const std::vector<Case> cases{
      {"first case, its value", choices, 1, 0, 0, 2, 255},
      {"first case, another value", choices, 1, 1, 0, 3, 1},
      {"second case after the first was entered", choices, 3, 255, 1, 5, 255},
      {"second case, its value", choices, 3, 1, 1, 4, 255},
      {"a case of value 255 after an entered case", choices, 5, 255, 255, 7, 255},
      {"a stray case: states never written are 255", choices, 1, -1, 0, 3, 255},
      {"a missing block end stops on the last line", unclosed, 1, 1, 0, 3, 1},
      {"a deep indent keeps no state and moves to its next line", deep, 0, -1, 0, 1, -1, 5000},
  };
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scripter.Initialize();
    TLcfgScriptData& frame = game_.Push(c.script);
    // This is a copy, so a changed indent has to be set both here and in the frame's own line.
    TLcfEventScriptLine line = *frame.Lines.Lines(c.caseLine);
    if (c.indent >= 0) {
      line.Indent = c.indent;
      frame.Lines.Lines(c.caseLine)->Indent = c.indent;
      // The line after the case gets the same deep indent, so the skip finds its target at once
      // and stops on index 1. 5000 lies above the limit of 4096 states, hence the -1 expected for
      // the state.
      frame.Lines.Lines(c.caseLine + 1)->Indent = c.indent;
    }
    if (c.state >= 0) {
      // States are indexed by indent, so indent n needs n + 1 of them before its byte can be set.
      frame.GrowBranchStates(line.Indent + 1);
      frame.SetBranchState(line.Indent, static_cast<uint8_t>(c.state));
    }
    frame.Index = c.caseLine + 1;  // as the dispatcher leaves it
    scripter.CaseRule(frame, line, c.value);
    EXPECT_EQ(frame.Index, c.index);
    EXPECT_EQ(frame.BranchState(line.Indent), c.stateAfter);
  }
}

// The search begins with the current line and not the one after it, which suits a dispatcher that
// has already moved the index past the command. Starting at 1, a line of indent 1 is found right
// there, while one of indent 0 is found at 3.
TEST_F(ScripterTest, SkipToSameIndentCountsTheLineItStartsOn) {
  game_.Begin();
  TLcfgScriptData& frame = game_.Push("22410\n  22410\n  22410\n22410");
  const TLcfEventScriptLine outer = *frame.Lines.Lines(0);
  const TLcfEventScriptLine inner = *frame.Lines.Lines(1);
  frame.Index = 1;
  game_.Scripter().SkipToSameIndent(frame, inner);
  EXPECT_EQ(frame.Index, 1);
  game_.Scripter().SkipToSameIndent(frame, outer);
  EXPECT_EQ(frame.Index, 3);
  frame.Index = 4;
  game_.Scripter().SkipToSameIndent(frame, inner);
  EXPECT_EQ(frame.Index, 4) << "never past the last line";
}

TEST_F(ScripterTest, GrownBranchStatesReadAsEnteredCases) {
  TLcfgScriptData frame(1);
  frame.GrowBranchStates(3);
  EXPECT_EQ(frame.BranchStateCount, 3);
  EXPECT_EQ(frame.BranchState(2), 255);
  frame.SetBranchState(2, 1);
  // A request for fewer states than there are must leave them alone; cutting them down would lose
  // the answer 1 kept at indent 2.
  frame.GrowBranchStates(2);
  EXPECT_EQ(frame.BranchState(2), 1) << "never shrinks";
  // Sizes outside 1 to 4096 are ignored, not clamped, so the count stays 3. 4096 itself is
  // accepted, and its last valid index is 4095.
  for (int32_t n : {0, -1, 4097}) {
    frame.GrowBranchStates(n);
    EXPECT_EQ(frame.BranchStateCount, 3) << n;
  }
  frame.GrowBranchStates(4096);
  EXPECT_EQ(frame.BranchStateCount, 4096);
  EXPECT_EQ(frame.BranchState(4096), -1);
  EXPECT_FALSE(frame.ResultCell(4096).Read() >= 0);
}

// ---- script ends

TEST_F(ScripterTest, TheEndOfAMapEventsScriptTurnsItBackAndClearsItsMarkAndTheWaits) {
  game_.Draw({"1"});
  SetScript(game_.Page(1), "22410");
  game_.Begin(0, 5);  // the party below the event
  TLcfgEventItem& event = game_.Event(1);
  // Direction is the event's own and Facing what is shown. Starting the event changes just Facing,
  // and that is how the end of the script knows what to turn it back to.
  event.Direction = drRight;
  event.Facing = drRight;
  event.Start();
  EXPECT_EQ(event.Facing, drDown) << "turned toward the party";
  EXPECT_EQ(event.Direction, drRight);
  game_.Window().State = TState::Open;
  game_.Scripter().Update();  // pushes the event's script, held by the box
  TLcfgScripter& scripter = game_.Scripter();
  game_.Push("22410");  // a call above it
  // Sets the waits and the time measurement by hand. The end of any frame must clear them, the
  // called one included, or the caller would go on with a wait that is not its own.
  scripter.WaitFrames = 3;
  scripter.WaitMessage = scripter.WaitAllMoves = scripter.WaitKeyInput = scripter.WaitDecisionKey = 1;
  scripter.MeasureTime = 1;
  scripter.TimeCount = 9;
  game_.System().FaceName = "Face";

  scripter.EndScript();
  EXPECT_EQ(scripter.CallStack.Count(), 1);
  EXPECT_EQ(event.Started, 1) << "only the last frame ends the event";
  EXPECT_EQ(game_.System().FaceName, "Face");
  for (uint8_t flag : {scripter.WaitMessage, scripter.WaitAllMoves, scripter.WaitKeyInput, scripter.WaitDecisionKey,
                       scripter.MeasureTime}) {
    EXPECT_EQ(flag, 0);
  }
  EXPECT_EQ(scripter.WaitFrames, 0);
  EXPECT_EQ(scripter.TimeCount, 0);

  // This ends the event's own frame, the last one on the stack. Only now are the event released,
  // its facing restored and the face of the message box removed.
  scripter.EndScript();
  EXPECT_FALSE(scripter.IsRunning());
  EXPECT_EQ(event.Started, 0);
  EXPECT_EQ(event.Facing, drRight);
  EXPECT_TRUE(game_.System().FaceName.empty());
}

TEST_F(ScripterTest, AParallelScriptStartsAgainAndItsCallsEndAsUsual) {
  game_.Begin();
  TLcfgRegularScripter scripter(game_.Save());
  scripter.Start(0, ScriptText("22410\n22410"));
  // Index 2 is the end line after the two commands, the place where a script would really end.
  scripter.TopFrame().Index = 2;
  scripter.WaitFrames = 4;
  scripter.EndScript();
  ASSERT_EQ(scripter.CallStack.Count(), 1);
  EXPECT_EQ(scripter.TopFrame().Index, 0);
  EXPECT_EQ(scripter.WaitFrames, 4) << "a restart is not an end";
  // Only the bottom frame of a parallel interpreter starts over. A frame called from it is removed
  // as in the other interpreters, and this time the waits are cleared.
  scripter.PushFrame(ScriptText("22410"), 0);
  scripter.EndScript();
  EXPECT_EQ(scripter.CallStack.Count(), 1);
  EXPECT_EQ(scripter.WaitFrames, 0);
}

TEST_F(ScripterTest, TheBattleScriptsEndLatchesTheInputAgain) {
  game_.Begin();
  TLcfgBattleScripter& scripter = *game_.Save().LcfgBattleScripter;
  TMultiInput& input = game_.Input();
  game_.Driver.Fake.Keys.SetKey(VK_SPACE, true);
  // Poll and Update turn the pressed space bar into a new decision press. It has to be there
  // before the script ends, or its absence afterwards would prove nothing.
  input.Poll();
  input.Update();
  ASSERT_NE(input.Trigger & ButtonBit(ibDecision), 0u);
  scripter.PushFrame(ScriptText("22410"), 0);
  scripter.EndScript();
  // Ending the script turns the new press into a merely held key. Without that, the press that
  // closed the last message could also pick something in the battle menu.
  EXPECT_FALSE(scripter.IsRunning());
  EXPECT_EQ(input.Trigger & ButtonBit(ibDecision), 0u) << "the held key does not act at once";
  EXPECT_NE(input.Held & ButtonBit(ibDecision), 0u);
}

// ---- the hero loop

TEST_F(ScripterTest, TheHeroLoopRunsForItsTargetsThenChecksForAGameOverOnTheField) {
  // The heroes have to be in the database before the game begins. Hero 9, used at the end, is left
  // out on purpose and must raise an error.
  for (int32_t id = 1; id <= 4; ++id) game_.Driver.Game.Database.LcfPlayer.GetOrCreate(id);
  game_.Begin();
  TLcfgPartyInfo& party = *game_.Save().LcfgPartyInfo;
  while (party.MemberCount > 0) party.RemoveMember(party.GetMemberId(0));
  // Added in the order 3, 1, so the expected result shows that the loop follows the party's order
  // and not the hero numbers.
  party.AddMember(3);
  party.AddMember(1);
  game_.System().SetVariable(7, 4);
  struct Case {
    std::vector<int32_t> params;
    std::vector<int32_t> heroes;
  };
  // The first parameter picks the kind of target: 0 the whole party, 1 the hero with the given
  // number, 2 the hero whose number is in the given variable, here variable 7 with 4. Other kinds,
  // such as 3, reach nobody, but the check for a game over still happens once.
  const std::vector<Case> cases{
      {{0}, {3, 1}},
      {{1, 2}, {2}},
      {{2, 7}, {4}},
      {{3, 1}, {}},
  };
  TLcfgScripter& scripter = game_.Scripter();
  for (const Case& c : cases) {
    TLcfEventScriptLine line;
    line.SetParamCount(static_cast<int32_t>(c.params.size()));
    for (size_t i = 0; i < c.params.size(); ++i) line.SetParam(static_cast<int32_t>(i), c.params[i]);
    std::vector<int32_t> seen;
    game_.Driver.FieldScene.Calls.clear();
    // In the first case the callback removes each hero it is given, yet 3 and 1 are both visited,
    // so the targets are fixed before the first call. The party is empty from then on; heroes 2
    // and 4 are reached without being members.
    scripter.ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
      seen.push_back(hero.ID);
      // A command that empties the party does not change the targets.
      if (c.params[0] == 0) party.RemoveMember(hero.ID);
    });
    EXPECT_EQ(seen, c.heroes) << c.params[0];
    EXPECT_EQ(game_.Driver.FieldScene.Calls, std::vector<std::string>{"CheckGameOver"});
  }
  // Nothing runs for an empty party; off the field no check.
  game_.System().SceneState = ssBattle;
  game_.Driver.FieldScene.Calls.clear();
  TLcfEventScriptLine all;
  int32_t runs = 0;
  scripter.ForEachTargetHero(all, [&](TLcfgPlayerItem&) { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(game_.Driver.FieldScene.Calls.empty());
  TLcfEventScriptLine missing;
  missing.SetParamCount(2);
  missing.SetParam(0, 1);
  missing.SetParam(1, 9);
  EXPECT_THROW(scripter.ForEachTargetHero(missing, [](TLcfgPlayerItem&) {}), Exception);
}

// ---- the foreground update

TEST_F(ScripterTest, TheForegroundInterpreterRunsOnlyWhileEnemiesMayAct) {
  // The battle scene decides whether the interpreter may move at all. While it says no, not even a
  // command that needs no wait is executed.
  game_.Begin();
  test::FakeBattleScene battle;
  battle.MayAct = false;
  game_.Save().Hooks.BattleScene = &battle;
  TLcfgScriptData& frame = game_.Push("22410");
  game_.Scripter().Update();
  EXPECT_EQ(frame.Index, 0);
  battle.MayAct = true;
  game_.Scripter().Update();
  EXPECT_FALSE(game_.Scripter().IsRunning());
}

// Each update takes one frame off the wait and does nothing else. With 2 set, the first two
// updates leave the index at 0 and the third runs the script.
TEST_F(ScripterTest, AWaitTakesItsFramesBeforeAnyCommand) {
  game_.Begin();
  TLcfgScriptData& frame = game_.Push("22410");
  game_.Scripter().WaitFrames = 2;
  game_.Scripter().Update();
  game_.Scripter().Update();
  EXPECT_EQ(frame.Index, 0);
  game_.Scripter().Update();
  EXPECT_FALSE(game_.Scripter().IsRunning());
}

// The first half shows that the key does nothing outside test play; the open box holds both frames
// in place meanwhile. The box and the party's forced route stay set for the second half, which
// expects both to be ended along with the top frame.
TEST_F(ScripterTest, F10InTestPlayEndsTheTopScript) {
  game_.Begin();
  TLcfgScripter& scripter = game_.Scripter();
  game_.Push(CheapLines(3));
  TLcfgScriptData& top = game_.Push(CheapLines(3));
  game_.Window().SetupMessage();
  test::GiveRoute(*game_.Save().LcfgParty, "R R R", 8);
  game_.Driver.Fake.Keys.SetKey(VK_F10, true);
  scripter.Update();
  EXPECT_EQ(top.Index, 0);
  EXPECT_EQ(scripter.CallStack.Count(), 2) << "not outside test play";

  scripter.Initialize();
  game_.Push(CheapLines(3));
  game_.Push(CheapLines(3));
  game_.Save().Hooks.TestPlay = true;
  scripter.Update();
  EXPECT_EQ(scripter.CallStack.Count(), 1);
  // The update that ends a script by the key runs no command of the frame below, so that frame is
  // still at its first line.
  EXPECT_EQ(scripter.TopFrame().Index, 0);
  EXPECT_EQ(game_.Window().State, TState::Closing);
  EXPECT_EQ(game_.Save().LcfgParty->ForcedRouteActive, 0);
  game_.Driver.Fake.Keys.SetKey(VK_F10, false);
  // The closing box does not hold the foreground interpreter, so with the key released the
  // remaining frame runs to its end.
  scripter.Update();
  EXPECT_FALSE(scripter.IsRunning());
}

TEST_F(ScripterTest, ThePoolFillsABoxOfFourLinesAPageAtATime) {
  struct Case {
    const char* name;
    std::vector<std::string> pool;
    std::vector<std::string> box;
    int32_t left;
    bool opened;
  };
  // An empty line that ends a page is taken from the pool with it: from a, empty, b only b is
  // left. Five lines fill the box with four and leave one. If nothing but empty lines was found,
  // the box is closed and there is no message to wait for.
  const std::vector<Case> cases{
      {"five lines", {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d"}, 1, true},
      {"an empty line ends the page", {"a", "", "b"}, {"a"}, 1, true},
      {"empty lines before the first are dropped", {"", "", "a", "b"}, {"a", "b"}, 0, true},
      {"only empty lines", {"", ""}, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    game.Begin();
    for (const std::string& line : c.pool) game.Save().Services.MessagePool.Add(line);
    game.System().MessageFromEvent = 1;
    game.Scripter().Update();
    EXPECT_EQ(game.Window().Lines, c.box);
    EXPECT_EQ(game.Save().Services.MessagePool.Count(), c.left);
    EXPECT_EQ(game.System().MessageFromEvent, 0);
    EXPECT_EQ(game.Window().Calls.back(), c.opened ? "SetupMessage" : "Close");
    EXPECT_EQ(game.Scripter().WaitMessage, c.opened ? 1 : 0);
  }
}

// Taking lines while a box is open would replace text the player has not yet read, so the pool
// stays untouched until the box has been told to close.
TEST_F(ScripterTest, ThePoolWaitsForAnOpenBoxToClose) {
  game_.Begin();
  game_.Save().Services.MessagePool.Add("next");
  game_.Window().SetupMessage();
  game_.Window().State = TState::Open;
  game_.Scripter().Update();
  EXPECT_EQ(game_.Save().Services.MessagePool.Count(), 1);
  game_.Window().Close();
  game_.Scripter().Update();
  EXPECT_EQ(game_.Window().Lines, std::vector<std::string>{"next"});
}

TEST_F(ScripterTest, TheForegroundInterpreterHoldsWhileTheBoxIsUpOrThePartyBoardsOrLeavesAVehicle) {
  struct Case {
    const char* name;
    TState box;
    uint8_t boarding;
    uint8_t disembarking;
    bool runs;
  };
  // A closing box lets the interpreter go on; opening and open ones do not. Boarding and
  // disembarking each hold it even with the box hidden.
  const std::vector<Case> cases{
      {"box opening", TState::Opening, 0, 0, false}, {"box open", TState::Open, 0, 0, false},
      {"box closing", TState::Closing, 0, 0, true},  {"boarding", TState::Hidden, 1, 0, false},
      {"disembarking", TState::Hidden, 0, 1, false}, {"nothing", TState::Hidden, 0, 0, true},
  };
  game_.Begin();
  TLcfgParty& party = *game_.Save().LcfgParty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_.Scripter().Initialize();
    game_.Push("22410\n22410");
    game_.Window().State = c.box;
    party.BoardingPending = c.boarding;
    party.Disembarking = c.disembarking;
    game_.Scripter().Update();
    EXPECT_EQ(game_.Scripter().IsRunning(), !c.runs);
  }
}

// ---- the parallel update

TEST_F(ScripterTest, AParallelScriptOfOneLineRunsOncePerFrame) {
  // The time count goes up by one for each command here, which makes it a counter of commands: the
  // line and the end line give 2. A second pass within the same update would give more. The
  // restart keeps the count, so the next update brings it to 4.
  game_.Begin();
  TLcfgRegularScripter scripter(game_.Save());
  scripter.Start(0, ScriptText("22410"));
  scripter.MeasureTime = 1;
  scripter.Update();
  EXPECT_EQ(scripter.TimeCount, 2) << "its line and the end line, once";
  EXPECT_EQ(scripter.TopFrame().Index, 0);
  scripter.Update();
  EXPECT_EQ(scripter.TimeCount, 4);
}

// The reasons to stop are looked at after a command and not before it, so an inactive event or a
// changed scene still lets one command through and the index ends at 1. Without such a reason the
// update makes one whole pass and returns to index 0.
TEST_F(ScripterTest, AParallelScriptStopsWhenItsEventIsNoLongerActiveOrItsMessageIsUp) {
  game_.Draw({"1"});
  SetScript(game_.Page(1), CheapLines(5));
  game_.Begin();
  TLcfgRegularScripter scripter(game_.Save());
  scripter.Start(1, game_.Event(1).Page->Lines);
  scripter.Update();
  EXPECT_EQ(scripter.TopFrame().Index, 0) << "a whole pass";
  game_.Event(1).Active = 0;
  scripter.Update();
  EXPECT_EQ(scripter.TopFrame().Index, 1) << "one command, then the inactive event stops it";

  game_.Event(1).Active = 1;
  scripter.WaitMessage = 1;
  game_.Window().State = TState::Closing;
  scripter.Update();
  EXPECT_EQ(scripter.TopFrame().Index, 1);
  game_.Window().State = TState::Hidden;
  scripter.Update();
  EXPECT_EQ(scripter.WaitMessage, 0);
  EXPECT_EQ(scripter.TopFrame().Index, 0);

  game_.System().SceneState = ssMenu;
  scripter.Update();
  EXPECT_EQ(scripter.TopFrame().Index, 1) << "a scene change stops it";
}

}  // namespace
}  // namespace kestrel
