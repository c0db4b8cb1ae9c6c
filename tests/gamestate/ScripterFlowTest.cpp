// The message commands and the commands that steer a script, each group as a table of scripts run
// frame by frame in the foreground interpreter with a fake message box.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Scripter.h"
#include "sound/Cantor.h"
#include "tests/gamestate/CommandTableFixture.h"
#include "tests/support/OfflineCantor.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::RunRows;
using test::TCommandGame;
using test::TScriptRow;
using TState = test::TFakeMessageWindow::TState;

// The box opens in 8 frames and closes by itself on the next (the fake's timing): a message put up
// on frame 1 starts to close on frame 10.
constexpr int32_t kFirstCloseFrame = 10;

// ---- messages

TEST(ScripterFlowTest, Messages) {
  // Two choices whose cases set variable 1 to 1 or 2.
  const std::string kYesNo =
      "ShowChoices 0\n20140 \"Yes\" 0\n  ControlVariables 0 1 1 0 0 1\n20140 \"No\" 1\n"
      "  ControlVariables 0 1 1 0 0 2\n20141";
  // The expected window calls follow from counting lines against the four that a box holds. Three
  // message lines and two choices make five, so a second SetupMessage comes after the first Close;
  // two and two make four and share one box. ControlVariables 0 1 1 0 0 1 sets variable 1 to 1, so
  // a script that ends with it shows that the interpreter got past the box. A row that needs a
  // second box answered runs one frame longer than kFirstCloseFrame.
  std::vector<TScriptRow> rows = {
      {.Name = "continuation lines join their message and a fifth line is dropped",
       .Script = R"(ShowMessage "One"
                    20110 "Two"
                    20110 "Three"
                    20110 "Four"
                    20110 "Five"
                    ControlVariables 0 1 1 0 0 1)",
       .Frames = kFirstCloseFrame,
       .Expected = {.Variables = {{1, 1}},
                    .Shown = {{"One", "Two", "Three", "Four"}},
                    .WindowCalls = {{"SetupMessage", "Close"}},
                    .Running = false},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.System().MessageFromEvent, 1); }},
      {.Name = "three lines and two choices: the choices open a box of their own after the first closes",
       .Script = "ShowMessage \"A\"\n20110 \"B\"\n20110 \"C\"\n" + kYesNo,
       // The first answer closes the message's box, the second is the choice.
       .Setup = [](TCommandGame& g) { g.Window().Answers = {0, 1}; },
       .Frames = kFirstCloseFrame + 1,
       .Expected = {.Variables = {{1, 2}},
                    .Shown = {{"A", "B", "C", "  Yes", "  No"}},
                    .WindowCalls = {{"SetupMessage", "Close", "SetupMessage", "Close"}},
                    .Running = false}},
      {.Name = "two lines and two choices share the box",
       .Script = "ShowMessage \"A\"\n20110 \"B\"\n" + kYesNo,
       .Setup = [](TCommandGame& g) { g.Window().Answers = {0}; },
       .Frames = kFirstCloseFrame,
       .Expected = {.Variables = {{1, 1}},
                    .Shown = {{"A", "B", "  Yes", "  No"}},
                    .WindowCalls = {{"SetupMessage", "Close"}},
                    .Running = false}},
      {.Name = "the cancel case of setting 5 is not counted: one line and three choices share the box",
       .Script = R"(ShowMessage "Pick"
                    ShowChoices 5
                    20140 "A" 0
                      ControlVariables 0 1 1 0 0 1
                    20140 "B" 1
                      ControlVariables 0 1 1 0 0 2
                    20140 "C" 2
                      ControlVariables 0 1 1 0 0 3
                    20140 "" 4
                      ControlVariables 0 1 1 0 0 5
                    20141)",
       .Setup = [](TCommandGame& g) { g.Window().Answers = {4}; },
       .Frames = kFirstCloseFrame,
       .Expected = {.Variables = {{1, 5}},
                    .Shown = {{"Pick", "  A", "  B", "  C"}},
                    .WindowCalls = {{"SetupMessage", "Close"}},
                    .Running = false},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Window().CancelChoice, 5); }},
      {.Name = "four choices and a cancel case count four: after a line they take a box of their own",
       .Script = R"(ShowMessage "Pick"
                    ShowChoices 5
                    20140 "A" 0
                    20140 "B" 1
                    20140 "C" 2
                    20140 "D" 3
                    20140 "" 4
                    20141)",
       .Frames = kFirstCloseFrame,
       .Expected = {.Shown = {{"Pick", "  A", "  B", "  C", "  D"}},
                    .WindowCalls = {{"SetupMessage", "Close", "SetupMessage"}},
                    .Running = true}},
      {.Name = "a number input joins a message of fewer than four lines, its digits held to 9",
       .Script = R"(ShowMessage "How many?"
                    InputNumber 12 7
                    ControlVariables 0 1 1 0 0 1)",
       .Frames = kFirstCloseFrame + 5,
       .Expected = {.Variables = {{1, 0}}, .WindowCalls = {{"SetupMessage"}}, .Running = true},
       .Check =
           [](TCommandGame& g) {
             // The script asks for 12 digits and the window gets 9. No answer is queued for the
             // input, so the script still waits five frames after the first possible close, and
             // variable 1 stays 0 because its line is not reached.
             EXPECT_EQ(g.Window().NumberDigits, 9);
             // The 7 in the command is the number of a variable, not a starting value.
             EXPECT_EQ(g.Window().NumberVariable, 7);
           }},
      {.Name = "after four lines a number input takes a box of its own, at least one digit",
       .Script = R"(ShowMessage "1"
                    20110 "2"
                    20110 "3"
                    20110 "4"
                    InputNumber 0 7)",
       .Frames = kFirstCloseFrame,
       .Expected = {.WindowCalls = {{"SetupMessage", "Close", "SetupMessage"}}, .Running = true},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Window().NumberDigits, 1); }},
      {.Name = "two messages in a row share one box without opening it again",
       .Script = "ShowMessage \"A\"\nShowMessage \"B\"",
       .Frames = kFirstCloseFrame,
       .Expected = {.WindowCalls = {{"SetupMessage", "Close", "SetupMessage"}}},
       .Check =
           [](TCommandGame& g) {
             // Frame 10 is where the first message starts to close. The second SetupMessage comes
             // in that same frame, so the box is back to fully open and does not run through its
             // opening frames again.
             EXPECT_EQ(g.Window().State, TState::Open);
             // The second message replaces the text of the first instead of being added below it.
             EXPECT_EQ(g.Window().Lines, std::vector<std::string>{"B"});
           }},
      {.Name = "message options and the face",
       .Script = "SetMessageOptions 1 0 0 1\nSetMessageFace \"Faces\" 5 1 1",
       .Check =
           [](TCommandGame& g) {
             // The four parameters 1 0 0 1 are expected in these four fields in the same order,
             // and the face parameters 5 1 1 in index, side and mirroring.
             const TLcfgSystem& s = g.System();
             EXPECT_EQ(s.MessageTransparent, 1);
             EXPECT_EQ(s.MessagePosition, 0);
             EXPECT_EQ(s.MessageAutoMove, 0);
             EXPECT_EQ(s.EventsMoveDuringMessage, 1);
             EXPECT_EQ(s.FaceName, "Faces");
             EXPECT_EQ(s.FaceIndex, 5);
             EXPECT_EQ(s.FaceRight, 1);
             EXPECT_EQ(s.FaceMirrored, 1);
             // The name alone would not show that the picture was read, so the first pixel of the
             // sheet is compared with the ink colour of the test face.
             EXPECT_EQ(s.FaceSheet.GetScanLine(0)[0], test::kFaceInk) << "the face was loaded";
           },
       .EventId = 0},
      {.Name = "an empty face name removes the face",
       .Script = "SetMessageFace \"Faces\" 0 0 0\nSetMessageFace \"\" 0 0 0",
       .Check =
           [](TCommandGame& g) {
             // The script first sets a real face and then an empty name, so this checks the
             // removal of a face that was there. Both the name and the pixels have to go; a sheet
             // left filled would keep the old ink at its first pixel.
             EXPECT_EQ(g.System().FaceName, "");
             EXPECT_EQ(g.System().FaceSheet.GetScanLine(0)[0], 0);
           },
       .EventId = 0},
  };
  // Each answer lands in its case; 4 is the cancel case.
  static constexpr std::array<const char*, 5> kAnswers = {"choice 0", "choice 1", "choice 2", "choice 3", "cancel"};
  // One row for each possible answer. Answer n has to run the case numbered n, which sets variable
  // 1 to n + 1; answer 4 reaches the case with the empty text and gives 5. If a case ran on into
  // the next one, a later line would overwrite the value. Variable 2 shows that the script goes on
  // after 20141.
  for (int32_t answer = 0; answer < 5; ++answer) {
    // The Setup lambda takes the answer by value because the rows are run after this loop has
    // ended, when the loop variable no longer exists.
    rows.push_back({.Name = kAnswers[static_cast<size_t>(answer)],
                    .Script = R"(ShowChoices 5
                                 20140 "A" 0
                                   ControlVariables 0 1 1 0 0 1
                                 20140 "B" 1
                                   ControlVariables 0 1 1 0 0 2
                                 20140 "C" 2
                                   ControlVariables 0 1 1 0 0 3
                                 20140 "D" 3
                                   ControlVariables 0 1 1 0 0 4
                                 20140 "" 4
                                   ControlVariables 0 1 1 0 0 5
                                 20141
                                 ControlVariables 0 2 2 0 0 1)",
                    .Setup = [answer](TCommandGame& g) { g.Window().Answers = {answer}; },
                    .Frames = kFirstCloseFrame,
                    .Expected = {.Variables = {{1, answer + 1}, {2, 1}}, .Running = false}});
  }
  RunRows(rows);
}

