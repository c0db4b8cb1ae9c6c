// Decoding a 480 x 256 palette PNG (a tile set) with our reader and with libpng, from memory.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/LumenPng.h"
#include "graphics/LumenXyz.h"
#include "platform/Stream.h"

namespace {

using namespace kestrel;
using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 480;
constexpr int kHeight = 256;

// Pixel art: 16 x 16 tiles of flat areas, stripes, dithering and outlines in a 256-colour palette.
TBitmap TileSet() {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, kWidth, kHeight);
  uint32_t seed = 12345;
  // Multiplying by n and keeping the upper 32 bits scales the seed to 0 to n - 1 without a
  // division: a seed of 2^31 with n = 200 gives 100. The seed is captured by reference, so each
  // call advances the one sequence.
  auto next = [&seed](uint32_t n) {
    seed = seed * 134775813u + 1;
    return static_cast<uint32_t>((static_cast<uint64_t>(seed) * n) >> 32);
  };
  for (int ty = 0; ty < kHeight / 16; ++ty) {
    for (int tx = 0; tx < kWidth / 16; ++tx) {
      // The base lies between 8 and 207. Adding at most 3 below cannot overflow a byte, and it
      // never meets 0 or 1, which the empty and outlined tiles use.
      const uint8_t base = static_cast<uint8_t>(next(200) + 8);
      const uint32_t kind = next(5);
      for (int y = 0; y < 16; ++y) {
        uint8_t* row = bitmap.ScanLine(ty * 16 + y) + tx * 16;
        for (int x = 0; x < 16; ++x) {
          uint8_t v = base;
          if (kind == 0) v = 0;                                                     // empty (transparent)
          if (kind == 1) v = static_cast<uint8_t>(base + (y / 4) % 3);              // stripes
          if (kind == 2) v = static_cast<uint8_t>(base + ((x + y) & 1));            // dither
          if (kind == 3 && (x == 0 || y == 0 || x == 15 || y == 15)) v = 1;         // outline
          // The test on kind comes first, so only speckled tiles draw numbers per pixel. Swapping
          // the two would change all the later tiles.
          if (kind == 4 && next(8) == 0) v = static_cast<uint8_t>(base + next(4));  // speckles
          row[x] = v;
        }
      }
    }
  }
  // The casts wrap modulo 256: entry 100 gets red 100, green 300 - 256 = 44 and blue 155.
  for (int i = 0; i < 256; ++i)
    bitmap.Palette[i] =
        TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 0};
  return bitmap;
}

Bytes OurPng() {
  TMemoryStream out;
  WritePngImage(TileSet(), out);
  return out.Bytes();
}

// The same picture written by libpng with its default filtering and compression.
Bytes LibpngPng() {
  const TBitmap bitmap = TileSet();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // libpng hands over the file in pieces, and the callback appends each to the vector whose
  // address was given as its I/O pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  // The header and palette must be set before png_write_info, which writes them ahead of the pixel
  // rows.
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {bitmap.Palette[i].Red, bitmap.Palette[i].Green, bitmap.Palette[i].Blue};
  png_set_PLTE(png, info, palette.data(), 256);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(bitmap.ScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void DecodeWithLibpng(const Bytes& file, std::vector<uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The read position is kept here between callbacks. libpng holds the address of this local, so
  // it must live until the last read.
  struct Reader {
    const Bytes* file;
    size_t at;
  } reader{&file, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    std::memcpy(data, r->file->data() + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // One byte per pixel is enough because both test files hold 8-bit palette images and no
  // conversion is requested. The caller keeps the vector, so later passes reuse its storage.
  pixels.resize(static_cast<size_t>(width) * height);
  std::vector<png_bytep> rows(height);
  // Rows are packed without padding, so at width 480 row 2 starts at byte 960.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

void BM_DecodeOurs(benchmark::State& state, const Bytes& file) {
  for (auto _ : state) {
    TSpanStream stream(file);
    // A new bitmap per pass, so the time includes its allocation.
    TBitmap bitmap;
    ReadPngImage(bitmap, stream);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  // Items are pixels, 480 x 256 = 122,880 per pass, in all the decoders here, so their rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DecodeLibpng(benchmark::State& state, const Bytes& file) {
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    DecodeWithLibpng(file, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DecodeXyz(benchmark::State& state) {
  TMemoryStream out;
  WriteXyzImage(TileSet(), out);
  const Bytes file = out.Bytes();
  for (auto _ : state) {
    TSpanStream stream(file);
    TBitmap bitmap;
    ReadXyzImage(bitmap, stream);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Both files are built during static initialisation, so encoding stays out of the timings and the
// benchmarks can refer to them for the whole run.
const Bytes kOurFile = OurPng();
const Bytes kLibpngFile = LibpngPng();

// Each reader decodes each writer's file, which separates the speed of the reader from the effect
// of how the file was filtered and compressed.
BENCHMARK_CAPTURE(BM_DecodeOurs, written_by_us, kOurFile);
BENCHMARK_CAPTURE(BM_DecodeLibpng, written_by_us, kOurFile);
BENCHMARK_CAPTURE(BM_DecodeOurs, written_by_libpng, kLibpngFile);
BENCHMARK_CAPTURE(BM_DecodeLibpng, written_by_libpng, kLibpngFile);
BENCHMARK(BM_DecodeXyz);

}  // namespace
