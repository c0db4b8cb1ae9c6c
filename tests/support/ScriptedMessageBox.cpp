/*
 * Records each box in the order it was raised and answers questions from the front of a queue the
 * test fills.
 */
#include "tests/support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

namespace kestrel::test {

void ScriptedMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
  Shown.push_back({text, caption, icon});
}

bool ScriptedMessageBox::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  Shown.push_back({text, caption, icon});
  if (Answers.empty()) {
    // ADD_FAILURE is not fatal, so the code that asked still gets an answer and runs on.
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

std::ostream& operator<<(std::ostream& out, const ScriptedMessageBox::Box& box) {
  return out << "{\"" << box.Text << "\", \"" << box.Caption << "\", " << static_cast<int>(box.Icon) << "}";
}

}  // namespace kestrel::test