// Looking for the cases and the end of a choice means reading ahead through the frame's lines.
// Here the frame ends right on the case line, with neither 20141 nor an end line behind it, so the
// search has to stop at the line count instead of reading past the list.
TEST(ScripterFlowTest, ChoiceScansStopAtTheLastLineOfAFrameWithoutItsEndLine) {
  TCommandGame game;
  game.Begin();
  const TLcfEventScriptList text = test::ScriptText("ShowMessage \"A\"\nShowChoices 0\n20140 \"Yes\" 0");
  TLcfEventScriptList lines;
  // Copies the lines except the last one, which is the end line that ScriptText puts after the
  // script. The bound is i + 1 < Count, so the case line becomes the last line of the copy.
  for (int32_t i = 0; i + 1 < text.Count(); ++i) lines.Add(*text.Lines(i));
  // The list is pushed directly, because the driver's Push takes text and sends it through
  // ScriptText, which would bring the end line back.
  game.Scripter().PushFrame(lines, 1);
  game.Window().Answers = {0};
  // The message starts to close on frame 10; the extra frame lets the interpreter go on from the
  // choice and find the end of the frame.
  game.Game.Driver.RunFrames(kFirstCloseFrame + 1);
  // One message line and one choice are two lines, so they share a box, and the case without an
  // end is still offered as a choice.
  EXPECT_EQ(game.Window().Shown, (std::vector<std::string>{"A", "  Yes"}));
  EXPECT_FALSE(game.Scripter().IsRunning()) << "the frame ends past its last line";
}

