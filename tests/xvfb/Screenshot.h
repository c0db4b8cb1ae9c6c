#pragma once
// The whole X screen photographed by ImageMagick's import, for the checks that run under xvfb-run.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestrel::test {

struct Screenshot {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // 3 bytes a pixel, rows top to bottom
};

// Photographs the screen into file (PPM) and reads it back; false when either fails.
bool TakeScreenshot(const std::filesystem::path& file, Screenshot& shot);

}  // namespace kestrel::test
