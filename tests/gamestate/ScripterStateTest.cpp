// The interpreter's saved state and the cells that windows and scenes answer in: what is saved loads
// back whole, odd or cut states load as something that runs, and a cell whose frame is gone writes
// nothing; a reset asked for inside a command waits until it returns, and an update asked for inside
// one returns at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "platform/VirtualKeys.h"
#include "tests/support/ScripterDriver.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Teleport.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::ChunkList;
using test::CheapLines;
using test::IntBody;
using test::Load;
using test::Saved;
using test::ScriptText;
using test::SetScript;
using TState = test::TFakeMessageWindow::TState;

// Checks the interpreter's stored form and its result cells by driving a fake game one step at a
// time. The saving tests give an interpreter frames and waits, take its bytes, load them into a
// new or running interpreter and compare or run the result. The cell tests take a cell from a
// frame, end or replace that frame, then write through the cell and look at the state bytes of
// whatever took the frame's place. The derived fixture leaves an answered inn question in the
// window, so that a field scene callback runs while a command is still being executed. Begin must
// come after map pages and scripts are set up and before frames are pushed. Two disabled tests
// write seed files from the same helpers.
class ScripterStateTest : public testing::Test {
protected:
  void Begin() { game_.Begin(); }

  // Event 1 runs page 1's parallel script of four lines until switch 1 turns page 2 on (six lines);
  // one frame has run.
  void BeginWithParallelEvent() {
    // Both pages are parallel, and their line counts tell them apart later: three cheap commands
    // and the end line make 4, five and the end line make 6.
    game_.Draw({"1"});
    for (int32_t page : {1, 2}) {
      game_.Page(1, page).Trigger = etParallel;
      SetScript(game_.Page(1, page), CheapLines(page == 1 ? 3 : 5));
    }
    game_.Page(1, 2).Condition.Flags = TLcfEventCondition::kSwitchA;
    game_.Page(1, 2).Condition.SwitchA = 1;
    Begin();
    game_.Driver.RunFrame();
  }

  // Three frames with block states and every wait of the interpreter set.
  void Fill(TLcfgBaseScripter& s) {
    // The bottom frame belongs to event 1 and has text outside ASCII, so both the event number and
    // the text conversion are exercised. The two frames above belong to no event, which is event
    // number 0.
    TLcfgScriptData& bottom = s.PushFrame(ScriptText("ShowChoices \"é?\"\nChoiceCase 0 \n  22410\n20141"), 1);
    bottom.Index = 2;
    bottom.StartedByAction = 1;
    bottom.GrowBranchStates(2);
    bottom.SetBranchState(0, 255);
    bottom.SetBranchState(1, 3);
    // The negative parameter checks that the stored form keeps the sign, and the indented line
    // that indents are stored too.
    TLcfgScriptData& middle = s.PushFrame(ScriptText("Wait 10 20\n  ControlVariables -5 7"), 0);
    middle.Index = 1;
    TLcfgScriptData& top = s.PushFrame(ScriptText(CheapLines(4)), 0);
    top.Index = 3;
    top.GrowBranchStates(5);
    // Every flag gets 1 and the numbers differ from each other, so that a field that is lost or
    // loaded into the wrong place is likely to show. Callers that want the interpreter to move on
    // must first clear the waits that need a key.
    s.WaitMessage = s.EndOnEscape = s.WaitAllMoves = s.WaitKeyInput = 1;
    s.KeyVariable = 200;
    s.AcceptDirections = s.AcceptDecision = s.AcceptCancel = s.AcceptNumbers = s.AcceptOperators = 1;
    s.AcceptShift = s.AcceptDown = s.AcceptLeft = s.AcceptRight = s.AcceptUp = 1;
    s.WaitFrames = 77;
    s.TimeVariable = 12;
    s.MeasureTime = s.WaitDecisionKey = 1;
    s.TimeCount = 5;
  }

  test::TScripterDriver game_;
};

// ---- saved state

