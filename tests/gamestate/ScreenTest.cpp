// The screen effects: tone, flash, shake, the view's scroll, the weather's particles and drawing, the
// map's battle animation, the links the save data answers from them, and their save chunk (102).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "sound/Cantor.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::Blend565;
using test::BoardPixel;
using test::Load;
using test::Rgb565;
using test::Saved;
using test::TMapFrameDriver;

// In 5-6-5 colour all sixteen bits are set, so the value equals a pixel on the board exactly when
// red, green and blue are all full.
constexpr uint16_t kWhite = 0xFFFF;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A map with two events, an animation of ten frames on a "Battle" picture, the party on the map.
class ScreenTest : public testing::Test {
protected:
  // The pictures, maps and database entries are put into driver_.Game and written before Load
  // reads them, so anything added to Game after this constructor would not reach the loaded
  // database.
  ScreenTest() {
    test::DrawMap(driver_.Game, 1, {"..1", "2.."}, 40, 30);
    test::DrawMap(driver_.Game, 2, {"1.."});
    driver_.Game.AddFile("Battle/Burst.png", test::SolidPicture(480, 480, 1));
    TLcfAnimationItem& burst = *driver_.Game.Database.LcfAnimation.GetOrCreate(1);
    burst.Graphic = "Burst";
    for (int32_t i = 1; i <= 10; ++i) {
      TLcfAnimationCellItem& cell = *burst.Frames.GetOrCreate(i)->Cells.GetOrCreate(1);
      cell.Visible = 1;
      cell.Zoom = 20;  // 96 x 20 % = 19.2 pixels: 20 on the board
      cell.Field6 = cell.Field7 = cell.Field8 = cell.Field9 = 100;
    }
    // No file is added for this picture, while the entry itself has a frame. That makes it the
    // animation that can be found by id but whose picture cannot be loaded.
    driver_.Game.Database.LcfAnimation.GetOrCreate(2)->Graphic = "Nowhere";
    driver_.Game.Database.LcfAnimation.Find(2)->Frames.GetOrCreate(1);
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, 10, 10);
  }

  TLcfgScreen& Screen() { return driver_.Screen(); }
  // Gives the loaded entry in Fake.DataBase and not the one in Game.Database, so a test can change
  // timings or fields here and the screen sees them without another write and load.
  TLcfAnimationItem& Burst() { return *driver_.Fake.DataBase.LcfAnimation.Find(1); }
  // Advances the screen alone. Tests that need the map, the party or the events to take part in
  // the frame call driver_.RunFrame instead.
  void Update(int32_t frames = 1) {
    for (int32_t i = 0; i < frames; ++i) Screen().Update();
  }

  // The test framework builds a new fixture for each test, so changes to the screen or to Burst()
  // do not carry over between tests. They do carry over between the cases of one test's loop.
  TMapFrameDriver driver_;
};

// ---- tone, flash and shake

TEST_F(ScreenTest, ToneGlidesExactlyOntoItsTarget) {
  TLcfgScreen& screen = Screen();
  // From the neutral 100, red has 100 to climb and green 100 to fall in 10 frames, so both move 10
  // per update. The comparison is exact on real numbers: a remainder left by rounding would fail
  // it.
  screen.StartTone(200, 0, 150, 50, 10);
  for (int32_t k = 1; k <= 10; ++k) {
    Update();
    EXPECT_EQ(screen.Red, 100 + 10 * k) << k;
    EXPECT_EQ(screen.Green, 100 - 10 * k) << k;
  }
  EXPECT_EQ(screen.GetTone(), (TScreenTone{200, 0, 150, 50}));
  // An eleventh update, one past the end of the glide, must leave the tone alone.
  Update();
  EXPECT_EQ(screen.Gray, 50) << "it stays";

  screen.StartTone(120, 80, 100, 100, 0);
  EXPECT_EQ(screen.GetTone(), (TScreenTone{120, 80, 100, 100})) << "frames 0: at once";

  // Frames below 0 (from a save) count as 0: the next update lands, no division by zero.
  screen.TargetRed = 30;
  // The other three channels already stand on their targets after the call above, so red is the
  // only one with a distance left to cover.
  screen.ToneFrames = -3;
  Update();
  EXPECT_EQ(screen.Red, 30);

  // The two halves tell the rounding apart: 100.5 goes down to 100 and 101.5 up to 102, where
  // rounding halves up would give 101 and 102. The two huge values do not fit an int32_t and must
  // end at its limits.
  screen.Red = 100.5;
  screen.Green = 101.5;
  screen.Blue = 1e300;
  screen.Gray = -1e300;
  EXPECT_EQ(screen.GetTone(), (TScreenTone{100, 102, INT32_MAX, INT32_MIN})) << "halves to even, saturated";
}

