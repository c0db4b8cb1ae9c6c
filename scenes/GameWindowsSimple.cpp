#include "scenes/GameWindowsSimple.h"

#include <cstdio>

namespace kestrel {

// ---- gold

TLcfGoldWindow::TLcfGoldWindow(TSceneServices& services, std::function<int32_t()> gold)
    : TLcfWindow(services), gold_(std::move(gold)) {}

void TLcfGoldWindow::Refresh() {
  TLcfWindow::Refresh();
  if (!IsOpen()) return;
  const std::string& currency = DataBase().LcfVocabulary.Term95;
  const int64_t right = int64_t{Width} - 6 * static_cast<int64_t>(currency.size());
  char amount[16];
  std::snprintf(amount, sizeof amount, "%6d", gold_ ? gold_() : 0);
  DrawText(static_cast<int32_t>(right - 44), 8, true, kNormalColor, amount);
  DrawText(static_cast<int32_t>(right - 8), 8, true, kSystemColor, currency);
}

void TLcfGoldWindow::Update() {
  const bool wasOpen = IsOpen();
  TLcfWindow::Update();
  if (IsOpen() != wasOpen) Refresh();
}

// ---- help

std::string HalfSpaced(std::string_view text, const CodePage& codePage) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (codePage.IsLeadByte(static_cast<uint8_t>(out[i])) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == ' ') {
      out[i] = HalfSpace;
    }
  }
  return out;
}

void TLcfHelpWindow::SetText(std::string_view text) {
  std::string halfSpaced = HalfSpaced(text, services_.Game.GameCodePage);
  if (halfSpaced == Text) return;
  Text = std::move(halfSpaced);
  Refresh();
}

void TLcfHelpWindow::Refresh() {
  TLcfWindow::Refresh();
  DrawText(8, 8, true, kNormalColor, Text);
}

void TLcfHelpWindow::Hide() {
  Text.clear();
  TLcfWindow::Hide();
}

}  // namespace kestrel
