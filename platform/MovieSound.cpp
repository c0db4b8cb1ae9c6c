/*
 * Turns pushed 16-bit sound into stereo floats at the device rate and queues them until the
 * device's callback takes them. The decoder and the callback meet only at the queue and resampler
 * state, under one mutex.
 */
#include "platform/MovieSound.h"

#include <algorithm>

namespace kestrel {

MixerAudioSink::MixerAudioSink(AudioDevice& device)
    : device_(device), streamId_(device.AddStream([this](float* out, int frames) { Render(out, frames); })) {}

MixerAudioSink::~MixerAudioSink() { device_.RemoveStream(streamId_); }

void MixerAudioSink::Push(const int16_t* samples, size_t frames, int channels, int rate) {
  if (!samples || frames == 0 || channels < 1 || rate <= 0) return;
  const double step = static_cast<double>(rate) / device_.SampleRate();
  const size_t limit = static_cast<size_t>(kMaxQueuedSeconds) * static_cast<size_t>(device_.SampleRate()) * 2;
  std::lock_guard lock(mutex_);
  // Linear interpolation from the last frame of the previous push to each frame of this one.
  for (size_t i = 0; i < frames; ++i) {
    float next[2];
    const int16_t* frame = samples + i * static_cast<size_t>(channels);
    // Mono goes to both sides; of more than two channels only the first two are used.
    next[0] = frame[0] / 32768.0f;
    next[1] = (channels > 1 ? frame[1] : frame[0]) / 32768.0f;
    // At 22050 Hz into 44100 the step is 0.5, so each input frame yields two output frames. At
    // 88200 the step is 2, and every second input frame yields none.
    while (phase_ < 1.0) {
      if (queue_.size() < limit) {
        for (int c = 0; c < 2; ++c) queue_.push_back(last_[c] + static_cast<float>(phase_) * (next[c] - last_[c]));
      }
      // The phase advances even when a full queue drops the frame, so the resampling stays in step
      // with the input.
      phase_ += step;
    }
    phase_ -= 1.0;
    last_[0] = next[0];
    last_[1] = next[1];
  }
}

void MixerAudioSink::Flush() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  phase_ = 0;
  last_[0] = last_[1] = 0;
}

size_t MixerAudioSink::QueuedFrames() {
  std::lock_guard lock(mutex_);
  return queue_.size() / 2;
}

void MixerAudioSink::Render(float* out, int frames) {
  std::lock_guard lock(mutex_);
  const size_t wanted = static_cast<size_t>(frames) * 2;
  const size_t available = std::min(wanted, queue_.size());
  std::copy_n(queue_.begin(), available, out);
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(available));
  // A short queue is filled up with silence.
  std::fill(out + available, out + wanted, 0.0f);
}

}  // namespace kestrel
