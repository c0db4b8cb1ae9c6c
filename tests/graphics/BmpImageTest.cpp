/*
 * Checks the BMP reader against two kinds of input. Pictures written by ImageMagick are decoded
 * both by the reader and by PIL, and the results must agree. Other files are built byte by byte:
 * BmpLayout holds a small valid picture by default, a test changes the fields it cares about, and
 * MakeBmp turns the result into bytes. Read then decodes them from memory, while ReadError turns a
 * failure into its message, with an empty string for success.
 */
#include <gtest/gtest.h>

#include <climits>

#include "graphics/BmpImage.h"
#include "platform/Stream.h"
#include "tests/graphics/ImageTools.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::BitmapIndexes;
using test::BitmapPalette;
using test::BitmapRgb;
using test::DecodeWithPil;
using test::ErrorOf;
using test::Quote;
using test::RunTool;
using test::TempDir;
using Bytes = std::vector<uint8_t>;

// Appends the low bytes of v, least significant first: 70 in 4 bytes becomes 70, 0, 0, 0. Negative
// sizes are cast to uint32_t by the caller, so -3 is stored in two's complement as the format
// expects.
void PutLE(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP with a 40-byte header, the given palette entries (blue, green, red, 0 each: i, 2i, 3i)
// and pixel data placed right behind it.
struct BmpLayout {
  int32_t width = 4;
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = 0;
  // The number of entries really written. It is separate from colorsUsed, which is only what the
  // header claims, so a test can make the two disagree.
  uint32_t paletteEntries = 4;
  uint32_t colorsUsed = 4;
  uint16_t planes = 1;
  // Both the size stated in the header and the number of bytes the header takes up in the file.
  uint32_t infoSize = 40;
  // Moves only the pixel offset stated in the header; the pixels themselves stay right behind the
  // palette.
  int64_t offBitsAdjust = 0;
  // Two full rows of four pixels. A test that changes the width, height or depth usually has to
  // replace these as well.
  Bytes pixels = Bytes(8, 1);
};

Bytes MakeBmp(const BmpLayout& s) {
  Bytes out = {'B', 'M'};
  // With the defaults this is 14 + 40 + 4 * 4 = 70, and the whole file is 78 bytes long.
  const uint32_t offBits = 14 + s.infoSize + 4 * s.paletteEntries;
  PutLE(out, offBits + static_cast<uint32_t>(s.pixels.size()), 4);
  PutLE(out, 0, 4);
  PutLE(out, static_cast<uint32_t>(offBits + s.offBitsAdjust), 4);
  PutLE(out, s.infoSize, 4);
  PutLE(out, static_cast<uint32_t>(s.width), 4);
  PutLE(out, static_cast<uint32_t>(s.height), 4);
  PutLE(out, s.planes, 2);
  PutLE(out, s.bits, 2);
  PutLE(out, s.compression, 4);
  PutLE(out, static_cast<uint32_t>(s.pixels.size()), 4);
  PutLE(out, 0, 8);
  PutLE(out, s.colorsUsed, 4);
  PutLE(out, 0, 4);
  // The fields above always fill 54 bytes. A larger header is padded with zeros here, and a
  // smaller one is cut, so the palette begins exactly where infoSize says the header ends.
  out.resize(14 + s.infoSize, 0);
  for (uint32_t i = 0; i < s.paletteEntries; ++i) {
    out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0});
  }
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

