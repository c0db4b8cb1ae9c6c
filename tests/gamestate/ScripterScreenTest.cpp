// The screen, picture, movement, wait, key, music, sound and movie commands as tables of scripts run
// in the foreground interpreter; each row also measures the frames its script waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "platform/KeyState.h"
#include "sound/AudioCantor.h"
#include "sound/Cantor.h"
#include "tests/gamestate/EventCommandsFixture.h"
#include "tests/support/OfflineCantor.h"

namespace kestrel {
namespace {

using test::Of;
using test::TCommandGame;
using test::TEventCommandGame;
using test::TScriptRow;
using Calls = std::vector<std::string>;

// The line every row's script ends with: variable 1 := 1.
constexpr const char* kMark = "\nControlVariables 0 1 1 0 0 1";

// The frames the script waited: the marking line runs on the frame after the wait.
int32_t WaitedFrames(TCommandGame& g, int32_t limit = 400) {
  // The variable is looked at before each frame is run, so frames is the number of frames already
  // run. A script that does not wait sets it in the first one and is seen at frames 1, which gives
  // 0; for "Wait 5" it is seen at frames 31, which gives 30.
  for (int32_t frames = 0; frames <= limit; ++frames) {
    if (g.System().GetVariable(1) == 1) return frames - 1;
    g.Game.Driver.RunFrame();
  }
  // The mark was not seen within the limit. A row that compares its wait then fails, since it
  // expects 0 or more.
  return -1;
}

// One script with what it must do. Setup and Check may stay empty. A row that leaves Waits out
// still claims something: its script must not wait at all.
struct TWaitRow {
  std::string Name;
  std::string Script;
  std::function<void(TCommandGame&)> Setup{};
  // Frames waited; -1 not compared.
  int32_t Waits = 0;
  // Runs after the frames have been counted, so it sees the game as it stands once the script has
  // gone on, not as it was during the wait.
  std::function<void(TCommandGame&)> Check{};
};

// Runs each row in a game of its own, so nothing a row changes reaches the next one. The mark is
// appended here, so a row's script must neither contain it nor write variable 1 itself.
void RunWaitRows(const std::vector<TWaitRow>& rows) {
  for (const TWaitRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TEventCommandGame game;
    // Frames is 0 because WaitedFrames runs the frames itself inside Check. Frames run before that
    // would be missing from its count.
    game.RunWithScenes({.Name = row.Name,
                        .Script = row.Script + kMark,
                        .Setup = row.Setup,
                        .Frames = 0,
                        .Check = [&row](TCommandGame& g) {
                          const int32_t waited = WaitedFrames(g);
                          // With a negative Waits the frames have still been run; only the number
                          // is not compared. Rows use that when the length of the wait is not the
                          // point.
                          if (row.Waits >= 0) {
                            EXPECT_EQ(waited, row.Waits);
                          }
                          if (row.Check) row.Check(g);
                        }});
  }
}

// Shorthands for the checks below. Both return references into the running game, so a value read
// through them is the current one and not a copy.
TLcfgScreen& Screen(TCommandGame& g) { return g.Game.Driver.Screen(); }
// The result of GetPicture is dereferenced unchecked, so n must be a number it has an item for;
// the tests here ask for picture 3 only.
TLcfgPictureItem& Picture(TCommandGame& g, int32_t n) { return *g.Game.Driver.Pictures().GetPicture(n); }

TEST(ScripterScreenTest, EraseAndShow) {
  // Makes the check of a row from the field calls it expects. The list is captured by value
  // because the check runs long after this call has returned.
  const auto fieldCalls = [](Calls expected) {
    return [expected](TCommandGame& g) {
      EXPECT_EQ(Of(g).Field().Calls, expected);
      // The window gets exactly one Hide in each row of this test, even where the screen is erased
      // already and the field gets no call.
      EXPECT_EQ(g.Window().Calls, Calls{"Hide"});
    };
  };
  // A negative parameter stands for the transition set in the system: -1 after
  // SetTeleportEraseTransition(ttBlinds) reaches the field as 4, and -7 after
  // SetTeleportShowTransition(ttZoom) as 16. Numbers from 0 up are passed on as they are, 3 as 3
  // and 5 as 5.
  RunWaitRows({
      {.Name = "erase", .Script = "EraseScreen 3", .Check = fieldCalls({"TransitionOut 3"})},
      {.Name = "erase with the teleport's transition",
       .Script = "EraseScreen -1",
       .Setup = [](TCommandGame& g) { g.System().SetTeleportEraseTransition(ttBlinds); },
       .Check = fieldCalls({"TransitionOut 4"})},
      {.Name = "a screen erased already",
       .Script = "EraseScreen 3",
       .Setup = [](TCommandGame& g) { g.Game.Driver.Board().Brightness = 0; },
       .Check = fieldCalls({})},
      {.Name = "show", .Script = "ShowScreen 5", .Check = fieldCalls({"TransitionIn 5"})},
      {.Name = "show with the teleport's transition",
       .Script = "ShowScreen -7",
       .Setup = [](TCommandGame& g) { g.System().SetTeleportShowTransition(ttZoom); },
       .Check = fieldCalls({"TransitionIn 16"})},
  });
}

TEST(ScripterScreenTest, ToneFlashShakeScrollAndWeather) {
  // Compares the first and the last of the four tone values: "50 60 70 80" must give red 50 and
  // gray 80.
  const auto tone = [](int32_t red, int32_t gray) {
    return [red, gray](TCommandGame& g) {
      EXPECT_EQ(Screen(g).GetToneRed(), red);
      EXPECT_EQ(Screen(g).GetToneGray(), gray);
    };
  };
  // The colour stays readable when the flash is over: a row that waited its 30 frames still finds
  // its red. flash(0, 0) therefore means that no flash was started, as in the row with mode 3.
  const auto flash = [](int32_t mode, int32_t red) {
    return [mode, red](TCommandGame& g) {
      EXPECT_EQ(Screen(g).FlashMode, mode);
      EXPECT_EQ(Screen(g).FlashRed, red);
    };
  };
  // As with the flash, the power outlasts the shake: the row that waits 60 frames still reads 5
  // afterwards.
  const auto shake = [](int32_t mode, int32_t power) {
    return [mode, power](TCommandGame& g) {
      EXPECT_EQ(Screen(g).ShakeMode, mode);
      EXPECT_EQ(Screen(g).ShakePower, power);
    };
  };
  // Times in the scripts are tenths of a second at 60 frames a second, so 10 gives 60 frames and 5
  // gives 30. A tone time of 0 that is waited for still costs one frame. 1000000000 * 6 does not
  // fit 32 bits and is held at 2147483647. A pan counts in 256ths of a tile: 2 tiles are 512
  // units, at 32 a frame 16 frames, and the target goes from 2304 to 1792.
  RunWaitRows({
      {.Name = "tone waited for", .Script = "TintScreen 50 60 70 80 10 1", .Waits = 60, .Check = tone(50, 80)},
      {.Name = "tone not waited for", .Script = "TintScreen 50 60 70 80 10 0", .Waits = 0},
      {.Name = "tone at once still waits a frame", .Script = "TintScreen 50 60 70 80 0 1", .Waits = 1,
       .Check = tone(50, 80)},
      {.Name = "tone over 2^31 / 6 tenths", .Script = "TintScreen 50 60 70 80 1000000000 0", .Waits = 0,
       .Check = [](TCommandGame& g) { EXPECT_EQ(Screen(g).ToneFrames, 2147483647); }},
      {.Name = "flash of six parameters", .Script = "FlashScreen 31 0 0 31 5 1", .Waits = 30, .Check = flash(0, 31)},
      {.Name = "flash once", .Script = "FlashScreen 20 0 0 31 5 1 0", .Waits = 30, .Check = flash(0, 20)},
      {.Name = "repeating flash never waits", .Script = "FlashScreen 20 0 0 31 5 1 1", .Waits = 0,
       .Check = flash(1, 20)},
      {.Name = "flash stopped",
       .Script = "FlashScreen 20 0 0 31 5 0 1\nFlashScreen 0 0 0 0 0 1 2",
       .Waits = 0,
       .Check =
           [](TCommandGame& g) {
             // The second command asks to be waited for, yet the row waits 0 frames: stopping a
             // flash takes no time. Mode 2 itself stays behind as the flash mode.
             EXPECT_EQ(Screen(g).FlashMode, 2);
             EXPECT_EQ(Screen(g).FlashFrames, 0);
           }},
      {.Name = "flash mode 3 does nothing", .Script = "FlashScreen 20 0 0 31 5 1 3", .Waits = 0, .Check = flash(0, 0)},
      {.Name = "shake of four parameters", .Script = "ShakeScreen 5 6 10 1", .Waits = 60, .Check = shake(0, 5)},
      {.Name = "shake timed", .Script = "ShakeScreen 5 6 10 0 0", .Waits = 0,
       .Check = [](TCommandGame& g) { EXPECT_EQ(Screen(g).ShakeFrames, 60); }},
      {.Name = "shake continuous, never waited for", .Script = "ShakeScreen 5 6 10 1 1", .Waits = 0,
       .Check =
           [](TCommandGame& g) {
             // The script gives 10 tenths and asks to be waited for, but a continuous shake uses
             // neither: its counter reads 65535 instead of 60, and the script goes on at once.
             EXPECT_EQ(Screen(g).ShakeMode, 1);
             EXPECT_EQ(Screen(g).ShakeFrames, 65535);
           }},
      {.Name = "shake stopped",
       .Script = "ShakeScreen 5 6 0 0 1\nShakeScreen 0 0 0 0 2",
       .Waits = 0,
       .Check = [](TCommandGame& g) { EXPECT_EQ(Screen(g).ShakeFrames, 0); }},
      {.Name = "weather", .Script = "SetWeather 2 1",
       .Check =
           [](TCommandGame& g) {
             // The first parameter is the kind and the second the strength. Two different numbers
             // are used so that swapped parameters would show.
             EXPECT_EQ(Screen(g).WeatherKind, 2);
             EXPECT_EQ(Screen(g).WeatherStrength, 1);
           }},
      {.Name = "view locked", .Script = "ScrollMap 0",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().CameraFollows, 0); }},
      {.Name = "view follows again", .Script = "ScrollMap 0\nScrollMap 1",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().CameraFollows, 1); }},
      // The map is as wide as the view: the pan stands still at its edge.
      {.Name = "pan waited for as long as it needs", .Script = "ScrollMap 2 1 2 4 1", .Waits = 2 * 256 / 32,
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().CameraTargetX, 2304 - 2 * 256); }},
      {.Name = "pan not waited for", .Script = "ScrollMap 2 1 2 4 0", .Waits = 0,
       .Check = [](TCommandGame& g) { EXPECT_GT(g.Game.Driver.Party().GetPanFramesLeft(), 0); }},
      {.Name = "pan back with nothing left to pan", .Script = "ScrollMap 2 1 2 6 0\nScrollMap 3 0 0 4 1", .Waits = 0,
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().CameraTargetX, 2304); }},
  });
}

