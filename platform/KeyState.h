#pragma once
// The keyboard and mouse buttons as the game polls them from any thread, by virtual-key code.
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/VirtualKeys.h"

namespace kestrel {

// Written by the event pump on the main thread, read by the input poll on its timer thread.
// Tests script it by calling SetKey themselves.
class KeyState {
public:
  KeyState();

  // Records a key going down or up. The side keys (left and right Shift, Ctrl, Alt) also drive the
  // shared code of their pair, which is down while either side is.
  void SetKey(int virtualKey, bool down);
  // Lets go of every key (the window lost the keyboard, so no key-up will come).
  void ReleaseAll();

  bool IsDown(int virtualKey) const;
  // Whether the key went down since the last call that asked about it; the question clears it.
  bool PressedSinceLastRead(int virtualKey);

private:
  static constexpr uint8_t kDown = 1;
  static constexpr uint8_t kPressed = 2;

  void Store(int virtualKey, bool down);
  void UpdatePair(int shared, int left, int right);

  std::array<std::atomic<uint8_t>, kVirtualKeyCount> keys_;
};

}  // namespace kestrel
