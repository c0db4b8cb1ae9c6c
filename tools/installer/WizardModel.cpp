/*
 * Keeps the state of the wizard's window and derives from it both the picture and the item under
 * the pointer. The active flag decides whether an item can be hit, the visible flag whether it is
 * painted, and MouseMove links the two by showing the active item under the pointer. Changes to
 * the picture set Dirty, which tells the window to show it again.
 */
#include "tools/installer/WizardModel.h"

namespace kestrel {

namespace {

bool IsLink(uint16_t id) { return id == ItemMakersLink || id == ItemGameLink || id == ItemForumLink; }

}  // namespace

int WizardModel::Width() const {
  const WizardItem* first = skin_.Find(ItemPage1);
  return first ? first->bitmap.Width() : 0;
}

int WizardModel::Height() const {
  const WizardItem* first = skin_.Find(ItemPage1);
  return first ? first->bitmap.Height() : 0;
}

SkinImage WizardModel::Compose() const {
  SkinImage picture(Width(), Height());
  const WizardItem& page = skin_.items[skin_.currentPage];
  CopyPixels(picture, 0, 0, page.bitmap.Picture(), 0, 0, page.bitmap.Width(), page.bitmap.Height());
  for (size_t i = 0; i < skin_.items.size(); ++i) {
    const WizardItem& item = skin_.items[i];
    // The page is already painted as the background; painting it again in this loop would cover
    // the highlights that come before it in the archive.
    if (i == skin_.currentPage || !item.visible) continue;
    CopyPixels(picture, item.x, item.y, item.bitmap.Picture(), 0, 0, item.bitmap.Width(), item.bitmap.Height());
  }
  if (PageState == PageInstalling) {
    // The step doubles as an item id, because the bar images have the ids 0 to 20: step 7 finds
    // the image for 35 percent.
    if (const WizardItem* bar = skin_.Find(static_cast<uint16_t>(ProgressStep))) {
      CopyPixels(picture, kProgressBarAt.X, kProgressBarAt.Y, bar->bitmap.Picture(), 0, 0, bar->bitmap.Width(),
                 bar->bitmap.Height());
    }
  }
  return picture;
}

uint16_t WizardModel::ItemAt(TPoint point) const {
  for (const WizardItem& item : skin_.items) {
    if (item.active && item.Contains(point)) return item.id;
  }
  return kNoWizardItem;
}

void WizardModel::MouseMove(TPoint point) {
  const uint16_t id = ItemAt(point);
  if (id == Hovered) return;
  Hovered = id;
  // Whatever was hovered before lets go first, also when the pointer went straight from one item
  // to another.
  for (WizardItem& item : skin_.items) {
    // Inactive items keep their visible flag, so code that deactivates a highlighted item must
    // hide it as well.
    if (item.active) item.visible = false;
  }
  Cursor = SkinCursor::Arrow;
  if (id != kNoWizardItem) {
    if (!(id == ItemClose && PageState == PageInstalling)) SetVisible(id, true);
    if (IsLink(id)) Cursor = SkinCursor::Hand;
  }
  Dirty = true;
}

void WizardModel::SetPage(uint16_t id) {
  for (size_t i = 0; i < skin_.items.size(); ++i) {
    if (skin_.items[i].id == id) skin_.currentPage = i;
  }
  Dirty = true;
}

uint16_t WizardModel::Page() const { return skin_.items[skin_.currentPage].id; }

// Leaves Dirty alone, since this flag by itself changes nothing that is painted.
void WizardModel::SetActive(uint16_t id, bool active) {
  if (WizardItem* item = skin_.Find(id)) item->active = active;
}

void WizardModel::SetVisible(uint16_t id, bool visible) {
  if (WizardItem* item = skin_.Find(id)) item->visible = visible;
  Dirty = true;
}

bool WizardModel::Active(uint16_t id) const {
  const WizardItem* item = skin_.Find(id);
  return item && item->active;
}

bool WizardModel::Visible(uint16_t id) const {
  const WizardItem* item = skin_.Find(id);
  return item && item->visible;
}

void WizardModel::ShowInstallFolder(TextRenderer& renderer, const TRect& rect, bool restore) {
  WizardItem* page = skin_.Find(ItemPage3);
  if (!page) return;
  // Text drawn earlier stays in the working copy, so a new path needs the clean page first.
  if (restore) page->bitmap.Restore();
  page->bitmap.DrawText(renderer, rect, InstallFolder);
  Dirty = true;
}

void WizardModel::SetProgressStep(int step) {
  ProgressStep = step;
  // Steps 0 to 4 give item 27, step 7 gives 28 and step 19 gives 30. Step 20 would give 31, the
  // final page, so it is kept out and the last installing page stays.
  if (step < 20) SetPage(static_cast<uint16_t>(ItemPage41 + step / 5));
  Dirty = true;
}

}  // namespace kestrel
