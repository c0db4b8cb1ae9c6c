#pragma once
// The wizard's window as a model: the skin items with their visible and active flags, the page
// state, the hovered item and the progress step. It composes the window's picture in memory; the
// window only shows it.
#include <cstdint>
#include <string>

#include "platform/SkinWindow.h"
#include "tools/installer/InstallerSkin.h"

namespace kestrel {

enum WizardPageState : int { PageWelcome = 0, PageInformation = 1, PageFolder = 2, PageInstalling = 3 };

// Where the install folder is written on the folder page: when the page is entered, and after a
// folder was chosen in the browser.
constexpr TRect kFolderTextRect{38, 313, 333, 330};
constexpr TRect kBrowsedFolderTextRect{38, 313, 330, 330};

class WizardModel {
public:
  explicit WizardModel(InstallerSkin skin) : skin_(std::move(skin)) {}

  // The window's size: that of the first page.
  int Width() const;
  int Height() const;

  // The current page at 0, 0; every visible item but the page at its place; while installing (and
  // on the final page) the progress bar image of the progress step.
  SkinImage Compose() const;

  // The first active item whose rectangle holds the point (edges included), or kNoWizardItem.
  uint16_t ItemAt(TPoint point) const;
  // A new hovered item: none takes the highlight from every active item and gives the arrow; an
  // item is highlighted (but not the close button while installing) and a link gives the hand.
  void MouseMove(TPoint point);
  bool Draggable(TPoint point) const { return ItemAt(point) == kNoWizardItem; }

  void SetPage(uint16_t id);
  uint16_t Page() const;
  void SetActive(uint16_t id, bool active);
  void SetVisible(uint16_t id, bool visible);
  bool Active(uint16_t id) const;
  bool Visible(uint16_t id) const;
  // Restores the folder page from its untouched copy, then writes the install folder into rect.
  void ShowInstallFolder(TextRenderer& renderer, const TRect& rect, bool restore);
  // Moves the bar; the installing page shown follows the step (a new one every 5 steps, below 20).
  void SetProgressStep(int step);

  InstallerSkin& Skin() { return skin_; }
  const InstallerSkin& Skin() const { return skin_; }

  int PageState = PageWelcome;
  uint16_t Hovered = kNoWizardItem;
  std::string InstallFolder;
  int ProgressStep = 0;
  SkinCursor Cursor = SkinCursor::Arrow;
  // Set by every change of the picture or the cursor; the window clears it when it shows them.
  bool Dirty = true;

private:
  InstallerSkin skin_;
};

}  // namespace kestrel