// ---- conditional branches

struct TConditionRow {
  const char* Condition;  // the branch line's text and parameters
  // Decides the expected value of variable 1: 1 when the branch's own lines run, 2 when the lines
  // after 22010 run.
  bool Holds;
  // Copied to StartedByAction of the script's frame. Only condition 8 is tested with it set, once
  // with and once without.
  bool ByAction = false;
};

// Each condition is placed in the same script with an else part, and the same state is set up for
// each of them, so that a true row and its false neighbour differ in the parameters alone.
// Variable 2 is set after 22011 and shows that the script goes on behind the branch whichever side
// ran.
TEST(ScripterFlowTest, ConditionalBranches) {
  // The first number picks the kind of condition and the rest are its parameters. For a variable,
  // "1 3 1 4 4" compares variable 3 with variable 4, because the third number is 1, using operator
  // 4, less than: 7 < 8 holds. With a third number of 0 the fourth is a plain value, so "1 3 0 6
  // 5" asks whether 7 differs from 6. For timers and gold the last number is 0 for at least and 1
  // for at most. An operator or a kind that is not known counts as false, so the else part runs.
  const std::vector<TConditionRow> conditions = {
      // Switch 5 on, 6 off.
      {"0 5 0", true}, {"0 5 1", false}, {"0 6 1", true}, {"0 6 0", false},
      // Variable 3 is 7, variable 4 is 8; operators 0-5, then one no operator is.
      {"1 3 0 7 0", true}, {"1 3 0 7 1", true}, {"1 3 0 7 2", true}, {"1 3 0 7 3", false},
      {"1 3 0 7 4", false}, {"1 3 0 7 5", false}, {"1 3 0 6 5", true}, {"1 3 0 7 9", false},
      {"1 3 1 4 4", true}, {"1 3 1 4 3", false},
      // Timer 1 at 10 seconds, timer 2 at 4.
      {"2 10 0", true}, {"2 11 0", false}, {"2 10 1", true}, {"2 9 1", false},
      {"10 4 0", true}, {"10 5 0", false}, {"10 4 1", true}, {"10 3 1", false},
      // 500 gold.
      {"3 500 0", true}, {"3 501 0", false}, {"3 500 1", true}, {"3 499 1", false},
      // Two potions held; the sword only equipped, by Alex; no helmet.
      {"4 3 0", true}, {"4 1 0", true}, {"4 2 0", false}, {"4 2 1", true}, {"4 3 1", false},
      // Alex (level 3, 21 HP, skill 1, the sword, condition 1) is a member, Dane is not.
      {"5 1 0", true}, {"5 4 0", false}, {"\"Alex\" 5 1 1", true}, {"\"alex\" 5 1 1", false},
      {"5 1 2 3", true}, {"5 1 2 4", false}, {"5 1 3 21", true}, {"5 1 3 22", false},
      {"5 1 4 1", true}, {"5 2 4 1", false}, {"5 1 5 1", true}, {"5 2 5 1", false},
      {"5 1 6 1", true}, {"5 2 6 1", false}, {"5 1 7 0", false},
      // The party faces left, event 1 (this event) up, event 2 down, the boat left.
      {"6 10001 3", true}, {"6 10001 1", false}, {"6 10005 0", true}, {"6 10005 2", false},
      {"6 2 2", true}, {"6 10001 7", false}, {"6 10002 3", true}, {"6 10002 0", false},
      // The party rides the ship.
      {"7 1", true}, {"7 0", false}, {"7 2", false},
      {"8", true, true}, {"8", false},
      // No music has played through.
      {"9", false},
      {"11 1 1", false}, {"-1", false},
  };
  std::vector<TScriptRow> rows;
  for (const TConditionRow& c : conditions) {
    // Condition 8 appears twice with the same text, so the suffix keeps the two row names apart.
    rows.push_back({.Name = std::string(c.Condition) + (c.ByAction ? " started by action" : ""),
                    .Script = std::string("ConditionalBranch ") + c.Condition + R"(
                                 ControlVariables 0 1 1 0 0 1
                               22010
                                 ControlVariables 0 1 1 0 0 2
                               22011
                               ControlVariables 0 2 2 0 0 1)",
                    .Setup =
                        [byAction = c.ByAction](TCommandGame& g) {
                          TLcfgSystem& s = g.System();
                          s.SetSwitch(5, 1);
                          s.SetVariable(3, 7);
                          s.SetVariable(4, 8);
                          // Timers are counted from 0 here, while the conditions use kind 2 for
                          // the first and kind 10 for the second. They get different values, 10
                          // and 4, so that a mix-up of the two would fail.
                          g.Party().SetTimer(0, 10);
                          g.Party().SetTimer(1, 4);
                          g.Party().Gold = 500;
                          g.Party().AddItem(test::kPotion, 2);
                          TLcfgPlayerItem& alex = g.Hero(test::kAlex);
                          // The sword goes into the equipment slot and not into the party's items.
                          // "4 1 0" therefore holds only if worn equipment counts as held, and "5
                          // 1 5 1" asks the same of Alex alone.
                          alex.SetEquipmentSlot(0, test::kSword);
                          alex.LearnSkill(1);
                          alex.SetCondition(1, 1);
                          // Event 1 is the event the script runs as, so both its own number and
                          // 10005 would lead to it; event 2 faces the other way, so taking the
                          // wrong event gives the wrong answer.
                          g.Event(1).Facing = drUp;
                          g.Event(2).Facing = drDown;
                          // The stored kind is one higher than the number in the condition: 2 here
                          // has to match "7 1", and "7 2" must not hold.
                          g.Save().LcfgParty->VehicleKind = 2;
                          // The flag belongs to a script frame and not to the interpreter, so
                          // Setup relies on the row's script already being on top of the stack.
                          g.Scripter().TopFrame().StartedByAction = byAction ? 1 : 0;
                        },
                    .Expected = {.Variables = {{1, c.Holds ? 1 : 2}, {2, 1}}, .Running = false}});
  }
  RunRows(rows);
}

