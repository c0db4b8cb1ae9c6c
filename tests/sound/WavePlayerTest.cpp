/*
 * Tests wave playback from the file's bytes to the mixed output. The formulas for volume, pan and
 * rounding are checked alone, ParseRiffWave gets files assembled in code, and a TWavePlayer plays
 * sox-made files on an offline device. Nothing runs in real time: RenderFrames moves the voices
 * on, while Advance moves the virtual clock and runs the timers behind the fades. A test that
 * needs another policy replaces the player through Make and has to fetch its buffers again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Stream.h"
#include "platform/WaveConverter.h"
#include "sound/SoundLevels.h"
#include "sound/WavePlayer.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

class WavePlayerTest : public ::testing::Test {
protected:
  void Make(TWavePlayerPolicy policy) {
    // The old player has to be gone before the next one is built on the same device and timers.
    // Assigning alone would construct the new one first, and both would exist for a moment.
    player.reset();
    player = std::make_unique<TWavePlayer>(*device, timers, clock, policy);
  }
  // Moves time on in the 50 ms steps of the player's timer.
  void Advance(int ms) {
    // The last step is cut to what is left: 120 ms runs as 50, 50 and 20, with the timers run
    // after each.
    for (int done = 0; done < ms; done += 50) {
      clock.Advance(std::min(50, ms - done));
      timers.RunPending();
    }
  }
  std::filesystem::path Wave(const std::string& name, const std::string& options,
                             const std::string& synth = "synth 0.25 sine 440") {
    return test::MakeWave(dir, name, options, synth);
  }

  // Members are destroyed in reverse order, so the player has to stay below the device, timers and
  // clock it was given.
  test::TempDir dir;
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  std::unique_ptr<AudioDevice> device = AudioDevice::CreateOffline(44100);
  std::unique_ptr<TWavePlayer> player = std::make_unique<TWavePlayer>(*device, timers, clock);
};

// The volume values fit 35 millibels for each percent that volume * fade / 100 lies below 100: 50
// with fade 50 is 25 percent, so -35 * 75 = -2625. Zero drops to -10000 instead of -3500, and
// inputs outside 0 to 100 count as the nearer end.
TEST(SoundLevels, Formulas) {
  const struct {
    int volume, fade, millibels;
  } volumes[] = {{100, 100, 0}, {1, 100, -3465}, {0, 100, -10000}, {100, 0, -10000}, {50, 100, -1750},
                 {50, 50, -2625}, {99, 99, -70}, {150, 100, 0}, {100, -20, -10000}};
  for (const auto& c : volumes) {
    EXPECT_EQ(VolumeMillibels(c.volume, c.fade), c.millibels) << c.volume << " " << c.fade;
  }
  const struct {
    int panpot, millibels;
  } pans[] = {{0, -3000}, {30, -1200}, {50, 0}, {100, 3000}, {-5, -3000}, {140, 3000}};
  // The values fit 60 millibels a step from the centre at 50, so 30 gives -20 * 60 = -1200.
  for (const auto& c : pans) EXPECT_EQ(PanMillibels(c.panpot), c.millibels) << c.panpot;
  const struct {
    int64_t a, b, c, result;
  } divisions[] = {{5, 100, 10, 50}, {1, 1, 2, 0}, {3, 1, 2, 2}, {-1, 1, 2, 0}, {-3, 1, 2, -2},
                   {2, 100, 3, 67}, {7, 5, 0, 0}, {1000000000, 1000, 3, 333333333333}};
  // Halves go to the even neighbour: 1/2 becomes 0, 3/2 becomes 2 and -3/2 becomes -2. A divisor
  // of 0 answers 0, and the product may exceed 32 bits.
  for (const auto& c : divisions) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(WavePlayerTest, FifthPlayRestartsTheFirstVoice) {
  // The comma makes SetBufferCount run before GetBuffer, which answers null for an index the
  // player does not have yet.
  TWaveBuffer& buffer = *(player->SetBufferCount(1), player->GetBuffer(0));
  buffer.LoadFromFile(Wave("a.wav", "-r 22050 -c 1 -b 16"));
  EXPECT_EQ(buffer.FileName(), (dir / "a.wav").string());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer.NextVoice(), i);
    buffer.Play(100, 100, 50, false);
    // 10 ms of output between plays, so the four voices stand at different positions and a restart
    // of one can be told from the others.
    test::RenderFrames(*device, 441);
  }
  for (int v = 0; v < 4; ++v) EXPECT_GT(buffer.Voice(v)->GetCurrentPosition(), 0u) << v;
  const uint32_t second = buffer.Voice(1)->GetCurrentPosition();
  buffer.Play(100, 100, 50, false);
  // Five plays over four voices: the fifth used voice 0 again, which leaves voice 1 as the next.
  EXPECT_EQ(buffer.NextVoice(), 1);
  // Nothing has been rendered since the restart, so the position is exactly 0.
  EXPECT_EQ(buffer.Voice(0)->GetCurrentPosition(), 0u);
  EXPECT_EQ(buffer.Voice(1)->GetCurrentPosition(), second);
  EXPECT_TRUE(buffer.IsPlaying());
  buffer.Stop();
  EXPECT_FALSE(buffer.IsPlaying());
}

TEST_F(WavePlayerTest, SpeedVolumeAndPanReachTheVoices) {
  const auto at22050 = Wave("22050.wav", "-r 22050 -c 1 -b 8 -e unsigned");
  const auto at8000 = Wave("8000.wav", "-r 8000 -c 2 -b 16");
  // The frequency is the file's rate times speed / 100, kept within 100 to 100000. Speed 1 on
  // 22050 Hz is 220.5, rounded to the even 220; speed 1 on 8000 Hz would be 80 and is raised to
  // 100; speed 20000 is held at 100000.
  const struct {
    const std::filesystem::path* file;
    int volume, speed, panpot;
    int millibels, frequency, pan;
  } cases[] = {
      {&at22050, 100, 200, 50, 0, 44100, 0},
      {&at22050, 0, 1, 0, -10000, 220, -3000},
      {&at8000, 1, 1, 100, -3465, 100, 3000},
      {&at8000, 80, 120, 30, -700, 9600, -1200},
      {&at22050, 250, 20000, 120, 0, 100000, 3000},
  };
  TWaveBuffer& music = player->Music();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file->filename().string() + " " + std::to_string(c.speed));
    music.LoadFromFile(*c.file);
    // Read before Play, which moves NextVoice on to the following voice.
    const int played = music.NextVoice();
    music.Play(c.volume, c.speed, c.panpot, true);
    SoundBuffer* voice = music.Voice(played);
    EXPECT_EQ(voice->GetVolume(), c.millibels);
    EXPECT_EQ(voice->GetFrequency(), c.frequency);
    EXPECT_EQ(voice->GetPan(), c.pan);
  }
  // Voice -1 sets all four; an index outside the voices changes nothing.
  music.SetSpeed(-1, 50);
  music.SetVolume(4, 0);
  music.SetPanpot(-2, 0);
  for (int v = 0; v < 4; ++v) {
    // The last case loaded the 22050 Hz file, so speed 50 gives 11025.
    EXPECT_EQ(music.Voice(v)->GetFrequency(), 11025) << v;
  }
}

// A 1 kHz tone at volume 50 panned hard to one side, measured in the mix.
TEST_F(WavePlayerTest, MixedLevelsPerChannel) {
  const auto tone = Wave("tone.wav", "-r 44100 -c 1 -b 16", "synth 1 sine 1000 vol 0.5");
  // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
  const double source = 0.5 / std::sqrt(2.0);
  // Millibels are hundredths of a decibel, so the amplitude factor is 10^(mB / 2000). Volume 50 is
  // -1750, which scales the tone by about 0.133.
  const double near = source * std::pow(10.0, -1750 / 2000.0);
  // Panning lowers only the far side: -1750 - 3000 = -4750.
  const double far = source * std::pow(10.0, -4750 / 2000.0);
  const struct {
    int panpot;
    double left, right;
  } cases[] = {{0, near, far}, {100, far, near}, {50, near, near}};
  TWaveBuffer& music = player->Music();
  music.LoadFromFile(tone);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panpot);
    // Only half of the one-second tone has been rendered in each round. Without Stop the previous
    // voice would sound on beside the new one and raise the measured level.
    music.Stop();
    music.Play(50, 100, c.panpot, false);
    const auto out = test::RenderFrames(*device, 22050);
    EXPECT_NEAR(test::ChannelRms(out, 0), c.left, c.left * 0.01);
    EXPECT_NEAR(test::ChannelRms(out, 1), c.right, c.right * 0.01);
  }
  // At speed 200 the half second of tone ends within the first half of the output.
  music.Stop();
  music.Play(100, 200, 50, false);
  const auto out = test::RenderFrames(*device, 44100);
  // The samples are interleaved, so the 22050 frames of the first half are 44100 floats. Another
  // 100 frames are skipped as a margin around the end of the tone.
  const std::vector<float> secondHalf(out.begin() + 44100 + 200, out.end());
  EXPECT_EQ(test::ChannelRms(secondHalf, 0), 0.0);
  EXPECT_FALSE(music.IsPlaying());
}

TEST_F(WavePlayerTest, FadesInFiftyMillisecondSteps) {
  TWaveBuffer& music = player->Music();
  music.LoadFromFile(Wave("m.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 440"));
  music.Play(100, 100, 50, true);
  music.FadeOut(1000);
  std::vector<int> levels;
  // Twenty readings, each taken before its step: the first is still the full level, and the end of
  // the fade is checked after the loop.
  for (int t = 0; t < 1000; t += 50) {
    levels.push_back(music.Voice(0)->GetVolume());
    Advance(50);
  }
  EXPECT_EQ(levels.front(), 0);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]) << i;
  EXPECT_EQ(music.Voice(0)->GetVolume(), -10000);
  EXPECT_EQ(music.FadeLevel(0), 0);

  music.FadeIn(0);
  // Voice 3 has never played. Fades act on all four voices, so a voice started later has the right
  // level.
  EXPECT_EQ(music.Voice(3)->GetVolume(), 0);
  music.FadeOut(0);
  EXPECT_EQ(music.Voice(3)->GetVolume(), -10000);
  music.FadeIn(-100);  // at or below 0: at once
  EXPECT_EQ(music.FadeLevel(2), 100);
  music.FadeIn(1000);
  Advance(500);
  // The fade-in starts from 0 although the level stood at 100, so half of its time gives 50.
  EXPECT_EQ(music.FadeLevel(0), 50);
  EXPECT_EQ(music.Voice(0)->GetVolume(), -1750);
}

TEST_F(WavePlayerTest, RepeatedFadesGameAndLibrary) {
  const auto file = Wave("m.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 440");
  // Asking again for a fade that is already running leaves the game's level where it is, at 50.
  // The library starts the fade over, from 100 for a fade-out and from 0 for a fade-in.
  const struct {
    const char* name;
    TWavePlayerPolicy policy;
    int afterSecondFadeOut;  // level right after asking a second fade-out half-way
    int afterSecondFadeIn;
  } cases[] = {
      {"game", TWavePlayerPolicy::Runtime(), 50, 50},
      {"library", TWavePlayerPolicy::Library(), 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.policy);
    // Make destroyed the previous player, so the reference and the loaded file have to be renewed
    // in each round.
    TWaveBuffer& music = player->Music();
    music.LoadFromFile(file);
    music.Play(100, 100, 50, true);
    music.FadeOut(1000);
    Advance(500);
    music.FadeOut(1000);
    EXPECT_EQ(music.FadeLevel(0), c.afterSecondFadeOut);
    music.FadeIn(1000);
    Advance(500);
    music.FadeIn(1000);
    EXPECT_EQ(music.FadeLevel(0), c.afterSecondFadeIn);
  }
}

TEST_F(WavePlayerTest, KeepAliveLoopsForThePlayersLife) {
  // The looping keep-alive buffer is silent under the default policy and at full volume under the
  // library's.
  EXPECT_EQ(player->KeepAlive().GetVolume(), -10000);
  EXPECT_EQ(player->KeepAlive().GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
  Make(TWavePlayerPolicy::Library());
  EXPECT_EQ(player->KeepAlive().GetVolume(), 0);
  EXPECT_TRUE(player->KeepAlive().GetStatus() & SoundBuffer::kStatusLooping);
}

TEST_F(WavePlayerTest, BufferCount) {
  player->SetBufferCount(16);
  EXPECT_EQ(player->BufferCount(), 16);
  EXPECT_NE(player->GetBuffer(15), nullptr);
  // Indexes at or above the count, and negative ones, answer null instead of failing.
  EXPECT_EQ(player->GetBuffer(16), nullptr);
  EXPECT_EQ(player->GetBuffer(-1), nullptr);
  player->SetBufferCount(3);
  EXPECT_EQ(player->BufferCount(), 3);
  player->SetBufferCount(-4);
  EXPECT_EQ(player->BufferCount(), 0);
}

// RIFF files assembled in code: chunk order, pad bytes and fmt sizes.
std::vector<uint8_t> Riff(const std::string& chunksHex) {
  auto body = test::HexBytes("57415645" + chunksHex);  // "WAVE"
  auto bytes = test::HexBytes("52494646");             // "RIFF"
  const auto size = static_cast<uint32_t>(body.size());
  // The size is stored low byte first and counts everything after itself, "WAVE" included: kFmt16
  // and kData4 give 4 + 24 + 12 = 40.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// PCM, one channel, 22050 Hz, one byte a frame, 8 bits.
const std::string kFmt16 = "666D7420 10000000 0100 0100 22560000 22560000 0100 0800";
const std::string kData4 = "64617461 04000000 80FF0080";

TEST(RiffWave, FindsTheChunks) {
  // A chunk of odd size is followed by a pad byte that its size does not count: the LIST chunk of
  // 3 bytes takes 4. A parser that skipped only 3 would read every later chunk header one byte
  // off.
  const struct {
    const char* name;
    std::string chunks;
    size_t fmtSize;
    // Compared with Format.FormatTag below.
    uint16_t cbSizeOrTag;
  } cases[] = {
      {"plain", kFmt16 + kData4, 16, 1},
      {"odd chunk with its pad byte before fmt", "4C495354 03000000 414243 00" + kFmt16 + kData4, 16, 1},
      {"18-byte fmt", "666D7420 12000000 0100 0100 22560000 22560000 0100 0800 0000" + kData4, 18, 1},
      {"40-byte fmt", "666D7420 28000000 FEFF 0100 22560000 22560000 0100 0800 1600 0800 04000000"
                      "01000000 00001000 800000AA 00389B71" + kData4, 40, 0xFFFE},
      {"odd chunk between fmt and data", kFmt16 + "66616374 01000000 07 00" + kData4, 16, 1},
      {"chunk after data", kFmt16 + kData4 + "4A554E4B 02000000 0000", 16, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = Riff(c.chunks);
    const TRiffWave wave = ParseRiffWave(bytes);
    EXPECT_EQ(wave.FmtChunk.size(), c.fmtSize);
    EXPECT_EQ(wave.Format.FormatTag, c.cbSizeOrTag);
    EXPECT_EQ(wave.Format.SamplesPerSec, 22050u);
    EXPECT_EQ(test::ToHex(std::vector<uint8_t>(wave.Data.begin(), wave.Data.end())), "80 FF 00 80");
  }
}

TEST(RiffWave, RefusesBrokenFiles) {
  // Riff writes an outer size that fits, so those cases fail on their chunks alone. The huge sizes
  // catch 32-bit overflow: 0xFFFFFFFF plus the 8 header bytes would wrap to 7 and seem to fit.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", test::HexBytes("52494658 04000000 57415645")},
      {"not WAVE", test::HexBytes("52494646 04000000 41564920")},
      {"no fmt", Riff(kData4)},
      {"no data", Riff(kFmt16)},
      {"fmt of 14 bytes", Riff("666D7420 0E000000 0100 0100 22560000 22560000 0100" + kData4)},
      {"fmt longer than the file", Riff("666D7420 FFFFFF7F 0100")},
      {"data longer than the file", Riff(kFmt16 + "64617461 05000000 80FF0080")},
      {"chunk size past the end", Riff("4C495354 FFFFFFFF" + kFmt16 + kData4)},
      {"chunk header cut short", Riff(kFmt16 + "6461")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ParseRiffWave(c.bytes), EInvalidWaveFile);
  }
}

TEST_F(WavePlayerTest, FormatsTheGameAndTheLibraryAccept) {
  const auto adpcm = Wave("adpcm.wav", "-r 11025 -c 1 -e ms-adpcm");
  const auto mp3InWav = dir.Write("mp3.wav", Riff("666D7420 10000000 5500 0100 22560000 22560000 0100 0000" + kData4));
  TWaveBuffer& music = player->Music();
  music.LoadFromFile(adpcm);
  EXPECT_EQ(music.Format().FormatTag, 1);
  EXPECT_EQ(music.Format().BitsPerSample, 16);
  EXPECT_EQ(music.Format().SamplesPerSec, 11025u);
  music.Play(100, 100, 50, false);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_THROW(music.LoadFromFile(mp3InWav), EInvalidWaveFile);
  EXPECT_EQ(music.FileName(), "");
  EXPECT_THROW(music.LoadFromFile(dir / "missing.wav"), EFOpenError);

  // The library's policy does not convert compressed waves, so the ADPCM file that the game's
  // player took above is refused here.
  Make(TWavePlayerPolicy::Library());
  try {
    player->Music().LoadFromFile(adpcm);
    ADD_FAILURE() << "loaded";
  } catch (const EDirectSoundError& error) {
    EXPECT_STREQ(error.what(), "DirectSound Error\r(DSERR_BADFORMAT)");
  }
  player->Music().LoadFromFile(Wave("pcm.wav", "-r 8000 -c 1 -b 16"));
  EXPECT_TRUE(player->Music().Voice(3) != nullptr);
}

TEST_F(WavePlayerTest, PositionInSeconds) {
  // A byte rate of 0 in the file: the position is still in seconds.
  const auto zeroRate =
      dir.Write("zero.wav", Riff("666D7420 10000000 0100 0100 44AC0000 00000000 0100 0800 64617461 44AC0000" +
                                 std::string(44100 * 2, '0')));
  TWaveBuffer& music = player->Music();
  EXPECT_EQ(music.GetPosition(), 0.0);
  music.LoadFromFile(zeroRate);
  music.Play(100, 100, 50, true);
  // The data is 44100 bytes of 8-bit mono at 44100 Hz, one second, so 22050 output frames are half
  // of it.
  test::RenderFrames(*device, 22050);
  EXPECT_DOUBLE_EQ(music.GetPosition(), 0.5);
  music.Unload();
  EXPECT_EQ(music.GetPosition(), 0.0);
  EXPECT_EQ(music.Voice(0), nullptr);
  music.Play(100, 100, 50, false);  // nothing loaded: nothing happens
  EXPECT_FALSE(music.IsPlaying());
}

}  // namespace
}  // namespace kestrel
