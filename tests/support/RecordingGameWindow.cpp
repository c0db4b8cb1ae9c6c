/*
 * Stands in for the screen in tests: each picture presented is counted and, as the flags ask,
 * reduced to a checksum, kept as pixels or written as a PNG. Present does all of this in one pass
 * over the caller's buffer, and its rows are found through the pitch, which may be wider than the
 * picture.
 */
#include "tests/support/RecordingGameWindow.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics/Bitmap.h"
#include "graphics/LumenPng.h"
#include "platform/Stream.h"

namespace kestrel::test {

namespace {

// The pitch counts bytes, so the offset is added to a byte pointer; added to a uint16_t pointer it
// would reach twice as far.
const uint16_t* Row(const uint16_t* pixels, int pitchBytes, int y) {
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                           static_cast<ptrdiff_t>(y) * pitchBytes);
}

}  // namespace

// Without the variable nothing changes, so a folder set by the test stays in force.
void TRecordingGameWindow::DumpAllWhenAsked(const std::filesystem::path& name) {
  if (const char* folder = std::getenv("KESTREL_DUMP_FRAMES")) {
    DumpFolder = std::filesystem::path(folder) / name;
    DumpAll = true;
  }
}

HResult TRecordingGameWindow::Create() {
  Created = true;
  return S_OK_RESULT;
}

HResult TRecordingGameWindow::SetMode(bool fullScreen, int width, int height) {
  Modes.push_back({fullScreen, width, height});
  return S_OK_RESULT;
}

// Only width * 2 bytes of a row are hashed, so padding at its end cannot change the result. Null
// pixels give 0, the checksum of no data.
uint32_t TRecordingGameWindow::Crc(const uint16_t* pixels, int width, int height, int pitchBytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (int y = 0; y < height && pixels; ++y) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(Row(pixels, pitchBytes, y)), static_cast<uInt>(width) * 2);
  }
  return static_cast<uint32_t>(crc);
}

void TRecordingGameWindow::Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect&) {
  ++PresentCount;
  if (KeepCrcs) Crcs.push_back(Crc(pixels, width, height, pitchBytes));
  if (KeepLastFrame) {
    // Rows are packed without padding: pixel (x, y) lies at y * width + x.
    LastFrame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::copy_n(Row(pixels, pitchBytes, y), width, LastFrame.begin() + static_cast<ptrdiff_t>(y) * width);
    }
  }
  // The count was raised above, so the first picture is number 1 and becomes frame-000001.png.
  if (!DumpFolder.empty() && (DumpAll || DumpPresents.count(PresentCount))) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(PresentCount));
    std::filesystem::create_directories(DumpFolder);
    WriteRgb565Png(DumpFolder / name, pixels, width, height, pitchBytes);
  }
}

void WriteRgb565Png(const std::filesystem::path& path, const uint16_t* pixels, int width, int height, int pitchBytes) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf24bit, width, height);
  for (int y = 0; y < height; ++y) {
    const uint16_t* in = Row(pixels, pitchBytes, y);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Scaling by 255/31 and 255/63 maps full intensity to 255 exactly, where a plain shift would
      // stop at 248 or 252. For example, 0xF800 gives red 255 and green and blue 0, and a blue of
      // 16 gives 131.
      const uint16_t c = in[x];
      out[3 * x] = static_cast<uint8_t>((c & 31) * 255 / 31);  // stored blue, green, red
      out[3 * x + 1] = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
      out[3 * x + 2] = static_cast<uint8_t>((c >> 11) * 255 / 31);
    }
  }
  TFileStream file(path, TFileMode::Create);
  WritePngImage(bitmap, file);
  file.Flush();
}

}  // namespace kestrel::test
