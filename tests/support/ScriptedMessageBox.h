#pragma once
// A message box whose questions a test answers from a script; it records every box.
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace kestrel::test {

class ScriptedMessageBox : public MessageBox {
public:
  struct Box {
    std::string Text;
    std::string Caption;
    MessageIcon Icon;
    bool operator==(const Box&) const = default;
  };
  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  // A question the script has no answer for fails the test and is answered No.
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;

  std::deque<bool> Answers;
  std::vector<Box> Shown;
};

std::ostream& operator<<(std::ostream& out, const ScriptedMessageBox::Box& box);

}  // namespace kestrel::test
