// The graphic resources at their everyday work: a screen of map tiles, loading a tile set, a line
// of text, a frame of a battle animation.
#include <benchmark/benchmark.h>

#include "database/Folders.h"
#include "graphics/GR_Animation.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GR_System.h"
#include "graphics/LumenPng.h"
#include "platform/Files.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kestrel;

uint32_t Next(uint32_t& seed) {
  seed = seed * 134775813u + 1;
  return seed >> 8;
}

// Pixel art with about an eighth of index 0 and a full palette.
void Scribble(TLumenSheet& sheet, uint32_t seed) {
  for (int32_t y = 0; y < sheet.Height(); ++y) {
    for (int32_t x = 0; x < sheet.Width(); ++x) {
      sheet.GetScanLine(y)[x] = Next(seed) % 8 == 0 ? 0 : static_cast<uint8_t>(1 + ((x / 4 + y / 3) & 127));
    }
  }
  for (int i = 0; i < 256; ++i) {
    sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i));
  }
  sheet.UpdatePalette();
}

// 21 x 16 tiles at size 16, scrolled by half a tile: the lower layer water and terrain autotiles,
// the upper layer's tiles over it.
void BM_MapScreen(benchmark::State& state) {
  TLcfChipSetItem item;
  TLcfChipSetGraphic tiles;
  tiles.ChipSet = &item;
  Scribble(tiles.Sheet, 7);
  tiles.SetTransparent(true);
  TLumenBoard board;
  board.SetSize(320, 240);
  uint32_t seed = 3;
  std::vector<int32_t> lower, upper;
  for (int i = 0; i < 21 * 16; ++i) {
    lower.push_back(Next(seed) % 2 == 0 ? static_cast<int32_t>(Next(seed) % 3000)
                                        : static_cast<int32_t>(4000 + Next(seed) % 600));
    upper.push_back(static_cast<int32_t>(10000 + Next(seed) % 144));
  }
  int32_t counter = 0;
  for (auto _ : state) {
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 21; ++x) tiles.DrawTile(board, 16 * x - 8, counter, lower[y * 21 + x], 16, 16 * y - 8);
    }
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 21; ++x) tiles.DrawTile(board, 16 * x - 8, counter, upper[y * 21 + x], 16, 16 * y - 8);
    }
    ++counter;
    benchmark::DoNotOptimize(board.GetBits());
  }
  state.SetItemsProcessed(state.iterations() * 21 * 16 * 2);
}
BENCHMARK(BM_MapScreen)->Unit(benchmark::kMicrosecond);

// LoadGraphic of a 480 x 256 PNG with the chip tables, two pictures in turn so that each is loaded.
void BM_LoadChipSet(benchmark::State& state) {
  test::TempDir dir;
  Files files(CodePage(1252), FixedEnvironment({}));
  TFolderUnit unit(files);
  GameFolder = dir.Path().string() + "/";
  for (const char* name : {"A", "B"}) {
    TLumenSheet sheet;
    sheet.SetSize(480, 256);
    Scribble(sheet, name[0]);
    TBitmap bitmap;
    bitmap.SetFormat(TPixelFormat::pf8bit, 480, 256);
    for (int32_t y = 0; y < 256; ++y) std::copy_n(sheet.GetScanLine(y), 480, bitmap.ScanLine(y));
    bitmap.Palette = sheet.Palette;
    std::filesystem::create_directories(dir.Path() / "ChipSet");
    TMemoryStream png;
    WritePngImage(bitmap, png);
    png.SaveToFile(dir.Path() / "ChipSet" / (std::string(name) + ".png"));
  }
  TLcfChipSetGraphic tiles;
  bool second = false;
  for (auto _ : state) {
    tiles.LoadGraphic(second ? "B" : "A");
    second = !second;
  }
  GameFolder.clear();
}
BENCHMARK(BM_LoadChipSet)->Unit(benchmark::kMicrosecond);

// 20 double-byte characters with their shadows through FreeType, every glyph already cached.
void BM_DrawText(benchmark::State& state) {
  TLumenBoard screen;
  const auto glyphs = FreeTypeGlyphRenderer::FromEnvironment(ProcessEnvironment());
  MemoryResources resources;
  TLcfSystemGraphic system(screen, *glyphs, CodePage(932), resources);
  Scribble(system.SystemSheet, 11);
  system.SystemSheet.GetScanLine(32)[16] = 1;
  // "あいうえおかきくけこさしすせそ漢字仮名表" in code page 932.
  const std::string text =
      "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF\x82\xB1"
      "\x82\xB3\x82\xB5\x82\xB7\x82\xB9\x82\xBB\x8A\xBF\x8E\x9A\x89\xBC\x96\xBC\x95\x5C";
  TLumenSheet target;
  target.SetSize(320, 32);
  system.DrawText(target, 0, 0, 3, text);
  for (auto _ : state) {
    system.DrawText(target, 0, 0, 3, text);
    benchmark::DoNotOptimize(target.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

// One frame of 15 cells of 96 x 96, each with its own tone, at 50% transparency.
void BM_AnimationFrame(benchmark::State& state) {
  TLcfAnimationItem animation;
  TLcfAnimationCell& cells = animation.Frames.GetOrCreate(1)->Cells;
  uint32_t seed = 5;
  for (int i = 0; i < 15; ++i) {
    TLcfAnimationCellItem& cell = *cells.AddNext();
    cell.Pattern = static_cast<int32_t>(Next(seed) % 25);
    cell.X = static_cast<int32_t>(Next(seed) % 160) - 80;
    cell.Y = static_cast<int32_t>(Next(seed) % 120) - 60;
    cell.Field6 = 80 + i * 5;
    cell.Field7 = 120 - i * 3;
    cell.Field8 = 100;
    cell.Field9 = 90;
    cell.Field10 = 50;
  }
  TLcfAnimationGraphic player;
  player.Animation = &animation;
  player.Sheet.SetSize(480, 480);
  Scribble(player.Sheet, 13);
  player.BuildTimings(false);
  TLumenBoard board;
  board.SetSize(320, 240);
  for (auto _ : state) {
    player.DrawCells(board, 160, 120, 0);
    benchmark::DoNotOptimize(board.GetBits());
  }
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
