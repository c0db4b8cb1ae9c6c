/*
 * Builds 32-bit pictures in memory and works on them: it allocates pixels, decodes BMP data,
 * copies clipped rectangles and draws text with FreeType. Rows follow each other without padding,
 * and the buffer comes from a memory resource, which may be an arena of large mappings that its
 * destructor unmaps. Text is split from UTF-8 into code points, each is given a face, with a
 * fallback font where the style's own lacks the character, and the result is measured or blended
 * into a picture. Measuring and drawing share cached faces under one mutex.
 */
#include "platform/SkinImage.h"

#include <SDL.h>
#include <sys/mman.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Exception.h"
#include "platform/FontFiles.h"

namespace kestrel {

// Negative sizes become 0 and give an empty picture. Pixels is sized from the members, not the
// parameters, so Width and Height must be declared before it. Widening before the multiplication
// keeps the product from overflowing int.
SkinImage::SkinImage(int width, int height, uint32_t fill, std::pmr::memory_resource* memory)
    : Width(std::max(width, 0)), Height(std::max(height, 0)),
      Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), fill, memory) {}

namespace {

// 2 MiB, the usual huge page size on x86-64.
constexpr size_t kHugePage = 2u << 20;

}  // namespace

PictureArena::PictureArena(size_t expectedBytes) : expected_(expectedBytes) {}

// Unmaps everything at once, so pictures whose pixels live here must be gone before the arena.
PictureArena::~PictureArena() {
  for (const auto& [base, size] : mappings_) ::munmap(base, size);
}

// Hands out memory by moving an offset forward through the newest mapping; what is left of older
// mappings is not used again.
void* PictureArena::do_allocate(size_t bytes, size_t alignment) {
  if (!mappings_.empty()) {
    // Rounds up to the alignment: with 10 bytes used and an alignment of 8 the block starts at 16.
    // The offset is enough because each mapping itself starts on a huge page.
    const size_t start = (used_ + alignment - 1) / alignment * alignment;
    if (start + bytes <= mappings_.back().second) {
      used_ = start + bytes;
      return static_cast<char*>(mappings_.back().first) + start;
    }
  }
  // Only the first mapping grows to the expected size; later ones fit their request. Sizes round
  // up to whole huge pages, so 3 MiB take 4.
  const size_t size = (std::max(bytes, mappings_.empty() ? expected_ : bytes) + kHugePage - 1) / kHugePage * kHugePage;
  // One huge page more than needed, so that an aligned stretch of the full size fits wherever the
  // mapping lands.
  void* base = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  // Huge pages must start on a huge page: give back the unaligned head and the rest of the tail.
  const auto address = reinterpret_cast<uintptr_t>(base);
  // With size 4 MiB and a mapping from 5 to 11 MiB, aligned is 6 MiB: the head from 5 to 6 and the
  // tail from 10 to 11 go back.
  const uintptr_t aligned = (address + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > address) ::munmap(base, aligned - address);
  if (aligned + size < address + size + kHugePage) {
    ::munmap(reinterpret_cast<void*>(aligned + size), address + size + kHugePage - (aligned + size));
  }
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  mappings_.emplace_back(reinterpret_cast<void*>(aligned), size);
  used_ = bytes;
  return reinterpret_cast<void*>(aligned);
}

SkinImage DecodeSkinBitmap(std::span<const uint8_t> file, std::pmr::memory_resource* memory) {
  // SDL takes the length as an int, hence the upper limit.
  if (file.empty() || file.size() > static_cast<size_t>(INT32_MAX)) throw Exception("not a bitmap");
  SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (!stream) throw Exception(SDL_GetError());
  // The 1 has SDL close the stream, on failure too.
  SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
  if (!loaded) throw Exception(std::string("not a bitmap: ") + SDL_GetError());
  if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)) {
    // Pixel conversion knows no palettes: through a surface of full colours first.
    SDL_Surface* full = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!full) throw Exception(SDL_GetError());
    loaded = full;
  }
  SkinImage image(loaded->w, loaded->h, 0, memory);
  // Source rows may be padded, so they are stepped by the surface's own pitch; the picture's rows
  // are exactly Width * 4 bytes.
  const int converted = SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels, loaded->pitch,
                                          SDL_PIXELFORMAT_RGB888, image.Pixels.data(), image.Width * 4);
  // Freed before the result is checked, so a failed conversion releases it too.
  SDL_FreeSurface(loaded);
  if (converted != 0) throw Exception(SDL_GetError());
  // The format leaves the top byte without meaning; clearing it makes equal colours equal numbers.
  for (uint32_t& pixel : image.Pixels) pixel &= 0xFFFFFF;
  return image;
}

