#include "graphics/MultiInput.h"

#include <bit>
#include <bitset>
#include <limits>
#include <system_error>

#include "platform/VirtualKeys.h"

namespace kestrel {

namespace {

constexpr const char* kNoTimer = "Timer could not be found.";

// The keys as one poll sees them: down, and pressed since the last poll even if up again (the
// event pump may handle a key-down and its key-up between two polls). Each key's press is taken
// once per poll, however many buttons share the key.
class PolledKeys {
public:
  explicit PolledKeys(KeyState& keys) : keys_(keys) {}

  bool Down(int32_t key) const { return keys_.IsDown(key); }
  bool Pressed(int32_t key) {
    if (key <= 0 || key >= kVirtualKeyCount) return false;
    const auto index = static_cast<size_t>(key);
    if (!taken_[index]) {
      taken_[index] = true;
      pressed_[index] = keys_.PressedSinceLastRead(key);
    }
    return pressed_[index];
  }

private:
  KeyState& keys_;
  std::bitset<kVirtualKeyCount> taken_;
  std::bitset<kVirtualKeyCount> pressed_;
};

// Buttons read from their key whatever the key map and Alt.
constexpr struct {
  TInputButton button;
  int32_t key;
} kDirectButtons[] = {{ibMouseLeft, VK_LBUTTON}, {ibMouseRight, VK_RBUTTON}, {ibShift, VK_SHIFT}, {ibCtrl, VK_CONTROL}};

}  // namespace

TMultiInput::TMultiInput(Clock& clock, KeyState& keys, Joystick& joystick, EventLoop& application)
    : keys_(keys), joystick_(joystick), application_(application) {
  SetDefaultKeys();
  CalibrateJoystick();
  timer_ = clock.CreateTimer();
  if (!timer_) throw EOutOfResources(kNoTimer);
  try {
    timer_->Start(10, [this] { Poll(); });
  } catch (const std::system_error&) {
    throw EOutOfResources(kNoTimer);
  }
}

TMultiInput::~TMultiInput() {
  if (timer_) timer_->Stop();
}

void TMultiInput::ClearKeyMap() {
  for (auto& slots : KeyMap) {
    for (auto& key : slots) key = 0;
  }
}

void TMultiInput::SetDefaultKeys() {
  ClearKeyMap();
  auto set = [this](int button, std::initializer_list<int32_t> keys) {
    int slot = 0;
    for (int32_t key : keys) KeyMap[button][slot++] = key;
  };
  set(ibDown, {VK_DOWN, VK_NUMPAD0 + 2, 'J'});
  set(ibLeft, {VK_LEFT, VK_NUMPAD0 + 4, 'H'});
  set(ibRight, {VK_RIGHT, VK_NUMPAD0 + 6, 'L'});
  set(ibUp, {VK_UP, VK_NUMPAD0 + 8, 'K'});
  set(ibDecision, {VK_SPACE, VK_RETURN, 0, 'Z'});
  set(ibCancel, {VK_ESCAPE, VK_NUMPAD0, VK_INSERT, 'X', 'C', 'V', 'B', 'N'});
  for (int digit = 0; digit <= 9; ++digit) set(ibNum0 + digit, {VK_NUMPAD0 + digit, VK_0 + digit});
  set(ibPlus, {VK_ADD});
  set(ibMinus, {VK_SUBTRACT});
  set(ibMultiply, {VK_MULTIPLY});
  set(ibDivide, {VK_DIVIDE});
  set(ibPeriod, {VK_DECIMAL});
}

void TMultiInput::CalibrateJoystick() {
  bool found = false;
  JoystickCaps caps;
  if (joystick_.DeviceCount() > 0 && joystick_.GetCaps(JoystickId, caps)) {
    auto bounds = [](uint32_t min, uint32_t max, std::atomic<int32_t>& low, std::atomic<int32_t>& high) {
      const int64_t centre = (static_cast<int64_t>(max) + min) >> 1;
      const int64_t half = ((static_cast<int64_t>(max) - min) >> 1) * 25 / 100;
      low = static_cast<int32_t>(centre - half);
      high = static_cast<int32_t>(centre + half);
    };
    bounds(caps.XMin, caps.XMax, XLow, XHigh);
    bounds(caps.YMin, caps.YMax, YLow, YHigh);
    JoystickPosition position;
    found = joystick_.GetPosition(JoystickId, position);
  }
  NoJoystick = !found;
}

void TMultiInput::Poll() {
  PolledKeys keys(keys_);
  // Presses made while the application is inactive, and mapped keys pressed with Alt held, are
  // taken and dropped.
  const auto dropMappedPresses = [&] {
    for (const auto& slots : KeyMap) {
      for (int32_t key : slots) keys.Pressed(key);
    }
  };
  if (!application_.Active()) {
    dropMappedPresses();
    for (const auto& direct : kDirectButtons) keys.Pressed(direct.key);
    // Only the shared words; the next latch on the main thread empties the latched sets.
    Live = 0;
    Pending = 0;
    return;
  }
  const uint32_t old = Live;
  uint32_t live = 0;
  uint32_t pressed = 0;
  // The press first: a key-down the pump records in between is then seen down and counted once.
  const auto read = [&](int button, int32_t key) {
    if (keys.Pressed(key)) pressed |= ButtonBit(button);
    if (keys.Down(key)) live |= ButtonBit(button);
  };
  JoystickPosition position;
  if (!NoJoystick && joystick_.GetPosition(JoystickId, position)) {
    const int64_t x = position.X, y = position.Y;
    if (x < XLow) live |= ButtonBit(ibLeft);
    if (x > XHigh) live |= ButtonBit(ibRight);
    if (y < YLow) live |= ButtonBit(ibUp);
    if (y > YHigh) live |= ButtonBit(ibDown);
    if (position.Buttons & 0b101) live |= ButtonBit(ibDecision);
    if (position.Buttons & 0b10) live |= ButtonBit(ibCancel);
    if (position.Buttons & 0b111000) live |= ButtonBit(ibShift);
  }
  if (keys.Down(VK_MENU)) {
    dropMappedPresses();
  } else {
    for (int button = 0; button < kInputButtonCount; ++button) {
      for (int slot = 0; slot < kKeySlots; ++slot) {
        const int32_t key = KeyMap[button][slot];
        if (key != 0) read(button, key);
      }
    }
  }
  for (const auto& direct : kDirectButtons) read(direct.button, direct.key);
  Live = live;
  // New presses: buttons that went down, and those whose key went down and up again since the last
  // poll.
  Pending.fetch_or((live & ~old) | (pressed & ~live));
}

void TMultiInput::Update() {
  Held = Live;
  // One atomic step, so a press the poll records meanwhile is either taken now or left for next frame.
  Trigger = Pending.exchange(0);

  if (Trigger != 0) {
    RepeatCount = 1;
    RepeatButton = static_cast<uint8_t>(31 - std::countl_zero(Trigger));
  }
  Repeat = 0;
  if (RepeatCount > 0 && (Held & ButtonBit(RepeatButton))) {
    const bool repeats = RepeatInterval > 0 && RepeatCount >= 6 * RepeatInterval && RepeatCount % RepeatInterval == 0;
    if (RepeatCount == 1 || repeats) Repeat = ButtonBit(RepeatButton);
    if (RepeatCount < std::numeric_limits<int32_t>::max()) ++RepeatCount;
  }

  int dx = 0, dy = 0;
  if (Held & ButtonBit(ibDown)) ++dy;
  if (Held & ButtonBit(ibUp)) --dy;
  if (Held & ButtonBit(ibLeft)) --dx;
  if (Held & ButtonBit(ibRight)) ++dx;
  if (dx != 0 && dy != 0) {
    if (LastAxis == 0) {
      dy = 0;
    } else {
      dx = 0;
    }
  } else if (dx != 0) {
    LastAxis = 1;
  } else if (dy != 0) {
    LastAxis = 0;
  }
  if (dy > 0) {
    Dir4 = 2;
  } else if (dx < 0) {
    Dir4 = 4;
  } else if (dx > 0) {
    Dir4 = 6;
  } else if (dy < 0) {
    Dir4 = 8;
  } else {
    Dir4 = 0;
  }
}

void TMultiInput::Flush() {
  Update();
  Update();
}

}  // namespace kestrel
