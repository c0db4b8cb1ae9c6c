/*
 * Runs the game's window, frame clock, mouse, movies and error reports around one board.
 * Initialize has to come first; until then the screen setters only store their value and update
 * the display rectangle. The event loop then calls IdleHandler, which runs OnMain and WaitFrame,
 * and messages are handled inside WaitFrame and PlayMovie. ELumenDrawReset unwinds to IdleHandler
 * so that the game starts again, while ELumenDrawAbort goes past it to end the program. Switching
 * the screen mode, playing a movie and waiting while inactive end in ResetTiming, so that the time
 * spent is not made up.
 */
#include "graphics/LumenDraw.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>

#include "platform/VirtualKeys.h"

namespace kestrel {

namespace {

std::string Format(const char* pattern, const std::string& name) {
  std::string text(pattern);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

EDirectDrawError::EDirectDrawError(HResult code)
    : Exception(Format("DirectDraw Error\r(%s)", DirectDrawErrorName(code))), Code(code) {}

EDirectShowError::EDirectShowError(HResult code)
    : Exception(Format("DirectShow Error\r(%s)", DirectShowErrorName(code))), Code(code) {}

EDirectShowError::EDirectShowError(HResult code, const std::string& message) : Exception(message), Code(code) {}

void CheckDirectDraw(HResult result) {
  // Only the plain success code passes here, whereas CheckDirectShow lets through every code that
  // is not negative.
  if (result == S_OK_RESULT) return;
  if (result == E_OUTOFMEMORY_RESULT) throw std::bad_alloc();
  throw EDirectDrawError(result);
}

void CheckDirectShow(HResult result) {
  if (result >= 0) return;
  if (result == E_OUTOFMEMORY_RESULT) throw std::bad_alloc();
  throw EDirectShowError(result);
}

// The references are kept, so the objects behind them must outlive this one; movies may be null,
// but then asking for a movie graph throws.
TLumenDraw::TLumenDraw(Clock& clock, EventLoop& application, GameWindow& window, MessageBox& messages,
                       MovieSystem* movies)
    : clock_(clock), application_(application), window_(window), messages_(messages), movies_(movies) {
  timeBase_ = clock_.NowMs();
  Board.SetSize(kBoardWidth, kBoardHeight);
  UpdateDisplayRect();
}

TLumenDraw::~TLumenDraw() {
  // The handlers hold this object's address and must be gone before it is. If CloseQuery has
  // closed the game, it has already restored the screen saver.
  if (initialized_) {
    if (!closed_) window_.SetScreenSaverEnabled(savedScreenSaver_);
    application_.SetWindowEvents(nullptr);
    application_.SetIdleHandler(nullptr);
    application_.SetExceptionHandler(nullptr);
  }
  if (movieGraph_) movieGraph_->Stop();
}

// ---- set-up and properties

void TLumenDraw::Initialize() {
  application_.SetExceptionHandler([this](std::exception_ptr error) { HandleException(std::move(error)); });
  application_.SetWindowEvents(this);
  application_.SetIdleHandler([this] { return IdleHandler(); });
  CheckDirectDraw(window_.Create());
  initialized_ = true;
  if (useMovie_) CreateMovieGraph();
  savedScreenSaver_ = window_.ScreenSaverEnabled();
  window_.SetScreenSaverEnabled(false);
  ApplyScreenMode();
  SetMousePos(GetMousePos());
}

void TLumenDraw::SetFrameRate(int32_t value) {
  if (value <= 0) return;
  frameRate_ = value;
  frameInterval_ = 1000.0 / value;
}

void TLumenDraw::SetMaxLag(int32_t value) { maxLag_ = value < 2 ? 1 : value; }

void TLumenDraw::SetScreenMode(TScreenMode value) {
  if (value == screenMode_) return;
  if (!initialized_) {
    screenMode_ = value;
    UpdateDisplayRect();
    return;
  }
  // Read under the old mode and written back under the new one, since the mapping differs: game
  // point (100, 50) is (200, 100) on a zoomed 640 x 480 screen but is passed on unchanged for a
  // window.
  const TPoint mouse = GetMousePos();
  screenMode_ = value;
  ApplyScreenMode();
  PlaceMovie();
  SetMousePos(mouse);
  ResetTiming();
}

void TLumenDraw::SetScreenZoom(bool value) {
  screenZoom_ = value;
  if (!initialized_) {
    UpdateDisplayRect();
    return;
  }
  if (screenMode_ == smWindow) PlaceWindow();
  UpdateDisplayRect();
  PlaceMovie();
  ResetTiming();
}

void TLumenDraw::SetLowResolution(bool value) {
  lowResolution_ = value;
  if (!initialized_) {
    UpdateDisplayRect();
    return;
  }
  if (screenMode_ == smFullScreen) ApplyScreenMode();
}

void TLumenDraw::SetUseMovie(bool value) {
  useMovie_ = value;
  if (!initialized_) return;
  if (value) {
    CreateMovieGraph();
  } else if (movieGraph_) {
    movieGraph_->Stop();
    movieGraph_.reset();
  }
}

void TLumenDraw::ToggleScreenMode() { SetScreenMode(screenMode_ == smWindow ? smFullScreen : smWindow); }

void TLumenDraw::CreateMovieGraph() {
  if (movieGraph_) return;
  if (movies_) movieGraph_ = movies_->CreatePlayer();
  if (!movieGraph_) throw EDirectShowError(E_FAIL_RESULT, "Unable to use DirectShow");
}

// ---- modes

void TLumenDraw::UpdateDisplayRect() {
  if (screenMode_ == smFullScreen && lowResolution_) {
    displayRect_ = Rect(0, 0, 320, 240);
  } else if (screenZoom_) {
    displayRect_ = Rect(0, 0, 640, 480);
  } else if (screenMode_ == smFullScreen) {
    // The picture unscaled in the middle: (640 - 320) / 2 is 160 and (480 - 240) / 2 is 120.
    displayRect_ = Rect(160, 120, 480, 360);
  } else {
    displayRect_ = Rect(0, 0, 320, 240);
  }
}

void TLumenDraw::PlaceWindow() {
  CheckDirectDraw(window_.SetMode(false, screenZoom_ ? 640 : 320, screenZoom_ ? 480 : 240));
}

void TLumenDraw::ApplyScreenMode() {
  const bool movieShown = moviePlaying_ && movieGraph_;
  // A playing movie is paused with an empty rectangle during the switch, then placed by the new
  // display rectangle and run again.
  if (movieShown) {
    movieGraph_->Pause();
    movieGraph_->SetVideoRect(TRect{});
  }
  if (screenMode_ == smFullScreen) {
    // A refused 320 x 240 mode clears the flag, so this call goes on to 640 x 480 and the display
    // rectangle and mouse mapping follow.
    if (lowResolution_ && window_.SetMode(true, 320, 240) != S_OK_RESULT) lowResolution_ = false;
    if (!lowResolution_) CheckDirectDraw(window_.SetMode(true, 640, 480));
  } else {
    PlaceWindow();
  }
  UpdateDisplayRect();
  if (OnModeChange) OnModeChange();
  if (movieShown) {
    PlaceMovie();
    movieGraph_->Run();
  }
}

void TLumenDraw::PlaceMovie() {
  if (!movieGraph_) return;
  if (movieRect_.IsEmpty()) {
    movieGraph_->SetVideoRect(TRect{});
    return;
  }
  const TRect& display = displayRect_;
  // Movie rectangles are in unscaled game units, so a 640 wide display doubles them: (10, 20)
  // sized 100 x 50 goes to (20, 40) sized 200 x 100.
  if (display.Width() == 640) {
    movieGraph_->SetVideoRect(Bounds(display.Left + 2 * movieRect_.Left, display.Top + 2 * movieRect_.Top,
                                     2 * movieRect_.Width(), 2 * movieRect_.Height()));
  } else {
    movieGraph_->SetVideoRect(
        Bounds(display.Left + movieRect_.Left, display.Top + movieRect_.Top, movieRect_.Width(), movieRect_.Height()));
  }
}

int32_t TLumenDraw::GetDesktopBits() { return window_.DesktopBits(); }

// A window on a desktop of fewer than 16 bits cannot show the game; full screen always can.
bool TLumenDraw::DesktopCanShow() { return screenMode_ == smFullScreen || GetDesktopBits() >= 16; }

// ---- time and pacing

int64_t TLumenDraw::Now() { return clock_.NowMs() - timeBase_; }

// Wraps to 0 after 2^32 ms, about 49.7 days.
uint32_t TLumenDraw::GetTime() { return static_cast<uint32_t>(Now()); }

void TLumenDraw::ResetTiming() {
  clockBase_ = Now();
  frameCount_ = 0;
}

int32_t TLumenDraw::GetLagFrames() {
  // Positive when late: with a 20 ms interval, 3 frames counted and 100 ms since the base, 40 ms
  // behind makes 2 frames.
  const double behind = static_cast<double>(Now() - clockBase_) - frameCount_ * frameInterval_;
  const double frames = std::nearbyint(behind / frameInterval_);
  if (frames >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (frames <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(frames);
}

// Waits until the next frame is due, handling messages at least once even when it already is.
// While the application is inactive or the desktop cannot show the game, it does not return but
// blocks on messages.
void TLumenDraw::WaitFrame() {
  if (OnWaitFrame) OnWaitFrame();
  for (;;) {
    clock_.SleepMs(1);
    // A lag of up to maxLag_ frames is made up by shorter waits; a larger one is dropped by
    // starting the count afresh.
    if (GetLagFrames() > maxLag_) ResetTiming();
    const int64_t start = Now();
    do {
      ProcessMessages();
    } while (!(static_cast<double>(Now()) > static_cast<double>(clockBase_) + frameCount_ * frameInterval_));
    if (++frameCount_ >= frameRate_) {
      clockBase_ += 1000;  // re-anchored every whole second, so the fractional interval never drifts
      frameCount_ = 0;
    }
    // A pass held up for more than two intervals, such as over 40 ms at 50 frames a second, is
    // forgiven rather than caught up.
    if (static_cast<double>(Now()) > static_cast<double>(start) + 2 * frameInterval_) ResetTiming();
    if (DesktopCanShow() && application_.Active()) return;
    application_.WaitMessage();
    ResetTiming();
  }
}

void TLumenDraw::ProcessMessages() {
  application_.ProcessMessages();
  // Thrown so that game code nested at any depth unwinds once the application is ending.
  if (application_.Terminated()) throw ELumenDrawAbort{};
}

void TLumenDraw::Reset() { throw ELumenDrawReset{}; }

// ---- showing the board

void TLumenDraw::Present() {
  if (closed_) return;
  if (DesktopCanShow()) window_.Present(Board.GetBits(), Board.Width(), Board.Height(), Board.Pitch(), displayRect_);
  ++fpsFrames_;
  const int64_t second = Now() / 1000;
  if (second != fpsSecond_) {
    framesPerSecond_ = fpsFrames_;
    fpsFrames_ = 0;
    fpsSecond_ = second;
  }
}

void TLumenDraw::Paint() {
  if (screenMode_ != smWindow || closed_) return;
  if (GetDesktopBits() < 16) {
    window_.ShowMessage(kLowDepthNotice);
  } else {
    Present();
  }
}

// ---- mouse

TPoint TLumenDraw::GetMousePos() {
  TPoint p = window_.GetMousePos();
  // Only full screen at 640 x 480 needs mapping. In the centred layout a pointer on the border
  // gives values outside the picture: (100, 100) becomes (-60, -20).
  if (screenMode_ == smFullScreen && !lowResolution_) {
    if (screenZoom_) {
      p = TPoint{p.X / 2, p.Y / 2};
    } else {
      p = TPoint{p.X - 160, p.Y - 120};
    }
  }
  return p;
}

void TLumenDraw::SetMousePos(TPoint p) {
  if (screenMode_ == smFullScreen && !lowResolution_) {
    if (screenZoom_) {
      p = TPoint{p.X * 2, p.Y * 2};
    } else {
      p = TPoint{p.X + 160, p.Y + 120};
    }
  }
  window_.SetMousePos(p);
}

void TLumenDraw::UpdateCursor() { window_.ShowCursor(!application_.Active()); }

void TLumenDraw::ActiveChanged(bool) { UpdateCursor(); }

void TLumenDraw::MouseMove() { UpdateCursor(); }

// ---- keys, closing, errors, the idle handler

void TLumenDraw::KeyDown(const KeyEvent& key) {
  // Keys count only while IdleHandler is running, which is also where the exception thrown for F12
  // is caught; repeats are dropped so that a held key toggles once.
  if (!inIdle_ || key.Repeat) return;
  if (key.VirtualKey == VK_F4 && !key.Alt) {
    ToggleScreenMode();
  } else if (key.VirtualKey == VK_RETURN && key.Alt) {
    ToggleScreenMode();
  } else if (key.VirtualKey == VK_F5) {
    SetScreenZoom(!screenZoom_);
  } else if (key.VirtualKey == VK_F12) {
    Reset();
  }
}

bool TLumenDraw::CloseQuery() {
  if (closed_) return true;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return false;
  if (initialized_) window_.SetScreenSaverEnabled(savedScreenSaver_);
  closed_ = true;
  return true;
}

bool TLumenDraw::IdleHandler() {
  // A call made while an earlier one is still in OnMain or WaitFrame must not start the game a
  // second time.
  if (inIdle_) return false;
  inIdle_ = true;
  // Done in a destructor so that the flag is also cleared when ELumenDrawAbort or an error passes
  // through.
  struct ClearInIdle {
    bool& flag;
    ~ClearInIdle() { flag = false; }
  } clear{inIdle_};
  try {
    if (OnMain) OnMain();
    WaitFrame();
  } catch (const ELumenDrawReset&) {
    // the next idle call starts the game again
  }
  return false;
}

void TLumenDraw::EndProgram() {
  if (OnEndProgram) {
    OnEndProgram();
  } else {
    application_.Terminate();
  }
}

void TLumenDraw::HandleException(std::exception_ptr error) {
  // Stays empty for ELumenDrawAbort, so an ordinary end shows no message yet still reaches
  // EndProgram.
  std::optional<std::string> text;
  try {
    std::rethrow_exception(error);
  } catch (const ELumenDrawReset&) {
    throw;  // raised inside a message: it must unwind on to the idle handler
  } catch (const ELumenDrawAbort&) {
  } catch (const std::bad_alloc&) {
    text = "Insufficient memory.";
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = UnspecifiedErrorText();
  }
  try {
    SetScreenMode(smWindow);
  } catch (...) {
    // the report matters more than the mode it is shown in
  }
  if (text) messages_.Show(*text, application_.Title(), MessageIcon::Error);
  EndProgram();
}

// ---- movies

void TLumenDraw::PlayMovie(const std::string& fileName, int32_t left, int32_t top, int32_t width, int32_t height) {
  // Without a graph, which SetUseMovie(true) provides, the call does nothing; otherwise each movie
  // gets a new one.
  if (!movieGraph_) return;
  movieGraph_->Stop();
  movieGraph_.reset();
  // Runs on every way out, including a failed Open or an exception from ProcessMessages. The graph
  // itself is kept, so that the next call gets past the first test.
  struct Cleanup {
    TLumenDraw& draw;
    ~Cleanup() {
      draw.moviePlaying_ = false;
      if (draw.movieGraph_) draw.movieGraph_->Stop();
      draw.movieRect_ = TRect{};
      draw.PlaceMovie();
      draw.ResetTiming();
    }
  } cleanup{*this};
  CreateMovieGraph();
  movieRect_ = Bounds(left, top, width, height);
  CheckDirectShow(movieGraph_->Open(fileName));
  PlaceMovie();
  // Set only once the movie is open and placed, because ApplyScreenMode uses it to decide whether
  // to pause and restart the graph.
  moviePlaying_ = true;
  movieGraph_->Run();
  for (;;) {
    const int event = movieGraph_->WaitForEvent(100);
    if (event == kMovieComplete || event == kMovieUserAbort || event == kMovieErrorAbort) break;
    ProcessMessages();
    if (!application_.Active()) {
      movieGraph_->Pause();
      window_.ShowCursor(true);
      while (!application_.Active()) {
        application_.WaitMessage();
        ProcessMessages();
      }
      movieGraph_->Run();
      window_.ShowCursor(false);
    }
  }
}

}  // namespace kestrel
