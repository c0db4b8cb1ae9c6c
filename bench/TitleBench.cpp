// The title scene.
//
// DemoStartToFirstTitleFrame: the demo game started in the headless harness (test play: no logo),
// from making the harness to the first frame the title presents with its window set up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "scenes/LS_Title.h"
#include "tests/support/KestrelHarness.h"

using namespace kestrel;

namespace {

using WallClock = std::chrono::steady_clock;

void BM_DemoStartToFirstTitleFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = WallClock::now();
    WallClock::time_point at;
    test::TKestrelHarness run(std::filesystem::path(KESTREL_DEMO_DIR) / "Kestrel", {"TestPlay", "", "Window"});
    run.Window.KeepCrcs = false;
    bool seen = false;
    run.OnWait = [&](int64_t) {
      const auto* title = dynamic_cast<const TLcfTitleScene*>(run.Game->SceneOf(ssTitle));
      if (!seen && title && title->Started && title->CommandWindow.Width > 0) {
        seen = true;
        at = WallClock::now();
        run.Application.Terminate();
      }
    };
    run.MaxWaits = 1000;
    run.Run();
    if (!seen) state.SkipWithError("the title never showed");
    state.SetIterationTime(std::chrono::duration<double>(at - start).count());
  }
}
BENCHMARK(BM_DemoStartToFirstTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
