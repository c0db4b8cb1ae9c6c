#pragma once
// What a message box does with its window's events: which button has the focus, which one the
// mouse holds down, and the answer. Plain code, fed with ModalEvents.
#include <optional>

#include "platform/MessageBoxLayout.h"
#include "platform/ModalWindow.h"

namespace kestrel {

class MessageBoxDialog {
public:
  // The focus starts on the first button; cancel is the button that Escape, the close box and a
  // quit request answer.
  MessageBoxDialog(MessageBoxLayout layout, int cancel);

  // Answers whether the picture changed.
  bool Handle(const ModalEvent& event);

  const MessageBoxLayout& Layout() const { return layout_; }
  int Focused() const { return focused_; }
  int Pressed() const { return pressed_; }
  // The index of the button chosen, once there is one.
  std::optional<int> Answer() const { return answer_; }

private:
  bool Key(const ModalEvent& event);
  bool MoveFocus(int step);

  MessageBoxLayout layout_;
  int cancel_;
  int focused_ = 0;
  int pressed_ = -1;
  std::optional<int> answer_;
};

}  // namespace kestrel