TEST(ScripterScreenTest, Pictures) {
  // Makes a check for picture 3, the number that is also part of the show string below. Upper and
  // lower are the transparencies of the two halves of the picture.
  const auto shown = [](double x, double y, int32_t upper, int32_t lower) {
    return [=](TCommandGame& g) {
      const TLcfgPictureItem& picture = Picture(g, 3);
      EXPECT_TRUE(picture.IsShown());
      EXPECT_EQ(picture.X, x);
      EXPECT_EQ(picture.Y, y);
      EXPECT_EQ(picture.UpperTransparency, upper);
      EXPECT_EQ(picture.LowerTransparency, lower);
    };
  };
  // The start shared by the scripts of this test. Rows append the rest, beginning with the
  // position mode: 0 takes the next two numbers as coordinates, 1 takes them as numbers of
  // variables. The parameter counts in the row names include the picture number 3. The 15th
  // parameter, 70, only counts when a 16th follows: without it the lower half takes the upper's
  // 30, with it the lower half gets 70.
  const std::string show = "ShowPicture \"Star\" 3 ";
  RunWaitRows({
      {.Name = "15 parameters: the lower half as the upper",
       .Script = show + "0 160 120 0 150 30 0 100 100 100 100 0 0 70",
       .Check = shown(160, 120, 30, 30)},
      {.Name = "16 parameters: the lower half of its own",
       .Script = show + "0 160 120 0 150 30 0 100 100 100 100 0 0 70 0",
       .Check = shown(160, 120, 30, 70)},
      {.Name = "position from variables",
       .Script = show + "1 5 6 0 100 0 0 100 100 100 100 0 0",
       .Setup =
           [](TCommandGame& g) {
             // The script passes "1 5 6", so the picture must land at 40, 50, the contents of the
             // variables, and not at 5, 6.
             g.System().SetVariable(5, 40);
             g.System().SetVariable(6, 50);
           },
       .Check = shown(40, 50, 0, 0)},
      {.Name = "scrolling with the map",
       .Script = show + "0 160 120 1 100 0 0 100 100 100 100 0 0",
       .Check = [](TCommandGame& g) { EXPECT_EQ(Picture(g, 3).ScrollsWithMap, 1); }},
      {.Name = "16 parameters of a move, waited for",
       .Script = show + "0 160 120 0 100 0 0 100 100 100 100 0 0\n"
                        "MovePicture 3 0 100 80 0 200 40 0 100 100 100 100 0 0 5 1",
       .Waits = 30,
       .Check =
           [](TCommandGame& g) {
             // The move takes 5 tenths, which is 30 frames, and was waited for, so the picture
             // must be at its goal by now. With 16 parameters there is no value for the lower
             // half, and it moves to the upper half's 40.
             const TLcfgPictureItem& picture = Picture(g, 3);
             EXPECT_EQ(picture.X, 100);
             EXPECT_EQ(picture.Magnification, 200);
             EXPECT_EQ(picture.UpperTransparency, 40);
             EXPECT_EQ(picture.LowerTransparency, 40);
           }},
      {.Name = "17 parameters of a move from variables, not waited for",
       .Script = show + "0 160 120 0 100 0 0 100 100 100 100 0 0\n"
                        "MovePicture 3 1 5 6 0 200 40 0 100 100 100 100 0 0 5 0 90",
       .Setup =
           [](TCommandGame& g) {
             g.System().SetVariable(5, 10);
             g.System().SetVariable(6, 20);
           },
       .Check =
           [](TCommandGame& g) {
             // Nothing was waited for, so the picture is still on its way and only the goals are
             // compared. The 17th parameter, 90, is the lower half's own goal, while the upper
             // half goes to 40.
             const TLcfgPictureItem& picture = Picture(g, 3);
             EXPECT_EQ(picture.TargetX, 10);
             EXPECT_EQ(picture.TargetY, 20);
             EXPECT_EQ(picture.TargetLowerTransparency, 90);
             // 5 tenths are 30 frames.
             EXPECT_EQ(picture.MoveFrames, 30);
           }},
      {.Name = "erased",
       .Script = show + "0 160 120 0 100 0 0 100 100 100 100 0 0\nErasePicture 3",
       .Check = [](TCommandGame& g) { EXPECT_FALSE(Picture(g, 3).IsShown()); }},
      {.Name = "numbers outside 1-50 do nothing",
       .Script = "ShowPicture \"Star\" 0\nShowPicture \"Star\" 51\nMovePicture 51 0 1 1 0 0 0 0 0 0 0 0 0 0 5 1\n"
                 "ErasePicture -1",
       .Waits = 0},
  });
}

