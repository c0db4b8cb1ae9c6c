/*
 * Keeps the state of one SDL joystick up to date from events, so that position queries need no SDL
 * call. OpenFirst takes a snapshot of the device and HandleEvent then applies changes whose
 * instance id matches. Close and OpenFirst run again when that device goes away, which lets
 * another one take over. Queries answer only for id 0 and only while attached_ is set.
 */
#include "platform/Joystick.h"

#include <SDL.h>

namespace kestrel {

namespace {
// Shifts the signed range to start at 0: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
uint32_t AxisValue(int16_t value) { return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768); }
}  // namespace

SdlJoystick::SdlJoystick() {
  initialized_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  if (!initialized_) return;
  SDL_JoystickEventState(SDL_ENABLE);
  OpenFirst();
}

SdlJoystick::~SdlJoystick() {
  Close();
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlJoystick::OpenFirst() {
  const int count = SDL_NumJoysticks();
  devices_ = count > 0 ? count : 0;
  // The count is refreshed even when a joystick is already open, but that joystick is kept.
  if (joystick_ || count <= 0) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(0);
  if (!joystick) return;
  joystick_ = joystick;
  instance_ = SDL_JoystickInstanceID(joystick);
  // Events report changes only, so buttons already held have to be read here. The mask has room
  // for 32.
  uint32_t buttons = 0;
  const int buttonCount = SDL_JoystickNumButtons(joystick);
  for (int i = 0; i < buttonCount && i < 32; ++i) {
    if (SDL_JoystickGetButton(joystick, i)) buttons |= 1u << i;
  }
  x_ = SDL_JoystickNumAxes(joystick) > 0 ? AxisValue(SDL_JoystickGetAxis(joystick, 0)) : 32767;
  y_ = SDL_JoystickNumAxes(joystick) > 1 ? AxisValue(SDL_JoystickGetAxis(joystick, 1)) : 32767;
  buttons_ = buttons;
  // Set last, so a thread that sees it finds the axes and buttons already filled in.
  attached_ = true;
}

void SdlJoystick::Close() {
  // Cleared first so that queries fail from here on; the old axis and button values remain but are
  // no longer reported.
  attached_ = false;
  if (joystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  joystick_ = nullptr;
  instance_ = -1;
}

int SdlJoystick::DeviceCount() { return devices_; }

bool SdlJoystick::GetCaps(int id, JoystickCaps& caps) {
  if (id != 0 || !attached_) return false;
  caps = JoystickCaps{};
  return true;
}

bool SdlJoystick::GetPosition(int id, JoystickPosition& position) {
  if (id != 0 || !attached_) return false;
  position.X = x_;
  position.Y = y_;
  position.Buttons = buttons_;
  return true;
}

void SdlJoystick::HandleEvent(const SDL_Event& event) {
  if (!initialized_) return;
  switch (event.type) {
    case SDL_JOYDEVICEADDED:
      OpenFirst();
      break;
    case SDL_JOYDEVICEREMOVED:
      // For a removal, which holds an instance id, the same kind of number as instance_.
      if (event.jdevice.which == instance_) {
        Close();
        OpenFirst();
      } else {
        devices_ = SDL_NumJoysticks();
      }
      break;
    case SDL_JOYAXISMOTION:
      if (event.jaxis.which != instance_) break;
      if (event.jaxis.axis == 0) x_ = AxisValue(event.jaxis.value);
      if (event.jaxis.axis == 1) y_ = AxisValue(event.jaxis.value);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (event.jbutton.which != instance_ || event.jbutton.button >= 32) break;
      if (event.jbutton.state == SDL_PRESSED) {
        // Atomic bit updates leave the other buttons alone: button 3 sets or clears only the value
        // 8.
        buttons_.fetch_or(1u << event.jbutton.button);
      } else {
        buttons_.fetch_and(~(1u << event.jbutton.button));
      }
      break;
    default:
      break;
  }
}

bool FakeJoystick::GetCaps(int id, JoystickCaps& caps) {
  if (id >= Devices) return false;
  caps = Caps;
  return true;
}

bool FakeJoystick::GetPosition(int id, JoystickPosition& position) {
  if (id >= Devices || !Answers) return false;
  // The lock keeps X, Y and Buttons from one Set call together.
  std::lock_guard lock(mutex_);
  position = position_;
  return true;
}

void FakeJoystick::Set(uint32_t x, uint32_t y, uint32_t buttons) {
  std::lock_guard lock(mutex_);
  position_ = JoystickPosition{x, y, buttons};
}

}  // namespace kestrel
