// The mixer's cost per 10 ms of audio with 64 voices and FluidSynth, and the MIDI tick's timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "sound/MidiPlay.h"

namespace kestrel {
namespace {

void PutNumber(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  int n = 0;
  bytes[n++] = value & 0x7F;
  while (value >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
  while (n) out.push_back(bytes[--n]);
}

// A format-0 file: events (tick, message) in time order, 3-byte messages.
std::filesystem::path WriteMidi(const std::string& name, int division,
                                const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events) {
  std::vector<uint8_t> track;
  uint32_t last = 0;
  for (const auto& [tick, message] : events) {
    PutNumber(track, tick - last);
    last = tick;
    track.insert(track.end(), message.begin(), message.end());
  }
  for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                               static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division), 'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return path;
}

// Sixteen channels changing chords every 1/8 beat, with program, volume and pan controllers.
std::filesystem::path DenseSong() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
  for (uint8_t ch = 0; ch < 16; ++ch) {
    events.push_back({0, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch * 7 % 128)}});
    events.push_back({0, {static_cast<uint8_t>(0xB0 | ch), 7, 100}});
    events.push_back({0, {static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(ch * 8)}});
  }
  for (uint32_t step = 0; step < 512; ++step) {
    const uint32_t tick = step * 12;
    for (uint8_t ch = 0; ch < 16; ++ch) {
      const auto note = static_cast<uint8_t>(36 + (step + ch * 5) % 48);
      if (step > 0) {
        const auto previous = static_cast<uint8_t>(36 + (step - 1 + ch * 5) % 48);
        events.push_back({tick, {static_cast<uint8_t>(0x80 | ch), previous, 0}});
      }
      events.push_back({tick, {static_cast<uint8_t>(0x90 | ch), note, 100}});
    }
  }
  return WriteMidi("kestrel-bench-dense.mid", 96, events);
}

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