// A MIDI song of one beat (960 ticks at 480 a quarter note).
std::vector<uint8_t> ShortSong() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,                    // format 0, 480 a beat
          'M', 'T', 'r', 'k', 0, 0, 0, 14, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,  // a note
          0x83, 0x60, 0xFF, 0x2F, 0x00};                                                  // the end
}

// Condition 9 takes its answer from the sound side and not from the game state, so the test plays
// a real file through an offline sound output whose clock it moves itself. The sound object comes
// first, then the init, then the music; the calls that follow rely on that order.
TEST(ScripterFlowTest, TheMusicConditionAsksTheSoundFacade) {
  test::TOfflineCantor sound;
  // Init and play report success as -1, so a check for a nonzero result would not be enough to
  // show that they worked.
  ASSERT_EQ(CantorInitMidi(), -1);
  test::TempDir dir;
  // CantorPlayMusic takes a path, so the song has to exist as a file. The folder object is
  // declared at test level and stays alive through both passes below.
  const std::string song = dir.Write("song.mid", ShortSong()).string();
  ASSERT_EQ(CantorPlayMusic(song.c_str()), -1);

  const std::string script = R"(ConditionalBranch 9
                                  ControlVariables 0 1 1 0 0 1
                                22010
                                  ControlVariables 0 1 1 0 0 2
                                22011)";
  // The order of the two passes matters. The song is started once, before the loop, and the clock
  // only moves forward, so the pass that needs it unfinished has to come first.
  for (const bool playedThrough : {false, true}) {
    SCOPED_TRACE(playedThrough);
    // Long enough for the short song to reach its end and start over.
    if (playedThrough) sound.Clock.Advance(2000);
    // Confirms the state of the music before the script runs, so that a failure here points to the
    // sound side and a later one to the condition.
    ASSERT_EQ(CantorGetMusicLooping() != 0, playedThrough);
    // A new game for each pass, so that variable 1 does not carry the result of the first pass
    // into the second.
    TCommandGame game;
    game.Run({.Name = "music", .Script = script, .Expected = {.Variables = {{1, playedThrough ? 1 : 2}}}});
  }
}