TEST(ScripterScreenTest, AnimationsAndCharacters) {
  // Special numbers are used as targets here: 10005 is the event that runs the script, here event
  // 1, and 10001 the party. A wait of 14 frames for an animation that is waited for twice its
  // frames means that animation 1 has 7 of them.
  RunWaitRows({
      {.Name = "animation on this event, waited for twice its frames",
       .Script = "ShowAnimation 1 10005 1 0",
       .Waits = 14,
       .Check =
           [](TCommandGame& g) {
             // The target is kept as the event's own number: 10005 has become 1.
             EXPECT_EQ(Screen(g).AnimationTargetId, 1);
             EXPECT_EQ(Screen(g).AnimationWholeView, 0);
           }},
      {.Name = "animation over the whole view, not waited for",
       .Script = "ShowAnimation 1 10001 0 1",
       .Waits = 0,
       .Check =
           [](TCommandGame& g) {
             // The party's number, in contrast, is kept as it was given.
             EXPECT_EQ(Screen(g).AnimationTargetId, 10001);
             EXPECT_EQ(Screen(g).AnimationWholeView, 1);
           }},
      {.Name = "party hidden", .Script = "SetPartyHidden 0",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().Hidden, 1); }},
      {.Name = "party shown", .Script = "SetPartyHidden 0\nSetPartyHidden 2",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Party().Hidden, 0); }},
      {.Name = "character flash waited for", .Script = "FlashCharacter 2 31 10 0 20 5 1", .Waits = 30,
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Event(2).FlashRed, 31); }},
      {.Name = "flash of this event", .Script = "FlashCharacter 10005 31 10 0 20 5 0", .Waits = 0,
       .Check =
           [](TCommandGame& g) {
             // 10005 leads to event 1 here as well. The flash was not waited for, so its counter
             // still shows the full 5 * 6 frames.
             EXPECT_EQ(g.Event(1).FlashGreen, 10);
             EXPECT_EQ(g.Event(1).FlashFrames, 30);
           }},
  });
}

