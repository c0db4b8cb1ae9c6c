// Writing and reading a whole save of a rich state (see tests/support/SaveGame.h): an interpreter
// halfway through a script, pictures, weather, timers, vehicles, a panned camera, 5,000 variables.
#include <benchmark/benchmark.h>

#include "gamestate/SaveData.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/SaveGame.h"

using namespace kestrel;

namespace {

struct RichSave {
  RichSave() : driver(test::TDriverLinks::SaveData) {
    test::AddSaveGame(driver.Game);
    driver.Game.Write();
    driver.Load();
    test::EnrichSave(driver);
  }
  test::TMapFrameDriver driver;
};

void BM_WriteSave(benchmark::State& state) {
  RichSave rich;
  TMemoryStream stream;
  for (auto _ : state) {
    stream.Clear();
    rich.driver.Save->WriteSave(stream);
    benchmark::DoNotOptimize(stream.Size());
  }
  state.counters["file_bytes"] = static_cast<double>(stream.Size());
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMillisecond);

void BM_ReadSave(benchmark::State& state) {
  RichSave rich;
  TMemoryStream file;
  rich.driver.Save->WriteSave(file);
  for (auto _ : state) {
    file.SetPosition(0);
    rich.driver.Save->ReadSave(file);
  }
  state.counters["file_bytes"] = static_cast<double>(file.Size());
}
BENCHMARK(BM_ReadSave)->Unit(benchmark::kMillisecond);

}  // namespace
