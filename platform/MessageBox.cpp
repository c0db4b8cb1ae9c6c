#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace kestrel {

namespace {

Uint32 IconFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Warning:
    case MessageIcon::Question: return SDL_MESSAGEBOX_WARNING;
    case MessageIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::None: break;
  }
  return 0;
}

void ToStderr(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

std::string NormalizeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void SdlMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
  const std::string body = NormalizeLineBreaks(text);
  if (SDL_ShowSimpleMessageBox(IconFlags(icon), caption.c_str(), body.c_str(), nullptr) != 0) ToStderr(body, caption);
}

bool SdlMessageBox::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  const std::string body = NormalizeLineBreaks(text);
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData data{};
  data.flags = IconFlags(icon);
  data.title = caption.c_str();
  data.message = body.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int chosen = 0;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    ToStderr(body, caption);
    return false;
  }
  return chosen == 1;
}

}  // namespace kestrel
