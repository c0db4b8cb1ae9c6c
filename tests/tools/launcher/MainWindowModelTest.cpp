/*
 * Checks how skin members become placed items, and how the main window's model turns mouse moves,
 * presses and releases into shown items, a cursor and an action, all without a window. The model
 * works on the skin it is given and changes the shown flags in it, so the tests read the result
 * from the skin and keep it alive beside the model. ResetSkinItems establishes the resting state
 * before any mouse input, and Compose then paints what is shown. Most picture checks rely on each
 * member having a colour of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/BmpWriter.h"
#include "tests/support/TempDir.h"
#include "tests/tools/launcher/SkinFixtures.h"
#include "tools/launcher/MainWindowModel.h"

namespace kestrel {
namespace {

using test::SolidColour;
using test::SolidSkin;

// Reads the flags that the model sets in the skin. A set makes the comparison independent of the
// order of the items, which follows the archive.
std::set<int> ShownIds(const LauncherSkin& skin) {
  std::set<int> ids;
  for (const SkinItem& item : skin.items) {
    if (item.shown) ids.insert(item.id);
  }
  return ids;
}

// A point inside the item with that id.
TPoint Inside(const LauncherSkin& skin, uint16_t id) {
  // The lookup is dereferenced unchecked, so the id must belong to an item of the skin. Halving
  // the size gives the centre: for play, 58 + 75 and 121 + 14, that is (133, 135).
  const SkinItem& item = *SkinItemById(skin, id);
  return {item.x + item.width / 2, item.y + item.height / 2};
}

// Left of the buttons: the leftmost of them, the makers' button, starts at x 19.
constexpr TPoint kBackground{5, 110};

TEST(LauncherSkin, LoadsTheTableMembersAndLeavesOthersOut) {
  auto members = test::SolidSkinMembers();
  // Put in the middle so that leaving it out must also close the gap. There are 26 members now,
  // yet 25 items, and the background keeps index 8 as if the extra member had never been there.
  members.emplace(members.begin() + 3, "autre.bmp", test::EncodeBmp24(SkinImage(2, 2)));
  const LauncherSkin skin = LoadSkinBitmaps(members);
  ASSERT_EQ(skin.items.size(), 25u);
  const SkinItem& quit = *SkinItemById(skin, SkinQuit);
  EXPECT_EQ((std::vector{quit.x, quit.y, quit.width, quit.height}), (std::vector{541, 0, 59, 24}));
  EXPECT_TRUE(quit.clickable);
  EXPECT_EQ(skin.updaterCopy, SkinItemById(skin, SkinUpdater)->bitmap);
  // No item has the id 9, so the search reports that nothing was found instead of giving an index.
  EXPECT_EQ(FindSkinItem(skin, 9), kNoSkinItem);
  EXPECT_EQ(FindSkinItem(skin, SkinBackground), 8);  // "fond.bmp" after "desinstaller_off.bmp" in name order

  const auto without = [&](const std::string& name) {
    auto fewer = test::SolidSkinMembers();
    std::erase_if(fewer, [&](const auto& member) { return member.first == name; });
    return fewer;
  };
  // The background and the update window's picture are required, while a single info frame may be
  // absent. Each call starts from the full list, so exactly one member is missing at a time.
  EXPECT_THROW(LoadSkinBitmaps(without("fond.bmp")), ESkinError);
  EXPECT_THROW(LoadSkinBitmaps(without("updater.bmp")), ESkinError);
  EXPECT_NO_THROW(LoadSkinBitmaps(without("cadre-site.bmp")));
  auto broken = test::SolidSkinMembers();
  // 30 bytes end inside the headers of a BMP file, which take 54 bytes, so this picture cannot be
  // decoded. One unreadable known member is enough to reject the skin.
  broken[0].second.resize(30);
  EXPECT_THROW(LoadSkinBitmaps(broken), ESkinError);
}

TEST(LauncherSkin, OurSkinArchiveLaysOutEveryMember) {
  const auto archive = test::ReadFileBytes(KESTREL_LAUNCHER_SKIN);
  const LauncherSkin skin = LoadSkinBitmaps(std::span<const uint8_t>(archive));
  struct Row {
    uint16_t id;
    int x, y, width, height;
    bool clickable;
  };
  // In the archive's order: name order, so the default info frame comes before the others.
  const Row rows[] = {
      {SkinFrameDefault, 232, 26, 350, 250, false},  {SkinFrameUninstall, 232, 26, 350, 250, false},
      {SkinFramePlay, 232, 26, 350, 250, false},     {SkinFrameManual, 232, 26, 350, 250, false},
      {SkinFrameMakers, 232, 26, 350, 250, false},   {SkinFrameWebSite, 232, 26, 350, 250, false},
      {SkinUninstall, 58, 185, 150, 28, true},       {SkinUninstallOff, 58, 185, 150, 28, false},
      {SkinBackground, 0, 0, 600, 300, false},       {SkinPlay, 58, 121, 150, 28, true},
      {SkinPlayOff, 58, 121, 150, 28, false},        {SkinManual, 58, 153, 150, 28, true},
      {SkinManualOff, 58, 153, 150, 28, false},      {SkinUpdateActive, 26, 65, 190, 32, false},
      {SkinUpdate, 26, 65, 190, 32, true},           {SkinMakers, 19, 229, 180, 50, true},
      {SkinMakersOff, 19, 229, 180, 50, false},      {SkinQuit, 541, 0, 59, 24, true},
      {SkinQuitOff, 541, 0, 59, 24, false},          {SkinWebSite, 26, 26, 190, 32, true},
      {SkinWebSiteOff, 26, 26, 190, 32, false},      {SkinUpdateBar, 12, 34, 440, 20, false},
      {SkinUpdateBarEnd, 12, 34, 16, 20, false},     {SkinUpdaterCancel, 150, 86, 180, 26, false},
      {SkinUpdater, 0, 0, 480, 120, false},
  };
  ASSERT_EQ(skin.items.size(), std::size(rows));
  // Compared by position and not by id, since the order matters: the frames share one place, and a
  // later item is painted over an earlier one.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const SkinItem& item = skin.items[i];
    const Row& row = rows[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(item.id, row.id);
    EXPECT_EQ((std::vector{item.x, item.y, item.width, item.height}), (std::vector{row.x, row.y, row.width, row.height}));
    EXPECT_EQ(item.clickable, row.clickable);
    EXPECT_EQ(item.bitmap.Width, item.width);
  }
  // A hundred equal bytes are no archive at all, and must end in the same exception as a bad
  // member.
  EXPECT_THROW(LoadSkinBitmaps(std::span<const uint8_t>(std::vector<uint8_t>(100, 7))), ESkinError);
}

TEST(LauncherSkin, HitTestIncludesTheRightAndBottomEdges) {
  const LauncherSkin skin = SolidSkin();
  for (const SkinItem& item : skin.items) {
    if (!item.clickable) continue;
    SCOPED_TRACE(item.id);
    // These are one past the last pixel, and the hit test still counts them. Play is 150 wide from
    // x 58 and 28 high from y 121, so it answers up to (208, 149), both included.
    const int right = item.x + item.width, bottom = item.y + item.height;
    EXPECT_EQ(HitTestSkinItem(skin, {item.x, item.y}), item.id);
    EXPECT_EQ(HitTestSkinItem(skin, {right, bottom}), item.id);
    EXPECT_EQ(HitTestSkinItem(skin, {right, item.y}), item.id);
    if (item.id != SkinQuit) {  // quit ends at the window's edge
      EXPECT_EQ(HitTestSkinItem(skin, {right + 1, item.y}), -1);
    }
    // One below the inclusive edge must hit nothing, which works because the buttons are further
    // apart than that: play ends at 149 and the manual button starts at 153.
    EXPECT_EQ(HitTestSkinItem(skin, {item.x, bottom + 1}), -1);
    EXPECT_EQ(HitTestSkinItem(skin, {item.x - 1, item.y}), -1);
  }
  // The update button is found while it is hidden; the highlighted copies are never found.
  EXPECT_EQ(HitTestSkinItem(skin, Inside(skin, SkinUpdate)), SkinUpdate);
  EXPECT_EQ(HitTestSkinItem(skin, kBackground), -1);
}

TEST(MainWindowModel, RestsWithTheNormalButtonsAndTheDefaultFrame) {
  LauncherSkin skin = SolidSkin();
  MainWindowModel model(skin);
  model.ResetSkinItems();
  // 5 is the default info frame and 21 to 26 are the resting copies of play, manual, uninstall,
  // quit, makers and web site. The background is not among the shown ids, yet Compose paints it.
  EXPECT_EQ(ShownIds(skin), (std::set<int>{5, 21, 22, 23, 24, 25, 26}));
  const SkinImage picture = model.Compose();
  EXPECT_EQ(picture.Width, 600);
  EXPECT_EQ(picture.Height, 300);
  EXPECT_EQ(picture.At(kBackground.X, kBackground.Y), SolidColour(SkinBackground));
  EXPECT_EQ(picture.At(300, 100), SolidColour(SkinFrameDefault));
  EXPECT_EQ(picture.At(60, 125), SolidColour(SkinPlayOff));
  EXPECT_EQ(picture.At(30, 70), SolidColour(SkinBackground));  // no update button
  // Takes effect without another reset: the next picture already has the button.
  model.OfferUpdate();
  EXPECT_EQ(model.Compose().At(30, 70), SolidColour(SkinUpdate));
}

TEST(MainWindowModel, HoverShowsEachButtonsHighlightFrameAndCursor) {
  struct Row {
    uint16_t hovered;
    bool available, running;
    std::set<int> shown;
    SkinCursor cursor;
    uint32_t framePixel;   // at 300,100
    uint32_t buttonPixel;  // at the button's centre
  };
  const std::set<int> rest = {5, 21, 22, 23, 24, 25, 26};
  // Builds an expected set from the resting one: the update button is added on request, then the
  // hidden ids are taken out and the new ones put in. Play, for example, loses 21 and gains 10 and
  // 3.
  const auto with = [&](std::set<int> more, std::set<int> less, bool update = false) {
    std::set<int> ids = rest;
    if (update) ids.insert(SkinUpdate);
    for (int id : less) ids.erase(id);
    ids.insert(more.begin(), more.end());
    return ids;
  };
  // Update and quit have no info frame of their own, so the default one stays visible. The update
  // button reacts only when an update is available and not running. Otherwise hovering it changes
  // neither the items nor the cursor, and without an update the background shows in its place.
  const Row rows[] = {
      {SkinMakers, false, false, with({7, 1}, {25}), SkinCursor::Arrow, SolidColour(SkinFrameMakers), SolidColour(SkinMakers)},
      {SkinUninstall, false, false, with({8, 2}, {23}), SkinCursor::Arrow, SolidColour(SkinFrameUninstall), SolidColour(SkinUninstall)},
      {SkinPlay, false, false, with({10, 3}, {21}), SkinCursor::Arrow, SolidColour(SkinFramePlay), SolidColour(SkinPlay)},
      {SkinManual, true, false, with({11, 4}, {22}, true), SkinCursor::Arrow, SolidColour(SkinFrameManual), SolidColour(SkinManual)},
      {SkinUpdate, true, false, with({13}, {}), SkinCursor::Hand, SolidColour(SkinFrameDefault), SolidColour(SkinUpdateActive)},
      {SkinUpdate, true, true, with({}, {}, true), SkinCursor::Arrow, SolidColour(SkinFrameDefault), SolidColour(SkinUpdate)},
      {SkinUpdate, false, false, with({}, {}), SkinCursor::Arrow, SolidColour(SkinFrameDefault), SolidColour(SkinBackground)},
      {SkinWebSite, false, false, with({14, 6}, {26}), SkinCursor::Hand, SolidColour(SkinFrameWebSite), SolidColour(SkinWebSite)},
      {SkinQuit, false, false, with({20}, {24}), SkinCursor::Arrow, SolidColour(SkinFrameDefault), SolidColour(SkinQuit)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.hovered << (row.available ? " available" : "") << (row.running ? " running" : ""));
    LauncherSkin skin = SolidSkin();
    MainWindowModel model(skin);
    // The flags are set before the reset, so that both the resting state and the hover are worked
    // out from them.
    model.UpdateAvailable = row.available;
    model.UpdateRunning = row.running;
    model.ResetSkinItems();
    model.MouseMove(Inside(skin, row.hovered));
    // Holds for the hidden update button too: the model records what the pointer is over, whether
    // or not it reacts to it.
    EXPECT_EQ(model.Hovered, row.hovered);
    EXPECT_EQ(ShownIds(skin), row.shown);
    EXPECT_EQ(model.Cursor, row.cursor);
    const SkinImage picture = model.Compose();
    EXPECT_EQ(picture.At(300, 100), row.framePixel);  // frames are painted over the default one
    const TPoint centre = Inside(skin, row.hovered);
    EXPECT_EQ(picture.At(centre.X, centre.Y), row.buttonPixel);

    // Back on the background everything rests again.
    model.MouseMove(kBackground);
    // An available update keeps its button at rest even while it is running.
    EXPECT_EQ(ShownIds(skin), row.available ? with({}, {}, true) : rest);
    EXPECT_EQ(model.Cursor, SkinCursor::Arrow);
  }
}

TEST(MainWindowModel, MovingStraightFromButtonToButtonLeavesOneHighlighted) {
  LauncherSkin skin = SolidSkin();
  MainWindowModel model(skin);
  model.ResetSkinItems();
  model.MouseMove(Inside(skin, SkinPlay));
  model.MouseMove(Inside(skin, SkinManual));
  // The manual button's highlight 11 and frame 4 have replaced its resting copy 22, and play's 21
  // is back. Without that restoring step play would stay lit, since the pointer never crossed the
  // background.
  EXPECT_EQ(ShownIds(skin), (std::set<int>{4, 5, 11, 21, 23, 24, 25, 26}));
  EXPECT_EQ(model.Compose().At(300, 100), SolidColour(SkinFrameManual));
  // The same hovered id again changes nothing.
  model.Dirty = false;
  model.MouseMove(Inside(skin, SkinManual));
  // The flag was cleared by hand, so it stays false only if the move ends early. Otherwise each
  // small movement inside a button would ask for a repaint.
  EXPECT_FALSE(model.Dirty);
}

TEST(MainWindowModel, PressesDragOnTheBackgroundAndBeepWhileBusy) {
  LauncherSkin skin = SolidSkin();
  MainWindowModel model(skin);
  model.ResetSkinItems();
  struct Case {
    TPoint at;
    bool busy;
    bool beep, drag;
  };
  const Case cases[] = {
      {kBackground, false, false, true},
      {Inside(skin, SkinPlay), false, false, false},
      {Inside(skin, SkinUpdate), false, false, false},  // hidden, yet a button
      {Inside(skin, SkinFrameDefault), false, false, true},
      {kBackground, true, true, true},
      {Inside(skin, SkinQuit), true, true, false},
  };
  // One model serves the whole table, as the answers depend only on the point and on Busy.
  // Dragging depends on the point alone: a busy window beeps on its background but can still be
  // dragged.
  for (const Case& c : cases) {
    model.Busy = c.busy;
    const MainPress press = model.LeftDown(c.at);
    EXPECT_EQ(press.Beep, c.beep);
    EXPECT_EQ(press.Drag, c.drag);
    EXPECT_EQ(model.Draggable(c.at), c.drag);
  }
}

TEST(MainWindowModel, ReleasesActByTheHoveredButton) {
  struct Case {
    uint16_t hovered;
    bool available, running, busy;
    MainAction action;
  };
  const Case cases[] = {
      {SkinPlay, false, false, false, MainAction::OpenGame},
      {SkinUninstall, false, false, false, MainAction::OpenUninstall},
      {SkinManual, false, false, false, MainAction::OpenManual},
      {SkinWebSite, false, false, false, MainAction::OpenWebSite},
      {SkinQuit, false, false, false, MainAction::Quit},
      {SkinMakers, false, false, false, MainAction::None},
      {SkinUpdate, true, false, false, MainAction::StartUpdate},
      {SkinUpdate, false, false, false, MainAction::None},
      {SkinUpdate, true, true, false, MainAction::None},
      {SkinPlay, false, false, true, MainAction::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hovered);
    LauncherSkin skin = SolidSkin();
    MainWindowModel model(skin);
    model.UpdateAvailable = c.available;
    model.UpdateRunning = c.running;
    model.ResetSkinItems();
    model.MouseMove(Inside(skin, c.hovered));
    // Set after the move, so that the button is already hovered and only the release meets a busy
    // model.
    model.Busy = c.busy;
    EXPECT_EQ(model.LeftUp(Inside(skin, c.hovered)), c.action);
    // Starting an update makes the model busy by itself, which keeps a second release from
    // starting another. The other actions leave the flag as it was.
    EXPECT_EQ(model.Busy, c.busy || c.action == MainAction::StartUpdate);
    if (c.action == MainAction::StartUpdate) {
      // Hovering the available update had set the hand, so the start of the update must have put
      // the arrow back.
      EXPECT_EQ(model.Cursor, SkinCursor::Arrow);
    }
  }
  // A release with no button hovered acts as a move to where it is.
  LauncherSkin skin = SolidSkin();
  MainWindowModel model(skin);
  model.ResetSkinItems();
  // The button under the pointer is not acted on, because nothing had been hovered before the
  // release. It is only recorded as hovered.
  EXPECT_EQ(model.LeftUp(Inside(skin, SkinPlay)), MainAction::None);
  EXPECT_EQ(model.Hovered, SkinPlay);
}

}  // namespace
}  // namespace kestrel