// The route a character was given, against the route of the words.
void ExpectRoute(const TLcfgCharacter& character, std::string_view words) {
  // The expected route is built from the bytes of the words through SetData, so both sides are
  // compared as decoded commands and not as raw parameters.
  TLcfMoveRoute expected;
  const std::vector<uint8_t> bytes = test::RouteBytes(words);
  expected.SetData(bytes.data(), bytes.size());
  // The counts must agree before the loop, which asks both routes for the same indexes. A failure
  // here leaves only this helper, and the calling test goes on with its other checks.
  ASSERT_EQ(character.MoveRoute.Count(), expected.Count());
  for (int32_t i = 0; i < expected.Count(); ++i) EXPECT_EQ(*character.MoveRoute.Commands(i), *expected.Commands(i)) << i;
}

TEST(ScripterScreenTest, MoveRoutes) {
  // Params are the numbers a script passes for the route; Words is the same route in the notation
  // of RouteBytes.
  struct TCase {
    std::string Name;
    std::string Params;  // from p4 on
    std::string Words;
  };
  // Most commands are a single number; four take more. 32 and 33 are followed by a switch, 34 by a
  // name length, the letters and an index, 35 by a name length, the letters and three values. So
  // "34 2 65 98 3 1" is sprite "Ab" with index 3, then 1, a step right. A name number of 321 is
  // 256 + 65 and gives A. A command whose numbers run out, or whose length is negative, ends the
  // route: what came before it stays, and nothing after it is read as a command.
  const std::vector<TCase> cases = {
      {"every plain command", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 "
                              "36 37 38 39 40 41",
       "U R D L UR DR DL UL Rnd To Away Fwd ^U ^R ^D ^L TurnR TurnL Back TurnRnd FaceRnd FaceP FaceAway Wait Jump End "
       "Lock Unlock Faster Slower Often Seldom Thru NoThru Still Anim Fade Unfade"},
      {"switches", "32 7 33 8", "On:7 Off:8"},
      {"a sprite of two letters", "34 2 65 98 3 1", "Sprite:Ab:3 R"},
      {"a sound of two letters", "35 2 88 121 90 100 50 2", "Sound:Xy D"},
      {"name bytes keep their low 8 bits", "34 1 321 4", "Sprite:A:4"},
      {"a switch cut short", "1 32", "R"},
      {"a name cut short", "1 34 5 65 66", "R"},
      {"a sprite without its index", "1 34 1 65", "R"},
      {"a sound without its balance", "1 35 1 65 90 100", "R"},
      {"a negative name length", "1 34 -1 1 1", "R"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventCommandGame game;
    // Event 2 gets the route with frequency 9, one above the highest allowed, and both flags set.
    // The long wait keeps the script from ending right after the command.
    game.RunWithScenes({.Name = c.Name, .Script = "SetMoveRoute 2 9 1 1 " + c.Params + "\nWait 100"});
    const TLcfgEventItem& event = game.Event(2);
    ExpectRoute(event, c.Words);
    EXPECT_EQ(event.MoveRoute.Repeat, 1);
    EXPECT_EQ(event.MoveRoute.Skippable, 1);
    EXPECT_EQ(event.Frequency, 8) << "frequency held to 1-8";
  }
}

TEST(ScripterScreenTest, MoveRouteTargets) {
  // Puts the party aboard a vehicle of the given kind. Both rows that use it are aboard, so the
  // kind alone decides who gets the route.
  const auto ride = [](int32_t kind) {
    return [kind](TCommandGame& g) {
      g.Game.Driver.Party().Boarded = 1;
      g.Game.Driver.Party().VehicleKind = kind;
    };
  };
  // 10003 names the ship, which is vehicle kind 2. While the party rides it, the route must go to
  // the party; while it rides kind 1, the ship takes the route itself.
  RunWaitRows({
      {.Name = "the ridden ship is the party", .Script = "SetMoveRoute 10003 3 0 0 1", .Setup = ride(2),
       .Check =
           [](TCommandGame& g) {
             // Both sides are checked, because a route given to the party and to the ship at once
             // would be wrong too.
             EXPECT_EQ(g.Game.Driver.Party().ForcedRouteActive, 1);
             EXPECT_EQ(g.Save().LcfgShip->ForcedRouteActive, 0);
           }},
      {.Name = "a ship not ridden is the ship", .Script = "SetMoveRoute 10003 3 0 0 1", .Setup = ride(1),
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Game.Driver.Party().ForcedRouteActive, 0);
             EXPECT_EQ(g.Save().LcfgShip->ForcedRouteActive, 1);
           }},
      {.Name = "this event, frequency held to 1", .Script = "SetMoveRoute 10005 -3 0 0 1",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Event(1).Frequency, 1); }},
      {.Name = "an empty route ends at once", .Script = "SetMoveRoute 2 3 0 0",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Event(2).ForcedRouteActive, 0); }},
  });
}

