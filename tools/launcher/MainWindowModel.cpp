/*
 * Keeps the main window's state as shown flags on the skin's items and draws its picture from
 * them. A mouse move finds the item under the pointer, returns all items to rest and then
 * highlights one button; a release acts on the button that the last move recorded. Busy blocks
 * both, and is set when a release starts the update. Changes are announced through Dirty, so the
 * window knows when to compose again.
 */
#include "tools/launcher/MainWindowModel.h"

namespace kestrel {

namespace {

// A button's hover: the normal bitmap hidden, the highlighted one shown, its info frame, its cursor.
struct Hover {
  int id;
  uint16_t hidden, shown;
  int frame;  // -1: none
  SkinCursor cursor;
};

// The id is that of the clickable item. For most buttons this is also the highlighted picture, but
// the update button is clickable through its resting picture and highlights another one.
constexpr Hover kHovers[] = {
    {SkinMakers, SkinMakersOff, SkinMakers, SkinFrameMakers, SkinCursor::Arrow},
    {SkinUninstall, SkinUninstallOff, SkinUninstall, SkinFrameUninstall, SkinCursor::Arrow},
    {SkinPlay, SkinPlayOff, SkinPlay, SkinFramePlay, SkinCursor::Arrow},
    {SkinManual, SkinManualOff, SkinManual, SkinFrameManual, SkinCursor::Arrow},
    {SkinUpdate, SkinUpdate, SkinUpdateActive, SkinFrameDefault, SkinCursor::Hand},
    {SkinWebSite, SkinWebSiteOff, SkinWebSite, SkinFrameWebSite, SkinCursor::Hand},
    {SkinQuit, SkinQuitOff, SkinQuit, -1, SkinCursor::Arrow},
};

}  // namespace

// No null check is needed for a skin from LoadSkinBitmaps, which refuses one without a background.
int MainWindowModel::Width() const { return SkinItemById(skin_, SkinBackground)->width; }
int MainWindowModel::Height() const { return SkinItemById(skin_, SkinBackground)->height; }

// A skin may lack any picture except the two backgrounds, so a missing item is passed over.
void MainWindowModel::SetShown(uint16_t id, bool shown) {
  if (SkinItem* item = SkinItemById(skin_, id)) item->shown = shown;
}

void MainWindowModel::ResetSkinItems() {
  for (SkinItem& item : skin_.items) {
    // Ids above 20 are the "_off" pictures, 21 to 26, which are the buttons at rest. SkinQuit is
    // 20 itself and so stays hidden until hovered.
    item.shown = (item.id == SkinUpdate && UpdateAvailable) || item.id > 20 || item.id == SkinFrameDefault;
  }
  Cursor = SkinCursor::Arrow;
  Dirty = true;
}

SkinImage MainWindowModel::Compose() const {
  // The background's shown flag is off after a reset, so it is drawn separately, and first,
  // because the others lie on top of it.
  const SkinItem& background = *SkinItemById(skin_, SkinBackground);
  SkinImage picture(background.width, background.height);
  CopyPixels(picture, background.x, background.y, background.bitmap, 0, 0, background.width, background.height);
  for (const SkinItem& item : skin_.items) {
    if (item.shown) CopyPixels(picture, item.x, item.y, item.bitmap, 0, 0, item.width, item.height);
  }
  return picture;
}

void MainWindowModel::MouseMove(TPoint point) {
  if (Busy) return;
  const int id = HitTestSkinItem(skin_, point);
  // Moving within one button changes nothing and causes no new picture.
  if (id == Hovered) return;
  Hovered = id;
  // From the resting state, so that a move from one button straight onto another leaves only the
  // new one highlighted.
  ResetSkinItems();
  // Hovered already holds the update button here, without a highlight; LeftUp repeats this
  // condition before it starts anything.
  if (id == SkinUpdate && (!UpdateAvailable || UpdateRunning)) return;
  for (const Hover& hover : kHovers) {
    if (hover.id != id) continue;
    SetShown(hover.hidden, false);
    SetShown(hover.shown, true);
    if (hover.frame >= 0) SetShown(static_cast<uint16_t>(hover.frame), true);
    Cursor = hover.cursor;
  }
}

MainPress MainWindowModel::LeftDown(TPoint point) const { return {Busy, Draggable(point)}; }

MainAction MainWindowModel::LeftUp(TPoint point) {
  if (Busy) return MainAction::None;
  switch (Hovered) {
    case SkinPlay: return MainAction::OpenGame;
    case SkinUninstall: return MainAction::OpenUninstall;
    case SkinManual: return MainAction::OpenManual;
    case SkinWebSite: return MainAction::OpenWebSite;
    case SkinQuit: return MainAction::Quit;
    case SkinUpdate:
      if (!UpdateAvailable || UpdateRunning) return MainAction::None;
      // Further moves and releases are ignored from here on. This class never clears Busy, so its
      // owner has to.
      Busy = true;
      Cursor = SkinCursor::Arrow;
      Dirty = true;
      return MainAction::StartUpdate;
    default:
      // Reached over no button and over SkinMakers, which has no action. Checking the point again
      // lets the hover catch up with moves that were ignored while busy.
      MouseMove(point);
      return MainAction::None;
  }
}

void MainWindowModel::OfferUpdate() {
  UpdateAvailable = true;
  ResetSkinItems();
}

}  // namespace kestrel
