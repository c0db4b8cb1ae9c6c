/*
 * Turns a code point into a 12 x 12 ink mask by trying an ordered list of font files.
 * Library::Render walks the list for the face, gets each file through Open, which loads and sizes
 * it once and caches the outcome, and hands the rendered glyph slot to InkOf. SizeForCell fixes
 * the scale and the baseline when a file is opened, and InkOf relies on that baseline to place the
 * rows. The lists come from environment settings followed by built-in paths, and their order is
 * the order of preference.
 */
#include "platform/GlyphRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace kestrel {

namespace {

const std::filesystem::path kEfontBitmap = "/usr/share/fonts/X11/misc/b12.pcf.gz";
const std::filesystem::path kVlGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const std::filesystem::path kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// One font file, sized for the 12-pixel cell.
struct FontFile {
  FT_Face Face = nullptr;
  int32_t Baseline = 0;
};

// Sizes a face for the cell; false when it cannot be (a bitmap font without a 12-pixel strike).
bool SizeForCell(FT_Face face, int32_t& baseline) {
  if (!FT_IS_SCALABLE(face)) {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      if (face->available_sizes[i].height != kGlyphCell) continue;
      if (FT_Select_Size(face, i) != 0) return false;
      // FreeType metrics are in 1/64 pixel, so the shift leaves whole pixels.
      baseline = static_cast<int32_t>(face->size->metrics.ascender >> 6);
      return true;
    }
    return false;
  }
  double ascent = 0, descent = 0;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF, in which case its ascent and descent
  // must not be used.
  if (os2 && os2->version != 0xFFFF) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  if (ascent + descent <= 0) {
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    ascent = hhea ? hhea->Ascender : face->ascender;
    // The header's descender is normally negative, below the baseline, while usWinDescent is a
    // positive distance; the sign is flipped so that both branches add up to a height.
    descent = hhea ? -hhea->Descender : -face->descender;
  }
  if (ascent + descent <= 0 || face->units_per_EM == 0) return false;
  // With 1000 units per em, ascent 1000 and descent 200, this gives 12 * 1000 / 1200 = 10 pixels,
  // passed on as 640 in 1/64 units, and the baseline becomes 12 * 1000 / 1200 = 10. At 72 dpi a
  // point equals a pixel.
  const double pixels = kGlyphCell * face->units_per_EM / (ascent + descent);
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::nearbyint(pixels * 64)), 72, 72) != 0) return false;
  baseline = static_cast<int32_t>(std::nearbyint(kGlyphCell * ascent / (ascent + descent)));
  return true;
}

// The rendered glyph slot's ink, its pen at (0, baseline).
GlyphMask InkOf(const FT_GlyphSlot slot, int32_t baseline) {
  GlyphMask mask;
  const FT_Bitmap& bitmap = slot->bitmap;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return mask;
  const int32_t rows = static_cast<int32_t>(bitmap.rows);
  const int32_t width = static_cast<int32_t>(bitmap.width);
  const int32_t pitch = bitmap.pitch;
  for (int32_t r = 0; r < rows; ++r) {
    // bitmap_top is the height of the top row above the baseline: with baseline 10 and bitmap_top
    // 8, the first bitmap row lands in cell row 2.
    const int32_t y = baseline - slot->bitmap_top + r;
    if (y < 0 || y >= kGlyphCell) continue;
    // A negative pitch means the rows are stored bottom-up, so the top row is the last one in
    // memory.
    const unsigned char* row = bitmap.buffer + (pitch >= 0 ? r * pitch : (rows - 1 - r) * -pitch);
    for (int32_t c = 0; c < width; ++c) {
      const int32_t x = slot->bitmap_left + c;
      if (x < 0 || x >= kGlyphCell) continue;
      // Mono bitmaps pack the leftmost pixel into the highest bit, the reverse of GlyphMask:
      // column 10 is bit 5 of byte 1. Grey pixels count as ink from half coverage up.
      const bool ink = mono ? ((row[c >> 3] >> (7 - (c & 7))) & 1) != 0 : row[c] >= 128;
      if (ink) mask.Rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
    }
  }
  return mask;
}

}  // namespace

