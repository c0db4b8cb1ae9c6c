#include <gtest/gtest.h>

#include <vector>

#include "platform/MovieSound.h"

namespace kestrel {
namespace {

TEST(MixerAudioSink, ResamplesQueuesAndFlushes) {
  auto device = AudioDevice::CreateOffline(44100);
  MixerAudioSink sink(*device);

  // One second of a mono ramp at 22050 Hz becomes one second of stereo at 44100 Hz.
  std::vector<int16_t> mono(22050);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(i % 2 ? 16384 : 0);
  sink.Push(mono.data(), mono.size(), 1, 22050);
  EXPECT_EQ(sink.QueuedFrames(), 44100u);

  std::vector<float> out(8 * 2);
  device->Render(out.data(), 8);
  // Frames between input samples are interpolated; both channels carry the mono sound.
  EXPECT_FLOAT_EQ(out[2 * 2], 0.0f);
  EXPECT_FLOAT_EQ(out[3 * 2], 0.25f);
  EXPECT_FLOAT_EQ(out[4 * 2], 0.5f);
  EXPECT_FLOAT_EQ(out[4 * 2 + 1], 0.5f);
  EXPECT_EQ(sink.QueuedFrames(), 44100u - 8);

  sink.Flush();
  EXPECT_EQ(sink.QueuedFrames(), 0u);
  device->Render(out.data(), 8);
  for (float v : out) EXPECT_EQ(v, 0.0f);  // nothing queued: silence
}

TEST(MixerAudioSink, KeepsAtMostTwoSecondsAndIgnoresBadInput) {
  auto device = AudioDevice::CreateOffline(44100);
  MixerAudioSink sink(*device);
  std::vector<int16_t> stereo(2 * 44100 * 3, 1000);
  sink.Push(stereo.data(), 44100 * 3, 2, 44100);
  EXPECT_EQ(sink.QueuedFrames(), 2u * 44100);
  sink.Push(stereo.data(), 10, 0, 44100);
  sink.Push(stereo.data(), 10, 2, 0);
  sink.Push(nullptr, 10, 2, 44100);
  EXPECT_EQ(sink.QueuedFrames(), 2u * 44100);
}

}  // namespace
}  // namespace kestrel
