// PNG reader on arbitrary bytes; a picture it accepts must survive writing and reading again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/LumenPng.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TSpanStream stream({data, size});
  TBitmap bitmap;
  try {
    ReadPngImage(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  if (bitmap.Width() < 1 || bitmap.Height() < 1 || bitmap.Width() > kMaxPngSide || bitmap.Height() > kMaxPngSide) {
    std::abort();
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  // Writing leaves the position at the end, so the reader needs it set back to the start.
  out.SetPosition(0);
  TBitmap back;
  // This read stands outside the try block: refusing the writer's own output is a crash.
  ReadPngImage(back, out);
  if (back.PixelFormat() != bitmap.PixelFormat() || back.Width() != bitmap.Width() ||
      back.Height() != bitmap.Height()) {
    std::abort();
  }
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    // Format and width are known to match here, so one row length serves both pictures.
    if (std::memcmp(back.ScanLine(y), bitmap.ScanLine(y), bitmap.RowBytes()) != 0) std::abort();
  }
  return 0;
}
