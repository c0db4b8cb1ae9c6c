// The field scene in the running game: drawing, the camera, teleports, the debug key, the inn, the
// start of battles, game over and the draw under lag, through the field fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Field.h"
#include "scenes/LS_Name.h"
#include "tests/scenes/FieldFixture.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::BoardPixel;
using test::Rgb565;
using test::FieldSceneTest;
using test::kBlue;
using test::kFloor;
using test::kGlass;
using test::kRed;
using test::kRoof;
using test::kWhite;
using test::Picture;
using test::TKestrelHarness;
using test::TProbeField;
using test::TStartScene;

// A MIDI file of one note held for 30 seconds.
std::vector<uint8_t> LongMidi() {
  const std::vector<uint8_t> track = {0x00, 0x90, 0x3C, 0x40, 0x81, 0xE1, 0x00, 0x80,
                                      0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  // The track's length goes into the last of its four bytes, so this header holds for tracks below
  // 256 bytes; the 14 here fit.
  std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                                static_cast<uint8_t>(track.size())};
  bytes.insert(bytes.end(), track.begin(), track.end());
  return bytes;
}

// The step runs before the field's own update, so what frame 1 does is seen by the step of frame
// 2. That is why the fade is measured from one step to the next.
TEST_F(FieldSceneTest, FadesInThenWalksAndDrawsTheFloorAndTheParty) {
  int64_t firstWait = -1;
  // Set beside the checks in the step. A run that reaches its wait limit before frame 40 would
  // otherwise pass with nothing checked; the tests below use the same guard.
  bool checked = false;
  step_ = [&](TProbeField& field) {
    if (field.Frames == 1) {
      EXPECT_FALSE(field.Started);
      firstWait = run_->Waits;
    }
    if (field.Frames == 2) {
      // The fade in: brightness 10 a frame from 0.
      EXPECT_EQ(run_->Waits - firstWait, 11);
      EXPECT_TRUE(field.Started);
      EXPECT_EQ(field.Board().Brightness, 100);
      // Held for four waits, the key gives a single step, from (5, 5) to (6, 5), which is over
      // well before frame 40.
      run_->Press(run_->Waits + 1, VK_RIGHT, 4);
    }
    if (field.Frames == 40) {
      EXPECT_EQ(field.Party().X(), 6);
      EXPECT_EQ(field.Party().Y(), 5);
      const TLumenBoard& board = field.Board();
      // The floor, and the party's sprite standing on (6, 5).
      EXPECT_EQ(BoardPixel(board, 40, 40), Rgb565(255, 255, 255));
      // Square times 16 plus 8 is the middle of a square, here pixel (104, 88). No scroll is
      // subtracted because the 20 x 15 map is 320 x 240 pixels, the size of the picture.
      EXPECT_EQ(BoardPixel(board, 6 * 16 + 8, 5 * 16 + 8), Rgb565(0, 0, 255));
      checked = true;
      Close(field);
    }
  };
  Run(5, 5, 400);
  EXPECT_TRUE(checked);
}

