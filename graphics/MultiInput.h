#pragma once
// The input reader: keyboard, joystick and mouse buttons polled every 10 ms on a timer thread into 25
// logical buttons, latched once per frame by the main thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Exception.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"

namespace kestrel {

enum TInputButton : uint8_t {
  ibDown = 0,
  ibLeft = 1,
  ibRight = 2,
  ibUp = 3,
  ibDecision = 4,
  ibCancel = 5,
  ibMouseLeft = 6,
  ibMouseRight = 7,
  ibShift = 8,
  ibCtrl = 9,
  ibNum0 = 10,
  ibNum9 = 19,
  ibPlus = 20,
  ibMinus = 21,
  ibMultiply = 22,
  ibDivide = 23,
  ibPeriod = 24,
};

constexpr int kInputButtonCount = 25;
constexpr int kKeySlots = 8;

constexpr uint32_t ButtonBit(int button) { return 1u << button; }

class EOutOfResources : public Exception {
public:
  using Exception::Exception;
};

class TMultiInput {
public:
  // Starts polling at once; raises EOutOfResources "Timer could not be found." without a timer.
  TMultiInput(Clock& clock, KeyState& keys, Joystick& joystick, EventLoop& application);
  ~TMultiInput();
  TMultiInput(const TMultiInput&) = delete;
  TMultiInput& operator=(const TMultiInput&) = delete;

  void ClearKeyMap();
  void SetDefaultKeys();
  void CalibrateJoystick();
  // One poll (the timer thread's tick).
  void Poll();
  // The per-frame latch (main thread).
  void Update();
  // Two latches: drops what was pressed so far.
  void Flush();
  // A key by virtual-key code, as it is now (keys without a button, such as F10 in test play).
  bool IsKeyDown(int virtualKey) const { return keys_.IsDown(virtualKey); }

  std::atomic<int32_t> JoystickId = 0;
  int32_t RepeatInterval = 4;
  // Virtual-key codes per button, 0 for an empty slot. Set before the poll runs.
  int32_t KeyMap[kInputButtonCount][kKeySlots] = {};

  // Shared with the poll thread: it writes Live and only ORs into Pending.
  std::atomic<uint32_t> Live = 0;
  std::atomic<uint32_t> Pending = 0;

  // Latched once per frame; only the main thread writes them.
  uint32_t Held = 0;
  uint32_t Trigger = 0;
  uint32_t Repeat = 0;
  int32_t Dir4 = 0;

  std::atomic<int32_t> XLow = 0, XHigh = 0, YLow = 0, YHigh = 0;
  uint8_t RepeatButton = 0;
  int32_t RepeatCount = 0;
  uint8_t LastAxis = 0;
  std::atomic<bool> NoJoystick = true;

private:
  KeyState& keys_;
  Joystick& joystick_;
  EventLoop& application_;
  std::unique_ptr<PeriodicTimer> timer_;
};

}  // namespace kestrel
