/*
 * Checks the movie player on clips that the ffmpeg command makes during the test: playing to the
 * end, pausing, hiding, broken files and early destruction. A virtual clock, a fake window and a
 * recording sink take the place of time, screen and sound, so frames can be counted without
 * waiting in real time. Playback moves on while a test calls WaitForEvent, which advances the
 * clock and shows the pictures that fall due. The order is Open, then SetVideoRect if there is a
 * picture to show, then Run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/MoviePlayer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// Keeps totals, not samples. The fields are public, so a test must hold mutex while it reads or
// resets them, in case a push comes from another thread.
class RecordingSink : public AudioSink {
public:
  void Push(const int16_t* samples, size_t frames, int channels, int rate) override {
    std::lock_guard lock(mutex);
    // Null samples or zero frames add nothing to the total, though their channels and rate are
    // still recorded.
    if (samples && frames) Frames += frames;
    Channels = channels;
    Rate = rate;
  }
  void Flush() override {
    std::lock_guard lock(mutex);
    ++Flushes;
  }
  std::mutex mutex;
  size_t Frames = 0;
  int Channels = 0;
  int Rate = 0;
  int Flushes = 0;
};

// The output is thrown away; the shell's exit status alone tells whether the program was found.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// The extension in name selects the container, and -y replaces a clip of the same name. A failed
// command is recorded as a failure but does not end the test, and the path is returned all the
// same.
std::filesystem::path MakeClip(const test::TempDir& dir, const std::string& name, const std::string& args) {
  const auto path = dir / name;
  const std::string command = "ffmpeg -nostdin -v error -y " + args + " '" + path.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

// Plays to the end on a virtual clock; the pictures fall due as the player sleeps.
int PlayToEnd(MoviePlayer& player, int maxWaits = 2000) {
  // 2000 waits of up to 100 ms cap the run at 200 seconds of virtual time, so a player that sends
  // no end event gives -1 instead of looping for good.
  for (int i = 0; i < maxWaits; ++i) {
    const int event = player.WaitForEvent(100);
    if (event != kMovieNoEvent) return event;
  }
  return -1;
}

// movies is built from the clock, window and sink, so it is declared after them and destroyed
// before them. Players are locals of the test bodies and go earlier still.
class MoviePlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without ffmpeg reports a skip
    // and not a failure.
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }
  VirtualClock clock{1000};
  FakeGameWindow window;
  RecordingSink sink;
  FfmpegMovieSystem movies{clock, window, &sink};
  test::TempDir dir;
};

TEST_F(MoviePlayerTest, PlaysClipsOfSeveralCodecsInTheirRectangle) {
  struct Clip {
    const char* name;
    const char* args;
    // Frame rate times one second of clip: 25 for the first, 10 for the second.
    int pictures;
    int channels;
    int rate;
  };
  const Clip clips[] = {
      {"mpeg1.mpg",
       "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 "
       "-c:v mpeg1video -c:a mp2 -shortest",
       25, 1, 44100},
      {"cinepak.avi",
       "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i sine=frequency=440:duration=1:sample_rate=22050 "
       "-ac 2 -c:v cinepak -c:a pcm_s16le -shortest",
       10, 2, 22050},
  };
  for (const Clip& clip : clips) {
    const auto path = MakeClip(dir, clip.name, clip.args);
    // Assigned in place, so movies goes on using the same window object while its counters start
    // afresh. The clock is not reset, which is why elapsed is taken from a start value.
    window = FakeGameWindow{};
    {
      std::lock_guard lock(sink.mutex);
      sink.Frames = 0;
    }
    auto player = movies.CreatePlayer();
    ASSERT_EQ(player->Open(path.string()), S_OK_RESULT) << clip.name;
    player->SetVideoRect(Bounds(20, 30, 128, 96));
    const int64_t start = clock.NowMs();
    player->Run();
    EXPECT_EQ(PlayToEnd(*player), kMovieComplete) << clip.name;
    const int64_t elapsed = clock.NowMs() - start;
    EXPECT_GE(elapsed, 900) << clip.name;
    EXPECT_LE(elapsed, 1300) << clip.name;
    EXPECT_GE(window.OverlayCount, clip.pictures - 1) << clip.name;
    EXPECT_LE(window.OverlayCount, clip.pictures + 1) << clip.name;
    // The overlay keeps the clip's own 64x48 pixels and Dest carries the 128x96 rectangle, so the
    // player hands the picture over unscaled.
    EXPECT_EQ(window.LastOverlay.Width, 64);
    EXPECT_EQ(window.LastOverlay.Height, 48);
    EXPECT_EQ(window.LastOverlay.Dest, Bounds(20, 30, 128, 96));
    const std::set<uint16_t> colours(window.LastOverlay.Pixels.begin(), window.LastOverlay.Pixels.end());
    EXPECT_GT(colours.size(), 8u) << clip.name;  // the test picture, not a blank frame
    {
      std::lock_guard lock(sink.mutex);
      EXPECT_EQ(sink.Channels, clip.channels) << clip.name;
      EXPECT_EQ(sink.Rate, clip.rate) << clip.name;
      // One second of sound, give or take a tenth: 19845 to 24255 frames at 22050 Hz. A frame
      // covers all channels, so stereo does not double the count.
      EXPECT_GE(sink.Frames, static_cast<size_t>(clip.rate * 9 / 10)) << clip.name;
      EXPECT_LE(sink.Frames, static_cast<size_t>(clip.rate * 11 / 10)) << clip.name;
    }
    player->Stop();
    EXPECT_FALSE(window.OverlayShown);
  }
}

TEST_F(MoviePlayerTest, PauseHoldsThePictureAndStopEndsEarly) {
  const auto path = MakeClip(dir, "long.mpg",
                             "-f lavfi -i testsrc=size=32x32:rate=25:duration=5 -c:v mpeg1video");
  auto player = movies.CreatePlayer();
  ASSERT_EQ(player->Open(path.string()), S_OK_RESULT);
  player->SetVideoRect(Bounds(0, 0, 32, 32));
  player->Run();
  EXPECT_EQ(player->WaitForEvent(100), kMovieNoEvent);
  EXPECT_EQ(player->WaitForEvent(100), kMovieNoEvent);
  const int shown = window.OverlayCount;
  // At 25 pictures a second one falls due every 40 ms, about five in these 200 ms; four are enough
  // to pass.
  EXPECT_GE(shown, 4);
  player->Pause();
  const int64_t before = clock.NowMs();
  EXPECT_EQ(player->WaitForEvent(100), kMovieNoEvent);
  // A paused player still uses up the whole wait, so a caller's loop does not spin.
  EXPECT_EQ(clock.NowMs(), before + 100);
  EXPECT_EQ(window.OverlayCount, shown);
  player->Run();
  EXPECT_EQ(player->WaitForEvent(100), kMovieNoEvent);
  EXPECT_GT(window.OverlayCount, shown);
  player->SetVideoRect(TRect{});  // hidden: frames still pass, none is shown
  EXPECT_FALSE(window.OverlayShown);
  const int hidden = window.OverlayCount;
  // About 400 ms of the five seconds have played by now, so no end event is due yet.
  EXPECT_EQ(player->WaitForEvent(100), kMovieNoEvent);
  EXPECT_EQ(window.OverlayCount, hidden);
  player->Stop();
  {
    std::lock_guard lock(sink.mutex);
    // One flush for the whole run: pausing, resuming and hiding add none, and Stop flushes even
    // though this clip has no sound.
    EXPECT_EQ(sink.Flushes, 1);
  }
  EXPECT_FALSE(window.OverlayShown);
}

TEST_F(MoviePlayerTest, SoundOnlyFilesAndFilesThatCannotBePlayed) {
  const auto sound = MakeClip(dir, "sound.wav", "-f lavfi -i sine=frequency=440:duration=0.5");
  auto player = movies.CreatePlayer();
  ASSERT_EQ(player->Open(sound.string()), S_OK_RESULT);
  const int64_t start = clock.NowMs();
  player->Run();
  EXPECT_EQ(PlayToEnd(*player), kMovieComplete);
  // No picture sets the pace here, yet at least 450 of the 500 ms must pass before the end is
  // reported.
  EXPECT_GE(clock.NowMs() - start, 450);  // it lasts as long as its sound
  EXPECT_EQ(window.OverlayCount, 0);

  const auto garbage = dir.Write("garbage.avi", std::string(4096, 'x'));
  EXPECT_EQ(movies.CreatePlayer()->Open(garbage.string()), VFW_E_UNKNOWN_FILE_TYPE);
  EXPECT_EQ(movies.CreatePlayer()->Open((dir / "missing.avi").string()), VFW_E_CANNOT_RENDER);
  const auto empty = dir.Write("empty.mpg", std::string());
  // Failure codes are negative; for an empty file any of them will do.
  EXPECT_LT(movies.CreatePlayer()->Open(empty.string()), 0);
}

TEST_F(MoviePlayerTest, TruncatedFilePlaysWhatItHasAndEnds) {
  const auto whole = MakeClip(dir, "whole.mpg",
                              "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                              "-c:v mpeg1video -c:a mp2 -shortest");
  std::vector<uint8_t> bytes = test::ReadFileBytes(whole);
  // Half, a fifth and a bare 3000 bytes. A cut file may fail to open, provided the result is
  // negative. The player is gone at the end of each pass, before the next cut replaces the file.
  for (size_t keep : {bytes.size() / 2, bytes.size() / 5, size_t{3000}}) {
    const auto cut = dir.Write("cut.mpg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    auto player = movies.CreatePlayer();
    const HResult opened = player->Open(cut.string());
    if (opened != S_OK_RESULT) {
      EXPECT_LT(opened, 0);
      continue;
    }
    player->SetVideoRect(Bounds(0, 0, 64, 48));
    player->Run();
    const int event = PlayToEnd(*player);
    // Either ending is accepted, but the -1 of PlayToEnd is not: a truncated file must not leave
    // the player waiting.
    EXPECT_TRUE(event == kMovieComplete || event == kMovieErrorAbort) << keep << " " << event;
    player->Stop();
  }
}

TEST_F(MoviePlayerTest, DestroyingAPlayingPlayerStopsItsDecoder) {
  const auto path = MakeClip(dir, "long.mpg", "-f lavfi -i testsrc=size=32x32:rate=25:duration=5 -c:v mpeg1video");
  // Each pass drops the player some 50 ms into a five-second clip without calling Stop, so the
  // destructor has to end the decoding by itself.
  for (int i = 0; i < 3; ++i) {
    auto player = movies.CreatePlayer();
    ASSERT_EQ(player->Open(path.string()), S_OK_RESULT);
    player->Run();
    player->WaitForEvent(50);
  }
}

}  // namespace
}  // namespace kestrel