TEST_F(FieldSceneTest, CharactersOfTheThreeLayersAndTheTilesAboveThem) {
  // An event on the party's square (5, 5) and another on the roof square.
  struct Case {
    uint8_t priority;
    uint16_t partySquare;  // the pixel where the event and the party stand
  };
  const uint16_t blue = Rgb565(0, 0, 255), red = Rgb565(255, 0, 0), white = Rgb565(255, 255, 255);
  const Case cases[] = {
      {0, blue},  // below: the party over it
      {1, blue},  // with the party: at equal screen y the party is drawn last
      {2, red},   // above
  };
  // Run writes the game folder and builds a new harness each time, so changes made to the map or
  // the database before it count for that case, and no state of the earlier game is carried over.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "priority " << int{c.priority});
    game_.Map(1).Events.Clear();
    TLcfEventPageItem& shared = AddEvent(1, 1, 5, 5);
    shared.Priority = c.priority;
    shared.SpriteName = "Red";
    // On the roof square, priorities 0 and 1 are hidden under the white tile, while an event of
    // priority 2 is drawn over it and shows red.
    TLcfEventPageItem& roofed = AddEvent(1, 2, 12, 5);
    roofed.Priority = c.priority;
    roofed.SpriteName = "Red";
    // The same event on plain floor is the control: it is red at every priority, so a white pixel
    // on the roof square comes from the tile and not from a sprite that failed to load.
    TLcfEventPageItem& open = AddEvent(1, 3, 14, 5);
    open.Priority = c.priority;
    open.SpriteName = "Red";
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames != 4) return;
      const TLumenBoard& board = field.Board();
      EXPECT_EQ(BoardPixel(board, 5 * 16 + 8, 5 * 16 + 8), c.partySquare);
      // A lower tile flagged above covers every layer's character; elsewhere the sprite shows.
      EXPECT_EQ(BoardPixel(board, 12 * 16 + 8, 5 * 16 + 8), c.priority == 2 ? red : white);
      EXPECT_EQ(BoardPixel(board, 14 * 16 + 8, 5 * 16 + 8), red);
      checked = true;
      Close(field);
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldSceneTest, TimersStandAboveUnlessTheBoxIsAtTheTopAndTheFrameGoesOverAll) {
  // A red system picture: the timer digits and the box are red blocks; the frame picture is blue.
  game_.AddFile("System/System.png", Picture(160, 80, kRed));
  game_.AddFile("Frame/Frame.png", Picture(320, 240, kBlue));
  game_.Database.LcfSystem.SystemGraphic = "System";
  game_.Database.LcfSystem.FramePicture = "Frame";
  const uint16_t red = Rgb565(255, 0, 0), white = Rgb565(255, 255, 255), blue = Rgb565(0, 0, 255);
  struct Case {
    const char* name;
    int32_t boxPosition;  // -1 no box
    bool frame;
    std::vector<std::pair<TPoint, uint16_t>> pixels;
  };
  // Points at y 10 and y 228 lie in the upper and the lower timer row, x 8 in the first timer and
  // x 280 in the second. The white points show that the other row is empty, or that (150, 10)
  // between the timers has no box over it.
  const Case cases[] = {
      {"no box: timers at the top", -1, false, {{{8, 10}, red}, {{280, 10}, red}, {{8, 228}, white}, {{150, 10}, white}}},
      {"box at the top: timers at the bottom", 0, false, {{{8, 228}, red}, {{280, 228}, red}, {{8, 100}, white}}},
      {"box in the middle: timers at the top", 1, false, {{{8, 10}, red}, {{8, 228}, white}}},
      {"box at the bottom: timers at the top", 2, false, {{{8, 10}, red}, {{150, 10}, white}}},
      {"the frame picture over everything", -1, true, {{{8, 10}, blue}, {{160, 120}, blue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for both outcomes, because the database lives through the loop and the last case would
    // otherwise pass its frame on to any case added after it.
    game_.Database.LcfSystem.ShowFrame = c.frame ? 1 : 0;
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames == 3) {
        TLcfgPartyInfo& party = *field.Save().LcfgPartyInfo;
        party.Timer1Visible = 1;
        // Long enough that neither timer runs out in the 17 frames up to the check.
        party.Timer1Frames = 600;
        party.Timer2Visible = 1;
        party.Timer2Frames = 1200;
        if (c.boxPosition >= 0) {
          // The position is set before the message is begun, and auto-move is off so that the box
          // is tested at the case's place and not at one chosen from where the party stands.
          field.System().MessagePosition = c.boxPosition;
          field.System().MessageAutoMove = 0;
          field.Box()->SetupMessage();
          field.Box()->AddLine("");
        }
      }
      // Checked well after the setup in frame 3, when the box has had time to open to its full
      // size.
      if (field.Frames == 20) {
        for (const auto& [at, colour] : c.pixels) {
          EXPECT_EQ(BoardPixel(field.Board(), at.X, at.Y), colour) << at.X << "," << at.Y;
        }
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

// Square (3, 3) is glass and (2, 3) beside it is floor, so one frame shows both the panorama and a
// tile. At tone 0 both must be black: a panorama left out of the tone would still be blue.
TEST_F(FieldSceneTest, ThePanoramaShowsUnderSeeThroughTilesAndTakesTheScreenTone) {
  game_.AddFile("Panorama/Sky.png", Picture(320, 240, kBlue));
  TLcfMap& map = game_.Map(1);
  map.UsesPanorama = 1;
  map.PanoramaName = "Sky";
  map.LowerLayer.SetTile(3, 3, kGlass);
  struct Case {
    const char* name;
    int32_t tone;  // red, green and blue of the screen tone
    uint16_t floor, glass;
  };
  const Case cases[] = {
      {"neutral tone", 100, Rgb565(255, 255, 255), Rgb565(0, 0, 255)},
      {"tone 0: tiles and panorama dark", 0, Rgb565(0, 0, 0), Rgb565(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    step_ = [&](TProbeField& field) {
      // A duration of 0 applies the tone at once, so two frames later it has its final value. The
      // fourth argument stays at 100 in both cases; the colour values alone change.
      if (field.Frames == 3) field.Save().LcfgScreen->StartTone(c.tone, c.tone, c.tone, 100, 0);
      if (field.Frames == 5) {
        EXPECT_EQ(BoardPixel(field.Board(), 3 * 16 + 8, 3 * 16 + 8), c.glass);
        EXPECT_EQ(BoardPixel(field.Board(), 2 * 16 + 8, 3 * 16 + 8), c.floor);
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldSceneTest, TheCameraFollowsTheScrollToThePixelAndShakes) {
  // Map 1 of 40 x 30 with the glass tile (the blue panorama under it) on (12, 9).
  game_.AddFile("Panorama/Sky.png", Picture(320, 240, kBlue));
  TLcfMap& map = game_.Map(1);
  map.Width = 40;
  map.Height = 30;
  // Both layers are resized along with the map's width and height, and the floor is laid again
  // over all 40 x 30 squares, since the fixture filled 20 x 15. This also covers the roof square
  // at (12, 5).
  map.LowerLayer.Resize(40, 30);
  map.UpperLayer.Resize(40, 30);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) map.LowerLayer.SetTile(x, y, kFloor);
  }
  map.LowerLayer.SetTile(12, 9, kGlass);
  map.UsesPanorama = 1;
  map.PanoramaName = "Sky";
  struct Case {
    int32_t scrollX, scrollY;  // 1/16 pixel
    bool shake;
  };
  // The first scroll is a whole number of pixels: 1360 / 16 is 85, which puts the glass tile's
  // left edge at 192 - 85 = 107. The second has a remainder, 1365 / 16 being 85 and 5 sixteenths,
  // and must give the same 107; its 1000 down is 62 pixels, so the top is at 144 - 62 = 82.
  const Case cases[] = {{1360, 0, false}, {1365, 1000, false}, {16 * 70 + 9, 16 * 33, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scrollX << "," << c.scrollY << (c.shake ? " shaking" : ""));
    bool checked = false;
    step_ = [&](TProbeField& field) {
      TLcfgMap& state = *field.Save().LcfgMap;
      TLcfgScreen& screen = *field.Save().LcfgScreen;
      if (field.Frames == 3) {
        state.SetScrollX(c.scrollX);
        state.SetScrollY(c.scrollY);
        // 600 frames keep the shake going past the check in frame 8.
        if (c.shake) screen.StartShake(9, 9, 600, 0);
      }
      if (field.Frames == 8) {
        // The expected pixels are worked out from the case's scroll, so it must still hold after
        // five updates; the party stands still and does not move the camera. A failed ASSERT
        // leaves the step alone, and the run then goes on to its wait limit with checked still
        // false.
        ASSERT_EQ(state.ScrollX, c.scrollX);
        ASSERT_EQ(state.ScrollY, c.scrollY);
        EXPECT_EQ(screen.ShakeX != 0, c.shake);
        // Scroll in 1/16 pixel, shake in pixels.
        const int32_t left = 16 * 12 - (c.scrollX - 16 * screen.ShakeX) / 16;
        const int32_t top = 16 * 9 - (c.scrollY - 16 * screen.ShakeY) / 16;
        const uint16_t blue = Rgb565(0, 0, 255), white = Rgb565(255, 255, 255);
        // Two opposite corners are blue and the pixel just outside each of the four sides is
        // white, so a shift of a single pixel in any direction fails. The panorama is one plain
        // blue, so its own scrolling cannot disturb this.
        EXPECT_EQ(BoardPixel(field.Board(), left, top), blue);
        EXPECT_EQ(BoardPixel(field.Board(), left + 15, top + 15), blue);
        EXPECT_EQ(BoardPixel(field.Board(), left - 1, top + 8), white);
        EXPECT_EQ(BoardPixel(field.Board(), left + 16, top + 8), white);
        EXPECT_EQ(BoardPixel(field.Board(), left + 8, top - 1), white);
        EXPECT_EQ(BoardPixel(field.Board(), left + 8, top + 16), white);
        checked = true;
        Close(field);
      }
    };
    Run(20, 15, 200);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldSceneTest, AFlyingAirshipIsDrawnOverTheEventsAboveTheParty) {
  game_.Database.LcfSystem.AirshipSprite = "Blue";
  TLcfEventPageItem& page = AddEvent(1, 1, 8, 5);
  page.Priority = 2;
  page.SpriteName = "Red";
  const uint16_t blue = Rgb565(0, 0, 255), red = Rgb565(255, 0, 0), white = Rgb565(255, 255, 255);
  struct Case {
    bool flying;
    uint16_t overlap, aboveEvent;  // where the lifted sprite meets the event's, and above the event
  };
  // Both pixels are in column 136, the middle of square 8. Lifted, the airship covers rows 48-79
  // and shows blue at 70 and at 55. Landed, it covers the event's own rows 64-95 and lies under
  // it, so 70 is red and 55 is bare floor.
  const Case cases[] = {{true, blue, blue}, {false, red, white}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flying ? "flying" : "landed");
    bool checked = false;
    step_ = [&](TProbeField& field) {
      TLcfgShip& airship = *field.Save().LcfgAirship;
      if (field.Frames == 3) {
        airship.MapId = 1;
        airship.SetPosition(8, 5);
        airship.Flying = c.flying ? 1 : 0;
      }
      if (field.Frames == 5) {
        // Without a sprite the landed case would pass with no airship drawn at all.
        ASSERT_FALSE(airship.SpriteName.empty());
        // The event covers rows 64-95 of its square's column; flying lifts the airship 16 pixels.
        EXPECT_EQ(BoardPixel(field.Board(), 136, 70), c.overlap);
        EXPECT_EQ(BoardPixel(field.Board(), 136, 55), c.aboveEvent);
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldSceneTest, TeleportTransitionsFollowTheScreenAndTheTarget) {
  struct Case {
    const char* name;
    bool black;
    uint8_t erase, show;
    int32_t mapId;
    int64_t waits;       // frame waits from this field frame to the next
    int32_t brightness;  // after the teleport
    bool effectsKept;    // flash and pictures
  };
  // A wait of 1 is the frame itself. The second case takes 42: the skipped erase adds nothing, and
  // the show adds 41. A board that is already black gets no transition whatever is set, and stays
  // at brightness 0.
  const Case cases[] = {
      {"instant to another map", false, ttInstant, ttInstant, 2, 1, 100, false},
      {"erase 20 skipped, show 20 still 41 steps", false, ttNone, ttNone, 2, 42, 100, false},
      {"black: no transition, stays black", true, ttInstant, ttNone, 2, 1, 0, false},
      {"same map keeps the effects", false, ttInstant, ttInstant, 1, 1, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t waitsAtTeleport = -1;
    bool checked = false;
    step_ = [&](TProbeField& field) {
      TLcfgSaveData& save = field.Save();
      TLcfgScreen& screen = *save.LcfgScreen;
      if (field.Frames == 3) {
        // The blackness has to be there before the update that serves the teleport, which reads it
        // from the board.
        if (c.black) field.Board().Brightness = 0;
        field.System().SetTeleportEraseTransition(static_cast<TTransitionType>(c.erase));
        field.System().SetTeleportShowTransition(static_cast<TTransitionType>(c.show));
        // The flash lasts 600 frames, so a strength of 0 one frame later means that the teleport
        // cleared it and not that it ran out. The picture's file name serves the same purpose for
        // the pictures.
        screen.StartFlash(31, 0, 0, 31, 600, 1);
        save.LcfgPicture->GetPicture(1)->FileName = "Sun";
        // This only notes the target. The update that follows the step carries the teleport out
        // with its transitions, and frame 4 sees the party arrived.
        field.ReserveTeleport(c.mapId, 9, 8, 0);
        waitsAtTeleport = run_->Waits;
      }
      if (field.Frames == 4) {
        EXPECT_EQ(run_->Waits - waitsAtTeleport, c.waits);
        EXPECT_FALSE(field.TeleportPending);
        EXPECT_EQ(field.Party().MapId, c.mapId);
        EXPECT_EQ(field.Party().X(), 9);
        EXPECT_EQ(field.Party().Y(), 8);
        EXPECT_EQ(field.Board().Brightness, c.brightness);
        EXPECT_EQ(screen.FlashStrength > 0, c.effectsKept);
        EXPECT_EQ(save.LcfgPicture->GetPicture(1)->FileName == "Sun", c.effectsKept);
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 300);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldSceneTest, TeleportFacingKeepsOrTurnsTheParty) {
  struct Case {
    int32_t facing;
    uint8_t direction;
  };
  // 1 to 4 turn the party up, right, down and left. 0 keeps the direction, and so do the values
  // outside the range, 5 and -1: the party was set to left before the teleport and is still facing
  // left after it.
  const Case cases[] = {{0, drLeft}, {1, drUp}, {2, drRight}, {3, drDown}, {4, drLeft}, {5, drLeft}, {-1, drLeft}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "facing " << c.facing);
    bool checked = false;
    step_ = [&](TProbeField& field) {
      TLcfgParty& party = field.Party();
      if (field.Frames == 3) {
        field.System().SetTeleportEraseTransition(ttInstant);
        field.System().SetTeleportShowTransition(ttInstant);
        party.Direction = drLeft;
        party.Facing = drLeft;
        field.ReserveTeleport(2, 3, 3, c.facing);
      }
      if (field.Frames == 4) {
        EXPECT_EQ(party.Direction, c.direction);
        EXPECT_EQ(party.Facing, c.direction);
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

// A limit on the passes keeps one update from looping for ever when each arrival asks for another
// teleport. The teleport left over is not lost: it stays pending and the next frame serves it.
TEST_F(FieldSceneTest, ATeleportReservedOnEveryPassWaitsForTheNextFrame) {
  int32_t passes = 0;
  bool again = false;
  bool checked = false;
  step_ = [&](TProbeField& field) {
    if (field.Frames == 3) {
      field.System().SetTeleportEraseTransition(ttInstant);
      field.System().SetTeleportShowTransition(ttInstant);
      // Every pass of the teleport loop ends by processing the window's messages: a teleport
      // reserved there stands for one that an event reserves while the events refresh.
      run_->Application.OnProcess = [&, previous = run_->Application.OnProcess] {
        previous();
        // Only inside the teleport loop, where the pass has just taken the teleport.
        if (!again || field.TeleportPending) return;
        ++passes;
        // The target alternates between the maps: odd passes arrive on map 2, even ones on map 1,
        // so each reservation asks for the map the party is not on.
        field.ReserveTeleport(field.Party().MapId == 1 ? 2 : 1, 4, 4, 0);
      };
      again = true;
      field.ReserveTeleport(2, 4, 4, 0);
    }
    if (field.Frames == 4) {
      EXPECT_EQ(passes, TLcfFieldScene::kMaxTeleportPasses);
      EXPECT_TRUE(field.TeleportPending);
      // Switched off before the update of frame 4 runs, so that update serves the one pending
      // teleport and no new one is added; passes is then still 0 in frame 5.
      again = false;
      passes = 0;
    }
    if (field.Frames == 5) {
      EXPECT_EQ(passes, 0);
      EXPECT_FALSE(field.TeleportPending);
      // Pass 64 arrived on map 1 and its refresh asked for map 2, served on the next frame.
      EXPECT_EQ(field.Party().MapId, 2);
      checked = true;
      Close(field);
    }
  };
  Run(5, 5, 600);
  EXPECT_TRUE(checked);
}

TEST_F(FieldSceneTest, F9OpensTheDebugSceneOnlyInTestPlayAndWhenTheMapStays) {
  struct Case {
    const char* name;
    bool testPlay;
    bool leaves;  // the update switches to the menu itself
    uint8_t scene;
  };
  const Case cases[] = {
      {"test play", true, false, ssDebug},
      {"normal play", false, false, ssField},
      {"test play, the update left for the menu", true, true, ssMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 255 means that no scene was seen yet. A run that never reaches the fourth field frame
    // therefore fails the comparison at the end.
    uint8_t after = 255;
    int32_t seen = 0;
    step_ = [&](TProbeField& field) {
      if (field.Frames == 3) {
        // Pressed one wait ahead, so the key is down when frame 4 updates.
        run_->KeyDown(run_->Waits + 1, VK_F9);
      } else if (field.Frames == 4) {
        // Changed in the step, before the field's own update, so the update finds the map already
        // left and F9 must not replace the menu with the debug scene.
        if (c.leaves) field.System().SceneState = ssMenu;
      }
    };
    // The harness of the case before is destroyed before its game folder is written again. The
    // game is set up here and not through Run because the test needs its own OnWait.
    run_.reset();
    game_.Write();
    std::vector<std::string> words = {c.testPlay ? "TestPlay" : "", "", "Window"};
    // The scene after the fourth field frame, seen at the waits that follow.
    auto watch = [&](int64_t) {
      if (!run_ || !run_->Game) return;
      auto* field = dynamic_cast<TProbeField*>(run_->Game->SceneOf(ssField));
      // Taken at the first wait that finds frame 4; seen keeps later waits from overwriting the
      // value once another scene is running.
      if (field && field->Frames == 4 && seen == 0) {
        ++seen;
        after = run_->Game->LcfgSystem->SceneState;
      }
    };
    run_ = std::make_unique<TKestrelHarness>(game_.Folder() / "Kestrel", words);
    TSceneFactories scenes = GameSceneFactories();
    scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<TStartScene>(services, 1, 5, 5); };
    scenes[ssField] = [this](TSceneServices& services) { return std::make_unique<TProbeField>(services, step_); };
    run_->Scenes = scenes;
    run_->OnWait = watch;
    run_->CloseAt(150);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_->Run(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(after, c.scene);
  }
}

TEST_F(FieldSceneTest, TheInnWaitsOnItsMusicAtMost600FramesAndHealsTheParty) {
  // The long note keeps the music from ending by itself, so the frame limit is what ends the wait.
  game_.AddFile("Music/Inn.mid", LongMidi());
  struct Case {
    const char* music;
    int32_t waitFrames;
  };
  const Case cases[] = {{"Inn", TLcfFieldScene::kInnFrames}, {"(OFF)", 1}};
  std::vector<int64_t> waits;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    game_.Database.LcfSystem.InnMusic.Name = c.music;
    int64_t before = -1;
    bool checked = false;
    step_ = [&](TProbeField& field) {
      TLcfgPlayerItem& hero = *field.Save().LcfgPlayer->GetHero(1);
      if (field.Frames == 3) {
        hero.Hp = 1;
        before = run_->Waits;
        // RestAtInn comes back when the whole stay is over, so the waits counted around it cover
        // both fades and the music. The hero starts at 1 HP to make the healing visible.
        field.RestAtInn();
        waits.push_back(run_->Waits - before);
        EXPECT_EQ(hero.Hp, hero.GetMaxHp());
        EXPECT_EQ(field.Board().Brightness, 100);
        checked = true;
        Close(field);
      }
    };
    // The limit is far above the other tests' because the inn alone takes more than 600 waits
    // inside one field frame.
    Run(5, 5, 2000);
    EXPECT_TRUE(checked);
  }
  ASSERT_EQ(waits.size(), 2u);
  // The fades are the same both times.
  EXPECT_EQ(waits[0] - waits[1], TLcfFieldScene::kInnFrames - 1);
}

TEST_F(FieldSceneTest, BattleStartKeepsTheCallersConditionAndDrawsOnlyForTheTerrainsFlags) {
  TLcfGroundItem& terrain = *game_.Database.LcfGround.GetOrCreate(1);
  struct Case {
    const char* name;
    int32_t condition;
    int32_t terrainId;
    int32_t flags;
    std::vector<int32_t> draws;  // the values Random(100) answers, in order
    int32_t expected;
  };
  // The flags are tried in the order 1, 2, 4, 8, and one that is not set draws nothing: flags 1 |
  // 4 use two draws, where 15 misses the first and 9 hits the third. A chance is hit by a draw
  // below it, so 14 gives initiative and 15 does not. A condition from the caller, or terrain 0,
  // skips the draws altogether.
  const Case cases[] = {
      {"the caller's condition", bcBackAttack, 1, 15, {}, bcBackAttack},
      {"no terrain", bcNormal, 0, 15, {}, bcNormal},
      {"initiative", bcNormal, 1, 15, {14}, bcInitiative},
      {"first chance missed, third flag", bcNormal, 1, 1 | 4, {15, 9}, bcSurround},
      {"only the pincer flag", bcNormal, 1, 8, {4}, bcPincer},
      {"every chance missed", bcNormal, 1, 15, {15, 10, 10, 5}, bcNormal},
      {"no flags", bcNormal, 1, 0, {}, bcNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terrain.Field40 = c.flags;
    ScriptedRandom random;
    // Draws that are not scripted, such as those of the frames before the battle, get 0.
    random.Fallback = [](int32_t) { return 0; };
    random_ = &random;
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames != 3) return;
      field.System().SetBattleStartEraseTransition(ttInstant);
      TBattleSetup setup;
      setup.TroopId = 1;
      setup.Condition = c.condition;
      setup.TerrainId = c.terrainId;
      TSceneHooks& hooks = field.Save().Hooks;
      hooks.SetupBattle(setup);
      // Queued right before StartBattle, so that nothing the earlier frames draw can use up the
      // values.
      for (int32_t value : c.draws) random.Expect(100, value);
      const size_t asked = random.Asked.size();
      hooks.StartBattle();
      EXPECT_TRUE(random.Exhausted());
      // The flash and the frames draw nothing else here; only the terrain's draws ask for 100.
      EXPECT_EQ(random.Asked.size() - asked, c.draws.size());
      EXPECT_EQ(hooks.LastBattleSetup().Condition, c.expected);
      EXPECT_EQ(hooks.LastBattleSetup().TroopId, 1);
      EXPECT_FALSE(hooks.LastBattleSetup().SkipMapShow);
      EXPECT_EQ(field.System().SceneState, ssBattle);
      checked = true;
      Close(field);
    };
    Run(5, 5, 300);
    EXPECT_TRUE(checked);
    // The generator ends with this pass of the loop, so the fixture must not keep pointing at it.
    random_ = nullptr;
  }
}

TEST_F(FieldSceneTest, BattleStartRemembersTheMusicFlashesAndSkipsTheMapShowAfterABlackScreen) {
  game_.Database.LcfSystem.BattleStartSound.Name = "Clash";
  game_.Database.LcfSystem.BattleMusic.Name = "Fight";
  struct Case {
    bool black;
    int64_t waits;  // one frame, and the two flashes (20 frames) unless black
  };
  for (const Case& c : {Case{false, 21}, Case{true, 1}}) {
    SCOPED_TRACE(c.black ? "black" : "shown");
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames != 3) return;
      TLcfgSystem& system = field.System();
      system.SetBattleStartEraseTransition(ttInstant);
      TLcfMusic theme;
      theme.Name = "Theme";
      // Gives the battle a tune to remember; it must come back as BattleReturnMusic while the
      // battle's own music takes its place.
      system.PlayMusic(theme, false);
      system.FaceName = "Wren";
      if (c.black) field.Board().Brightness = 0;
      TBattleSetup setup;
      setup.TroopId = 1;
      field.Save().Hooks.SetupBattle(setup);
      // Marks the end of the log so far, so that the lines compared below are the ones StartBattle
      // adds. Their order matters: the stop comes first, or it would silence the battle sound that
      // follows.
      const size_t calls = run_->SoundLog.size();
      const int64_t before = run_->Waits;
      field.Save().Hooks.StartBattle();
      EXPECT_EQ(run_->Waits - before, c.waits);
      EXPECT_EQ(field.Save().Hooks.LastBattleSetup().SkipMapShow, c.black);
      EXPECT_EQ(system.BattleReturnMusic.Name, "Theme");
      EXPECT_EQ(system.CurrentMusic.Name, "Fight");
      EXPECT_TRUE(system.FaceName.empty());
      const std::vector<std::string> log(run_->SoundLog.begin() + static_cast<ptrdiff_t>(calls), run_->SoundLog.end());
      // Ends the step before the three entries are read if fewer were logged.
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(log[0], "CantorStopSound()");
      EXPECT_NE(log[1].find("CantorPlaySoundEx("), std::string::npos);
      EXPECT_NE(log[1].find("Clash"), std::string::npos);
      EXPECT_NE(log[2].find("CantorPlayMusic("), std::string::npos);
      EXPECT_NE(log[2].find("Fight"), std::string::npos);
      checked = true;
      Close(field);
    };
    Run(5, 5, 300);
    EXPECT_TRUE(checked);
  }
}

// Terrain 9 is not in the fixture's database. The step has no Close, because the error itself ends
// the run; the last argument tells Run to expect exit code 1 and to leave the message to the
// checks below.
TEST_F(FieldSceneTest, ABattleOnATerrainThatDoesNotExistIsReported) {
  step_ = [&](TProbeField& field) {
    if (field.Frames != 3) return;
    field.System().SetBattleStartEraseTransition(ttInstant);
    TBattleSetup setup;
    setup.TroopId = 1;
    setup.TerrainId = 9;
    field.Save().Hooks.SetupBattle(setup);
    field.Save().Hooks.StartBattle();
  };
  Run(5, 5, 300, {"", "", "Window"}, true);
  ASSERT_EQ(run_->Messages.Shown.size(), 1u);
  EXPECT_EQ(run_->Messages.Shown[0].Text, "Event script referenced terrain that does not exist.");
}

TEST_F(FieldSceneTest, GameOverFromACommandWhileTheBoxClosesLetsTheMapGoOn) {
  TLcfEventPageItem& page = AddEvent(1, 1, 10, 10);
  page.Trigger = 3;
  // The last living member leaves a party that a fallen hero joined.
  TLcfPlayerItem& fallen = *game_.Database.LcfPlayer.GetOrCreate(2);
  fallen.Name = "Ash";
  // The script adds hero 2 and then removes hero 1, so at the third command the party is the
  // fallen hero alone. The switch command after it shows whether the script went on: switch 5 must
  // stay off.
  test::SetScript(page, "ShowMessage \"Farewell\"\n"
                        "ChangeParty 0 0 2\n"
                        "ChangeParty 1 0 1\n"
                        "ControlSwitches 0 5 5 0\n");
  int32_t framesAtPress = -1;
  int32_t framesAtGameOver = -1;
  int32_t maxDepth = 0;
  step_ = [&](TProbeField& field) {
    // Done in the first frame, long before the message is answered and the hero joins.
    if (field.Frames == 1) field.Save().LcfgPlayer->GetHero(2)->Hp = 0;
    if (field.Frames == 30) {
      EXPECT_TRUE(field.Save().Hooks.Message().IsVisible());
      run_->Press(run_->Waits + 1, VK_RETURN);
      framesAtPress = field.Frames;
    }
  };
  run_ = nullptr;
  bool done = false;
  auto watch = [&](int64_t) {
    // done keeps the first wait in the game-over scene; later waits leave the numbers as they are.
    if (done || !run_ || !run_->Game) return;
    if (run_->Game->LcfgSystem->SceneState == ssGameOver) {
      done = true;
      auto* field = dynamic_cast<TProbeField*>(run_->Game->SceneOf(ssField));
      framesAtGameOver = field->Frames;
      maxDepth = field->MaxDepth;
      EXPECT_FALSE(field->Save().Hooks.Message().IsVisible());
      EXPECT_EQ(run_->Game->LcfgSystem->GetSwitch(5), 0) << "the script stopped at the game over";
    }
  };
  game_.Write();
  run_ = std::make_unique<TKestrelHarness>(game_.Folder() / "Kestrel", std::vector<std::string>{"", "", "Window"});
  TSceneFactories scenes = GameSceneFactories();
  scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<TStartScene>(services, 1, 5, 5); };
  scenes[ssField] = [this](TSceneServices& services) { return std::make_unique<TProbeField>(services, step_); };
  run_->Scenes = scenes;
  run_->OnWait = watch;
  run_->CloseAt(400);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_->Run(), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done);
  // The map ran its frames inside the command while the box closed.
  EXPECT_EQ(maxDepth, 2);
  EXPECT_GE(framesAtGameOver - framesAtPress, 8);
}

TEST_F(FieldSceneTest, TheFrameBeforeTheBoxIsGoneIsDrawnEvenUnderLag) {
  TLcfEventItem& event = *game_.Map(1).Events.GetOrCreate(1);
  event.X = 10;
  event.Y = 10;
  TLcfEventPageItem& greeting = *event.Pages.GetOrCreate(1);
  greeting.Trigger = 3;
  test::SetScript(greeting, "ShowMessage \"Hello\"\nControlSwitches 0 5 5 0\n");
  // Once switch 5 is on, a page that does nothing.
  event.Pages.GetOrCreate(2)->Condition.Flags = TLcfEventCondition::kSwitchA;
  event.Pages.GetOrCreate(2)->Condition.SwitchA = 5;
  int32_t pressedAt = -1;
  std::vector<int32_t> closingSteps;
  std::vector<int32_t> forced;
  uint8_t switch5 = 0;
  step_ = [&](TProbeField& field) {
    TLcfMessageWindow& box = *field.Box();
    if (field.Frames == 30) {
      ASSERT_TRUE(box.IsVisible());
      run_->Press(run_->Waits + 1, VK_RETURN);
      pressedAt = field.Frames;
    }
    // The entry for frame pressedAt + i is at index i, as the push follows the assignment within
    // the same step. -1 stands for a box that is gone.
    if (pressedAt > 0) closingSteps.push_back(box.IsVisible() ? box.CloseStep : -1);
    if (field.Frames == 50) {
      forced = field.ForcedFrames;
      switch5 = field.System().GetSwitch(5);
      Close(field);
    }
  };
  Run(5, 5, 300);
  // Closing steps seen before each update from the press on: one update ends with step 7.
  ASSERT_EQ(forced.size(), 1u);
  // A forced frame is noted after its update, but the steps are noted before theirs, so the state
  // that update left is one entry later. With a press in frame 30 and a forced draw in frame 38,
  // for example, it is entry 9, noted before frame 39.
  const size_t at = static_cast<size_t>(forced[0] - pressedAt + 1);
  ASSERT_LT(at, closingSteps.size());
  EXPECT_EQ(closingSteps[at], 7);
  EXPECT_EQ(closingSteps.back(), -1);
  EXPECT_EQ(switch5, 1);
}

// The key that leads out of a scene the map opened: cancel from a shop or the save scene, the way to the
// name entry's finish cell and decision there, decision on the game-over screen.
int LeavingKey(TFormLcfGameMain& game, uint8_t scene) {
  // One key is chosen per call from where the cursor stands now, so repeated calls lead to the
  // cell: first down to row 8, then left to column 8, then the decision. The row has to be right
  // before the column is looked at.
  if (scene == ssName) {
    const TLcfNameInputWindow& input = static_cast<TLcfNameScene*>(game.SceneOf(ssName))->NameInput;
    return input.Row != 8 ? VK_DOWN : input.Column != 8 ? VK_LEFT : VK_RETURN;
  }
  return scene == ssGameOver ? VK_RETURN : VK_ESCAPE;
}

TEST(FieldSoakTest, TheDemoMeadowUnderSeededKeysKeepsThePartyOnTheMap) {
  test::TempDir dir;
  fs::copy(KESTREL_DEMO_DIR, dir / "Game", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  TKestrelHarness run(dir / "Game" / "Kestrel", {"", "", "Window"});
  TSceneFactories scenes = GameSceneFactories();
  scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<TStartScene>(services, 1, 10, 7); };
  run.Scenes = scenes;
  // The arrows and the decision key only: the menu key would leave the map.
  const int keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN};
  // The fixed seed gives the same keys on each run, as long as the draws below keep their number
  // and order.
  SeededRandom random(4711);
  int64_t frames = 6000;
  // The variable can lengthen the run but not shorten it: a smaller number, or text that atoll
  // reads as 0, leaves 6000.
  if (const char* more = std::getenv("KESTREL_SOAK_FRAMES")) frames = std::max<int64_t>(frames, std::atoll(more));
  // Random keys on the map; the meadow's encounters and its guard lead to battles, fought with the
  // decision key alone, and the frames on the map are counted until there are enough.
  int64_t nextKey = 30;
  int64_t fieldWaits = 0;
  int64_t battleWaits = 0;
  int64_t otherWaits = 0;
  std::set<int32_t> squares;
  run.OnWait = [&](int64_t wait) {
    if (!run.Game || !run.Game->SaveData) return;
    TLcfgSaveData& save = *run.Game->SaveData;
    const uint8_t scene = save.LcfgSystem->SceneState;
    ASSERT_TRUE(scene == ssField || scene == ssTitle || scene == ssBattle || scene == ssShop || scene == ssName ||
                scene == ssSaveFile || scene == ssGameOver)
        << int{scene};
    // Pressing on every eighth wait gives separate key presses, where a key held down might count
    // once.
    if (scene == ssBattle && ++battleWaits % 8 == 0) run.Press(wait + 1, VK_RETURN);
    // The road leads on to the village and its people: the scenes they open are left again.
    if (scene != ssField && scene != ssBattle && scene != ssTitle && ++otherWaits % 8 == 0) {
      run.Press(wait + 1, LeavingKey(*run.Game, scene));
    }
    if (scene != ssField) return;
    if (wait >= nextKey) {
      // Held for 1 to 24 waits, then up to 5 idle ones. At wait 100 with 10 held and 3 idle, the
      // key goes down at 101 and the next is chosen at 114, so two keys do not overlap.
      const int64_t held = 1 + random.Random(24);
      run.Press(wait + 1, keys[random.Random(5)], held);
      nextKey = wait + 1 + held + random.Random(6);
    }
    // Waits on the map alone are counted, so time spent in battles and shops does not shorten the
    // walk. The equality asks for the close a single time.
    if (++fieldWaits == frames) run.CloseAt(wait + 1);
    const TLcfgParty& party = *save.LcfgParty;
    ASSERT_TRUE(save.LcfgMap->IsInside(party.X(), party.Y())) << party.X() << "," << party.Y();
    // Packs the square into one number, (12, 7) giving 12007, to count the different squares
    // visited.
    squares.insert(party.X() * 1000 + party.Y());
  };
  // Battles and other scenes use waits too, so the run gets four times the field frames, 24000 by
  // default, before it counts as timed out.
  run.MaxWaits = frames * 4;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.Run(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_GE(fieldWaits, frames);
  EXPECT_GT(battleWaits, 0) << "the meadow's battles were met";
  EXPECT_GT(squares.size(), 30u) << "the party walked about";
}

}  // namespace
}  // namespace kestrel
