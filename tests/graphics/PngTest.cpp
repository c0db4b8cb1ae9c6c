/*
 * Checks the PNG reader and writer against PIL and against bytes worked out by hand. Input comes
 * from ImageMagick, from a Python script that forces one row filter, or from the builders below,
 * where Ihdr, Palette and Deflate supply the parts and Png joins them. Read then loads such a
 * file, while ReadError turns a failed load into its message text. The writer tests go the other
 * way: they save a patterned bitmap, inspect the result with Chunks, pngcheck or PIL, and read it
 * back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "graphics/BmpImage.h"
#include "graphics/LumenPng.h"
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

// ---- Building PNG files byte by byte

void PutBE32(Bytes& out, uint32_t v) {
  // PNG numbers are big-endian, so the highest byte goes out first: 16385 becomes 00 00 40 01.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length written first counts the data alone, without the four type bytes or the CRC. Neither
// the type nor the data is checked, so tests can build chunks that break the format.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes out;
  PutBE32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  PutBE32(out, static_cast<uint32_t>(crc));
  return out;
}

// The data is always 13 bytes: two sizes of four bytes, then depth, colour type, compression
// method 0, filter method 0 and interlace. The defaults describe an 8-bit palette image that is
// not interlaced.
Bytes Ihdr(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colorType = 3, uint8_t interlace = 0) {
  Bytes data;
  PutBE32(data, width);
  PutBE32(data, height);
  data.insert(data.end(), {depth, colorType, 0, 0, interlace});
  return Chunk("IHDR", data);
}

Bytes Deflate(const Bytes& raw) {
  // compressBound gives the worst case, so the buffer cannot be too small. compress then
  // overwrites size with the true length, and the resize cuts off the unused tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// Joins the chunks in the order given behind the eight signature bytes. It neither adds nor
// reorders anything, so a caller wanting a complete file must pass the header first and kIend
// last.
Bytes Png(std::initializer_list<Bytes> chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Rows of width bytes, each behind filter byte 0; pixel (x, y) holds x + 16 y.
Bytes RawRows(int width, int height, int bytesPerPixel = 1) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    // With three bytes per pixel x counts bytes, not pixels. A 4 x 2 image of one byte per pixel
    // gives 0 0 1 2 3, then 0 16 17 18 19.
    for (int x = 0; x < width * bytesPerPixel; ++x) raw.push_back(static_cast<uint8_t>(x + 16 * y));
  }
  return raw;
}

// Entry i is red i, green 100, blue 255 - i, so entry 15 is (15, 100, 240). Fewer than 256 entries
// make a short but valid PLTE chunk.
Bytes Palette(int entries) {
  Bytes data;
  for (int i = 0; i < entries; ++i)
    data.insert(data.end(), {static_cast<uint8_t>(i), 100, static_cast<uint8_t>(255 - i)});
  return Chunk("PLTE", data);
}

const Bytes kIend = Chunk("IEND", {});

// Errors from the load pass through to the caller; tests that expect one call ReadError instead.
TLumenPng Read(const Bytes& file) {
  TSpanStream stream(file);
  TLumenPng png;
  png.LoadFromStream(stream);
  return png;
}

std::string ReadError(const Bytes& file) {
  return ErrorOf([&] { Read(file); });
}

struct ChunkView {
  std::string type;
  Bytes data;
};

// Expects a well-formed file, since each length is taken as it stands. The CRCs are skipped, not
// verified.
std::vector<ChunkView> Chunks(const Bytes& file) {
  std::vector<ChunkView> chunks;
  // The first chunk starts behind the 8-byte signature. A chunk takes at least 12 bytes, for
  // length, type and CRC, so the loop ends when fewer than that remain.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    chunks.push_back(
        {std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8),
         Bytes(file.begin() + static_cast<long>(at) + 8, file.begin() + static_cast<long>(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// ---- Files made by ImageMagick, compared with PIL

struct MadeImage {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique within its suite.
  const char* name;
  const char* arguments;  // for convert, before the output name
  const char* format;     // output prefix
};

// Holds no state of its own; it only gives the tests below their MadeImage parameter.
class PngFromImageMagick : public testing::TestWithParam<MadeImage> {};

TEST_P(PngFromImageMagick, DecodesLikePil) {
  TempDir dir;
  const auto path = dir / "image.png";
  RunTool(std::string("convert ") + GetParam().arguments + " " + GetParam().format + Quote(path));
  const test::PilImage expected = DecodeWithPil(path);

  TLumenPng png;
  LoadPngFile(png, path);
  ASSERT_EQ(png.Width(), expected.Width);
  ASSERT_EQ(png.Height(), expected.Height);
  EXPECT_EQ(BitmapRgb(png), expected.Rgb);
  // For a palette image equal colours are not enough, because a reader could renumber the entries
  // and still show the same picture. Indexes and palette are therefore compared as well. Whatever
  // PIL does not call "P" must arrive as 24 bits.
  if (expected.Mode == "P") {
    ASSERT_EQ(png.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(BitmapIndexes(png), expected.Indexes);
    EXPECT_EQ(BitmapPalette(png), expected.Palette);
  } else {
    EXPECT_EQ(png.PixelFormat(), TPixelFormat::pf24bit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngFromImageMagick,
    testing::Values(MadeImage{"palette", "-size 37x11 plasma:fractal -seed 3 -colors 200", "PNG8:"},
                    MadeImage{"palette_few", "-size 9x5 xc:red -fill blue -draw 'point 1,1'", "PNG8:"},
                    // ImageMagick's adaptive filtering uses the sub, up, average and Paeth filters here.
                    MadeImage{"rgb_filtered", "-size 41x13 plasma:fractal -seed 5 -quality 90", "PNG24:"},
                    MadeImage{"rgb_plain", "-size 41x13 plasma:fractal -seed 5 -quality 91", "PNG24:"},
                    MadeImage{"one_pixel", "-size 1x1 xc:'#123456'", "PNG24:"}),
    [](const auto& info) { return std::string(info.param.name); });

// Python writes rows with one given filter; PIL checks the file before we read it.
constexpr const char* kFilteredPngScript = R"(
import sys, struct, zlib, random
out, color_type, filt = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
w, h, bpp = 13, 7, (3 if color_type == 2 else 1)
random.seed(filt * 10 + color_type)
rows = [bytes(random.choice([0, 1, 2, 200, 255, random.randrange(256)]) for _ in range(w * bpp)) for _ in range(h)]
def paeth(a, b, c):
    p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
raw, prev = b'', bytes(w * bpp)
for row in rows:
    f = bytearray()
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][filt]
        f.append((x - pred) & 255)
    raw += bytes([filt]) + bytes(f)
    prev = row
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, color_type, 0, 0, 0))
if color_type == 3:
    png += chunk(b'PLTE', bytes((i * 37) & 255 for i in range(768)))
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(out, 'wb').write(png)
)";

// Each filter runs with both pixel sizes, because the left neighbour lies three bytes back for
// colour type 2 and one byte back for type 3. The script seeds its generator from filter and
// colour type, for example 42 for filter 4 and type 2, so the files are the same on each run.
TEST(PngReader, EveryRowFilterDecodesLikePil) {
  TempDir dir;
  const auto script = dir.Write("filtered.py", std::string(kFilteredPngScript));
  for (int colorType : {2, 3}) {
    for (int filter = 0; filter <= 4; ++filter) {
      const auto path = dir / ("f" + std::to_string(colorType) + std::to_string(filter) + ".png");
      RunTool("/usr/bin/python3 " + Quote(script) + " " + Quote(path) + " " + std::to_string(colorType) + " " +
              std::to_string(filter));
      TLumenPng png;
      LoadPngFile(png, path);
      EXPECT_EQ(BitmapRgb(png), DecodeWithPil(path).Rgb) << "colour type " << colorType << ", filter " << filter;
    }
  }
}

class RefusedPng : public testing::TestWithParam<MadeImage> {};

// These files are valid PNGs of kinds the reader does not handle. They must give a different
// message from broken files, which MalformedFilesAreRefused covers.
TEST_P(RefusedPng, IsUnsupported) {
  TempDir dir;
  const auto path = dir / "image.png";
  RunTool(std::string("convert ") + GetParam().arguments + " " + GetParam().format + Quote(path));
  TLumenPng png;
  EXPECT_EQ(ErrorOf([&] { LoadPngFile(png, path); }), "Unsupported PNG Image");
}

INSTANTIATE_TEST_SUITE_P(
    Images, RefusedPng,
    testing::Values(
        MadeImage{"palette_4bit",
                  "-size 9x5 xc:red -fill blue -draw 'point 1,1' -define png:bit-depth=4 -define png:color-type=3",
                  "PNG:"},
        MadeImage{"rgb_16bit", "-size 9x5 gradient:", "PNG48:"},
        MadeImage{"interlaced", "-size 9x5 plasma: -interlace PNG", "PNG24:"},
        MadeImage{"gray", "-size 9x5 gradient: -define png:color-type=0", "PNG:"},
        MadeImage{"rgba", "-size 9x5 plasma:", "PNG32:"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Layout of the chunks

TEST(PngReader, IdatSplitAnywhereAndOtherChunksReadTheSame) {
  TempDir dir;
  const auto path = dir / "image.png";
  RunTool("convert -size 23x9 plasma:fractal -seed 9 -quality 95 PNG24:" + Quote(path));
  const Bytes original = test::ReadFileBytes(path);
  // The IDAT chunks of a file carry one continuous zlib stream, so their data is joined here
  // before it is cut up anew.
  Bytes idat;
  for (const ChunkView& c : Chunks(original)) {
    if (c.type == "IDAT") idat.insert(idat.end(), c.data.begin(), c.data.end());
  }
  // Pieces of 7 bytes put chunk boundaries in the middle of rows; text, gamma and transparency
  // chunks come before the data.
  const auto chunks = Chunks(original);
  ASSERT_EQ(chunks[0].type, "IHDR");
  Bytes split = Png({Chunk("IHDR", chunks[0].data), Chunk("tEXt", {'a', 0, 'b'}), Chunk("gAMA", {0, 0, 0xB1, 0x8F}),
                     Chunk("tRNS", {0, 1, 0, 2, 0, 3})});
  for (size_t at = 0; at < idat.size(); at += 7) {
    // The last piece may be shorter than 7 bytes; std::min keeps its end inside the data.
    const Bytes piece(idat.begin() + static_cast<long>(at),
                      idat.begin() + static_cast<long>(std::min(at + 7, idat.size())));
    const Bytes chunk = Chunk("IDAT", piece);
    split.insert(split.end(), chunk.begin(), chunk.end());
  }
  split.insert(split.end(), kIend.begin(), kIend.end());

  const TLumenPng whole = Read(original);
  const TLumenPng pieces = Read(split);
  EXPECT_EQ(BitmapRgb(pieces), BitmapRgb(whole));
  // Without the comparison with PIL, both reads could be wrong in the same way and still agree.
  EXPECT_EQ(BitmapRgb(whole), DecodeWithPil(path).Rgb);
}

// Pixels 16 to 19 point past the 16 entries supplied. They must load with their indexes unchanged
// and find zeroed palette entries rather than cause an error.
TEST(PngReader, ShortPaletteLeavesTheRestBlack) {
  const TLumenPng png = Read(Png({Ihdr(4, 2), Palette(16), Chunk("IDAT", Deflate(RawRows(4, 2))), kIend}));
  EXPECT_EQ(png.Palette[15], (TPaletteEntry{15, 100, 240, 0}));
  for (size_t i = 16; i < 256; ++i) EXPECT_EQ(png.Palette[i], TPaletteEntry{}) << i;
  EXPECT_EQ(BitmapIndexes(png), (Bytes{0, 1, 2, 3, 16, 17, 18, 19}));
}

// The file also has no PLTE chunk, although its colour type calls for one, and still loads.
TEST(PngReader, SurplusDataAndUnknownFiltersAreTolerated) {
  Bytes raw = RawRows(3, 2);
  // A row is one filter byte and three pixels, so raw[4] is the filter byte of the second row.
  raw[4] = 9;                                       // second row: an unknown filter leaves its bytes as they are
  raw.insert(raw.end(), {0, 7, 7, 7, 0, 8, 8, 8});  // two rows more than the image has
  const TLumenPng png = Read(Png({Ihdr(3, 2), Chunk("IDAT", Deflate(raw)), kIend}));
  EXPECT_EQ(BitmapIndexes(png), (Bytes{0, 1, 2, 16, 17, 18}));
}

// The first bytes of raw as a zlib stream that stops without its end, at a flush point.
Bytes DeflateUnfinished(const Bytes& raw) {
  // Zeroed allocator fields make zlib use its default memory functions.
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  Bytes out(compressBound(static_cast<uLong>(raw.size())) + 64);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Z_SYNC_FLUSH pushes out everything fed so far but writes neither a final block nor the
  // checksum. A decoder thus gets all the bytes of raw and then runs out of input without seeing
  // the stream end. Z_FINISH would make this the same as Deflate.
  EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  out.resize(out.size() - z.avail_out);
  // zlib reports Z_DATA_ERROR when a stream is dropped before it is finished, but frees its memory
  // all the same, so the result is not looked at.
  deflateEnd(&z);
  return out;
}

// Pixel data may stop early as long as it stops at the end of a row; the rows that never came are
// zero. In the second case the first 5 bytes of twoRows are exactly one row, a filter byte and
// four pixels.
TEST(PngReader, PixelDataEndingBetweenRowsLeavesTheRestZero) {
  const Bytes twoRows = RawRows(4, 2);
  const Bytes zeroRow(4, 0);
  const struct {
    const char* name;
    Bytes file;
    Bytes indexes;
  } cases[] = {
      {"two rows of three", Png({Ihdr(4, 3), Chunk("IDAT", Deflate(twoRows)), kIend}),
       Bytes{0, 1, 2, 3, 16, 17, 18, 19, 0, 0, 0, 0}},
      {"compressed data stopping after a row",
       Png({Ihdr(4, 3), Chunk("IDAT", DeflateUnfinished(Bytes(twoRows.begin(), twoRows.begin() + 5))), kIend}),
       Bytes{0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no pixel data", Png({Ihdr(4, 3), Palette(4), kIend}), Bytes(12, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading once through ReadError first makes a refusal show up as a plain mismatch under the
    // case's name, not as an exception that ends the whole test.
    ASSERT_EQ(ReadError(c.file), "");
    const TLumenPng png = Read(c.file);
    EXPECT_EQ(png.Height(), 3);
    EXPECT_EQ(BitmapIndexes(png), c.indexes);
  }
  // The same rule with three bytes per pixel: 7 bytes are the filter byte and two pixels, so only
  // the first of the two rows is there.
  const TLumenPng rgb = Read(Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", Deflate({0, 10, 20, 30, 40, 50, 60})), kIend}));
  EXPECT_EQ(Bytes(rgb.ScanLine(0), rgb.ScanLine(0) + 6), (Bytes{30, 20, 10, 60, 50, 40}));
  EXPECT_EQ(Bytes(rgb.ScanLine(1), rgb.ScanLine(1) + 6), Bytes(6, 0));

  // A row cut off in the middle is still refused, whether the compressed data ends there or stops.
  Bytes halfRow = twoRows;
  // A full row is 5 bytes, so 7 leave the second row with its filter byte and a single pixel.
  halfRow.resize(7);
  EXPECT_EQ(ReadError(Png({Ihdr(4, 3), Chunk("IDAT", Deflate(halfRow)), kIend})), "Invalid PNG Image");
  EXPECT_EQ(ReadError(Png({Ihdr(4, 3), Chunk("IDAT", DeflateUnfinished(halfRow)), kIend})), "Invalid PNG Image");
}

TEST(PngReader, LargestSideIsAccepted) {
  // One row of this width is a filter byte and kMaxPngSide zero pixels, hence the + 1. The refused
  // neighbour, 16385, is among the malformed files below.
  const TLumenPng png = Read(Png({Ihdr(kMaxPngSide, 1), Chunk("IDAT", Deflate(Bytes(kMaxPngSide + 1, 0))), kIend}));
  EXPECT_EQ(png.Width(), 16384);
}

// Each case breaks one thing in a file that otherwise resembles a readable 4 x 2 image. The
// messages are compared exactly, so a case also fails when the reader stops for some other reason
// with another text.
TEST(PngReader, MalformedFilesAreRefused) {
  const Bytes idat = Chunk("IDAT", Deflate(RawRows(4, 2)));
  const Bytes plte = Palette(4);
  Bytes badIhdr12 = Ihdr(4, 2);
  // Byte 3 is the lowest byte of the big-endian length. The chunk now claims 12 bytes although 13
  // still follow.
  badIhdr12[3] = 12;
  Bytes badIhdr14 = Png({Chunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 2, 8, 3, 0, 0, 0, 0})});
  Bytes badSignature = Png({Ihdr(4, 2), idat, kIend});
  badSignature[1] = 'p';
  Bytes corrupt = Deflate(RawRows(4, 2));
  // The low four bits of a zlib stream's first byte name the method and must be 8 for deflate;
  // 0x79 has 9 there.
  corrupt[0] = 0x79;  // not a zlib header
  Bytes cutShort = Deflate(RawRows(4, 2));
  cutShort.resize(cutShort.size() / 2);
  // A row of 40 different values compresses poorly, so cutting after 10 compressed bytes falls
  // inside the row. The tEXt chunk placed at the cut must be refused, whereas the same kind of
  // chunk ahead of the first IDAT is accepted.
  const Bytes oneRow = Deflate(RawRows(40, 1));
  const Bytes firstHalf(oneRow.begin(), oneRow.begin() + 10);
  const Bytes secondHalf(oneRow.begin() + 10, oneRow.end());

  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The palette of 771 bytes would be 257 entries of three. The width 0x80000001 turns negative if
  // it is taken as a signed 32-bit number. The 16384 x 16384 image keeps to the side limit but
  // would need about 805 million bytes of pixels, while its data holds 10, so it has to fail on
  // the missing data.
  const Case cases[] = {
      {"signature", badSignature, "Invalid PNG Image"},
      {"no header first", Png({plte, Ihdr(4, 2), idat, kIend}), "Invalid PNG Image"},
      {"header of 12 bytes", Png({badIhdr12}), "Invalid PNG Image"},
      {"header of 14 bytes", badIhdr14, "Invalid PNG Image"},
      {"two headers", Png({Ihdr(4, 2), Ihdr(4, 2), idat, kIend}), "Invalid PNG Image"},
      {"width 0", Png({Ihdr(0, 2), idat, kIend}), "Invalid PNG Image"},
      {"height 0", Png({Ihdr(4, 0), idat, kIend}), "Invalid PNG Image"},
      {"width above the bound", Png({Ihdr(16385, 1), idat, kIend}), "Invalid PNG Image"},
      {"height above the bound", Png({Ihdr(1, 16385), idat, kIend}), "Invalid PNG Image"},
      {"width beyond 31 bits", Png({Ihdr(0x80000001u, 1), idat, kIend}), "Invalid PNG Image"},
      {"huge image, tiny data", Png({Ihdr(16384, 16384, 8, 2), idat, kIend}), "Invalid PNG Image"},
      {"palette above 256 entries", Png({Ihdr(4, 2), Chunk("PLTE", Bytes(771, 1)), idat, kIend}), "Invalid PNG Image"},
      {"end with data", Png({Ihdr(4, 2), idat, Chunk("IEND", {0})}), "Invalid PNG Image"},
      {"other chunk inside a row",
       Png({Ihdr(40, 1), Chunk("IDAT", firstHalf), Chunk("tEXt", {'a', 0}), Chunk("IDAT", secondHalf), kIend}),
       "Invalid PNG Image"},
      {"broken compressed data", Png({Ihdr(4, 2), Chunk("IDAT", corrupt), kIend}), "Zlib Error"},
      {"compressed data cut short", Png({Ihdr(4, 2), Chunk("IDAT", cutShort), kIend}), "Invalid PNG Image"},
      {"file ends before the end chunk", Png({Ihdr(4, 2), idat}), "Stream read error"},
      {"chunk longer than the file", Png({Ihdr(4, 2), Bytes{0x7F, 0, 0, 0, 't', 'E', 'X', 't'}}), "Stream read error"},
      {"bit depth 16", Png({Ihdr(4, 2, 16, 2), idat, kIend}), "Unsupported PNG Image"},
      {"bit depth 4", Png({Ihdr(4, 2, 4, 3), idat, kIend}), "Unsupported PNG Image"},
      {"gray", Png({Ihdr(4, 2, 8, 0), idat, kIend}), "Unsupported PNG Image"},
      {"gray with alpha", Png({Ihdr(4, 2, 8, 4), idat, kIend}), "Unsupported PNG Image"},
      {"rgb with alpha", Png({Ihdr(4, 2, 8, 6), idat, kIend}), "Unsupported PNG Image"},
      {"interlaced", Png({Ihdr(4, 2, 8, 3, 1), idat, kIend}), "Unsupported PNG Image"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.file), c.error) << c.name;
}

// The whole file must load first, or the loop would prove nothing. The longest prefix lacks just
// the last CRC byte of the IEND chunk, so a reader that stops as soon as it sees the IEND type
// would fail here.
TEST(PngReader, EveryPrefixOfAFileFailsCleanly) {
  const Bytes file = Png({Ihdr(5, 3, 8, 2), Chunk("IDAT", Deflate(RawRows(5, 3, 3))), kIend});
  ASSERT_EQ(ReadError(file), "");
  for (size_t n = 0; n < file.size(); ++n) {
    EXPECT_NE(ReadError(Bytes(file.begin(), file.begin() + static_cast<long>(n))), "") << n;
  }
}

// PNG stores red, green, blue; the bitmap keeps the reverse order. The pixel 10 20 30 therefore
// lies in memory as 30 20 10.
TEST(PngReader, RgbIsStoredBlueGreenRed) {
  const TLumenPng png = Read(Png({Ihdr(2, 1, 8, 2), Chunk("IDAT", Deflate({0, 10, 20, 30, 40, 50, 60})), kIend}));
  ASSERT_EQ(png.PixelFormat(), TPixelFormat::pf24bit);
  const uint8_t* row = png.ScanLine(0);
  EXPECT_EQ(Bytes(row, row + 6), (Bytes{30, 20, 10, 60, 50, 40}));
}

// ---- The writer

TBitmap PatternBitmap(TPixelFormat format, int32_t width, int32_t height, uint32_t seed) {
  TBitmap bitmap;
  bitmap.SetFormat(format, width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (size_t i = 0; i < bitmap.RowBytes(); ++i) {
      // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The top byte
      // is taken because the low bits of such a generator repeat after short periods. The same
      // seed gives the same picture each time.
      seed = seed * 134775813u + 1;
      row[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
  for (size_t i = 0; i < 256; ++i)
    bitmap.Palette[i] =
        TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 0};
  return bitmap;
}

TEST(PngWriter, OutputPassesPngcheckAndReadsBackInPil) {
  struct Case {
    TPixelFormat format;
    int32_t width;
    int32_t height;
  };
  for (const Case& c :
       {Case{TPixelFormat::pf8bit, 33, 17}, Case{TPixelFormat::pf24bit, 33, 17}, Case{TPixelFormat::pf24bit, 1, 1}}) {
    TempDir dir;
    const auto path = dir / "out.png";
    TLumenPng png;
    // The cast selects the assignment of the base class, which lets a plain TBitmap be copied into
    // the TLumenPng.
    static_cast<TBitmap&>(png) = PatternBitmap(c.format, c.width, c.height, 77);
    TMemoryStream out;
    png.SaveToStream(out);
    out.SaveToFile(path);
    RunTool("pngcheck -q " + Quote(path));
    const test::PilImage pil = DecodeWithPil(path);
    EXPECT_EQ(pil.Mode, c.format == TPixelFormat::pf8bit ? "P" : "RGB");
    EXPECT_EQ(pil.Rgb, BitmapRgb(png));
    if (c.format == TPixelFormat::pf8bit) {
      EXPECT_EQ(pil.Indexes, BitmapIndexes(png));
      EXPECT_EQ(pil.Palette, BitmapPalette(png));
    }
    // PIL has already confirmed the file at this point, so a mismatch here points to the reader
    // and not to the writer.
    EXPECT_EQ(BitmapRgb(Read(out.Bytes())), BitmapRgb(png));
  }
}

// The rows come to 200 x (1 + 600) = 120200 bytes, and noise hardly shrinks, so the data needs
// more than one chunk. All chunks but the last must be exactly 64 KiB.
TEST(PngWriter, DataGoesInFullChunksOf64KiB) {
  TLumenPng png;
  static_cast<TBitmap&>(png) = PatternBitmap(TPixelFormat::pf24bit, 200, 200, 5);  // noise: ~120 KB
  TMemoryStream out;
  png.SaveToStream(out);
  std::vector<size_t> idat;
  for (const ChunkView& c : Chunks(out.Bytes())) {
    if (c.type == "IDAT") idat.push_back(c.data.size());
  }
  ASSERT_GE(idat.size(), 2u);
  for (size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i], 65536u);
  // The last chunk may be short but not empty.
  EXPECT_GT(idat.back(), 0u);
  EXPECT_EQ(BitmapRgb(Read(out.Bytes())), BitmapRgb(png));
}

// The writer has no 4-bit output: the 16-colour picture goes out with 8-bit indexes, and the
// palette is written in full, 256 x 3 = 768 bytes.
TEST(PngWriter, FourBitBmpBecomesAPalettePngWithAllEntries) {
  TempDir dir;
  const auto bmp = dir / "four.bmp";
  RunTool("convert -size 20x6 plasma:fractal -seed 2 -colors 16 BMP3:" + Quote(bmp));
  TLumenPng png;
  LoadBmpFile(png, bmp);
  TMemoryStream out;
  png.SaveToStream(out);
  const auto chunks = Chunks(out.Bytes());
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // The header data starts with width and height, four bytes each, so depth and colour type follow
  // at offsets 8 and 9.
  EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 3);  // colour type: palette
  EXPECT_EQ(chunks[1].type, "PLTE");
  EXPECT_EQ(chunks[1].data.size(), 768u);
  EXPECT_EQ(BitmapRgb(Read(out.Bytes())), DecodeWithPil(bmp).Rgb);
}

// A bitmap that was never given a size has no valid PNG form, since the format does not allow a
// side of 0.
TEST(PngWriter, EmptyBitmapIsRefused) {
  TLumenPng png;
  TMemoryStream out;
  EXPECT_EQ(ErrorOf([&] { png.SaveToStream(out); }), "Invalid PNG Image");
}

}  // namespace
}  // namespace kestrel
