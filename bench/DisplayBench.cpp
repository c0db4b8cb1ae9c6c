// Presenting the screen board and the frame pacing, in a real SDL window (run under xvfb-run, or on a
// desktop). Frame pacing reports frames per second, the frame-time error and the CPU time it costs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "graphics/LumenDraw.h"
#include "platform/KeyState.h"

using namespace kestrel;

namespace {

struct Display {
  SystemClock clock;
  KeyState keys;
  SdlEventLoop app{clock, &keys, nullptr};
  SdlGameWindow window;
  RecordingMessageBox messages;
  TLumenDraw draw{clock, app, window, messages, nullptr};

  explicit Display(bool zoom) {
    draw.SetUseMovie(false);
    draw.SetFrameRate(60);
    draw.SetMaxLag(20);
    draw.SetScreenZoom(zoom);
    draw.SetScreenMode(smWindow);
    draw.Initialize();
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) draw.Board.GetScanLine(y)[x] = static_cast<uint16_t>(x * 31 + y * 2048);
    }
  }
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_Present(benchmark::State& state) {
  Display display(state.range(0) != 0);
  for (auto _ : state) display.draw.Present();
  state.SetLabel(state.range(0) ? "zoomed 640x480" : "window 320x240");
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ten seconds of game frames: Present, then WaitFrame, as the frame loop does.
void BM_FramePacing(benchmark::State& state) {
  Display display(true);
  constexpr int kFrames = 600;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> frameMs;
    frameMs.reserve(kFrames);
    // Half a second first, so that mapping the window does not count as a slow first frame.
    display.draw.ResetTiming();
    for (int i = 0; i < 30; ++i) {
      display.draw.Present();
      display.draw.WaitFrame();
    }
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    auto last = start;
    for (int i = 0; i < kFrames; ++i) {
      display.draw.Present();
      display.draw.WaitFrame();
      const auto now = Clock::now();
      frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    const double seconds = std::chrono::duration<double>(last - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    std::vector<double> error(frameMs.size());
    std::transform(frameMs.begin(), frameMs.end(), error.begin(),
                   [](double ms) { return std::fabs(ms - 1000.0 / 60.0); });
    std::sort(error.begin(), error.end());
    state.counters["fps"] = kFrames / seconds;
    state.counters["p50_error_ms"] = error[error.size() / 2];
    state.counters["p99_error_ms"] = error[error.size() * 99 / 100];
    state.counters["max_error_ms"] = error.back();
    state.counters["within_2ms_percent"] =
        100.0 * static_cast<double>(std::lower_bound(error.begin(), error.end(), 2.0) - error.begin()) /
        static_cast<double>(error.size());
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
  }
}
BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