TEST_F(ScreenTest, FlashFadesRepeatsAndStops) {
  const struct {
    int32_t strength, frames, mode;
    // The fade is linear: 30 over 3 frames loses 10 per update. In mode 1 no 0 shows between two
    // flashes, as the third update already reads 30 again, so the period is exactly the frame
    // count.
    std::vector<int32_t> strengths;  // after each update
  } cases[] = {
      {30, 3, 0, {20, 10, 0, 0, 0}},
      {30, 3, 1, {20, 10, 30, 20, 10, 30}},  // fires again the frame after it faded
      {30, 0, 0, {0, 0}},
      {30, -4, 0, {0, 0}},  // frames below 0 count as 0
      {30, 3, 2, {20, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    TLcfgScreen& screen = Screen();
    screen.StartFlash(31, 10, 10, c.strength, c.frames, c.mode);
    // Read before the first update, the strength is full even for a flash of 0 or fewer frames;
    // such a flash goes out at the first update.
    EXPECT_EQ(screen.GetFlashStrength(), c.strength);
    std::vector<int32_t> strengths;
    for (size_t i = 0; i < c.strengths.size(); ++i) {
      Update();
      strengths.push_back(screen.GetFlashStrength());
    }
    EXPECT_EQ(strengths, c.strengths) << c.strength << " over " << c.frames << ", mode " << c.mode;
  }

  TLcfgScreen& screen = Screen();
  screen.StartFlash(31, 0, 0, 30, 3, 1);
  Update();
  screen.StopFlash();
  EXPECT_EQ(screen.FlashMode, 2);
  // With the update before the stop this makes nine, and a flash still repeating every 3 updates
  // would read 30 at the ninth. The 0 therefore shows that mode 2 has ended the repeats.
  Update(8);
  EXPECT_EQ(screen.GetFlashStrength(), 0) << "a stopped repeating flash does not fire again";
}

TEST_F(ScreenTest, ASavedRepeatingFlashDoesNotFireAgain) {
  Screen().StartFlash(31, 0, 0, 30, 3, 1);
  // One update leaves the flash at 20, so what is saved is a fade in progress and not a fresh
  // flash.
  Update();
  // The new save data shares the driver's services and links but has a screen of its own, so what
  // it knows of the old screen comes from the saved bytes.
  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
  Load(*fresh.LcfgScreen, Saved(Screen()));
  TLcfgScreen& loaded = *fresh.LcfgScreen;
  EXPECT_EQ(loaded.GetFlashStrength(), 20);
  EXPECT_EQ(loaded.FlashMode, 1);
  std::vector<int32_t> strengths;
  for (int i = 0; i < 5; ++i) {
    loaded.Update();
    strengths.push_back(loaded.GetFlashStrength());
  }
  // The mode comes back as 1, yet the loaded flash only runs out. If it fired again, the second
  // value would be 30 instead of 0.
  EXPECT_EQ(strengths, (std::vector<int32_t>{10, 0, 0, 0, 0}));
}

TEST_F(ScreenTest, ShakeFollowsItsWaveWithinItsStepAndStops) {
  TLcfgScreen& screen = Screen();
  // Power 3 bounds the wave at 3 x 2 + 1 = 7. The first goal of -7 is cut to -4, as the offset
  // starts at 0; -5 is then within reach, and -1 is exactly 4 away from -5.
  screen.StartShake(3, 4, 30, 0);
  std::vector<int32_t> offsets;
  for (int i = 0; i < 3; ++i) {
    Update();
    offsets.push_back(screen.ShakeX);
  }
  // Angles 29, 28, 27 x 24 (mod 256): goals -7, -5, -1, each held within 4 of the offset before.
  EXPECT_EQ(offsets, (std::vector<int32_t>{-4, -5, -1}));
  // The 3 updates above and these 27 use up the 30 frames. The offset must be 0 at that point and
  // not wherever the wave last left it.
  Update(27);
  EXPECT_EQ(screen.ShakeFrames, 0);
  EXPECT_EQ(screen.ShakeX, 0) << "a timed shake ends at rest";

  // Continuous: it keeps going within power x 2 + 1; StopShake puts it at rest the next frame.
  screen.StartShake(5, 5, TLcfgScreen::kEndlessShakeFrames, 1);
  // Counts the frames that are off centre, since a shake that stood still at 0 would also pass the
  // limit of 5 x 2 + 1 = 11 below.
  int32_t moved = 0;
  for (int i = 0; i < 1000; ++i) {
    Update();
    ASSERT_LE(std::abs(screen.ShakeX), 11);
    EXPECT_EQ(screen.ShakeY, 0);
    if (screen.ShakeX != 0) ++moved;
  }
  EXPECT_GT(moved, 500);
  screen.StopShake();
  Update();
  EXPECT_EQ(screen.ShakeX, 0);

  // An endless shake (mode 2, from a save) refills; StopShake ends it too.
  screen.ShakePower = 5;
  screen.ShakeSpeed = 5;
  screen.ShakeMode = 2;
  screen.ShakeFrames = 0;
  Update();
  EXPECT_EQ(screen.ShakeFrames, TLcfgScreen::kEndlessShakeFrames);
  screen.StopShake();
  // Clearing the mode is what ends the refill. With mode 2 left in place, a frame count of 0 would
  // start the shake anew at the next update.
  EXPECT_EQ(screen.ShakeMode, 0);
  Update(3);
  EXPECT_EQ(screen.ShakeX, 0);
  EXPECT_EQ(screen.ShakeFrames, 0);
}

TEST_F(ScreenTest, ScrollKeepsTheWeatherInItsPlaceOnTheMap) {
  const struct {
    const char* name;
    // Each case names its scroll method by member pointer. The method returns how many times the
    // position crossed the edge of the weather's 320 x 160 pixel area, which is 5120 x 2560 in
    // sixteenths of a pixel.
    int32_t (TLcfgScreen::*scroll)(int32_t);
    int32_t d, x, y, crossed;
  } cases[] = {
      {"right", &TLcfgScreen::ScrollRight, 160, 5120 - 160, 0, 1},
      {"left", &TLcfgScreen::ScrollLeft, 160, 160, 0, 0},
      {"left far", &TLcfgScreen::ScrollLeft, 5120 * 3 + 16, 16, 0, 3},
      {"up", &TLcfgScreen::ScrollUp, 16, 0, 16, 0},
      {"down", &TLcfgScreen::ScrollDown, 32, 0, 2560 - 32, 1},
      {"down whole", &TLcfgScreen::ScrollDown, INT32_MAX, 0, 513, 838861},  // 2^31 - 1 = 838860 x 2560 + 2047
  };
  for (const auto& c : cases) {
    TLcfgScreen& screen = Screen();
    // The cases share one screen, so each starts from the origin. Right and down lower the
    // position: 0 - 160 wraps to 4960 with one crossing. Left by 5120 x 3 + 16 crosses three times
    // and stops at 16.
    screen.ScrollX = 0;
    screen.ScrollY = 0;
    EXPECT_EQ((screen.*c.scroll)(c.d), c.crossed) << c.name;
    EXPECT_EQ(screen.ScrollX, c.x) << c.name;
    EXPECT_EQ(screen.ScrollY, c.y) << c.name;
  }
}

// ---- weather

TEST_F(ScreenTest, ParticlesMoveAndAreRebornAsTheRandomSays) {
  TLcfgScreen& screen = Screen();
  ScriptedRandom& random = driver_.Fake.Random;
  // Sets particles first to last, counted from 1 while the array counts from 0, to Life 5 at (100,
  // 50) with Alpha 0. Index 6 below is thus particle 7.
  auto living = [&](int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) screen.Particles[static_cast<size_t>(n - 1)] = {5, 100, 50, 0};
  };

  // Rain: the living fall 1 left and 4 down; a dead one is reborn when RandInt(10) is 0.
  screen.SetWeather(kWeatherRain, 1);
  living(1, 255);
  screen.Particles[6].Life = 0;
  screen.Particles[8].Life = 0;
  // The answers are queued in the order the update asks: particle 7 draws 0 and is reborn at (33,
  // 44), then particle 9 draws 1 and stays dead.
  random.Expect(10, 0);
  random.Expect(320, 33);
  random.Expect(160, 44);
  random.Expect(10, 1);
  random.Asked.clear();
  Update();
  // The exact list also shows that living raindrops ask for no random number. The new drop keeps
  // the drawn position, so it does not fall in the update that revives it.
  EXPECT_EQ(random.Asked, (std::vector<int32_t>{10, 320, 160, 10}));
  EXPECT_EQ(screen.Particles[0].Life, 4);
  EXPECT_EQ(screen.Particles[0].X, 99);
  EXPECT_EQ(screen.Particles[0].Y, 54);
  EXPECT_EQ(screen.Particles[6].Life, 12);
  EXPECT_EQ(screen.Particles[6].X, 33);
  EXPECT_EQ(screen.Particles[6].Y, 44);
  EXPECT_EQ(screen.Particles[8].Life, 0);
  EXPECT_EQ(screen.Particles[100].Life, 5) << "only the first 100 fall";

  // Snow: X - RandInt(2), Y + RandInt(2) + 2; reborn with Life 30 when RandInt(20) is 0.
  screen.SetWeather(kWeatherSnow, 0);
  living(1, 100);
  screen.Particles[0].Life = 0;
  random.Expect(20, 0);
  random.Expect(320, 7);
  random.Expect(160, 8);
  // Each of the 99 living flakes asks twice, once for X and once for Y. With 1 both times, (100,
  // 50) becomes (99, 53). All 100 flakes move at strength 0 although fewer are drawn.
  for (int i = 0; i < 99; ++i) {
    random.Expect(2, 1);
    random.Expect(2, 1);
  }
  Update();
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(screen.Particles[0].Life, 30);
  EXPECT_EQ(screen.Particles[0].X, 7);
  EXPECT_EQ(screen.Particles[1].X, 99);
  EXPECT_EQ(screen.Particles[1].Y, 53);

  // Blowing (particles 3..255): reborn at an angle and distance, then accelerated outward.
  screen.SetWeather(kWeatherBlowing, 2);
  living(1, 255);
  screen.Particles[2].Life = 0;
  random.Expect(10, 0);
  // The angle is the answer plus 1, on a circle of 256 steps, so 64 is a quarter turn. The
  // distance is the answer plus 16, which puts the particle at (160, 50).
  random.Expect(127, 63);  // angle 64: straight down
  random.Expect(80, 34);   // distance 50
  random.Asked.clear();
  Update();
  EXPECT_EQ(random.Asked.size(), 3u);
  const TWeatherParticle& p = screen.Particles[2];
  EXPECT_EQ(p.Life, 80);
  EXPECT_EQ(p.X, 160);
  EXPECT_EQ(p.Y, 50);
  EXPECT_EQ(p.Alpha, 180);
  EXPECT_EQ(p.AccelY, 2);
  // No answers are queued for this update, since a living particle asks for none. It gains AccelY
  // on its way down, 50 + 2 = 52, and grows more opaque by 2.
  Update();
  EXPECT_EQ(p.Life, 79);
  EXPECT_EQ(p.X, 160);
  EXPECT_EQ(p.Y, 52);
  EXPECT_EQ(p.Alpha, 182);
  EXPECT_EQ(screen.Particles[0].Life, 5) << "particles 1 and 2 hold the layers' counters";

  // The layered weather moves no particle; a kind outside 0-4 neither moves nor draws.
  for (const int32_t kind : {kWeatherLayers, 7, -1}) {
    screen.SetWeather(kind, 1);
    living(1, 255);
    // A dead particle is what makes the empty list below telling: if the weather moved its
    // particles, this one would ask whether it is reborn.
    screen.Particles[9].Life = 0;
    random.Asked.clear();
    Update();
    EXPECT_TRUE(random.Asked.empty()) << kind;
    EXPECT_EQ(screen.Particles[0].Life, 5) << kind;
  }
  driver_.Board().Clear();
  screen.DrawWeather();
  for (int32_t y = 0; y < 240; y += 7) EXPECT_EQ(BoardPixel(driver_.Board(), 100, y), 0) << y;
}

TEST_F(ScreenTest, WeatherStrengthIsHeldToItsThreeSteps) {
  const struct {
    int32_t kind, strength, stored, opacity1, opacity2;
  } cases[] = {
      {kWeatherLayers, 0, 0, 32, 64},  {kWeatherLayers, 1, 1, 64, 80},   {kWeatherBlowing, 2, 2, 96, 160},
      {kWeatherBlowing, 3, 2, 96, 160}, {kWeatherLayers, -5, 0, 32, 64}, {kWeatherRain, 9, 2, 32, 64},
  };
  // Strength is clamped to 0-2 for each kind tried, rain included. Rain stored at strength 2 still
  // ends with opacities 32 and 64, the same as the case before it, and not the 96 and 160 that
  // blowing weather has at that strength.
  for (const auto& c : cases) {
    TLcfgScreen& screen = Screen();
    screen.SetWeather(c.kind, c.strength);
    EXPECT_EQ(screen.WeatherStrength, c.stored) << c.kind << " " << c.strength;
    EXPECT_EQ(screen.LayerOpacity1, c.opacity1) << c.kind << " " << c.strength;
    EXPECT_EQ(screen.LayerOpacity2, c.opacity2) << c.kind << " " << c.strength;
  }
}

TEST_F(ScreenTest, RainAndSnowDrawTheirFirstParticlesOnAGridOfCopies) {
  TLcfgScreen& screen = Screen();
  TLumenBoard& board = driver_.Board();
  // Lays the particles out in ten rows of ten, 32 pixels apart across and 16 down, with the
  // longest Life that rain still draws. Index i stands in row i / 10, so strength 0's first 20
  // fill the top two rows.
  for (int32_t i = 0; i < 100; ++i) screen.Particles[static_cast<size_t>(i)] = {12, (i % 10) * 32, (i / 10) * 16, 0};

  // Strength 0: the first 20 particles, streaks of opacity Life x 5.
  screen.SetWeather(kWeatherRain, 0);
  board.Clear();
  screen.DrawWeather();
  // Life 12 x 5 gives opacity 60, blended over the black of the cleared board.
  const uint16_t streak = Blend565(kWhite, 0, 60);
  for (int32_t i = 0; i < 100; ++i) {
    const TWeatherParticle& p = screen.Particles[static_cast<size_t>(i)];
    // A streak's top lies 5 columns right of its particle. Streaks are longer than the 16 rows
    // between particles, but by then they have moved 4 columns left, so no point tested here is
    // painted twice.
    EXPECT_EQ(BoardPixel(board, p.X + 5, p.Y), i < 20 ? streak : 0) << i;
  }
  // The streak slants one column every 4 rows; the copy 160 rows down shows too.
  EXPECT_EQ(BoardPixel(board, 0, 20), streak);
  EXPECT_EQ(BoardPixel(board, 1, 20), 0);
  EXPECT_EQ(BoardPixel(board, 5 + 32, 160), streak);

  // Strength 2: all 100; the scroll and the shake move them; Life past 12 or 0 is not drawn.
  screen.SetWeather(kWeatherRain, 2);
  // The scroll counts sixteenths of a pixel and the shake whole pixels: 7 + 2 moves the rain 9
  // right, and the vertical scroll moves it 3 down. Those are the + 9 and + 3 in the checks below.
  screen.ScrollX = 7 * 16;
  screen.ShakeX = 2;
  screen.ScrollY = 3 * 16;
  screen.Particles[98].Life = 13;
  screen.Particles[97].Life = 0;
  board.Clear();
  screen.DrawWeather();
  // At strength 2 the factor is 7, so Life 12 gives 84.
  const uint16_t strong = Blend565(kWhite, 0, 84);
  EXPECT_EQ(BoardPixel(board, 9 * 32 + 5 + 9, 9 * 16 + 3), strong);
  EXPECT_EQ(BoardPixel(board, 8 * 32 + 5 + 9, 9 * 16 + 3), 0);
  EXPECT_EQ(BoardPixel(board, 7 * 32 + 5 + 9, 9 * 16 + 3), 0);
  EXPECT_EQ(BoardPixel(board, 5 + 9, 3), strong);

  // Snow: 2 x 2 flakes of opacity Life x (strength + 7).
  screen.SetWeather(kWeatherSnow, 0);
  // SetWeather is not relied on to clear the offsets of the rain above, which would shift the
  // flakes away from the points tested.
  screen.ScrollX = screen.ScrollY = screen.ShakeX = 0;
  screen.Particles[0] = {30, 40, 30, 0};
  screen.Particles[20] = {30, 80, 30, 0};
  board.Clear();
  screen.DrawWeather();
  // Life 30 x (0 + 7) = 210.
  const uint16_t flake = Blend565(kWhite, 0, 210);
  for (const auto& [x, y] : {std::pair{40, 30}, {41, 30}, {40, 31}, {41, 31}}) {
    EXPECT_EQ(BoardPixel(board, x, y), flake);
  }
  EXPECT_EQ(BoardPixel(board, 42, 30), 0);
  EXPECT_EQ(BoardPixel(board, 80, 30), 0) << "particle 21 is past strength 0's count";
  // Strength 2: 100 flakes; Life 30 x 9 is past 255, drawn opaque; Life past 30 is not drawn.
  screen.SetWeather(kWeatherSnow, 2);
  screen.Particles[99] = {31, 120, 30, 0};
  board.Clear();
  screen.DrawWeather();
  // This is the lower right pixel of particle 21, which strength 0 left out above and the count of
  // 100 now takes in.
  EXPECT_EQ(BoardPixel(board, 81, 31), kWhite);
  EXPECT_EQ(BoardPixel(board, 41, 31), kWhite);
  EXPECT_EQ(BoardPixel(board, 120, 30), 0);
}

TEST_F(ScreenTest, LayeredWeatherCoversTheWholeScreenAtEveryDriftAndBob) {
  TLcfgScreen& screen = Screen();
  TLumenBoard& board = driver_.Board();
  const struct {
    int32_t kind, strength;
    uint16_t color;
    int32_t opacity1, opacity2;
  } cases[] = {
      {kWeatherLayers, 0, Rgb565(255, 255, 255), 32, 64},
      {kWeatherLayers, 2, Rgb565(255, 255, 255), 96, 160},
      {kWeatherBlowing, 1, Rgb565(240, 180, 240), 64, 80},
  };
  for (const auto& c : cases) {
    screen.SetWeather(c.kind, c.strength);
    // Every pixel of the 16 x 16 sheet gets colour index 1, so the layers are solid. A gap between
    // tiles, or a spot one layer paints twice, then gives a colour other than the expected one.
    for (int32_t row = 0; row < 16; ++row) std::memset(screen.LayerSheet.GetScanLine(row), 1, 16);
    for (TWeatherParticle& p : screen.Particles) p.Life = 0;
    // Layer 1 is blended over black and layer 2 over that result. With two different opacities,
    // leaving out either layer would show.
    const uint16_t expected = Blend565(c.color, Blend565(c.color, 0, c.opacity1), c.opacity2);
    // Counter 1 at 64 x 32 bobs the second layer 4 down, at 192 x 32 12 up.
    for (const int32_t counter : {0, 3, 7, 2048, 6144, -5}) {
      // The X of the first two particles serves as the layers' counters, here set to different
      // values so the layers do not move in step. The -5 is there for remainders of negative
      // numbers, which must not leave a strip of the screen bare.
      screen.Particles[0].X = counter;
      screen.Particles[1].X = counter * 3;
      board.Clear();
      screen.DrawWeather();
      int32_t wrong = 0;
      for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) wrong += BoardPixel(board, x, y) != expected;
      }
      EXPECT_EQ(wrong, 0) << "kind " << c.kind << " strength " << c.strength << " counter " << counter;
      // Drawing changes state: the counters advance in DrawWeather and not in Update, so drawing a
      // frame twice would also move the layers twice.
      EXPECT_EQ(screen.Particles[0].X, counter + 1) << "each drawn frame advances the counters";
      EXPECT_EQ(screen.Particles[1].X, counter * 3 + 1);
    }
  }
}

