/*
 * Turns window events into focus, a held button and finally an answer. Handle takes the mouse and
 * closing events itself and passes keys to Key, which moves the focus or answers. The caller
 * redraws when Handle returns true and stops once Answer holds a value.
 */
#include "platform/MessageBoxDialog.h"

#include "platform/VirtualKeys.h"

namespace kestrel {

MessageBoxDialog::MessageBoxDialog(MessageBoxLayout layout, int cancel) : layout_(std::move(layout)), cancel_(cancel) {}

bool MessageBoxDialog::Handle(const ModalEvent& event) {
  // The first answer stands; later events change nothing.
  if (answer_) return false;
  switch (event.What) {
    case ModalEvent::Type::Key: return Key(event);
    case ModalEvent::Type::LeftDown: {
      const int button = layout_.ButtonAt(event.At);
      if (button < 0) return false;
      pressed_ = focused_ = button;
      return true;
    }
    case ModalEvent::Type::LeftUp: {
      if (pressed_ < 0) return false;
      // Releasing elsewhere gives no answer but still redraws the button as released.
      if (layout_.ButtonAt(event.At) == pressed_) answer_ = pressed_;
      pressed_ = -1;
      return true;
    }
    case ModalEvent::Type::Close:
    case ModalEvent::Type::Quit: answer_ = cancel_; return false;
  }
  return false;
}

bool MessageBoxDialog::Key(const ModalEvent& event) {
  switch (event.VirtualKey) {
    // Answers come from a key pressed for this box, not from one still held from the last box.
    case VK_RETURN:
      if (!event.Repeat) answer_ = focused_;
      return false;
    case VK_ESCAPE:
      if (!event.Repeat) answer_ = cancel_;
      return false;
    case VK_TAB: return MoveFocus(event.Shift ? -1 : 1);
    case VK_LEFT:
    case VK_UP: return MoveFocus(-1);
    case VK_RIGHT:
    case VK_DOWN: return MoveFocus(1);
    default: return false;
  }
}

bool MessageBoxDialog::MoveFocus(int step) {
  const int count = static_cast<int>(layout_.Buttons.size());
  // This also keeps the remainder below from dividing by zero.
  if (count < 2) return false;
  // Adding count keeps the result from going negative: from button 0 of 2, step -1 gives -1, then
  // 1.
  focused_ = ((focused_ + step) % count + count) % count;
  return true;
}

}  // namespace kestrel
