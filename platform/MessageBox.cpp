/*
 * Shows modal boxes and falls back to stderr when one cannot be shown. WindowMessageBox lays out
 * the text, opens a window and feeds its events to a MessageBoxDialog until that holds an answer.
 * SdlMessageBox wraps it: it creates the renderer and the box on first use, and checks the calling
 * thread before touching either.
 */
#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/EventLoop.h"
#include "platform/Exception.h"
#include "platform/MessageBoxDialog.h"

namespace kestrel {

namespace {

void ToStderr(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", ValidUtf8(caption).c_str(), ValidUtf8(NormalizeLineBreaks(text)).c_str());
}

}  // namespace

std::string NormalizeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "\r\n" counts as one break because the "\n" after a "\r" is skipped: "a\r\n\rb" becomes
    // "a\n\nb".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- WindowMessageBox

WindowMessageBox::WindowMessageBox(ModalWindowSystem& windows, TextRenderer& renderer, MessageBoxLabels labels)
    : windows_(windows), renderer_(renderer), labels_(std::move(labels)) {}

void WindowMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon) {
  Run(text, caption, {labels_.Ok}, 0);
}

bool WindowMessageBox::AskYesNo(const std::string& text, const std::string& caption, MessageIcon) {
  // Yes is index 0 and No is index 1, which is also passed as cancel, so a box that cannot open
  // answers false.
  return Run(text, caption, {labels_.Yes, labels_.No}, 1) == 0;
}

int WindowMessageBox::Run(const std::string& text, const std::string& caption, const std::vector<std::string>& labels,
                          int cancel) {
  const auto screen = windows_.Screen();
  if (!screen) {
    ToStderr(text, caption);
    return cancel;
  }
  std::vector<std::string> buttons;
  // Labels are made valid UTF-8 before layout, which steps through text by lead bytes and measures
  // what will be drawn.
  for (const std::string& label : labels) buttons.push_back(ValidUtf8(label));
  MessageBoxDialog dialog(
      LayOutMessageBox(renderer_, ValidUtf8(NormalizeLineBreaks(text)), buttons, screen->Width, screen->Height), cancel);
  const MessageBoxLayout& layout = dialog.Layout();
  const std::unique_ptr<ModalWindow> window = windows_.Open(ValidUtf8(caption), layout.Width, layout.Height);
  if (!window) {
    ToStderr(text, caption);
    return cancel;
  }
  window->Show(DrawMessageBox(renderer_, layout, dialog.Focused(), dialog.Pressed()));
  while (!dialog.Answer()) {
    // Blocks for each event and redraws only when the dialog reports a changed picture.
    if (dialog.Handle(window->WaitEvent())) window->Show(DrawMessageBox(renderer_, layout, dialog.Focused(), dialog.Pressed()));
  }
  return *dialog.Answer();
}

// ---- SdlMessageBox

SdlMessageBox::SdlMessageBox(MessageBoxLabels labels, OnTerminate onTerminate)
    : labels_(std::move(labels)), windowThread_(std::this_thread::get_id()), windows_(onTerminate) {}

// Members go in reverse order of declaration, so box_ is destroyed before the renderer and window
// system it refers to.
SdlMessageBox::~SdlMessageBox() = default;

MessageBox* SdlMessageBox::Box() {
  // A failure is remembered in noFont_, so later boxes go to stderr without trying the font again.
  // The fields have no lock; both callers check for the window's thread first.
  if (!box_ && !noFont_) {
    try {
      renderer_ = std::make_unique<FreeTypeTextRenderer>();
      box_ = std::make_unique<WindowMessageBox>(windows_, *renderer_, labels_);
    } catch (const Exception&) {
      noFont_ = true;
    }
  }
  return box_.get();
}

void SdlMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
  if (std::this_thread::get_id() != windowThread_) {
    if (loop_) {
      // The strings are captured by copy because the asking thread returns before the loop runs
      // this. On the loop's thread Show checks the thread again.
      loop_->Post([this, text, caption, icon] { Show(text, caption, icon); });
    } else {
      ToStderr(text, caption);
    }
    return;
  }
  try {
    if (MessageBox* box = Box()) return box->Show(text, caption, icon);
  } catch (const Exception&) {
    // a font that cannot be drawn
  }
  ToStderr(text, caption);
}

bool SdlMessageBox::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  // A question from another thread is not posted even when there is a loop, since its caller needs
  // the answer now.
  if (std::this_thread::get_id() == windowThread_) {
    try {
      if (MessageBox* box = Box()) return box->AskYesNo(text, caption, icon);
    } catch (const Exception&) {
    }
  }
  ToStderr(text, caption);
  return false;
}

}  // namespace kestrel
