#pragma once
// The game's one window: shows 16-bit RGB565 pictures in a window or on the whole screen.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/ResultCodes.h"

namespace kestrel {

class GameWindow {
public:
  virtual ~GameWindow() = default;

  // Creates the (still hidden) window. S_OK, DDERR_NODIRECTDRAWHW without a display, DDERR_GENERIC
  // when nothing can draw into it.
  virtual HResult Create() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Window mode: a centred window whose client area is width x height. Full screen: the whole
  // desktop shows a picture of width x height logical pixels. Positions everywhere else are in those
  // logical pixels. S_OK or a DDERR code.
  virtual HResult SetMode(bool fullScreen, int width, int height) = 0;
  // Shows width x height RGB565 pixels (rows pitchBytes apart) stretched into dest, black around it,
  // with the movie frame on top when one is set.
  virtual void Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) = 0;
  // Shows a movie frame stretched into dest over the last picture.
  virtual void PresentOverlay(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) = 0;
  // Removes the movie frame and shows the last picture again.
  virtual void ClearOverlay() = 0;
  // Black with the text centred in white.
  virtual void ShowMessage(const std::string& text) = 0;
  // Bits per pixel of the desktop.
  virtual int DesktopBits() = 0;
  virtual TPoint GetMousePos() = 0;
  virtual void SetMousePos(TPoint position) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual bool ScreenSaverEnabled() = 0;
  virtual void SetScreenSaverEnabled(bool enabled) = 0;
};

// A window that only records what it was asked to do.
class FakeGameWindow : public GameWindow {
public:
  struct Frame {
    std::vector<uint16_t> Pixels;  // width x height, packed
    int Width = 0;
    int Height = 0;
    TRect Dest;
  };
  struct Mode {
    bool FullScreen;
    int Width;
    int Height;
    friend bool operator==(const Mode&, const Mode&) = default;
  };

  HResult Create() override { return CreateResult; }
  void SetCaption(const std::string& caption) override { Caption = caption; }
  HResult SetMode(bool fullScreen, int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override;
  void PresentOverlay(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override;
  void ClearOverlay() override { OverlayShown = false; }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  int DesktopBits() override { return DesktopBitsValue; }
  TPoint GetMousePos() override { return Mouse; }
  void SetMousePos(TPoint position) override { Mouse = position; }
  void ShowCursor(bool show) override { CursorShown = show; }
  bool ScreenSaverEnabled() override { return ScreenSaver; }
  void SetScreenSaverEnabled(bool enabled) override { ScreenSaver = enabled; }

  HResult CreateResult = S_OK_RESULT;
  std::vector<Mode> FailingModes;  // SetMode answers DDERR_UNSUPPORTEDMODE for these
  std::vector<Mode> Modes;         // every mode set, in order
  int PresentCount = 0;
  Frame LastFrame;
  int OverlayCount = 0;
  Frame LastOverlay;
  bool OverlayShown = false;
  std::vector<std::string> Messages;
  std::string Caption;
  int DesktopBitsValue = 32;
  TPoint Mouse;
  bool CursorShown = true;
  bool ScreenSaver = true;
};

// The SDL window: a streaming RGB565 texture scaled by nearest neighbour, no vertical sync (the
// game paces itself).
class SdlGameWindow : public GameWindow {
public:
  SdlGameWindow();
  ~SdlGameWindow() override;
  SdlGameWindow(const SdlGameWindow&) = delete;
  SdlGameWindow& operator=(const SdlGameWindow&) = delete;

  HResult Create() override;
  void SetCaption(const std::string& caption) override;
  HResult SetMode(bool fullScreen, int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override;
  void PresentOverlay(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override;
  void ClearOverlay() override;
  void ShowMessage(const std::string& text) override;
  int DesktopBits() override;
  TPoint GetMousePos() override;
  void SetMousePos(TPoint position) override;
  void ShowCursor(bool show) override;
  bool ScreenSaverEnabled() override;
  void SetScreenSaverEnabled(bool enabled) override;

  // Draws the current picture again and reads it back as 0xAARRGGBB words, row by row, at the
  // renderer's output size.
  std::vector<uint32_t> ReadBack(int& width, int& height);
  // The window's position on the desktop (its client area's top-left corner).
  TPoint Position();

private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kestrel
