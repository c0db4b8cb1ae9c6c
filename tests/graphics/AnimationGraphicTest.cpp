/*
 * Checks how an animation's timings become per-frame flash and shake arrays, and how its cell
 * sheets are loaded, mirrored, drawn and matched with sounds. The first tests call BuildTimings on
 * an animation built in memory, with no files. The fixture tests write small sheets and waves to a
 * game folder, let SetAnimation load them, then compare a 320 x 240 board pixel by pixel with the
 * loaded sheet. Timings carry 1-based frame numbers, while the arrays and the drawing and sound
 * calls count frames from 0. Timings and graphic names have to be set before SetAnimation, since
 * the graphic is built from them there.
 */
#include <gtest/gtest.h>

#include "database/RuntimeData.h"
#include "graphics/GR_Animation.h"
#include "sound/Cantor.h"
#include "sound/SoundSlots.h"
#include "tests/graphics/ImageTools.h"
#include "tests/graphics/ResourceFixtures.h"
#include "tests/support/GameFolderFixture.h"
#include "tests/support/OfflineCantor.h"

namespace kestrel {
namespace {

using test::Blend565;
using test::BoardPixel;
using test::Color565;

// Red 3, green 6, blue 3 in 5-6-5 bits: a dark grey, so a pixel wrongly drawn black still differs
// from the background.
constexpr uint16_t kBack = 0x18C3;

// Green and blue are fixed at 2 and 3, so a test that passes red 7 can expect the whole colour {7,
// 2, 3}. The returned reference lets a caller add more to the new entry, such as a sound name.
TLcfAnimationTimingItem& AddTiming(TLcfAnimationItem& animation, int32_t frame, uint8_t scope, int32_t red,
                                   int32_t strength, int32_t shake) {
  TLcfAnimationTimingItem& timing = *animation.Timings.AddNext();
  timing.Frame = frame;
  timing.FlashScope = scope;
  timing.FlashRed = red;
  timing.FlashGreen = 2;
  timing.FlashBlue = 3;
  timing.FlashStrength = strength;
  timing.Field8 = shake;
  return timing;
}

// Ids run from 1, whereas Frames.Items counts from 0: the frame created as 1 is Items(0).
void AddFrames(TLcfAnimationItem& animation, int32_t frames) {
  for (int32_t i = 1; i <= frames; ++i) animation.Frames.GetOrCreate(i);
}

std::vector<int32_t> Levels(const std::vector<TAnimationFlash>& flashes) {
  std::vector<int32_t> levels;
  for (const auto& f : flashes) levels.push_back(f.Level);
  return levels;
}

// A timing of frame f and strength s fills entries f - 1 to f + 4 with 7/6, 6/6, 5/6, 4/6, 3/6 and
// 2/6 of s, rounded down and held to 31. Strength 12 gives 14, 12, 10, 8, 6, 4; strength 31 gives
// 36, held to 31, then 31, 25, 20, 15, 10. Scope 1 goes to the target array and scope 2 to the
// screen array.
TEST(AnimationGraphic, TimingsSpreadOverSixFramesAndTheLaterWins) {
  TLcfAnimationItem animation;
  AddFrames(animation, 5);  // 15 entries
  AddTiming(animation, 1, 1, 7, 31, 4);
  AddTiming(animation, 3, 2, 10, 12, 0);
  AddTiming(animation, 5, 2, 20, 12, 9);  // overlaps the one before on frames 4-7
  AddTiming(animation, 14, 1, 1, 6, 2);   // at the end of the arrays
  AddTiming(animation, 20, 1, 1, 31, 5);  // past them
  TLcfAnimationGraphic graphic;
  graphic.Animation = &animation;
  graphic.BuildTimings(false);
  // Five frames give 15 entries here and three give 13 in the mirror test: ten more than the
  // frames, which leaves room for flashes that outlast the last frame.
  ASSERT_EQ(graphic.TargetFlash.size(), 15u);
  EXPECT_EQ(Levels(graphic.TargetFlash), (std::vector<int32_t>{31, 31, 25, 20, 15, 10, 0, 0, 0, 0, 0, 0, 0, 7, 6}));
  EXPECT_EQ(graphic.GetTargetFlash(1), (TAnimationFlash{7, 2, 3, 31}));
  // Screen: 14, 12, 10, 8 from frame 3 on frames 2-5, overwritten by 14, 12, ... from frame 5 on 4-9.
  EXPECT_EQ(Levels(graphic.ScreenFlash), (std::vector<int32_t>{0, 0, 14, 12, 14, 12, 10, 8, 6, 4, 0, 0, 0, 0, 0}));
  // The colour changes hands along with the level: entry 3 still belongs to the timing of frame 3,
  // entry 4 to that of frame 5.
  EXPECT_EQ(graphic.GetScreenFlash(3).Red, 10);
  EXPECT_EQ(graphic.GetScreenFlash(4).Red, 20);
  // Shake is not faded but repeated over the six entries, whatever the scope. A shake of 0
  // overwrites too: the timing of frame 3 clears entries 2-5, which the first timing had set to 4.
  EXPECT_EQ(graphic.Shake, (std::vector<int16_t>{4, 4, 0, 0, 9, 9, 9, 9, 9, 9, 0, 0, 0, 2, 2}));

  // Outside the arrays: no flash, no shake.
  for (const int frame : {-1, 15, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(graphic.GetTargetFlash(frame), TAnimationFlash{}) << frame;
    EXPECT_EQ(graphic.GetScreenFlash(frame), TAnimationFlash{}) << frame;
    EXPECT_EQ(graphic.GetShake(frame), 0) << frame;
  }

  // With true the arrays keep their 15 entries but hold no flash and no shake, so lookups by frame
  // work as before.
  graphic.BuildTimings(true);
  EXPECT_EQ(Levels(graphic.TargetFlash), std::vector<int32_t>(15, 0));
  EXPECT_EQ(graphic.Shake, std::vector<int16_t>(15, 0));
}

// The six entries are counted from the timing's own start even when that lies before the array.
// Frame -3 starts at entry -4, so entries 0 and 1 get the last two shares, 3/6 and 2/6 of 30: 15
// and 10. Strength 99 is held to 31 before the fade; otherwise entry 2 would be 82, held to 31,
// not 25.
TEST(AnimationGraphic, TimingsAtFrameZeroOrBelowAndOutOfRangeStrengths) {
  const struct {
    int32_t frame, strength;
    std::vector<int32_t> levels;  // entries 0-5
  } cases[] = {
      {0, 30, {30, 25, 20, 15, 10, 0}},  // 6/6 ... 2/6 on entries 0-4; entry -1 is not written
      {-3, 30, {15, 10, 0, 0, 0, 0}},      {-9, 30, {0, 0, 0, 0, 0, 0}},
      {INT32_MIN, 30, {0, 0, 0, 0, 0, 0}}, {1, 99, {31, 31, 25, 20, 15, 10}},  // held to 31
      {1, -40, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TLcfAnimationItem animation;
    AddFrames(animation, 2);
    AddTiming(animation, c.frame, 1, 0, c.strength, 3);
    TLcfAnimationGraphic graphic;
    graphic.Animation = &animation;
    graphic.BuildTimings(false);
    std::vector<int32_t> levels = Levels(graphic.TargetFlash);
    // Two frames give more than six entries; the cut leaves those the table lists.
    levels.resize(6);
    EXPECT_EQ(levels, c.levels) << c.frame << " " << c.strength;
  }
}

// The length is the frame of the last timing in list order, not the highest frame: after 30 and
// then 7 it is 7. It is 0 without an animation or timings, and 30 is held to 20.
TEST(AnimationGraphic, TimingLength) {
  TLcfAnimationItem animation;
  AddFrames(animation, 3);
  TLcfAnimationGraphic graphic;
  EXPECT_EQ(graphic.GetTimingLength(), 0);  // no animation
  graphic.Animation = &animation;
  EXPECT_EQ(graphic.GetTimingLength(), 0);
  AddTiming(animation, 30, 0, 0, 0, 0);
  EXPECT_EQ(graphic.GetTimingLength(), 20);
  AddTiming(animation, 7, 0, 0, 0, 0);  // the last in the list counts
  EXPECT_EQ(graphic.GetTimingLength(), 7);
}

// A minimal 8-bit mono wave file.
std::vector<uint8_t> WaveBytes() {
  std::vector<uint8_t> out;
  auto put = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  // Wave headers store their numbers with the low byte first, whatever the machine's own byte
  // order.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  put("RIFF");
  // The size of all that follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header and the 800 samples.
  put32(36 + 800);
  put("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  // Bytes per second: 8000 samples of one channel at one byte each. It has to agree with the rate
  // above and the block size below.
  put32(8000);
  put16(1);
  put16(8);
  put("data");
  put32(800);
  for (int i = 0; i < 800; ++i) out.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
  return out;
}

// The constructor fills the animation but does not hand it to the graphic, so each test can add
// timings or change cells before it calls SetAnimation.
class AnimationGraphicFiles : public test::GameFolderTest {
 protected:
  AnimationGraphicFiles() {
    // Cell k's pixel (x, y) holds k, x and y in its index; a few are 0.
    game_.WriteFile("Battle/Sparks.png", test::PngBytes(test::IndexedBitmap(480, 480, [](int32_t x, int32_t y) {
                      const int cell = (x / 96) + 5 * (y / 96);
                      // Index 0 is the transparent one, and the formula below yields 1 to 254, so
                      // these pixels are the sheet's holes, through which the background must
                      // show.
                      if ((x + 2 * y) % 17 == 0) return uint8_t{0};
                      return static_cast<uint8_t>(1 + (cell * 31 + (x % 96) * 3 + (y % 96) * 7) % 254);
                    })));
    // The same five by five grid with cells of 128 pixels, under the same name in another folder,
    // so the sheet's width tells which of the two was loaded.
    game_.WriteFile("Battle2/Sparks.png", test::PngBytes(test::IndexedBitmap(640, 640, [](int32_t x, int32_t y) {
                      return static_cast<uint8_t>(1 + (x + y) % 100);
                    })));
    game_.WriteFile("Sound/Hit.wav", WaveBytes());
    game_.WriteFile("Sound/Boom.wav", WaveBytes());
    animation.Graphic = "Sparks";
    // Around an origin of (150, 100) the two cells centre on (160, 95) and (50, 130). They cover
    // columns 112-207 and 2-97, so neither hides the other and each can be compared whole.
    for (int32_t f = 1; f <= 3; ++f) {
      TLcfAnimationCell& cells = animation.Frames.GetOrCreate(f)->Cells;
      TLcfAnimationCellItem& a = *cells.AddNext();
      a.Pattern = 7;
      a.X = 10;
      a.Y = -5;
      TLcfAnimationCellItem& b = *cells.AddNext();
      b.Pattern = 13;
      b.X = -100;
      b.Y = 30;
    }
    board.SetSize(320, 240);
    test::FillBoard(board, kBack);
  }

  // The board's 96 x 96 pixels centred on (x, y) are cell k of the sheet at this opacity.
  ::testing::AssertionResult ShowsCell(int x, int y, const TLumenSheet& sheet, int k, int opacity = 255) {
    // The sheet has five cells a row, so cell 7 starts at column 192, row 96. Holes and partial
    // opacity are reckoned against kBack, so the board must hold kBack under the cell before it is
    // drawn.
    for (int j = 0; j < 96; ++j) {
      for (int i = 0; i < 96; ++i) {
        const uint8_t index = sheet.GetScanLine(96 * (k / 5) + j)[96 * (k % 5) + i];
        const uint16_t want = index == 0       ? kBack
                              : opacity >= 255 ? sheet.Palette16[index]
                                               : Blend565(sheet.Palette16[index], kBack, opacity);
        if (BoardPixel(board, x - 48 + i, y - 48 + j) != want) {
          return ::testing::AssertionFailure() << "at (" << i << ", " << j << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  bool BoardUntouched() {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (BoardPixel(board, x, y) != kBack) return false;
      }
    }
    return true;
  }

  TLcfAnimationItem animation;
  TLcfAnimationGraphic graphic;
  TLumenBoard board;
};

TEST_F(AnimationGraphicFiles, MirrorSheetHoldsEveryCellMirroredInItsPlace) {
  graphic.SetAnimation(&animation, false, false);
  EXPECT_EQ(graphic.GraphicName, "Sparks");
  ASSERT_EQ(graphic.Sheet.Width(), 480);
  ASSERT_EQ(graphic.MirrorSheet.Height(), 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 480; ++x) {
      // Mirroring happens within each cell, not across the sheet, so pattern numbers stay valid:
      // column 100 is the fifth of cell 1 and must match column 187, the fifth from that cell's
      // right edge.
      const int cellLeft = x / 96 * 96;
      ASSERT_EQ(graphic.MirrorSheet.GetScanLine(y)[x], graphic.Sheet.GetScanLine(y)[cellLeft + 95 - (x - cellLeft)])
          << x << ", " << y;
    }
  }
  EXPECT_EQ(graphic.MirrorSheet.Palette16, graphic.Sheet.Palette16);
  EXPECT_EQ(graphic.TargetFlash.size(), 13u);

  // Large cells come from "Battle2", five cells of 128 a side.
  animation.Field3 = 1;
  // The animation and the graphic name are unchanged here; Field3 alone must bring in the other
  // sheet.
  graphic.SetAnimation(&animation, false, false);
  EXPECT_EQ(graphic.CellSize(), 128);
  EXPECT_EQ(graphic.Sheet.Width(), 640);
  EXPECT_EQ(graphic.Sheet.GetScanLine(0)[200], 1 + 200 % 100);
  // Column 127 is the right edge of the first large cell, so it holds the source's column 0, index
  // 1.
  EXPECT_EQ(graphic.MirrorSheet.GetScanLine(0)[127], 1);

  graphic.Clear();
  EXPECT_EQ(graphic.GraphicName, "");
  EXPECT_FALSE(graphic.Mirrored);
  EXPECT_TRUE(graphic.Sheet.IsRectTransparent(graphic.Sheet.GetBounds()));
  EXPECT_TRUE(graphic.MirrorSheet.IsRectTransparent(graphic.MirrorSheet.GetBounds()));

  animation.Graphic = "Missing";
  // The failed load must leave the name empty, not report a sheet that was not loaded.
  EXPECT_THROW(graphic.SetAnimation(&animation, false, false), EFOpenError);
  EXPECT_EQ(graphic.GraphicName, "");
}

TEST_F(AnimationGraphicFiles, CellsDrawAtTheirOffsetsAndMirroredOnlyAcross) {
  graphic.SetAnimation(&animation, false, false);
  graphic.DrawCells(board, 150, 100, 0);
  EXPECT_TRUE(ShowsCell(160, 95, graphic.Sheet, 7));
  EXPECT_TRUE(ShowsCell(50, 130, graphic.Sheet, 13));

  test::FillBoard(board, kBack);
  graphic.SetAnimation(&animation, true, false);
  EXPECT_TRUE(graphic.Mirrored);
  // The offset is mirrored along with the picture: X 10 puts the centre at 150 - 10 = 140, while Y
  // -5 still gives 95.
  graphic.DrawCell(board, 150, 100, 0, 0, true);
  EXPECT_TRUE(ShowsCell(140, 95, graphic.MirrorSheet, 7));

  // Nothing for frames outside the animation, cells outside the frame, patterns outside the grid.
  test::FillBoard(board, kBack);
  graphic.DrawCells(board, 150, 100, -1);
  // Three frames are numbered 0 to 2, so 3 is the first one past the end; likewise cell 2 below,
  // as each frame has cells 0 and 1.
  graphic.DrawCells(board, 150, 100, 3);
  graphic.DrawCell(board, 150, 100, 0, 2, true);
  graphic.DrawCell(board, 150, 100, 0, -1, true);
  animation.Frames.Items(1)->Cells.Items(0)->Pattern = 25;
  animation.Frames.Items(1)->Cells.Items(1)->Pattern = -1;
  graphic.DrawCells(board, 150, 100, 1);
  EXPECT_TRUE(BoardUntouched());

  // Invisible cells are left out of a frame.
  animation.Frames.Items(2)->Cells.Items(0)->Visible = 0;
  graphic.Mirrored = false;
  graphic.DrawCells(board, 150, 100, 2);
  // The centre of cell 7 has index 190, not a hole, so background here shows that the cell was
  // skipped.
  EXPECT_EQ(BoardPixel(board, 160, 95), kBack);
  EXPECT_TRUE(ShowsCell(50, 130, graphic.Sheet, 13));
}

TEST_F(AnimationGraphicFiles, ToneTransparencyZoomAndFlashes) {
  AddTiming(animation, 1, 2, 31, 31, 0);  // a red screen flash on frames 0-5
  graphic.SetAnimation(&animation, false, false);
  TLcfAnimationCellItem& cell = *animation.Frames.Items(0)->Cells.Items(0);

  cell.Field10 = 100;  // transparency 100: opacity 0
  graphic.DrawCell(board, 150, 100, 0, 0, true);
  EXPECT_EQ(graphic.Sheet.Opacity, 0);
  EXPECT_TRUE(BoardUntouched());

  cell.Field10 = 50;
  // The last argument turns the screen flash on. It is off here because the flash would recolour
  // the pixels compared below. Opacity is 255 x (100 - 50) / 100, rounded down to 127.
  graphic.DrawCell(board, 150, 100, 0, 0, false);
  EXPECT_EQ(graphic.Sheet.Opacity, 127);
  EXPECT_TRUE(ShowsCell(160, 95, graphic.Sheet, 7, 127));

  // The cell's tone and the tint go on the second control, the screen flash on the first.
  cell.Field10 = 0;
  cell.Field6 = 0;
  cell.Field7 = 150;
  cell.Field8 = 100;
  cell.Field9 = 40;
  graphic.DrawCellTinted(board, 150, 100, 0, 0, true, TAnimationFlash{1, 2, 3, 4});
  // A reference, not a copy: the check after the next draw reads the control's new state through
  // it and so shows that the tint does not linger.
  const TLumenColorControl& tone = graphic.Sheet.ColorControl2;
  EXPECT_EQ((std::vector<int32_t>{tone.ToneRed, tone.ToneGreen, tone.ToneBlue, tone.Saturation, tone.FlashRed,
                                  tone.FlashGreen, tone.FlashBlue, tone.FlashLevel}),
            (std::vector<int32_t>{0, 150, 100, 40, 1, 2, 3, 4}));
  EXPECT_EQ(graphic.Sheet.ColorControl1.FlashLevel, 31);
  EXPECT_EQ(graphic.Sheet.ColorControl1.FlashRed, 31);
  graphic.DrawCell(board, 150, 100, 0, 0, false);
  EXPECT_EQ(graphic.Sheet.ColorControl1.FlashLevel, 0);
  EXPECT_EQ(tone.FlashLevel, 0);
  // Entry 2 held 25, the 5/6 share of 31, until this cut, so a level of 0 below comes from the
  // range check.
  graphic.ScreenFlash.resize(1);  // frame 2 is beyond the arrays now: no flash
  graphic.DrawCell(board, 150, 100, 2, 0, true);
  EXPECT_EQ(graphic.Sheet.ColorControl1.FlashLevel, 0);

  // Zoom 200 doubles the cell about its centre.
  cell.Field6 = cell.Field7 = cell.Field8 = cell.Field9 = 100;
  cell.Zoom = 200;
  test::FillBoard(board, kBack);
  // The doubled cell is 192 pixels a side around (160, 115), so it starts at (64, 19). With the
  // origin at y 100, as before, its top row would fall off the board.
  graphic.DrawCell(board, 150, 120, 0, 0, false);
  for (const auto& [i, j] : {std::pair{0, 0}, {191, 191}, {37, 150}, {100, 3}}) {
    // Each sheet pixel covers two by two on the board, hence the halves: board offset (37, 150)
    // shows pixel (18, 75) of cell 7.
    const uint8_t index = graphic.Sheet.GetScanLine(96 + j / 2)[192 + i / 2];
    EXPECT_EQ(BoardPixel(board, 64 + i, 19 + j), index == 0 ? kBack : graphic.Sheet.Palette16[index]) << i << ", " << j;
  }
  EXPECT_EQ(BoardPixel(board, 63, 115), kBack);
  EXPECT_EQ(BoardPixel(board, 160, 18), kBack);
}

TEST_F(AnimationGraphicFiles, TimingSoundsOfTheNextFrameThroughTheSoundInterface) {
  // Declared first so that it outlives every sound call in the test; the player used below is
  // reached through CantorFacade.
  const test::TOfflineCantor sound;
  ASSERT_NE(CantorFacade, nullptr);
  ASSERT_EQ(CantorInitWave(), -1);

  AddTiming(animation, 3, 0, 0, 0, 0).Sound.Name = "Hit";
  // This name stands for no sound: it must not take up a buffer, so buffer 1 stays empty until
  // Boom.
  AddTiming(animation, 3, 0, 0, 0, 0).Sound.Name = "(OFF)";
  AddTiming(animation, 4, 0, 0, 0, 0).Sound.Name = "Boom";
  graphic.SetAnimation(&animation, false, false);
  const std::string hit = FindGameFile("Hit", "Sound", SoundExtensions);
  const std::string boom = FindGameFile("Boom", "Sound", SoundExtensions);
  TWavePlayer& player = *CantorFacade->WavePlayer();

  // The call looks one frame ahead in 0-based counting: 1 asks for timings of frame 2, and there
  // are none.
  graphic.PlayTimingSounds(1);
  EXPECT_EQ(player.GetBuffer(0)->FileName(), "");
  graphic.PlayTimingSounds(2);  // timings of frame 3
  EXPECT_EQ(player.GetBuffer(0)->FileName(), ExpandFileName(hit));
  EXPECT_EQ(player.GetBuffer(1)->FileName(), "");
  graphic.PlayTimingSounds(3);
  EXPECT_EQ(player.GetBuffer(1)->FileName(), ExpandFileName(boom));
}

}  // namespace
}  // namespace kestrel
