/*
 * Tests how map characters follow routes, block one another, turn, animate, flash, appear on the
 * board and come through a save. The usual path is to place event 1 on a small text map, give it a
 * route with GiveRoute, run whole frames through the driver and read the event's fields; other
 * tests call one method such as UpdateAnimation or CanPass directly. Tables whose cases run frames
 * build a new driver for each case, so no position, switch or route carries over. Drawing tests
 * call Draw and then read board pixels or the sheet's colour settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Event.h"
#include "graphics/GR_CharSet.h"
#include "sound/Cantor.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::DrawMap;
using test::GiveRoute;
using test::TMapFrameDriver;

// A sprite sheet all white (index 1).
std::vector<uint8_t> SpriteSheet() { return test::SolidPicture(288, 256, 1); }

// The test framework builds a new fixture for each test, so driver_ starts without a map. Files
// and database entries are added to driver_.Game before Start, as WalkerOnMap does with its sprite
// sheet.
class CharacterTest : public testing::Test {
protected:
  // Map 1 from the rows, the party at (px, py), entered.
  void Start(const std::vector<std::string>& rows, int32_t px = 19, int32_t py = 14, int32_t width = 20,
             int32_t height = 15, uint8_t scrollType = 0) {
    driver_.StartOn(rows, px, py, width, height, scrollType);
  }

  // The result of Find is used unchecked, so Start must have run and the id must stand on the map.
  TLcfgEventItem& Event(int32_t id) { return *driver_.Map().Events.Find(id); }

  // Event 1 wearing a white sprite sheet, the party on (10, 10).
  TLcfgEventItem& WalkerOnMap() {
    driver_.Game.AddFile("CharSet/Walker.png", SpriteSheet());
    Start({"1"}, 10, 10);
    Event(1).SetSprite("Walker", 0);
    return Event(1);
  }

  TMapFrameDriver driver_;
};

// ---- routes

struct RouteCase {
  const char* name;
  std::vector<std::string> rows;  // event 1 walks; '#' walls
  const char* route;
  int32_t frequency;
  bool repeat;
  bool skip;
  int32_t frames;
  int32_t x, y;          // event 1 afterwards
  bool routeRunning;     // its forced route still runs
};

// A tile is 256 units and speed 4 covers 32 a frame, hence 8 frames a step. X and Y change when a
// step begins, not when it ends: after 8 frames of "R R" the event is on x 1, and frame 9 already
// puts it on x 2 while the route is still running.
TEST_F(CharacterTest, RoutesMoveAsTheirCommandsSay) {
  // The waiting rows add up the same way. At frequency 1 the step's 8 frames and a wait of 256
  // make 264, so the second step shows in frame 265. "Wait" at frequency 8 holds for 20 frames and
  // the step starts in frame 21. The square takes 4 steps of 8 frames and is back at its start
  // after 32.
  const std::vector<RouteCase> cases{
      // Speed 4, frequency 8: a tile in 8 frames, the next step at once.
      {"two tiles in 16 frames", {"1..."}, "R R", 8, false, false, 16, 2, 0, false},
      {"the second step starts on frame 9", {"1..."}, "R R", 8, false, false, 9, 2, 0, true},
      {"the first step ends on frame 8", {"1..."}, "R R", 8, false, false, 8, 1, 0, true},
      // A diagonal takes the free one of its two L paths.
      {"diagonal, wall to the right", {"1#", ".."}, "DR", 8, false, false, 8, 1, 1, false},
      {"diagonal, wall below", {"1.", "#."}, "DR", 8, false, false, 8, 1, 1, false},
      {"diagonal, both ways walled", {"1#", "#."}, "DR", 8, false, false, 8, 0, 0, true},
      {"diagonal, target walled", {"1.", ".#"}, "DR", 8, false, false, 8, 0, 0, true},
      // A blocked move without skip is tried again; with skip the route goes on.
      {"blocked without skip waits", {"1#"}, "R D", 8, false, false, 20, 0, 0, true},
      {"blocked with skip goes on", {"1#"}, "R D", 8, false, true, 20, 0, 1, false},
      {"the map's edge blocks", {"1"}, "L U", 8, false, true, 20, 0, 0, false},
      // Jumps: the moves between Jump and End aim it; walls between do not matter.
      {"jump over a wall", {"1#."}, "Jump R R End", 8, false, false, 30, 2, 0, false},
      {"jump without End never jumps", {"1.."}, "Jump R R", 8, false, false, 30, 0, 0, false},
      {"jump onto a wall is tried again", {"1#"}, "Jump R End", 8, false, false, 30, 0, 0, true},
      {"jump onto a wall with skip goes on", {"1#", "."}, "Jump R End D", 8, false, true, 30, 0, 1, false},
      {"jump in place", {"1"}, "Jump End R", 8, false, false, 30, 1, 0, false},
      // Repeats: an open loop keeps walking; waits hold the character.
      {"repeating square", {"1..", "...", "..."}, "R D L U", 8, true, false, 32, 0, 0, true},
      {"wait at frequency 8 is 20 frames", {"1.."}, "Wait R", 8, false, false, 20, 0, 0, true},
      {"after the wait the step", {"1.."}, "Wait R", 8, false, false, 21, 1, 0, true},
      {"frequency 1 waits 256 frames between moves", {"1..."}, "R R", 1, false, false, 264, 1, 0, true},
      {"and then moves", {"1..."}, "R R", 1, false, false, 265, 2, 0, true},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver;
    // The party stands at (19, 14), far from the corner where the cases play out, so it cannot be
    // what blocks a move.
    driver.StartOn(c.rows, 19, 14);
    TLcfgEventItem& event = *driver.Map().Events.Find(1);
    event.Speed = 4;
    GiveRoute(event, c.route, c.frequency, c.repeat, c.skip);
    driver.RunFrames(c.frames);
    EXPECT_EQ(event.X(), c.x);
    EXPECT_EQ(event.Y(), c.y);
    EXPECT_EQ(event.ForcedRouteActive != 0, c.routeRunning);
  }
}

// A jump that cannot land must put the route back on its Jump command, not leave it among the
// aiming moves. That is why RoutePosition is still 0 after five frames, and why the jump starts in
// the first frame after the wall is gone.
TEST_F(CharacterTest, AJumpOntoAWallIsRetriedUntilTheWallGoes) {
  Start({"1#"});
  TLcfgEventItem& event = Event(1);
  GiveRoute(event, "Jump R End", 8);
  driver_.RunFrames(5);
  EXPECT_EQ(event.RoutePosition, 0);
  EXPECT_FALSE(event.Jumping);
  driver_.Fake.Map.UpperLayer.SetTile(1, 0, kFirstUpperTile);
  driver_.RunFrame();
  EXPECT_TRUE(event.Jumping);
  // X is the landing tile from the first frame of the jump on; JumpStartX keeps the tile it left,
  // and the two together give the position in the air.
  EXPECT_EQ(event.X(), 1);
  EXPECT_EQ(event.JumpStartX, 0);
  // 240 of the 256 units are left, 112 away from the middle of the jump. 112 * 112 / 1024 is 12 in
  // whole numbers, so the height is 4 pixels; at 128 units left it would be the full 16.
  EXPECT_EQ(event.GetJumpHeight(), 16 - (240 - 128) * (240 - 128) / 1024);  // speed 3: 16 units done
}

// Neither move can be made and both are skipped, so nothing in this repeating route takes time.
// Without a limit of one pass a frame it would loop forever inside the first frame. The switch
// command asks for a page refresh each time it runs, so the refresh count equals the number of
// passes.
TEST_F(CharacterTest, ARepeatingRouteOfBlockedSkippedMovesRunsOnePassAFrame) {
  Start({"1#", "#"});
  TLcfgEventItem& event = Event(1);
  GiveRoute(event, "R On:5 D", 8, true, true);
  for (int frame = 1; frame <= 4; ++frame) {
    driver_.RunFrame();
    EXPECT_EQ(driver_.Links.Count("RefreshEventPages"), frame);
  }
  EXPECT_EQ(driver_.System().GetSwitch(5), 1);
  EXPECT_EQ(event.RouteFinished, 1);
}

TEST_F(CharacterTest, ARouteEnteredBehindAJumpEndsAfterAPass) {
  // A jump that carries the counter over the place the run started at must still end the run.
  Start({"1##"});
  TLcfgEventItem& event = Event(1);
  GiveRoute(event, "TurnR Jump R R End TurnL", 8, true, true);
  // Position 3 is the second R, between Jump at 1 and End at 4. That R is blocked and skipped, the
  // route wraps around, and the jump to the wall at (2, 0) is skipped as well, taking the counter
  // from 1 to beyond 3. A check for standing exactly on 3 again would miss it.
  event.RoutePosition = 3;
  driver_.RunFrame();
  EXPECT_EQ(event.X(), 0);
  EXPECT_GE(event.RoutePosition, 0);
}

TEST_F(CharacterTest, FaceTowardPrefersTheVerticalOnTies) {
  struct Case {
    int32_t px, py;
    uint8_t facing;
  };
  // Offsets count from the event at (5, 5). The party at (8, 6) is 3 to the right and 1 down, so
  // the larger, horizontal distance decides; at (7, 7) both are 2 and the vertical one wins, which
  // gives down.
  const std::vector<Case> cases{
      {7, 7, drDown}, {3, 3, drUp}, {7, 3, drUp}, {3, 7, drDown}, {8, 6, drRight}, {2, 6, drLeft}, {5, 6, drDown},
  };
  for (const Case& c : cases) {
    TMapFrameDriver driver;
    driver.StartOn({}, c.px, c.py);
    driver.Party().SetPosition(c.px, c.py);
    TLcfgEventItem& event = *driver.Map().Events.GetOrCreate(1);
    event.SetPosition(5, 5);
    event.FaceParty();
    EXPECT_EQ(event.Direction, c.facing) << c.px << "," << c.py;
  }
}

TEST_F(CharacterTest, FaceTowardTakesTheNearerCopyOnALoopingMap) {
  // Scroll type 2 loops the map sideways. With 20 columns, x 18 is 18 tiles to the right of x 0
  // but only 2 to the left.
  Start({"1"}, 18, 0, 20, 15, 2);
  TLcfgEventItem& event = Event(1);
  event.FaceParty();  // (18, 0) is 2 to the left across the seam
  EXPECT_EQ(event.Direction, drLeft);
  event.FaceAwayFromParty();
  EXPECT_EQ(event.Direction, drRight);
}

TEST_F(CharacterTest, UnlockFacingKeepsTheLockOfAnimationTypesTwoToFour) {
  for (uint8_t type : {0, 1, 2, 3, 4, 5}) {
    TMapFrameDriver driver;
    driver.StartOn({"1"}, 19, 14);
    TLcfgEventItem& event = *driver.Map().Events.Find(1);
    event.AnimationType = type;
    event.FacingLocked = 1;
    GiveRoute(event, "Unlock", 8);
    driver.RunFrame();
    // The type is printed as an int because a uint8_t would come out as a character.
    EXPECT_EQ(event.FacingLocked, type >= 2 && type <= 4 ? 1 : 0) << int{type};
  }
}

// One command in open ground, event 1 at (5, 5) facing down, speed 4, frequency 7 (wait 4), the
// party at (5, 9); one frame.
struct CommandCase {
  const char* route;
  // Runs before the route is given, so it can change the event's starting state or queue the
  // random number the command will ask for.
  std::function<void(TMapFrameDriver&, TLcfgEventItem&)> setup;
  std::function<void(TMapFrameDriver&, TLcfgEventItem&)> check;
};

TEST_F(CharacterTest, EveryCommandDoesItsOneThing) {
  using D = TMapFrameDriver;
  using E = TLcfgEventItem;
  auto none = [](D&, E&) {};
  auto at = [](int32_t x, int32_t y, uint8_t facing) {
    return [=](D&, E& e) {
      EXPECT_EQ(e.X(), x);
      EXPECT_EQ(e.Y(), y);
      EXPECT_EQ(e.Facing, facing);
    };
  };
  // A turn in place costs half the frequency's wait: frequency 7 waits 4 frames, so 2 are left
  // here. The event stays on x 5, and its idle count goes up as it does for a character that is
  // standing.
  auto faces = [](uint8_t direction) {
    return [=](D&, E& e) {
      EXPECT_EQ(e.Direction, direction);
      EXPECT_EQ(e.Facing, direction);
      EXPECT_EQ(e.X(), 5);
      EXPECT_EQ(e.WaitFrames, 2);
      EXPECT_EQ(e.IdleFrames, 1);
    };
  };
  // Queues one answer and the range it must be asked for. The Exhausted check after the frame
  // fails if the command never drew the number.
  auto random = [](int32_t range, int32_t value) { return [=](D& d, E&) { d.Fake.Random.Expect(range, value); }; };
  auto locked = [](D&, E& e) { e.FacingLocked = 1; };
  // The party is four tiles below the event, so "To" steps down and "Away" steps up. "TurnR" from
  // down gives left, as seen from the character and not from the screen. Speed is held within 1 to
  // 6 and transparency within 0 to 7, which the rows that start at a limit check.
  const std::vector<CommandCase> cases{
      {"U", none, at(5, 4, drUp)},
      {"R", none, at(6, 5, drRight)},
      {"D", none, at(5, 6, drDown)},
      {"L", none, at(4, 5, drLeft)},
      {"UR", none, at(6, 4, drUp)},  // facing down turns up
      {"DR", none, at(6, 6, drDown)},
      {"DL", none, at(4, 6, drDown)},
      {"UL", none, at(4, 4, drUp)},
      {"Rnd", random(4, 1), at(6, 5, drRight)},
      {"To", none, at(5, 6, drDown)},
      {"Away", none, at(5, 4, drUp)},
      {"Fwd", [](D&, E& e) { e.Direction = drUpLeft; }, at(4, 4, drDown)},  // the facing stays
      {"^U", none, faces(drUp)},
      {"^R", none, faces(drRight)},
      {"^D", none, faces(drDown)},
      {"^L", none, faces(drLeft)},
      {"TurnR", none, faces(drLeft)},
      {"TurnL", none, faces(drRight)},
      {"Back", none, faces(drUp)},
      {"TurnRnd", random(2, 1), faces(drLeft)},
      {"TurnRnd", random(2, 0), faces(drRight)},
      {"FaceRnd", random(4, 2), faces(drLeft)},
      {"FaceRnd", random(4, 3), faces(drDown)},
      {"FaceP", none, faces(drDown)},
      {"FaceAway", none, faces(drUp)},
      {"Wait", none, [](D&, E& e) { EXPECT_EQ(e.WaitFrames, 4 / 2 + 20); }},
      {"Jump", none, [](D&, E& e) { EXPECT_FALSE(e.Jumping); EXPECT_EQ(e.X(), 5); }},
      {"End", none, [](D&, E& e) { EXPECT_EQ(e.RouteFinished, 1); }},
      {"Lock", none, [](D&, E& e) { EXPECT_EQ(e.FacingLocked, 1); }},
      {"Unlock", locked, [](D&, E& e) { EXPECT_EQ(e.FacingLocked, 0); }},
      {"Faster", none, [](D&, E& e) { EXPECT_EQ(e.Speed, 5); }},
      {"Slower", none, [](D&, E& e) { EXPECT_EQ(e.Speed, 3); }},
      {"Faster", [](D&, E& e) { e.Speed = 6; }, [](D&, E& e) { EXPECT_EQ(e.Speed, 6); }},
      {"Slower", [](D&, E& e) { e.Speed = 1; }, [](D&, E& e) { EXPECT_EQ(e.Speed, 1); }},
      {"Often", none, [](D&, E& e) { EXPECT_EQ(e.Frequency, 8); }},
      {"Seldom", none, [](D&, E& e) { EXPECT_EQ(e.Frequency, 6); }},
      {"On:5", none,
       [](D& d, E&) {
         EXPECT_EQ(d.System().GetSwitch(5), 1);
         EXPECT_EQ(d.Links.Count("RefreshEventPages"), 1);
       }},
      {"Off:5", [](D& d, E&) { d.System().SetSwitch(5, 1); },
       [](D& d, E&) {
         EXPECT_EQ(d.System().GetSwitch(5), 0);
         EXPECT_EQ(d.Links.Count("RefreshEventPages"), 1);
       }},
      {"Sprite:Walker:3", none,
       [](D& d, E& e) {
         EXPECT_EQ(e.SpriteName, "Walker");
         EXPECT_EQ(e.SpriteIndex, 3);
         EXPECT_GE(d.Fake.CharSetGraphic.IndexOf("Walker"), 0);
       }},
      {"Sound:Beep", none, none},  // checked by the sound log below
      {"Thru", none, [](D&, E& e) { EXPECT_EQ(e.Through + e.EffectiveThrough, 2); }},
      {"NoThru", [](D&, E& e) { e.Through = e.EffectiveThrough = 1; },
       [](D&, E& e) { EXPECT_EQ(e.Through + e.EffectiveThrough, 0); }},
      {"Still", none, [](D&, E& e) { EXPECT_EQ(e.AnimationStopped, 1); }},
      {"Anim", [](D&, E& e) { e.AnimationStopped = 1; }, [](D&, E& e) { EXPECT_EQ(e.AnimationStopped, 0); }},
      {"Fade", none, [](D&, E& e) { EXPECT_EQ(e.Transparency, 1); }},
      {"Fade", [](D&, E& e) { e.Transparency = 7; }, [](D&, E& e) { EXPECT_EQ(e.Transparency, 7); }},
      {"Unfade", [](D&, E& e) { e.Transparency = 3; }, [](D&, E& e) { EXPECT_EQ(e.Transparency, 2); }},
      {"Unfade", none, [](D&, E& e) { EXPECT_EQ(e.Transparency, 0); }},
      {"#99", none, [](D&, E& e) { EXPECT_EQ(e.RouteFinished, 1); }},
  };
  std::vector<std::string> sounds;
  CantorSetCallLog([&](const std::string& call) {
    // Comparing at position 0 makes this a prefix test, so other calls in the log are passed over.
    if (call.rfind("CantorPlaySoundEx", 0) == 0) sounds.push_back(call);
  });
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.route);
    TMapFrameDriver driver;
    driver.Game.AddFile("CharSet/Walker.png", SpriteSheet());
    // The sixth row puts event 1 on (5, 5), with open ground on every side for the moves.
    driver.StartOn({"", "", "", "", "", ".....1"}, 5, 9);
    TLcfgEventItem& event = *driver.Map().Events.Find(1);
    event.Speed = 4;
    c.setup(driver, event);
    // Repeating, so that the route's frequency stays in force for the look afterwards.
    GiveRoute(event, c.route, 7, true);
    driver.RunFrame();
    c.check(driver, event);
    EXPECT_TRUE(driver.Fake.Random.Exhausted());
  }
  // The log callback holds a reference to the local list sounds, so it has to be taken out before
  // this function returns.
  CantorSetCallLog(nullptr);
  CantorRelease();
  // The list covers the whole table: one command plays a sound, and no other may.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NE(sounds[0].find("Beep"), std::string::npos);
  EXPECT_NE(sounds[0].find("90"), std::string::npos);
}

// ---- blocking

TEST_F(CharacterTest, BlockingFollowsLayersOverlapAndPassThrough) {
  struct Case {
    const char* name;
    int32_t ownId, otherId;
    uint8_t ownLayer, otherLayer;
    uint8_t ownOverlap, otherOverlap;
    bool tileFlag;
    uint8_t ownThrough, otherThrough, otherActive, otherFlying;
    bool blocked;
  };
  // The last four rows repeat the first with a single field changed, and that change alone lifts
  // the block. The tile flag makes a character on layer 0 collide with one on layer 1, which it
  // would otherwise pass, but not with one on layer 2. The overlap rule works from either side,
  // though not when one id is 0.
  const std::vector<Case> cases{
      {"same layer", 1, 2, 1, 1, 0, 0, false, 0, 0, 1, 0, true},
      {"other layer", 1, 2, 1, 0, 0, 0, false, 0, 0, 1, 0, false},
      {"both below", 1, 2, 0, 0, 0, 0, false, 0, 0, 1, 0, true},
      {"overlap forbidden by the other", 1, 2, 0, 2, 0, 1, false, 0, 0, 1, 0, true},
      {"overlap forbidden by itself", 1, 2, 2, 0, 1, 0, false, 0, 0, 1, 0, true},
      {"overlap rule needs both ids", 0, 2, 0, 2, 1, 1, false, 0, 0, 1, 0, false},
      {"the tile flag blocks the party's level", 1, 2, 0, 1, 0, 0, true, 0, 0, 1, 0, true},
      {"the tile flag does not block above", 1, 2, 0, 2, 0, 0, true, 0, 0, 1, 0, false},
      {"passing through", 1, 2, 1, 1, 0, 0, false, 1, 0, 1, 0, false},
      {"passed through", 1, 2, 1, 1, 0, 0, false, 0, 1, 1, 0, false},
      {"inactive", 1, 2, 1, 1, 0, 0, false, 0, 0, 0, 0, false},
      {"flying", 1, 2, 1, 1, 0, 0, false, 0, 0, 1, 1, false},
  };
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These two are not in the map's event list; IsBlockedBy is asked about the pair directly, so
    // only the fields set below tell the cases apart.
    TLcfgEventItem own(*driver_.Save, c.ownId), other(*driver_.Save, c.otherId);
    own.Layer = c.ownLayer;
    other.Layer = c.otherLayer;
    own.OverlapForbidden = c.ownOverlap;
    other.OverlapForbidden = c.otherOverlap;
    own.EffectiveThrough = c.ownThrough;
    other.EffectiveThrough = c.otherThrough;
    other.Active = c.otherActive;
    other.Flying = c.otherFlying;
    EXPECT_EQ(own.IsBlockedBy(other, c.tileFlag), c.blocked);
  }
}

TEST_F(CharacterTest, CanPassLooksAtTheMapTheCharactersAndTheTileFlag) {
  // Event 1 starts on (1, 0), event 2 on (3, 0) and the party on (3, 1). CanPass takes both tiles
  // as arguments, so the walker is asked about steps from places where it does not stand.
  Start({".1.2", "...."}, 3, 1);
  TLcfgEventItem& walker = Event(1);
  TLcfgEventItem& other = Event(2);
  walker.Layer = 1;
  other.Layer = 1;
  EXPECT_TRUE(walker.CanPass(1, 0, 2, 0));
  EXPECT_FALSE(walker.CanPass(2, 0, 3, 0)) << "event 2 stands there";
  other.Layer = 2;
  EXPECT_TRUE(walker.CanPass(2, 0, 3, 0));
  EXPECT_FALSE(walker.CanPass(2, 1, 3, 1)) << "the party stands there";
  EXPECT_FALSE(walker.CanPass(0, 0, -1, 0)) << "off the map";
  // Passing through lifts the block by the party; it is set back to 0 so that the tile checks
  // below do not succeed because of it.
  walker.EffectiveThrough = 1;
  EXPECT_TRUE(walker.CanPass(2, 1, 3, 1));
  walker.EffectiveThrough = 0;

  // A character drawn as an upper tile below the others takes its tile's sides: where they are
  // closed it is blocked by characters of the party's level.
  TLcfChipSetItem& chipSet = *driver_.Fake.DataBase.LcfChipSet.Find(1);
  walker.Layer = 0;
  walker.SpriteName.clear();
  walker.SpriteIndex = 5;
  other.Layer = 1;
  // With all four side bits set the tile is open, so the walker on layer 0 is not stopped by event
  // 2 on layer 1. Clearing 0x04 leaves 0x0B, and the same step to the right is then blocked.
  chipSet.UpperPassage[5] = 0x0F;
  EXPECT_TRUE(walker.CanPass(2, 0, 3, 0));
  chipSet.UpperPassage[5] = 0x0F & ~0x04;  // closed on the right
  EXPECT_FALSE(walker.CanPass(2, 0, 3, 0));
  EXPECT_TRUE(walker.CanPass(3, 1, 3, 0)) << "closed only on the right: the way up from below is open";
}

// Five rows of 400 events all walk right. Event 1 can step only once event 2 has left its tile,
// and so on up to event 400, so the answer for the first depends on 399 others. Following that
// chain with nested calls needs stack for each link.
TEST_F(CharacterTest, ALineOfTwoThousandCharactersWaitingOnEachOtherDoesNotExhaustTheStack) {
  constexpr int32_t kLine = 2000;
  DrawMap(driver_.Game, 1, {}, 500, 5);
  TLcfMap& map = driver_.Game.Map(1);
  for (int32_t i = 1; i <= kLine; ++i) {
    TLcfEventItem& event = *map.Events.GetOrCreate(i);
    // Event 400 is on (399, 0) and event 401 on (0, 1).
    event.X = (i - 1) % 400;
    event.Y = (i - 1) / 400;
  }
  // The events have to be in the map before it is written, since the driver then loads and enters
  // the game.
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 499, 4);
  // Each walks right into the next; the last of each row has free ground ahead.
  for (int32_t i = 1; i <= kLine; ++i) GiveRoute(*driver_.Map().Events.Find(i), "R", 8, true);
  driver_.RunFrame();
  for (int32_t row = 0; row < 5; ++row) {
    // Only the front events, 400, 800 and so on, are checked after the first frame; they go from x
    // 399 to 400. The rest of a row this long may follow later, which the check on event 1 at the
    // end allows for.
    EXPECT_EQ(driver_.Map().Events.Find(400 * row + 400)->X(), 400) << "the front of row " << row;
  }
  driver_.RunFrames(40);
  for (int32_t i = 1; i <= kLine; ++i) {
    // ASSERT stops at the first event that was missed instead of reporting up to 2000 of them.
    ASSERT_EQ(driver_.Map().Events.Find(i)->Updated, 1);
  }
  EXPECT_GT(driver_.Map().Events.Find(1)->X(), 0) << "the line moves up";
}

// Unlike the longer rows above, a line of 200 must not open gaps: each event starts on x i - 1 and
// is on x i after a single frame.
TEST_F(CharacterTest, ALineOfTwoHundredMovesAsOneInItsFirstFrame) {
  DrawMap(driver_.Game, 1, {}, 300, 2);
  TLcfMap& map = driver_.Game.Map(1);
  for (int32_t i = 1; i <= 200; ++i) map.Events.GetOrCreate(i)->X = i - 1;
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 299, 1);
  for (int32_t i = 1; i <= 200; ++i) GiveRoute(*driver_.Map().Events.Find(i), "R", 8, true);
  driver_.RunFrame();
  for (int32_t i = 1; i <= 200; ++i) ASSERT_EQ(driver_.Map().Events.Find(i)->X(), i) << i;
}

// Event 1 wants the tile that event 2 still holds when the frame begins. All four have to move in
// that frame, or a marching group would pull apart.
TEST_F(CharacterTest, AStepAheadOfAMovingCharacterFollowsItInTheSameFrame) {
  Start({"1234"});
  for (int32_t id = 1; id <= 4; ++id) GiveRoute(Event(id), "R", 8, true);
  driver_.RunFrame();
  for (int32_t id = 1; id <= 4; ++id) EXPECT_EQ(Event(id).X(), id) << id;
}

// ---- timing, animation and flash

TEST_F(CharacterTest, TimingTablesHoldTheirIndexes) {
  // Values outside a table take its nearest end: frequency 0 waits as long as 1, and 100 is as
  // immediate as 8. At 32 units a frame a tile takes 8 frames, at 128 it takes 2.
  EXPECT_EQ(FrequencyWait(0), 256);
  EXPECT_EQ(FrequencyWait(1), 256);
  EXPECT_EQ(FrequencyWait(8), 0);
  EXPECT_EQ(FrequencyWait(100), 0);
  EXPECT_EQ(WalkUnitsPerFrame(-5), 4);
  EXPECT_EQ(WalkUnitsPerFrame(4), 32);
  EXPECT_EQ(WalkUnitsPerFrame(7), 128);
  EXPECT_EQ(JumpUnitsPerFrame(3), 16);
  EXPECT_EQ(MovingPatternFrames(0), 12);
  EXPECT_EQ(StandingPatternFrames(9), 6);
  EXPECT_EQ(QuarterTurnFrames(4), 8);
}

TEST_F(CharacterTest, AnimationStepsPatternsAndTurnsInPlace) {
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  e.Speed = 4;
  // Standing, type 1 keeps stepping at the standing rate (8 frames at speed 4).
  e.AnimationType = 1;
  // A nonzero idle count makes the event count as standing; setting it to 0 further down selects
  // the moving rate.
  e.IdleFrames = 5;
  e.Pattern = 1;
  for (int i = 0; i < 8; ++i) e.UpdateAnimation();
  EXPECT_EQ(e.Pattern, 2);
  // Type 0 rests on a standing frame when idle.
  e.AnimationType = 0;
  e.Pattern = 1;
  e.AnimationCounter = 5;
  for (int i = 0; i < 20; ++i) e.UpdateAnimation();
  EXPECT_EQ(e.Pattern, 1);
  // Moving patterns at speed 4: 6 frames.
  e.IdleFrames = 0;
  // The counter starts from 0 so that the sixth update is exactly the one that changes the
  // pattern.
  e.AnimationCounter = 0;
  for (int i = 0; i < 6; ++i) e.UpdateAnimation();
  EXPECT_EQ(e.Pattern, 2);
  // Stopped: the standing frame.
  e.AnimationStopped = 1;
  e.UpdateAnimation();
  EXPECT_EQ(e.Pattern, 1);
  // Type 5 turns clockwise every 8 frames at speed 4; type 4 never counts.
  e.AnimationType = 5;
  e.Facing = drLeft;
  e.AnimationCounter = 0;
  for (int i = 0; i < 8; ++i) e.UpdateAnimation();
  EXPECT_EQ(e.Facing, drUp);
  e.AnimationType = 4;
  for (int i = 0; i < 100; ++i) e.UpdateAnimation();
  EXPECT_EQ(e.AnimationCounter, 0);
  // Counters saturate.
  e.AnimationType = 5;
  // Adding 1 to the largest int would overflow, so the counter has to stop there. The idle count
  // below is held at the same limit.
  e.AnimationCounter = 2147483647;
  e.Speed = 1000;
  e.UpdateAnimation();
  EXPECT_EQ(e.AnimationCounter, 0);  // turned: 4 frames at the fastest speed were long reached
  e.IdleFrames = 2147483647;
  e.Updated = 0;
  e.Update();
  EXPECT_EQ(e.IdleFrames, 2147483647);
}

TEST_F(CharacterTest, UpdateFacingFollowsStraightAndDiagonalDirections) {
  struct Case {
    uint8_t direction, facing, expected;
  };
  // A character has four facings but eight directions. On a diagonal it keeps its facing if that
  // is one of the two parts, as right is for up-right; otherwise it turns to the opposite side, so
  // down becomes up and left becomes right.
  const std::vector<Case> cases{
      {drUp, drDown, drUp},           {drLeft, drRight, drLeft},        {drUpRight, drDown, drUp},
      {drUpRight, drLeft, drRight},   {drUpRight, drRight, drRight},    {drDownRight, drUp, drDown},
      {drDownRight, drLeft, drRight}, {drDownLeft, drUp, drDown},       {drDownLeft, drRight, drLeft},
      {drUpLeft, drRight, drLeft},    {drUpLeft, drDown, drUp},         {drUpLeft, drUp, drUp},
  };
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  for (const Case& c : cases) {
    e.Direction = c.direction;
    e.Facing = c.facing;
    e.UpdateFacing();
    EXPECT_EQ(e.Facing, c.expected) << int{c.direction} << " " << int{c.facing};
  }
  // With the facing locked, Direction may change while Facing stays as it was.
  e.FacingLocked = 1;
  e.Direction = drUp;
  e.Facing = drDown;
  e.UpdateFacing();
  EXPECT_EQ(e.Facing, drDown);
}

TEST_F(CharacterTest, TurnsFollowTheirTables) {
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  const std::vector<std::tuple<void (TLcfgCharacter::*)(), uint8_t, uint8_t>> cases{
      {&TLcfgCharacter::TurnLeft, drUp, drLeft},      {&TLcfgCharacter::TurnLeft, drRight, drUp},
      {&TLcfgCharacter::TurnLeft, drDown, drRight},   {&TLcfgCharacter::TurnLeft, drUpLeft, drDown},
      {&TLcfgCharacter::TurnRight, drUp, drRight},    {&TLcfgCharacter::TurnRight, drDown, drLeft},
      {&TLcfgCharacter::TurnRight, drLeft, drUp},     {&TLcfgCharacter::TurnRight, drRight, drDown},
      {&TLcfgCharacter::TurnAround, drRight, drLeft}, {&TLcfgCharacter::TurnAround, drDown, drUp},
      {&TLcfgCharacter::TurnAround, drLeft, drRight}, {&TLcfgCharacter::TurnAround, drUp, drDown},
  };
  for (const auto& [turn, from, to] : cases) {
    e.Direction = from;
    (e.*turn)();
    // The turns are checked on Direction, the field they start from. A diagonal is accepted too: a
    // left turn from up-left gives down.
    EXPECT_EQ(e.Direction, to) << int{from};
  }
}

TEST_F(CharacterTest, FlashFadesLinearlyAndNeverDividesByZero) {
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  // A strength of 20 over 4 frames drops by 5 each frame, then stays at 0 for the two frames run
  // beyond the end. A negative length is stored as 0 frames and a strength that is not a number as
  // 0, so neither reaches the fade.
  e.SetFlash(31, 0, 0, 20, 4);
  std::vector<double> strengths;
  for (int i = 0; i < 6; ++i) {
    driver_.RunFrame();
    strengths.push_back(e.FlashStrength);
  }
  EXPECT_EQ(strengths, (std::vector<double>{15, 10, 5, 0, 0, 0}));
  e.SetFlash(31, 0, 0, 20, -3);
  EXPECT_EQ(e.FlashFrames, 0);
  e.SetFlash(31, 0, 0, std::numeric_limits<double>::quiet_NaN(), 2);
  EXPECT_EQ(e.FlashStrength, 0);
}

// ---- screen position

TEST_F(CharacterTest, ScreenPositionFollowsStepsJumpsAndTheLoopingMap) {
  Start({"1"}, 0, 0, 20, 15, 3);
  TLcfgEventItem& e = Event(1);
  TLcfgMap& map = driver_.Map();
  map.ScrollX = 0;
  map.ScrollY = 0;
  e.SetPosition(5, 5);
  // The point is the middle of the tile's lower edge: 5 * 16 + 8 across and 5 * 16 + 16 down.
  EXPECT_EQ(e.GetScreenX(), 88);
  EXPECT_EQ(e.GetScreenY(), 96);
  // The 100 units still to go lie behind the character. Going right it is at 1280 - 100 = 1180
  // units, which is pixel 73, plus 8 gives 81; going left it is at 1380, pixel 86, which gives 94.
  // Both round down, hence the + 15 in one formula and not in the other.
  e.StepRemaining = 100;
  e.Direction = drRight;
  EXPECT_EQ(e.GetScreenX(), 88 - (100 + 15) / 16);
  e.Direction = drUpLeft;
  EXPECT_EQ(e.GetScreenX(), 88 + 100 / 16);
  EXPECT_EQ(e.GetScreenY(), 96 + 100 / 16);
  e.Direction = drDown;
  EXPECT_EQ(e.GetScreenY(), 96 - (100 + 15) / 16);
  // Half of the jump from x 3 to x 5 is done, so the event appears over tile 4, at 4 * 16 + 8 =
  // 72, and at the top of its arc.
  e.Jumping = 1;
  e.JumpStartX = 3;
  e.JumpStartY = 5;
  e.StepRemaining = 128;
  EXPECT_EQ(e.GetScreenX(), (128 * 5 + 128 * 3) / 16 + 8);
  EXPECT_EQ(e.GetJumpHeight(), 16);
  e.Jumping = 0;
  e.StepRemaining = 0;
  // Looping: x within -8 .. 328, y within 0 .. 240.
  e.SetPosition(0, 0);
  map.ScrollX = 19 * 256;
  map.ScrollY = 14 * 256;
  EXPECT_EQ(e.GetScreenX(), 24);   // 8 - 304 + 320
  EXPECT_EQ(e.GetScreenY(), 32);   // 16 - 224 + 240
  // Positions at the ends of the int range must still wrap onto the board without overflowing on
  // the way.
  e.SetPosition(2147483647, -2147483647);
  EXPECT_GE(e.GetScreenX(), -8);
  EXPECT_LT(e.GetScreenX(), 328);
  EXPECT_GE(e.GetScreenY(), 0);
  EXPECT_LT(e.GetScreenY(), 240);
}

// The board is 320 by 240, so the margin reaches from -32 to 352 across and down to 272. The last
// position, (344, 288), fails by its height alone.
TEST_F(CharacterTest, OffTheScreenMeansPastThirtyTwoPixels) {
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  e.SetPosition(0, 0);  // (8, 16)
  EXPECT_TRUE(e.IsOnScreen());
  e.SetPosition(-2, 0);  // (-24, 16)
  EXPECT_TRUE(e.IsOnScreen());
  e.SetPosition(-3, 0);  // (-40, 16)
  EXPECT_FALSE(e.IsOnScreen());
  e.SetPosition(21, 15);  // (344, 256)
  EXPECT_TRUE(e.IsOnScreen());
  e.SetPosition(21, 17);  // (344, 288)
  EXPECT_FALSE(e.IsOnScreen());
}

// ---- drawing

uint16_t PixelAt(TMapFrameDriver& driver, int32_t x, int32_t y) {
  // The coordinates are not checked here, so callers keep to the 320 by 240 board.
  return driver.Fake.Draw.Board.GetScanLine(y)[x];
}

TEST_F(CharacterTest, SpritesOnSmallLoopingMapsAreDrawnAgainOneMapAway) {
  struct Case {
    int32_t width, height;
    uint8_t scrollType;
    int32_t copies;  // drawings that reach the board
  };
  // A map of 20 by 15 tiles is as large as the board, so a sprite cut off at one edge shows again
  // at the opposite one. At 22 tiles the copy is 352 pixels away, starts at x 336 and misses the
  // board. Type 1 loops downwards, type 2 sideways and type 3 both ways, which gives four
  // drawings.
  for (const Case& c : std::vector<Case>{{20, 15, 2, 2}, {22, 15, 2, 1}, {20, 15, 0, 1}, {20, 15, 3, 4}, {20, 15, 1, 2}}) {
    TMapFrameDriver driver;
    driver.Game.AddFile("CharSet/Walker.png", SpriteSheet());
    driver.StartOn({"1"}, 10, 10, c.width, c.height, c.scrollType);
    TLcfgMap& map = driver.Map();
    map.ScrollX = 0;
    map.ScrollY = 0;
    TLcfgEventItem& e = *map.Events.Find(1);
    e.SetSprite("Walker", 0);
    e.SetPosition(0, 0);
    // Left half off the board at x -4, top at -16: a copy shows one map width and height away.
    TLumenBoard& board = driver.Fake.Draw.Board;
    board.Clear();
    // Scroll is counted in sixteenths of a pixel: 12 * 16 moves the view by 12 pixels and puts the
    // event at 8 - 12 = -4.
    map.ScrollX = 12 * 16;
    map.ScrollY = 0;
    e.Draw();
    // The sprite covers [x - 12, x + 12) x [y - 32, y): look at a pixel of each copy on the board.
    const int32_t x = e.GetScreenX();  // -4
    const int32_t y = e.GetScreenY();  // 16
    int32_t drawn = 0;
    // The points looked at are 0 and 308 across and 8 and 232 down for the 20 by 15 map. The
    // copies cover 304 to 328 and 224 to 256, so each point lies inside its copy and on the board.
    for (int32_t px : {x + 4, x + c.width * 16 - 8}) {
      for (int32_t py : {y - 8, y + c.height * 16 - 24}) {
        if (px >= 0 && px < 320 && py >= 0 && py < 240 && PixelAt(driver, px, py) != 0) ++drawn;
      }
    }
    EXPECT_EQ(drawn, c.copies) << c.width << "x" << c.height << " type " << int{c.scrollType};
  }
}

TEST_F(CharacterTest, BushDepthDrawsTheLowerRowsHalfSeen) {
  TLcfgEventItem& e = WalkerOnMap();
  e.SetPosition(5, 5);
  TLcfGroundItem& terrain = *driver_.Fake.DataBase.LcfGround.Find(1);  // the terrain of every tile
  TLumenBoard& board = driver_.Fake.Draw.Board;
  const int32_t x = e.GetScreenX();
  const int32_t bottom = e.GetScreenY() - 1;
  uint16_t opaque = 0;
  for (uint8_t depth : {0, 1, 2, 3}) {
    SCOPED_TRACE(int{depth});
    terrain.Field11 = depth;
    EXPECT_EQ(e.GetBushDepth(), depth);
    board.Clear();
    e.Draw();
    // The full colour is taken at depth 0 and compared with at the other depths, so 0 has to stay
    // first in the list.
    if (depth == 0) opaque = PixelAt(driver_, x, bottom);
    ASSERT_NE(opaque, 0);
    // Rows seen whole above the band, half seen in it: 11 rows for depth 1, 16 for 2, all for 3.
    const int32_t band = depth == 1 ? 11 : depth == 2 ? 16 : depth == 3 ? 32 : 0;
    for (int32_t row = 0; row < 32; ++row) {
      // With a band of 11, rows 0 to 20 are opaque and rows 21 to 31 half seen.
      const bool half = row >= 32 - band;
      ASSERT_EQ(PixelAt(driver_, x, bottom - 31 + row) == opaque, !half) << "row " << row;
    }
  }
  e.Jumping = 1;
  EXPECT_EQ(e.GetBushDepth(), 0);
  e.Jumping = 0;
  e.Layer = 2;
  EXPECT_EQ(e.GetBushDepth(), 0);
  // The layer goes back to 1 so that flying alone accounts for the 0 below.
  e.Layer = 1;
  e.Flying = 1;
  EXPECT_EQ(e.GetBushDepth(), 0);
}

TEST_F(CharacterTest, FlashAndToneReachTheSheetWithinTheirRanges) {
  TLcfgEventItem& e = WalkerOnMap();
  e.SetFlash(100, 100, 100, 100, 10);  // the stored defaults: far above the 5-bit channel
  driver_.Links.Tone = TScreenTone{150, 60, 100, 0};
  e.Draw();
  TLumenSheet& sheet = *driver_.Fake.CharSetGraphic.GetSheet(driver_.Fake.CharSetGraphic.IndexOf("Walker"));
  // This is a reference into the sheet, so after the second Draw it shows the new values.
  const TLumenColorControl& flash = sheet.ColorControl1;
  EXPECT_EQ(flash.FlashRed, 31);
  EXPECT_EQ(flash.FlashGreen, 31);
  EXPECT_EQ(flash.FlashBlue, 31);
  EXPECT_EQ(flash.FlashLevel, 32);
  EXPECT_EQ(flash.ToneRed, 150);
  EXPECT_EQ(flash.ToneGreen, 60);
  EXPECT_EQ(flash.Saturation, 0);
  e.SetFlash(-5, 10, 20, 12.5, 3);
  e.Draw();
  EXPECT_EQ(flash.FlashRed, 0);
  EXPECT_EQ(flash.FlashLevel, 12);  // halves to even
}

TEST_F(CharacterTest, ACharacterWithoutSpriteIsDrawnAsItsUpperTile) {
  driver_.Game.AddFile("ChipSet/Tiles.png", test::SolidPicture(480, 256, 1));
  driver_.Game.Database.LcfChipSet.GetOrCreate(1)->Graphic = "Tiles";
  Start({"1"}, 10, 10);
  TLcfgEventItem& e = Event(1);
  e.SpriteName.clear();
  e.SpriteIndex = 3;
  e.SetPosition(2, 2);
  e.Transparency = 2;
  // The shake shifts the drawing by 5 pixels: the tile at (2, 2) covers x 37 to 52 instead of 32
  // to 47, and x 36 stays empty.
  driver_.Links.ShakeX = 5;
  TLumenBoard& board = driver_.Fake.Draw.Board;
  board.Clear();
  e.Draw();
  EXPECT_NE(PixelAt(driver_, 32 + 5, 32), 0);
  EXPECT_NE(PixelAt(driver_, 47 + 5, 47), 0);
  EXPECT_EQ(PixelAt(driver_, 31 + 5, 32), 0);
  // The sheet is shared with other drawing, so an opacity left behind would show in whatever is
  // drawn from it next.
  EXPECT_EQ(driver_.Fake.ChipSetGraphic.Sheet.Opacity, 255) << "the level goes back to 0";
  e.Active = 0;
  board.Clear();
  e.Draw();
  EXPECT_EQ(PixelAt(driver_, 40, 40), 0);
}

// ---- save chunks

TEST_F(CharacterTest, LoadedFieldsComeIntoRange) {
  Start({"1"});
  TLcfgEventItem& e = Event(1);
  e.Speed = 99;
  e.Frequency = -4;
  e.Transparency = 12;
  e.Facing = 9;
  e.Direction = 200;
  e.Pattern = 7;
  e.Layer = 5;
  e.StepRemaining = 100000;
  e.RoutePosition = -3;
  e.FlashFrames = -8;
  e.FlashStrength = std::numeric_limits<double>::infinity();
  // This value does not come back: the loaded event has 2, the same as a new one.
  e.SavedFrequency = 7;
  TMemoryStream out;
  e.SaveToStream(out);
  TLcfgEventItem loaded(*driver_.Save, 1);
  out.SetPosition(0);
  loaded.LoadFromStream(out);
  EXPECT_EQ(loaded.Speed, 6);
  EXPECT_EQ(loaded.Frequency, 1);
  EXPECT_EQ(loaded.Transparency, 7);
  EXPECT_EQ(loaded.Facing, 3);
  EXPECT_EQ(loaded.Direction, 7);
  EXPECT_EQ(loaded.Pattern, 3);
  EXPECT_EQ(loaded.Layer, 2);
  EXPECT_EQ(loaded.StepRemaining, 256);
  EXPECT_EQ(loaded.RoutePosition, 0);
  EXPECT_EQ(loaded.FlashFrames, 0);
  // An infinite strength becomes 0 and is not cut to some largest value.
  EXPECT_EQ(loaded.FlashStrength, 0);
  EXPECT_EQ(loaded.SavedFrequency, 2);
}

TEST_F(CharacterTest, AForcedRouteRestoresTheFrequencyItFound) {
  Start({"1.."});
  TLcfgEventItem& e = Event(1);
  EXPECT_EQ(e.SavedFrequency, 2);
  e.Frequency = 5;
  GiveRoute(e, "R", 8);
  EXPECT_EQ(e.Frequency, 8);
  EXPECT_EQ(e.WaitFrames, 0);
  // Frequency is 8 at this point because of the first route. Saving it again would lose the 5, and
  // the event would end up at 8.
  GiveRoute(e, "R", 6);  // a second route keeps the first's saved frequency
  driver_.RunFrames(20);
  EXPECT_FALSE(e.ForcedRouteActive);
  EXPECT_EQ(e.Frequency, 5);
  EXPECT_EQ(e.WaitFrames, 16);
  // An empty route, or one that cannot be read, ends at once.
  GiveRoute(e, "", 3);
  EXPECT_FALSE(e.ForcedRouteActive);
  const uint8_t broken[] = {34, 5, 'a'};
  // The route asks for frequency 3 but cannot be run, so the event must be left with the 5 it had.
  e.SetForcedRoute(broken, sizeof broken, 3, false, false);
  EXPECT_FALSE(e.ForcedRouteActive);
  EXPECT_EQ(e.Frequency, 5);
}

}  // namespace
}  // namespace kestrel
