#pragma once
// Modal message boxes. Texts may break lines with "\r", "\n" or "\r\n".
#include <string>
#include <vector>

namespace kestrel {

enum class MessageIcon { None, Error, Warning, Information, Question };

class MessageBox {
public:
  virtual ~MessageBox() = default;
  // One OK button.
  virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // Yes and No buttons; answers whether Yes was chosen.
  virtual bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// SDL message boxes; without a display the text goes to stderr (and a question is answered No).
class SdlMessageBox : public MessageBox {
public:
  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

// Records every box it was asked to show; questions get Answer.
class RecordingMessageBox : public MessageBox {
public:
  struct Entry {
    std::string Text;
    std::string Caption;
    MessageIcon Icon;
    bool Question;
  };

  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override {
    Shown.push_back({text, caption, icon, false});
  }
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override {
    Shown.push_back({text, caption, icon, true});
    return Answer;
  }

  std::vector<Entry> Shown;
  bool Answer = true;
};

// Line breaks as the platform shows them: lone "\r" becomes "\n".
std::string NormalizeLineBreaks(const std::string& text);

}  // namespace kestrel
