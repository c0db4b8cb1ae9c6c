// The mixer's cost per 10 ms of audio with 64 voices and FluidSynth, and the MIDI tick's timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "bench/SoundFiles.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "sound/MidiPlay.h"

namespace kestrel {
namespace {

using bench::DenseSong;
using bench::WriteMidi;

WaveFormat Pcm(int channels, int bits, int rate) {
  WaveFormat f;
  f.Channels = static_cast<uint16_t>(channels);
  f.BitsPerSample = static_cast<uint16_t>(bits);
  f.SamplesPerSec = static_cast<uint32_t>(rate);
  f.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
  return f;
}

// 64 looping voices of every format at many rates, plus FluidSynth driven by the MIDI player;
// one iteration renders 10 ms (441 frames) of the mix.
void BM_MixTenMilliseconds(benchmark::State& state) {
  const bool withSynth = state.range(0) != 0;
  auto device = AudioDevice::CreateOffline(44100);
  std::vector<std::unique_ptr<SoundBuffer>> voices;
  for (int i = 0; i < 64; ++i) {
    const int channels = 1 + i % 2;
    const int bits = i % 4 < 2 ? 8 : 16;
    const int rate = 8000 + (i * 1375) % 40000;
    std::vector<uint8_t> data(static_cast<size_t>(rate) * channels * bits / 8);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 31 + i);
    auto voice = device->CreateBuffer(Pcm(channels, bits, rate), data);
    voice->SetVolume(-(i * 37) % 3000);
    voice->SetPan((i * 311) % 6000 - 3000);
    voice->SetFrequency(std::clamp(rate * (50 + i * 3) / 100, 100, 100000));
    voice->Play(true);
    voices.push_back(std::move(voice));
  }
  VirtualClock clock;
  std::unique_ptr<TMidiPlayer> player;
  if (withSynth) {
    player = std::make_unique<TMidiPlayer>(OpenSynthMidiOut(*device), clock);
    player->LoadFromFile(DenseSong());
    player->Play();
    clock.Advance(200);  // past the start-up stages
  }
  std::vector<float> out(441 * 2);
  for (auto _ : state) {
    state.PauseTiming();
    clock.Advance(10);  // the MIDI tick's work runs on its own thread in the game
    state.ResumeTiming();
    device->Render(out.data(), 441);
    benchmark::DoNotOptimize(out.data());
  }
  // Seconds of CPU per iteration over the 10 ms of audio it makes, in percent of one core.
  state.counters["core_percent"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixTenMilliseconds)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Stamps every short message with the steady clock.
class StampingMidiOut : public MidiOut {
public:
  void ShortMsg(uint32_t message) override {
    if ((message & 0xF0) != 0x90) return;
    std::lock_guard lock(mutex_);
    stamps_.push_back(std::chrono::steady_clock::now());
  }
  void LongMsg(std::span<const uint8_t>) override {}
  void Reset() override {}
  std::vector<std::chrono::steady_clock::time_point> Stamps() {
    std::lock_guard lock(mutex_);
    return stamps_;
  }

private:
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> stamps_;
};

// A song with one note-on every tick, one tick per millisecond (division 500 at 500000 us per
// beat), so each timer period sends exactly one message: the stamps show when the ticks ran.
void BM_MidiTickJitter(benchmark::State& state) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
  for (uint32_t tick = 0; tick < 3000; ++tick) {
    events.push_back({tick, {0x90, static_cast<uint8_t>(40 + tick % 40), 1}});
  }
  const auto song = WriteMidi("kestrel-bench-ticks.mid", 500, events);
  for (auto _ : state) {
    SystemClock clock;
    auto out = std::make_unique<StampingMidiOut>();
    StampingMidiOut* stamps = out.get();
    TMidiPlayer player(std::move(out), clock);
    player.LoadFromFile(song);
    player.Play();
    clock.SleepMs(2500);
    player.Stop();
    const auto times = stamps->Stamps();
    std::vector<double> deviation;  // |interval - 1 ms| in microseconds
    for (size_t i = 1; i < times.size(); ++i) {
      const double us = std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count();
      deviation.push_back(std::abs(us - 1000.0));
    }
    std::sort(deviation.begin(), deviation.end());
    double sum = 0;
    for (double d : deviation) sum += d;
    const double elapsedMs =
        times.size() > 1 ? std::chrono::duration<double, std::milli>(times.back() - times.front()).count() : 0;
    state.counters["ticks"] = static_cast<double>(times.size());
    state.counters["mean_dev_us"] = deviation.empty() ? 0 : sum / deviation.size();
    state.counters["p99_dev_us"] = deviation.empty() ? 0 : deviation[deviation.size() * 99 / 100];
    state.counters["max_dev_us"] = deviation.empty() ? 0 : deviation.back();
    state.counters["drift_ms"] = elapsedMs - static_cast<double>(times.size() > 1 ? times.size() - 1 : 0);
  }
}
BENCHMARK(BM_MidiTickJitter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel
