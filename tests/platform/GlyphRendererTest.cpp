#include <gtest/gtest.h>

#include <filesystem>

#include "platform/GlyphRenderer.h"

namespace kestrel {
namespace {

const std::filesystem::path kEfont = "/usr/share/fonts/X11/misc/b12.pcf.gz";
const std::filesystem::path kVlGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const std::filesystem::path kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

constexpr char32_t kKan = 0x6F22;  // a kanji every Japanese font has

// Columns and rows that hold ink.
int32_t InkColumns(const GlyphMask& mask) {
  uint16_t all = 0;
  for (uint16_t row : mask.Rows) all |= row;
  return all;
}
int32_t LastInkColumn(const GlyphMask& mask) {
  const int32_t columns = InkColumns(mask);
  for (int32_t x = kGlyphCell - 1; x >= 0; --x) {
    if ((columns >> x) & 1) return x;
  }
  return -1;
}
int32_t LastInkRow(const GlyphMask& mask) {
  for (int32_t y = kGlyphCell - 1; y >= 0; --y) {
    if (mask.Rows[static_cast<size_t>(y)] != 0) return y;
  }
  return -1;
}

GlyphMask RenderWith(const std::vector<std::filesystem::path>& fonts, char32_t codePoint,
                     FontFace face = FontFace::Gothic) {
  FreeTypeGlyphRenderer renderer(fonts, fonts);
  return renderer.Render(face, codePoint);
}

TEST(GlyphRenderer, FontListsFollowTheEnvironment) {
  const auto none = FixedEnvironment({});
  EXPECT_EQ(FreeTypeGlyphRenderer::GothicFonts(none), (std::vector<std::filesystem::path>{kEfont, kVlGothic}));
  EXPECT_EQ(FreeTypeGlyphRenderer::MinchoFonts(none),
            (std::vector<std::filesystem::path>{kIpaMincho, kEfont, kVlGothic}));
  const auto chosen = FixedEnvironment({{"KESTREL_FONT", "/a.ttf"}, {"KESTREL_FONT_MINCHO", "/b.ttf"}});
  EXPECT_EQ(FreeTypeGlyphRenderer::GothicFonts(chosen),
            (std::vector<std::filesystem::path>{"/a.ttf", kEfont, kVlGothic}));
  EXPECT_EQ(FreeTypeGlyphRenderer::MinchoFonts(chosen),
            (std::vector<std::filesystem::path>{"/b.ttf", kIpaMincho, "/a.ttf", kEfont, kVlGothic}));
}

TEST(GlyphRenderer, InkStaysInItsCellAndOnItsBaseline) {
  // The baseline: the bitmap strike's ascent 10; VL Gothic round(9.45) = 9; IPA Mincho round(9.58) = 10.
  // Capital letters stand on it, IPA Mincho's at this size one pixel above it.
  const struct {
    std::filesystem::path font;
    int32_t baseline, lift;
  } fonts[] = {{kEfont, 10, 0}, {kVlGothic, 9, 0}, {kIpaMincho, 10, 1}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.font);
    for (const char32_t letter : {U'A', U'H', U'E'}) {
      const GlyphMask mask = RenderWith({f.font}, letter);
      ASSERT_FALSE(mask.Empty());
      EXPECT_EQ(LastInkRow(mask), f.baseline - 1 - f.lift);
      EXPECT_LE(LastInkColumn(mask), 5);  // a single-byte character keeps to its 6 columns
    }
    // "g" reaches below the baseline, yet not out of the cell.
    EXPECT_GE(LastInkRow(RenderWith({f.font}, U'g')), f.baseline);
    const GlyphMask kan = RenderWith({f.font}, kKan);
    EXPECT_GT(LastInkColumn(kan), 5);  // a double-byte character is wider
    EXPECT_LT(LastInkColumn(kan), kGlyphCell);
    EXPECT_TRUE(RenderWith({f.font}, U' ').Empty());
  }
}

TEST(GlyphRenderer, CodePointsComeFromTheFirstFontThatHasThem) {
  const GlyphMask vl = RenderWith({kVlGothic}, U'A');
  EXPECT_EQ(RenderWith({"/nowhere/missing.ttf", kVlGothic}, U'A'), vl);  // a missing file is skipped
  EXPECT_NE(RenderWith({kEfont, kVlGothic}, U'A'), vl);                  // the first file serves
  // A file that is no font is skipped too.
  EXPECT_EQ(RenderWith({std::filesystem::path(KESTREL_SOURCE_DIR) / "CMakeLists.txt", kVlGothic}, U'A'), vl);
  // No font has a private-use code point: no ink.
  EXPECT_TRUE(RenderWith({kEfont, kVlGothic, kIpaMincho}, 0xE123).Empty());
  EXPECT_TRUE(RenderWith({}, U'A').Empty());
}

TEST(GlyphRenderer, MinchoDiffersFromGothic) {
  const auto renderer = FreeTypeGlyphRenderer::FromEnvironment(FixedEnvironment({}));
  const GlyphMask gothic = renderer->Render(FontFace::Gothic, kKan);
  const GlyphMask mincho = renderer->Render(FontFace::Mincho, kKan);
  EXPECT_FALSE(gothic.Empty());
  EXPECT_FALSE(mincho.Empty());
  EXPECT_NE(gothic, mincho);
  EXPECT_EQ(renderer->Render(FontFace::Gothic, kKan), gothic);  // the same again
}

TEST(GlyphRenderer, FakeInkIsFixedByCodePointAndFace) {
  FakeGlyphRenderer fake;
  EXPECT_EQ(fake.Render(FontFace::Gothic, U'A'), FakeGlyphRenderer::Mask(FontFace::Gothic, U'A'));
  EXPECT_NE(fake.Render(FontFace::Gothic, U'A'), fake.Render(FontFace::Gothic, U'B'));
  EXPECT_NE(fake.Render(FontFace::Gothic, U'A'), fake.Render(FontFace::Mincho, U'A'));
  EXPECT_EQ(LastInkColumn(fake.Render(FontFace::Gothic, U'A')), 5);
  EXPECT_EQ(LastInkColumn(fake.Render(FontFace::Gothic, kKan)), 11);
  for (const char32_t blank : {U'\0', U' ', U'\x7F', char32_t{0x3000}}) {
    EXPECT_TRUE(fake.Render(FontFace::Gothic, blank).Empty());
  }
}

}  // namespace
}  // namespace kestrel
