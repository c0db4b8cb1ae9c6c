// Map events at play: the active page by its conditions and what it gives the event, the start and
// the two touch checks, the page's movement, the parallel page, and the saved instances.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "tests/support/ScripterDriver.h"
#include "tests/support/ChunkBytes.h"

namespace kestrel {
namespace {

using test::CheapLines;
using test::SetScript;
using C = TLcfEventCondition;

// Draws small maps with numbered events, edits their pages, begins the game and compares what the
// events do with tables of cases. Page edits come before Begin, because they belong to the written
// map; switches, positions and marks are set after it on the live objects. A change of conditions
// takes effect through RefreshEventPages, while movement and interpreters are driven by running
// frames. Table tests build a new game for each case so that no state carries over, and the single
// scenarios use the fixture's game. Random movement gets its answers from a scripted generator
// that must be used up exactly.
class MapEventTest : public testing::Test {
protected:
  test::TScripterDriver game_;
};

// ---- pages

TEST_F(MapEventTest, TheHighestPageWhoseConditionsHoldIsActive) {
  struct Case {
    const char* name;
    std::function<void(C&)> condition;  // of page 2; page 1 has none
    bool holds;
  };
  // Builds a function that sets the flags first and then lets the given function fill in the
  // values. Both are captured by copy, so the result can be kept in the table after this call has
  // returned.
  auto flag = [](uint8_t flags, std::function<void(C&)> more) {
    return [=](C& c) {
      c.Flags = flags;
      more(c);
    };
  };
  // Each comparison uses variable 7, which is set to 9 below. The variable stands on the left:
  // operator 1 with 10 asks whether 9 >= 10.
  auto variable = [&](int32_t op, int32_t value) {
    return flag(C::kVariable, [=](C& c) {
      c.VariableID = 7;
      c.CompareOperator = op;
      c.VariableValue = value;
    });
  };
  // The answers depend on the state set in the loop: switch 1 on and 2 off, variable 7 at 9, item
  // 3 held, hero 2 alone in the party, and both timers set. Operator numbers outside 0 to 5 make
  // the condition fail, so the page is not chosen.
  const std::vector<Case> cases{
      {"switch A on", flag(C::kSwitchA, [](C& c) { c.SwitchA = 1; }), true},
      {"switch A off", flag(C::kSwitchA, [](C& c) { c.SwitchA = 2; }), false},
      {"switch B on", flag(C::kSwitchB, [](C& c) { c.SwitchB = 1; }), true},
      {"switch B off", flag(C::kSwitchB, [](C& c) { c.SwitchB = 2; }), false},
      {"both switches, one off", flag(C::kSwitchA | C::kSwitchB, [](C& c) { c.SwitchA = 1; c.SwitchB = 2; }), false},
      {"9 = 9", variable(0, 9), true},
      {"9 = 10", variable(0, 10), false},
      {"9 >= 9", variable(1, 9), true},
      {"9 >= 10", variable(1, 10), false},
      {"9 <= 9", variable(2, 9), true},
      {"9 <= 8", variable(2, 8), false},
      {"9 > 8", variable(3, 8), true},
      {"9 > 9", variable(3, 9), false},
      {"9 < 10", variable(4, 10), true},
      {"9 < 9", variable(4, 9), false},
      {"9 != 8", variable(5, 8), true},
      {"9 != 9", variable(5, 9), false},
      {"operator 9", variable(9, 9), false},
      {"operator -1", variable(-1, 9), false},
      {"an item held", flag(C::kItem, [](C& c) { c.ItemID = 3; }), true},
      {"an item not held", flag(C::kItem, [](C& c) { c.ItemID = 4; }), false},
      {"a hero in the party", flag(C::kHero, [](C& c) { c.HeroID = 2; }), true},
      {"a hero outside", flag(C::kHero, [](C& c) { c.HeroID = 1; }), false},
      {"timer 1 at the seconds", flag(C::kTimer, [](C& c) { c.TimerSeconds = 10; }), true},
      {"timer 1 above them", flag(C::kTimer, [](C& c) { c.TimerSeconds = 9; }), false},
      {"timer 2 at the seconds", flag(C::kTimer2, [](C& c) { c.Timer2Seconds = 20; }), true},
      {"timer 2 above them", flag(C::kTimer2, [](C& c) { c.Timer2Seconds = 19; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    game.Draw({"1"});
    game.Driver.Game.Database.LcfItem.GetOrCreate(3);
    game.Driver.Game.Database.LcfPlayer.GetOrCreate(1);
    game.Driver.Game.Database.LcfPlayer.GetOrCreate(2);
    // Page 1 stays without a condition, so the event falls back to it when page 2 fails.
    c.condition(game.Page(1, 2).Condition);
    game.Begin();
    game.System().SetSwitch(1, 1);
    game.System().SetVariable(7, 9);
    TLcfgPartyInfo& party = *game.Save().LcfgPartyInfo;
    party.AddItem(3, 1);
    while (party.MemberCount > 0) party.RemoveMember(party.GetMemberId(0));
    // Hero 1 exists in the database but is left out, so the failing hero case tests membership and
    // not a missing record.
    party.AddMember(2);
    // 659 frames are 10 whole seconds, the odd 59 being dropped. The condition holds when the
    // remaining seconds are at or below its value, so 10 holds and 9 does not. Timer 2 stands at
    // exactly 20 seconds, so 20 holds and 19 does not.
    party.Timer1Frames = 10 * 60 + 59;
    party.Timer2Frames = 20 * 60;
    // Runs after all the state is set, so that the page is chosen from the finished state.
    game.Save().RefreshEventPages();
    EXPECT_EQ(game.Event(1).GetPageId(), c.holds ? 2 : 1);
  }
}

TEST_F(MapEventTest, OfTwoQualifyingPagesTheLaterWinsAndWithoutOneTheEventHasNoPage) {
  // Page 2 waits for switch 1, and pages 1 and 3 for switch 2. With both off no page qualifies.
  game_.Draw({"1"});
  game_.Page(1, 2).Condition.Flags = C::kSwitchA;
  game_.Page(1, 2).Condition.SwitchA = 1;
  for (int32_t id : {1, 3}) {
    game_.Page(1, id).Condition.Flags = C::kSwitchB;
    game_.Page(1, id).Condition.SwitchB = 2;
  }
  game_.Begin();
  TLcfgEventItem& event = game_.Event(1);
  EXPECT_EQ(event.GetPageId(), 0);
  // Without a page the event has trigger 5, which matches none of the triggers 0 to 4, and it can
  // be walked through.
  EXPECT_EQ(event.GetTrigger(), 5);
  EXPECT_EQ(event.EffectiveThrough, 1);
  // Pages 1 and 3 now qualify together while page 2 still does not. The later one wins, even with
  // a failing page between them.
  game_.System().SetSwitch(2, 1);
  game_.Save().RefreshEventPages();
  EXPECT_EQ(event.GetPageId(), 3);
  EXPECT_EQ(event.EffectiveThrough, 0);
  event.Start();
  // Taking the page away must also drop a start that was still waiting; otherwise an event without
  // a page could be run.
  game_.System().SetSwitch(2, 0);
  game_.Save().RefreshEventPages();
  EXPECT_EQ(event.GetPageId(), 0);
  EXPECT_EQ(event.Starting + event.Started, 0);
}

TEST_F(MapEventTest, APageGivesTheEventItsLookAndMovementWithinRange) {
  game_.Draw({"1"});
  TLcfEventPageItem& page = game_.Page(1, 2);
  page.Condition.Flags = C::kSwitchA;
  page.Condition.SwitchA = 1;
  page.SpriteName = "Walker";
  page.SpriteIndex = 5;
  page.Facing = drLeft;
  page.Pattern = 2;
  page.Transparent = 1;
  page.MoveType = 6;
  // Out of range on purpose: 20 comes down to 8, and the speed of 0 below comes up to 1.
  page.MoveFrequency = 20;
  page.MoveSpeed = 0;
  page.Priority = 2;
  page.Overlap = 1;
  // Animation type 4 shows up on the event as a locked facing.
  page.AnimationType = 4;
  game_.Driver.Game.AddFile("CharSet/Walker.png", test::SolidPicture(288, 256, 1));
  game_.Begin();
  TLcfgEventItem& event = game_.Event(1);
  // These are set while page 1 is active, so the refresh has something to keep or clear: the route
  // position and the through mark survive, the start marks do not.
  event.OwnRoutePosition = 3;
  event.Through = 1;
  event.Starting = event.Started = 1;
  game_.System().SetSwitch(1, 1);
  game_.Save().RefreshEventPages();
  EXPECT_EQ(event.SpriteName, "Walker");
  EXPECT_EQ(event.SpriteIndex, 5);
  EXPECT_EQ(event.Direction, drLeft);
  EXPECT_EQ(event.Facing, drLeft);
  EXPECT_EQ(event.Pattern, 2);
  EXPECT_EQ(event.Transparency, 3);
  EXPECT_EQ(event.Frequency, 8);
  EXPECT_EQ(event.Speed, 1);
  EXPECT_EQ(event.Layer, 2);
  EXPECT_EQ(event.OverlapForbidden, 1);
  EXPECT_EQ(event.FacingLocked, 1);
  EXPECT_EQ(event.WaitFrames, 0) << "half the wait of frequency 8";
  EXPECT_EQ(event.OwnRoutePosition, 3) << "both pages have the same (empty) route";
  EXPECT_EQ(event.EffectiveThrough, 1);
  EXPECT_EQ(event.Starting + event.Started, 0);
}

// The new page is compared with the old page, not with where the event looks now. Page 1 faces
// down with pattern 1, while the event has been turned right by hand. If page 2 says down and 1
// too, nothing changed and the event keeps looking right; a different direction or pattern makes
// it take the page's direction. During a step it keeps its direction in either case.
TEST_F(MapEventTest, ANewPageKeepsTheFacingWhenItsDirectionAndPatternAreTheOldOnes) {
  struct Case {
    const char* name;
    uint8_t facing;
    int32_t pattern;
    bool stepping;
    uint8_t after;
  };
  const std::vector<Case> cases{
      {"same direction and pattern", drDown, 1, false, drRight},
      {"another direction", drUp, 1, false, drUp},
      {"another pattern", drDown, 0, false, drDown},
      {"another direction during a step", drUp, 1, true, drRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    game.Draw({"1"});
    TLcfEventPageItem& second = game.Page(1, 2);
    second.Condition.Flags = C::kSwitchA;
    second.Condition.SwitchA = 1;
    second.Facing = c.facing;
    second.Pattern = c.pattern;
    game.Begin();
    TLcfgEventItem& event = game.Event(1);
    // Turned away from the direction of both pages, so a kept facing can be told from one taken
    // from a page.
    event.Direction = event.Facing = drRight;
    // An unfinished step, which holds back the page's new direction.
    if (c.stepping) event.StepRemaining = 100;
    game.System().SetSwitch(1, 1);
    game.Save().RefreshEventPages();
    EXPECT_EQ(event.Facing, c.after);
    EXPECT_EQ(event.Direction, c.after);
  }
}

// ---- starts

TEST_F(MapEventTest, AStartedEventTurnsTowardThePartyUnlessItsPageForbidsIt) {
  // The lines count includes the script's end line, so 2 means one command and the end.
  struct Case {
    const char* name;
    uint8_t trigger;
    uint8_t animation;
    bool locked;
    int32_t lines;
    bool active;
    bool starts;
    uint8_t facing;
  };
  const std::vector<Case> cases{
      {"action key", 0, 0, false, 2, true, true, drDown},
      {"touched by the party", 1, 0, false, 2, true, true, drDown},
      {"touched by the event", 2, 0, false, 2, true, true, drDown},
      {"auto start keeps its facing", 3, 0, false, 2, true, true, drRight},
      {"locked facing", 0, 0, true, 2, true, true, drRight},
      {"animation type 5", 0, 5, false, 2, true, true, drRight},
      {"a script of the end line only", 0, 0, false, 0, true, false, drRight},
      {"inactive", 0, 0, false, 2, false, false, drRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    game.Draw({"1"});
    TLcfEventPageItem& page = game.Page(1);
    page.Trigger = c.trigger;
    page.AnimationType = c.animation;
    SetScript(page, CheapLines(c.lines - 1));
    // Replaces the script set just above with one that has nothing before its end, which must not
    // start.
    if (c.lines == 0) page.Lines = test::ScriptText("");
    // The party stands straight below the event at (0, 0), so turning toward it means facing down.
    // The event begins facing right, which makes the turn visible.
    game.Begin(0, 6);
    TLcfgEventItem& event = game.Event(1);
    event.Direction = event.Facing = drRight;
    // Set on the live event after Begin, since taking on a page also decides this lock.
    event.FacingLocked = c.locked;
    event.Active = c.active;
    event.Start();
    EXPECT_EQ(event.Starting, c.starts);
    EXPECT_EQ(event.Started, c.starts);
    EXPECT_EQ(event.Facing, c.facing);
    // The turn changes the facing alone. The direction of movement stays, whether or not the event
    // started.
    EXPECT_EQ(event.Direction, drRight);
  }
}

// Starting needs all of it at once: the party on the same square, trigger 2, a layer other than
// the party's, no forced route, no running interpreter and more than the end line in the script.
// Each failing case breaks one of these and leaves the others as they are.
TEST_F(MapEventTest, ThePartyOnTheSquareStartsAnEventTouchEventBelowOrAboveIt) {
  struct Case {
    const char* name;
    uint8_t layer;
    uint8_t trigger;
    bool partyThere;
    bool partyRoute;
    bool interpreterRuns;
    int32_t lines;
    bool starts;
  };
  const std::vector<Case> cases{
      {"below the party", 0, 2, true, false, false, 2, true},
      {"above the party", 2, 2, true, false, false, 2, true},
      {"on the party's level", 1, 2, true, false, false, 2, false},
      {"a party touch event", 0, 1, true, false, false, 2, false},
      {"the party elsewhere", 0, 2, false, false, false, 2, false},
      {"the party on a forced route", 0, 2, true, true, false, 2, false},
      {"an event already running", 0, 2, true, false, true, 2, false},
      {"one line of script", 0, 2, true, false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    game.Draw({".....", "..1"});
    TLcfEventPageItem& page = game.Page(1);
    page.Trigger = c.trigger;
    page.Priority = c.layer;
    SetScript(page, CheapLines(c.lines - 1));
    // The event is at (2, 1), so the party is put on its square or on the one to the right.
    game.Begin(c.partyThere ? 2 : 3, 1);
    TLcfgEventItem& event = game.Event(1);
    // Both fields start away from 0, because a start resets them and a refused start must leave
    // them as they were.
    event.IdleFrames = 30;
    event.StartedByAction = 1;
    if (c.partyRoute) test::GiveRoute(*game.Save().LcfgParty, "Wait", 8);
    // Gives the foreground interpreter a script, so that it counts as running when the check is
    // made.
    if (c.interpreterRuns) game.Push("22410");
    event.CheckPartyOnSquare();
    EXPECT_EQ(event.Starting, c.starts);
    EXPECT_EQ(event.IdleFrames, c.starts ? 0 : 30);
    EXPECT_EQ(event.StartedByAction, c.starts ? 0 : 1);
  }
}

TEST_F(MapEventTest, AnEventThatBumpsIntoThePartyStartsOnItsLevel) {
  struct Case {
    const char* name;
    uint8_t direction;
    int32_t px, py;
    uint8_t layer;
    bool starts;
  };
  // The event at (19, 5) of a map looping horizontally.
  const std::vector<Case> cases{
      {"ahead, on the far side of the loop", drRight, 0, 5, 1, true},
      {"ahead to the left", drLeft, 18, 5, 1, true},
      {"ahead diagonally", drDownLeft, 18, 6, 1, true},
      {"a diagonal needs both steps", drDownLeft, 18, 5, 1, false},
      {"behind", drLeft, 0, 5, 1, false},
      {"below the party's level", drRight, 0, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    // Nineteen dots put the event in the last column of a map 20 wide. One step right leads from x
    // = 19 over the edge to x = 0, where the party waits in the first case.
    DrawMap(game.Driver.Game, 1, {"", "", "", "", "", "...................1"}, 20, 15, 2);
    TLcfEventPageItem& page = game.Page(1);
    page.Trigger = 2;
    page.Priority = c.layer;
    SetScript(page, CheapLines(1));
    game.Begin(c.px, c.py);
    TLcfgEventItem& event = game.Event(1);
    // The check looks one step along the direction. From (19, 5) down-left is (18, 6), so a party
    // at (18, 5) shares just one of the two steps and starts nothing.
    event.Direction = c.direction;
    event.CheckBumpIntoParty();
    EXPECT_EQ(event.Starting, c.starts);
  }
}

TEST_F(MapEventTest, AMoveIntoThePartyStartsTheEventAndTheForegroundInterpreterRunsIt) {
  game_.Draw({"1."});
  TLcfEventPageItem& page = game_.Page(1);
  page.Trigger = 2;
  SetScript(page, CheapLines(3));
  game_.Begin(1, 0);
  // The party stands on the next square to the right, so the forced step cannot be made and
  // becomes a bump.
  test::GiveRoute(game_.Event(1), "R", 8);
  game_.Window().State = test::TFakeMessageWindow::TState::Open;  // holds the script once pushed
  game_.Window().AutoClose = false;
  // One frame covers the whole way: the event tries its step, is started by the bump, and the
  // interpreter takes up its script.
  game_.Driver.RunFrame();
  ASSERT_TRUE(game_.Scripter().IsRunning());
  EXPECT_EQ(game_.Scripter().TopFrame().EventId, 1);
  // The interpreter clears the waiting mark when it takes the event, while Started stays on as
  // long as the script is held.
  EXPECT_EQ(game_.Event(1).Starting, 0);
  EXPECT_EQ(game_.Event(1).Started, 1);
}

TEST_F(MapEventTest, AnAutoStartPageStartsItselfAndAParallelPageRunsInItsOwnInterpreter) {
  game_.Draw({"12"});
  game_.Page(1).Trigger = etAutoStart;
  SetScript(game_.Page(1), CheapLines(2));
  game_.Page(2).Trigger = etParallel;
  SetScript(game_.Page(2), CheapLines(2));
  game_.Begin();
  // The open window that does not close by itself keeps the auto start script from finishing
  // within the frame, so its state can be looked at afterwards.
  game_.Window().State = test::TFakeMessageWindow::TState::Open;
  game_.Window().AutoClose = false;
  game_.Driver.RunFrame();
  ASSERT_TRUE(game_.Scripter().IsRunning());
  EXPECT_EQ(game_.Scripter().TopFrame().EventId, 1);
  // The auto start event runs in the shared interpreter, so its own must stay idle. The parallel
  // event is the other way round.
  EXPECT_FALSE(game_.Event(1).Scripter->IsRunning());
  TLcfgRegularScripter& parallel = *game_.Event(2).Scripter;
  ASSERT_TRUE(parallel.IsRunning());
  EXPECT_EQ(parallel.TopFrame().EventId, 2);
  EXPECT_EQ(parallel.TopFrame().Index, 0) << "one pass ran";
}

// ---- movement

TEST_F(MapEventTest, EachMovementTypeAsksTheRandomGeneratorItsRangesAndSteps) {
  // The pairs list the questions in the order they are asked, each with the range and the answer.
  // An empty list means that the movement must not ask at all.
  struct Case {
    const char* name;
    uint8_t moveType;
    uint8_t direction;
    std::vector<std::pair<int32_t, int32_t>> random;  // range, answer
    int32_t x, y;                                      // afterwards; (5, 5) stays
    int32_t eventX = 5;
  };
  const std::vector<Case> cases{
      {"fixed", 0, drDown, {}, 5, 5},
      {"random 0 turns left", 1, drDown, {{10, 0}, {4, 1}}, 6, 5},
      {"random 1 turns left", 1, drDown, {{10, 1}, {4, 1}}, 6, 5},
      {"random 2 turns right", 1, drDown, {{10, 2}, {4, 1}}, 4, 5},
      {"random 3 turns right", 1, drDown, {{10, 3}, {4, 1}}, 4, 5},
      {"random 4 turns around", 1, drDown, {{10, 4}, {4, 1}}, 5, 4},
      {"random 7 keeps its way", 1, drDown, {{10, 7}, {4, 1}}, 5, 6},
      {"random 8 waits", 1, drDown, {{10, 8}, {4, 3}}, 5, 5},
      {"random 9 waits", 1, drDown, {{10, 9}, {4, 0}}, 5, 5},
      {"up and down goes down from the side", 2, drRight, {}, 5, 6},
      {"up and down keeps going up", 2, drUp, {}, 5, 4},
      {"left and right goes right from below", 3, drDown, {}, 6, 5},
      {"left and right keeps going left", 3, drLeft, {}, 4, 5},
      {"toward the party, 0 faces at random", 4, drDown, {{10, 0}, {4, 1}}, 6, 5},
      {"toward the party, 1 keeps its way", 4, drUp, {{10, 1}}, 5, 4},
      {"toward the party, 2-9 face it", 4, drUp, {{10, 9}}, 5, 6},
      {"away from the party", 5, drDown, {{10, 2}}, 5, 4},
      {"off screen a random way without the first question", 4, drDown, {{4, 2}}, 39, 5, 40},
      {"its own route", 6, drDown, {}, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScripterDriver game;
    // The dots set the event's column: five of them put it at x = 5, and forty at x = 40, off the
    // screen of a party at x = 5. The five empty rows above give y = 5.
    std::string row(static_cast<size_t>(c.eventX), '.');
    DrawMap(game.Driver.Game, 1, {"", "", "", "", "", row + "1"}, 60, 15);
    TLcfEventPageItem& page = game.Page(1);
    page.MoveType = c.moveType;
    page.MoveFrequency = 7;  // a wait of 4
    page.MoveRoute.Blob = test::RouteBytes("R");
    page.MoveRoute.BlobLength = static_cast<int32_t>(page.MoveRoute.Blob.size());
    // The pages are built by hand, so the raw bytes and their length have to be in place before
    // they are decoded into commands.
    page.MoveRoute.Decode();
    // The party is straight below the event, so toward it is down (y = 6) and away from it is up
    // (y = 4).
    game.Begin(5, 9);
    TLcfgEventItem& event = game.Event(1);
    event.Direction = event.Facing = c.direction;
    event.WaitFrames = 4;
    // The idle count already equals the wait, so the movement is due in the first frame that runs.
    event.IdleFrames = 4;
    ScriptedRandom& random = game.Driver.Fake.Random;
    for (const auto& [range, answer] : c.random) random.Expect(range, answer);
    game.Driver.RunFrame();
    // Fails if a question was left unasked, which would mean that the movement took a shorter path
    // than the case describes.
    EXPECT_TRUE(random.Exhausted());
    EXPECT_EQ(event.X(), c.x);
    EXPECT_EQ(event.Y(), c.y);
    if (c.moveType == 1 && c.random[0].second >= 8) {
      // The second answer becomes the new idle count and the frame adds one: answer 3 gives 4,
      // answer 0 gives 1.
      EXPECT_EQ(event.IdleFrames, c.random[1].second + 1) << "a random part of the wait, counted on";
    }
    if (c.moveType == 1 && c.random[0].second < 8) {
      // The second answer is 1 and the full wait is 4, so (1 + 3) * 4 / 5 is 16 / 5, or 3 in whole
      // numbers.
      EXPECT_EQ(event.WaitFrames, (1 + 3) * 4 / 5) << "the next wait";
    }
    if (c.moveType == 6) {
      EXPECT_EQ(event.OwnRoutePosition, 1);
    }
  }
}

TEST_F(MapEventTest, ARandomWalkerFacingAWallTurnsBackUntilSixtyFramesPastItsWait) {
  // The event in the corner has walls on its right and below, so a left turn from facing down
  // leads into a wall.
  game_.Draw({"1#", "#."});
  TLcfEventPageItem& page = game_.Page(1);
  page.MoveType = 1;
  page.MoveFrequency = 7;
  game_.Begin(10, 10);
  TLcfgEventItem& event = game_.Event(1);
  event.WaitFrames = 4;
  event.IdleFrames = 0;
  event.Direction = event.Facing = drDown;
  ScriptedRandom& random = game_.Driver.Fake.Random;
  int32_t tries = 0;
  for (int32_t frame = 0; frame < 100; ++frame) {
    const int32_t idle = event.IdleFrames;
    // The question is asked just in frames where the wait is over, so the answer is supplied under
    // the same condition. Expecting it earlier would leave it unused and fail the check after the
    // frame.
    if (idle >= event.WaitFrames) {
      random.Expect(10, 0);  // turn left, toward the wall on the right
      ++tries;
    }
    game_.Driver.RunFrame();
    ASSERT_TRUE(random.Exhausted());
    // A blocked turn is undone and the idle count goes on, so the event tries again in the next
    // frame.
    if (idle >= 4 && idle < 64) {
      ASSERT_EQ(event.Direction, drDown) << "turned back at idle " << idle;
      ASSERT_EQ(event.IdleFrames, idle + 1);
    }
    // 64 is the wait of 4 plus 60 frames. From here the event keeps the new direction although the
    // wall is still there, and the count starts from the beginning.
    if (idle == 64) {
      EXPECT_EQ(event.Direction, drRight) << "the new direction is kept";
      EXPECT_EQ(event.IdleFrames, 1) << "and the wait starts again";
      break;
    }
  }
  // One try for each idle count from 4 to 64, both included: 64 - 4 + 1 = 61.
  EXPECT_EQ(tries, 61);
}

TEST_F(MapEventTest, UpAndDownTurnsAroundOnceTwentyFramesPastItsWait) {
  game_.Draw({".", "1", "#"});
  game_.Page(1).MoveType = 2;
  game_.Page(1).MoveFrequency = 7;
  game_.Begin(10, 10);
  TLcfgEventItem& event = game_.Event(1);
  event.WaitFrames = 4;
  // 19 frames past the wait of 4. The first frame is therefore one too early, and the second, at
  // 24, reaches the twenty.
  event.IdleFrames = 23;
  event.Direction = event.Facing = drDown;
  game_.Driver.RunFrame();
  EXPECT_EQ(event.Direction, drDown) << "blocked below, not yet";
  game_.Driver.RunFrame();
  // The square above is free, so turning round and stepping from y = 1 to y = 0 happen in the same
  // frame.
  EXPECT_EQ(event.Direction, drUp);
  EXPECT_EQ(event.Y(), 0);
}

// ---- saved instances

TEST_F(MapEventTest, SavedInstancesLoadIntoTheOnesTheMapBuiltByIdAndOnlyForTheSameMapFile) {
  game_.Draw({"1.2"});
  game_.Begin();
  TLcfgEvent& events = game_.Driver.Map().Events;
  events.Find(1)->SetPosition(7, 7);
  events.Find(2)->SetPosition(8, 8);
  // A saved catalog with an instance of an event the map no longer has.
  TLcfgEvent saved(game_.Save());
  // The map has no event 5 to copy, so that instance takes its values from event 2.
  for (int32_t id : {1, 2, 5}) saved.GetOrCreate(id)->Assign(*events.Find(id == 5 ? 2 : id));
  saved.Find(5)->SetPosition(9, 9);
  TMemoryStream out;
  saved.SaveToStream(out);
  const std::vector<uint8_t> bytes = out.Bytes();
  const auto load = [&] {
    // A new stream for each call, so the second load reads from the first byte again.
    TSpanStream in(bytes);
    events.LoadFromStream(in);
  };

  // Moves both events off the saved squares, so that finding them at 7 and 8 proves that the load
  // placed them.
  events.Find(1)->SetPosition(0, 0);
  events.Find(2)->SetPosition(2, 0);
  load();
  // The saved instance 5 has no event on the map and must not add one.
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.Find(1)->X(), 7);
  EXPECT_EQ(events.Find(2)->X(), 8);
  EXPECT_EQ(events.Find(2)->GetPageId(), 1) << "bound again";

  // The party's count no longer equals the map's, which marks the instances as belonging to
  // another state of the map file. The load must then leave the built ones alone.
  game_.Save().LcfgParty->MapSaveCount += 1;
  events.Find(1)->SetPosition(0, 0);
  load();
  EXPECT_EQ(events.Find(1)->X(), 0) << "the map file changed since";
}

TEST_F(MapEventTest, ASavedInstanceKeepsTheValuesItsPageWouldGiveOtherwise) {
  game_.Draw({"..1"});
  game_.Page(1).MoveFrequency = 5;
  game_.Page(1).MoveSpeed = 5;
  game_.Begin();
  TLcfgEventItem& event = game_.Event(1);
  ASSERT_EQ(event.Frequency, 5);
  // The initial values of the stored fields, which a save leaves out.
  event.Frequency = 2;
  event.Speed = 3;
  event.SetPosition(0, 0);
  const std::vector<uint8_t> bytes = test::Saved(event);
  // 4 is neither the initial value nor the 5 of the page. Ending at 2 and 3 shows that the load
  // restores the initial values for fields missing from the body, and that binding the page again
  // does not overwrite them.
  event.Frequency = event.Speed = 4;
  event.SetPosition(1, 1);
  test::Load(event, bytes);
  EXPECT_EQ(event.Frequency, 2);
  EXPECT_EQ(event.Speed, 3);
  EXPECT_EQ(event.X(), 0);
  EXPECT_EQ(event.GetPageId(), 1);
  EXPECT_EQ(test::Saved(event), bytes);
}

}  // namespace
}  // namespace kestrel
