/*
 * Drives an EventLoop from SDL's event queue, turning window, key and mouse events into calls on
 * the events interface and updates of the key state, and passing other types to the joystick.
 * ProcessMessages drains the queue and then runs the timers; WaitMessage first blocks until an
 * event or the next timer is due. Both send each event through Handle, where a handler registered
 * for the event's window goes before the normal treatment.
 */
#include <SDL.h>

#include <algorithm>

#include "platform/EventLoop.h"
#include "platform/Joystick.h"

namespace kestrel {

SdlEventLoop::SdlEventLoop(Clock& clock, KeyState* keys, SdlJoystick* joystick)
    : EventLoop(clock), keys_(keys), joystick_(joystick) {
  // SDL counts subsystem starts, so this one start is matched by one quit in the destructor, and
  // other users of the events subsystem are not cut off.
  initialized_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (initialized_) wakeEvent_ = SDL_RegisterEvents(1);
}

SdlEventLoop::~SdlEventLoop() {
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlEventLoop::WakeUp() {
  // SDL_RegisterEvents returns this value, all bits set, when it has no event type left to give.
  if (!initialized_ || wakeEvent_ == static_cast<uint32_t>(-1)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);  // thread-safe; it only makes a blocked WaitMessage return
}

void SdlEventLoop::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (!active && keys_) keys_->ReleaseAll();  // key-ups for keys let go elsewhere never reach us
  Dispatch([&] {
    if (events_) events_->ActiveChanged(active);
  });
}

void SdlEventLoop::RouteWindowEvents(uint32_t windowId, std::function<void(const void*)> handler) {
  routes_[windowId] = std::move(handler);
}

void SdlEventLoop::StopRoutingWindowEvents(uint32_t windowId) { routes_.erase(windowId); }

namespace {

// The window an event belongs to, for the events that a routed window takes; 0 for others.
uint32_t RoutedWindowId(const SDL_Event& event) {
  // Keyboard events are absent here, so keys take the normal path even while a routed window has
  // the focus.
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    default: return 0;
  }
}

}  // namespace

void SdlEventLoop::Handle(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  if (const uint32_t windowId = RoutedWindowId(event); windowId != 0 && !routes_.empty()) {
    if (const auto route = routes_.find(windowId); route != routes_.end()) {
      const auto handler = route->second;  // the handler may stop the routing
      Dispatch([&] { handler(&event); });
      return;
    }
  }
  switch (event.type) {
    case SDL_QUIT:
      DeliverClose();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: DeliverClose(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetActive(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetActive(false); break;
        case SDL_WINDOWEVENT_EXPOSED:
          Dispatch([this] {
            if (events_) events_->Paint();
          });
          break;
        default: break;
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int key = VirtualKeyFromSdl(event.key.keysym.scancode, event.key.keysym.sym);
      const bool down = event.type == SDL_KEYDOWN;
      // Recorded before the dispatch below, so the key state already holds the key when KeyDown
      // runs.
      if (keys_ && key) keys_->SetKey(key, down);
      if (!down || !key) return;
      KeyEvent keyEvent;
      keyEvent.VirtualKey = key;
      keyEvent.Alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      keyEvent.Shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      keyEvent.Ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
      keyEvent.Repeat = event.key.repeat != 0;
      Dispatch([&] {
        if (events_) events_->KeyDown(keyEvent);
      });
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // Buttons change the key state and raise no event; extra buttons leave key at 0 and are
      // ignored.
      int key = 0;
      if (event.button.button == SDL_BUTTON_LEFT) key = VK_LBUTTON;
      if (event.button.button == SDL_BUTTON_RIGHT) key = VK_RBUTTON;
      if (event.button.button == SDL_BUTTON_MIDDLE) key = VK_MBUTTON;
      if (keys_ && key) keys_->SetKey(key, down);
      return;
    }
    case SDL_MOUSEMOTION:
      Dispatch([this] {
        if (events_) events_->MouseMove();
      });
      return;
    default:
      if (joystick_) joystick_->HandleEvent(event);
      return;
  }
}

void SdlEventLoop::ProcessMessages() {
  if (!initialized_) {
    RunTimers();
    return;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(&event);
  RunTimers();
}

void SdlEventLoop::WaitMessage() {
  if (initialized_) {
    // A negative value means no timer is pending, so the wait has no limit. Otherwise it is capped
    // at 1 << 30 ms, about 12 days, to fit SDL's int; waking early merely leads to a new
    // calculation on the next call.
    const int64_t untilTimer = timers_.MsUntilNextTimer();
    SDL_Event event;
    const int got = untilTimer < 0 ? SDL_WaitEvent(&event)
                                   : SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(untilTimer, 1 << 30)));
    if (got) Handle(&event);
  }
  ProcessMessages();
}

}  // namespace kestrel
