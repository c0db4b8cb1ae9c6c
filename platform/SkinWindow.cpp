/*
 * Opens borderless SDL windows that show one in-memory picture, and turns SDL's window and mouse
 * events into SkinWindowEvents calls. Open creates the SDL window and wraps it in an object that
 * registers with the event loop under the window's id; its events then arrive in Handle. Left
 * presses take two routes: plain ones come as button events, dragging ones pass through HitTest,
 * which leaves their point in pressAt_ for the hit-test event. The fake system opens no real
 * window and shares a record of the calls with its caller.
 */
#include "platform/SkinWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/EventLoop.h"
#include "platform/SdlPicture.h"

namespace kestrel {

namespace {

// SDL and the loop's callbacks hold this object's address, so it must stay in one place until the
// destructor has undone both registrations.
class SdlSkinWindow final : public SkinWindow {
public:
  SdlSkinWindow(SdlEventLoop& loop, SDL_Window* window, SkinWindowEvents& events, bool onTopAtFirst)
      : loop_(loop), window_(window), events_(events), id_(SDL_GetWindowID(window)) {
    SDL_SetWindowHitTest(window_, &SdlSkinWindow::HitTest, this);
    loop_.RouteWindowEvents(id_, [this](const void* event) { Handle(*static_cast<const SDL_Event*>(event)); });
    if (onTopAtFirst) {
      // Killed from its own first tick, so it runs once. The zeroed id tells the destructor that
      // no timer is left to kill.
      onTopTimer_ = loop_.SetTimer(100, [this] {
        loop_.KillTimer(onTopTimer_);
        onTopTimer_ = 0;
        SDL_RaiseWindow(window_);
        SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
      });
    }
  }

  ~SdlSkinWindow() override {
    // The timer and the event route go first, since both callbacks reach window_ through this
    // object.
    if (onTopTimer_) loop_.KillTimer(onTopTimer_);
    loop_.StopRoutingWindowEvents(id_);
    SDL_DestroyWindow(window_);
    for (SDL_Cursor* cursor : cursors_) {
      if (cursor) SDL_FreeCursor(cursor);
    }
  }

  void Show(const SkinImage& picture) override {
    picture_ = picture;
    Repaint();
  }

  void SetCursor(SkinCursor cursor) override {
    const int index = cursor == SkinCursor::Hand ? 1 : 0;
    // Each cursor is made on first use and kept until the window goes. If SDL cannot make it, the
    // current cursor stays and the next call tries again.
    if (!cursors_[index]) {
      cursors_[index] = SDL_CreateSystemCursor(index ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (cursors_[index]) SDL_SetCursor(cursors_[index]);
  }

  void Beep() override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Under a video driver other than X11 the call does nothing. The flush sends the bell at once
    // instead of leaving it in Xlib's output buffer.
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
      XBell(info.info.x11.display, 0);
      XFlush(info.info.x11.display);
    }
  }

  TPoint Position() const {
    TPoint at;
    SDL_GetWindowPosition(window_, &at.X, &at.Y);
    return at;
  }

private:
  static SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* point, void* data) {
    auto* self = static_cast<SdlSkinWindow*>(data);
    // Kept before the events are asked, because SDL's hit-test event carries no coordinates and
    // Handle needs the point for LeftDown.
    self->pressAt_ = TPoint{point->x, point->y};
    try {
      return self->events_.Draggable(self->pressAt_) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
    } catch (...) {
      return SDL_HITTEST_NORMAL;  // nothing crosses SDL's callback
    }
  }

  void Repaint() { ShowPictureInWindow(window_, picture_); }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED: Repaint(); break;
          case SDL_WINDOWEVENT_CLOSE: events_.CloseRequested(); break;
          // A press that SDL turned into a drag reaches us only as this.
          case SDL_WINDOWEVENT_HIT_TEST: events_.LeftDown(pressAt_); break;
          default: break;
        }
        return;
      case SDL_MOUSEMOTION: events_.MouseMove(TPoint{event.motion.x, event.motion.y}); return;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) events_.LeftDown(TPoint{event.button.x, event.button.y});
        return;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) events_.LeftUp(TPoint{event.button.x, event.button.y});
        return;
      default: return;
    }
  }

  SdlEventLoop& loop_;
  SDL_Window* window_;
  SkinWindowEvents& events_;
  uint32_t id_;
  int onTopTimer_ = 0;
  SkinImage picture_;
  TPoint pressAt_;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
};

}  // namespace

SdlSkinWindowSystem::SdlSkinWindowSystem(SdlEventLoop& loop) : loop_(loop) {}

// SDL counts the starts of a subsystem, so this gives back just the one taken in Open. Windows
// should be closed before, as shutting video down destroys those still open.
SdlSkinWindowSystem::~SdlSkinWindowSystem() {
  if (videoInitialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<SkinWindow> SdlSkinWindowSystem::Open(const SkinWindowOptions& options, SkinWindowEvents& events) {
  // Video starts with the first window. After a failure the flag stays false, so a later Open
  // tries again.
  if (!videoInitialized_) {
    // Closing the last window is the window's own business (its events decide), no quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    videoInitialized_ = true;
  }
  Uint32 flags = SDL_WINDOW_BORDERLESS;
  if (options.OnTopAtFirst) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  SDL_Window* window = SDL_CreateWindow(options.Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(options.Width, 1), std::max(options.Height, 1), flags);
  if (!window) return nullptr;
  return std::make_unique<SdlSkinWindow>(loop_, window, events, options.OnTopAtFirst);
}

TPoint SdlSkinWindowSystem::Position(const SkinWindow& window) {
  // The cast is unchecked: the window must come from this system's Open, not from the fake one.
  return static_cast<const SdlSkinWindow&>(window).Position();
}

// ---- fake

namespace {

class FakeSkinWindow final : public SkinWindow {
public:
  explicit FakeSkinWindow(std::shared_ptr<FakeSkinWindowSystem::Window> state) : state_(std::move(state)) {}
  ~FakeSkinWindow() override { state_->Open = false; }

  void Show(const SkinImage& picture) override {
    state_->Picture = picture;
    ++state_->ShowCount;
  }
  void SetCursor(SkinCursor cursor) override { state_->Cursor = cursor; }
  void Beep() override { ++state_->Beeps; }

private:
  std::shared_ptr<FakeSkinWindowSystem::Window> state_;
};

}  // namespace

std::unique_ptr<SkinWindow> FakeSkinWindowSystem::Open(const SkinWindowOptions& options, SkinWindowEvents& events) {
  if (Fails) return nullptr;
  auto state = std::make_shared<Window>();
  state->Options = options;
  state->Events = &events;
  // The list and the window share the record, so it can still be read after the window is
  // destroyed, with Open then false.
  Windows.push_back(state);
  return std::make_unique<FakeSkinWindow>(state);
}

}  // namespace kestrel
