#pragma once
// The display component: owns the screen board, shows it in a window or full screen, paces the game,
// runs it from the application's idle processing, and plays movies in the screen area.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "graphics/LumenBoard.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Exception.h"
#include "platform/GameWindow.h"
#include "platform/MessageBox.h"
#include "platform/MoviePlayer.h"
#include "platform/Rect.h"
#include "platform/ResultCodes.h"

namespace kestrel {

enum TScreenMode : uint8_t { smWindow = 0, smFullScreen = 1 };

// The reset request: unwinds every frame loop back to the idle handler, which starts the game again.
class ELumenDrawReset {};
// The silent abort raised while the application closes.
class ELumenDrawAbort {};

class EDirectDrawError : public Exception {
public:
  explicit EDirectDrawError(HResult code);
  HResult Code;
};

class EDirectShowError : public Exception {
public:
  explicit EDirectShowError(HResult code);
  EDirectShowError(HResult code, const std::string& message);
  HResult Code;
};

// Raise for a failing display result (std::bad_alloc for E_OUTOFMEMORY).
void CheckDirectDraw(HResult result);
// Raise for a failing movie result (std::bad_alloc for E_OUTOFMEMORY).
void CheckDirectShow(HResult result);

class TLumenDraw : private WindowEvents {
public:
  static constexpr int32_t kBoardWidth = 320;
  static constexpr int32_t kBoardHeight = 240;
  static constexpr const char* kLowDepthNotice = "Press F4 key to change to full screen.";

  // movies may be null: then movies cannot be used (switching them on fails like a missing player).
  TLumenDraw(Clock& clock, EventLoop& application, GameWindow& window, MessageBox& messages,
             MovieSystem* movies = nullptr);
  ~TLumenDraw() override;
  TLumenDraw(const TLumenDraw&) = delete;
  TLumenDraw& operator=(const TLumenDraw&) = delete;

  // Once, after the properties are set: hooks into the application, creates the window, shows the mode.
  void Initialize();

  // Milliseconds since construction, wrapping at 32 bits.
  uint32_t GetTime();
  void Present();
  void WaitFrame();
  void ResetTiming();
  // Frames the game is behind its schedule (negative: ahead), rounded half to even.
  int32_t GetLagFrames();
  // Handles pending messages; raises ELumenDrawAbort once the application is closing.
  void ProcessMessages();
  [[noreturn]] void Reset();
  void ToggleScreenMode();
  TPoint GetMousePos();
  void SetMousePos(TPoint position);
  int32_t GetDesktopBits();
  // Plays a movie file in that rectangle of the board and returns when it ends.
  void PlayMovie(const std::string& fileName, int32_t left, int32_t top, int32_t width, int32_t height);

  int32_t FrameRate() const { return frameRate_; }
  void SetFrameRate(int32_t value);
  int32_t MaxLag() const { return maxLag_; }
  void SetMaxLag(int32_t value);
  TScreenMode ScreenMode() const { return screenMode_; }
  void SetScreenMode(TScreenMode value);
  bool ScreenZoom() const { return screenZoom_; }
  void SetScreenZoom(bool value);
  bool LowResolution() const { return lowResolution_; }
  void SetLowResolution(bool value);
  bool UseMovie() const { return useMovie_; }
  void SetUseMovie(bool value);

  // The application's idle handler, which runs the game; never reports its work as done.
  bool IdleHandler();
  // The application's exception handler: reports the error and ends the program.
  void HandleException(std::exception_ptr error);

  std::function<void()> OnMain;
  std::function<void()> OnModeChange;
  // The form's own close query, asked before the display lets go.
  std::function<void(bool& canClose)> OnCloseQuery;
  // How the exception handler ends the program; by default it terminates the application.
  std::function<void()> OnEndProgram;
  // Called at the start of every WaitFrame; the headless harness scripts its frames by it.
  std::function<void()> OnWaitFrame;

  // The 320 x 240 screen board. It lives as long as the component, so that a game loop still on the
  // stack when the window closes keeps drawing into valid memory.
  TLumenBoard Board;

  const TRect& DisplayRect() const { return displayRect_; }
  const TRect& MovieRect() const { return movieRect_; }
  bool MoviePlaying() const { return moviePlaying_; }
  bool InIdle() const { return inIdle_; }
  bool Closed() const { return closed_; }
  int32_t FramesPerSecond() const { return framesPerSecond_; }
  int64_t ClockBase() const { return clockBase_; }
  int32_t FrameCount() const { return frameCount_; }
  double FrameInterval() const { return frameInterval_; }

private:
  void KeyDown(const KeyEvent& key) override;
  void Paint() override;
  bool CloseQuery() override;
  void ActiveChanged(bool active) override;
  void MouseMove() override;

  int64_t Now();
  bool DesktopCanShow();
  void ApplyScreenMode();
  void UpdateDisplayRect();
  void PlaceWindow();
  void PlaceMovie();
  void CreateMovieGraph();
  void UpdateCursor();
  void EndProgram();

  Clock& clock_;
  EventLoop& application_;
  GameWindow& window_;
  MessageBox& messages_;
  MovieSystem* movies_;
  std::unique_ptr<MoviePlayer> movieGraph_;

  TScreenMode screenMode_ = smFullScreen;
  bool screenZoom_ = false;
  bool lowResolution_ = true;
  bool useMovie_ = true;
  TRect displayRect_;
  TRect movieRect_;
  bool initialized_ = false;
  bool closed_ = false;
  bool moviePlaying_ = false;
  bool inIdle_ = false;
  bool savedScreenSaver_ = true;

  int64_t timeBase_;
  int64_t clockBase_ = 0;
  int32_t frameCount_ = 0;
  double frameInterval_ = 50.0;
  int32_t frameRate_ = 20;
  int32_t maxLag_ = 4;
  int64_t fpsSecond_ = 0;
  int32_t fpsFrames_ = 0;
  int32_t framesPerSecond_ = 0;
};

}  // namespace kestrel
