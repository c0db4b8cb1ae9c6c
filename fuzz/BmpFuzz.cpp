// BMP reader on arbitrary bytes, then the sheet loader on what it reads.
#include <cstdint>
#include <cstdlib>

#include "graphics/BmpImage.h"
#include "graphics/LumenSheet.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TSpanStream stream({data, size});
  TBitmap bitmap;
  try {
    ReadBmpImage(bitmap, stream);
  } catch (const Exception&) {
    // A refused file is a normal outcome, not a finding.
    return 0;
  }
  // Whatever the reader accepts must have sides from 1 to kMaxBmpSide; aborting makes the fuzzer
  // report a breach.
  if (bitmap.Width() < 1 || bitmap.Height() < 1 || bitmap.Width() > kMaxBmpSide || bitmap.Height() > kMaxBmpSide) {
    std::abort();
  }
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
    TLumenSheet sheet;
    sheet.SetSize(24, 32);
    // The offset follows the input's size: 107 bytes give (-7, 2).
    sheet.LoadFromBitmap(bitmap, TPoint{-static_cast<int32_t>(size % 50), static_cast<int32_t>(size % 7)});
  }
  return 0;
}
