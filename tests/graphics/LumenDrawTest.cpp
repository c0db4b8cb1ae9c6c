/*
 * Runs TLumenDraw against fakes for the window, event loop, message box and movie player, with a
 * clock that the tests move by hand. Start applies the settings and then initializes the display.
 * After that a test drives WaitFrame, Present, IdleHandler or PlayMovie while hooks on the fakes
 * change activity, queue keys or let time pass in the middle of a call. Results are read back from
 * the display's properties and from what the fakes recorded. The last test checks on its own how
 * result codes turn into exceptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "graphics/LumenDraw.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

KeyEvent Key(int virtualKey, bool alt = false, bool repeat = false) {
  KeyEvent key;
  key.VirtualKey = virtualKey;
  key.Alt = alt;
  key.Repeat = repeat;
  return key;
}

// A display on a virtual clock where every message pass takes 1 ms.
class LumenDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    app.OnProcess = [this] { clock.Advance(1); };
    draw = std::make_unique<TLumenDraw>(clock, app, window, messages, &movies);
    draw->OnEndProgram = [this] { ++ended; };
  }

  // The settings are in place before Initialize, so the first mode the window is asked for already
  // reflects them. 60 frames per second gives an interval of 16.67 ms, which no whole number of
  // milliseconds matches, and that is what makes the deadline tests below meaningful.
  void Start(TScreenMode mode = smWindow, bool zoom = false, bool lowResolution = true) {
    draw->SetFrameRate(60);
    draw->SetMaxLag(20);
    draw->SetScreenZoom(zoom);
    draw->SetLowResolution(lowResolution);
    draw->SetScreenMode(mode);
    draw->Initialize();
  }

  // The virtual clock starts at 5000, while ClockBase counts from zero at that reading.
  // Subtracting 5000 makes the two directly comparable.
  int64_t Now() { return clock.NowMs() - 5000; }

  VirtualClock clock{5000};
  FakeEventLoop app{clock};
  FakeGameWindow window;
  RecordingMessageBox messages;
  FakeMovieSystem movies;
  // Declared after the fakes that it is given, so it is destroyed before them.
  std::unique_ptr<TLumenDraw> draw;
  int ended = 0;
};

TEST_F(LumenDrawTest, DefaultsAndPropertySetters) {
  EXPECT_EQ(draw->FrameRate(), 20);
  EXPECT_DOUBLE_EQ(draw->FrameInterval(), 50.0);
  EXPECT_EQ(draw->MaxLag(), 4);
  EXPECT_EQ(draw->ScreenMode(), smFullScreen);
  EXPECT_FALSE(draw->ScreenZoom());
  EXPECT_TRUE(draw->LowResolution());
  EXPECT_TRUE(draw->UseMovie());
  EXPECT_EQ(draw->Board.Width(), 320);
  EXPECT_EQ(draw->Board.Height(), 240);

  struct Case {
    int32_t set;
    int32_t expect;
  };
  // Zero and negative lags are raised to 1 instead of being refused, so a maximum of at least one
  // frame remains.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{-7, 1}, Case{2, 2}, Case{20, 20}}) {
    draw->SetMaxLag(c.set);
    EXPECT_EQ(draw->MaxLag(), c.expect) << c.set;
  }
  draw->SetFrameRate(60);
  // Unlike the lag, an invalid frame rate is dropped and the previous rate and interval stay. A
  // rate of 0 would otherwise have no finite interval.
  for (int32_t ignored : {0, -1}) {
    draw->SetFrameRate(ignored);
    EXPECT_EQ(draw->FrameRate(), 60);
    EXPECT_DOUBLE_EQ(draw->FrameInterval(), 1000.0 / 60);
  }
}

TEST_F(LumenDrawTest, DeadlinesFollowTheFractionalIntervalAndReanchorEverySecond) {
  Start();
  draw->ResetTiming();
  const int64_t base = draw->ClockBase();
  // The k-th wait ends at the first millisecond past base + (k - 1) x 1000 / 60.
  for (int k = 1; k <= 120; ++k) {
    // The deadlines come from the base and the frame number, not from the end of the previous
    // wait, so rounding does not add up. Frame 4 ends at base + 50 + 1 and frame 5 at base + 66 +
    // 1, although the intervals are 16.67 ms.
    draw->WaitFrame();
    const int n = k - 1;
    const int64_t expected = k == 1 ? base + 2 : base + (n * 1000) / 60 + 1;
    ASSERT_EQ(Now(), expected) << "frame " << k;
    // After 60 frames the base moves on by exactly 1000 ms and the count returns to 0, although
    // the clock then stands at base + 984. Moving the base to the current time instead would shift
    // each later deadline.
    if (k == 60) {
      EXPECT_EQ(draw->ClockBase(), base + 1000);
      EXPECT_EQ(draw->FrameCount(), 0);
    }
  }
  EXPECT_EQ(draw->ClockBase(), base + 2000);
  // The clock stands at base + 1984 and the new base is base + 2000, so the lag is -16 / 16.67 =
  // -0.96, which rounds to -1.
  EXPECT_EQ(draw->GetLagFrames(), -1);  // just past a deadline, the next frame is still ahead
}

TEST_F(LumenDrawTest, LagRoundsHalfToEven) {
  Start();
  draw->SetFrameRate(50);  // 20 ms frames: halves fall on whole milliseconds
  draw->ResetTiming();
  struct Case {
    int64_t at;
    int32_t lag;
  };
  // With a frame count of 0 the lag is the elapsed time divided by 20. 10 ms is 0.5 and gives 0,
  // 30 ms is 1.5 and gives 2, 50 ms is 2.5 and gives 2, and 70 ms is 3.5 and gives 4. Rounding
  // halves up would give 1 for the first and 3 for the third.
  for (const Case c : {Case{9, 0}, Case{10, 0}, Case{11, 1}, Case{30, 2}, Case{50, 2}, Case{70, 4}}) {
    clock.Set(5000 + draw->ClockBase() + c.at);
    EXPECT_EQ(draw->GetLagFrames(), c.lag) << c.at;
  }
}

TEST_F(LumenDrawTest, LagAboveMaximumRestartsTheSchedule) {
  Start();
  struct Case {
    int64_t behindMs;
    bool restarts;
  };
  // After the 1 ms sleep the lag is round((behind + 1) / 16.67).
  for (const Case c : {Case{333, false}, Case{350, true}, Case{5000, true}}) {
    draw->ResetTiming();
    const int64_t base = draw->ClockBase();
    clock.Advance(c.behindMs);
    draw->WaitFrame();
    if (c.restarts) {
      // The new base is the time after the 1 ms sleep, so the missed frames are forgotten instead
      // of being caught up.
      EXPECT_EQ(draw->ClockBase(), base + c.behindMs + 1) << c.behindMs;
    } else {
      EXPECT_EQ(draw->ClockBase(), base) << c.behindMs;
    }
    // The count is 1 in both branches, because the wait that restarts the schedule still counts as
    // its first frame.
    EXPECT_EQ(draw->FrameCount(), 1);
  }
}

TEST_F(LumenDrawTest, WaitThatOverranTwoFramesRestartsTheSchedule) {
  Start();
  struct Case {
    int64_t stallMs;
    bool restarts;
  };
  // Two frames last 33.3 ms, so stalls of 30 and 34 ms lie on either side of the limit. Both are
  // far below the maximum lag of 20 frames, so this restart does not depend on that limit.
  for (const Case c : {Case{30, false}, Case{34, true}, Case{200, true}}) {
    draw->ResetTiming();
    const int64_t base = draw->ClockBase();
    draw->WaitFrame();  // the first frame's deadline is the base itself
    bool stalled = false;
    // Just the first message pass of the second wait stalls. Later passes cost 1 ms again, so the
    // loop sees a single long interruption.
    app.OnProcess = [&] { clock.Advance(stalled ? 1 : (stalled = true, c.stallMs)); };
    draw->WaitFrame();
    app.OnProcess = [this] { clock.Advance(1); };
    if (c.restarts) {
      EXPECT_EQ(draw->ClockBase(), Now()) << c.stallMs;
      // This restart happens at the end of the wait and leaves the count at 0, while a restart for
      // too much lag leaves it at 1.
      EXPECT_EQ(draw->FrameCount(), 0);
    } else {
      EXPECT_EQ(draw->ClockBase(), base) << c.stallMs;
      EXPECT_EQ(draw->FrameCount(), 2);
    }
  }
}

TEST_F(LumenDrawTest, NoWaitHangsWhenTheMillisecondCounterWraps) {
  Start();
  // Places the clock 40 ms before the largest 32-bit value, so that the ten waits, about 151 ms
  // together, cross the wrap.
  clock.Set(5000 + 0xFFFFFFFFLL - 40);
  draw->ResetTiming();
  const int64_t base = draw->ClockBase();
  for (int k = 1; k <= 10; ++k) draw->WaitFrame();
  // The deadlines stay on the 64-bit scale and keep rising past the wrap. A comparison of wrapped
  // 32-bit times could leave a wait looking for a moment that is already behind it.
  EXPECT_EQ(Now(), base + (9 * 1000) / 60 + 1);
  EXPECT_LT(draw->GetTime(), 200u);  // the 32-bit view has wrapped
  EXPECT_EQ(draw->GetLagFrames(), -1);
}

TEST_F(LumenDrawTest, GameStandsStillWhileInactiveOrOnALowDepthDesktop) {
  Start();
  // 32 stands for the inactive application and 8 for an active one on a low-depth desktop. Both
  // causes must hold WaitFrame until they are gone.
  for (int bits : {32, 8}) {
    draw->ResetTiming();
    window.DesktopBitsValue = bits;
    if (bits == 32) app.SetActive(false);
    app.WaitCount = 0;
    // Each blocking wait costs 10 seconds, and the third one removes the cause. Without the
    // restart, the 30 seconds would appear as lag.
    app.OnWait = [&] {
      clock.Advance(10000);
      if (app.WaitCount == 3) {
        app.SetActive(true);
        window.DesktopBitsValue = 32;
      }
    };
    const int presents = window.PresentCount;
    draw->Present();
    // Inactivity alone does not stop Present, but a low-depth desktop does. The two causes agree
    // just in holding the frame wait.
    EXPECT_EQ(window.PresentCount, presents + (bits == 32 ? 1 : 0));
    draw->WaitFrame();
    EXPECT_EQ(app.WaitCount, 3) << bits;
    EXPECT_EQ(draw->FrameCount(), 1);  // the schedule restarted on return
    EXPECT_LE(Now() - draw->ClockBase(), 2);
    app.OnWait = nullptr;
  }
}

TEST_F(LumenDrawTest, LowDepthDesktopDoesNotPauseFullScreen) {
  Start(smFullScreen);
  window.DesktopBitsValue = 8;
  draw->WaitFrame();
  // With 8 bits in window mode the display would block here. In full screen the desktop's depth is
  // not a reason to wait or to skip a frame.
  EXPECT_EQ(app.WaitCount, 0);
  const int presents = window.PresentCount;
  draw->Present();
  EXPECT_EQ(window.PresentCount, presents + 1);
}

TEST_F(LumenDrawTest, PaintShowsTheNoticeOnALowDepthDesktopAndPresentsOtherwise) {
  Start();
  // Marks one pixel, so that the frame shown by the paint can be recognized as the board's
  // content.
  draw->Board.GetScanLine(0)[0] = 0xF800;
  app.QueuePaint();
  app.ProcessMessages();
  EXPECT_TRUE(window.Messages.empty());
  EXPECT_EQ(window.LastFrame.Pixels[0], 0xF800);

  window.DesktopBitsValue = 8;
  const int presents = window.PresentCount;
  app.QueuePaint();
  app.ProcessMessages();
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(window.Messages[0], "Press F4 key to change to full screen.");
  // The notice replaces the frame: the paint must not present the board as well.
  EXPECT_EQ(window.PresentCount, presents);
}

TEST_F(LumenDrawTest, PresentShowsTheBoardInTheDisplayRectangleAndCountsFrames) {
  Start(smFullScreen, false, false);
  for (int y = 0; y < 240; ++y) {
    // The value differs between neighbouring pixels and rows, so a wrong row length or offset
    // shows up in the last pixel, which must be 319 x 7 + 239 x 13 = 5340.
    for (int x = 0; x < 320; ++x) draw->Board.GetScanLine(y)[x] = static_cast<uint16_t>(x * 7 + y * 13);
  }
  draw->Present();
  EXPECT_EQ(window.LastFrame.Width, 320);
  EXPECT_EQ(window.LastFrame.Height, 240);
  // The unzoomed 320 x 240 board is centred on 640 x 480: (640 - 320) / 2 = 160 and (480 - 240) /
  // 2 = 120.
  EXPECT_EQ(window.LastFrame.Dest, Rect(160, 120, 480, 360));
  EXPECT_EQ(window.LastFrame.Pixels[239 * 320 + 319], static_cast<uint16_t>(319 * 7 + 239 * 13));

  clock.Set(5000 + 3000);
  draw->Present();  // the first frame of a new second publishes the last second's count
  // Together with the frame that opened this second there are 60. The first frame of the next
  // second publishes them and is not counted among them.
  for (int i = 0; i < 59; ++i) draw->Present();
  clock.Set(5000 + 4000);
  draw->Present();
  EXPECT_EQ(draw->FramesPerSecond(), 60);
}

TEST_F(LumenDrawTest, ModesChooseWindowSizesAndDisplayRectangles) {
  struct Case {
    TScreenMode mode;
    bool zoom;
    bool low;
    FakeGameWindow::Mode windowMode;
    TRect display;
  };
  // Zoom doubles the window in window mode and fills the screen at 640 x 480. In low-resolution
  // full screen it has no effect, because the board already covers the 320 x 240 mode.
  const Case cases[] = {
      {smWindow, false, true, {false, 320, 240}, Rect(0, 0, 320, 240)},
      {smWindow, true, true, {false, 640, 480}, Rect(0, 0, 640, 480)},
      {smFullScreen, false, true, {true, 320, 240}, Rect(0, 0, 320, 240)},
      {smFullScreen, true, true, {true, 320, 240}, Rect(0, 0, 320, 240)},
      {smFullScreen, true, false, {true, 640, 480}, Rect(0, 0, 640, 480)},
      {smFullScreen, false, false, {true, 640, 480}, Rect(160, 120, 480, 360)},
  };
  for (const Case& c : cases) {
    // A window of its own for each case, so that the last recorded mode cannot come from an
    // earlier case.
    FakeGameWindow fresh;
    TLumenDraw display(clock, app, fresh, messages, &movies);
    display.SetScreenZoom(c.zoom);
    display.SetLowResolution(c.low);
    display.SetScreenMode(c.mode);
    display.Initialize();
    ASSERT_FALSE(fresh.Modes.empty());
    EXPECT_EQ(fresh.Modes.back(), c.windowMode) << c.mode << c.zoom << c.low;
    EXPECT_EQ(display.DisplayRect(), c.display) << c.mode << c.zoom << c.low;
  }
}

TEST_F(LumenDrawTest, LowResolutionFallsBackTo640x480) {
  window.FailingModes = {{true, 320, 240}};
  Start(smFullScreen, false, true);
  // The property itself changes after the fallback, so the display rectangle is computed for the
  // mode that was really set.
  EXPECT_FALSE(draw->LowResolution());
  EXPECT_EQ(window.Modes.back(), (FakeGameWindow::Mode{true, 640, 480}));
  EXPECT_EQ(draw->DisplayRect(), Rect(160, 120, 480, 360));
}

TEST_F(LumenDrawTest, FailuresToCreateOrSwitchRaiseDisplayErrors) {
  window.CreateResult = DDERR_NODIRECTDRAWHW;
  try {
    Start();
    FAIL() << "no error";
  } catch (const EDirectDrawError& e) {
    EXPECT_STREQ(e.what(), "DirectDraw Error\r(DDERR_NODIRECTDRAWHW)");
  }

  FakeGameWindow other;
  other.FailingModes = {{true, 320, 240}, {true, 640, 480}};
  TLumenDraw display(clock, app, other, messages, &movies);
  // Starting in a window lets Initialize succeed. The error then has to come from the setter, once
  // both full-screen sizes have been refused.
  display.SetScreenMode(smWindow);
  display.Initialize();
  try {
    display.SetScreenMode(smFullScreen);
    FAIL() << "no error";
  } catch (const EDirectDrawError& e) {
    EXPECT_EQ(e.Code, DDERR_UNSUPPORTEDMODE);
    EXPECT_STREQ(e.what(), "DirectDraw Error\r(DDERR_UNSUPPORTEDMODE)");
  }
}

TEST_F(LumenDrawTest, InitializeTurnsTheScreenSaverOffUntilClosing) {
  Start();
  EXPECT_FALSE(window.ScreenSaver);
  app.QueueClose();
  app.ProcessMessages();
  EXPECT_TRUE(window.ScreenSaver);
  EXPECT_TRUE(app.Terminated());
}

TEST_F(LumenDrawTest, MoviesNeedAPlayer) {
  TLumenDraw display(clock, app, window, messages, nullptr);
  try {
    // Movies are on by default, so a null player already fails at Initialize and not at the first
    // PlayMovie.
    display.Initialize();
    FAIL() << "no error";
  } catch (const EDirectShowError& e) {
    EXPECT_STREQ(e.what(), "Unable to use DirectShow");
  }
  TLumenDraw without(clock, app, window, messages, nullptr);
  without.SetUseMovie(false);
  EXPECT_NO_THROW(without.Initialize());
  // The check is repeated when movies are switched on later, so the missing player cannot be
  // reached by changing the order of the calls.
  EXPECT_THROW(without.SetUseMovie(true), EDirectShowError);
}

TEST_F(LumenDrawTest, KeysSwitchModesOnlyWhileTheGameRuns) {
  Start(smWindow, false, true);
  struct Case {
    KeyEvent key;
    TScreenMode mode;
    bool zoom;
  };
  // The cases form one sequence: each starts in the mode and zoom that the previous one left.
  // Inserting or removing a row changes what the later rows must expect.
  const Case cases[] = {
      {Key(VK_F4), smFullScreen, false},
      {Key(VK_F4), smWindow, false},
      {Key(VK_F4, true), smWindow, false},  // Alt+F4 belongs to the window manager
      {Key(VK_RETURN, true), smFullScreen, false},
      {Key(VK_RETURN), smFullScreen, false},
      {Key(VK_RETURN, true), smWindow, false},
      {Key(VK_F5), smWindow, true},
      {Key(VK_F5, false, true), smWindow, true},  // auto-repeat ignored
      {Key(VK_F4, false, true), smWindow, true},
      {Key(VK_F5), smWindow, false},
  };
  for (const Case& c : cases) {
    // The key is delivered by a message pass inside OnMain, because the mode keys act just while
    // IdleHandler is running the game.
    draw->OnMain = [&] {
      app.QueueKey(c.key);
      app.ProcessMessages();
    };
    draw->IdleHandler();
    EXPECT_EQ(draw->ScreenMode(), c.mode) << c.key.VirtualKey << c.key.Alt << c.key.Repeat;
    EXPECT_EQ(draw->ScreenZoom(), c.zoom) << c.key.VirtualKey << c.key.Alt << c.key.Repeat;
  }
  // Outside the idle handler nothing happens.
  app.QueueKey(Key(VK_F4));
  app.QueueKey(Key(VK_F5));
  EXPECT_NO_THROW(app.ProcessMessages());
  EXPECT_EQ(draw->ScreenMode(), smWindow);
  EXPECT_FALSE(draw->ScreenZoom());
}

TEST_F(LumenDrawTest, ModeChangeKeepsTheMousePositionOnTheBoardAndCallsOnModeChange) {
  Start(smWindow, false, false);
  int changes = 0;
  draw->OnModeChange = [&] { ++changes; };
  window.Mouse = TPoint{100, 50};
  draw->SetScreenMode(smFullScreen);
  EXPECT_EQ(changes, 1);
  // The board position (100, 50) is kept, so the screen position moves by the margin of the
  // centred board: 100 + 160 = 260 and 50 + 120 = 170.
  EXPECT_EQ(window.Mouse, (TPoint{260, 170}));
  EXPECT_EQ(draw->GetMousePos(), (TPoint{100, 50}));
  draw->SetScreenMode(smFullScreen);  // no change: nothing happens
  EXPECT_EQ(changes, 1);
}

TEST_F(LumenDrawTest, MouseMapsBetweenScreenAndBoard) {
  struct Case {
    TScreenMode mode;
    bool zoom;
    bool low;
    TPoint screen;
    TPoint board;
  };
  // The full-screen rows undo the display rectangle: zoomed, 401 / 2 = 200 without the remainder;
  // centred, 170 - 160 = 10 and 140 - 120 = 20.
  const Case cases[] = {
      {smWindow, false, false, {10, 20}, {10, 20}},
      {smWindow, true, false, {300, 400}, {300, 400}},  // window mode takes the client position as is
      {smFullScreen, false, true, {10, 20}, {10, 20}},
      {smFullScreen, true, true, {10, 20}, {10, 20}},
      {smFullScreen, true, false, {300, 401}, {150, 200}},
      {smFullScreen, false, false, {170, 140}, {10, 20}},
  };
  for (const Case& c : cases) {
    FakeGameWindow fresh;
    TLumenDraw display(clock, app, fresh, messages, &movies);
    display.SetScreenZoom(c.zoom);
    display.SetLowResolution(c.low);
    display.SetScreenMode(c.mode);
    display.Initialize();
    fresh.Mouse = c.screen;
    EXPECT_EQ(display.GetMousePos(), c.board);
    display.SetMousePos(c.board);
    // On the zoomed 640 x 480 screen, board row 200 maps back to 400 and not to 401, so this case
    // is left out of the round trip.
    if (!(c.zoom && !c.low && c.mode == smFullScreen)) {
      EXPECT_EQ(fresh.Mouse, c.screen);  // halving loses the odd pixel
    }
  }
}

TEST_F(LumenDrawTest, CursorHiddenWhileActive) {
  Start();
  app.SetActive(false);
  // The cursor is checked after a message pass that follows each change of activity.
  app.ProcessMessages();
  EXPECT_TRUE(window.CursorShown);
  app.SetActive(true);
  app.ProcessMessages();
  EXPECT_FALSE(window.CursorShown);
}

TEST_F(LumenDrawTest, ResetInsideTheIdleHandlerIsSwallowedAndTheGameStartsAgain) {
  Start();
  int mains = 0, frames = 0;
  draw->OnMain = [&] {
    ++mains;
    EXPECT_TRUE(draw->InIdle());
    app.QueueKey(Key(VK_F12));
    // The loop has no exit of its own. Reset has to leave it by an exception, which the message
    // pass inside WaitFrame lets through.
    for (;;) {
      draw->WaitFrame();
      ++frames;
    }
  };
  EXPECT_FALSE(draw->IdleHandler());
  EXPECT_FALSE(draw->InIdle());
  EXPECT_EQ(mains, 1);
  // The exception leaves WaitFrame before the increment, so not even the first frame is counted.
  EXPECT_EQ(frames, 0);
  // F12 is queued again by OnMain itself, so the second start ends in the same way. A reset is
  // neither the end of the program nor an error to be shown.
  EXPECT_FALSE(draw->IdleHandler());
  EXPECT_EQ(mains, 2);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(messages.Shown.empty());

  draw->OnMain = [&] { draw->Reset(); };
  EXPECT_NO_THROW(draw->IdleHandler());

  app.QueueKey(Key(VK_F12));
  EXPECT_NO_THROW(app.ProcessMessages());  // outside the idle handler F12 does nothing
}

TEST_F(LumenDrawTest, IdleHandlerDoesNotReenterAndLetsOtherErrorsPass) {
  Start();
  int mains = 0;
  draw->OnMain = [&] {
    ++mains;
    EXPECT_FALSE(draw->IdleHandler());  // re-entry returns at once
    // Just the reset is swallowed. Another error reaches the caller, and InIdle must still be
    // cleared on that way out, or the next call would be taken for a re-entry.
    throw Exception("boom");
  };
  EXPECT_THROW(draw->IdleHandler(), Exception);
  EXPECT_EQ(mains, 1);
  EXPECT_FALSE(draw->InIdle());
}

TEST_F(LumenDrawTest, ApplicationRunsTheGameAndReportsAnEscapingError) {
  Start(smFullScreen);
  app.SetTitle("Skyforge");
  int mains = 0;
  draw->OnMain = [&] {
    // Reset does not return, so the first two runs do not reach the throw below. The application
    // calls the idle handler again, and the third run fails with a real error.
    if (++mains < 3) draw->Reset();
    throw Exception("Map file is damaged.");
  };
  draw->OnEndProgram = [&] {
    ++ended;
    // Reporting the error calls OnEndProgram, and it is this handler that stops the event loop.
    app.Terminate();
  };
  app.Run();
  EXPECT_EQ(mains, 3);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(draw->ScreenMode(), smWindow);  // full screen was left to show the message
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text, "Map file is damaged.");
  EXPECT_EQ(messages.Shown[0].Caption, "Skyforge");
  EXPECT_EQ(messages.Shown[0].Icon, MessageIcon::Error);
}

TEST_F(LumenDrawTest, ExceptionHandlerMessages) {
  Start();
  app.SetTitle("Game");
  struct Case {
    std::exception_ptr error;
    const char* text;  // nullptr: no message box
  };
  // Each error ends the program once, whether or not a box is shown. An abort is silent because it
  // means that the window was closed, and a thrown value that is no exception object, such as 42,
  // gets a general text.
  const Case cases[] = {
      {std::make_exception_ptr(std::bad_alloc()), "Insufficient memory."},
      {std::make_exception_ptr(ELumenDrawAbort{}), nullptr},
      {std::make_exception_ptr(EDirectDrawError(DDERR_NODIRECTDRAWHW)), "DirectDraw Error\r(DDERR_NODIRECTDRAWHW)"},
      {std::make_exception_ptr(EDirectShowError(VFW_E_CANNOT_RENDER)), "DirectShow Error\r(VFW_E_CANNOT_RENDER)"},
      {std::make_exception_ptr(Exception("Stream read error")), "Stream read error"},
      {std::make_exception_ptr(42), "Unspecified error"},
  };
  for (const Case& c : cases) {
    messages.Shown.clear();
    const int before = ended;
    draw->HandleException(c.error);
    EXPECT_EQ(ended, before + 1);
    if (c.text) {
      ASSERT_EQ(messages.Shown.size(), 1u);
      EXPECT_EQ(messages.Shown[0].Text, c.text);
      EXPECT_EQ(messages.Shown[0].Caption, "Game");
    } else {
      EXPECT_TRUE(messages.Shown.empty());
    }
  }
  // A reset is passed on and does not end the program: the count stays at the 6 cases above.
  EXPECT_THROW(draw->HandleException(std::make_exception_ptr(ELumenDrawReset{})), ELumenDrawReset);
  EXPECT_EQ(ended, 6);
}

TEST_F(LumenDrawTest, ClosingWhileTheGameRunsAbortsSilentlyAndKeepsTheBoard) {
  Start();
  int closeQueries = 0;
  draw->OnCloseQuery = [&](bool& canClose) {
    ++closeQueries;
    canClose = closeQueries > 1;  // the first request is refused
  };
  int frames = 0;
  draw->OnMain = [&] {
    for (;;) {
      // Frame 5 queues the request that is refused, so the loop goes on. Frame 10 queues the one
      // that is granted, and the abort leaves the loop before the count reaches 11.
      if (frames == 5 || frames == 10) app.QueueClose();
      draw->Board.GetScanLine(0)[0] = 1;  // the board stays valid to the end
      draw->Present();
      draw->WaitFrame();
      ++frames;
    }
  };
  draw->OnEndProgram = [&] {
    ++ended;
    app.Terminate();
  };
  app.Run();
  EXPECT_EQ(closeQueries, 2);
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(messages.Shown.empty());
  EXPECT_TRUE(draw->Closed());

  const int presents = window.PresentCount;
  draw->Present();  // after closing Present does nothing
  EXPECT_EQ(window.PresentCount, presents);
  // Once the window is closed, a further message pass throws again, so a game loop that swallowed
  // the first abort still cannot run on.
  EXPECT_THROW(draw->ProcessMessages(), ELumenDrawAbort);
}

// ---- movies

TEST_F(LumenDrawTest, MovieRectangleFollowsTheDisplayRectangle) {
  struct Case {
    TScreenMode mode;
    bool zoom;
    bool low;
    const char* rect;
  };
  // The movie's corner and size are in board units. (10, 20) with 100 x 50 ends at (110, 70); zoom
  // doubles all four values, and the centred board adds 160 and 120.
  const Case cases[] = {
      {smWindow, false, true, "rect 10,20,110,70"},
      {smWindow, true, true, "rect 20,40,220,140"},
      {smFullScreen, false, true, "rect 10,20,110,70"},
      {smFullScreen, true, false, "rect 20,40,220,140"},
      {smFullScreen, false, false, "rect 170,140,270,190"},
  };
  for (const Case& c : cases) {
    FakeGameWindow fresh;
    FakeMovieSystem graph;
    TLumenDraw display(clock, app, fresh, messages, &graph);
    display.SetScreenZoom(c.zoom);
    display.SetLowResolution(c.low);
    display.SetScreenMode(c.mode);
    display.Initialize();
    graph.Log.clear();
    graph.Events = {kMovieNoEvent, kMovieNoEvent, kMovieComplete};
    const int processed = app.ProcessCount;
    display.PlayMovie("Movie/opening.avi", 10, 20, 100, 50);
    // The player made by Initialize is stopped and replaced before the file is opened. Afterwards
    // the movie is stopped and its rectangle emptied, so it no longer covers the board.
    const std::vector<std::string> expected = {
        "stop", "create", "open Movie/opening.avi", c.rect, "run", "wait 100", "wait 100", "wait 100",
        "stop", "rect 0,0,0,0"};
    EXPECT_EQ(graph.Log, expected);
    // Three polls need two message passes, since the poll that reports the end is not followed by
    // another.
    EXPECT_EQ(app.ProcessCount, processed + 2);  // messages between the polls
    EXPECT_EQ(graph.Alive, 1);
    EXPECT_EQ(graph.Created, 2);  // a fresh player for the movie
    EXPECT_FALSE(display.MoviePlaying());
    EXPECT_EQ(display.MovieRect(), TRect{});
  }
}

TEST_F(LumenDrawTest, MovieEndsOnEveryEndEventAndRestartsTheSchedule) {
  Start();
  for (int end : {kMovieComplete, kMovieUserAbort, kMovieErrorAbort}) {
    // The end event stands second of three. One event must be left over, which shows that polling
    // stops at the end event.
    movies.Events = {kMovieNoEvent, end, kMovieNoEvent};
    movies.OnWait = [&](int) {
      EXPECT_TRUE(draw->MoviePlaying());
      EXPECT_EQ(draw->MovieRect(), Rect(0, 0, 64, 48));
      clock.Advance(100);
    };
    draw->ResetTiming();
    draw->PlayMovie("m.mpg", 0, 0, 64, 48);
    EXPECT_EQ(movies.Events.size(), 1u) << end;
    // A movie takes far longer than a frame. Starting the schedule again at its end keeps that
    // time from counting as lag.
    EXPECT_EQ(draw->ClockBase(), Now());
  }
}

TEST_F(LumenDrawTest, MoviePausesWhileTheApplicationIsInactive) {
  Start();
  movies.Log.clear();
  movies.Events = {kMovieNoEvent, kMovieComplete};
  movies.OnWait = [&](int call) {
    // The application becomes inactive during the first poll, so the pause has to be noticed
    // between two polls of a running movie.
    if (call == 1) app.SetActive(false);
  };
  app.OnWait = [&] {
    EXPECT_TRUE(window.CursorShown);
    if (app.WaitCount == 2) app.SetActive(true);
  };
  draw->PlayMovie("m.mpg", 0, 0, 10, 10);
  EXPECT_EQ(app.WaitCount, 2);
  // Two blocking waits give a single pause and a single run: the player is not told again while
  // the application stays inactive.
  const std::vector<std::string> expected = {"stop", "create", "open m.mpg", "rect 0,0,10,10", "run", "wait 100",
                                             "pause", "run", "wait 100", "stop", "rect 0,0,0,0"};
  EXPECT_EQ(movies.Log, expected);
  EXPECT_FALSE(window.CursorShown);
}

TEST_F(LumenDrawTest, MovieCleansUpWhenItCannotOpenOrTheWindowCloses) {
  Start();
  movies.OpenResult = VFW_E_UNKNOWN_FILE_TYPE;
  try {
    draw->PlayMovie("bad.avi", 0, 0, 10, 10);
    FAIL() << "no error";
  } catch (const EDirectShowError& e) {
    EXPECT_STREQ(e.what(), "DirectShow Error\r(VFW_E_UNKNOWN_FILE_TYPE)");
  }
  // The failed open must still clear the playing flag and the rectangle, although PlayMovie leaves
  // by an exception.
  EXPECT_FALSE(draw->MoviePlaying());
  EXPECT_EQ(draw->MovieRect(), TRect{});

  movies.OpenResult = S_OK_RESULT;
  movies.Log.clear();
  movies.Events = {kMovieNoEvent, kMovieNoEvent, kMovieNoEvent};
  movies.OnWait = [&](int call) {
    if (call == 2) app.QueueClose();
  };
  EXPECT_THROW(draw->PlayMovie("m.mpg", 0, 0, 10, 10), ELumenDrawAbort);
  EXPECT_FALSE(draw->MoviePlaying());
  // The abort takes the same way out as a normal end: stop first, then the empty rectangle.
  EXPECT_EQ(movies.Log.back(), "rect 0,0,0,0");
  EXPECT_EQ(movies.Log[movies.Log.size() - 2], "stop");
}

TEST_F(LumenDrawTest, ModeSwitchDuringAMovieReplacesIt) {
  Start(smWindow, false, true);
  movies.Log.clear();
  movies.Events = {kMovieNoEvent, kMovieComplete};
  movies.OnWait = [&](int call) {
    if (call == 1) app.QueueKey(Key(VK_F5));
  };
  // Played from OnMain so that the mode keys are accepted while PlayMovie processes messages.
  draw->OnMain = [&] { draw->PlayMovie("m.mpg", 5, 5, 10, 10); };
  draw->IdleHandler();
  // Zooming the window just moves the running movie: (5, 5, 15, 15) doubles to (10, 10, 30, 30)
  // with no pause.
  const std::vector<std::string> expected = {"stop", "create", "open m.mpg", "rect 5,5,15,15", "run", "wait 100",
                                             "rect 10,10,30,30", "wait 100", "stop", "rect 0,0,0,0"};
  EXPECT_EQ(movies.Log, expected);

  movies.Log.clear();
  movies.Events = {kMovieNoEvent, kMovieComplete};
  movies.OnWait = [&](int call) {
    if (call == 1) app.QueueKey(Key(VK_F4));
  };
  draw->IdleHandler();
  // The zoom from the first part is still on, so the movie starts doubled. Going to full screen
  // pauses it and takes it off the screen, then places it for the 320 x 240 mode, where zoom has
  // no effect, and runs it again.
  const std::vector<std::string> toFull = {"stop", "create", "open m.mpg", "rect 10,10,30,30", "run", "wait 100",
                                           "pause", "rect 0,0,0,0", "rect 5,5,15,15", "run", "rect 5,5,15,15",
                                           "wait 100", "stop", "rect 0,0,0,0"};
  EXPECT_EQ(movies.Log, toFull);
}

TEST_F(LumenDrawTest, WithoutMoviesPlayMovieDoesNothing) {
  // Switched off before Initialize, so that no player is created at all.
  draw->SetUseMovie(false);
  Start();
  draw->PlayMovie("m.mpg", 0, 0, 10, 10);
  EXPECT_EQ(movies.Created, 0);
  EXPECT_TRUE(movies.Log.empty());
}

TEST(ResultErrors, ChecksRaiseTheMatchingErrors) {
  EXPECT_NO_THROW(CheckDirectDraw(S_OK_RESULT));
  EXPECT_THROW(CheckDirectDraw(DDERR_GENERIC), EDirectDrawError);
  // Running out of memory is the one failure that becomes std::bad_alloc in both checks, so the
  // exception handler can report it with its own text.
  EXPECT_THROW(CheckDirectDraw(E_OUTOFMEMORY_RESULT), std::bad_alloc);
  EXPECT_NO_THROW(CheckDirectShow(1));  // success codes above zero pass
  EXPECT_THROW(CheckDirectShow(VFW_E_NOT_FOUND), EDirectShowError);
  EXPECT_THROW(CheckDirectShow(E_OUTOFMEMORY_RESULT), std::bad_alloc);
  EXPECT_STREQ(EDirectDrawError(DDERR_GENERIC).what(), "DirectDraw Error\r(DDERR_GENERIC)");
  // A code without a known name still gives a usable message.
  EXPECT_STREQ(EDirectShowError(0x12345).what(), "DirectShow Error\r(Unspecified error)");
}

}  // namespace
}  // namespace kestrel
