#pragma once
// The skinned windows of the tools: borderless, the size of their background bitmap, centred on the
// screen, showing a picture composed in memory (SkinImage). The window logic lives in plain models
// above this layer; a window only shows their picture and hands them the mouse.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/SkinImage.h"

namespace kestrel {

class SdlEventLoop;

enum class SkinCursor { Arrow, Hand };

// What a skinned window hears. Runs on the window thread. Points are in window pixels.
class SkinWindowEvents {
public:
  virtual ~SkinWindowEvents() = default;
  virtual void MouseMove(TPoint) {}
  // A left press. Also told for a press that drags the window.
  virtual void LeftDown(TPoint) {}
  virtual void LeftUp(TPoint) {}
  // Whether a left press at this point drags the window; asked as the press comes.
  virtual bool Draggable(TPoint) const { return false; }
  // The window manager asks the window to close.
  virtual void CloseRequested() {}
};

struct SkinWindowOptions {
  std::string Caption;
  int Width = 0;
  int Height = 0;
  // Above every other window for its first 100 ms, then raised, focused and ordinary.
  bool OnTopAtFirst = false;
};

// An open window; destroying it closes the window.
class SkinWindow {
public:
  virtual ~SkinWindow() = default;
  // Shows the picture (the window's size) and keeps it for repainting.
  virtual void Show(const SkinImage& picture) = 0;
  virtual void SetCursor(SkinCursor cursor) = 0;
  // The display's bell, where there is one.
  virtual void Beep() = 0;
};

class SkinWindowSystem {
public:
  virtual ~SkinWindowSystem() = default;
  // Nullptr when no window can be opened. The events object must outlive the window.
  virtual std::unique_ptr<SkinWindow> Open(const SkinWindowOptions& options, SkinWindowEvents& events) = 0;
};

// SDL2 windows: dragged through SDL's hit test wherever the events say Draggable, the system's
// arrow and hand cursors, the X display's bell. Their events come through the SDL event loop.
class SdlSkinWindowSystem final : public SkinWindowSystem {
public:
  explicit SdlSkinWindowSystem(SdlEventLoop& loop);
  ~SdlSkinWindowSystem() override;
  SdlSkinWindowSystem(const SdlSkinWindowSystem&) = delete;
  SdlSkinWindowSystem& operator=(const SdlSkinWindowSystem&) = delete;

  std::unique_ptr<SkinWindow> Open(const SkinWindowOptions& options, SkinWindowEvents& events) override;
  // The top-left corner of a window of this system on the desktop (for screenshots).
  static TPoint Position(const SkinWindow& window);

private:
  SdlEventLoop& loop_;
  bool videoInitialized_ = false;
};

// Windows that only record what they were asked; tests drive their events directly.
class FakeSkinWindowSystem final : public SkinWindowSystem {
public:
  struct Window {
    SkinWindowOptions Options;
    SkinWindowEvents* Events = nullptr;
    bool Open = true;
    SkinImage Picture;  // the last one shown
    int ShowCount = 0;
    SkinCursor Cursor = SkinCursor::Arrow;
    int Beeps = 0;
  };

  std::unique_ptr<SkinWindow> Open(const SkinWindowOptions& options, SkinWindowEvents& events) override;

  // Every window opened, in order, closed ones included.
  std::vector<std::shared_ptr<Window>> Windows;
  bool Fails = false;
};

}  // namespace kestrel