TEST_F(ScripterStateTest, ASavedInterpreterLoadsBackAndSavesTheSameBytes) {
  Begin();
  Fill(game_.Scripter());
  const std::vector<uint8_t> bytes = Saved(game_.Scripter());

  TLcfgScripter loaded(game_.Save());
  Load(loaded, bytes);
  EXPECT_EQ(Saved(loaded), bytes);
  // Equal bytes alone would not reveal a field that saving leaves out, since it would be missing
  // from both sides. The checks from here on read single fields of the loaded frames to close that
  // gap.
  ASSERT_EQ(loaded.CallStack.Count(), 3);
  const TLcfgScriptData& bottom = loaded.CallStack.GetFrame(0);
  EXPECT_EQ(bottom.Lines, game_.Scripter().CallStack.GetFrame(0).Lines);
  // Script text is held in the game's code page, not in UTF-8, so the expected text has to be
  // converted before it is compared.
  EXPECT_EQ(bottom.Lines.Lines(0)->Text, game_.Driver.Fake.GameCodePage.FromUtf8("é?"));
  EXPECT_EQ(bottom.EventId, 1);
  EXPECT_EQ(bottom.StartedByAction, 1);
  EXPECT_EQ(bottom.BranchState(1), 3);
  EXPECT_EQ(loaded.CallStack.GetFrame(1).Lines.Lines(1)->GetParam(0), -5);
  EXPECT_EQ(loaded.TopFrame().Index, 3);
  EXPECT_EQ(loaded.TopFrame().BranchStateCount, 5);
  EXPECT_EQ(loaded.WaitFrames, 77);
  EXPECT_EQ(loaded.KeyVariable, 200);
  EXPECT_EQ(loaded.AcceptUp, 1);
  EXPECT_EQ(loaded.TimeCount, 0) << "not stored";
  EXPECT_TRUE(loaded.TopFrame().EncodedLines.empty()) << "the stored form is dropped once decoded";
}

// The variable number is stored in chunk 22 as one byte. 300 is 256 + 44, so 44 is what is written
// and what loads back.
TEST_F(ScripterStateTest, AKeyVariableKeepsOnlyItsLowByte) {
  Begin();
  game_.Push("22410");
  game_.Scripter().WaitKeyInput = 1;
  game_.Scripter().KeyVariable = 300;
  const std::vector<uint8_t> bytes = Saved(game_.Scripter());
  EXPECT_EQ(test::Chunks(bytes).at(22), std::vector<uint8_t>{44});
  TLcfgScripter loaded(game_.Save());
  Load(loaded, bytes);
  EXPECT_EQ(loaded.KeyVariable, 44);
}

// The saved state carries the party's map save count, and a load under a different count drops the
// whole state: frames, waits and the key variable alike.
TEST_F(ScripterStateTest, AnInterpreterSavedOnAnotherVersionOfTheMapComesBackEmpty) {
  Begin();
  Fill(game_.Scripter());
  const std::vector<uint8_t> bytes = Saved(game_.Scripter());
  game_.Save().LcfgParty->MapSaveCount += 1;
  TLcfgScripter loaded(game_.Save());
  // Set before the load, so that the 0 expected afterwards proves that loading clears an old wait
  // even when it rejects the stored frames.
  loaded.WaitFrames = 9;
  Load(loaded, bytes);
  EXPECT_FALSE(loaded.IsRunning());
  EXPECT_EQ(loaded.WaitFrames, 0);
  EXPECT_EQ(loaded.KeyVariable, 0);
}

// Each proper prefix of the saved bytes is loaded, from no bytes at all up to all but the last.
// Only EReadError is an accepted failure; another exception, from the load or from the ten frames
// after it, fails the test.
TEST_F(ScripterStateTest, EveryCutOfASavedInterpreterFailsAsAReadErrorOrRuns) {
  Begin();
  Fill(game_.Scripter());
  const std::vector<uint8_t> bytes = Saved(game_.Scripter());
  int32_t errors = 0;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    // The live foreground interpreter is loaded over and over, so each cut also meets whatever the
    // one before it left behind, including a load that failed halfway.
    TLcfgScripter& scripter = game_.Scripter();
    try {
      Load(scripter, part);
    } catch (const EReadError&) {
      ++errors;
      continue;
    }
    game_.Window().State = TState::Hidden;
    scripter.WaitKeyInput = scripter.WaitDecisionKey = 0;  // no key comes
    for (int frame = 0; frame < 10; ++frame) game_.Driver.RunFrame();
  }
  // Without this the loop would also pass if no cut were ever refused, and the error path would go
  // untested.
  EXPECT_GT(errors, 0);
}