TEST(ScripterScreenTest, WaitingForMovesAndStoppingThem) {
  // In these routes 1 is a step right and 3 a step left.
  RunWaitRows({
      {.Name = "two routes waited for to the longer",
       .Script = "SetMoveRoute 2 8 0 0 1 1\nSetMoveRoute 10001 8 0 0 3\nWaitForAllMoves",
       .Waits = -1,
       .Check =
           [](TCommandGame& g) {
             // Two steps right bring event 2 to column 4 and one step left brings the party to 9.
             // Both places must be reached when the wait ends, so it lasted as long as the longer
             // route.
             EXPECT_EQ(g.Event(2).X(), 4);
             EXPECT_EQ(g.Game.Driver.Party().X(), 9);
             EXPECT_FALSE(g.Event(2).ForcedRouteActive && !g.Event(2).RouteFinished);
           }},
      {.Name = "routes stopped",
       .Script = "SetMoveRoute 2 8 1 0 1\nSetMoveRoute 10001 8 1 0 3\nStopAllMoves\nWaitForAllMoves",
       .Waits = 0,
       .Check =
           [](TCommandGame& g) {
             // StopAllMoves ends both routes, so the WaitForAllMoves behind it finds nothing to
             // wait for and the script does not lose a frame.
             EXPECT_EQ(g.Event(2).ForcedRouteActive, 0);
             EXPECT_EQ(g.Game.Driver.Party().ForcedRouteActive, 0);
           }},
  });
  // The wait holds the script while the routes run.
  TEventCommandGame game;
  // This one looks into the middle of the wait, which RunWaitRows cannot do, as it runs until the
  // mark. Four steps take longer than the four frames run here.
  game.RunWithScenes({.Name = "held",
                      .Script = std::string("SetMoveRoute 2 8 0 0 1 1 1 1\nWaitForAllMoves") + kMark,
                      .Frames = 4});
  EXPECT_EQ(game.System().GetVariable(1), 0);
  EXPECT_EQ(game.Scripter().WaitAllMoves, 1);
}

TEST(ScripterScreenTest, Waits) {
  // The time is multiplied by 6, so 5 gives 30 frames. 0 and negative times still cost one frame,
  // so the command always ends the script's turn for the current frame.
  RunWaitRows({
      {.Name = "no time still waits a frame", .Script = "Wait 0", .Waits = 1},
      {.Name = "half a second", .Script = "Wait 5", .Waits = 30},
      {.Name = "two parameters without the key", .Script = "Wait 5 0", .Waits = 30},
      {.Name = "a negative time waits a frame", .Script = "Wait -5", .Waits = 1},
  });
}

TEST(ScripterScreenTest, TheDecisionKeyWaitIgnoresAPressFromBeforeIt) {
  TEventCommandGame game;
  // The key goes down on the first frame, together with the start of the script, and must not
  // count as the answer.
  game.RunWithScenes({.Name = "key",
                      .Script = std::string("Wait 5 1") + kMark,
                      .Setup = [](TCommandGame& g) { g.Game.Driver.Press(g.Game.Driver.Frame + 1, VK_RETURN, 3); },
                      .Frames = 6});
  EXPECT_EQ(game.System().GetVariable(1), 0);
  EXPECT_EQ(game.Scripter().WaitDecisionKey, 1);
  // A new press ends the wait, and the mark runs on that same frame. Only 7 frames have passed by
  // then, fewer than the 30 that "Wait 5" takes, so it was the key and not the time that let the
  // script go on.
  game.Game.Driver.Press(game.Game.Driver.Frame + 1, VK_RETURN);
  game.Game.Driver.RunFrame();
  EXPECT_EQ(game.System().GetVariable(1), 1);
}

