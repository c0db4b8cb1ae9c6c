// The Cantor library: a sound effect played through the exports, the start-up of the library,
// and the cost of its mix (16 slots of 4 voices plus FluidSynth).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/SoundFiles.h"
#include "platform/MidiOut.h"
#include "soundlib/AudioCantor.h"
#include "soundlib/Cantor.h"

namespace kestrel {
namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// CantorPlaySoundEx of an effect already in a slot: the lock, the name's expansion, the slot's
// search and the start of its next voice, against the library's own audio device and threads.
void BM_PlaySoundExInSlot(benchmark::State& state) {
  const std::string effect = bench::WriteSine("kestrel-bench-effect.wav", 1, 660).string();
  CantorCreate();
  CantorInitWave();
  if (CantorPlaySoundEx(effect.c_str(), 80, 120, 30) != -1) state.SkipWithError("no wave output");
  for (auto _ : state) benchmark::DoNotOptimize(CantorPlaySoundEx(effect.c_str(), 80, 120, 30));
  CantorRelease();
}
BENCHMARK(BM_PlaySoundExInSlot)->Unit(benchmark::kMicrosecond);

// CantorCreate + CantorInitMidi + CantorInitWave; the SoundFont load dominates.
void BM_CreateAndInit(benchmark::State& state) {
  for (auto _ : state) {
    if (CantorCreate() != -1 || CantorInitMidi() != -1 || CantorInitWave() != -1) state.SkipWithError("no output");
    state.PauseTiming();
    CantorRelease();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateAndInit)->Unit(benchmark::kMillisecond)->Iterations(10);

// The library's facade on an offline mix: 16 effects of 10 s each started four times (64 voices)
// and the dense song through FluidSynth with the library's MIDI player. One iteration renders
// 10 ms of audio; core_percent is its CPU time over those 10 ms.
void BM_LibraryMixTenMilliseconds(benchmark::State& state) {
  auto device = AudioDevice::CreateOffline(44100);
  VirtualClock clock;
  QueuedWindowTimers timers{clock};
  soundlib::TCantorServices services;
  services.clock = &clock;
  services.timers = &timers;
  services.device = device.get();
  services.openMidiOut = [&] { return OpenSynthMidiOut(*device); };
  soundlib::TAudioCantor facade(services);
  if (!facade.InitMidi() || !facade.InitWave()) state.SkipWithError("no output");
  for (int slot = 0; slot < 16; ++slot) {
    const auto file = bench::WriteSine("kestrel-bench-slot" + std::to_string(slot) + ".wav", 10, 200 + 50 * slot);
    for (int voice = 0; voice < 4; ++voice) {
      facade.PlaySoundEx(file.string(), 90 - voice * 10, 100 + voice * 7, slot * 6);
    }
  }
  facade.PlayMusic(bench::DenseSong().string());
  clock.Advance(200);  // past the start-up stages
  std::vector<float> out(441 * 2);
  for (auto _ : state) {
    state.PauseTiming();
    clock.Advance(10);  // the MIDI tick and the window timers run on threads of their own in the library
    timers.RunPending();
    state.ResumeTiming();
    device->Render(out.data(), 441);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core_percent"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibraryMixTenMilliseconds)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The same load through the exports for 3 s of real time: the CPU time of the whole process (the
// audio device's thread, the MIDI timer, the library's timer thread) over the time that passed.
void BM_LibraryRealTimeLoad(benchmark::State& state) {
  std::vector<std::string> effects;
  for (int slot = 0; slot < 16; ++slot) {
    effects.push_back(bench::WriteSine("kestrel-bench-slot" + std::to_string(slot) + ".wav", 10, 200 + 50 * slot));
  }
  const std::string song = bench::DenseSong().string();
  for (auto _ : state) {
    CantorCreate();
    if (CantorInitMidi() != -1 || CantorInitWave() != -1) state.SkipWithError("no output");
    for (const auto& effect : effects) {
      for (int voice = 0; voice < 4; ++voice) CantorPlaySoundEx(effect.c_str(), 90 - voice * 10, 100, 50);
    }
    CantorPlayMusic(song.c_str());
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["music_playing"] = CantorGetMusicPlaying() == -1 ? 1 : 0;
    CantorRelease();
  }
}
BENCHMARK(BM_LibraryRealTimeLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel
