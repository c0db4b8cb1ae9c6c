// DrawText on arbitrary bytes, colours and positions in both code pages: it never fails and never
// writes outside its sheet (the sanitizers watch the sheet's edges).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "graphics/GR_System.h"

namespace {

struct Graphics {
  Graphics() {
    for (kestrel::TLcfSystemGraphic* g : {&western, &japanese}) {
      for (int32_t y = 0; y < g->SystemSheet.Height(); ++y) {
        for (int32_t x = 0; x < g->SystemSheet.Width(); ++x) {
          g->SystemSheet.GetScanLine(y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 250);
        }
      }
    }
  }
  kestrel::TLumenBoard screen;
  kestrel::FakeGlyphRenderer glyphs;
  kestrel::MemoryResources resources;
  kestrel::TLcfSystemGraphic western{screen, glyphs, kestrel::CodePage(1252), resources};
  kestrel::TLcfSystemGraphic japanese{screen, glyphs, kestrel::CodePage(932), resources};
};

}  // namespace

// Bytes 0: code page, face and sheet width; 1: colour; 2-3 and 4-5: x and y; then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Graphics graphics;
  if (size < 6) return 0;
  kestrel::TLcfSystemGraphic& g = (data[0] & 1) != 0 ? graphics.japanese : graphics.western;
  g.SetFontFace((data[0] >> 1) & 1);
  int16_t x, y;
  std::memcpy(&x, data + 2, 2);
  std::memcpy(&y, data + 4, 2);
  kestrel::TLumenSheet target;
  target.SetSize(1 + (data[0] >> 2), 1 + (data[0] >> 3));
  const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);
  g.DrawText(target, x, y, static_cast<int8_t>(data[1]), text);
  return 0;
}