// From the bottom up the stack holds a frame whose index 40 lies past its 3 lines, one without any
// lines, and one with index -3. The references are still used after later pushes, so a frame must
// keep its address while the stack grows.
TEST_F(ScripterStateTest, OddSavedFramesRunAsEndedFrames) {
  Begin();
  TLcfgScripter& scripter = game_.Scripter();
  TLcfgScriptData& past = game_.Push(CheapLines(2));
  past.Index = 40;
  TLcfgScriptData& empty = game_.Push("");
  empty.Lines.Clear();
  TLcfgScriptData& negative = game_.Push(CheapLines(2));
  negative.Index = -3;
  // The numbers 5, 9 and 17 rise from bottom to top but have gaps. Loading ignores them and counts
  // from 1, and the next pushed frame must continue with 4.
  negative.SetID(17);
  empty.SetID(9);
  past.SetID(5);
  const std::vector<uint8_t> bytes = Saved(scripter);

  TLcfgScripter loaded(game_.Save());
  Load(loaded, bytes);
  ASSERT_EQ(loaded.CallStack.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.CallStack.GetFrame(i).ID, i + 1) << "renumbered";
  EXPECT_EQ(loaded.PushFrame(ScriptText(""), 0).ID, 4);
  // Takes the extra frame off again, leaving the three odd ones. Each command after that must
  // return true and remove exactly one frame, so the count goes 2, 1, 0.
  loaded.EndScript();
  for (int32_t left = 2; left >= 0; --left) {
    EXPECT_TRUE(loaded.ExecuteCommand());
    EXPECT_EQ(loaded.CallStack.Count(), left);
  }
}

// A frame's chunk list as stored: its lines, then fields by chunk.
std::vector<uint8_t> FrameBody(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& fields) {
  std::vector<uint8_t> lines;
  ScriptText("22410").Encode(lines);
  // Chunk 1 gives the byte length of the encoded lines and chunk 2 the lines themselves. Fields
  // passed by the caller follow, so they should have higher chunk numbers to keep the list in
  // rising order.
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks{{1, IntBody(static_cast<int32_t>(lines.size()))},
                                                                {2, lines}};
  chunks.insert(chunks.end(), fields.begin(), fields.end());
  return ChunkList(chunks);
}

// An interpreter's chunk list holding count copies of a frame.
std::vector<uint8_t> StackBytes(int32_t count, const std::vector<uint8_t>& frame) {
  TMemoryStream stack;
  // The stack is stored as a count followed by a number and a body for each frame, all inside
  // chunk 1. The count here matches the frames written, so a refusal can come only from the depth.
  WriteVarInt(stack, static_cast<uint32_t>(count), false);
  for (int32_t id = 1; id <= count; ++id) {
    WriteVarInt(stack, static_cast<uint32_t>(id), false);
    stack.Write(frame.data(), frame.size());
  }
  return ChunkList({{1, stack.Bytes()}});
}

// Chunk 21 gives the count of block states and chunk 22 their bytes. The smaller of the two wins:
// a count of 4000 over 3 bytes gives 3 states, and reading index 3 then yields -1 and not a byte
// outside the block.
TEST_F(ScripterStateTest, ABlockStateCountBeyondItsBlockTakesTheBlocksLength) {
  Begin();
  TLcfgScripter loaded(game_.Save());
  Load(loaded, StackBytes(1, FrameBody({{21, IntBody(4000)}, {22, {1, 2, 3}}})));
  EXPECT_EQ(loaded.TopFrame().BranchStateCount, 3);
  EXPECT_EQ(loaded.TopFrame().BranchState(2), 3);
  EXPECT_EQ(loaded.TopFrame().BranchState(3), -1);
  // The opposite case: a count of 2 over 3 bytes keeps 2 states, so index 2 is out of range
  // although a byte for it was stored.
  Load(loaded, StackBytes(1, FrameBody({{21, IntBody(2)}, {22, {1, 2, 3}}})));
  EXPECT_EQ(loaded.TopFrame().BranchState(2), -1);
}