// ---- flow

TEST(ScripterFlowTest, LabelsLoopsCallsAndComments) {
  // An operation number of 1 in ControlVariables adds instead of setting, so a total tells how
  // often a line ran. In the nested loops the inner one adds to variable 3 twice per pass, because
  // variable 2 is set back to 0 afterwards, and the outer one is left when variable 1 reaches 3: 3
  // passes of 2 make 6. In the label row a skipped 10 leaves 1 + 100 = 101. Variable 5 stands
  // behind the outer loop and shows that a break left it.
  RunRows({
      {.Name = "a jump goes on after its label",
       .Script = R"(ControlVariables 0 1 1 1 0 1
                    JumpToLabel 2
                    ControlVariables 0 1 1 1 0 10
                    Label 2
                    ControlVariables 0 1 1 1 0 100)",
       .Expected = {.Variables = {{1, 101}}}},
      {.Name = "a jump back to a label repeats the lines",
       .Script = R"(Label 1
                    ControlVariables 0 1 1 1 0 1
                    ConditionalBranch 1 1 0 3 4
                      JumpToLabel 1
                    22011)",
       .Expected = {.Variables = {{1, 3}}, .Running = false}},
      {.Name = "a jump to a label no line carries does nothing",
       .Script = "JumpToLabel 7\nControlVariables 0 1 1 1 0 1",
       .Expected = {.Variables = {{1, 1}}, .Running = false}},
      {.Name = "nested loops, each left by a break inside a branch",
       .Script = R"(Loop
                      ControlVariables 0 1 1 1 0 1
                      Loop
                        ControlVariables 0 3 3 1 0 1
                        ControlVariables 0 2 2 1 0 1
                        ConditionalBranch 1 2 0 2 1
                          BreakLoop
                        22011
                      EndLoop
                      ControlVariables 0 2 2 0 0 0
                      ConditionalBranch 1 1 0 3 1
                        BreakLoop
                      22011
                    EndLoop
                    ControlVariables 0 5 5 0 0 1)",
       .Expected = {.Variables = {{1, 3}, {3, 6}, {5, 1}}, .Running = false}},
      {.Name = "a break before an inner loop leaves the outer loop",
       .Script = R"(Loop
                      ControlVariables 0 1 1 1 0 1
                      ConditionalBranch 1 1 0 2 1
                        BreakLoop
                      22011
                      Loop
                        ControlVariables 0 3 3 1 0 1
                        BreakLoop
                      EndLoop
                    EndLoop
                    ControlVariables 0 5 5 0 0 1)",
       .Expected = {.Variables = {{1, 2}, {3, 1}, {5, 1}}, .Running = false}},
      {.Name = "a break after an inner loop leaves the outer loop",
       .Script = R"(Loop
                      Loop
                        ControlVariables 0 3 3 1 0 1
                        BreakLoop
                      EndLoop
                      ControlVariables 0 1 1 1 0 1
                      BreakLoop
                      ControlVariables 0 4 4 1 0 1
                    EndLoop
                    ControlVariables 0 5 5 0 0 1)",
       .Expected = {.Variables = {{1, 1}, {3, 1}, {4, 0}, {5, 1}}, .Running = false}},
      {.Name = "a break outside any loop ends the frame",
       .Script = "ControlVariables 0 1 1 0 0 1\nBreakLoop\nControlVariables 0 1 1 0 0 2",
       .Expected = {.Variables = {{1, 1}}, .Running = false}},
      {.Name = "a false branch without an else passes its lines",
       .Script = R"(ConditionalBranch 0 5 0
                      ControlVariables 0 1 1 0 0 1
                    22011
                    ControlVariables 0 2 2 0 0 1)",
       .Expected = {.Variables = {{1, 0}, {2, 1}}}},
      {.Name = "branches inside branches keep a state per indent",
       .Script = R"(ConditionalBranch 0 5 1
                      ConditionalBranch 0 5 0
                        ControlVariables 0 1 1 0 0 1
                      22010
                        ControlVariables 0 1 1 0 0 2
                      22011
                    22010
                      ControlVariables 0 1 1 0 0 3
                    22011)",
       .Expected = {.Variables = {{1, 2}}}},
      {.Name = "erasing the event goes on with the script",
       .Script = "EraseEvent\nControlVariables 0 1 1 0 0 1",
       .Expected = {.Variables = {{1, 1}}, .Running = false},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Event(1).Active, 0); }},
      {.Name = "a common event erases nothing",
       .Script = "EraseEvent",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Event(1).Active, 1); },
       .EventId = 0},
      {.Name = "common events called both ways",
       .Script = "CallEvent 0 1\nCallCommonEvent 2",
       .Expected = {.Variables = {{10, 1}, {11, 1}}, .Running = false}},
      {.Name = "a page of another event runs as that event",
       .Script = "CallEvent 1 2 1",
       .Expected = {.Variables = {{13, 2}}}},
      {.Name = "10005 calls a page of this event",
       .Script = "CallEvent 1 10005 1",
       .Expected = {.Variables = {{12, 1}}}},
      {.Name = "the event and the page from variables",
       .Script = "CallEvent 2 20 21",
       .Setup =
           [](TCommandGame& g) {
             // The 2 after CallEvent means that the next two numbers are variables. With 2 in
             // variable 20 and 1 in variable 21 the call becomes event 2, page 1, so the result is
             // the same as for "CallEvent 1 2 1".
             g.System().SetVariable(20, 2);
             g.System().SetVariable(21, 1);
           },
       .Expected = {.Variables = {{13, 2}}}},
      {.Name = "calls nest 1001 frames deep",
       .Script = "CallCommonEvent 3",
       .Setup = [](TCommandGame& g) { g.System().SetVariable(2, 1000); },
       .Expected = {.Variables = {{1, 1000}}, .Running = false}},
      {.Name = "a comment and its continuation lines",
       .Script = "Comment \"Note\"\n22410 \"more\"\n22410 \"more\"\nControlVariables 0 1 1 0 0 1",
       .Expected = {.Variables = {{1, 1}}, .Running = false}},
  });
}