TEST_F(ScreenTest, BlowingParticlesAreDotsOfTheirColourUpToTheStrengthsCount) {
  TLcfgScreen& screen = Screen();
  TLumenBoard& board = driver_.Board();
  const uint16_t colors[4] = {Rgb565(255, 240, 255), Rgb565(255, 32, 255), Rgb565(255, 32, 180),
                              Rgb565(255, 32, 32)};
  // Particle n sits at ((n mod 64) x 5, (n div 64) x 40).
  auto at = [](int32_t n) { return std::pair{(n % 64) * 5, (n / 64) * 40}; };
  const struct {
    int32_t strength, last;
  } cases[] = {{0, 127}, {1, 191}, {2, 255}};
  for (const auto& c : cases) {
    screen.SetWeather(kWeatherBlowing, c.strength);
    // Set after SetWeather, which chooses these opacities itself. At 0 the layers vanish and the
    // dots stand on plain black.
    screen.LayerOpacity1 = screen.LayerOpacity2 = 0;
    for (int32_t n = 3; n <= 255; ++n) {
      // An Alpha of 300 is past 255 and must draw as fully opaque, which is why the dots below are
      // compared with their unblended colours.
      screen.Particles[static_cast<size_t>(n - 1)] = {5, at(n).first, at(n).second, 300};
    }
    screen.Particles[6].Alpha = 100;  // particle 7
    screen.Particles[10].Life = 0;    // particle 11: drawn all the same, where it stopped
    board.Clear();
    screen.DrawWeather();
    // Particles 3 to 6 take in all four colours, as n mod 4 gives 3, 0, 1 and 2. The strength's
    // last particle tests the upper end of the count from inside.
    for (const int32_t n : {3, 4, 5, 6, 11, 64, c.last}) {
      const auto [x, y] = at(n);
      EXPECT_EQ(BoardPixel(board, x, y), colors[n % 4]) << n << " at strength " << c.strength;
      EXPECT_EQ(BoardPixel(board, x, y + 1), colors[n % 4]) << n;
      EXPECT_EQ(BoardPixel(board, x + 1, y), 0) << n;
    }
    EXPECT_EQ(BoardPixel(board, at(7).first, at(7).second), Blend565(colors[3], 0, 100));
    // Strength 2 reaches the last of the 255 particles, so there is no next one to find missing.
    if (c.last < 255) {
      const auto [x, y] = at(c.last + 1);
      EXPECT_EQ(BoardPixel(board, x, y), 0) << "past the count of " << c.strength;
    }
  }
}