// 1001 is also the depth that nested calls may reach, so any stack that can be built by calls can
// be loaded again.
TEST_F(ScripterStateTest, AStackDeeperThan1001FramesIsRefused) {
  Begin();
  const std::vector<uint8_t> frame = FrameBody({});
  TLcfgScripter loaded(game_.Save());
  Load(loaded, StackBytes(1001, frame));
  EXPECT_EQ(loaded.CallStack.Count(), 1001);
  // The interpreter holds 1001 frames from the load before. After the refusal it must be empty,
  // neither keeping the old stack nor a part of the new one.
  EXPECT_THROW(Load(loaded, StackBytes(1002, frame)), EReadError);
  EXPECT_FALSE(loaded.IsRunning());
}

// ---- result cells

TEST_F(ScripterStateTest, ACellWhoseFrameEndedWritesNothing) {
  Begin();
  TLcfgScripter& scripter = game_.Scripter();
  test::TFakeMessageWindow& window = game_.Window();
  game_.Push("22410");
  TLcfgScriptData& top = game_.Push("22410");
  window.SetupMessage();
  // The window now holds the cell for the top frame's indent 0. F10 in test play ends that frame
  // during the update, while the question is still unanswered.
  window.Result = top.ResultCell(0);
  game_.Save().Hooks.TestPlay = true;
  game_.Driver.Fake.Keys.SetKey(VK_F10, true);
  scripter.Update();
  game_.Driver.Fake.Keys.SetKey(VK_F10, false);
  ASSERT_EQ(scripter.CallStack.Count(), 1);

  TLcfgScriptData& next = game_.Push("22410");  // in the ended frame's place
  // Gives the new frame a byte at the very indent the old cell names. It starts as 255, so a stray
  // write of the answer 0 would be visible.
  next.GrowBranchStates(1);
  window.State = TState::Open;
  window.Answer(0);
  EXPECT_EQ(next.BranchState(0), 255);
  EXPECT_EQ(window.Result.Read(), -1);
}

TEST_F(ScripterStateTest, ACellOfAParallelScriptWritesNothingOnceItsPageChanged) {
  BeginWithParallelEvent();
  TLcfgRegularScripter& scripter = *game_.Event(1).Scripter;
  ASSERT_TRUE(scripter.IsRunning());
  // The cell belongs to the frame that runs page 1's script. Turning switch 1 on selects page 2,
  // and the next frame starts that page's script in the same interpreter, where the old cell must
  // have no effect.
  game_.Window().Result = scripter.TopFrame().ResultCell(0);

  game_.System().SetSwitch(1, 1);
  game_.Save().RefreshEventPages();
  EXPECT_EQ(game_.Event(1).GetPageId(), 2);
  game_.Driver.RunFrame();
  ASSERT_TRUE(scripter.IsRunning());
  scripter.TopFrame().GrowBranchStates(1);
  game_.Window().Result.Write(0);
  EXPECT_EQ(scripter.TopFrame().BranchState(0), 255);
}

TEST_F(ScripterStateTest, ACellFollowsItsFramesGrowingStatesToTheRightByte) {
  Begin();
  TLcfgScriptData& frame = game_.Push("22410");
  // The cell is taken before the states grow to 4096 bytes, which may move them in memory. It
  // therefore has to find its byte through the frame and the indent at the time of the write.
  const TResultCell cell = frame.ResultCell(2);
  frame.GrowBranchStates(4096);
  cell.Write(7);
  EXPECT_EQ(frame.BranchState(2), 7);
  // Looks at both neighbours and both ends of the block: a write that landed one byte off would
  // change a 255 here.
  for (int32_t indent : {0, 1, 3, 4095}) EXPECT_EQ(frame.BranchState(indent), 255) << indent;
  frame.Initialize();
  cell.Write(1);
  EXPECT_EQ(frame.BranchState(2), -1) << "a reset frame keeps no state";
}

// The frame is saved and loaded back into the same interpreter, so its successor has the same
// lines at the same depth. Being alike is not enough: a cell taken before the load stays dead,
// reads -1 and leaves the loaded byte at 255.
TEST_F(ScripterStateTest, ACellWritesNothingIntoTheFramesOfALoadedState) {
  Begin();
  TLcfgScriptData& frame = game_.Push("22410");
  frame.GrowBranchStates(1);
  const TResultCell cell = frame.ResultCell(0);
  const std::vector<uint8_t> bytes = Saved(game_.Scripter());
  Load(game_.Scripter(), bytes);
  cell.Write(4);
  EXPECT_EQ(game_.Scripter().TopFrame().BranchState(0), 255);
  EXPECT_EQ(cell.Read(), -1);
}