void CopyPixels(SkinImage& target, int dx, int dy, const SkinImage& source, int sx, int sy, int width, int height) {
  // Clip against the source, then the target, moving both corners together.
  const auto clip = [&](int& s, int& d, int& size, int sourceSize, int targetSize) {
    // A start of -3 with d 10 and size 8 becomes start 0, d 13, size 5: the part outside is
    // dropped and the rest keeps its place.
    if (s < 0) { d -= s; size += s; s = 0; }
    if (d < 0) { s -= d; size += d; d = 0; }
    // May come out negative when the rectangles miss each other; the check after both calls
    // catches that.
    size = std::min({size, sourceSize - s, targetSize - d});
  };
  clip(sx, dx, width, source.Width, target.Width);
  clip(sy, dy, height, source.Height, target.Height);
  if (width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    const auto from = source.Pixels.begin() + (static_cast<ptrdiff_t>(sy + row) * source.Width + sx);
    std::copy(from, from + width, target.Pixels.begin() + (static_cast<ptrdiff_t>(dy + row) * target.Width + dx));
  }
}

// ---- FreeType

namespace {

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The number of bytes that follow the lead. ASCII, stray continuation bytes and leads no valid
  // sequence has (0xC0, 0xC1, 0xF5 and up) give 0 and are returned as they are, as is a sequence
  // cut off by the end of the text.
  const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
  if (extra == 0 || at + static_cast<size_t>(extra) >= text.size()) {
    ++at;
    return lead;
  }
  // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. C3 A9 gives
  // 3, then 3 * 64 + 0x29 = 0xE9.
  char32_t value = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(at + static_cast<size_t>(i));
    // Only the lead is used up, so the next call starts at the byte that broke the sequence. Each
    // path moves at forward, which lets the caller's loop end.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return lead;
    }
    value = (value << 6) | (next & 0x3F);
  }
  at += static_cast<size_t>(extra) + 1;
  return value;
}

}  // namespace

struct FreeTypeTextRenderer::Impl {
  // Face is borrowed from faces and must not be closed through a glyph.
  struct Glyph {
    FT_Face Face;
    char32_t Code;
  };

  FT_Library library = nullptr;
  std::mutex mutex;
  std::map<std::string, FT_Face> faces;          // by face name or font file, and cell height
  std::map<char32_t, FontFile> fallbackFiles;    // looked up once for each character

  // A face drawn at the style's cell height (ascent plus descent, as a positive font height asks for).
  FT_Face Open(const std::string& key, const std::string& file, int index, const TextStyle& style) {
    if (const auto it = faces.find(key); it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(library, file.c_str(), index, &face)) {
      throw Exception("no font for \"" + style.Face + "\"");
    }
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    // FreeType measures in 64ths of a pixel: a height of 16 is passed as 1024.
    request.height = static_cast<FT_Long>(std::max(style.Height, 1)) << 6;
    if (FT_Request_Size(face, &request)) {
      // Not in faces yet, so the destructor would not close it.
      FT_Done_Face(face);
      throw Exception("font \"" + file + "\" cannot be drawn at " + std::to_string(style.Height));
    }
    faces[key] = face;
    return face;
  }

  FT_Face Face(const TextStyle& style) {
    const std::string key = style.Face + "/" + std::to_string(style.Height) + "/" + std::to_string(style.Weight);
    // Checked here although Open checks too: the font file search is an argument of that call and
    // would run even for a cached face.
    if (const auto it = faces.find(key); it != faces.end()) return it->second;
    // Liberation Sans has Arial's metrics.
    return Open(key, FindFontFile(style.Face == "Arial" ? "Liberation Sans" : style.Face), 0, style);
  }

  // The face that draws each character: the style's own, else the first installed font that has
  // the character (found through fontconfig), else the style's own with its missing-glyph box.
  std::vector<Glyph> Glyphs(std::string_view text, const TextStyle& style) {
    FT_Face primary = Face(style);
    std::vector<Glyph> glyphs;
    std::vector<char32_t> unknown;
    for (size_t at = 0; at < text.size();) {
      const char32_t code = NextCodePoint(text, at);
      glyphs.push_back({primary, code});
      // Control characters are not worth a font search and stay with the style's own face.
      const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
      // Characters searched for before are skipped, even those for which no font was found: they
      // are remembered with an empty path.
      if (!control && !FT_Get_Char_Index(primary, code) && !fallbackFiles.contains(code)) unknown.push_back(code);
    }
    if (!unknown.empty()) {
      // Each missing character is asked for once, all in a single search; found[i] belongs to
      // unknown[i].
      std::sort(unknown.begin(), unknown.end());
      unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
      const std::vector<FontFile> found = FindFontFilesFor(unknown);
      for (size_t i = 0; i < unknown.size(); ++i) fallbackFiles[unknown[i]] = found[i];
    }
    for (Glyph& glyph : glyphs) {
      if (FT_Get_Char_Index(primary, glyph.Code)) continue;
      const auto file = fallbackFiles.find(glyph.Code);
      if (file == fallbackFiles.end() || file->second.Path.empty()) continue;
      // The index is part of the key because one font file can hold several faces.
      const std::string key = file->second.Path + "#" + std::to_string(file->second.Index) + "/" + std::to_string(style.Height);
      try {
        glyph.Face = Open(key, file->second.Path, file->second.Index, style);
      } catch (const Exception&) {
        file->second = {};  // unreadable: the missing-glyph box it is
      }
    }
    return glyphs;
  }