// ---- the map's battle animation

TEST_F(ScreenTest, AnAnimationOfTenFramesPlaysTwentyFramesWithItsFlashesAndSounds) {
  TLcfAnimationItem& burst = Burst();
  TLcfAnimationTimingItem& screenFlash = *burst.Timings.AddNext();
  screenFlash.Frame = 3;
  screenFlash.FlashScope = 2;
  screenFlash.FlashRed = 31;
  screenFlash.FlashStrength = 24;
  screenFlash.Sound.Name = "Hit";
  TLcfAnimationTimingItem& targetFlash = *burst.Timings.AddNext();
  targetFlash.Frame = 5;
  targetFlash.FlashScope = 1;
  targetFlash.FlashGreen = 20;
  targetFlash.FlashStrength = 12;
  targetFlash.Sound.Name = "Boom";
  std::vector<std::string> sounds;
  // The log collects the sound calls and is emptied before each frame, so each sound can be pinned
  // to the exact frame that plays it.
  CantorSetCallLog([&](const std::string& call) { sounds.push_back(call); });

  TLcfgScreen& screen = Screen();
  screen.ShowAnimation(1, false, false, kPartyReference);
  EXPECT_EQ(screen.AnimationPlaying, 1);
  // Per animation frame (2 game frames each): the screen's flash levels 28, 24, 20, 16, 12, 8 from
  // frame 2, the party's 14, 12, 10, 8, 6, 4 from frame 4; each sound on the odd count of its frame.
  const int32_t screenLevels[10] = {0, 0, 28, 24, 20, 16, 12, 8, 0, 0};
  const int32_t partyLevels[10] = {0, 0, 0, 0, 14, 12, 10, 8, 6, 4};
  for (int32_t count = 1; count <= 19; ++count) {
    sounds.clear();
    driver_.RunFrame();
    ASSERT_EQ(screen.AnimationPlaying, 1) << count;
    EXPECT_EQ(screen.AnimationCount, count);
    EXPECT_EQ(screen.GetFlashStrength(), screenLevels[count / 2]) << count;
    EXPECT_EQ(driver_.Party().FlashStrength, partyLevels[count / 2]) << count;
    // The odd count of animation frame f is 2f - 1, which gives 5 for the sound of frame 3 and 9
    // for that of frame 5.
    const bool hit = count == 5, boom = count == 9;
    ASSERT_EQ(sounds.size(), hit || boom ? 1u : 0u) << count;
    if (hit || boom) {
      EXPECT_NE(sounds[0].find(hit ? "Hit" : "Boom"), std::string::npos) << sounds[0];
    }
  }
  EXPECT_EQ(driver_.Party().FlashGreen, 20);
  driver_.RunFrame();
  EXPECT_EQ(screen.AnimationPlaying, 0) << "ended after 20 frames";
  // The callback refers to the local list, so it is taken out before that list goes out of scope.
  CantorSetCallLog({});
}

