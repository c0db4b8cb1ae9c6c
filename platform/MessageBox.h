#pragma once
// Modal message boxes. Texts are UTF-8 and may break lines with "\r", "\n" or "\r\n".
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ModalWindow.h"
#include "platform/SkinImage.h"

namespace kestrel {

class EventLoop;

enum class MessageIcon { None, Error, Warning, Information, Question };

class MessageBox {
public:
  virtual ~MessageBox() = default;
  // One OK button.
  virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // Yes and No buttons; answers whether Yes was chosen.
  virtual bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// The buttons' labels, in the language of the program's own texts.
struct MessageBoxLabels {
  std::string Ok;
  std::string Yes;
  std::string No;
};

// Boxes of our own: the caption as the window's title, the text laid out and drawn by the renderer
// (MessageBoxLayout), the buttons in a row. Return answers the focused button, which is the first
// (OK, Yes) until Tab, Shift+Tab or an arrow key moves the focus; a key held down answers nothing
// more. Escape, the window's close box and a quit request answer OK or No. A click answers the
// button that was both pressed and released on. Bytes that are no UTF-8 are read as Windows-1252.
// The icon is not drawn. Without a display the text goes to stderr ("caption: text") and a question
// is answered No.
class WindowMessageBox : public MessageBox {
public:
  WindowMessageBox(ModalWindowSystem& windows, TextRenderer& renderer, MessageBoxLabels labels);

  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;

private:
  // The index of the button chosen; cancel without a display.
  int Run(const std::string& text, const std::string& caption, const std::vector<std::string>& labels, int cancel);

  ModalWindowSystem& windows_;
  TextRenderer& renderer_;
  MessageBoxLabels labels_;
};

// The programs' boxes: WindowMessageBox in SDL windows, drawn with FreeType. Boxes go on the thread
// that made this object. One asked for on another thread goes to stderr, unless a loop is given to
// show it: an OK box is then shown by the loop's thread, without holding the asking thread (which
// may be waited for by that very thread), and a question is answered No at once.
class SdlMessageBox : public MessageBox {
public:
  SdlMessageBox(MessageBoxLabels labels, OnTerminate onTerminate);
  ~SdlMessageBox() override;
  SdlMessageBox(const SdlMessageBox&) = delete;
  SdlMessageBox& operator=(const SdlMessageBox&) = delete;

  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;

  // The loop that shows the boxes asked for on other threads; it must outlive this object's use.
  void ShowOtherThreadsThrough(EventLoop* loop) { loop_ = loop; }

private:
  // Nullptr when no font can be drawn: the boxes then go to stderr.
  MessageBox* Box();

  MessageBoxLabels labels_;
  std::thread::id windowThread_;
  EventLoop* loop_ = nullptr;
  SdlModalWindowSystem windows_;
  std::unique_ptr<TextRenderer> renderer_;
  std::unique_ptr<WindowMessageBox> box_;
  bool noFont_ = false;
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
