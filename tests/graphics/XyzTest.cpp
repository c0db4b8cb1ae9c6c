/*
 * Tests reading and writing XYZ pictures: the magic `XYZ1`, two 16-bit sides with the low byte
 * first, then one zlib stream holding a 768-byte palette and one byte per pixel. The helpers
 * assemble such files piece by piece, so a test can make the header, the compressed data and the
 * length disagree. Reader tests load these files and one written by Python; writer tests unpack
 * the saved stream or load it back after rewinding.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/LumenGraphicFile.h"
#include "graphics/LumenXyz.h"
#include "platform/Stream.h"
#include "tests/graphics/ImageTools.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::BitmapIndexes;
using test::BitmapPalette;
using test::ErrorOf;
using test::Quote;
using test::RunTool;
using test::TempDir;
using Bytes = std::vector<uint8_t>;

// compressBound gives room for the worst case, and compress then replaces `size` with the real
// length, so the buffer must be cut down afterwards. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes Inflate(const Bytes& packed, size_t expected) {
  // The spare byte lets a stream that is one byte too long come back with its real length, which
  // the caller's size check then catches.
  Bytes out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  out.resize(size);
  return out;
}

// An XYZ file of the given size whose stream holds `payload` bytes of palette and pixels.
Bytes Xyz(uint16_t width, uint16_t height, const Bytes& stream) {
  // Sides are stored low byte first, so 300 becomes 2C 01. The stream is appended as given and is
  // not checked against the size.
  Bytes file = {'X',
                'Y',
                'Z',
                '1',
                static_cast<uint8_t>(width),
                static_cast<uint8_t>(width >> 8),
                static_cast<uint8_t>(height),
                static_cast<uint8_t>(height >> 8)};
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

// A 4 x 3 picture needs Payload(12), so 11 and 13 give streams that are one byte short or long.
Bytes Payload(size_t pixels) {
  Bytes raw(768 + pixels);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + 3);
  return raw;
}

// Gives the message of the error thrown while loading, or an empty string when the file reads
// well.
std::string ReadError(const Bytes& file) {
  return ErrorOf([&] {
    TSpanStream stream(file);
    TLumenXyz xyz;
    xyz.LoadFromStream(stream);
  });
}

// Builds the test file with a different program, so a mistake shared by this reader and writer
// would still show. The `<` in the pack format gives low-byte-first sides without padding, and the
// odd width 29 shows up any row padding taken for pixels.
constexpr const char* kMakeXyzScript = R"(
import sys, struct, zlib
w, h = 29, 13
palette = bytes((i * 5 + 1) & 255 for i in range(768))
pixels = bytes((x * 3 + y * 11) & 255 for y in range(h) for x in range(w))
open(sys.argv[1], 'wb').write(b'XYZ1' + struct.pack('<HH', w, h) + zlib.compress(palette + pixels, 9))
)";

TEST(XyzReader, ReadsAFileMadeWithPythonsZlib) {
  TempDir dir;
  const auto script = dir.Write("make.py", std::string(kMakeXyzScript));
  const auto path = dir / "image.xyz";
  RunTool("/usr/bin/python3 " + Quote(script) + " " + Quote(path));
  TLumenXyz xyz;
  LoadXyzFile(xyz, path);
  ASSERT_EQ(xyz.Width(), 29);
  ASSERT_EQ(xyz.Height(), 13);
  EXPECT_EQ(xyz.PixelFormat(), TPixelFormat::pf8bit);
  // Entry 2 is made from palette bytes 6, 7 and 8, which are 31, 36 and 41, in the order red,
  // green, blue.
  EXPECT_EQ(xyz.Palette[2], (TPaletteEntry{31, 36, 41, 0}));
  EXPECT_EQ(xyz.ScanLine(12)[28], static_cast<uint8_t>(28 * 3 + 12 * 11));
  EXPECT_EQ(xyz.ScanLine(1)[0], 11);
}

TEST(XyzReader, EmptyPictureReadsButDoesNotLoad) {
  TempDir dir;
  // With a width of 0 the right stream length is the palette alone, so the XYZ reader accepts the
  // file. Only LoadGraphicFile turns the empty picture down.
  const auto path = dir.Write("empty.xyz", Xyz(0, 5, Deflate(Payload(0))));
  TLumenXyz xyz;
  LoadXyzFile(xyz, path);
  EXPECT_TRUE(xyz.Empty());
  TBitmap bitmap;
  EXPECT_EQ(ErrorOf([&] { LoadGraphicFile(bitmap, path); }), "Invalid Bitmap Image.");
}

TEST(XyzReader, MalformedFilesAreRefused) {
  Bytes badHeader = Deflate(Payload(12));
  badHeader[0] = 0x79;  // compression method 9
  Bytes badChecksum = Deflate(Payload(12));
  // The last byte belongs to the checksum at the end of a zlib stream, so the data itself still
  // unpacks and only the final check fails.
  badChecksum.back() ^= 1;
  Bytes cutShort = Deflate(Payload(12));
  // Six bytes take away the 4-byte checksum and the last two bytes of compressed data.
  cutShort.resize(cutShort.size() - 6);
  Bytes badMagic = Xyz(4, 3, Deflate(Payload(12)));
  badMagic[3] = '2';
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The message tells the stages apart. A stream that unpacks but does not hold 768 + width *
  // height bytes is an invalid image, one that zlib rejects is a zlib error, and a header that
  // ends early is a read error. The largest size asks for over four billion pixels and must be
  // refused like any other wrong length.
  const Case cases[] = {
      {"magic", badMagic, "Invalid XYZ Image"},
      {"stream one byte short", Xyz(4, 3, Deflate(Payload(11))), "Invalid XYZ Image"},
      {"stream one byte long", Xyz(4, 3, Deflate(Payload(13))), "Invalid XYZ Image"},
      {"stream without pixels", Xyz(4, 3, Deflate(Payload(0))), "Invalid XYZ Image"},
      {"palette cut short", Xyz(0, 0, Deflate(Bytes(700, 1))), "Invalid XYZ Image"},
      {"largest size, tiny data", Xyz(65535, 65535, Deflate(Payload(12))), "Invalid XYZ Image"},
      {"broken zlib header", Xyz(4, 3, badHeader), "Zlib Error"},
      {"wrong checksum", Xyz(4, 3, badChecksum), "Zlib Error"},
      {"compressed data cut short", Xyz(4, 3, cutShort), "Zlib Error"},
      {"no compressed data", Xyz(4, 3, {}), "Zlib Error"},
      {"file ends in the size", Bytes{'X', 'Y', 'Z', '1', 4, 0}, "Stream read error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.file), c.error) << c.name;
  // The unchanged file loads, so the errors above come from the one thing altered in each case.
  EXPECT_EQ(ReadError(Xyz(4, 3, Deflate(Payload(12)))), "");
}

// Fills whole rows byte by byte, so one function serves both the 8-bit and the 24-bit format. Red
// rises and blue falls along the palette, which shows up swapped channels.
TBitmap Pattern(TPixelFormat format, int32_t width, int32_t height) {
  TBitmap bitmap;
  bitmap.SetFormat(format, width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < bitmap.RowBytes(); ++i) bitmap.ScanLine(y)[i] = static_cast<uint8_t>(i * 13 + y);
  }
  for (size_t i = 0; i < 256; ++i)
    bitmap.Palette[i] = TPaletteEntry{static_cast<uint8_t>(i), 1, static_cast<uint8_t>(~i), 0};
  return bitmap;
}

TEST(XyzWriter, WritesTheHeaderAndOneStreamOfPaletteAndRows) {
  TLumenXyz xyz;
  // The cast assigns only the bitmap part, since Pattern returns a plain TBitmap. Width 300 needs
  // both bytes of its header field.
  static_cast<TBitmap&>(xyz) = Pattern(TPixelFormat::pf8bit, 300, 2);
  TMemoryStream out;
  xyz.SaveToStream(out);
  const Bytes& file = out.Bytes();
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'X', 'Y', 'Z', '1', 0x2C, 0x01, 2, 0}));
  const Bytes raw = Inflate(Bytes(file.begin() + 8, file.end()), 768 + 600);
  ASSERT_EQ(raw.size(), 768u + 600u);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 768), BitmapPalette(xyz));
  EXPECT_EQ(Bytes(raw.begin() + 768, raw.end()), BitmapIndexes(xyz));

  // Saving leaves the position at the end of the stream, so it must be rewound before loading.
  out.SetPosition(0);
  TLumenXyz back;
  back.LoadFromStream(out);
  EXPECT_EQ(BitmapIndexes(back), BitmapIndexes(xyz));
  EXPECT_EQ(BitmapPalette(back), BitmapPalette(xyz));
}

TEST(XyzWriter, ColourPicturesAreConvertedToEightBits) {
  // Few colours get an exact palette; many get the nearest colours of a fixed cube.
  TLumenXyz few;
  few.SetFormat(TPixelFormat::pf24bit, 3, 1);
  // Three pixels in blue, green, red order, the third equal to the first. Palette entries are
  // given out in order of first appearance, hence the indexes 0, 1, 0.
  const uint8_t bgr[] = {10, 20, 30, 40, 50, 60, 10, 20, 30};
  std::copy(std::begin(bgr), std::end(bgr), few.ScanLine(0));
  TMemoryStream out;
  few.SaveToStream(out);
  out.SetPosition(0);
  TLumenXyz back;
  back.LoadFromStream(out);
  EXPECT_EQ(test::BitmapRgb(back), test::BitmapRgb(few));
  EXPECT_EQ(BitmapIndexes(back), (Bytes{0, 1, 0}));

  TLumenXyz many;
  static_cast<TBitmap&>(many) = Pattern(TPixelFormat::pf24bit, 200, 3);
  TMemoryStream outMany;
  many.SaveToStream(outMany);
  outMany.SetPosition(0);
  back.LoadFromStream(outMany);
  const Bytes before = test::BitmapRgb(many);
  const Bytes after = test::BitmapRgb(back);
  // The size must match first, because the loop indexes both buffers by the length of `before`.
  // Colours may shift here, so each channel is allowed to differ by up to 25.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) ASSERT_LE(std::abs(before[i] - after[i]), 25) << i;
}

// A side has only 16 bits in the header, where 65536 would be stored as 0. Each side is tried in
// turn, with the other kept at 1.
TEST(XyzWriter, SidesAbove65535AreRefused) {
  for (auto [width, height] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
    TLumenXyz xyz;
    xyz.SetFormat(TPixelFormat::pf8bit, width, height);
    TMemoryStream out;
    EXPECT_EQ(ErrorOf([&] { xyz.SaveToStream(out); }), "Invalid XYZ Image");
    // The size must be checked before the first byte is written, so a refused picture leaves no
    // partial file behind.
    EXPECT_EQ(out.Size(), 0);
  }
}

}  // namespace
}  // namespace kestrel