TEST(ScripterScreenTest, KeyInput) {
  struct TFlags {
    // The rows fill these fields by position, so a changed order here silently changes what each
    // row expects.
    uint8_t Directions, Decision, Cancel, Numbers, Operators, Shift, Down, Left, Right, Up, Measure;
    int32_t TimeVariable;
  };
  // Compares the complete set of flags, so a row also proves which kinds of key its command does
  // not accept.
  const auto flags = [](TFlags f) {
    return [f](TCommandGame& g) {
      const TLcfgScripter& s = g.Scripter();
      EXPECT_EQ(s.AcceptDirections, f.Directions);
      EXPECT_EQ(s.AcceptDecision, f.Decision);
      EXPECT_EQ(s.AcceptCancel, f.Cancel);
      EXPECT_EQ(s.AcceptNumbers, f.Numbers);
      EXPECT_EQ(s.AcceptOperators, f.Operators);
      EXPECT_EQ(s.AcceptShift, f.Shift);
      EXPECT_EQ(s.AcceptDown, f.Down);
      EXPECT_EQ(s.AcceptLeft, f.Left);
      EXPECT_EQ(s.AcceptRight, f.Right);
      EXPECT_EQ(s.AcceptUp, f.Up);
      EXPECT_EQ(s.MeasureTime, f.Measure);
      EXPECT_EQ(s.TimeVariable, f.TimeVariable);
    };
  };
  // Holds the key from the first frame on. Variable 5 starts at 99, a value that is no key's
  // number, so a command that writes nothing cannot pass for one that does.
  const auto hold = [](int key) {
    return [key](TCommandGame& g) {
      g.System().SetVariable(5, 99);
      g.Game.Driver.KeyDown(g.Game.Driver.Frame + 1, key);
    };
  };
  // The number of parameters decides what they mean. The first is the variable for the result and
  // the second says whether to wait. With 5, directions, decision and cancel follow; with 6 the
  // last is the numbers. 9 add operators, the variable for the time and the measuring. 10 and 14
  // end in shift, down, left, right and up: the general direction parameter is then ignored, so "1
  // 1 0" near the end sets left and right only, while four single directions together set
  // AcceptDirections instead. Up gives 4, left 2.
  std::vector<TScriptRow> rows = {
      {.Name = "5 parameters, nothing held: 0 at once",
       .Script = "KeyInput 5 0 1 1 1",
       .Setup =
           [](TCommandGame& g) {
             // The command does not wait and no key is down, so it must overwrite the 99 with 0.
             g.System().SetVariable(5, 99);
             g.StalePageSwitch();
           },
       .Expected = {.Variables = {{5, 0}}, .EventTwoPage = 2, .Running = false},
       .Check = flags({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {.Name = "5 parameters, up held", .Script = "KeyInput 5 0 1 0 0", .Setup = hold(VK_UP),
       .Expected = {.Variables = {{5, 4}}}},
      {.Name = "6 parameters", .Script = "KeyInput 5 1 0 1 0 1",
       .Check = flags({0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
      {.Name = "9 parameters", .Script = "KeyInput 5 1 1 0 1 1 1 6 1",
       .Check = flags({1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 6})},
      {.Name = "10 parameters, two single directions", .Script = "KeyInput 5 1 1 1 0 1 0 1 1 0",
       .Check = flags({0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0})},
      {.Name = "10 parameters, the four single directions are the class, left held",
       .Script = "KeyInput 5 0 0 0 0 0 1 1 1 1",
       .Setup = hold(VK_LEFT),
       .Expected = {.Variables = {{5, 2}}},
       .Check = flags({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {.Name = "14 parameters", .Script = "KeyInput 5 1 1 0 0 1 0 6 1 1 0 1 1 0",
       .Check = flags({0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 6})},
      {.Name = "14 parameters, the four single directions",
       .Script = "KeyInput 5 1 0 0 0 0 0 0 0 0 1 1 1 1",
       .Check = flags({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  // The wait keeps the interpreter busy after the command, so the flags are looked at while the
  // script is still running.
  for (TScriptRow& row : rows) row.Script += "\nWait 100";
  // The first row expects a script that has ended (Running is false), so it must do without the
  // wait. It is found by its index and has to stay first.
  rows[0].Script = "KeyInput 5 0 1 1 1";
  test::RunSceneRows(rows);
}

TEST(ScripterScreenTest, AKeyInputWaitsForANewPressAndMeasuresItsTimeInTenths) {
  TEventCommandGame game;
  // The nine parameters accept the decision key only, put the result in variable 5 and the
  // measured time in variable 6.
  game.RunWithScenes({.Name = "measured",
                      .Script = std::string("KeyInput 5 1 0 1 0 0 0 6 1") + kMark,
                      .Setup =
                          [](TCommandGame& g) {
                            // Held from before the command: it does not count.
                            g.Game.Driver.Press(g.Game.Driver.Frame + 1, VK_RETURN, 5);
                            // The press that counts falls on the 40th frame. The 39 frames below
                            // end just before it.
                            g.Game.Driver.Press(g.Game.Driver.Frame + 40, VK_RETURN);
                          },
                      .Frames = 39});
  // The key held through the first frames has given no result, and the script still stands at the
  // command.
  EXPECT_EQ(game.System().GetVariable(1), 0);
  game.Game.Driver.RunFrame();
  // 5 is the number of the decision key, and not what is left of an earlier value.
  EXPECT_EQ(game.System().GetVariable(5), 5);
  // The time is in whole tenths, rounded down: 40 frames at 6 a tenth give 6.
  EXPECT_EQ(game.System().GetVariable(6), 40 / 6);
  EXPECT_EQ(game.System().GetVariable(1), 1);
}

// ---- music, sounds and movies

class ScripterSoundTest : public ::testing::Test {
protected:
  // The log is set once game_ exists, so calls made while building it are not kept.
  ScripterSoundTest() {
    CantorSetCallLog([this](const std::string& call) { calls_.push_back(call); });
  }
  // The log function holds a pointer to this fixture, so it has to go before the fixture does.
  // game_ is destroyed after this, without being logged.
  ~ScripterSoundTest() override { CantorSetCallLog(nullptr); }

  // The flat calls of the row's script.
  Calls Run(const std::string& script, const std::function<void(TCommandGame&)>& setup = {}) {
    // The script runs in game_, which the fixture keeps, so a test can look at its state
    // afterwards.
    game_.RunWithScenes({.Name = script, .Script = script, .Setup = [this, setup](TCommandGame& g) {
                           if (setup) setup(g);
                           // Drops what starting the game and the set-up have logged, so the
                           // result starts with the script's own calls.
                           calls_.clear();
                         }});
    // Hands the calls over and leaves the list empty for another Run.
    return std::exchange(calls_, {});
  }

  TEventCommandGame game_;
  Calls calls_;
};

TEST_F(ScripterSoundTest, MusicAndSounds) {
  struct TCase {
    std::string Script;
    std::function<void(TCommandGame&)> Setup;
    Calls Expected;
  };
  // Starts a track before the script. The name is kept as a pointer, so it must be a literal or
  // otherwise live until the set-up runs.
  const auto playing = [](const char* name, int32_t fadeIn) {
    return [name, fadeIn](TCommandGame& g) {
      TLcfMusic music;
      music.Name = name;
      music.FadeIn = fadeIn;
      music.Volume = 80;
      music.Tempo = 100;
      music.Balance = 50;
      g.System().PlayMusic(music, false);
    };
  };
  // Starting a track takes five calls in a fixed order: play, fade in, volume, speed and panpot. A
  // stored track comes back with its volume of 80 but with a fade-in of 0, although it was first
  // started with 2000. A sound named "(OFF)" stops the sound instead of playing one.
  const std::vector<TCase> cases = {
      {"PlayMusic \"Theme\" 500 80 110 40",
       {},
       {"CantorPlayMusic(Theme)", "CantorFadeInMusic(500)", "CantorSetMusicVolume(80)", "CantorSetMusicSpeed(110)",
        "CantorSetMusicPanpot(40)"}},
      {"FadeOutMusic 1500", playing("Theme", 0), {"CantorFadeOutMusic(1500)"}},
      {"StoreMusic\nPlayMusic \"Other\" 0 100 100 50\nPlayStoredMusic",
       playing("Theme", 2000),
       {"CantorPlayMusic(Other)", "CantorFadeInMusic(0)", "CantorSetMusicVolume(100)", "CantorSetMusicSpeed(100)",
        "CantorSetMusicPanpot(50)", "CantorPlayMusic(Theme)", "CantorFadeInMusic(0)", "CantorSetMusicVolume(80)",
        "CantorSetMusicSpeed(100)", "CantorSetMusicPanpot(50)"}},
      {"PlaySound \"Bell\" 70 120 30", {}, {"CantorPlaySoundEx(Bell, 70, 120, 30)"}},
      {"PlaySound \"(OFF)\" 70 120 30", {}, {"CantorStopSound()"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    // Each case has its own game, so the track or stored music of one case cannot change the calls
    // of the next.
    TEventCommandGame game;
    calls_.clear();
    game.RunWithScenes({.Name = c.Script, .Script = c.Script, .Setup = [this, &c](TCommandGame& g) {
                          if (c.Setup) c.Setup(g);
                          calls_.clear();
                        }});
    EXPECT_EQ(calls_, c.Expected);
  }
}

TEST_F(ScripterSoundTest, PlayStoredMusicStartsWithoutFadingIn) {
  // Only the state is looked at here, so the returned calls are dropped. The fade-in of 3000 must
  // be gone from the stored track as well as from the playing one.
  Run("PlayMusic \"Theme\" 3000 80 100 50\nStoreMusic\nPlayMusic \"Other\" 0 100 100 50\nPlayStoredMusic");
  EXPECT_EQ(game_.System().StoredMusic.FadeIn, 0);
  EXPECT_EQ(game_.System().CurrentMusic.Name, "Theme");
  EXPECT_EQ(game_.System().CurrentMusic.FadeIn, 0);
}

// Sixteen-bit mono PCM, a few samples.
std::vector<uint8_t> WaveFile() {
  return {'R', 'I', 'F', 'F', 44, 0,    0,    0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0,
          0,   0,   1,   0,   1,  0,    0x22, 0x56, 0,   0,   0x44, 0xAC, 0,  0,   2,   0,   16, 0,
          'd', 'a', 't', 'a', 8,  0,    0,    0, 1,   0,   2,   0,   3,   0,   4,   0};
}

// The four system sounds and a wave music in the game folder; the flat calls but the reservations
// are logged.
class ScripterMovieTest : public ::testing::Test {
protected:
  ScripterMovieTest() {
    // The wave output is opened before the log is set. The CantorInitWave that the movie test
    // finds in its list is therefore the one made after the movie.
    EXPECT_EQ(CantorInitWave(), -1);
    CantorSetCallLog([this](const std::string& call) {
      // The test below compares calls by their index, which reservations in between would shift.
      // They are checked through Reserved() instead.
      if (call.rfind("CantorReserveSound", 0) != 0) calls_.push_back(call);
    });
  }
  ~ScripterMovieTest() override { CantorSetCallLog(nullptr); }

  // Must run before the script does. The database holds bare names, while the files lie under a
  // folder and with an extension: "Cursor" is "Sound/Cursor.wav".
  static void AddSounds(TEventCommandGame& g) {
    TLcfSystem& system = g.Game.Driver.Game.Database.LcfSystem;
    for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer"}) {
      g.Game.Driver.Game.AddFile(std::string("Sound/") + name + ".wav", WaveFile());
    }
    g.Game.Driver.Game.AddFile("Music/Waves.wav", WaveFile());
    system.CursorSound.Name = "Cursor";
    system.DecisionSound.Name = "Decision";
    system.CancelSound.Name = "Cancel";
    system.BuzzerSound.Name = "Buzzer";
  }
  // Counts the slots that hold a reserved sound at this moment. It looks at the state and not at
  // the calls, so a sound reserved twice in the same slot counts once.
  static int Reserved() {
    int count = 0;
    for (int slot = 0; slot < TAudioCantor::kSlots; ++slot) count += CantorFacade->Reserved(slot) ? 1 : 0;
    return count;
  }

  // As a member it exists before the constructor body opens the wave output, and it outlives the
  // destructor body that clears the log.
  test::TOfflineCantor sound_;
  Calls calls_;
};

TEST_F(ScripterMovieTest, AMoviePlayingOrFailingGivesTheWaveOutputBackAndRestartsAStoppedWaveMusic) {
  struct TCase {
    const char* Name;
    bool Fails;
  };
  // Both ways out of a movie are tried with the same script, because the wave output has to come
  // back after either.
  for (const TCase& c : {TCase{"plays", false}, TCase{"fails", true}}) {
    SCOPED_TRACE(c.Name);
    TEventCommandGame game;
    AddSounds(game);
    FakeMovieSystem& movies = game.Game.Driver.Fake.Movies;
    // Makes opening the movie fail, which comes out of the script as an exception.
    if (c.Fails) movies.OpenResult = E_FAIL_RESULT;
    // Position mode 1 again: 5 and 6 are variables, so the movie is to be placed at 8, 9 with a
    // size of 160 by 120.
    const TScriptRow row{.Name = c.Name,
                         .Script = "PlayMovie \"Intro\" 1 5 6 160 120",
                         .Setup = [this](TCommandGame& g) {
                           g.System().SetVariable(5, 8);
                           g.System().SetVariable(6, 9);
                           TLcfMusic music;
                           music.Name = "Waves";
                           music.FadeIn = 700;
                           music.Volume = 100;
                           music.Tempo = 100;
                           music.Balance = 50;
                           // The music is a wave file, so it depends on the output that the movie
                           // takes over. Its fade-in of 700 tells a restart apart from this first
                           // start.
                           g.System().PlayMusic(music, false);
                           calls_.clear();
                         }};
    std::string error;
    // The exception is caught here so that the calls made before it can still be compared.
    try {
      game.RunWithScenes(row);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Holds in both directions: the failing case must raise an error and the playing case must
    // not.
    EXPECT_EQ(!error.empty(), c.Fails) << error;
    // Protects the three index reads that follow.
    ASSERT_GE(calls_.size(), 3u);
    // The order matters: the music is stopped without a fade, then the output is closed, and after
    // the movie it is opened again. The failing case must show the same three calls.
    EXPECT_EQ(calls_[0], "CantorFadeOutMusic(0)");
    EXPECT_EQ(calls_[1], "CantorTermWave()");
    EXPECT_EQ(calls_[2], "CantorInitWave()");
    // The four system sounds must be reserved once the output is open again, also after the
    // failure.
    EXPECT_EQ(Reserved(), 4);
    if (c.Fails) {
      EXPECT_EQ(calls_.size(), 3u) << "the error goes on before the music";
    } else {
      EXPECT_EQ(std::count(movies.Log.begin(), movies.Log.end(), "run"), 1);
      // The three calls above and the five that start a track.
      EXPECT_EQ(calls_.size(), 8u);
      // Only the start of the call is compared, so the name passed to it is left open.
      EXPECT_EQ(calls_[3].rfind("CantorPlayMusic(", 0), 0u) << "the stopped music starts again";
      // The track had a fade-in of 700, but after a movie it comes back at once.
      EXPECT_EQ(calls_[4], "CantorFadeInMusic(0)");
    }
    // The list belongs to the fixture and not to the case, so it is emptied for the next one.
    calls_.clear();
  }
}

TEST_F(ScripterMovieTest, TwentyMoviesLeaveTheFourSystemSoundsReserved) {
  TEventCommandGame game;
  AddSounds(game);
  std::string script;
  // Position mode 0 this time: the zeros are the coordinates themselves, and no variables are
  // needed.
  for (int i = 0; i < 20; ++i) script += "PlayMovie \"Intro\" 0 0 0 320 240\n";
  game.RunWithScenes({.Name = "twenty", .Script = script});
  const std::vector<std::string>& log = game.Game.Driver.Fake.Movies.Log;
  // Shows that each of the movies really ran; otherwise the count below would say nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), "run"), 20);
  // Reserving again after each movie must replace the sounds and not add to them: the count stays
  // 4 and does not grow towards 80.
  EXPECT_EQ(Reserved(), 4);
}

}  // namespace
}  // namespace kestrel