TEST_F(ScreenTest, TheTargetIsAReferenceResolvedWhenUsed) {
  TLcfgScreen& screen = Screen();
  // The boat stands on the current map 1 and the ship on map 2, so the two references differ only
  // in whether the target is on the party's map.
  TLcfgEventItem boat(*driver_.Save, 0);
  boat.MapId = 1;
  TLcfgEventItem ship(*driver_.Save, 0);
  ship.MapId = 2;
  driver_.Links.Vehicles[kBoat] = &boat;
  driver_.Links.Vehicles[kShip] = &ship;
  const struct {
    int32_t target;
    bool plays;
  } cases[] = {
      {kPartyReference, true}, {2, true}, {9, false}, {kBoatReference, true},
      {kBoatReference + 1, false},  // on another map
      {kAirshipReference, false},   // no airship
      {10005, false},
  };
  for (const auto& c : cases) {
    screen.ShowAnimation(1, false, false, c.target);
    // One frame is run before looking, because a target that cannot be resolved ends the animation
    // by the end of that frame.
    driver_.RunFrame();
    EXPECT_EQ(screen.AnimationPlaying, c.plays ? 1 : 0) << c.target;
  }

  // The map's event instances are made anew on every entry: the animation follows the new one.
  screen.ShowAnimation(1, false, false, 2);
  // All twenty entries are alike, so the strength to expect does not depend on which one the next
  // frame reads.
  screen.AnimationGraphic.TargetFlash.assign(20, TAnimationFlash{31, 0, 0, 20});
  driver_.Enter(1, 10, 10);
  driver_.RunFrame();
  EXPECT_EQ(screen.AnimationPlaying, 1);
  // The event is looked up again after the entry, as an instance fetched before it would be the
  // old one.
  EXPECT_EQ(driver_.Map().Events.Find(2)->FlashStrength, 20);
  // On a map without event 2 it ends.
  driver_.Enter(2, 1, 1);
  driver_.RunFrame();
  EXPECT_EQ(screen.AnimationPlaying, 0);
}

