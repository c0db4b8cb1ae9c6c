// Drawing speed on the 320 x 240 screen board: each operation in pixels per second, and whole frames.
#include <benchmark/benchmark.h>

#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace {

using namespace kestrel;

// A sheet of pixel art with about a fifth of index 0, and a full palette.
void MakeSheet(TLumenSheet& sheet, int32_t width, int32_t height) {
  sheet.SetSize(width, height);
  // The fixed seed gives the same sheet in every run, so timings can be compared.
  uint32_t seed = 99;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      seed = seed * 134775813u + 1;
      // The top three bits of the seed are zero in about one case of eight, which gives index 0 at
      // scattered places. Other pixels take 1 to 128 in blocks of 4 x 4: x = 10, y = 6 gives 1 +
      // (2 + 1) = 4.
      sheet.GetScanLine(y)[x] = (seed >> 29) == 0 ? 0 : static_cast<uint8_t>(1 + ((x / 4 + y / 4) & 127));
    }
  }
  for (int i = 0; i < 256; ++i)
    sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i));
  sheet.UpdatePalette();
}

// The board and the sheets the benchmarks draw from, filled once so that no benchmark pays for it
// in its loop.
struct Fixture {
  Fixture() {
    board.SetSize(320, 240);
    MakeSheet(picture, 320, 240);
    MakeSheet(tiles, 480, 256);
    MakeSheet(characters, 288, 256);
    MakeSheet(window, 320, 80);
  }
  TLumenBoard board;
  TLumenSheet picture;
  TLumenSheet tiles;
  TLumenSheet characters;
  TLumenSheet window;
};

// Built on the first call and shared by all benchmarks here. Transparent and Opacity therefore
// stay as the last benchmark left them, which is why the mode is set before each loop.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// range(0): 0 opaque, 1 transparent, 2 blended, 3 blended and transparent
void SetMode(TLumenSheet& sheet, int64_t mode) {
  // Mode 2 gives opacity 160 without transparency, mode 3 gives both, and modes 0 and 1 stay at
  // 255.
  sheet.Transparent = mode == 1 || mode == 3;
  sheet.Opacity = mode >= 2 ? 160 : 255;
}

