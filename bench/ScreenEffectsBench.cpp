// One frame of the map's screen effects: the 50 pictures with every effect at once, and each weather
// at its strongest, updated and drawn onto the screen board.
#include <benchmark/benchmark.h>

#include <memory>

#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

// A map entered, with one picture of the given size.
std::unique_ptr<test::TMapFrameDriver> Map(int32_t pictureWidth, int32_t pictureHeight) {
  auto driver = std::make_unique<test::TMapFrameDriver>();
  test::DrawMap(driver->Game, 1, {"."}, 30, 20);
  driver->Game.AddFile("Picture/Bench.png", test::SolidPicture(pictureWidth, pictureHeight, 1));
  driver->Game.Write();
  driver->Load();
  driver->Enter(1, 15, 10);
  return driver;
}

// 50 pictures: a third turning, a third rippling, a third zoomed 150 % with split halves, each with
// its own tone and 30-60 % transparency, under a screen tone and a repeating flash.
void BM_FiftyPictures(benchmark::State& state) {
  auto driver = Map(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  TLcfgPicture& pictures = driver->Pictures();
  for (int32_t n = 1; n <= TLcfgPicture::kPictureCount; ++n) {
    const int32_t kind = n % 3;
    const int32_t effect = kind == 0 ? kPictureRotation : kind == 1 ? kPictureRipple : kPictureNoEffect;
    const int32_t transparency = 30 + (n * 7) % 31;
    pictures.GetPicture(n)->Show("Bench", 20 + (n * 37) % 280, 20 + (n * 53) % 200, false, kind == 2 ? 150 : 100,
                                 transparency, 90 - transparency, kind == 2, 60 + n, 140 - n, 100 + n % 20, 80 + n % 40,
                                 effect, 3);
  }
  TLcfgScreen& screen = driver->Screen();
  screen.StartTone(120, 90, 110, 80, 0);
  screen.StartFlash(31, 20, 10, 24, 30, 1);
  for (auto _ : state) {
    screen.Update();
    pictures.Update();
    pictures.Draw();
  }
}
BENCHMARK(BM_FiftyPictures)->Args({128, 128})->Args({320, 240})->Unit(benchmark::kMillisecond);

// One frame of a weather at strength 2, scrolled and under a screen tone.
void BM_WeatherFrame(benchmark::State& state) {
  auto driver = Map(16, 16);
  TLcfgScreen& screen = driver->Screen();
  screen.SetWeather(static_cast<int32_t>(state.range(0)), 2);
  screen.StartTone(110, 100, 90, 100, 0);
  screen.ScrollLeft(1000);
  // Into the steady state: particles born and moving.
  for (int32_t i = 0; i < 200; ++i) screen.Update();
  for (auto _ : state) {
    screen.Update();
    screen.DrawWeather();
  }
}
BENCHMARK(BM_WeatherFrame)
    ->Arg(kWeatherRain)
    ->Arg(kWeatherSnow)
    ->Arg(kWeatherLayers)
    ->Arg(kWeatherBlowing)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
