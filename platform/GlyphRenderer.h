#pragma once
// One character of the system font as the ink of a 12 x 12 cell: 6 pixels wide for a single-byte
// character, 12 for a double-byte one, the pen at the cell's left edge on its baseline.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Environment.h"

namespace kestrel {

inline constexpr int32_t kGlyphCell = 12;

enum class FontFace { Gothic, Mincho };

// Row i, bit j (bit 0 the leftmost column) is set where the glyph has ink.
struct GlyphMask {
  std::array<uint16_t, kGlyphCell> Rows{};
  bool Ink(int32_t x, int32_t y) const { return ((Rows[static_cast<size_t>(y)] >> x) & 1) != 0; }
  bool Empty() const;
  friend bool operator==(const GlyphMask&, const GlyphMask&) = default;
};

class GlyphRenderer {
 public:
  virtual ~GlyphRenderer() = default;
  // The ink of a Unicode code point in a face; no ink when no font has the character.
  virtual GlyphMask Render(FontFace face, char32_t codePoint) = 0;
};

// Monochrome FreeType rendering from a list of font files per face: a code point comes from the
// first file that has it, and files that are missing or unreadable are skipped. A bitmap font gives
// its 12-pixel strike with the baseline at the strike's ascent. An outline font fills the 12-pixel
// cell with its Windows ascent and descent (OS/2 table; the horizontal header's without one):
// pixel size 12 x units per em / (ascent + descent), baseline round(12 x ascent / (ascent + descent)).
// Ink outside the cell is cut off.
class FreeTypeGlyphRenderer final : public GlyphRenderer {
 public:
  FreeTypeGlyphRenderer(std::vector<std::filesystem::path> gothicFonts, std::vector<std::filesystem::path> minchoFonts);
  ~FreeTypeGlyphRenderer() override;
  FreeTypeGlyphRenderer(const FreeTypeGlyphRenderer&) = delete;
  FreeTypeGlyphRenderer& operator=(const FreeTypeGlyphRenderer&) = delete;

  // Gothic: KESTREL_FONT when set, the 12-pixel efont bitmap font, VL Gothic. Mincho:
  // KESTREL_FONT_MINCHO when set, IPA Mincho, then the Gothic list.
  static std::unique_ptr<FreeTypeGlyphRenderer> FromEnvironment(const Environment& environment);
  static std::vector<std::filesystem::path> GothicFonts(const Environment& environment);
  static std::vector<std::filesystem::path> MinchoFonts(const Environment& environment);

  GlyphMask Render(FontFace face, char32_t codePoint) override;

 private:
  class Library;
  std::unique_ptr<Library> library_;
};

// Fixed ink made from the code point and face alone: 6 columns wide below U+0100, 12 from there;
// none for control characters and spaces.
class FakeGlyphRenderer final : public GlyphRenderer {
 public:
  static GlyphMask Mask(FontFace face, char32_t codePoint);
  GlyphMask Render(FontFace face, char32_t codePoint) override { return Mask(face, codePoint); }
};

}  // namespace kestrel
