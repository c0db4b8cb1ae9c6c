#pragma once
// The small windows built on the window base: the party's gold and the one-line help text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "scenes/GameWindows.h"

namespace kestrel {

// The party's gold and the currency term, shown once the window has finished opening.
class TLcfGoldWindow : public TLcfWindow {
public:
  // gold answers the party's gold.
  TLcfGoldWindow(TSceneServices& services, std::function<int32_t()> gold);

  void Refresh() override;
  void Update() override;

private:
  std::function<int32_t()> gold_;
};

// One line of text; spaces of single-byte text are drawn as half-width gaps.
class TLcfHelpWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  // Redraws only when the text changes.
  void SetText(std::string_view text);
  void Refresh() override;
  void Hide() override;

  std::string Text;
};

// Every space byte at a single-byte position becomes HalfSpace; double-byte characters are left
// whole, and a lead byte that ends the text counts as a single-byte character.
std::string HalfSpaced(std::string_view text, const CodePage& codePage);

}  // namespace kestrel
