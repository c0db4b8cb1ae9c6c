#pragma once
// The update's progress window as a model: the skin's "updater.bmp" with a progress bar, the phase's
// texts and the cancel button. It composes its picture in memory from the shared progress.
#include <string>

#include "platform/SkinWindow.h"
#include "tools/launcher/LauncherSkin.h"
#include "tools/launcher/UpdateProgress.h"

namespace kestrel {

struct UpdatePress {
  bool AskCancel = false;  // on the highlighted cancel button
  bool Drag = false;
};

class UpdateWindowModel {
public:
  // Texts: "Arial" 15, weight 400, light grey on dark grey.
  static const TextStyle kTextStyle;

  // Draws "Initialisation en cours..." into its copy of the background.
  UpdateWindowModel(const LauncherSkin& skin, const UpdateProgress& progress, TextRenderer& text,
                    std::string displayVersion);

  int Width() const { return background_.Width; }
  int Height() const { return background_.Height; }

  // The background as it is, the progress bar, the cancel highlight; then the background is
  // restored and the phase's texts drawn into it, to show from the next picture on.
  SkinImage Compose();

  // The cancel highlight follows the pointer over the cancel button, which is inactive while
  // installing. Answers whether it changed.
  bool MouseMove(TPoint point);
  UpdatePress LeftDown(TPoint point) const;
  bool Draggable(TPoint point) const { return !LeftDown(point).AskCancel; }

  bool CancelHighlight() const { return cancelHighlight_; }
  void ClearCancelHighlight() { cancelHighlight_ = false; }

  // Columns of the progress bar filled at this percent: percent x span / 100 rounded up, the span
  // being the widths of the bar's body and end piece; within 0 and the span.
  int FilledColumns(float percent) const;

private:
  bool CancelActive() const;
  bool OnCancel(TPoint point) const;
  void DrawTexts();

  const LauncherSkin& skin_;
  const UpdateProgress& progress_;
  TextRenderer& text_;
  std::string displayVersion_;
  SkinImage background_;
  bool cancelHighlight_ = false;
};

}  // namespace kestrel
