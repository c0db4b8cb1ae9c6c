/*
 * Checks the mixer and the MIDI outputs by pulling sound out of an offline device and comparing
 * sample values. A test builds a WaveFormat and raw bytes, has the device make a SoundBuffer from
 * them, starts it and calls Render, which mixes and also moves playback forward. Time therefore
 * passes by the number of frames asked for and not by a real clock, so positions can be checked to
 * the frame. Two tests open the system output instead and look at state rather than at sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/MidiOut.h"

namespace kestrel {
namespace {

// Derives the block and byte rates from the other fields, so the result is consistent until a test
// overwrites one of them. Stereo 16-bit at 22050 Hz gives 2 * 16 / 8 = 4 bytes per frame and 88200
// bytes per second. The division is integral: mono 4-bit gives a BlockAlign of 0.
WaveFormat Pcm(int channels, int bits, int rate) {
  WaveFormat f;
  f.FormatTag = 1;
  f.Channels = static_cast<uint16_t>(channels);
  f.BitsPerSample = static_cast<uint16_t>(bits);
  f.SamplesPerSec = static_cast<uint32_t>(rate);
  f.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
  return f;
}

// frames of a constant 16-bit sample per channel.
std::vector<uint8_t> Constant16(int frames, std::vector<int16_t> channelValues) {
  std::vector<uint8_t> data;
  for (int i = 0; i < frames; ++i) {
    for (int16_t v : channelValues) {
      // Low byte first, as PCM data is laid out: -0x2000 is 0xE000 and is stored as 00 E0.
      data.push_back(static_cast<uint8_t>(v & 0xFF));
      data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  return data;
}

// The output is interleaved stereo, so frame i has its left sample at 2 * i and its right one at 2
// * i + 1. Playback continues from call to call, which lets a test step through a buffer.
std::vector<float> Render(AudioDevice& device, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  device.Render(out.data(), frames);
  return out;
}

TEST(AudioDevice, RefusesFormatsItCannotPlay) {
  auto device = AudioDevice::CreateOffline();
  const std::vector<uint8_t> data(64, 0x80);
  WaveFormat adpcm = Pcm(1, 16, 22050);
  adpcm.FormatTag = 2;
  WaveFormat badAlign = Pcm(2, 16, 22050);
  // Two channels of 16 bits need 4 bytes per frame, so 2 contradicts the other fields.
  badAlign.BlockAlign = 2;
  const struct {
    const char* name;
    WaveFormat format;
  } cases[] = {
      {"ADPCM tag", adpcm},        {"no channels", Pcm(0, 16, 22050)}, {"three channels", Pcm(3, 16, 22050)},
      {"24 bits", Pcm(1, 24, 22050)}, {"4 bits", Pcm(1, 4, 22050)},       {"99 Hz", Pcm(1, 8, 99)},
      {"100001 Hz", Pcm(1, 8, 100001)}, {"block align", badAlign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain try block rather than EXPECT_THROW, because the message and the result name are
    // checked as well as the type.
    try {
      device->CreateBuffer(c.format, data);
      ADD_FAILURE() << "accepted";
    } catch (const EDirectSoundError& error) {
      EXPECT_STREQ(error.what(), "DirectSound Error\r(DSERR_BADFORMAT)");
      EXPECT_EQ(error.ResultName(), "DSERR_BADFORMAT");
    }
  }
  // The rate limits are inclusive: 100 and 100000 pass here, while 99 and 100001 are refused
  // above.
  for (const auto& format : {Pcm(1, 8, 100), Pcm(2, 16, 100000), Pcm(2, 8, 8000)}) {
    EXPECT_NO_THROW(device->CreateBuffer(format, data));
  }
}

TEST(AudioDevice, MixesSamplesWithVolumeAndPan) {
  auto device = AudioDevice::CreateOffline(44100);
  // 8-bit 0xC0 and 16-bit 0x4000 are both half of full scale.
  auto mono8 = device->CreateBuffer(Pcm(1, 8, 44100), std::vector<uint8_t>(1000, 0xC0));
  mono8->Play(true);
  auto out = Render(*device, 100);
  // 8-bit samples are unsigned around 0x80, so 0xC0 gives (192 - 128) / 128 = 0.5. A mono buffer
  // reaches both sides at full level.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  // Silenced so that it does not add to the stereo levels measured next.
  mono8->Stop();

  auto stereo16 = device->CreateBuffer(Pcm(2, 16, 44100), Constant16(1000, {0x4000, -0x2000}));
  stereo16->Play(true);
  // Volume and pan count hundredths of a decibel, so the gain is 10^(value / 2000): -2000 gives
  // 0.1 and a pan of 3000 leaves 0.0316228 on the left. Both add up per side. In the last case the
  // left gets -6000, a gain of 0.001, and the right -12000, which counts as silence.
  const struct {
    int volume, pan;
    float left, right;
  } cases[] = {
      {0, 0, 0.5f, -0.25f},
      {-2000, 0, 0.05f, -0.025f},                                      // a tenth
      {0, 3000, 0.5f * 0.0316228f, -0.25f},                            // the left side is attenuated
      {0, -3000, 0.5f, -0.25f * 0.0316228f},
      {-10000, 0, 0.0f, 0.0f},                                         // silence
      {-6000, -6000, 0.5f * 0.001f, 0.0f},                             // the far side sums past -10000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
    stereo16->SetVolume(c.volume);
    stereo16->SetPan(c.pan);
    out = Render(*device, 10);
    EXPECT_NEAR(out[8], c.left, 1e-6);
    EXPECT_NEAR(out[9], c.right, 1e-6);
  }
  // Volume can only attenuate, so 0 is the top of its range. Each call here is one step past a
  // limit.
  EXPECT_THROW(stereo16->SetVolume(1), EDirectSoundError);
  EXPECT_THROW(stereo16->SetVolume(-10001), EDirectSoundError);
  EXPECT_THROW(stereo16->SetPan(10001), EDirectSoundError);
  EXPECT_THROW(stereo16->SetFrequency(99), EDirectSoundError);
  EXPECT_THROW(stereo16->SetFrequency(100001), EDirectSoundError);
}

TEST(AudioDevice, FrequencyPositionAndLooping) {
  auto device = AudioDevice::CreateOffline(44100);
  auto buffer = device->CreateBuffer(Pcm(1, 16, 22050), Constant16(1000, {1000}));
  EXPECT_EQ(buffer->GetFrequency(), 22050);
  // A source of 1000 frames lasts 1000 * 44100 / frequency device frames: 2000 at 22050 Hz, 500 at
  // 88200 Hz.
  const struct {
    int frequency;
    int framesToEnd;  // device frames the 1000 source frames last
  } cases[] = {{22050, 2000}, {44100, 1000}, {88200, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    buffer->SetFrequency(c.frequency);
    buffer->SetCurrentPosition(0);
    buffer->Play(false);
    Render(*device, c.framesToEnd / 2);
    EXPECT_EQ(buffer->GetStatus(), SoundBuffer::kStatusPlaying);
    EXPECT_EQ(buffer->GetCurrentPosition(), 1000u);  // half the frames, two bytes each
    // Stops one device frame short of the end, where the buffer must still be playing. The two
    // frames after that cross the end and clear the status.
    Render(*device, c.framesToEnd / 2 - 1);
    EXPECT_EQ(buffer->GetStatus(), SoundBuffer::kStatusPlaying);
    Render(*device, 2);
    EXPECT_EQ(buffer->GetStatus(), 0u);
  }
  buffer->SetFrequency(44100);
  // No position is set here. Ending at frame 500 after 2500 frames requires that the playback
  // which ran out above starts over from frame 0.
  buffer->Play(true);
  EXPECT_EQ(buffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
  Render(*device, 2500);
  EXPECT_EQ(buffer->GetCurrentPosition(), 1000u);  // 2500 mod 1000 frames
  buffer->Stop();
  EXPECT_EQ(buffer->GetStatus(), 0u);
}

TEST(AudioDevice, DuplicateSharesSamplesAndTakesSettings) {
  auto device = AudioDevice::CreateOffline(44100);
  auto original = device->CreateBuffer(Pcm(1, 16, 44100), Constant16(100, {0x4000}));
  original->SetVolume(-2000);
  original->SetPan(500);
  original->SetFrequency(30000);
  auto copy = original->Duplicate();
  EXPECT_EQ(copy->GetVolume(), -2000);
  EXPECT_EQ(copy->GetPan(), 500);
  EXPECT_EQ(copy->GetFrequency(), 30000);
  EXPECT_EQ(copy->SizeBytes(), 200u);
  original.reset();  // the copy keeps the samples
  // With volume and pan back at 0, the sample 0x4000 comes out as 0.5 again. The copied 30000 Hz
  // stays, which does not matter for a constant signal.
  copy->SetVolume(0);
  copy->SetPan(0);
  copy->Play(true);
  const auto out = Render(*device, 4);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(AudioDevice, StreamsAddToTheMixUntilRemoved) {
  auto device = AudioDevice::CreateOffline(44100);
  int calls = 0;
  // A stream fills interleaved stereo frames that are added to the buffers: 0.25 + 0.5 = 0.75 on
  // the left, -0.5 + 0.5 = 0 on the right. Index 5999 below is the right sample of the last of the
  // 3000 frames, and the buffer's 4000 frames outlast them.
  const int id = device->AddStream([&](float* out, int frames) {
    ++calls;
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = 0.25f;
      out[2 * i + 1] = -0.5f;
    }
  });
  auto buffer = device->CreateBuffer(Pcm(1, 8, 44100), std::vector<uint8_t>(4000, 0xC0));
  buffer->Play(false);
  auto out = Render(*device, 3000);  // more than one chunk
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[5999], 0.0f);
  EXPECT_GE(calls, 2);
  // A stream that throws is silent for that chunk; nothing escapes the mix.
  const int failing = device->AddStream([](float*, int) { throw std::runtime_error("decoder failed"); });
  EXPECT_NO_THROW(Render(*device, 10));
  device->RemoveStream(failing);
  device->RemoveStream(id);
  buffer->Stop();
  // Taken after the removal, so one more call of the stream during the next Render would show.
  const int before = calls;
  out = Render(*device, 100);
  EXPECT_EQ(calls, before);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST(AudioDevice, OpensTheSystemOutputOrRunsSilently) {
  // CI runs with SDL's dummy driver; either way nothing fails.
  auto device = AudioDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_GT(device->SampleRate(), 0);
  auto buffer = device->CreateBuffer(Pcm(2, 16, 22050), Constant16(2205, {100, -100}));
  buffer->Play(true);
  const int id = device->AddStream([](float*, int) {});
  device->RemoveStream(id);
  // The buffer is let go while it is still looping, and before its device.
  buffer.reset();
  device.reset();
}

TEST(AudioDevice, WithoutAnyOutputPlaysSilently) {
  // A driver SDL does not know stands for a machine where no output can be opened.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "kestrel-no-such-driver", 1);
  auto device = AudioDevice::Open();
  // The variable is put back before the first assertion, since a failing ASSERT leaves the test at
  // once. Unset and empty are kept apart.
  if (driver) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->HasOutput());
  EXPECT_EQ(device->SampleRate(), AudioDevice::kDefaultRate);
  auto buffer = device->CreateBuffer(Pcm(1, 16, 22050), Constant16(2205, {100}));
  buffer->Play(true);
  // Status follows Play even though no output consumes the samples.
  EXPECT_EQ(buffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
  const int id = device->AddStream([](float* out, int frames) { std::fill(out, out + 2 * frames, 0.1f); });
  device->RemoveStream(id);
  buffer.reset();
  device.reset();
}

TEST(MidiOut, SynthesizerSoundsInTheMix) {
  if (!std::filesystem::exists(DefaultSoundFont())) GTEST_SKIP() << "no SoundFont";
  auto device = AudioDevice::CreateOffline(44100);
  auto midi = OpenSynthMidiOut(*device);
  const auto silent = Render(*device, 4410);
  EXPECT_LT(*std::max_element(silent.begin(), silent.end()), 1e-4f);
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  midi->LongMsg(gmOn);
  midi->ShortMsg(0xC0 | (0 << 8));             // piano
  // A short message packs the status in the low byte and the data bytes above it: note 60 with
  // velocity 110 becomes 0x6E3C90.
  midi->ShortMsg(0x90 | (60 << 8) | (110 << 16));  // middle C
  const auto note = Render(*device, 4410);
  EXPECT_GT(*std::max_element(note.begin(), note.end()), 0.01f);
  midi->Reset();
  // The synthesizer was opened on the device by reference, so it goes first. The device is still
  // there for the failing open below.
  midi.reset();
  EXPECT_THROW(OpenSynthMidiOut(*device, "/nonexistent/font.sf2"), EMidiError);
}

TEST(MidiOut, RecorderKeepsMessagesInOrder) {
  RecordingMidiOut recorder;
  recorder.ShortMsg(0x403C90);
  const uint8_t sysex[] = {0xF0, 0x01, 0xF7};
  recorder.LongMsg(sysex);
  recorder.Reset();
  const auto messages = recorder.Messages();
  // A reset is recorded as an entry of its own, after the short and the long message.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].shortMsg, 0x403C90u);
  EXPECT_EQ(messages[1].longMsg.size(), 3u);
  EXPECT_TRUE(messages[2].reset);
}

}  // namespace
}  // namespace kestrel
