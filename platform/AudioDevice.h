#pragma once
// The sound output: one device (SDL, float stereo) and our own mixer of PCM buffers and pulled streams.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/Exception.h"

namespace kestrel {

// A failed sound-output call; the message names the DirectSound-like result ("DSERR_BADFORMAT").
class EDirectSoundError : public Exception {
public:
  explicit EDirectSoundError(const std::string& resultName)
      : Exception("DirectSound Error\r(" + resultName + ")"), resultName_(resultName) {}
  const std::string& ResultName() const { return resultName_; }

private:
  std::string resultName_;
};

// The 18-byte wave format record of a RIFF file's fmt chunk (without the extra bytes themselves).
struct WaveFormat {
  uint16_t FormatTag = 1;  // 1 = PCM
  uint16_t Channels = 1;
  uint32_t SamplesPerSec = 22050;
  uint32_t AvgBytesPerSec = 22050;
  uint16_t BlockAlign = 1;
  uint16_t BitsPerSample = 8;
  uint16_t ExtraSize = 0;  // bytes after the record; 0 for a 16-byte fmt chunk
};

constexpr int kSilentMillibels = -10000;
// Linear gain of a level in hundredths of a decibel; -10000 or less is silence.
float MillibelGain(int millibels);

// A block of PCM samples played by the mixer, like a static DirectSound buffer.
class SoundBuffer {
public:
  static constexpr uint32_t kStatusPlaying = 1;
  static constexpr uint32_t kStatusLost = 2;
  static constexpr uint32_t kStatusLooping = 4;

  virtual ~SoundBuffer() = default;
  virtual void Play(bool loop) = 0;
  virtual void Stop() = 0;
  // Play position in bytes of the buffer's format.
  virtual uint32_t GetCurrentPosition() = 0;
  virtual void SetCurrentPosition(uint32_t bytes) = 0;
  // -10000..0 (DSERR_INVALIDPARAM outside).
  virtual void SetVolume(int millibels) = 0;
  virtual int GetVolume() = 0;
  // -10000 (right silent)..10000 (left silent); the far side is attenuated by the value.
  virtual void SetPan(int millibels) = 0;
  virtual int GetPan() = 0;
  // 100..100000 Hz (DSERR_INVALIDPARAM outside).
  virtual void SetFrequency(int hz) = 0;
  virtual int GetFrequency() = 0;
  virtual uint32_t GetStatus() = 0;
  // A new buffer playing the same samples, with this buffer's volume, pan and frequency.
  virtual std::unique_ptr<SoundBuffer> Duplicate() = 0;
  virtual const WaveFormat& Format() const = 0;
  virtual uint32_t SizeBytes() const = 0;
};

// Produces frames stereo float samples (interleaved, -1..1) into out; called on the audio thread.
using StreamRender = std::function<void(float* out, int frames)>;

class AudioDevice {
public:
  static constexpr int kDefaultRate = 44100;

  // The system's sound output. When no device can be opened, the mix runs on a silent thread at
  // the same pace, so playback positions still move and nothing fails.
  static std::unique_ptr<AudioDevice> Open();
  // No device and no thread: the owner pulls the mix with Render (tests, benchmarks).
  static std::unique_ptr<AudioDevice> CreateOffline(int sampleRate = kDefaultRate);

  virtual ~AudioDevice() = default;

  virtual int SampleRate() const = 0;
  // True when sound reaches a real output (or SDL's dummy driver) rather than the silent fallback.
  virtual bool HasOutput() const = 0;

  // Copies the samples. PCM only, 8 or 16 bits, 1 or 2 channels, 100..100000 Hz; any other
  // format raises DSERR_BADFORMAT. Buffers must be freed before the device.
  virtual std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format,
                                                    std::span<const uint8_t> data) = 0;

  // Adds a pulled source to the mix; answers its id. After RemoveStream returns, render is no
  // longer running and will not be called again.
  virtual int AddStream(StreamRender render) = 0;
  virtual void RemoveStream(int id) = 0;

  // Mixes frames stereo frames into out. Offline devices only: a device with an output renders
  // on its own thread and ignores the call.
  virtual void Render(float* out, int frames) = 0;
};

}  // namespace kestrel
