#pragma once
// Pictures of the skinned tool windows: 24-bit colour held as 0x00RRGGBB words, composed in memory
// from the skin's bitmaps and shown whole by a SkinWindow. Text is drawn into them by a TextRenderer.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Rect.h"

namespace kestrel {

struct SkinImage {
  int Width = 0;
  int Height = 0;
  // 0x00RRGGBB, Width per row, top row first. A copy takes its memory from the heap, whatever
  // memory the original came from.
  std::pmr::vector<uint32_t> Pixels;

  SkinImage() = default;
  SkinImage(int width, int height, uint32_t fill = 0,
            std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  uint32_t At(int x, int y) const { return Pixels[Index(x, y)]; }
  uint32_t& At(int x, int y) { return Pixels[Index(x, y)]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
  friend bool operator==(const SkinImage&, const SkinImage&) = default;

private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x); }
};

// Memory for the pictures of a whole skin: large mappings, on huge pages where the system offers
// them (touching fresh memory page by page is slow), handed out in turn and released together with
// the arena.
class PictureArena final : public std::pmr::memory_resource {
public:
  // The first mapping holds at least this many bytes.
  explicit PictureArena(size_t expectedBytes);
  ~PictureArena() override;
  PictureArena(const PictureArena&) = delete;
  PictureArena& operator=(const PictureArena&) = delete;

private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  size_t expected_;
  std::vector<std::pair<void*, size_t>> mappings_;
  size_t used_ = 0;  // of the last mapping
};

// A BMP file held in memory, read by SDL's BMP reader, its pixels taken from memory. Raises
// Exception for anything it cannot read.
SkinImage DecodeSkinBitmap(std::span<const uint8_t> file,
                           std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// Copies the width x height block at (sx, sy) of source to (dx, dy) of target; whatever falls
// outside either picture is left out.
void CopyPixels(SkinImage& target, int dx, int dy, const SkinImage& source, int sx, int sy, int width, int height);

// How a text is drawn: a font face and its cell height in pixels (ascent plus descent, as a
// positive font height asks for), its weight, and the colours (0x00RRGGBB) of the ink and of the
// box behind the text.
struct TextStyle {
  std::string Face = "Arial";
  int Height = 15;
  int Weight = 400;
  uint32_t Background = 0xFFFFFF;
  uint32_t Colour = 0;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class TextRenderer {
public:
  virtual ~TextRenderer() = default;
  // One line of UTF-8 text, left-aligned at the rectangle's top-left corner over a box of the
  // background colour, clipped to the rectangle.
  virtual void DrawText(SkinImage& target, const TRect& rect, std::string_view text, const TextStyle& style) = 0;
  // The width DrawText gives the line: the sum of its characters' advances.
  virtual int TextWidth(std::string_view text, const TextStyle& style) = 0;
};

// FreeType with antialiased glyphs. "Arial" is drawn with Liberation Sans (its metric twin); other
// faces are found by fontconfig. A character the face lacks is drawn, on the same baseline, with
// the first installed font that has it. Raises Exception when no font file can be found or read.
class FreeTypeTextRenderer final : public TextRenderer {
public:
  FreeTypeTextRenderer();
  ~FreeTypeTextRenderer() override;
  FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
  FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

  void DrawText(SkinImage& target, const TRect& rect, std::string_view text, const TextStyle& style) override;
  int TextWidth(std::string_view text, const TextStyle& style) override;

private:
  struct Impl;
  Impl* impl_;
};

// Records every text it is asked to draw and draws nothing. Every character is half the cell
// height wide.
class RecordingTextRenderer final : public TextRenderer {
public:
  struct Entry {
    std::string Text;
    TRect Rect;
    TextStyle Style;
  };

  void DrawText(SkinImage&, const TRect& rect, std::string_view text, const TextStyle& style) override {
    Drawn.push_back({std::string(text), rect, style});
  }
  int TextWidth(std::string_view text, const TextStyle& style) override {
    int characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters * (style.Height / 2);
  }

  std::vector<Entry> Drawn;
};

}  // namespace kestrel
