#pragma once
// Outside tools for the image tests: ImageMagick to make files, PIL to decode them independently.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"

namespace kestrel::test {

// Runs a shell command; a failure fails the test that called it.
void RunTool(const std::string& command);
// True when the command exits with status 0.
bool ToolSucceeds(const std::string& command);
std::string Quote(const std::filesystem::path& path);

// A picture as PIL decodes it.
struct PilImage {
  std::string Mode;  // PIL's mode before conversion, e.g. "P" or "RGB"
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgb;      // Width x Height x 3, red first
  std::vector<uint8_t> Indexes;  // "P" images: Width x Height palette indexes
  std::vector<uint8_t> Palette;  // "P" images: 768 bytes, padded with 0
};
PilImage DecodeWithPil(const std::filesystem::path& path);

// The bitmap's pixels as red, green, blue bytes (through the palette for 8-bit bitmaps).
std::vector<uint8_t> BitmapRgb(const TBitmap& bitmap);
std::vector<uint8_t> BitmapIndexes(const TBitmap& bitmap);
std::vector<uint8_t> BitmapPalette(const TBitmap& bitmap);

// The message of the kestrel::Exception that f raises, "" when it raises none.
std::string ErrorOf(const std::function<void()>& f);

}  // namespace kestrel::test
