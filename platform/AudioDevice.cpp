/*
 * Decodes PCM into float samples and mixes the playing buffers and the pulled streams into clamped
 * stereo, chunk by chunk. A buffer registers its voice with the mixer; its setters change that
 * voice under the voice mutex, which the mixing pass also holds, so a change is heard from the
 * next chunk on. Streams have a mutex of their own, held while they render. The device kinds
 * differ mainly in who drives the mix: the owner, a pacing thread that drops the result, or SDL's
 * callback.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrel {

// An amplitude ratio is 10^(dB/20) and a millibel is 1/100 dB, hence the divisor 2000: -600 gives
// 10^-0.3, about 0.5. Levels above 0 are held at 1, so the gain never amplifies.
float MillibelGain(int millibels) {
  if (millibels <= kSilentMillibels) return 0.0f;
  if (millibels >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

namespace {

constexpr int kChunkFrames = 1024;
constexpr uint64_t kOne = uint64_t{1} << 32;  // one frame in 32.32 fixed point

// Samples of a buffer as floats, shared by a buffer and its duplicates.
struct SampleData {
  WaveFormat format;
  // The size as given, so it still counts the bytes of a partial last frame.
  uint32_t sizeBytes = 0;
  uint32_t frames = 0;
  int channels = 1;
  std::vector<float> samples;  // interleaved
};

std::shared_ptr<const SampleData> DecodePcm(const WaveFormat& format, std::span<const uint8_t> data) {
  const bool supported = format.FormatTag == 1 && (format.Channels == 1 || format.Channels == 2) &&
                         (format.BitsPerSample == 8 || format.BitsPerSample == 16) &&
                         format.SamplesPerSec >= 100 && format.SamplesPerSec <= 100000;
  if (!supported) throw EDirectSoundError("DSERR_BADFORMAT");
  const uint32_t frameBytes = format.Channels * (format.BitsPerSample / 8);
  // Also rules out a BlockAlign of zero, by which the position methods of the buffer divide.
  if (format.BlockAlign != frameBytes) throw EDirectSoundError("DSERR_BADFORMAT");
  if (data.size() > UINT32_MAX) throw EDirectSoundError("DSERR_OUTOFMEMORY");

  auto result = std::make_shared<SampleData>();
  result->format = format;
  result->sizeBytes = static_cast<uint32_t>(data.size());
  result->channels = format.Channels;
  result->frames = static_cast<uint32_t>(data.size() / frameBytes);  // a partial last frame is not played
  const size_t count = size_t{result->frames} * format.Channels;
  result->samples.resize(count);
  if (format.BitsPerSample == 8) {
    // 8-bit PCM is unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
    for (size_t i = 0; i < count; ++i) result->samples[i] = (static_cast<int>(data[i]) - 128) / 128.0f;
  } else {
    for (size_t i = 0; i < count; ++i) {
      // Low byte first; the cast restores the sign: bytes 00 80 make 0x8000, which is -32768 and
      // scales to -1.
      const auto value = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      result->samples[i] = value / 32768.0f;
    }
  }
  return result;
}

// One playing instance of sample data. Every field is guarded by the mixer's voice mutex.
struct Voice {
  // Set before the voice is attached and not replaced afterwards, so format and size can be read
  // without the mutex.
  std::shared_ptr<const SampleData> data;
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;  // frames, 32.32 fixed point
  int volume = 0;
  int pan = 0;
  int frequency = 0;
  float gainLeft = 1.0f;
  float gainRight = 1.0f;

  // Pan only attenuates one side: volume -1000 with pan 500 gives -1500 on the left and -1000 on
  // the right. A sum below the silent level yields gain 0. Must follow a change of volume or pan,
  // since mixing reads just these cached gains.
  void UpdateGains() {
    gainLeft = MillibelGain(volume + std::min(0, -pan));
    gainRight = MillibelGain(volume + std::min(0, pan));
  }
};

class Mixer;

class MixerBuffer : public SoundBuffer {
public:
  MixerBuffer(Mixer& mixer, std::shared_ptr<const SampleData> data, int volume, int pan, int frequency);
  ~MixerBuffer() override;

  void Play(bool loop) override;
  void Stop() override;
  uint32_t GetCurrentPosition() override;
  void SetCurrentPosition(uint32_t bytes) override;
  void SetVolume(int millibels) override;
  int GetVolume() override;
  void SetPan(int millibels) override;
  int GetPan() override;
  void SetFrequency(int hz) override;
  int GetFrequency() override;
  uint32_t GetStatus() override;
  std::unique_ptr<SoundBuffer> Duplicate() override;
  const WaveFormat& Format() const override { return voice_.data->format; }
  uint32_t SizeBytes() const override { return voice_.data->sizeBytes; }

private:
  Mixer& mixer_;
  // The mixer keeps a pointer to this field, so it must stay at one address while attached.
  Voice voice_;
};

// The mix shared by every kind of device. Render runs on one thread at a time (the device's).
class Mixer : public AudioDevice {
public:
  explicit Mixer(int rate) : rate_(rate), scratch_(kChunkFrames * 2) {}

  int SampleRate() const override { return rate_; }

  std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format, std::span<const uint8_t> data) override {
    return std::make_unique<MixerBuffer>(*this, DecodePcm(format, data), 0, 0,
                                         static_cast<int>(format.SamplesPerSec));
  }

  int AddStream(StreamRender render) override {
    std::lock_guard lock(streamMutex_);
    const int id = nextStreamId_++;
    streams_.emplace_back(id, std::move(render));
    return id;
  }

  void RemoveStream(int id) override {
    // Mix holds this mutex while it calls the streams, so taking it waits out a running render. A
    // render callback must therefore not add or remove streams: the mutex is not recursive.
    std::lock_guard lock(streamMutex_);
    std::erase_if(streams_, [id](const auto& entry) { return entry.first == id; });
  }

  std::mutex& VoiceMutex() { return voiceMutex_; }

  void Attach(Voice* voice) {
    std::lock_guard lock(voiceMutex_);
    voices_.push_back(voice);
  }
  void Detach(Voice* voice) {
    // Mix keeps the mutex for its whole pass over the voices, so once this returns the pointer is
    // no longer in use.
    std::lock_guard lock(voiceMutex_);
    std::erase(voices_, voice);
  }

protected:
  // Only before the output starts pulling the mix.
  void SetRate(int rate) { rate_ = rate; }

  // The mix itself; never throws out (a failing stream is silenced for this chunk).
  void Mix(float* out, int frames) noexcept {
    int done = 0;
    while (done < frames) {
      // The scratch buffer holds one chunk, so longer requests are split: 2500 frames become 1024,
      // 1024 and 452.
      const int n = std::min(kChunkFrames, frames - done);
      float* chunk = out + static_cast<size_t>(done) * 2;
      std::fill(chunk, chunk + n * 2, 0.0f);
      {
        // Released before the streams are called, so a render callback may use buffer methods,
        // which take the same mutex.
        std::lock_guard lock(voiceMutex_);
        for (Voice* voice : voices_) {
          if (voice->playing) MixVoice(*voice, chunk, n);
        }
      }
      {
        std::lock_guard lock(streamMutex_);
        for (auto& [id, render] : streams_) {
          // Rendering into scratch keeps the partial output of a stream that throws out of the
          // mix. Clearing it first turns frames a stream leaves unwritten into silence.
          std::fill(scratch_.begin(), scratch_.begin() + n * 2, 0.0f);
          try {
            render(scratch_.data(), n);
          } catch (...) {
            continue;
          }
          for (int i = 0; i < n * 2; ++i) chunk[i] += scratch_[i];
        }
      }
      // Clamped only after the whole sum, so 0.8 + 0.7 - 0.6 stays 0.9 instead of being clipped on
      // the way.
      for (int i = 0; i < n * 2; ++i) chunk[i] = std::clamp(chunk[i], -1.0f, 1.0f);
      done += n;
    }
  }

private:
  // Adds one voice to the chunk, interpolating linearly between neighbouring frames; the caller
  // holds the voice mutex. A voice that ends inside the chunk is rewound and leaves the remaining
  // frames untouched.
  void MixVoice(Voice& voice, float* out, int frames) {
    const SampleData& data = *voice.data;
    const uint64_t length = uint64_t{data.frames} * kOne;
    // Even a looping voice stops here: with a length of 0 the modulo below would divide by zero.
    if (data.frames == 0) {
      voice.playing = false;
      voice.position = 0;
      return;
    }
    // Source frames per output frame: 22050 Hz on a 44100 Hz output gives 2^31, half a frame.
    const uint64_t step = (static_cast<uint64_t>(voice.frequency) << 32) / static_cast<uint64_t>(rate_);
    const float* s = data.samples.data();
    const float gl = voice.gainLeft;
    const float gr = voice.gainRight;
    // A silent voice skips the sample arithmetic, but its position still advances so that it ends
    // or loops on time.
    const bool silent = gl == 0.0f && gr == 0.0f;
    for (int i = 0; i < frames; ++i) {
      if (voice.position >= length) {
        if (!voice.looping) {
          voice.playing = false;
          voice.position = 0;
          return;
        }
        // The modulo keeps the overshoot, so looping does not drift: in a buffer of 100 frames,
        // position 100.5 continues at 0.5.
        voice.position %= length;
      }
      if (!silent) {
        const uint32_t index = static_cast<uint32_t>(voice.position >> 32);
        uint32_t next = index + 1;
        // The last frame blends into the first when looping; otherwise it blends with itself,
        // which avoids reading past the samples.
        if (next >= data.frames) next = voice.looping ? 0 : index;
        const float frac = static_cast<float>(voice.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        if (data.channels == 1) {
          const float a = s[index];
          const float v = a + (s[next] - a) * frac;
          out[2 * i] += v * gl;
          out[2 * i + 1] += v * gr;
        } else {
          const float al = s[2 * index];
          const float ar = s[2 * index + 1];
          out[2 * i] += (al + (s[2 * next] - al) * frac) * gl;
          out[2 * i + 1] += (ar + (s[2 * next + 1] - ar) * frac) * gr;
        }
      }
      voice.position += step;
    }
  }

  int rate_;
  std::mutex voiceMutex_;
  std::vector<Voice*> voices_;
  std::mutex streamMutex_;
  std::vector<std::pair<int, StreamRender>> streams_;
  int nextStreamId_ = 1;
  std::vector<float> scratch_;
};

MixerBuffer::MixerBuffer(Mixer& mixer, std::shared_ptr<const SampleData> data, int volume, int pan, int frequency)
    : mixer_(mixer) {
  voice_.data = std::move(data);
  voice_.volume = volume;
  voice_.pan = pan;
  voice_.frequency = frequency;
  voice_.UpdateGains();
  // Attached last, because the mixing thread may read the voice as soon as it is listed.
  mixer_.Attach(&voice_);
}

MixerBuffer::~MixerBuffer() { mixer_.Detach(&voice_); }

void MixerBuffer::Play(bool loop) {
  std::lock_guard lock(mixer_.VoiceMutex());
  // The position is left alone: a stopped buffer resumes where it was, and one that ran out starts
  // at 0 because the mixer rewound it.
  voice_.playing = true;
  voice_.looping = loop;
}

void MixerBuffer::Stop() {
  std::lock_guard lock(mixer_.VoiceMutex());
  voice_.playing = false;
}

uint32_t MixerBuffer::GetCurrentPosition() {
  std::lock_guard lock(mixer_.VoiceMutex());
  return static_cast<uint32_t>((voice_.position >> 32) * voice_.data->format.BlockAlign);
}

void MixerBuffer::SetCurrentPosition(uint32_t bytes) {
  std::lock_guard lock(mixer_.VoiceMutex());
  // Rounds down to a whole frame: with 4-byte frames, byte 10 becomes frame 2 and reads back as 8.
  // Past the end it is held at the frame count, and the next mix of a playing voice ends or wraps
  // it.
  const uint32_t frame = bytes / voice_.data->format.BlockAlign;
  voice_.position = uint64_t{std::min(frame, voice_.data->frames)} << 32;
}

void MixerBuffer::SetVolume(int millibels) {
  if (millibels < kSilentMillibels || millibels > 0) throw EDirectSoundError("DSERR_INVALIDPARAM");
  std::lock_guard lock(mixer_.VoiceMutex());
  voice_.volume = millibels;
  voice_.UpdateGains();
}

int MixerBuffer::GetVolume() {
  std::lock_guard lock(mixer_.VoiceMutex());
  return voice_.volume;
}

void MixerBuffer::SetPan(int millibels) {
  if (millibels < -10000 || millibels > 10000) throw EDirectSoundError("DSERR_INVALIDPARAM");
  std::lock_guard lock(mixer_.VoiceMutex());
  voice_.pan = millibels;
  voice_.UpdateGains();
}

int MixerBuffer::GetPan() {
  std::lock_guard lock(mixer_.VoiceMutex());
  return voice_.pan;
}

void MixerBuffer::SetFrequency(int hz) {
  if (hz < 100 || hz > 100000) throw EDirectSoundError("DSERR_INVALIDPARAM");
  std::lock_guard lock(mixer_.VoiceMutex());
  voice_.frequency = hz;
}

int MixerBuffer::GetFrequency() {
  std::lock_guard lock(mixer_.VoiceMutex());
  return voice_.frequency;
}

uint32_t MixerBuffer::GetStatus() {
  std::lock_guard lock(mixer_.VoiceMutex());
  if (!voice_.playing) return 0;
  return kStatusPlaying | (voice_.looping ? kStatusLooping : 0);
}

std::unique_ptr<SoundBuffer> MixerBuffer::Duplicate() {
  int volume, pan, frequency;
  {
    // The lock must be released before the new buffer is built, whose constructor takes the same
    // mutex to attach itself. The duplicate starts stopped at position 0.
    std::lock_guard lock(mixer_.VoiceMutex());
    volume = voice_.volume;
    pan = voice_.pan;
    frequency = voice_.frequency;
  }
  return std::make_unique<MixerBuffer>(mixer_, voice_.data, volume, pan, frequency);
}

class OfflineDevice : public Mixer {
public:
  using Mixer::Mixer;
  bool HasOutput() const override { return false; }
  void Render(float* out, int frames) override { Mix(out, frames); }
};

// No output could be opened: the mix still runs at real-time pace and is thrown away.
class SilentDevice : public Mixer {
public:
  SilentDevice() : Mixer(kDefaultRate) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentDevice() override {
    {
      // Set under the mutex, so the notification cannot fall between the thread's test of the flag
      // and its wait. The join then has to finish here, before the mixer base that the thread uses
      // is destroyed.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool HasOutput() const override { return false; }
  void Render(float*, int) override {}

private:
  void Run() {
    using namespace std::chrono;
    std::vector<float> sink(static_cast<size_t>(kChunkFrames) * 2);
    const auto start = steady_clock::now();
    int64_t rendered = 0;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, milliseconds(10), [this] { return stopping_; })) {
      lock.unlock();
      // Counted from the start rather than per wake-up, so late waits do not add up to drift: 10
      // ms at 44100 Hz make 441 frames due, and after a stall the loop catches up.
      const int64_t due = duration_cast<microseconds>(steady_clock::now() - start).count() * SampleRate() / 1000000;
      while (rendered < due) {
        const int n = static_cast<int>(std::min<int64_t>(kChunkFrames, due - rendered));
        Mix(sink.data(), n);
        rendered += n;
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

class SdlDevice : public Mixer {
public:
  SdlDevice() : Mixer(kDefaultRate) {}
  ~SdlDevice() override {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
    // Balances the SDL_InitSubSystem in Open, also when OpenOutput failed.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool HasOutput() const override { return true; }
  void Render(float*, int) override {}

  // Opens the default output; the subsystem must have been initialised for this device.
  bool OpenOutput() {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kDefaultRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlDevice::Callback;
    want.userdata = this;
    // Only the rate may differ from the request; SDL converts the rest, so the callback can rely
    // on stereo floats.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id_ == 0) return false;
    // SDL opens the device paused, so the rate is in place before the first callback reads it
    // without a lock.
    SetRate(have.freq);
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

private:
  static void Callback(void* user, Uint8* stream, int length) {
    // The length is in bytes and a stereo float frame takes 8, so 4096 bytes are 512 frames.
    static_cast<SdlDevice*>(user)->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
  }

  SDL_AudioDeviceID id_ = 0;
};

}  // namespace

// The clamp also keeps out a rate of 0, by which the mixer would divide.
std::unique_ptr<AudioDevice> AudioDevice::CreateOffline(int sampleRate) {
  return std::make_unique<OfflineDevice>(std::clamp(sampleRate, 8000, 192000));
}

std::unique_ptr<AudioDevice> AudioDevice::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    auto device = std::make_unique<SdlDevice>();
    // On failure the device is destroyed at the end of this block, giving up the audio subsystem
    // before the fallback starts.
    if (device->OpenOutput()) return device;
  }
  return std::make_unique<SilentDevice>();
}

}  // namespace kestrel