TEST_F(ScreenTest, RestoreAnimationLoadsItAgainOrEndsWhatCannotComeBack) {
  const struct {
    const char* name;
    int32_t id, target;
    uint8_t playing;
    bool plays;
  } cases[] = {
      {"whole", 1, kPartyReference, 1, true},         {"no such animation", 7, kPartyReference, 1, false},
      {"id 0", 0, kPartyReference, 1, false},         {"no such target", 1, 9, 1, false},
      {"no picture", 2, kPartyReference, 1, false},   {"not playing", 1, kPartyReference, 0, false},
  };
  for (const auto& c : cases) {
    TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
    // The party is placed and the map entered before the restore, since the party or event target
    // is looked up on the current map.
    fresh.LcfgParty->MoveTo(1, 3, 3);
    fresh.LcfgMap->EnterMap(true);
    TLcfgScreen& screen = *fresh.LcfgScreen;
    // The fields are filled directly, without ShowAnimation, so no picture has been loaded yet.
    // RestoreAnimation has to find the animation and its picture from the id alone.
    screen.AnimationId = c.id;
    screen.AnimationTargetId = c.target;
    screen.AnimationPlaying = c.playing;
    screen.AnimationCount = 6;
    Load(screen, Saved(screen));
    EXPECT_NO_THROW(screen.RestoreAnimation()) << c.name;
    EXPECT_EQ(screen.AnimationPlaying, c.plays ? 1 : 0) << c.name;
    if (c.plays) {
      // The graphic must point at the database's own entry, not at a copy.
      EXPECT_EQ(screen.AnimationGraphic.Animation, &Burst()) << c.name;
      EXPECT_EQ(screen.AnimationGraphic.GraphicName, "Burst") << c.name;
      screen.Update();
      EXPECT_EQ(screen.AnimationCount, 7) << c.name << ": it goes on where it stood";
    }
  }
}

