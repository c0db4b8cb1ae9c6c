/*
 * Runs shell tools for the image tests, decodes pictures through Python's PIL as a second opinion,
 * and flattens a TBitmap into byte lists. DecodeWithPil writes a script to a temporary folder,
 * runs it with RunTool and parses the binary dump. The Bitmap functions use the same row and
 * channel order as the PilImage fields, so the two can be compared directly.
 */
#include "tests/graphics/ImageTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace kestrel::test {

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// ASSERT_EQ needs a void function and returns from this one only, so the caller carries on after a
// failed command.
void RunTool(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  ASSERT_EQ(status, 0) << command;
}

bool ToolSucceeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

namespace {

// The dump holds a length byte, the mode name, width and height as little-endian 32-bit values and
// RGB triples. Mode P adds a palette, padded to 768 bytes so that the indexes start at a fixed
// offset.
constexpr const char* kDumpScript = R"(
import sys, struct
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
out = open(sys.argv[2], 'wb')
mode = im.mode.encode()
out.write(struct.pack('<B', len(mode)) + mode + struct.pack('<ii', im.size[0], im.size[1]))
out.write(im.convert('RGB').tobytes())
if im.mode == 'P':
    pal = (im.getpalette() or [])[:768]
    out.write(bytes(pal + [0] * (768 - len(pal))))
    out.write(im.tobytes())
)";

// The top byte is widened first, as shifting a value of 128 or more by 24 would not fit an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

PilImage DecodeWithPil(const std::filesystem::path& path) {
  TempDir dir;
  const auto script = dir.Write("dump.py", std::string(kDumpScript));
  const auto dump = dir / "dump.bin";
  PilImage image;
  RunTool("/usr/bin/python3 " + Quote(script) + " " + Quote(path) + " " + Quote(dump));
  const auto bytes = ReadFileBytes(dump);
  if (bytes.empty()) return image;
  // For mode P the length is 1, so the width is at 2, the height at 6 and the pixels at 10.
  size_t at = 1 + bytes[0];
  image.Mode.assign(bytes.begin() + 1, bytes.begin() + static_cast<long>(at));
  image.Width = static_cast<int32_t>(Le32(bytes, at));
  image.Height = static_cast<int32_t>(Le32(bytes, at + 4));
  at += 8;
  const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
  image.Rgb.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 3 * pixels));
  at += 3 * pixels;
  if (image.Mode == "P") {
    image.Palette.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 768));
    image.Indexes.assign(bytes.begin() + static_cast<long>(at + 768), bytes.end());
  }
  return image;
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    // Only Exception is turned into text; another type passes through to the test.
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

std::vector<uint8_t> BitmapRgb(const TBitmap& bitmap) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
        const TPaletteEntry& e = bitmap.Palette[row[x]];
        rgb.insert(rgb.end(), {e.Red, e.Green, e.Blue});
      } else {
        // Pixels that are not 8-bit are read as three bytes stored blue, green, red, and turned
        // round here.
        rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> BitmapIndexes(const TBitmap& bitmap) {
  std::vector<uint8_t> indexes;
  // Copies Width bytes per row, which assumes one byte per pixel and leaves out padding.
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    indexes.insert(indexes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
  return indexes;
}

std::vector<uint8_t> BitmapPalette(const TBitmap& bitmap) {
  std::vector<uint8_t> palette;
  for (const TPaletteEntry& e : bitmap.Palette) palette.insert(palette.end(), {e.Red, e.Green, e.Blue});
  return palette;
}

}  // namespace kestrel::test
