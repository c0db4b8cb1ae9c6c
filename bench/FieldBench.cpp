// The field scene's drawing.
//
// FieldDraw: one Draw of a 40 x 30 map with a panorama behind its lower and upper tiles, 100 map
// events on the screen in the three layers, 50 pictures of 48 x 48 and rain at strength 2.
//
// BoardMemcpy: a plain copy of the 320 x 240 board of 16-bit pixels, the yardstick FieldDraw is
// compared with (the ratio of the two times).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gamestate/LGD_Picture.h"
#include "graphics/LumenPng.h"
#include "gamestate/LGD_Screen.h"
#include "scenes/LS_Field.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

// An 8-bit picture of stripes in many colours; index 0 (see-through) in every column x mod period < gap.
// A tile set keeps its empty upper tile (at 288, 128) wholly see-through.
std::vector<uint8_t> Pattern(int32_t width, int32_t height, int32_t period, int32_t gap, int32_t shift,
                             bool tileSet = false) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int i = 1; i < 256; ++i) {
    bitmap.Palette[i] = TPaletteEntry{static_cast<uint8_t>(i * 5 + shift), static_cast<uint8_t>(255 - i),
                                      static_cast<uint8_t>(i * 3)};
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      row[x] = x % period < gap ? 0 : static_cast<uint8_t>(1 + (x * 7 + y * 3 + shift) % 250);
    }
  }
  if (tileSet) {
    for (int32_t y = 128; y < 144; ++y) std::fill_n(bitmap.ScanLine(y) + 288, 16, 0);
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

void BM_FieldDraw(benchmark::State& state) {
  test::TMapFrameDriver driver(test::TDriverLinks::SaveData);
  TLcfMap& map = test::DrawMap(driver.Game, 1, {}, 40, 30);
  map.ChipSetId = 1;
  map.UsesPanorama = 1;
  map.PanoramaName = "Sky";
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // Lower tiles from the plain ones, some left see-through for the panorama; upper tiles now and then.
      map.LowerLayer.SetTile(x, y, kFirstLowerTile + (x * 3 + y * 5) % 40);
      if ((x + y) % 4 == 0) map.UpperLayer.SetTile(x, y, kFirstUpperTile + 2 + (x + y) % 30);
    }
  }
  for (int32_t id = 1; id <= 100; ++id) {
    TLcfEventItem& event = *map.Events.GetOrCreate(id);
    event.X = 10 + (id * 7) % 20;
    event.Y = 7 + (id * 3) % 15;
    TLcfEventPageItem& page = *event.Pages.GetOrCreate(1);
    page.Priority = static_cast<uint8_t>(id % 3);
    page.SpriteName = "Walk";
    page.SpriteIndex = id % 8;
  }
  // Every tile has some see-through columns, so the panorama shows under the lower tiles.
  driver.Game.AddFile("ChipSet/Basis.png", Pattern(480, 256, 16, 3, 0, true));
  driver.Game.Database.LcfChipSet.GetOrCreate(1)->Graphic = "Basis";
  driver.Game.AddFile("CharSet/Walk.png", Pattern(288, 256, 24, 4, 40));
  driver.Game.AddFile("Panorama/Sky.png", Pattern(320, 240, 320, 0, 80));
  driver.Game.AddFile("Picture/Badge.png", Pattern(48, 48, 12, 3, 120));
  driver.Game.Write();
  driver.Load();
  driver.Enter(1, 20, 15);

  TLcfgSaveData& save = *driver.Save;
  for (int32_t n = 1; n <= TLcfgPicture::kPictureCount; ++n) {
    save.LcfgPicture->GetPicture(n)->Show("Badge", (n * 37) % 320, (n * 23) % 240, false, 100, 0, 0, false, 100, 100,
                                          100, 100, 0, 0);
  }
  save.LcfgScreen->SetWeather(kWeatherRain, 2);
  for (int i = 0; i < 60; ++i) save.LcfgScreen->Update();

  TSceneServices services{driver.Fake.Services, driver.System(), nullptr};
  services.SaveData = &save;
  TLcfFieldScene scene(services);
  for (auto _ : state) {
    ++driver.System().FrameCount;
    scene.Draw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldDraw)->Unit(benchmark::kMicrosecond);

void BM_BoardMemcpy(benchmark::State& state) {
  std::vector<uint16_t> from(320 * 240, 0x1234);
  std::vector<uint16_t> to(320 * 240);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoardMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
