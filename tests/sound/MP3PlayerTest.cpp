/*
 * Tests MP3 playback on two levels, with files that sox and lame make on the spot. Mp3Stream
 * decodes a file and plays it in an offline mix, where time passes only as frames are rendered;
 * TMP3Player adds looping, fades and settings on top. An end of stream met while rendering reaches
 * the player through the timer queue, so its tests render first and then call RunPending. Fades
 * need the virtual clock advanced before RunPending.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/Mp3Stream.h"
#include "platform/Stream.h"
#include "sound/MP3Player.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

// An MP3 of the given length made by lame from a sox tone.
std::filesystem::path MakeMp3(const test::TempDir& dir, const std::string& name, const std::string& soxOptions,
                              double seconds, const std::string& lameOptions = "") {
  // The source is named after the MP3, as in song.mp3.wav, so files made in one folder do not
  // overwrite each other's source.
  const auto wave = test::MakeWave(dir, name + ".wav", soxOptions, "synth " + std::to_string(seconds) + " sine 440 vol 0.5");
  const auto mp3 = dir / name;
  test::RunTool("lame --quiet " + lameOptions + " '" + wave.string() + "' '" + mp3.string() + "'");
  return mp3;
}

// Renders until the stream stops (or the limit); answers the frames rendered while it played.
int FramesUntilEnd(AudioDevice& device, Mp3Stream& stream, int limit) {
  // Counts in blocks of 100 frames, so the answer may be up to 99 too high. An answer that reaches
  // the limit means the stream never stopped.
  int frames = 0;
  while (stream.Playing() && frames < limit) {
    test::RenderFrames(device, 100);
    frames += 100;
  }
  return frames;
}

TEST(Mp3Stream, DecodedLengthMatchesTheSource) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* sox;
    const char* lame;
    int rate;
    int frames;  // -1: no encoder tag, so the length sox decodes (delay and padding included)
  } cases[] = {
      {"stereo.mp3", "-r 44100 -c 2 -b 16", "", 44100, 44100},    // the encoder tag trims delay and padding
      {"mono.mp3", "-r 22050 -c 1 -b 16", "-m m -b 64", 22050, 22050},
      {"untagged.mp3", "-r 22050 -c 1 -b 16", "-m m -b 32", 22050, -1},  // frames too small for the tag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = MakeMp3(dir, c.name, c.sox, 1.0, c.lame);
    int rate = 0;
    const auto samples = Mp3Stream::DecodeAll(test::ReadFileBytes(file), &rate);
    EXPECT_EQ(rate, c.rate);
    const int expected = c.frames >= 0 ? c.frames : std::stoi(test::RunTool("soxi -s '" + file.string() + "'"));
    // The samples come as left and right pairs for mono files too, so half their number is the
    // frame count.
    EXPECT_EQ(static_cast<int>(samples.size() / 2), expected);
  }
  // Data without a single MP3 frame throws instead of giving an empty result.
  EXPECT_THROW(Mp3Stream::DecodeAll(std::vector<uint8_t>(5000, 0), nullptr), EMp3StreamError);
}

// The rate scales how fast the source is used up: one second lasts 22050 frames at rate 2 and
// 88200 at 0.5. Opening a stream does not start it, and its end is told exactly once, during
// rendering and without the timer queue.
TEST(Mp3Stream, PlaysInTheMixAtItsRate) {
  test::TempDir dir;
  const auto bytes = test::ReadFileBytes(MakeMp3(dir, "a.mp3", "-r 44100 -c 2 -b 16", 1.0));
  auto device = AudioDevice::CreateOffline(44100);
  const struct {
    double rate;
    int frames;
  } cases[] = {{1.0, 44100}, {2.0, 22050}, {0.5, 88200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    auto stream = Mp3Stream::Open(*device, bytes);
    int notices = 0;
    stream->SetEndNotice([&] { ++notices; });
    stream->SetRate(c.rate);
    EXPECT_FALSE(stream->Playing());
    stream->Play();
    const int frames = FramesUntilEnd(*device, *stream, 200000);
    // The slack covers the 100-frame blocks of FramesUntilEnd.
    EXPECT_NEAR(frames, c.frames, 101);
    EXPECT_EQ(notices, 1);
  }
  auto stream = Mp3Stream::Open(*device, bytes);
  stream->Play();
  test::RenderFrames(*device, 22050);
  EXPECT_NEAR(stream->PositionSeconds(), 0.5, 0.001);
  // From 0.25 s the three blocks of 0.1 s below end at 0.55 s, well inside the one-second tone, so
  // a silent block is due to the setting under test and not to the end of the file.
  stream->SetPositionSeconds(0.25);
  EXPECT_NEAR(stream->PositionSeconds(), 0.25, 0.001);
  auto out = test::RenderFrames(*device, 4410);
  EXPECT_GT(test::ChannelRms(out, 0), 0.2);
  // Volume and pan are in hundredths of a decibel. -10000 is complete silence, hence the exact
  // 0.0.
  stream->SetVolume(-10000);
  out = test::RenderFrames(*device, 4410);
  EXPECT_EQ(test::ChannelRms(out, 0), 0.0);
  stream->SetVolume(0);
  stream->SetPan(3000);
  out = test::RenderFrames(*device, 4410);
  // Pan 3000 lowers the left channel by 30 dB: 10 ^ (-30 / 20) = 0.0316.
  EXPECT_NEAR(test::ChannelRms(out, 0) / test::ChannelRms(out, 1), 0.0316, 0.001);
  stream->Stop();
  out = test::RenderFrames(*device, 441);
  // Checks the right channel, as the pan had left only that one clearly audible.
  EXPECT_EQ(test::ChannelRms(out, 1), 0.0);
}

// The player works on device, timers and clock, so it is declared after them and destroyed before
// them. The song lasts 0.5 s, or 22050 frames.
class MP3PlayerTest : public ::testing::Test {
protected:
  test::TempDir dir;
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  std::unique_ptr<AudioDevice> device = AudioDevice::CreateOffline(44100);
  TMP3Player player{*device, timers, clock};
  std::filesystem::path song = MakeMp3(dir, "song.mp3", "-r 44100 -c 2 -b 16", 0.5);
};

// The end of the stream only queues a notice; the rewind happens when RunPending delivers it.
// Until then the loop is not counted, and afterwards the same song plays on from its start.
TEST_F(MP3PlayerTest, LoopsByRewindingAtTheEnd) {
  player.Play(song);
  EXPECT_TRUE(player.Playing());
  EXPECT_FALSE(player.Looped());
  FramesUntilEnd(*device, *player.Stream(), 100000);
  EXPECT_FALSE(player.Looped());  // the notice waits for the main thread
  timers.RunPending();
  EXPECT_TRUE(player.Looped());
  EXPECT_TRUE(player.Playing());
  EXPECT_TRUE(player.Stream()->Playing());
  EXPECT_LT(player.GetPosition(), 0.01);
  test::RenderFrames(*device, 4410);
  EXPECT_NEAR(player.GetPosition(), 0.1, 0.001);
}

// A notice belongs to the play that caused it. Were the old one delivered after the second Play,
// it would rewind the new song from 0.1 s and report a loop that never took place.
TEST_F(MP3PlayerTest, StopDropsQueuedEndNotices) {
  player.Play(song);
  FramesUntilEnd(*device, *player.Stream(), 100000);
  player.Stop();  // the end notice of the first play is still queued
  EXPECT_FALSE(player.Playing());
  player.Play(song);
  test::RenderFrames(*device, 4410);
  timers.RunPending();
  EXPECT_FALSE(player.Looped());
  EXPECT_NEAR(player.GetPosition(), 0.1, 0.001);  // not rewound by the old notice

  // Destroying the player with a notice queued is safe too.
  FramesUntilEnd(*device, *player.Stream(), 100000);
  {
    // Leaves the scope with its own notice still queued. The RunPending below must pass that one
    // over and still deliver the notice of player, which makes Looped true.
    TMP3Player other(*device, timers, clock);
    other.Play(song);
    FramesUntilEnd(*device, *other.Stream(), 100000);
  }
  timers.RunPending();
  EXPECT_TRUE(player.Looped());
}

// A fade runs from end to end whatever the level was: FadeOut begins at 100 although the fade-in
// had reached only 50, and 250 of 1000 ms bring it to 75. A second fade in the same direction is
// ignored while one runs, even with length 0.
TEST_F(MP3PlayerTest, FadesVolumeSpeedAndPan) {
  player.FadeIn(1000);
  clock.Advance(500);
  timers.RunPending();
  EXPECT_EQ(player.FadeLevel(), 50);
  player.FadeIn(1000);  // ignored while fading in
  EXPECT_EQ(player.FadeLevel(), 50);
  player.FadeOut(1000);  // starts from full level
  EXPECT_EQ(player.FadeLevel(), 100);
  clock.Advance(250);
  timers.RunPending();
  EXPECT_EQ(player.FadeLevel(), 75);
  player.FadeOut(0);  // ignored: a fade-out runs
  EXPECT_EQ(player.FadeLevel(), 75);
  // Runs 250 ms past the end of the fade; the level stops at 0.
  clock.Advance(1000);
  timers.RunPending();
  EXPECT_EQ(player.FadeLevel(), 0);
  player.FadeIn(0);
  EXPECT_EQ(player.FadeLevel(), 100);

  // A new file plays at the current volume and fade level; pan and speed are set after starting.
  player.SetVolume(0);
  // The volume was set with no file open, so the silence shows that Play applies the stored value.
  player.Play(song);
  auto out = test::RenderFrames(*device, 4410);
  EXPECT_EQ(test::ChannelRms(out, 0), 0.0);
  player.SetVolume(100);
  // Panpot 100 puts the left channel 30 dB down, the same ratio as pan 3000 on the stream.
  player.SetPanpot(100);
  player.SetSpeed(50);
  out = test::RenderFrames(*device, 8820);
  EXPECT_NEAR(test::ChannelRms(out, 0) / test::ChannelRms(out, 1), 0.0316, 0.001);
  EXPECT_NEAR(player.GetPosition(), 0.1 + 0.1, 0.002);  // 0.1 s at full speed, then 0.2 s at half
}

TEST_F(MP3PlayerTest, PlaysWhatLameMakes) {
  const struct {
    const char* name;
    const char* sox;
    double seconds;
    const char* lame;
  } cases[] = {
      {"vbr.mp3", "-r 44100 -c 2 -b 16", 0.5, "-V 2"},
      {"id3v2.mp3", "-r 44100 -c 2 -b 16", 0.5, "--add-id3v2 --tt Title --ta Artist"},
      {"8khz.mp3", "-r 8000 -c 1 -b 16", 0.5, "-m m -b 8"},
      {"22khz-untagged.mp3", "-r 22050 -c 1 -b 16", 0.5, "-t -m m -b 32"},
      {"two-frames.mp3", "-r 44100 -c 2 -b 16", 0.01, "-t"},
      {"two-frames-id3v1.mp3", "-r 44100 -c 2 -b 16", 0.01, "-t --id3v1-only --tt Title"},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) files.push_back(MakeMp3(dir, c.name, c.sox, c.seconds, c.lame));
  // Zero bytes that a tagger left behind the ID3v2 tag.
  auto padded = test::ReadFileBytes(files[1]);
  // An ID3v2 tag stores its size in four bytes of seven bits each and leaves out its own ten-byte
  // header. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the audio would start at 267.
  const size_t tagEnd = 10 + ((padded[6] << 21) | (padded[7] << 14) | (padded[8] << 7) | padded[9]);
  // files[1] has to stay the ID3v2 case of the table, since the padding goes right behind its tag.
  padded.insert(padded.begin() + static_cast<long>(tagEnd), 300, 0);
  files.push_back(dir.Write("id3v2-then-zeros.mp3", padded));
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    player.Play(file);
    EXPECT_TRUE(player.Playing());
    // The bound is low because of the shortest files. A tone of 0.01 s in 0.25 s of output has an
    // RMS of about 0.35 * sqrt(0.04) = 0.07, and nothing loops as no timers run.
    EXPECT_GT(test::ChannelRms(test::RenderFrames(*device, 11025), 0), 0.01);
  }
}

TEST_F(MP3PlayerTest, RefusesWhatIsNoMp3) {
  auto copy = [&](const std::filesystem::path& from, const std::string& name) {
    return dir.Write(name, test::ReadFileBytes(from));
  };
  // The fixed seed gives the same noise on every run, so the outcome cannot change by chance.
  std::mt19937 random(12);
  std::string noise(100000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  const std::filesystem::path files[] = {
      dir.Write("zeros.mp3", std::string(4000, '\0')),
      dir.Write("random.mp3", noise),
      copy(test::MakeWave(dir, "noise.aiff", "-r 44100 -c 2 -b 16", "synth 1 whitenoise"), "aiff.mp3"),
      copy(test::OwnProgram(), "program.mp3"),
      dir.Write("text.mp3", std::string(2000, 'x') + "\nnothing to hear here\n"),
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    // A good song plays first, so the checks below prove that a refused file also ends what was
    // playing: no stream, position 0 and a silent mix.
    player.Play(song);
    try {
      player.Play(file);
      ADD_FAILURE() << "played";
    } catch (const mp3::EDirectShowError& error) {
      EXPECT_STREQ(error.what(), "DirectShow Error\r(VFW_E_UNSUPPORTED_STREAM)");
    }
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.Stream(), nullptr);
    EXPECT_EQ(player.GetPosition(), 0.0);
    EXPECT_EQ(test::ChannelRms(test::RenderFrames(*device, 4410), 0), 0.0);  // nothing in the mix
    // The decoder refuses the same bytes with its own error type; callers of the player see
    // EDirectShowError instead.
    EXPECT_THROW(Mp3Stream::DecodeAll(test::ReadFileBytes(file), nullptr), EMp3StreamError);
  }
}

}  // namespace
}  // namespace kestrel
