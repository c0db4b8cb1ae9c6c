// The pictures: glides, rotation and ripple, drawing with zoom, split halves, tone and the screen's
// effects, scrolling with the map, their save chunk (103), and many frames of weather and moving
// pictures drawn the same from one seed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "graphics/LumenPng.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::Blend565;
using test::BoardPixel;
using test::Rgb565;
using test::TMapFrameDriver;

// Both constants are fed in as magnifications and as loaded reals. NaN answers false to every
// ordered comparison, so a plain "at or below 0" test would let it through.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An 8-bit PNG: palette entries 0 blue, 1 red, 2 green, 3 gray; pixel (x, y) = index(x, y).
std::vector<uint8_t> IndexedPng(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& index) {
  TBitmap bitmap;
  // One byte per pixel is what the loop below writes through ScanLine, so the format and size have
  // to be set before any row is touched.
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  bitmap.Palette[0] = TPaletteEntry{0, 0, 255};
  bitmap.Palette[1] = TPaletteEntry{255, 0, 0};
  bitmap.Palette[2] = TPaletteEntry{0, 255, 0};
  bitmap.Palette[3] = TPaletteEntry{128, 128, 128};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = index(x, y);
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

// Expected colours are held in the board's 5-6-5 form, so a pixel is compared as one 16-bit value
// with no tolerance.
const uint16_t kBlue = Rgb565(0, 0, 255);
const uint16_t kRed = Rgb565(255, 0, 0);
const uint16_t kGreen = Rgb565(0, 255, 0);

// The stored form of some pictures: a count, then ID and chunk list of each.
std::vector<uint8_t> PictureList(const std::vector<std::pair<int32_t, const TLcfgPictureItem*>>& pictures) {
  TMemoryStream out;
  WriteVarInt(out, static_cast<uint32_t>(pictures.size()), false);
  // The number written is the one in the pair, not the picture's own ID. That lets a test store
  // one live picture under several numbers, such as 0, 51 and 4000, to try numbers outside 1..50.
  for (const auto& [id, picture] : pictures) {
    WriteVarInt(out, static_cast<uint32_t>(id), false);
    picture->SaveToStream(out);
  }
  return out.Bytes();
}

// Items counts from 0, while GetPicture takes numbers from 1. IsShown adds as 0 or 1, so the sum
// is the number of shown pictures.
int32_t ShownCount(const TLcfgPicture& pictures) {
  int32_t shown = 0;
  for (int32_t i = 0; i < pictures.Count(); ++i) shown += pictures.Items(i)->IsShown();
  return shown;
}

// "Halves": 20 x 10, upper rows red, lower rows green, column 0 index 0 (blue); "Gray": 8 x 8 gray.
class PictureTest : public testing::Test {
protected:
  // The order matters: the map and both images are added first, Write stores the game folder, Load
  // reads it, and Enter then places the party on map 1. An image added after Write would not be
  // part of that folder.
  PictureTest() {
    test::DrawMap(driver_.Game, 1, {"."});
    driver_.Game.AddFile("Picture/Halves.png", IndexedPng(20, 10, [](int32_t x, int32_t y) {
                           return static_cast<uint8_t>(x == 0 ? 0 : y < 5 ? 1 : 2);
                         }));
    // Entry 3 is (128, 128, 128), which is 16, 32, 16 in 5-6-5. The tone test builds its expected
    // colours from these three numbers.
    driver_.Game.AddFile("Picture/Gray.png", IndexedPng(8, 8, [](int32_t, int32_t) { return uint8_t{3}; }));
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, 5, 5);
  }

  // The pointer is dereferenced unchecked, so n must lie in 1..50; GetPicture answers null for
  // anything else.
  TLcfgPictureItem& Picture(int32_t n) { return *driver_.Pictures().GetPicture(n); }
  // Halves at (100, 50) with the given effect and values, everything else neutral.
  TLcfgPictureItem& ShowHalves(int32_t n = 1, int32_t magnification = 100, bool split = false, int32_t upper = 0,
                               int32_t lower = 0, int32_t effect = 0, int32_t strength = 0) {
    TLcfgPictureItem& picture = Picture(n);
    // The arguments run: file, x, y, scrolls with the map, magnification, upper and lower
    // transparency, split halves, red, green, blue, saturation, effect, strength. For the four
    // tone values 100 is neutral.
    picture.Show("Halves", 100, 50, false, magnification, upper, lower, split, 100, 100, 100, 100, effect, strength);
    return picture;
  }
  // The board is cleared first, so a pixel of 0 afterwards means that this one picture did not
  // touch it. Other shown pictures are not drawn.
  TLumenBoard& Drawn(TLcfgPictureItem& picture) {
    driver_.Board().Clear();
    picture.Draw();
    return driver_.Board();
  }

  TMapFrameDriver driver_;
};

