/*
 * Fills a paletted bitmap from a callback, encodes it in memory and saves it, so benchmarks need
 * no picture files of their own.
 */
#pragma once
// Pictures the benchmarks write into their game folders: 8-bit PNGs whose pixels a function gives.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "graphics/Bitmap.h"
#include "graphics/LumenPng.h"
#include "platform/Stream.h"

namespace kestrel::bench {

inline void WritePicture(const std::filesystem::path& path, int32_t width, int32_t height,
                         const std::function<uint8_t(int32_t, int32_t)>& index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int32_t i = 0; i < 256; ++i) {
    // The casts wrap at 256: entry 100 becomes 100, 155 and 188, since 700 - 512 = 188.
    bitmap.Palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = index(x, y);
  }
  TMemoryStream png;
  WritePngImage(bitmap, png);
  // The folder has to exist before the file is saved into it.
  std::filesystem::create_directories(path.parent_path());
  png.SaveToFile(path);
}

}  // namespace kestrel::bench
