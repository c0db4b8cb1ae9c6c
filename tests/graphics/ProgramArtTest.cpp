// The program's own pictures, carried as resources of this test program.
#include <gtest/gtest.h>

#include <set>

#include "graphics/LumenSheet.h"
#include "platform/Resources.h"

namespace kestrel {
namespace {

TEST(Resources, ThisProgramCarriesTheExtraFontAndTheLogo) {
  const ElfResources resources = ProgramResources();
  const auto exFont = resources.Find("BITMAP", "EXFONT");
  const auto logo = resources.Find("XYZ", "LOGO1");
  ASSERT_TRUE(exFont);
  ASSERT_TRUE(logo);

  TLumenSheet font;
  // The sheet starts at 0 x 0; AutoSize lets the load give it the picture's own size.
  font.AutoSize = true;
  font.LoadFromResource(*exFont, true);
  EXPECT_EQ(font.Width(), 156);
  EXPECT_EQ(font.Height(), 48);
  EXPECT_EQ(font.Palette[0], (TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(font.Palette[1].Red, 255);
  EXPECT_EQ(font.Palette[1].Green, 255);
  EXPECT_EQ(font.Palette[1].Blue, 255);
  // 52 glyphs of ink index 1, every one with ink and no two alike.
  std::set<std::vector<uint8_t>> glyphs;
  for (int g = 0; g < 52; ++g) {
    std::vector<uint8_t> glyph;
    for (int y = 0; y < 12; ++y) {
      // Glyphs are 12 x 12 cells, 13 to a row in four rows, which makes the 156 x 48 checked
      // above. Glyph 14 is in row 1 and column 1, so its top left pixel is (12, 12).
      const uint8_t* row = font.GetScanLine(12 * (g / 13) + y) + 12 * (g % 13);
      glyph.insert(glyph.end(), row, row + 12);
    }
    for (uint8_t v : glyph) ASSERT_LE(v, 1) << g;
    EXPECT_NE(std::count(glyph.begin(), glyph.end(), 1), 0) << g;
    // The set drops duplicates, so two equal glyphs would leave it with fewer than 52 entries.
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 52u);

  TLumenSheet title;
  title.AutoSize = true;
  title.LoadFromXyzResource(*logo, true);
  EXPECT_EQ(title.Width(), 320);
  EXPECT_EQ(title.Height(), 240);
  // A picture holding nothing but index 0 would count as transparent, so this shows that the logo
  // has visible pixels.
  EXPECT_FALSE(title.IsRectTransparent(title.GetBounds()));
}

}  // namespace
}  // namespace kestrel