// ---- glides and effects

TEST_F(PictureTest, AMoveGlidesEveryValueOntoItsTargetOnItsLastFrame) {
  TLcfgPictureItem& picture = Picture(3);
  picture.Show("Halves", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  // Move takes x, y, the number of frames, magnification, upper and lower transparency, the four
  // tone values, then effect and strength. Here ten frames carry the magnification from 100 to
  // 200, so each frame adds 10.
  picture.Move(100, -50, 10, 200, 50, 80, 0, 200, 150, 50, 0, 0);
  // Each row reaches its field through a member pointer, and its step is (target - start) / 10.
  // For the lower half that is 80 / 10 = 8. All steps are whole numbers, so the doubles can be
  // compared exactly.
  const struct {
    const char* name;
    double TLcfgPictureItem::*value;
    double start, step;
  } values[] = {
      {"x", &TLcfgPictureItem::X, 0, 10},
      {"y", &TLcfgPictureItem::Y, 0, -5},
      {"magnification", &TLcfgPictureItem::Magnification, 100, 10},
      {"upper", &TLcfgPictureItem::UpperTransparency, 0, 5},
      {"lower", &TLcfgPictureItem::LowerTransparency, 0, 8},
      {"red", &TLcfgPictureItem::Red, 100, -10},
      {"green", &TLcfgPictureItem::Green, 100, 10},
      {"blue", &TLcfgPictureItem::Blue, 100, 5},
      {"saturation", &TLcfgPictureItem::Saturation, 100, -5},
  };
  for (int32_t k = 1; k <= 12; ++k) {
    picture.Update();
    for (const auto& v : values) {
      // Updates 11 and 12 come after the glide has ended; min holds the expected value at the
      // target, so an overshoot would show.
      EXPECT_EQ(picture.*v.value, v.start + v.step * std::min(k, 10)) << v.name << " after " << k;
    }
  }
  EXPECT_EQ(picture.MoveFrames, 0);

  // Without the map's scroll the target is where the move says.
  picture.TargetX = 500;
  // The picture stands at 100 with a planted target of 500. Had the open offset of 400 been
  // carried over, as it is for pictures that scroll with the map, the new target would be 407
  // instead of 7.
  picture.Move(7, 8, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0);
  EXPECT_EQ(picture.TargetX, 7);
  picture.Update();
  EXPECT_EQ(picture.X, 7) << "a move of 0 frames lands at once";
}

TEST_F(PictureTest, ARotationSwitchedOffFinishesItsTurnAndStopsUpright) {
  // A whole turn is 256 units and each update adds the strength, so ten updates at 8 give 80.
  TLcfgPictureItem& picture = ShowHalves(1, 100, false, 0, 0, kPictureRotation, 8);
  for (int i = 0; i < 10; ++i) picture.Update();
  EXPECT_EQ(picture.EffectAngle, 80);

  // A move of 0 frames: it turns on from 80 until a whole turn, then stands upright.
  picture.Move(100, 50, 0, 100, 0, 0, 100, 100, 100, 100, kPictureNoEffect, 0);
  EXPECT_EQ(picture.Effect, kPictureNoEffect);
  // 80 + 21 * 8 = 248, still short of a whole turn. The next update would reach 256, and there the
  // angle drops to 0 and stays.
  for (int i = 0; i < 21; ++i) picture.Update();
  EXPECT_EQ(picture.EffectAngle, 248);
  picture.Update();
  EXPECT_EQ(picture.EffectAngle, 0);
  for (int i = 0; i < 50; ++i) picture.Update();
  EXPECT_EQ(picture.EffectAngle, 0) << "it stays upright";

  // A long move keeps it turning while more than a turn's frames are left, then it stops upright.
  picture.Show("Halves", 100, 50, false, 100, 0, 0, false, 100, 100, 100, 100, kPictureRotation, 8);
  for (int i = 0; i < 10; ++i) picture.Update();
  picture.Move(100, 50, 100, 100, 0, 0, 100, 100, 100, 100, kPictureNoEffect, 0);
  int32_t wholeTurns = 0;
  double before = picture.EffectAngle;
  while (picture.MoveFrames > 0) {
    picture.Update();
    // A falling angle marks a completed turn, which takes 256 / 8 = 32 frames. Starting from 80,
    // turns end at updates 22 and 54 with 78 and 46 move frames left, so both pass the test for
    // more than 32.
    if (picture.EffectAngle < before && picture.MoveFrames > 32) ++wholeTurns;
    before = picture.EffectAngle;
  }
  // Forty updates exceed the 32 of a whole turn, so a turn still open when the move ends has time
  // to finish.
  for (int i = 0; i < 40; ++i) picture.Update();
  EXPECT_GE(wholeTurns, 2);
  EXPECT_EQ(picture.EffectAngle, 0);

  // Upright again, it is drawn unturned.
  TLumenBoard& board = Drawn(picture);
  EXPECT_EQ(BoardPixel(board, 91, 45), kRed);
  EXPECT_EQ(BoardPixel(board, 91, 54), kGreen);
}

TEST_F(PictureTest, ARippleAdvancesItsPhaseByteAndFadesOutWhenSwitchedOff) {
  TLcfgPictureItem& picture = ShowHalves(1, 100, false, 0, 0, kPictureRipple, 4);
  // The phase advances by 8 per update, so 40 updates make 320, and 320 - 256 = 64.
  for (int i = 0; i < 40; ++i) picture.Update();
  EXPECT_EQ(picture.RipplePhase, 64) << "320 wraps at 256";
  // Strength 4 fades over 4 frames by 1 each; the fifth update checks that it stays at 0 and does
  // not go negative.
  picture.Move(100, 50, 4, 100, 0, 0, 100, 100, 100, 100, kPictureNoEffect, 0);
  std::vector<double> strengths;
  for (int i = 0; i < 5; ++i) {
    picture.Update();
    strengths.push_back(picture.EffectStrength);
  }
  EXPECT_EQ(strengths, (std::vector<double>{3, 2, 1, 0, 0}));
  // Unlike a rotation, which changes to no effect at once, a ripple stays the current effect while
  // its strength fades, since the fade still has to be drawn.
  EXPECT_EQ(picture.Effect, kPictureRipple);

  // A new effect takes its strength at once; the same effect glides to the new strength.
  picture.Move(100, 50, 10, 100, 0, 0, 100, 100, 100, 100, kPictureRotation, 6);
  EXPECT_EQ(picture.Effect, kPictureRotation);
  EXPECT_EQ(picture.EffectStrength, 6);
  // From 6 to 10 in two frames is 2 per frame, hence 8 after the first update.
  picture.Move(100, 50, 2, 100, 0, 0, 100, 100, 100, 100, kPictureRotation, 10);
  EXPECT_EQ(picture.EffectStrength, 6);
  EXPECT_EQ(picture.TargetEffectStrength, 10);
  picture.Update();
  EXPECT_EQ(picture.EffectStrength, 8);
}

// ---- drawing

TEST_F(PictureTest, APictureIsCentredOnItsPositionWithItsZoomAndTheScreensShake) {
  TLumenBoard& board = driver_.Board();
  TLcfgPictureItem& picture = ShowHalves();
  Drawn(picture);
  // 20 x 10 pixels centred on (100, 50) cover columns 90 to 109 and rows 45 to 54. The points
  // checked lie on these edges and one pixel beyond them.
  EXPECT_EQ(BoardPixel(board, 90, 45), kBlue) << "index 0 is drawn without split halves";
  EXPECT_EQ(BoardPixel(board, 91, 45), kRed);
  EXPECT_EQ(BoardPixel(board, 109, 54), kGreen);
  EXPECT_EQ(BoardPixel(board, 89, 45), 0);
  EXPECT_EQ(BoardPixel(board, 110, 54), 0);
  EXPECT_EQ(BoardPixel(board, 100, 55), 0);

  // Doubled, the picture is 40 x 20 from (80, 40), and the shake of 3 moves it to columns 83 to
  // 122. Source column 0 now fills 83 and 84, so 85 is the first red one.
  picture.Magnification = 200;
  driver_.Screen().ShakeX = 3;
  Drawn(picture);
  EXPECT_EQ(BoardPixel(board, 83, 40), kBlue);
  EXPECT_EQ(BoardPixel(board, 85, 40), kRed);
  EXPECT_EQ(BoardPixel(board, 122, 59), kGreen);
  EXPECT_EQ(BoardPixel(board, 82, 40), 0);
  EXPECT_EQ(BoardPixel(board, 123, 59), 0);
  EXPECT_EQ(BoardPixel(board, 100, 60), 0);

  // A magnification at or below 0 draws nothing.
  for (const double magnification : {0.0, -10.0, kNaN, -kInf}) {
    picture.Magnification = magnification;
    Drawn(picture);
    EXPECT_EQ(BoardPixel(board, 100, 50), 0) << magnification;
  }
}

TEST_F(PictureTest, SplitHalvesDrawEachHalfWithItsOwnTransparency) {
  TLumenBoard& board = driver_.Board();
  // Opacity is (100 - transparency) * 255 / 100, held to 0..255. A transparency of -50 would give
  // 382.5 and becomes 255; 150 would give -127.5 and becomes 0.
  const struct {
    int32_t upper, lower;
    uint16_t top, bottom;
    int32_t upperOpacity, lowerOpacity;
  } cases[] = {
      {100, 0, 0, kGreen, 0, 255},  // only the lower half shows
      {0, 100, kRed, 0, 255, 0},
      {50, 50, Blend565(kRed, 0, 128), Blend565(kGreen, 0, 128), 128, 128},  // 127.5 rounds to even
      {-50, 150, kRed, 0, 255, 0},                                     // held to 0..255
  };
  for (const auto& c : cases) {
    TLcfgPictureItem& picture = ShowHalves(1, 100, true, c.upper, c.lower);
    Drawn(picture);
    EXPECT_EQ(BoardPixel(board, 95, 46), c.top) << c.upper << " " << c.lower;
    EXPECT_EQ(BoardPixel(board, 95, 53), c.bottom) << c.upper << " " << c.lower;
    EXPECT_EQ(BoardPixel(board, 90, 46), 0) << "index 0 is transparent with split halves";
    EXPECT_EQ(BoardPixel(board, 90, 53), 0);
    EXPECT_EQ(picture.UpperSheet.Opacity, c.upperOpacity);
    EXPECT_EQ(picture.LowerSheet.Opacity, c.lowerOpacity);
  }
  // Zoomed 150 %, both halves are drawn about the centre: 30 x 15 from (85, 42.5).
  ShowHalves(1, 150, true, 0, 60);
  Drawn(Picture(1));
  EXPECT_EQ(BoardPixel(board, 88, 44), kRed);
  EXPECT_EQ(BoardPixel(board, 88, 55), Blend565(kGreen, 0, 102));
  EXPECT_EQ(BoardPixel(board, 114, 57), Blend565(kGreen, 0, 102));
  // Column 85 belongs to source column 0, whose index 0 is transparent here. The other three
  // points lie just past the right edge (85 + 30), below the bottom (57.5) and above the top
  // (42.5).
  for (const auto& [x, y] : {std::pair{85, 50}, {115, 50}, {100, 58}, {100, 41}}) {
    EXPECT_EQ(BoardPixel(board, x, y), 0) << x << " " << y;
  }

  // Each sheet keeps one half.
  const TLcfgPictureItem& picture = Picture(1);
  // The source rows split at half the height: row 4 is the last upper one and row 5 the first
  // lower one. Each sheet fills the other half with index 0, which is transparent when drawn.
  EXPECT_EQ(picture.UpperSheet.GetScanLine(4)[5], 1);
  EXPECT_EQ(picture.UpperSheet.GetScanLine(5)[5], 0);
  EXPECT_EQ(picture.LowerSheet.GetScanLine(4)[5], 0);
  EXPECT_EQ(picture.LowerSheet.GetScanLine(5)[5], 2);
}

TEST_F(PictureTest, RotationAndRippleAtFixedAngles) {
  TLumenBoard& board = driver_.Board();
  // A quarter turn clockwise about the centre: the upper (red) half to the right, column 0 on top.
  TLcfgPictureItem& picture = ShowHalves(1, 100, false, 0, 0, kPictureRotation, 0);
  // 64 is a quarter of 256, and the 40 whole turns added to it must make no difference. Turned,
  // the picture covers columns 95 to 104 and rows 40 to 59.
  picture.EffectAngle = 64 + 256 * 40;
  Drawn(picture);
  EXPECT_EQ(BoardPixel(board, 103, 45), kRed);
  EXPECT_EQ(BoardPixel(board, 98, 45), kGreen);
  EXPECT_EQ(BoardPixel(board, 103, 40), kBlue);
  EXPECT_EQ(BoardPixel(board, 91, 45), 0);
  EXPECT_EQ(BoardPixel(board, 100, 61), 0);
  // Effect 0 with an angle left over is turned too.
  picture.Effect = kPictureNoEffect;
  // A rotation that has been switched off depends on this: its effect is already none while it
  // finishes its last turn.
  Drawn(picture);
  EXPECT_EQ(BoardPixel(board, 103, 45), kRed);

  // A ripple of strength 2 (amplitude 8) at phase 64: the first row moves 8 pixels right.
  picture.Show("Halves", 100, 50, false, 100, 0, 0, false, 100, 100, 100, 100, kPictureRipple, 2);
  picture.RipplePhase = 64 + 256;  // its low byte is the phase
  Drawn(picture);
  // Unmoved, row 45 spans columns 90 to 109. A phase of 64 is a quarter wave, where the sine
  // peaks, so the full 8 pixels apply and the row spans 98 to 117.
  EXPECT_EQ(BoardPixel(board, 97, 45), 0);
  EXPECT_EQ(BoardPixel(board, 98, 45), kBlue);
  EXPECT_EQ(BoardPixel(board, 117, 45), kRed);
  EXPECT_EQ(BoardPixel(board, 118, 45), 0);

  // Any other effect draws nothing.
  picture.Effect = 3;
  Drawn(picture);
  EXPECT_EQ(BoardPixel(board, 100, 47), 0);
}

TEST_F(PictureTest, ThePicturesToneAddsToTheScreensToneAndFlash) {
  TLumenBoard& board = driver_.Board();
  TLcfgScreen& screen = driver_.Screen();
  TLcfgPictureItem& picture = Picture(2);
  // Tones count from 100 and their offsets add up: 150 and 150 make +100, the full channel, while
  // 40 and 50 make -110, which is held at none.
  const struct {
    const char* name;
    int32_t pictureRed, screenRed;
    int32_t flashRed, flashGreen, flashStrength;
    uint16_t color;
  } cases[] = {
      {"neutral", 100, 100, 0, 0, 0, static_cast<uint16_t>(16 << 11 | 32 << 5 | 16)},
      {"150 + 150: full red", 150, 150, 0, 0, 0, static_cast<uint16_t>(31 << 11 | 32 << 5 | 16)},
      {"40 + 50: no red", 40, 50, 0, 0, 0, static_cast<uint16_t>(0 << 11 | 32 << 5 | 16)},
      {"green flash 32", 100, 100, 0, 31, 32, static_cast<uint16_t>(0 << 11 | 62 << 5 | 0)},
      {"held flash colour and level", 100, 100, 99, -5, 50, static_cast<uint16_t>(31 << 11 | 0 << 5 | 0)},
  };
  for (const auto& c : cases) {
    picture.Show("Gray", 50, 50, false, 100, 0, 0, false, c.pictureRed, 100, 100, 100, 0, 0);
    screen.StartTone(c.screenRed, 100, 100, 100, 0);
    // The colour parts are held to 0..31 and the strength to 0..32, so 99, -5 and 50 act as 31, 0
    // and 32. At 32 the flash replaces the picture's colour; green 31 becomes 62 in the six-bit
    // channel.
    screen.StartFlash(c.flashRed, c.flashGreen, 0, c.flashStrength, 10, 0);
    Drawn(picture);
    EXPECT_EQ(BoardPixel(board, 50, 50), c.color) << c.name;
    EXPECT_EQ(picture.UpperSheet.ColorControl1.ToneRed, c.pictureRed) << c.name;
    // The picture's own tone goes into the first control and the screen's tone and flash into the
    // second, so the first must carry no flash.
    EXPECT_EQ(picture.UpperSheet.ColorControl1.FlashLevel, 0) << c.name;
    EXPECT_EQ(picture.UpperSheet.ColorControl2.ToneRed, c.screenRed) << c.name;
    EXPECT_LE(picture.UpperSheet.ColorControl2.FlashLevel, 32) << c.name;
    EXPECT_GE(picture.UpperSheet.ColorControl2.FlashGreen, 0) << c.name;
  }
}

// ---- the 50 pictures

TEST_F(PictureTest, FiftyPicturesNumbersOutsideAreNoneAndErasedOnesDrawNothing) {
  TLcfgPicture& pictures = driver_.Pictures();
  EXPECT_EQ(pictures.Count(), 50);
  for (const int32_t n : {0, -1, 51, INT32_MIN}) EXPECT_EQ(pictures.GetPicture(n), nullptr) << n;
  EXPECT_EQ(pictures.GetPicture(50)->ID, 50);

  TLcfgPictureItem& first = ShowHalves(1);
  // Number 50 is the last valid one; together with 1 it covers both ends of the range.
  ShowHalves(50, 100, false, 0, 0, kPictureRotation, 3);
  EXPECT_EQ(ShownCount(pictures), 2);
  first.Erase();
  EXPECT_FALSE(first.IsShown());
  EXPECT_TRUE(first.FileName.empty());
  // Updating and drawing an erased picture must be harmless, because neither call is guarded here.
  first.Update();
  EXPECT_EQ(BoardPixel(Drawn(first), 100, 50), 0);
  pictures.EraseAll();
  EXPECT_EQ(ShownCount(pictures), 0);
  driver_.Board().Clear();
  pictures.Draw();
  EXPECT_EQ(BoardPixel(driver_.Board(), 100, 50), 0);

  // A picture that cannot be had raises and leaves the picture erased.
  EXPECT_ANY_THROW(first.Show("Nowhere", 1, 2, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0));
  EXPECT_FALSE(first.IsShown());
  EXPECT_TRUE(first.FileName.empty());

  // Higher numbers are drawn over lower ones.
  ShowHalves(4);
  // 128 is half of 256. Both pictures lie at the same place, so at (95, 46) number 4 shows its red
  // upper half and number 9 its green lower half; green proves that 9 came last.
  ShowHalves(9, 100, false, 0, 0, kPictureRotation, 0).EffectAngle = 128;  // upside down
  driver_.Board().Clear();
  pictures.Draw();
  EXPECT_EQ(BoardPixel(driver_.Board(), 95, 46), kGreen);
}

TEST_F(PictureTest, PicturesThatScrollWithTheMapKeepTheirPlaceOnIt) {
  TLcfgPicture& pictures = driver_.Pictures();
  TLcfgPictureItem& follows = Picture(1);
  follows.Show("Halves", 100, 50, true, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  TLcfgPictureItem& stays = ShowHalves(2);
  // Map scroll is counted in sixteenths of a pixel: 160 moves the picture 10 pixels left, and 8
  // moves it half a pixel up.
  pictures.ScrollRight(160);
  pictures.ScrollDown(8);
  EXPECT_EQ(follows.X, 90);
  EXPECT_EQ(follows.TargetX, 90);
  // Start, current and target position shift together; otherwise a glide under way would change
  // its path when the map scrolls.
  EXPECT_EQ(follows.StartX, 90);
  EXPECT_EQ(follows.Y, 49.5);
  EXPECT_EQ(follows.TargetY, 49.5);
  EXPECT_EQ(stays.X, 100);
  pictures.ScrollLeft(320);
  // INT32_MIN / 16 is -134217728. The result must come from real arithmetic, because negating
  // INT32_MIN overflows a 32-bit integer.
  pictures.ScrollUp(INT32_MIN);
  EXPECT_EQ(follows.X, 110);
  EXPECT_EQ(follows.Y, 49.5 - 134217728.0);
  EXPECT_EQ(stays.Y, 50);

  // A move during a glide keeps the glide's remaining offset in its target.
  follows.Show("Halves", 0, 0, true, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  follows.Move(100, 0, 10, 100, 0, 0, 100, 100, 100, 100, 0, 0);
  for (int i = 0; i < 5; ++i) follows.Update();
  pictures.ScrollRight(160);
  follows.Move(200, 0, 10, 100, 0, 0, 100, 100, 100, 100, 0, 0);
  // After 5 of 10 frames the picture is at 50 with target 100; the scroll makes that 40 and 90.
  // The 50 pixels still open are added to the new position, 200 + 50 = 250.
  EXPECT_EQ(follows.StartX, 40);
  EXPECT_EQ(follows.TargetX, 250);
}

// ---- the save chunk

TEST_F(PictureTest, WhatIsSavedLoadsIntoFreshPicturesThatSaveTheSameBytes) {
  TLcfgPicture& pictures = driver_.Pictures();
  ShowHalves(1, 150, true, 30, 60, kPictureRotation, 5);
  ShowHalves(7, 100, false, 0, 0, kPictureRipple, 3).Move(10, 20, 30, 80, 10, 10, 50, 60, 70, 80, kPictureRipple, 1);
  Picture(50).Show("Gray", -4, 9, true, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  // Five frames leave pictures in the middle of their effects, and picture 7 with 30 - 5 = 25 move
  // frames, so running state is saved too and not just fresh values.
  driver_.RunFrames(5);
  const std::vector<uint8_t> bytes = test::Saved(pictures);

  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
  TLcfgPicture& loaded = *fresh.LcfgPicture;
  test::Load(loaded, bytes);
  // Comparing the saved bytes also covers stored values that have no check of their own below.
  EXPECT_EQ(test::Saved(loaded), bytes);
  EXPECT_EQ(ShownCount(loaded), 3);
  EXPECT_EQ(loaded.GetPicture(1)->LowerSheet.GetScanLine(2)[3], 0) << "the halves are split again";
  EXPECT_EQ(loaded.GetPicture(7)->MoveFrames, 25);
  EXPECT_EQ(loaded.GetPicture(7)->X, Picture(7).X);

  // Cut anywhere, the body fails as a read error and leaves pictures 1..50, erased.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_THROW(test::Load(loaded, part), EReadError) << "cut at " << cut << " of " << bytes.size();
    ASSERT_EQ(loaded.Count(), 50);
    EXPECT_EQ(ShownCount(loaded), 0);
  }
}

TEST_F(PictureTest, ALoadTakesItsPicturesAndSkipsNumbersOutside) {
  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);
  TLcfgPicture& loaded = *fresh.LcfgPicture;
  TLcfgPictureItem& shown = ShowHalves(3, 100, false, 0, 0, kPictureRipple, 2);
  ShowHalves(20);
  // All fifty are shown beforehand, so a picture that the stored list lacks ends up erased only if
  // the load erases it.
  for (int32_t n = 1; n <= 50; ++n) {
    fresh.LcfgPicture->GetPicture(n)->Show("Gray", 1, 1, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  }

  // Three stored pictures leave the others erased; numbers outside 1..50 are read and skipped.
  test::Load(loaded, PictureList({{0, &shown}, {3, &shown}, {51, &shown}, {20, &Picture(20)}, {4000, &shown},
                                    {50, &Picture(50)}}));
  EXPECT_EQ(loaded.Count(), 50);
  // Numbers 3, 20 and 50 are within range, but picture 50 was never shown before it was stored,
  // which leaves two.
  EXPECT_EQ(ShownCount(loaded), 2);
  EXPECT_EQ(loaded.GetPicture(3)->Effect, kPictureRipple);
  EXPECT_TRUE(loaded.GetPicture(20)->IsShown());
  EXPECT_FALSE(loaded.GetPicture(1)->IsShown());

  // A picture that cannot be had fails the load, which leaves pictures 1..50, erased.
  TLcfgPictureItem& missing = Picture(5);
  // The name is written straight into the field, because Show would already raise for a file that
  // does not exist.
  missing.FileName = "Nowhere";
  EXPECT_ANY_THROW(test::Load(loaded, PictureList({{3, &shown}, {5, &missing}})));
  EXPECT_EQ(loaded.Count(), 50);
  EXPECT_EQ(ShownCount(loaded), 0);

  // A count larger than the body can hold is a read error at once.
  EXPECT_THROW(test::Load(loaded, {0x7F, 1, 0}), EReadError);
}

TEST_F(PictureTest, LoadedRealsThatAreNotFiniteTakeTheirInitialValues) {
  // Each row plants one value in one chunk and names the field it lands in, with that field's
  // initial value. The last row shows the limit of the rule: 1e300 is finite, so it is kept.
  const struct {
    int32_t chunk;
    double value;
    double TLcfgPictureItem::*field;
    double expected;
  } cases[] = {
      {4, kNaN, &TLcfgPictureItem::X, 0},
      {7, kInf, &TLcfgPictureItem::Magnification, 100},
      {11, -kInf, &TLcfgPictureItem::Red, 100},
      {14, kNaN, &TLcfgPictureItem::Saturation, 100},
      {16, kNaN, &TLcfgPictureItem::EffectStrength, 0},
      {18, kInf, &TLcfgPictureItem::LowerTransparency, 0},
      {52, -kInf, &TLcfgPictureItem::EffectAngle, 0},
      {52, 1e300, &TLcfgPictureItem::EffectAngle, 1e300},
  };
  for (const auto& c : cases) {
    TLcfgPictureItem& picture = Picture(6);
    const std::vector<uint8_t> value = test::DoubleBody(c.value);
    test::Load(picture, test::ChunkList({{1, {'G', 'r', 'a', 'y'}}, {15, test::IntBody(1)}, {c.chunk, value}}));
    EXPECT_EQ(picture.*c.field, c.expected) << c.chunk;
    EXPECT_TRUE(picture.IsShown()) << "the image comes with the load";
    // One update and one draw run with every value, including an angle far beyond the range of any
    // integer type.
    picture.Update();
    picture.Draw();
  }
}

// ---- many frames

// Every frame's board CRC over 600 frames of the blowing weather and 50 moving pictures.
std::vector<uint32_t> WeatherAndPictureFrames(uint32_t seed) {
  TMapFrameDriver driver;
  test::DrawMap(driver.Game, 1, {"."}, 30, 20);
  driver.Game.AddFile("Picture/Spot.png", IndexedPng(24, 16, [](int32_t x, int32_t y) {
                        return static_cast<uint8_t>((x + y) % 4);
                      }));
  driver.Game.Write();
  // The seed is set before Load and Enter, so whatever they might draw comes from the same
  // sequence in every run.
  driver.Fake.Seeded.Seed = seed;
  driver.Load();
  driver.Enter(1, 15, 10);
  driver.Screen().SetWeather(kWeatherBlowing, 2);
  driver.Screen().StartTone(120, 90, 110, 80, 200);
  for (int32_t frame = 0; frame < 600; ++frame) {
    // New moves are given at frames 0, 100 and so on up to 500. They last 60 + n frames, so
    // pictures above 40 are still gliding when the next one arrives.
    if (frame % 100 == 0) {
      for (int32_t n = 1; n <= 50; ++n) {
        const int32_t effect = n % 3;
        TLcfgPictureItem& picture = *driver.Pictures().GetPicture(n);
        if (frame == 0) {
          picture.Show("Spot", n * 6, n * 4, n % 2 == 0, 100, n % 40, 0, n % 5 == 0, 100, 100, 100, 100, effect,
                       effect == 1 ? 4 : 3);
        }
        // These draws share one generator with the rest of the game, so one draw more or less
        // anywhere shifts all later frames.
        const int32_t r = driver.Fake.Seeded.Random(320);
        picture.Move(r, (r * 7) % 240, 60 + n, 50 + n * 3, n % 60, 30, 60 + n, 140 - n, 100, 90, effect, n % 7);
      }
    }
    // The scroll of 320 sixteenths is 20 pixels; it moves the even-numbered pictures, which were
    // shown as scrolling with the map.
    if (frame == 300) driver.Map().ScrollRight(16 * 20);
    driver.RunFrame();
    driver.Draw();
    driver.Fake.Draw.Present();
  }
  return driver.Fake.Window.Crcs;
}

TEST(ScreenFrames, WeatherAndFiftyMovingPicturesDrawTheSameFramesFromOneSeed) {
  const std::vector<uint32_t> first = WeatherAndPictureFrames(7);
  const std::vector<uint32_t> second = WeatherAndPictureFrames(7);
  // One checksum is recorded per presented frame. The size is asserted first because frames 10 and
  // 11 are indexed below.
  ASSERT_EQ(first.size(), 600u);
  EXPECT_EQ(first, second);
  EXPECT_NE(first[10], first[11]) << "the frames change";
  EXPECT_NE(WeatherAndPictureFrames(8), first) << "another seed, other particles";
}

}  // namespace
}  // namespace kestrel