// Runs a single command by hand instead of whole frames, because the point is how far one command
// moves the frame and not what the script leaves behind.
TEST(ScripterFlowTest, ACommentPassesItsContinuationLinesAsOneCommand) {
  TCommandGame game;
  game.Begin();
  TLcfgScriptData& frame = game.Game.Push("Comment \"Note\"\n22410 \"a\"\n22410 \"b\"\n22410 \"c\"\nLabel 1");
  ASSERT_TRUE(game.Scripter().ExecuteCommand());
  EXPECT_EQ(frame.Index, 4);
}

// The counterpart of the row where an erased event's script goes on in the foreground interpreter:
// a script that runs in parallel belongs to its event and has to end together with it.
TEST(ScripterFlowTest, ErasingAParallelEventStopsItsScript) {
  TCommandGame game;
  // The page has to be filled before Begin, which writes the game to its folder and loads it from
  // there.
  TLcfEventPageItem& page = game.Game.Page(2);
  page.Trigger = 4;
  test::SetScript(page, "ControlVariables 0 1 1 1 0 1\nEraseEvent\nControlVariables 0 2 2 1 0 1");
  game.Begin();
  // More frames than one pass needs, so that a script that started over after the erasure would
  // show.
  game.Game.Driver.RunFrames(3);
  // The line adds 1 instead of setting 1, so a second run would give 2.
  EXPECT_EQ(game.System().GetVariable(1), 1);
  EXPECT_EQ(game.System().GetVariable(2), 0) << "the script stops with its event";
  EXPECT_EQ(game.Event(2).Active, 0);
}

