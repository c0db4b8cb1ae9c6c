/*
 * Checks how a sheet's palette entries become its RGB565 table Palette16 under two colour
 * controls, brightness and hue rotation. The tests set control values, rebuild through
 * UpdatePalette or a setter's last argument, and compare single entries with numbers worked out in
 * 5/6/5 channels. Tone, saturation and brightness are neutral at 100, a flash at level 0. Tones
 * and saturations of the two controls add up as offsets from 100, flashes apply one after the
 * other, and brightness comes last. The sine and cosine tables are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/LumenHue.h"
#include "graphics/LumenSheet.h"

namespace kestrel {
namespace {

// The channels are added without masking, so red and blue must stay within 0 to 31 and green
// within 0 to 63, or a value would carry into its neighbour.
constexpr uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>(r * 2048 + g * 32 + b); }
constexpr uint16_t kWhite = Rgb565(31, 63, 31);

// Entry 1 is (200, 100, 40): 5/6/5 channels (25, 25, 5), gray E = (75 + 75 + 5) div 10 = 15.
class ColorControlTest : public testing::Test {
protected:
  void SetUp() override {
    sheet.SetPaletteEntry(1, 200, 100, 40);
    sheet.SetPaletteEntry(2, 255, 255, 255);
    // Reduces to (10, 0, 25). With no green and a strong blue it reacts differently from entry 1
    // in the tone cases.
    sheet.SetPaletteEntry(3, 80, 0, 200);
    sheet.UpdatePalette();
  }
  TLumenSheet sheet;
};

TEST_F(ColorControlTest, NeutralControlsOnlyReduceToRgb565) {
  EXPECT_EQ(sheet.Palette16[0], 0);
  EXPECT_EQ(sheet.Palette16[1], Rgb565(25, 25, 5));
  EXPECT_EQ(sheet.Palette16[2], kWhite);
  EXPECT_EQ(sheet.Palette16[3], Rgb565(10, 0, 25));
}

TEST_F(ColorControlTest, TonesOfBothControlsAddUp) {
  struct Case {
    const char* name;
    int32_t tone1[3];
    int32_t tone2[3];
    uint16_t entry1;
    uint16_t entry3;
  };
  // The two tones combine as tone1 + tone2 - 100: 150 + 150 gives 200, and 40 + 50 gives -10, held
  // to 0. In the per channel case entry 3 has red 10 + 21 * 50 div 100 = 20 and blue 25 * 50 div
  // 100 = 12.
  const Case cases[] = {
      {"150 + 150: full white ramp", {150, 150, 150}, {150, 150, 150}, kWhite, kWhite},
      {"40 + 50: black", {40, 40, 40}, {50, 50, 50}, 0, 0},
      // Red toward white by half, green unchanged, blue to half: 25 + 6 * 50 div 100, 5 * 50 div 100.
      {"per channel", {150, 100, 50}, {100, 100, 100}, Rgb565(28, 25, 2), Rgb565(20, 0, 12)},
      {"beyond the range is held to 0..200", {1000, -1000, 100}, {100, 100, 100}, Rgb565(31, 0, 5), Rgb565(31, 0, 25)},
  };
  for (const Case& c : cases) {
    // Both controls are set in full each round, so nothing carries over from the case before.
    // Passing false leaves the rebuild to UpdatePalette, once both are in place.
    sheet.ColorControl1.SetTone(c.tone1[0], c.tone1[1], c.tone1[2], 100, false);
    sheet.ColorControl2.SetTone(c.tone2[0], c.tone2[1], c.tone2[2], 100, false);
    sheet.UpdatePalette();
    EXPECT_EQ(sheet.Palette16[1], c.entry1) << c.name;
    EXPECT_EQ(sheet.Palette16[3], c.entry3) << c.name;
  }
}

TEST_F(ColorControlTest, SaturationMovesAboutTheGray) {
  struct Case {
    int32_t saturation1;
    int32_t saturation2;
    uint16_t entry1;
    uint16_t white;
  };
  // White loses one step of green when desaturated: E = (93 + 189 + 31) div 10 = 31 and 2E = 62,
  // and at 75 the mix (62 * 25 + 63 * 75) div 100 is 62 again.
  const Case cases[] = {
      {50, 50, Rgb565(15, 30, 15), Rgb565(31, 62, 31)},  // 0: the gray E, green 2E
      {100, 75, Rgb565(22, 26, 7), Rgb565(31, 62, 31)},  // 75: (15 * 25 + 25 * 75) div 100, ...
      {150, 150, Rgb565(31, 15, 0), kWhite},             // 200: R' = 45, G' = 15, B' = -15, clamped
      {100, 150, Rgb565(31, 20, 0), kWhite},             // 150: halfway to the over-saturated colour
      {300, 300, Rgb565(31, 15, 0), kWhite},             // held to 200
  };
  // The 150 case depends on clamping after the mix: red is (25 + 45) / 2 = 35, held to 31.
  // Clamping 45 to 31 first would give 28.
  for (const Case& c : cases) {
    sheet.ColorControl1.SetTone(100, 100, 100, c.saturation1, false);
    sheet.ColorControl2.SetTone(100, 100, 100, c.saturation2, false);
    sheet.UpdatePalette();
    EXPECT_EQ(sheet.Palette16[1], c.entry1) << c.saturation1 << " + " << c.saturation2;
    EXPECT_EQ(sheet.Palette16[2], c.white) << c.saturation1 << " + " << c.saturation2;
  }
}

TEST_F(ColorControlTest, FlashBlendsTowardItsColour) {
  struct Case {
    const char* name;
    int32_t flash1[4];
    int32_t flash2[4];
    uint16_t entry1;
  };
  // Flash green has the same 0 to 31 range as the others and is doubled, so white flashes to 62.
  // Level 16 is half way: red (25 + 31) / 2 = 28, green (25 + 62) / 2 = 43, blue (5 + 31) / 2 =
  // 18.
  const Case cases[] = {
      {"level 32: the flash colour, green doubled", {10, 20, 5, 32}, {0, 0, 0, 0}, Rgb565(10, 40, 5)},
      {"level 0: unchanged", {10, 20, 5, 0}, {0, 0, 0, 0}, Rgb565(25, 25, 5)},
      {"level 16 of white", {31, 31, 31, 16}, {0, 0, 0, 0}, Rgb565(28, 43, 18)},
      {"second control after the first", {31, 31, 31, 16}, {0, 0, 0, 32}, 0},
      // Out of range: colours held to 0..31, levels to 0..32, so no channel spills into the next.
      {"colour above 31", {40, 0, 0, 32}, {0, 0, 0, 0}, Rgb565(31, 0, 0)},
      {"green above 31", {0, 90, 0, 32}, {0, 0, 0, 0}, Rgb565(0, 62, 0)},
      {"negative colour", {-5, -5, -5, 32}, {0, 0, 0, 0}, 0},
      {"level above 32", {10, 20, 5, 99}, {0, 0, 0, 0}, Rgb565(10, 40, 5)},
      {"negative level", {10, 20, 5, -7}, {0, 0, 0, 0}, Rgb565(25, 25, 5)},
  };
  for (const Case& c : cases) {
    sheet.ColorControl1.SetFlash(c.flash1[0], c.flash1[1], c.flash1[2], c.flash1[3], false);
    sheet.ColorControl2.SetFlash(c.flash2[0], c.flash2[1], c.flash2[2], c.flash2[3], false);
    sheet.UpdatePalette();
    EXPECT_EQ(sheet.Palette16[1], c.entry1) << c.name;
  }
}

TEST_F(ColorControlTest, BrightnessComesLastAndIsHeldToItsRange) {
  struct Case {
    int32_t brightness;
    uint16_t entry1;
  };
  // Below 100 the channels shrink toward black, above it they move toward white: 150 gives 25 + 6
  // / 2 = 28, 25 + 38 / 2 = 44 and 5 + 26 / 2 = 18.
  const Case cases[] = {{0, 0},   {200, kWhite}, {50, Rgb565(12, 12, 2)}, {150, Rgb565(28, 44, 18)},
                        {-50, 0}, {300, kWhite}};
  for (const Case& c : cases) {
    sheet.Brightness = c.brightness;
    sheet.UpdatePalette();
    EXPECT_EQ(sheet.Palette16[1], c.entry1) << c.brightness;
  }
  // After a flash to white at level 32 a brightness of 0 still gives black.
  sheet.Brightness = 0;
  // The last argument rebuilds within the call. Were brightness applied before the flash, level 32
  // would cover the black with the flash colour.
  sheet.ColorControl1.SetFlash(31, 31, 31, 32, true);
  EXPECT_EQ(sheet.Palette16[1], 0);
}

TEST_F(ColorControlTest, ChangesRebuildOnlyWhenAskedAndWhenSomethingChanged) {
  constexpr uint16_t kMarker = 0x1234;
  // Written straight into the derived table, where a rebuild overwrites it, so a surviving marker
  // proves that none took place.
  sheet.Palette16[1] = kMarker;
  sheet.ColorControl1.SetColors(100, 100, 100, 100, 0, 0, 0, 0, true);  // nothing changed
  EXPECT_EQ(sheet.Palette16[1], kMarker);
  sheet.ColorControl1.SetTone(50, 100, 100, 100, false);  // changed, rebuilt later
  EXPECT_EQ(sheet.Palette16[1], kMarker);
  EXPECT_EQ(sheet.ColorControl1.ToneRed, 50);
  // The rebuild also picks up the tone stored by the call before, and SetFlash leaves the tone
  // fields as they were.
  sheet.ColorControl1.SetFlash(1, 2, 3, 4, true);
  EXPECT_NE(sheet.Palette16[1], kMarker);
  EXPECT_EQ(sheet.ColorControl1.FlashBlue, 3);
  EXPECT_EQ(sheet.ColorControl1.ToneRed, 50);

  sheet.ColorControl1.Reset(false);
  EXPECT_EQ(sheet.ColorControl1.ToneRed, 100);
  EXPECT_EQ(sheet.ColorControl1.FlashLevel, 0);
  TLumenColorControl fresh(&sheet);
  EXPECT_EQ(fresh.Owner, &sheet);
  EXPECT_EQ(fresh.Saturation, 100);
  EXPECT_EQ(fresh.FlashRed, 0);
}

TEST(RotateHue, TurnsEntriesOneTo255) {
  TLumenSheet sheet;
  // Entries 0 and 1 are the same red, so the index alone decides which of them turns.
  const uint8_t colours[][3] = {{255, 0, 0}, {255, 0, 0}, {100, 100, 100}, {200, 100, 50}, {0, 0, 0}};
  for (int i = 0; i < 5; ++i) sheet.SetPaletteEntry(i, colours[i][0], colours[i][1], colours[i][2]);
  struct Case {
    int32_t degrees;
    TPaletteEntry red;
    TPaletteEntry orange;
  };
  // Orange (200, 100, 50): S = 191, H = 20; turned by 30 to H = 50: C = 149.8, m = 50.2, X = 125.
  const Case cases[] = {{120, {0, 255, 0, 0}, {}},
                        {240, {0, 0, 255, 0}, {}},
                        {360, {255, 0, 0, 0}, {200, 100, 50, 0}},
                        {30, {255, 128, 0, 0}, {200, 175, 50, 0}},
                        {-120, {0, 0, 255, 0}, {}}};
  for (const Case& c : cases) {
    // A new sheet for each case keeps the turns from adding up.
    TLumenSheet turned;
    turned.Palette = sheet.Palette;
    turned.RotateHue(c.degrees);
    EXPECT_EQ(turned.Palette[0], (TPaletteEntry{255, 0, 0, 0})) << "entry 0 never turns, " << c.degrees;
    EXPECT_EQ(turned.Palette[1], c.red) << c.degrees;
    EXPECT_EQ(turned.Palette[2], (TPaletteEntry{100, 100, 100, 0})) << "gray stays gray, " << c.degrees;
    // A case without an orange value leaves it zeroed and is skipped here, so an expected orange
    // needs a nonzero red.
    if (c.orange.Red != 0) {
      EXPECT_EQ(turned.Palette[3], c.orange) << c.degrees;
    }
    EXPECT_EQ(turned.Palette[4], TPaletteEntry{}) << c.degrees;
    EXPECT_EQ(turned.Palette16[1], Rgb565(c.red.Red >> 3, c.red.Green >> 2, c.red.Blue >> 3)) << "rebuilt";
  }
}

TEST(RotateHue, ZeroDegreesOnlyRebuilds) {
  TLumenSheet sheet;
  sheet.SetPaletteEntry(5, 201, 99, 3);
  const TPalette before = sheet.Palette;
  // This stale value must be replaced even though no colour turns: 201 >> 3 = 25, 99 >> 2 = 24 and
  // 3 >> 3 = 0.
  sheet.Palette16[5] = 0x1234;
  sheet.RotateHue(0);
  EXPECT_EQ(sheet.Palette, before);
  EXPECT_EQ(sheet.Palette16[5], Rgb565(25, 24, 0));
}

TEST(LumenAngle, TablesCoverAWholeTurnIn256Steps) {
  // A quarter turn is 64 steps. EXPECT_DOUBLE_EQ allows a few units in the last place, which is
  // too strict for a result that only rounds to about zero, so those lines use EXPECT_NEAR.
  EXPECT_DOUBLE_EQ(LumenSin(0), 0.0);
  EXPECT_DOUBLE_EQ(LumenCos(0), 1.0);
  EXPECT_DOUBLE_EQ(LumenSin(64), 1.0);
  EXPECT_NEAR(LumenCos(64), 0.0, 1e-15);
  EXPECT_NEAR(LumenSin(128), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(LumenCos(128), -1.0);
  EXPECT_DOUBLE_EQ(LumenSin(192), -1.0);
  EXPECT_NEAR(LumenSin(32), std::sqrt(0.5), 1e-15);
}

}  // namespace
}  // namespace kestrel
