/*
 * Generates a one-second MPEG clip with the ffmpeg tool and plays it through TLumenDraw, with a
 * virtual clock, a fake event loop and a recording game window plugged in. What the fakes recorded
 * then shows the elapsed time, the frames and the pumped messages. A second call with a missing
 * file checks the error path.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/LumenDraw.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// The display playing a real clip through FFmpeg, on a virtual clock.
TEST(PlayMovie, PlaysARealClipDoubledInTheZoomedWindow) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  test::TempDir dir;
  const auto clip = dir / "intro.mpg";
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=80x60:rate=25:duration=1 "
                              "-c:v mpeg1video '" + clip.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  VirtualClock clock(100);
  FakeEventLoop app(clock);
  FakeGameWindow window;
  RecordingMessageBox messages;
  FfmpegMovieSystem movies(clock, window);
  TLumenDraw draw(clock, app, window, messages, &movies);
  draw.SetScreenZoom(true);
  draw.SetScreenMode(smWindow);
  draw.Initialize();

  const int64_t start = clock.NowMs();
  draw.PlayMovie(clip.string(), 40, 30, 80, 60);
  // The clip holds 25 frames in 1000 ms; the bounds of 900 ms and 20 overlays leave room for
  // rounding at its ends.
  EXPECT_GE(clock.NowMs() - start, 900);
  EXPECT_GE(window.OverlayCount, 20);
  // Zoom doubles position and size: left 2 x 40, top 2 x 30, right 80 + 160, bottom 60 + 120.
  EXPECT_EQ(window.LastOverlay.Dest, Rect(80, 60, 240, 180));
  EXPECT_EQ(window.LastOverlay.Width, 80);
  EXPECT_FALSE(window.OverlayShown);  // taken off at the end
  EXPECT_GE(app.ProcessCount, 9);     // messages handled between the 100 ms polls
  EXPECT_EQ(draw.ClockBase(), clock.NowMs() - 100);

  try {
    draw.PlayMovie((dir / "none.avi").string(), 0, 0, 10, 10);
    FAIL() << "no error";
  } catch (const EDirectShowError& e) {
    EXPECT_STREQ(e.what(), "DirectShow Error\r(VFW_E_CANNOT_RENDER)");
  }
}

}  // namespace
}  // namespace kestrel
