// Map characters on a 100 x 100 map: every event testing the four squares around it, and a frame of
// events walking forced random routes.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Random.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

// A 100 x 100 map with a wall in every seventh square and count events on random squares, entered.
std::unique_ptr<test::TMapFrameDriver> CrowdedMap(int32_t count) {
  auto driver = std::make_unique<test::TMapFrameDriver>();
  TLcfMap& map = test::DrawMap(driver->Game, 1, {}, 100, 100);
  SeededRandom random(5);
  for (int32_t i = 0; i < 100 * 100; i += 7) map.UpperLayer.SetTile(i % 100, i / 100, test::kWallTile);
  for (int32_t id = 1; id <= count; ++id) {
    TLcfEventItem& event = *map.Events.GetOrCreate(id);
    event.X = random.Random(100);
    event.Y = random.Random(100);
  }
  driver->Game.Write();
  driver->Load();
  driver->Enter(1, 50, 50);
  return driver;
}

void BM_CanPassFourNeighbours(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  auto driver = CrowdedMap(count);
  TLcfgMap& map = driver->Map();
  // Mid-frame: everyone has moved already.
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Updated = 1;
  for (auto _ : state) {
    int32_t free = 0;
    for (int32_t i = 0; i < map.Events.Count(); ++i) {
      TLcfgCharacter& c = *map.Events.Items(i);
      const int32_t x = c.X();
      const int32_t y = c.Y();
      free += c.CanPass(x, y, x, y - 1) + c.CanPass(x, y, x + 1, y) + c.CanPass(x, y, x, y + 1) +
              c.CanPass(x, y, x - 1, y);
    }
    benchmark::DoNotOptimize(free);
  }
}
BENCHMARK(BM_CanPassFourNeighbours)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FrameOfRandomWalkers(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  auto driver = CrowdedMap(count);
  TLcfgMap& map = driver->Map();
  for (int32_t i = 0; i < map.Events.Count(); ++i) {
    TLcfgEventItem& event = *map.Events.Items(i);
    event.Speed = 4;
    test::GiveRoute(event, "Rnd", 8, true, true);
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Updated = 0;
    for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Update();
  }
}
BENCHMARK(BM_FrameOfRandomWalkers)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