bool GlyphMask::Empty() const {
  return std::all_of(Rows.begin(), Rows.end(), [](uint16_t row) { return row == 0; });
}

class FreeTypeGlyphRenderer::Library {
 public:
  Library(std::vector<std::filesystem::path> gothic, std::vector<std::filesystem::path> mincho)
      : gothic_(std::move(gothic)), mincho_(std::move(mincho)) {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~Library() {
    // Faces belong to the library and have to be released before it. Entries for files that
    // couldn't be used hold no face.
    for (auto& [path, file] : files_) {
      if (file && file->Face) FT_Done_Face(file->Face);
    }
    if (library_) FT_Done_FreeType(library_);
  }

  GlyphMask Render(FontFace face, char32_t codePoint) {
    if (!library_) return {};
    for (const auto& path : face == FontFace::Mincho ? mincho_ : gothic_) {
      const FontFile* file = Open(path);
      if (!file) continue;
      const FT_UInt index = FT_Get_Char_Index(file->Face, codePoint);
      // Index 0 is the font's missing-glyph entry, so the next file gets its turn. A character
      // that exists but is blank, such as a space, ends the search with an empty mask.
      if (index == 0) continue;
      if (FT_Load_Glyph(file->Face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
      return InkOf(file->Face->glyph, file->Baseline);
    }
    return {};
  }

 private:
  // The sized font of a file, opened on first use; nullptr when it cannot serve.
  const FontFile* Open(const std::filesystem::path& path) {
    // The entry starts out empty and stays so when opening or sizing fails, so an unusable file is
    // tried only once per Library. Map nodes don't move, which keeps the returned pointer valid as
    // more files are added.
    auto [it, added] = files_.try_emplace(path);
    if (added) {
      FontFile file;
      if (FT_New_Face(library_, path.c_str(), 0, &file.Face) == 0) {
        if (SizeForCell(file.Face, file.Baseline)) {
          it->second = file;
        } else {
          FT_Done_Face(file.Face);
        }
      }
    }
    return it->second ? &*it->second : nullptr;
  }

  FT_Library library_ = nullptr;
  std::vector<std::filesystem::path> gothic_;
  std::vector<std::filesystem::path> mincho_;
  std::map<std::filesystem::path, std::optional<FontFile>> files_;
};

FreeTypeGlyphRenderer::FreeTypeGlyphRenderer(std::vector<std::filesystem::path> gothicFonts,
                                             std::vector<std::filesystem::path> minchoFonts)
    : library_(std::make_unique<Library>(std::move(gothicFonts), std::move(minchoFonts))) {}

// Defined here because unique_ptr needs the complete Library type to destroy it.
FreeTypeGlyphRenderer::~FreeTypeGlyphRenderer() = default;

std::vector<std::filesystem::path> FreeTypeGlyphRenderer::GothicFonts(const Environment& environment) {
  std::vector<std::filesystem::path> fonts;
  // A chosen font only goes to the front; characters it lacks still come from the fonts below.
  if (const auto chosen = environment("KESTREL_FONT"); chosen && !chosen->empty()) fonts.emplace_back(*chosen);
  fonts.push_back(kEfontBitmap);
  fonts.push_back(kVlGothic);
  return fonts;
}

std::vector<std::filesystem::path> FreeTypeGlyphRenderer::MinchoFonts(const Environment& environment) {
  std::vector<std::filesystem::path> fonts;
  if (const auto chosen = environment("KESTREL_FONT_MINCHO"); chosen && !chosen->empty()) fonts.emplace_back(*chosen);
  fonts.push_back(kIpaMincho);
  for (auto& font : GothicFonts(environment)) fonts.push_back(std::move(font));
  return fonts;
}

std::unique_ptr<FreeTypeGlyphRenderer> FreeTypeGlyphRenderer::FromEnvironment(const Environment& environment) {
  return std::make_unique<FreeTypeGlyphRenderer>(GothicFonts(environment), MinchoFonts(environment));
}

GlyphMask FreeTypeGlyphRenderer::Render(FontFace face, char32_t codePoint) { return library_->Render(face, codePoint); }

}  // namespace kestrel