// ---- commands that call out

// An inn question pending, so that the next command of any interpreter first settles the question
// and calls the field scene.
class ScripterHookTest : public ScripterStateTest {
protected:
  // The gold must cover the price of 1 that AskAtInn sets, since the tests need the stay to be
  // paid for and the rest to be called.
  void SetUpInnQuestion() {
    BeginWithParallelEvent();
    game_.Save().LcfgPartyInfo->GainGold(10);
  }

  // Call this just before the update under test. The first command that any interpreter executes
  // afterwards uses the question up, so asking earlier would let another script take it.
  void AskAtInn() {
    test::TFakeMessageWindow& window = game_.Window();
    window.PriceCheck = true;
    window.Price = 1;
    window.Result = TResultCell(stay_, 0);
  }

  // One byte of value 0, which stands for the answer to stay. The cell is built on this byte and
  // not on a frame, so the question does not depend on any frame being alive.
  std::shared_ptr<std::vector<uint8_t>> stay_ = std::make_shared<std::vector<uint8_t>>(1, 0);
};

// The callback switches the event to page 2 while page 1's script is inside a command. Dropping
// the frame at once would pull it from under that command, so the reset is held back until the
// command returns, and page 2's script starts one frame later.
TEST_F(ScripterHookTest, AResetOfARunningParallelScriptWaitsUntilItsCommandReturns) {
  SetUpInnQuestion();
  TLcfgRegularScripter& scripter = *game_.Event(1).Scripter;
  ASSERT_TRUE(scripter.IsRunning());
  // Starts as false, so the test also fails if the callback never runs.
  bool stillRunning = false;
  game_.Driver.FieldScene.OnRestAtInn = [&] {
    game_.System().SetSwitch(1, 1);
    game_.Save().RefreshEventPages();
    stillRunning = scripter.IsRunning() && scripter.TopFrame().Lines.Count() == 4;
  };
  AskAtInn();
  game_.Driver.RunFrame();
  EXPECT_EQ(game_.Driver.FieldScene.Calls, std::vector<std::string>{"RestAtInn"});
  EXPECT_TRUE(stillRunning) << "the frame stays while its command runs";
  EXPECT_EQ(game_.Event(1).GetPageId(), 2);
  EXPECT_FALSE(scripter.IsRunning()) << "then the reset";
  game_.Driver.RunFrame();
  ASSERT_TRUE(scripter.IsRunning());
  EXPECT_EQ(scripter.TopFrame().Lines.Count(), 6) << "page 2's script";
}

// The inner update must do nothing: the index seen inside is still 0, because the question is
// settled before the first command is counted. The outer update then runs all six lines and ends
// the script.
TEST_F(ScripterHookTest, AnUpdateAskedForInsideACommandReturnsAtOnce) {
  SetUpInnQuestion();
  TLcfgScripter& scripter = game_.Scripter();
  TLcfgScriptData& frame = game_.Push(CheapLines(5));
  int32_t indexInside = -1;
  game_.Driver.FieldScene.OnRestAtInn = [&] {
    scripter.Update();
    indexInside = frame.Index;
  };
  AskAtInn();
  game_.Event(1).Active = 0;  // only the foreground interpreter meets the question
  scripter.Update();
  EXPECT_EQ(indexInside, 0);
  EXPECT_FALSE(scripter.IsRunning()) << "the outer update ran the script";
}

// ---- fuzz seeds