TEST_F(ScreenTest, TheAnimationIsDrawnOnItsTargetOrOverTheView) {
  TLcfgScreen& screen = Screen();
  TLumenBoard& board = driver_.Board();
  const TLcfgParty& party = driver_.Party();
  const int32_t px = party.GetScreenX();
  const int32_t py = party.GetScreenY();
  // A 20 x 20 white square about the point; nothing 15 pixels away.
  auto drawnAt = [&](int32_t x, int32_t y) {
    return BoardPixel(board, x, y) == kWhite && BoardPixel(board, x - 9, y - 9) == kWhite &&
           BoardPixel(board, x + 9, y + 9) == kWhite && BoardPixel(board, x + 15, y) == 0 &&
           BoardPixel(board, x, y - 15) == 0;
  };
  const struct {
    const char* name;
    uint8_t scope, position;
    bool wholeView;
    int32_t x, y;
  } cases[] = {
      {"top", 0, 0, false, px + 3, py - 24},
      {"middle", 0, 1, false, px + 3, py - 12},
      {"bottom", 0, 2, false, px + 3, py},
      {"screen", 1, 2, false, 163, 120},
  };
  for (const auto& c : cases) {
    Burst().Field9 = c.scope;
    Burst().Field10 = c.position;
    screen.ShowAnimation(1, false, c.wholeView, kPartyReference);
    screen.ShakeX = 3;
    board.Clear();
    screen.DrawAnimation();
    EXPECT_TRUE(drawnAt(c.x, c.y)) << c.name;
  }

  // Over the whole view: a grid of copies 320 x 160 apart from the weather's scroll.
  screen.ShowAnimation(1, false, true, kPartyReference);
  screen.ShakeX = 0;
  screen.ScrollX = 100 * 16;
  screen.ScrollY = 50 * 16;
  board.Clear();
  screen.DrawAnimation();
  EXPECT_TRUE(drawnAt(100, 50));
  EXPECT_TRUE(drawnAt(100, 210));
  // This point is halfway between copies both ways, 160 right of and 80 below the first, so it
  // must be empty.
  EXPECT_EQ(BoardPixel(board, 260, 130), 0);
  screen.EndAnimation();
  board.Clear();
  screen.DrawAnimation();
  EXPECT_EQ(BoardPixel(board, 100, 50), 0);
}

// ---- links and the save chunk

TEST_F(ScreenTest, TheSaveDataAnswersItsLinksFromTheScreenAndThePictures) {
  // Built without outside links, unlike the other save data in these tests, so its own screen and
  // pictures have to answer.
  TLcfgSaveData save(driver_.Fake.Services);
  // Near the middle of the 40 x 30 map, so the view has room to scroll both right and up.
  save.LcfgParty->MoveTo(1, 20, 15);
  save.LcfgMap->EnterMap(true);
  TLcfgScreen& screen = *save.LcfgScreen;
  IGameLinks& links = save.Links();
  screen.StartTone(150, 60, 100, 0, 0);
  screen.ShakeX = 4;
  EXPECT_EQ(links.GetScreenTone(), (TScreenTone{150, 60, 100, 0}));
  EXPECT_EQ(links.GetShakeX(), 4);
  links.FlashScreen(31, 10, 10, 20, 6);
  EXPECT_EQ(screen.FlashRed, 31);
  EXPECT_EQ(screen.GetFlashStrength(), 20);
  EXPECT_EQ(screen.FlashFrames, 6);
  EXPECT_EQ(screen.FlashMode, 0);

  TLcfgPictureItem& follows = *save.LcfgPicture->GetPicture(1);
  follows.ScrollsWithMap = 1;
  // The start and target must shift along with the position; otherwise the map's scroll would bend
  // the path of a picture that is gliding.
  follows.X = follows.TargetX = follows.StartX = 100;
  TLcfgPictureItem& stays = *save.LcfgPicture->GetPicture(2);
  stays.X = 100;
  ASSERT_TRUE(save.LcfgMap->ScrollRight(160));
  // 160 sixteenths are 10 pixels, so 100 becomes 90. The upward scroll of 8 below gives 0.5, which
  // shows that picture positions keep fractions.
  EXPECT_EQ(follows.X, 90);
  EXPECT_EQ(follows.TargetX, 90);
  EXPECT_EQ(follows.StartX, 90);
  EXPECT_EQ(stays.X, 100);
  EXPECT_EQ(screen.ScrollX, 5120 - 160);
  ASSERT_TRUE(save.LcfgMap->ScrollUp(8));
  EXPECT_EQ(follows.Y, 0.5);
  EXPECT_EQ(screen.ScrollY, 8);
}

