/*
 * Runs modal boxes in SDL windows of their own, on the same event queue as the rest of the
 * program. The window system starts SDL's video on first need, reports the room a box may take and
 * opens the windows. While a box waits, it translates its own events, drops keyboard and pointer
 * input aimed elsewhere, and holds the remaining events back; its destructor returns those to the
 * queue, so the program's loop handles them once the box has gone.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ModalWindow.h"
#include "platform/SdlPicture.h"
#include "platform/VirtualKeys.h"

namespace kestrel {

namespace {

// Room a window manager's frame takes around a window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

// Picks the input that Keep drops. Clicks and keys made elsewhere while a box is open would
// otherwise take effect, late, when it closes.
bool IsKeyboardOrPointer(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_DOLLARGESTURE:
    case SDL_DOLLARRECORD:
    case SDL_MULTIGESTURE:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return true;
    default: return false;
  }
}

bool IsKeyboard(Uint32 type) {
  return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTEDITING || type == SDL_TEXTEDITING_EXT ||
         type == SDL_TEXTINPUT;
}

// The window an event is for; 0 for events of no window.
Uint32 WindowOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTEDITING_EXT: return event.editExt.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return event.drop.windowID;
    // Finger and gesture events end here as well, although they are input; Keep recognises them by
    // type instead.
    default: return 0;
  }
}

// Frees what an event that is dropped owns.
void Discard(SDL_Event& event) {
  // SDL hands these strings to whoever takes the event from the queue. Events that are kept hold
  // on to theirs for their later reader.
  if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file) SDL_free(event.drop.file);
  if (event.type == SDL_TEXTEDITING_EXT && event.editExt.text) SDL_free(event.editExt.text);
}

// Owns the SDL window for the length of one box and restores the cursor's earlier visibility at
// the end. kept_ holds held-back events in order of arrival.
class SdlModalWindow final : public ModalWindow {
public:
  explicit SdlModalWindow(SDL_Window* window)
      : window_(window), id_(SDL_GetWindowID(window)), cursorShown_(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) {
    SDL_ShowCursor(SDL_ENABLE);  // the game may have hidden it
    TakeFocus();
  }

  ~SdlModalWindow() override {
    // Destroyed first, so that events caused by the closing are in the queue for the sorting
    // below; id_ is a plain number and still identifies them.
    SDL_DestroyWindow(window_);
    if (!cursorShown_) SDL_ShowCursor(SDL_DISABLE);
    // What came after the answer is sorted as while waiting; then everything kept goes back, in order.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Keep(event);
    // Starts only when the queue is empty; adding events back inside the loop above would make it
    // fetch them again without end.
    for (SDL_Event& kept : kept_) SDL_PeepEvents(&kept, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  SdlModalWindow(const SdlModalWindow&) = delete;
  SdlModalWindow& operator=(const SdlModalWindow&) = delete;

  void Show(const SkinImage& picture) override {
    picture_ = picture;
    Repaint();
  }

  // Returns only for an event that means something to the box. Pointer moves, other mouse buttons,
  // repaints and events kept for the program all lead back to waiting.
  ModalEvent WaitEvent() override {
    for (;;) {
      SDL_Event event;
      if (!SDL_WaitEvent(&event)) return ModalEvent::Of(ModalEvent::Type::Close);  // no queue to wait on: as the close box
      if (event.type == SDL_QUIT) {
        kept_.push_back(event);  // for the program's loop, once the box has closed
        return ModalEvent::Of(ModalEvent::Type::Quit);
      }
      const Uint32 window = WindowOf(event);
      // Keys reach the window that has the keyboard; with none, they can only be meant for the box.
      if (window == id_ || (window == 0 && IsKeyboard(event.type))) {
        if (const auto mine = Translate(event)) return *mine;
        continue;
      }
      Keep(event);
    }
  }

  Uint32 Id() const { return id_; }

private:
  void Keep(SDL_Event& event) {
    // The box's own leftovers go too, since their window will no longer exist when the program
    // reads the queue.
    if (WindowOf(event) == id_ || IsKeyboardOrPointer(event.type)) {
      Discard(event);
    } else {
      kept_.push_back(event);
    }
  }

  std::optional<ModalEvent> Translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN: {
        return ModalEvent::KeyDown(VirtualKeyFromSdl(event.key.keysym.scancode, event.key.keysym.sym),
                                   (event.key.keysym.mod & KMOD_SHIFT) != 0, event.key.repeat != 0);
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
        return ModalEvent::Button(event.type == SDL_MOUSEBUTTONDOWN ? ModalEvent::Type::LeftDown : ModalEvent::Type::LeftUp,
                                  TPoint{event.button.x, event.button.y});
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE: return ModalEvent::Of(ModalEvent::Type::Close);
          // The constructor's request can come before the window is really on screen, so focus is
          // asked for again here.
          case SDL_WINDOWEVENT_SHOWN: TakeFocus(); break;
          case SDL_WINDOWEVENT_EXPOSED: Repaint(); break;
          default: break;
        }
        return std::nullopt;
      default: return std::nullopt;
    }
  }

  void TakeFocus() {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }

  void Repaint() { ShowPictureInWindow(window_, picture_); }

  SDL_Window* window_;
  Uint32 id_;
  bool cursorShown_;
  SkinImage picture_;
  std::vector<SDL_Event> kept_;
};

}  // namespace

SdlModalWindowSystem::SdlModalWindowSystem(OnTerminate onTerminate) {
  // SDL reads this hint while starting its events, so it must be set before Start. Without it, SDL
  // turns SIGINT and SIGTERM into quit events; with it, they keep their usual effect.
  if (onTerminate == OnTerminate::EndProgram) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

SdlModalWindowSystem::~SdlModalWindowSystem() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Tries once and remembers the outcome: after a failure, later calls return false without asking
// SDL again.
bool SdlModalWindowSystem::Start() {
  if (!started_ && !failed_) {
    // A box that closes as the program's last window asks nobody to quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    failed_ = !started_;
  }
  return started_;
}

std::optional<ScreenSize> SdlModalWindowSystem::Screen() {
  if (!Start()) return std::nullopt;
  const char* driver = SDL_GetCurrentVideoDriver();
  // These drivers show nothing to a user, so they count as having no screen.
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return std::nullopt;
  SDL_Rect area;
  // The usable area leaves out panels and docks; the full display bounds serve when it is
  // unavailable or empty.
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
    if (SDL_GetDisplayBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return std::nullopt;
  }
  // A usable area of 1920x1032 leaves 1904x984 for the box itself. The lower limit of 1 keeps a
  // tiny display from giving zero or a negative size.
  return ScreenSize{std::max(area.w - kFrameWidth, 1), std::max(area.h - kFrameHeight, 1)};
}

std::unique_ptr<ModalWindow> SdlModalWindowSystem::Open(const std::string& caption, int width, int height) {
  if (!Start()) return nullptr;
  // Read when the window is created and reset straight after, so that windows opened later are not
  // marked as dialogs.
  SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
  SDL_Window* window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(width, 1), std::max(height, 1), SDL_WINDOW_SHOWN);
  SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
  if (!window) return nullptr;
  return std::make_unique<SdlModalWindow>(window);
}

uint32_t SdlModalWindowSystem::WindowId(const ModalWindow& window) {
  // The cast is unchecked, so the window must be one that Open returned.
  return static_cast<const SdlModalWindow&>(window).Id();
}

}  // namespace kestrel