  // Rounds 64ths to whole pixels: 550, about 8.6 pixels, gives 9. The slot holds the glyph loaded
  // last, so the character must be loaded just before.
  static int Advance(FT_Face face) { return static_cast<int>((face->glyph->advance.x + 32) >> 6); }

  int Width(const std::vector<Glyph>& glyphs) {
    int width = 0;
    for (const Glyph& glyph : glyphs) {
      // A glyph that cannot be loaded adds nothing, just as DrawText skips it without moving the
      // pen.
      if (!FT_Load_Char(glyph.Face, glyph.Code, FT_LOAD_DEFAULT)) width += Advance(glyph.Face);
    }
    return width;
  }
};

FreeTypeTextRenderer::FreeTypeTextRenderer() : impl_(new Impl) {
  if (FT_Init_FreeType(&impl_->library)) {
    // The destructor does not run when the constructor throws.
    delete impl_;
    throw Exception("FreeType cannot start");
  }
}

FreeTypeTextRenderer::~FreeTypeTextRenderer() {
  // Faces go before the library, since FT_Done_FreeType closes those still open and would leave
  // these pointers dangling.
  for (auto& [key, face] : impl_->faces) FT_Done_Face(face);
  FT_Done_FreeType(impl_->library);
  delete impl_;
}

int FreeTypeTextRenderer::TextWidth(std::string_view text, const TextStyle& style) {
  // Held for the whole call: besides the caches, loading a character overwrites the slot of a face
  // that other calls share.
  std::lock_guard lock(impl_->mutex);
  return impl_->Width(impl_->Glyphs(text, style));
}

void FreeTypeTextRenderer::DrawText(SkinImage& target, const TRect& rect, std::string_view text, const TextStyle& style) {
  std::lock_guard lock(impl_->mutex);
  const std::vector<Impl::Glyph> glyphs = impl_->Glyphs(text, style);
  FT_Face face = impl_->Face(style);
  const TRect clip{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, target.Width),
                   std::min(rect.Bottom, target.Height)};
  const int cell = std::max(style.Height, 1);
  // The baseline splits the cell as the style's font's design ascent and descent do.
  const long designHeight = std::max<long>(face->ascender - face->descender, 1);
  // Descender is negative below the baseline, hence the subtraction above; adding half the divisor
  // rounds. Ascender 1854 and descender -434 put the baseline of a 16 pixel cell at 13.
  const int ascender = static_cast<int>((2L * cell * face->ascender + designHeight) / (2 * designHeight));

  // Advances first, for the box behind the text.
  const int width = impl_->Width(glyphs);
  // The box is as wide as the advances and one cell high, cut to the clip. Glyph pixels reaching
  // beyond it but still inside rect blend with what was there.
  for (int y = std::max(rect.Top, clip.Top); y < std::min(rect.Top + cell, clip.Bottom); ++y) {
    for (int x = std::max(rect.Left, clip.Left); x < std::min(rect.Left + width, clip.Right); ++x) target.At(x, y) = style.Background;
  }

  const auto blend = [](uint32_t back, uint32_t ink, int cover) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const int b = static_cast<int>((back >> shift) & 0xFF), i = static_cast<int>((ink >> shift) & 0xFF);
      // Adding 127 rounds to the nearest value. Cover 255 gives the ink exactly; white at cover
      // 128 over black gives 128.
      out |= static_cast<uint32_t>((b * (255 - cover) + i * cover + 127) / 255) << shift;
    }
    return out;
  };
  int penX = rect.Left;
  for (const Impl::Glyph& glyph : glyphs) {
    if (FT_Load_Char(glyph.Face, glyph.Code, FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot slot = glyph.Face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // bitmap_top counts upwards from the baseline while y grows downwards, so it is subtracted.
      const int y = rect.Top + ascender - slot->bitmap_top + static_cast<int>(row);
      if (y < clip.Top || y >= clip.Bottom) continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = penX + slot->bitmap_left + static_cast<int>(col);
        if (x < clip.Left || x >= clip.Right) continue;
        const int cover = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(col)];
        if (cover) target.At(x, y) = blend(target.At(x, y), style.Colour, cover);
      }
    }
    // The same rounding as in Width, so the text ends where its box does.
    penX += Impl::Advance(glyph.Face);
  }
}

}  // namespace kestrel