TEST_F(ScreenTest, WhatIsSavedLoadsIntoAFreshScreenThatSavesTheSameBytes) {
  TLcfgScreen& screen = Screen();
  screen.StartTone(20, 180, 70, 30, 40);
  screen.StartFlash(31, 5, 9, 25, 30, 1);
  screen.StartShake(4, 6, 90, 1);
  screen.SetWeather(kWeatherBlowing, 1);
  screen.ShowAnimation(1, false, true, 2);
  // Seven updates leave the tone, flash, shake and animation all in mid-course, so a field missing
  // from the save would show as a difference from a fresh screen.
  Update(7);
  screen.ScrollLeft(1234);
  screen.ScrollUp(77);
  const std::vector<uint8_t> bytes = Saved(screen);
  EXPECT_EQ(test::Chunks(bytes).count(49), 1u);

  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
  TLcfgScreen& loaded = *fresh.LcfgScreen;
  Load(loaded, bytes);
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(loaded.Red, screen.Red);
  EXPECT_EQ(loaded.ShakeX, screen.ShakeX);
  EXPECT_EQ(loaded.LayerOpacity1, 64) << "the weather's layers are set up by the load";
  EXPECT_EQ(loaded.LayerSheet.Palette[5].Red, 255);
  EXPECT_EQ(loaded.LayerSheet.Palette[5].Green, 32);
  EXPECT_EQ(loaded.AnimationCount, 7);

  // Cut anywhere, the body fails as a read error; the whole body still loads afterwards.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_THROW(Load(loaded, part), EReadError) << "cut at " << cut << " of " << bytes.size();
  }
  Load(loaded, bytes);
  EXPECT_EQ(Saved(loaded), bytes);
}

TEST_F(ScreenTest, LoadedValuesComeIntoRange) {
  const struct {
    const char* name;
    int32_t chunk;
    std::vector<uint8_t> body;
    // Each case sets one of the two member pointers and leaves the other null, which is how the
    // check below knows whether to read a real or an integer field.
    double TLcfgScreen::*real;
    int32_t TLcfgScreen::*integer;
    double expected;
  } cases[] = {
      {"red NaN", 11, test::DoubleBody(kNaN), &TLcfgScreen::Red, nullptr, 100},
      {"gray inf", 14, test::DoubleBody(kInf), &TLcfgScreen::Gray, nullptr, 100},
      {"flash -inf", 24, test::DoubleBody(-kInf), &TLcfgScreen::FlashStrength, nullptr, 0},
      {"strength 3", 49, test::IntBody(3), nullptr, &TLcfgScreen::WeatherStrength, 2},
      {"strength -1", 49, test::IntBody(-1), nullptr, &TLcfgScreen::WeatherStrength, 0},
      {"scroll x -1", 41, test::IntBody(-1), nullptr, &TLcfgScreen::ScrollX, 5119},
      {"scroll y 2560", 42, test::IntBody(2560), nullptr, &TLcfgScreen::ScrollY, 0},
      {"count -5", 45, test::IntBody(-5), nullptr, &TLcfgScreen::AnimationCount, 0},
  };
  for (const auto& c : cases) {
    TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
    TLcfgScreen& screen = *fresh.LcfgScreen;
    Load(screen, test::ChunkList({{c.chunk, c.body}}));
    const double value = c.real ? screen.*c.real : screen.*c.integer;
    EXPECT_EQ(value, c.expected) << c.name;
  }

  // Extreme frames, powers and speeds run without overflow; the shake stays within its wave.
  const int32_t big = std::numeric_limits<int32_t>::max();
  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
  TLcfgScreen& screen = *fresh.LcfgScreen;
  Load(screen, test::ChunkList({{15, test::IntBody(-1)},
                                {25, test::IntBody(-1)},
                                {31, test::IntBody(1000)},
                                {32, test::IntBody(big)},
                                {33, test::IntBody(big)},
                                {35, test::IntBody(big)},
                                {48, test::IntBody(kWeatherRain)},
                                {49, test::IntBody(big)}}));
  for (int i = 0; i < 5; ++i) screen.Update();
  // Power 1000 allows at most 1000 x 2 + 1 = 2001, even though the speed is at the integer limit.
  EXPECT_LE(std::abs(screen.ShakeX), 2001);
  EXPECT_EQ(screen.Red, 100);
  driver_.Board().Clear();
  // Nothing is compared after this call; it only has to get through drawing rain from the extreme
  // values loaded above.
  screen.DrawWeather();
}

}  // namespace
}  // namespace kestrel