TBitmap Read(const Bytes& file) {
  TSpanStream stream(file);
  TBitmap bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

std::string ReadError(const Bytes& file) {
  return ErrorOf([&] { Read(file); });
}

// ---- Files made by ImageMagick, compared with PIL

struct MadeBmp {
  const char* name;
  const char* arguments;
  // The depth and compression the written file must show. They are checked before decoding, so a
  // change in ImageMagick's output cannot quietly turn one case into a copy of another.
  uint16_t bits;
  uint32_t compression;
};

class BmpFromImageMagick : public testing::TestWithParam<MadeBmp> {};

TEST_P(BmpFromImageMagick, DecodesLikePil) {
  TempDir dir;
  const auto path = dir / "image.bmp";
  // A width of 37 leaves every depth with row padding: 5 bytes grow to 8 at 1 bit, 19 to 20 at 4
  // bits, 37 to 40 at 8 bits and 111 to 112 at 24 bits. The arguments must end in the format
  // prefix, because the path is joined straight onto it.
  RunTool(std::string("convert -size 37x11 plasma:fractal -seed 4 ") + GetParam().arguments + Quote(path));
  const Bytes file = test::ReadFileBytes(path);
  ASSERT_GE(file.size(), 34u);
  const bool core = file[14] == 12;  // the old header keeps the depth at another place
  ASSERT_EQ(file[core ? 24 : 28], GetParam().bits) << "ImageMagick wrote another depth";
  ASSERT_EQ(core ? 0 : file[30], GetParam().compression) << "ImageMagick wrote another compression";

  const test::PilImage expected = DecodeWithPil(path);
  TBitmap bitmap;
  LoadBmpFile(bitmap, path);
  ASSERT_EQ(bitmap.Width(), expected.Width);
  ASSERT_EQ(bitmap.Height(), expected.Height);
  EXPECT_EQ(BitmapRgb(bitmap), expected.Rgb);
  // Indexes and palette are compared only where PIL kept a palette too; a 24-bit picture has
  // neither.
  if (expected.Mode == "P") {
    EXPECT_EQ(BitmapIndexes(bitmap), expected.Indexes);
    EXPECT_EQ(BitmapPalette(bitmap), expected.Palette);
  }
  // Depths of 1 and 4 bits are widened to one byte per pixel, so they share a format with 8 bits.
  EXPECT_EQ(bitmap.PixelFormat(), GetParam().bits == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf8bit);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpFromImageMagick,
                         testing::Values(MadeBmp{"bits1", "-colors 2 -compress None BMP3:", 1, 0},
                                         MadeBmp{"bits4", "-colors 16 -compress None BMP3:", 4, 0},
                                         MadeBmp{"bits8", "-colors 200 -compress None BMP3:", 8, 0},
                                         MadeBmp{"rle8", "-colors 200 -compress RLE BMP3:", 8, 1},
                                         MadeBmp{"rle8_runs", "-colors 3 -compress RLE BMP3:", 8, 1},
                                         MadeBmp{"bits24", "-type truecolor BMP3:", 24, 0},
                                         MadeBmp{"core_header_bits4", "-colors 16 BMP2:", 4, 0},
                                         MadeBmp{"core_header_bits8", "-colors 100 BMP2:", 8, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Layouts

TEST(BmpReader, TopDownRowsReadLikeBottomUp) {
  // 24 bits, 3 x 3: each row is 9 bytes padded to 12.
  BmpLayout layout{.width = 3, .height = 3, .bits = 24, .paletteEntries = 0, .colorsUsed = 0};
  layout.pixels.clear();
  for (int row = 0; row < 3; ++row) {
    // The padding is 0xEE, a value no pixel has, so padding read as colour would show up in the
    // comparison.
    for (int i = 0; i < 12; ++i) layout.pixels.push_back(static_cast<uint8_t>(i < 9 ? 10 * row + i : 0xEE));
  }
  const TBitmap bottomUp = Read(MakeBmp(layout));
  Bytes flipped;
  // Whole 12-byte rows change places while the bytes within a row keep their order. Together with
  // the negative height this describes the same picture.
  for (int row = 2; row >= 0; --row)
    flipped.insert(flipped.end(), layout.pixels.begin() + 12 * row, layout.pixels.begin() + 12 * row + 12);
  layout.pixels = flipped;
  layout.height = -3;
  const TBitmap topDown = Read(MakeBmp(layout));
  EXPECT_EQ(BitmapRgb(topDown), BitmapRgb(bottomUp));
  // The first stored row is the bottom one; the bitmap holds blue, green, red as stored.
  const uint8_t* bottom = bottomUp.ScanLine(2);
  EXPECT_EQ(Bytes(bottom, bottom + 9), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(BmpReader, ReadsFromTheStreamPositionAndSkipsLargerHeaders) {
  BmpLayout layout{.width = 2, .height = 1, .infoSize = 124};
  layout.pixels = {2, 3, 0, 0};
  // Three foreign bytes come first. The pixel offset in the header counts from the "BM" mark, so
  // the reader has to add the position at which it started.
  Bytes file = {9, 9, 9};
  const Bytes bmp = MakeBmp(layout);
  file.insert(file.end(), bmp.begin(), bmp.end());
  TSpanStream stream(file);
  stream.SetPosition(3);
  TBitmap bitmap;
  ReadBmpImage(bitmap, stream);
  EXPECT_EQ(BitmapIndexes(bitmap), (Bytes{2, 3}));
  // Entry 3 is stored as blue 3, green 6, red 9, and the palette holds red first.
  EXPECT_EQ(bitmap.Palette[3], (TPaletteEntry{9, 6, 3, 0}));
}

TEST(BmpReader, PaletteEntriesBeyondTheFileAreBlack) {
  BmpLayout layout{.width = 4, .height = 1, .paletteEntries = 2, .colorsUsed = 2};
  // Indexes 2 and 255 have no stored colour. They must come through unchanged and find black in
  // the palette.
  layout.pixels = {0, 1, 2, 255};
  const TBitmap bitmap = Read(MakeBmp(layout));
  EXPECT_EQ(bitmap.Palette[1], (TPaletteEntry{3, 2, 1, 0}));
  for (size_t i = 2; i < 256; ++i) EXPECT_EQ(bitmap.Palette[i], TPaletteEntry{}) << i;
  EXPECT_EQ(BitmapIndexes(bitmap), (Bytes{0, 1, 2, 255}));
}

TEST(BmpReader, Rle8RunsAreCutAtTheirRowAndTheBitmap) {
  BmpLayout layout{.width = 4, .height = 3, .compression = 1};
  layout.pixels = {
      6, 5,              // bottom row: a run of 6 cut to the width
      0, 0,              // end of line
      0, 3, 1, 2, 3, 0,  // literal of 3 with its padding byte
      0, 2, 0, 1,        // move one row up
      2, 7,              // top row, columns 3 and beyond
      0, 0, 0, 0,        // a line past the top ends the picture
      9, 9,              // never drawn
  };
  const TBitmap bitmap = Read(MakeBmp(layout));
  // Rows are listed from the top. The move keeps column 3, where the literal stopped, so a single
  // 7 fits in the top row and the last pixel of the middle row stays 0.
  EXPECT_EQ(BitmapIndexes(bitmap), (Bytes{0, 0, 0, 7, 1, 2, 3, 0, 5, 5, 5, 5}));
}

TEST(BmpReader, Rle8EndOfBitmapLeavesTheRestZero) {
  BmpLayout layout{.width = 3, .height = 2, .compression = 1};
  // A run of three 4s fills the bottom row, then 0, 1 ends the picture, so the run of 9s behind it
  // must not be drawn.
  layout.pixels = {3, 4, 0, 1, 3, 9};
  EXPECT_EQ(BitmapIndexes(Read(MakeBmp(layout))), (Bytes{0, 0, 0, 4, 4, 4}));
}

TEST(BmpReader, MalformedFilesAreRefused) {
  // Each case starts from the valid default layout, so the fields it changes are the reason for
  // the refusal.
  auto with = [](auto change) {
    BmpLayout layout;
    change(layout);
    return MakeBmp(layout);
  };
  Bytes badMagic = with([](BmpLayout&) {});
  badMagic[1] = 'X';
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // Offsets are relative to 70: an adjustment of -20 gives 50, inside the 54 header bytes, and
  // +100 gives 170 in a file of 78. INT_MIN is listed because it has no positive counterpart in 32
  // bits. The huge picture would need 16384 * 3 * 16384 bytes, yet only 8 follow.
  const Case cases[] = {
      {"magic", badMagic, "Invalid BMP Image"},
      {"header size 20", with([](BmpLayout& s) { s.infoSize = 20; }), "Invalid BMP Image"},
      {"header size 200", with([](BmpLayout& s) { s.infoSize = 200; }), "Invalid BMP Image"},
      {"two planes", with([](BmpLayout& s) { s.planes = 2; }), "Invalid BMP Image"},
      {"16 bits", with([](BmpLayout& s) { s.bits = 16; }), "Unsupported BMP Image"},
      {"32 bits", with([](BmpLayout& s) { s.bits = 32; }), "Unsupported BMP Image"},
      {"0 bits", with([](BmpLayout& s) { s.bits = 0; }), "Unsupported BMP Image"},
      {"RLE4", with([](BmpLayout& s) { s.bits = 4, s.compression = 2; }), "Unsupported BMP Image"},
      {"bit fields", with([](BmpLayout& s) { s.compression = 3; }), "Unsupported BMP Image"},
      {"RLE8 of 24 bits", with([](BmpLayout& s) { s.bits = 24, s.compression = 1; }), "Unsupported BMP Image"},
      {"width 0", with([](BmpLayout& s) { s.width = 0; }), "Invalid BMP Image"},
      {"negative width", with([](BmpLayout& s) { s.width = -4; }), "Invalid BMP Image"},
      {"height 0", with([](BmpLayout& s) { s.height = 0; }), "Invalid BMP Image"},
      {"width above the bound", with([](BmpLayout& s) { s.width = 16385; }), "Invalid BMP Image"},
      {"top-down height above the bound", with([](BmpLayout& s) { s.height = -16385; }), "Invalid BMP Image"},
      {"lowest height", with([](BmpLayout& s) { s.height = INT_MIN; }), "Invalid BMP Image"},
      {"top-down RLE8", with([](BmpLayout& s) { s.height = -2, s.compression = 1; }), "Invalid BMP Image"},
      {"pixels inside the headers", with([](BmpLayout& s) { s.offBitsAdjust = -20; }), "Invalid BMP Image"},
      {"pixels beyond the file", with([](BmpLayout& s) { s.offBitsAdjust = 100; }), "Invalid BMP Image"},
      {"257 colours", with([](BmpLayout& s) { s.colorsUsed = 257; }), "Invalid BMP Image"},
      {"pixel data cut short", with([](BmpLayout& s) { s.pixels.resize(5); }), "Invalid BMP Image"},
      {"huge picture, no data", with([](BmpLayout& s) { s.width = 16384, s.height = 16384, s.bits = 24; }),
       "Invalid BMP Image"},
      {"RLE8 literal cut short", with([](BmpLayout& s) {
         // The literal announces four bytes and two follow.
         s.compression = 1, s.pixels = {0, 4, 1, 2};
       }),
       "Invalid BMP Image"},
      {"RLE8 move cut short", with([](BmpLayout& s) {
         // A move needs a column and a row distance; only the first is there.
         s.compression = 1, s.pixels = {0, 2, 1};
       }),
       "Invalid BMP Image"},
      {"RLE8 odd byte", with([](BmpLayout& s) {
         // After a complete run, a single byte is left without its partner.
         s.compression = 1, s.pixels = {2, 1, 0};
       }),
       "Invalid BMP Image"},
      {"file ends in the header", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, "Stream read error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.file), c.error) << c.name;
}

TEST(BmpReader, EveryPrefixOfAFileFailsCleanly) {
  const Bytes file = MakeBmp(BmpLayout{});
  // The whole file must load first, or the failures of its prefixes would prove nothing. Its rows
  // are four bytes wide without padding, so even the last byte is needed.
  ASSERT_EQ(ReadError(file), "");
  for (size_t n = 0; n < file.size(); ++n) {
    EXPECT_NE(ReadError(Bytes(file.begin(), file.begin() + static_cast<long>(n))), "") << n;
  }
}

TEST(BmpReader, LastRowMayLackItsPadding) {
  BmpLayout layout{.width = 3, .height = 2};
  // Two rows of 4 bytes would take 8, but 7 are given: only the padding of the last stored row,
  // the top one, is absent.
  layout.pixels = {1, 2, 3, 0, 4, 5, 6};
  EXPECT_EQ(BitmapIndexes(Read(MakeBmp(layout))), (Bytes{4, 5, 6, 1, 2, 3}));
}

}  // namespace
}  // namespace kestrel
