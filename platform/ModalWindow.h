#pragma once
// Windows that hold their caller until they are answered: the message boxes. The caller opens one,
// shows its picture and takes its events one at a time. Meanwhile the program's other windows get
// no keyboard or mouse input, and whatever else happens to them waits until the window closes.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/SkinImage.h"

namespace kestrel {

struct ModalEvent {
  enum class Type {
    Key,       // a key went down
    LeftDown,  // the left mouse button, in window pixels
    LeftUp,
    Close,     // the window's close box
    Quit,      // the program is asked to end (SIGTERM, SIGINT)
  };
  Type What = Type::Close;
  int VirtualKey = 0;
  bool Shift = false;
  bool Repeat = false;  // made by the keyboard's auto-repeat
  TPoint At;

  static ModalEvent Of(Type what) {
    ModalEvent event;
    event.What = what;
    return event;
  }
  static ModalEvent KeyDown(int virtualKey, bool shift = false, bool repeat = false) {
    ModalEvent event = Of(Type::Key);
    event.VirtualKey = virtualKey;
    event.Shift = shift;
    event.Repeat = repeat;
    return event;
  }
  static ModalEvent Button(Type what, TPoint at) {
    ModalEvent event = Of(what);
    event.At = at;
    return event;
  }
};

struct ScreenSize {
  int Width = 0;
  int Height = 0;
};

class ModalWindow {
public:
  virtual ~ModalWindow() = default;
  // Shows the picture (the window's size) and keeps it for repainting.
  virtual void Show(const SkinImage& picture) = 0;
  // Blocks until the next event for this window.
  virtual ModalEvent WaitEvent() = 0;
};

class ModalWindowSystem {
public:
  virtual ~ModalWindowSystem() = default;
  // The usable size of the screen; nothing when there is no display a person could look at.
  virtual std::optional<ScreenSize> Screen() = 0;
  // A window with this caption as its title, centred on the screen; nullptr when none can be opened.
  virtual std::unique_ptr<ModalWindow> Open(const std::string& caption, int width, int height) = 0;
};

// What SIGTERM and SIGINT do to a program while its boxes are shown.
enum class OnTerminate {
  // The program's event loop hears them as a quit request. A box up at that moment closes as
  // Escape closes it, and the request waits in the queue for the loop.
  QuitTheLoop,
  // They end the program at once, as they end any program: for a program without an event loop,
  // whose questions must not be answered by a kill.
  EndProgram,
};

// SDL windows with their title bar. Events of other SDL windows that come while a box waits are
// put back into SDL's queue, in their order, when the box closes; their keyboard and mouse events
// are dropped. So is a quit request, after the box it closed.
class SdlModalWindowSystem final : public ModalWindowSystem {
public:
  // EndProgram keeps SDL from catching the signals, and so holds only for a program in which
  // nothing else starts SDL.
  explicit SdlModalWindowSystem(OnTerminate onTerminate);
  ~SdlModalWindowSystem() override;
  SdlModalWindowSystem(const SdlModalWindowSystem&) = delete;
  SdlModalWindowSystem& operator=(const SdlModalWindowSystem&) = delete;

  // Nothing without a display, and with SDL's dummy and offscreen drivers, which nobody sees.
  std::optional<ScreenSize> Screen() override;
  // Opens windows with any driver, the dummy one too.
  std::unique_ptr<ModalWindow> Open(const std::string& caption, int width, int height) override;

  // The SDL id of a window of this system (for tests).
  static uint32_t WindowId(const ModalWindow& window);

private:
  bool Start();

  bool started_ = false;
  bool failed_ = false;
};

// Windows that a test scripts: each WaitEvent hands out the next event of Events, whichever window
// waits. A wait with no event left raises Exception.
class ScriptedModalWindowSystem final : public ModalWindowSystem {
public:
  struct Window {
    std::string Caption;
    int Width = 0;
    int Height = 0;
    bool Open = true;
    std::vector<SkinImage> Pictures;  // every picture shown, in order
  };

  std::optional<ScreenSize> Screen() override { return ScreenOf; }
  std::unique_ptr<ModalWindow> Open(const std::string& caption, int width, int height) override;

  std::optional<ScreenSize> ScreenOf = ScreenSize{1024, 768};
  bool Fails = false;
  std::deque<ModalEvent> Events;
  std::vector<std::shared_ptr<Window>> Windows;
};

}  // namespace kestrel
