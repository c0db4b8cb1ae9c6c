#pragma once
// Plays a movie's decoded sound through the mixer.
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/AudioDevice.h"
#include "platform/MoviePlayer.h"

namespace kestrel {

// Sound pushed by the movie decoder (which paces itself by the movie clock) is resampled to the
// device rate and queued; the mixer pulls it. At most kMaxQueuedSeconds are kept.
class MixerAudioSink : public AudioSink {
public:
  static constexpr int kMaxQueuedSeconds = 2;

  explicit MixerAudioSink(AudioDevice& device);
  ~MixerAudioSink() override;
  MixerAudioSink(const MixerAudioSink&) = delete;
  MixerAudioSink& operator=(const MixerAudioSink&) = delete;

  void Push(const int16_t* samples, size_t frames, int channels, int rate) override;
  void Flush() override;
  size_t QueuedFrames();

private:
  void Render(float* out, int frames);

  AudioDevice& device_;
  int streamId_;
  std::mutex mutex_;
  std::deque<float> queue_;  // interleaved stereo at the device rate
  double phase_ = 0;         // position between the last two input frames when resampling
  float last_[2] = {0, 0};
};

}  // namespace kestrel
