/*
 * Keeps two bits per virtual-key code in atomics: held, and pressed but not yet asked about.
 * SetKey writes them through Store, then refreshes the shared code of a side pair. Readers on
 * other threads take no lock.
 */
#include "platform/KeyState.h"

namespace kestrel {

namespace {
bool Valid(int virtualKey) { return virtualKey > 0 && virtualKey < kVirtualKeyCount; }
}  // namespace

KeyState::KeyState() {
  for (auto& key : keys_) key.store(0, std::memory_order_relaxed);
}

void KeyState::Store(int virtualKey, bool down) {
  if (!Valid(virtualKey)) return;
  auto& key = keys_[static_cast<size_t>(virtualKey)];
  if (down) {
    const uint8_t old = key.fetch_or(kDown, std::memory_order_acq_rel);
    // Only the change from up to down marks a press, so key-downs repeated while the key is held
    // add none.
    if (!(old & kDown)) key.fetch_or(kPressed, std::memory_order_acq_rel);
  } else {
    key.fetch_and(static_cast<uint8_t>(~kDown), std::memory_order_acq_rel);
  }
}

void KeyState::UpdatePair(int shared, int left, int right) {
  // With both Shifts held, releasing one leaves VK_SHIFT down.
  Store(shared, IsDown(left) || IsDown(right));
}

void KeyState::SetKey(int virtualKey, bool down) {
  Store(virtualKey, down);
  switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: UpdatePair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: UpdatePair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); break;
    case VK_LMENU:
    case VK_RMENU: UpdatePair(VK_MENU, VK_LMENU, VK_RMENU); break;
    default: break;
  }
}

void KeyState::ReleaseAll() {
  // A press not yet asked about survives this and is still reported.
  for (auto& key : keys_) key.fetch_and(static_cast<uint8_t>(~kDown), std::memory_order_acq_rel);
}

bool KeyState::IsDown(int virtualKey) const {
  return Valid(virtualKey) && (keys_[static_cast<size_t>(virtualKey)].load(std::memory_order_acquire) & kDown);
}

bool KeyState::PressedSinceLastRead(int virtualKey) {
  if (!Valid(virtualKey)) return false;
  // Reading and clearing are one atomic step, so two callers cannot both get the same press.
  return keys_[static_cast<size_t>(virtualKey)].fetch_and(static_cast<uint8_t>(~kPressed), std::memory_order_acq_rel) &
         kPressed;
}

}  // namespace kestrel
