// The program's start and its frame loop.
//
// StartToFirstGamePresent: from making the real services (as main does) to the first picture the game
// reset presents, with everything loaded: the demo game of the build, SDL's dummy video and audio
// drivers unless the environment names others, FluidSynth with its SoundFont.
//
// LoopPass: one pass of the frame loop with a scene that does nothing, headless on the virtual clock,
// presenting to a window that only counts (no checksum).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "scenes/GameMain.h"
#include "scenes/KestrelPlatform.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

using namespace kestrel;

namespace {

using WallClock = std::chrono::steady_clock;

// The SDL window, ending the program at the second picture (the first is the form's repaint).
class TimedWindow : public SdlGameWindow {
public:
  void Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override {
    SdlGameWindow::Present(pixels, width, height, pitchBytes, dest);
    if (++presents_ == 2) {
      At = WallClock::now();
      Application->Terminate();
    }
  }
  EventLoop* Application = nullptr;
  WallClock::time_point At;

private:
  int presents_ = 0;
};

void BM_StartToFirstGamePresent(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::filesystem::path program = std::filesystem::path(KESTREL_DEMO_DIR) / "Kestrel";
  test::TempDir scratch;
  const Environment environment = FixedEnvironment(
      {{"XDG_RUNTIME_DIR", scratch.Path().string()}, {"KESTREL_REGISTRY_DIR", (scratch / "registry").string()}});
  for (auto _ : state) {
    const auto start = WallClock::now();
    RecordingMessageBox messages;
    auto window = std::make_unique<TimedWindow>();
    TimedWindow& timed = *window;
    TKestrelPlatform platform(environment, program, std::move(window));
    timed.Application = &platform.Application;
    TKestrelServices services = platform.Services(program, {"Play", "Title", "Window"}, messages);
    const int status = RunKestrel(services);
    if (status != 0 || !messages.Shown.empty()) state.SkipWithError("the demo game did not start");
    state.SetIterationTime(std::chrono::duration<double>(timed.At - start).count());
  }
}
BENCHMARK(BM_StartToFirstGamePresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

class EmptyScene : public TLcfScene {
public:
  using TLcfScene::TLcfScene;
  void Update() override {}
  void Draw() override {}
};

void BM_LoopPass(benchmark::State& state) {
  constexpr int64_t kFirst = 100, kPasses = 5000;
  test::TempDir scratch;
  test::WriteSmallestGame(scratch / "Game");
  for (auto _ : state) {
    test::TKestrelHarness run(scratch / "Game" / "Kestrel");
    run.Window.KeepCrcs = false;
    TSceneFactories scenes;
    scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<EmptyScene>(services); };
    run.Scenes = scenes;
    WallClock::time_point from, to;
    run.OnWait = [&](int64_t wait) {
      if (wait == kFirst) from = WallClock::now();
      if (wait == kFirst + kPasses) to = WallClock::now();
    };
    run.CloseAt(kFirst + kPasses);
    run.Run();
    state.SetIterationTime(std::chrono::duration<double>(to - from).count() / kPasses);
  }
}
BENCHMARK(BM_LoopPass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