// A lookup that fails has to end in its own message. The rows ask for a missing hero, event, page
// and common event, and the common event is asked for through both commands, which have to give
// the same message.
TEST(ScripterFlowTest, LookupsOfCallsAndConditionsRaiseTheirMessages) {
  struct TErrorRow {
    const char* Script;
    // The event the script runs as; 0 stands for none, as for a common event. That is why
    // "CallEvent 1 10005 1" fails with 0 here, while with event 1 the same line calls a page of
    // that event.
    int32_t EventId;
    const char* Message;
  };
  const std::vector<TErrorRow> rows = {
      {"ConditionalBranch 5 9 0", 1, "Event script referenced a hero that does not exist."},
      {"CallEvent 1 10005 1", 0, "Event script referenced an event that does not exist."},
      {"CallEvent 1 9 1", 1, "Event script referenced an event that does not exist."},
      {"CallEvent 1 2 7", 1, "Event script referenced an event page that does not exist."},
      {"CallEvent 0 9", 1, "Event script referenced a common event that does not exist."},
      {"CallCommonEvent 9", 1, "Event script referenced a common event that does not exist."},
  };
  for (const TErrorRow& row : rows) {
    // A new game for each row, so that nothing a failed script leaves on the stack reaches the
    // next one.
    TCommandGame game;
    EXPECT_EQ(game.ErrorOf({.Name = row.Script, .Script = row.Script, .EventId = row.EventId}), row.Message)
        << row.Script;
  }
  TCommandGame game;
  // One step past the accepted depth: 1000 in variable 2 gives 1001 frames and runs to its end in
  // the flow table, and 1001 asks for a frame more and has to raise the overflow. The two rows
  // together fix the limit from both sides, so a change of the limit has to change both.
  EXPECT_EQ(game.ErrorOf({.Name = "1002 frames",
                          .Script = "CallCommonEvent 3",
                          .Setup = [](TCommandGame& g) { g.System().SetVariable(2, 1001); }}),
            "Event call stack overflow.");
}

}  // namespace
}  // namespace kestrel
