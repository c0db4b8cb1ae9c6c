#pragma once
// Wave music and sound effects: buffers of four voices each, faded by a 50 ms main-thread timer.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/WaveConverter.h"
#include "platform/WindowTimers.h"
#include "sound/RiffWave.h"

namespace kestrel {

// The game's conversion of compressed wave data to PCM: "Invalid wave file" for a format the
// converter does not know, EAcmError when the data cannot be converted.
inline ConvertedWave ConvertCompressedWave(uint16_t formatTag, std::span<const uint8_t> fmtChunk,
                                           std::span<const uint8_t> data) {
  if (!WaveConverter::CanConvert(formatTag)) throw EInvalidWaveFile();
  return WaveConverter::Convert(fmtChunk, data);
}

// What differs between the game's player and the sound library's.
struct TWavePlayerPolicy {
  using Conversion = ConvertedWave (*)(uint16_t formatTag, std::span<const uint8_t> fmtChunk,
                                       std::span<const uint8_t> data);

  bool SilentKeepAlive = true;  // the keep-alive buffer loops at -10000 rather than at its default level
  // Compressed data becomes PCM through it; without one the format goes to the device as is (and
  // the library carries no converter).
  Conversion ConvertCompressed = nullptr;
  bool FadeOnlyOnce = true;  // a fade asked while the same fade runs is ignored

  static TWavePlayerPolicy Runtime() { return {true, &ConvertCompressedWave, true}; }
  static TWavePlayerPolicy Library() { return {false, nullptr, false}; }
};

class TWavePlayer;

class TWaveBuffer {
public:
  static constexpr int kVoices = 4;

  explicit TWaveBuffer(TWavePlayer& player) : player_(player) {}
  ~TWaveBuffer() { Unload(); }
  TWaveBuffer(const TWaveBuffer&) = delete;
  TWaveBuffer& operator=(const TWaveBuffer&) = delete;

  // Replaces what is loaded. EInvalidWaveFile for a file that is not a usable wave file,
  // EAcmError when compressed data cannot be converted, EDirectSoundError from the output,
  // EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::filesystem::path& fileName);
  void Unload();
  // Starts the next voice in turn, so a sound overlaps itself up to four times.
  void Play(int volume, int speed, int panpot, bool loop);
  void Stop();
  void FadeIn(int ms);
  void FadeOut(int ms);
  // voice -1 means all four.
  void SetPanpot(int voice, int value);
  void SetVolume(int voice, int value);
  void SetSpeed(int voice, int value);
  bool IsPlaying();
  // Fades and recovery of lost voices; the player's timer calls it.
  void Update();
  // Seconds played by the first voice that plays; 0 when none does.
  double GetPosition();

  const std::string& FileName() const { return fileName_; }
  const WaveFormat& Format() const { return format_; }
  int NextVoice() const { return nextVoice_; }
  SoundBuffer* Voice(int index) const {
    return index >= 0 && index < kVoices ? voices_[static_cast<size_t>(index)].get() : nullptr;
  }
  int FadeLevel(int voice) const { return fadeLevel_[static_cast<size_t>(voice & 3)]; }

private:
  void ApplyVolume(int voice);
  template <typename F>
  void ForVoices(int voice, F&& apply);

  TWavePlayer& player_;
  std::array<std::unique_ptr<SoundBuffer>, kVoices> voices_;
  std::string fileName_;
  int nextVoice_ = 0;
  WaveFormat format_;
  uint32_t sampleRate_ = 0;
  uint32_t bytesPerSecond_ = 0;
  std::array<int, kVoices> panpot_{50, 50, 50, 50};
  std::array<int, kVoices> volume_{100, 100, 100, 100};
  std::array<int, kVoices> speed_{100, 100, 100, 100};
  std::array<bool, kVoices> fadingIn_{};
  std::array<bool, kVoices> fadingOut_{};
  std::array<int, kVoices> fadeTime_{};
  std::array<int, kVoices> fadeLevel_{100, 100, 100, 100};
  std::array<int64_t, kVoices> fadeStart_{};
};

class TWavePlayer {
public:
  static constexpr int kTimerPeriodMs = 50;

  // Everything runs on the main thread; the timer is a window timer.
  TWavePlayer(AudioDevice& device, WindowTimers& timers, Clock& clock,
              TWavePlayerPolicy policy = TWavePlayerPolicy::Runtime());
  ~TWavePlayer();
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  TWaveBuffer& Music() { return *music_; }
  // nullptr outside 0..BufferCount() - 1.
  TWaveBuffer* GetBuffer(int index);
  int BufferCount() const { return static_cast<int>(buffers_.size()); }
  void SetBufferCount(int count);
  // The timer's work: Update of the music, then of every buffer.
  void OnTimer();

  AudioDevice& Device() { return device_; }
  Clock& GetClock() { return clock_; }
  const TWavePlayerPolicy& Policy() const { return policy_; }
  SoundBuffer& KeepAlive() { return *keepAlive_; }

private:
  AudioDevice& device_;
  WindowTimers& timers_;
  Clock& clock_;
  const TWavePlayerPolicy policy_;
  std::unique_ptr<SoundBuffer> keepAlive_;
  std::unique_ptr<TWaveBuffer> music_;
  std::vector<std::unique_ptr<TWaveBuffer>> buffers_;
  int timerId_ = 0;
};

}  // namespace kestrel
