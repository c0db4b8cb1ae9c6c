/*
 * Composes the update window's picture in memory and answers pointer questions about its cancel
 * button. Compose copies background_, lays the bar and the highlight over the copy, then resets
 * background_ to the skin's picture and draws the current texts there, so the texts run one
 * picture behind the bar. MouseMove keeps cancelHighlight_, which Compose and LeftDown read: a
 * press asks to cancel only after a move has lit the button.
 */
#include "tools/launcher/UpdateWindowModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrel {

const TextStyle UpdateWindowModel::kTextStyle{"Arial", 15, 400, 0x333333, 0xE7E7E7};

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string PercentText(float percent) { return Format("%.2f", percent) + "%"; }

}  // namespace

UpdateWindowModel::UpdateWindowModel(const LauncherSkin& skin, const UpdateProgress& progress, TextRenderer& text,
                                     std::string displayVersion)
    : skin_(skin), progress_(progress), text_(text), displayVersion_(std::move(displayVersion)),
      background_(skin.updaterCopy) {
  text_.DrawText(background_, Rect(15, 10, 215, 35), "Initialisation en cours...", kTextStyle);
}

// A missing piece counts as width 0. With a span of 200, 33.3 percent gives 66.6, rounded up to 67
// columns, so the smallest progress above 0 already fills one.
int UpdateWindowModel::FilledColumns(float percent) const {
  const SkinItem* body = SkinItemById(skin_, SkinUpdateBar);
  const SkinItem* end = SkinItemById(skin_, SkinUpdateBarEnd);
  const int span = (body ? body->width : 0) + (end ? end->width : 0);
  const double clamped = std::clamp(static_cast<double>(percent), 0.0, 100.0);
  return std::clamp(static_cast<int>(std::ceil(clamped * span / 100.0)), 0, span);
}

SkinImage UpdateWindowModel::Compose() {
  SkinImage picture = background_;
  const SkinItem* body = SkinItemById(skin_, SkinUpdateBar);
  const SkinItem* end = SkinItemById(skin_, SkinUpdateBarEnd);
  if (body && end) {
    const int span = body->width + end->width;
    const int filled = FilledColumns(progress_.Percent);
    if (filled <= end->width) {
      // The end piece's rightmost columns alone.
      CopyPixels(picture, end->x, end->y, end->bitmap, end->width - filled, 0, filled, end->height);
    } else {
      // The end piece slides right with the fill and the body follows behind it. With a body of
      // 190 and an end of 10, 60 filled columns put the end piece at end->x + 50 and copy 50 body
      // columns. The minimum stops it at end->x + 190: at 195 filled, 5 of its columns are copied.
      CopyPixels(picture, end->x + filled - end->width, end->y, end->bitmap, 0, 0, std::min(end->width, span - filled),
                 end->height);
      CopyPixels(picture, body->x, body->y, body->bitmap, 0, 0, filled - end->width, body->height);
    }
  }
  if (const SkinItem* cancel = SkinItemById(skin_, SkinUpdaterCancel); cancel && cancelHighlight_ && CancelActive()) {
    CopyPixels(picture, cancel->x, cancel->y, cancel->bitmap, 0, 0, cancel->width, cancel->height);
  }
  // Starting again from the skin's picture keeps new figures from being drawn over the old ones.
  background_ = skin_.updaterCopy;
  DrawTexts();
  return picture;
}

void UpdateWindowModel::DrawTexts() {
  const float percent = progress_.Percent;
  switch (progress_.Phase) {
    case PhaseDownload:
      text_.DrawText(background_, Rect(350, 10, 450, 35), Format("%.1f Ko/s", progress_.Speed), kTextStyle);
      text_.DrawText(background_, Rect(360, 64, 460, 89), PercentText(percent), kTextStyle);
      text_.DrawText(background_, Rect(15, 10, 215, 35), "Téléchargement de la version: " + displayVersion_, kTextStyle);
      // Whole thousands, rounded down: 1,999 bytes show as 1 Ko.
      text_.DrawText(background_, Rect(15, 65, 265, 90),
                     "Avancement: " + std::to_string(progress_.BytesDone / 1000) + " Ko / " +
                         std::to_string(progress_.BytesTotal / 1000) + " Ko",
                     kTextStyle);
      break;
    case PhasePreparation:
      text_.DrawText(background_, Rect(15, 10, 215, 35), "Préparation de l'installation", kTextStyle);
      text_.DrawText(background_, Rect(360, 10, 460, 35), PercentText(percent), kTextStyle);
      break;
    default:
      text_.DrawText(background_, Rect(15, 10, 215, 35), "Installation en cours", kTextStyle);
      text_.DrawText(background_, Rect(360, 10, 460, 35), PercentText(percent), kTextStyle);
      break;
  }
}

bool UpdateWindowModel::CancelActive() const { return progress_.Phase != PhaseInstallation; }

bool UpdateWindowModel::OnCancel(TPoint point) const {
  const SkinItem* cancel = SkinItemById(skin_, SkinUpdaterCancel);
  // Both edges count: a button at x 10 with width 20 accepts 10 through 30.
  return cancel && point.X >= cancel->x && point.X <= cancel->x + cancel->width && point.Y >= cancel->y &&
         point.Y <= cancel->y + cancel->height;
}

bool UpdateWindowModel::MouseMove(TPoint point) {
  // A lit highlight can outlast the change to the installation phase until the pointer moves,
  // which is why Compose and LeftDown ask CancelActive again.
  const bool highlight = CancelActive() && OnCancel(point);
  if (highlight == cancelHighlight_) return false;
  cancelHighlight_ = highlight;
  return true;
}

UpdatePress UpdateWindowModel::LeftDown(TPoint point) const {
  const bool ask = cancelHighlight_ && CancelActive() && OnCancel(point);
  return {ask, !ask};
}

}  // namespace kestrel
