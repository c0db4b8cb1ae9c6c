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
#include "gamestate/LGD_Screen.h"
#include "scenes/LS_Field.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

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
  driver.Game.AddFile("ChipSet/Basis.png", test::SolidPicture(480, 256, 7));
  driver.Game.Database.LcfChipSet.GetOrCreate(1)->Graphic = "Basis";
  driver.Game.AddFile("CharSet/Walk.png", test::SolidPicture(288, 256, 9));
  driver.Game.AddFile("Panorama/Sky.png", test::SolidPicture(320, 240, 3));
  driver.Game.AddFile("Picture/Badge.png", test::SolidPicture(48, 48, 5));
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
