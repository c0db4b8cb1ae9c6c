#include "platform/GlyphRenderer.h"

namespace kestrel {

GlyphMask FakeGlyphRenderer::Mask(FontFace face, char32_t codePoint) {
  GlyphMask mask;
  if (codePoint <= 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0x3000) return mask;
  const int32_t width = codePoint < 0x100 ? 6 : kGlyphCell;
  const auto columns = static_cast<uint32_t>((1u << width) - 1);
  uint32_t x = static_cast<uint32_t>(codePoint) * 2654435761u + (face == FontFace::Mincho ? 0x9E3779B9u : 0u);
  for (auto& row : mask.Rows) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    row = static_cast<uint16_t>(x & columns);
  }
  // Ink in both far corners, so that every glyph reaches the edges of its cell.
  mask.Rows.front() |= 1;
  mask.Rows.back() |= static_cast<uint16_t>(1u << (width - 1));
  return mask;
}

}  // namespace kestrel