void WriteSeed(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  test::WriteFileBytes(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Writes the seeds of the fuzz target script_run: flags, the script's length and stored form (from
// the text form), then a byte of input a frame.
TEST_F(ScripterStateTest, DISABLED_WriteScriptRunSeeds) {
  // googletest skips tests whose names begin with DISABLED_ unless told otherwise, so an ordinary
  // run leaves the seed files in the source tree alone.
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "script_run";
  std::string everyCommand;
// Expands to one script line for each entry in the command list, all with the same seven
// parameters. A command added to that list gets into this seed without further work.
#define KESTREL_SEED_COMMAND(name, code) everyCommand += #name " 1 2 3 4 5 6 \"text\"\n";
  KESTREL_EVENT_COMMANDS(KESTREL_SEED_COMMAND)
#undef KESTREL_SEED_COMMAND
  const std::vector<std::pair<const char*, std::string>> scripts{
      {"cheap", CheapLines(30) + "EndEvent\n22410"},
      {"message", "ShowMessage \"Hello\"\n20110 \"world\"\nSetMessageFace 0 0 \"Face\"\nShowMessage \"Again\""},
      {"choices",
       "ShowChoices 2 \"Yes/No\"\nChoiceCase 0 \"Yes\"\n  ControlSwitches 0 1 1 0\nChoiceCase 1 \"No\"\n"
       "  ControlVariables 0 1 1 0 0 5\n20141"},
      {"branch", "ConditionalBranch 0 1 0\n  ShowMessage \"on\"\nElseBranch\n  ShowMessage \"off\"\n22011"},
      {"calls", "CallCommonEvent 1\nCallEvent 0 1\nCallEvent 1 10005 1\nCallEvent 1 2 1\nEraseEvent"},
      {"keys", "KeyInput 5 1 1 1 1\nWait 10 1\nWaitForAllMoves\nSetMoveRoute 10001 8 0 0"},
      {"loop", "Loop\n  Wait 1\n  BreakLoop\nEndLoop\nLabel 1\nJumpToLabel 1"},
      {"scenes", "ShowInn 0 10\nStayCase\nLeaveCase\n20732\nStartBattle 0 1\nVictoryCase\nEscapeCase\n"
                 "DefeatCase\n20713\nOpenShop 0 0 0\nTradedCase\nNotTradedCase\n20722"},
      {"every-command", everyCommand},
      {"flow-messages",
       "ShowMessage \"Pick\"\nShowChoices 5\n20140 \"A\" 0\n  ControlVariables 0 1 1 0 0 1\n20140 \"B\" 1\n"
       "20140 \"C\" 2\n20140 \"\" 4\n  ControlVariables 0 1 1 0 0 5\n20141\nShowMessage \"1\"\n20110 \"2\"\n"
       "20110 \"3\"\n20110 \"4\"\n20110 \"5\"\nShowChoices 0\n20140 \"Y\" 0\n20140 \"N\" 1\n20141\n"
       "ShowMessage \"How many?\"\nInputNumber 12 7\nSetMessageOptions 1 1 0 1\nSetMessageFace \"Face\" 5 1 1"},
      {"flow-branches",
       "ConditionalBranch 0 5 0\nElseBranch\n22011\nConditionalBranch 1 3 1 4 4\n22011\n"
       "ConditionalBranch 2 10 1\n22011\nConditionalBranch 3 500 0\n22011\nConditionalBranch 4 1 0\n22011\n"
       "ConditionalBranch \"Alex\" 5 1 1\n22011\nConditionalBranch 5 2 6 1\n22011\n"
       "ConditionalBranch 6 10005 2\n22011\nConditionalBranch 6 10002 0\n22011\nConditionalBranch 7 1\n22011\n"
       "ConditionalBranch 8\n22011\nConditionalBranch 9\n22011\nConditionalBranch 10 4 0\n22011\n"
       "ConditionalBranch 11\n22011\nConditionalBranch 5 9 0\n22011"},
      {"flow-loops",
       "Loop\n  ControlVariables 0 1 1 1 0 1\n  ConditionalBranch 1 1 0 2 1\n    BreakLoop\n  22011\n"
       "  Loop\n    BreakLoop\n  EndLoop\nEndLoop\nLabel 2\nJumpToLabel 7\nComment \"a\"\n22410 \"b\"\n"
       "BreakLoop\nJumpToLabel 2"},
      {"flow-calls", "CallEvent 2 20 21\nCallEvent 1 10005 1\nCallEvent 0 3\nCallCommonEvent 2\nEraseEvent\nCallEvent 1 2 9"},
      {"flow-variables",
       "ControlSwitches 1 -5 2147483647 2\nControlSwitches 2 7 0 2\nControlVariables 1 1 3 0 3 10 1\n"
       "ControlVariables 0 1 1 0 3 -2147483648 2147483647\nControlVariables 0 2 2 3 0 9999999\n"
       "ControlVariables 0 2 2 4 0 0\nControlVariables 0 2 2 5 0 0\nControlVariables 2 7 0 7 2 8\n"
       "ControlVariables 0 3 3 0 4 1 1\nControlVariables 0 3 3 0 5 1 14\nControlVariables 0 3 3 0 6 10001 5\n"
       "ControlVariables 0 3 3 0 7 8\nControlVariables 0 3 3 0 8 0 0"},
      {"flow-party",
       "ControlTimer 0 1 5 0 0 1\nControlTimer 1 0 0 1 1 0\nControlTimer 2 0 0 0 0 0\nChangeGold 0 0 999999\n"
       "ChangeGold 1 1 5\nChangeItems 0 1 6 1 5\nChangeItems 1 0 3 0 200\nChangeParty 0 0 3\nChangeParty 0 0 99\n"
       "ChangeParty 1 0 1\nChangeParty 1 1 5"},
  };
  std::vector<uint8_t> input(200, 0xFF);
  // Every seventh byte from 5 on is a decision press with i % 3 in bits 5 and 6: i = 5 adds 64, i
  // = 12 adds 0 and i = 19 adds 32.
  for (size_t i = 5; i < input.size(); i += 7) input[i] = static_cast<uint8_t>(ibDecision | (i % 3) << 5);
  // Position 40 is one of the decision presses (5 + 5 * 7) and is replaced; 60 and 80 replace
  // filler bytes.
  input[40] = ibCancel;
  input[60] = ibNum0 + 4;
  input[80] = ibUp;
  uint8_t flags = 0;
  for (const auto& [name, text] : scripts) {
    const std::vector<uint8_t> script = test::ScriptBytes(text);
    // The length takes two bytes, low byte first, so a script of 300 bytes gives 44 and 1. A
    // script must stay under 65536 bytes to fit.
    std::vector<uint8_t> bytes{flags, static_cast<uint8_t>(script.size() & 0xFF), static_cast<uint8_t>(script.size() >> 8)};
    bytes.insert(bytes.end(), script.begin(), script.end());
    bytes.insert(bytes.end(), input.begin(), input.end());
    WriteSeed(folder / name, bytes);
    // Flags follow the order of the table, 0 to 7 and then from 0 again. Inserting a script in the
    // middle changes the flags of all seeds after it.
    flags = static_cast<uint8_t>((flags + 1) % 8);
  }
}

// Writes the seeds of the fuzz target script_state: a byte picking the object (0 the foreground
// interpreter, 1 map event 2, 2 the common events, 3 the teleport list), then its saved body.
TEST_F(ScripterStateTest, DISABLED_WriteScriptStateSeeds) {
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "script_state";
  game_.DrawSampleGame();
  Begin();
  game_.Driver.Enter(1, 0, 0);
  Fill(game_.Scripter());
  game_.Driver.RunFrame();
  TLcfgSaveData& save = game_.Save();
  save.LcfgSystem->SetSwitch(2, 1);
  game_.Driver.RunFrame();
  save.LcfgTeleport->AddTarget(2, 3, 4, true, 5);
  save.LcfgTeleport->GetEscapePoint()->TargetMapId = 1;
  const std::vector<std::pair<const char*, const TCatalogBaseItem*>> items{
      {"interpreter", save.LcfgScripter.get()},
      {"event", save.LcfgMap->Events.GetEvent(2)},
  };
  // Counts on through both loops, so the order of the two tables decides the picking byte:
  // interpreter 0, event 1, common events 2, teleport 3. Reordering the entries would give seeds
  // that name the wrong object.
  uint8_t which = 0;
  for (const auto& [name, item] : items) {
    std::vector<uint8_t> bytes{which++};
    const std::vector<uint8_t> body = Saved(*item);
    bytes.insert(bytes.end(), body.begin(), body.end());
    WriteSeed(folder / name, bytes);
  }
  const std::vector<std::pair<const char*, const TCatalog*>> catalogs{
      {"common-events", save.LcfgCommonEvent.get()},
      {"teleport", save.LcfgTeleport.get()},
  };
  for (const auto& [name, catalog] : catalogs) {
    TMemoryStream out;
    catalog->SaveToStream(out);
    std::vector<uint8_t> bytes{which++};
    bytes.insert(bytes.end(), out.Bytes().begin(), out.Bytes().end());
    WriteSeed(folder / name, bytes);
  }
}

}  // namespace
}  // namespace kestrel
