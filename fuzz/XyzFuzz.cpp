// XYZ reader on arbitrary bytes; a picture it accepts must survive writing and reading again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/LumenXyz.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TSpanStream stream({data, size});
  TBitmap bitmap;
  try {
    ReadXyzImage(bitmap, stream);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream out;
  WriteXyzImage(bitmap, out);
  // Writing leaves the position behind the last byte, so the second read needs it back at the
  // start.
  out.SetPosition(0);
  TBitmap back;
  // This read stands outside the try block: a refusal of the writer's own output escapes and ends
  // the run as a failure.
  ReadXyzImage(back, out);
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.Palette != bitmap.Palette) {
    std::abort();
  }
  // A picture without row bytes has no pixels to compare.
  for (int32_t y = 0; y < bitmap.Height() && bitmap.RowBytes() > 0; ++y) {
    if (std::memcmp(back.ScanLine(y), bitmap.ScanLine(y), bitmap.RowBytes()) != 0) std::abort();
  }
  return 0;
}