void BM_Draw(benchmark::State& state) {
  Fixture& f = Shared();
  SetMode(f.picture, state.range(0));
  for (auto _ : state) {
    f.board.Draw(0, 0, f.picture, Bounds(0, 0, 320, 240));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_Draw)->DenseRange(0, 3);

void BM_StretchDraw(benchmark::State& state) {
  Fixture& f = Shared();
  SetMode(f.picture, state.range(0));
  for (auto _ : state) {
    // A 160 x 120 part doubled to fill the board. The items count the 76800 pixels drawn, not the
    // 19200 read.
    f.board.StretchDraw(Bounds(0, 0, 320, 240), f.picture, Bounds(40, 30, 160, 120));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_StretchDraw)->DenseRange(0, 3);

void BM_ZoomDraw(benchmark::State& state) {
  Fixture& f = Shared();
  SetMode(f.picture, state.range(0));
  for (auto _ : state) {
    f.board.ZoomDraw(160, 120, f.picture, Bounds(0, 0, 200, 150), 100, 75, 1.5);
    benchmark::ClobberMemory();
  }
  // Counts drawn pixels: 200 x 1.5 = 300 columns, and 224 rows for 150 x 1.5 = 225.
  state.SetItemsProcessed(state.iterations() * 300 * 224);
}
BENCHMARK(BM_ZoomDraw)->DenseRange(0, 3);

// Items: the source pixels, about as many as are drawn.
void BM_RotateDraw(benchmark::State& state) {
  Fixture& f = Shared();
  SetMode(f.picture, state.range(0));
  for (auto _ : state) {
    // Half the diagonal of a 160 x 160 square is about 113, less than the 120 from the board's
    // middle to its nearest edge, so at scale 1 the turned picture is not clipped.
    f.board.RotateDraw(160, 120, f.picture, Bounds(0, 0, 160, 160), 80, 80, 32, 1.0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 160 * 160);
}
BENCHMARK(BM_RotateDraw)->DenseRange(0, 3);

void BM_WaverDraw(benchmark::State& state) {
  Fixture& f = Shared();
  SetMode(f.picture, state.range(0));
  for (auto _ : state) {
    // A 300 x 220 source around the board's middle leaves 10 pixels on each side.
    f.board.WaverDraw(160, 120, f.picture, Bounds(0, 0, 300, 220), 150, 110, 8, 32, 17, 1.0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 300 * 220);
}
BENCHMARK(BM_WaverDraw)->DenseRange(0, 3);

void BM_FillRect(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.board.FillRect(Bounds(0, 0, 320, 240), RGBColor(10, 20, 30));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_FillRect);

void BM_CopyRect(benchmark::State& state) {
  Fixture& f = Shared();
  // The source board is made outside the loop, so only the copy is timed.
  TLumenBoard other;
  other.SetSize(320, 240);
  for (auto _ : state) {
    f.board.CopyRect(0, 0, other, Bounds(0, 0, 320, 240));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_CopyRect);

void BM_StretchToCanvas(benchmark::State& state) {
  Fixture& f = Shared();
  // Twice the board's size each way, so each source pixel covers 2 x 2 and the items count 307200
  // target pixels.
  TLumenBoard screen;
  screen.SetSize(640, 480);
  for (auto _ : state) {
    f.board.StretchToCanvas(screen, Rect(0, 0, 640, 480));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_StretchToCanvas);

// About thirty typical draws: 20 tiles, 7 characters, a 320 x 80 window at opacity 192, a zoomed
// and a rotated picture.
void DrawTypicalFrame(Fixture& f) {
  // The flags are set again in every frame, because the mode benchmarks and BM_MapFrame change
  // them on the same shared sheets.
  f.tiles.Transparent = true;
  f.tiles.Opacity = 255;
  for (int i = 0; i < 20; ++i) {
    // The remainders 304 and 224 are the board's size less one tile, so no tile is clipped. Tile 7
    // goes to (67, 35) and comes from (208, 112).
    f.board.Draw((i * 53) % 304, (i * 37) % 224, f.tiles, Bounds(192 + 16 * (i % 6), 16 * (i % 16), 16, 16));
  }
  f.characters.Transparent = true;
  f.characters.Opacity = 255;
  // Cells of 24 x 32. Character 5 stands at (220, 135) and comes from (48, 32).
  for (int i = 0; i < 7; ++i)
    f.board.Draw(20 + 40 * i, 100 + 7 * i, f.characters, Bounds(24 * (i % 3), 32 * (i % 4), 24, 32));
  f.window.Opacity = 192;
  // Rows 160 to 239, the bottom third of the board, drawn over the tiles and characters already
  // there.
  f.board.Draw(0, 160, f.window, Bounds(0, 0, 320, 80));
  f.picture.Transparent = true;
  f.picture.Opacity = 255;
  f.board.ZoomDraw(100, 80, f.picture, Bounds(0, 0, 96, 96), 48, 48, 1.5);
  f.board.RotateDraw(220, 80, f.picture, Bounds(96, 0, 96, 96), 48, 48, 20, 1.2);
}

void BM_TypicalFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    DrawTypicalFrame(f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMicrosecond);

// For comparison: a whole map screen, two layers of 20 x 15 tiles, plus the typical draws.
void BM_MapFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    for (int layer = 0; layer < 2; ++layer) {
      // The lower layer is opaque and the upper transparent. It has to be set for each layer,
      // since DrawTypicalFrame leaves the tiles transparent.
      f.tiles.Transparent = layer == 1;
      for (int y = 0; y < 15; ++y) {
        // 300 tiles a layer, taken from six columns and fifteen rows of the sheet.
        for (int x = 0; x < 20; ++x) f.board.Draw(16 * x, 16 * y, f.tiles, Bounds(192 + 16 * (x % 6), 16 * y, 16, 16));
      }
    }
    DrawTypicalFrame(f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
