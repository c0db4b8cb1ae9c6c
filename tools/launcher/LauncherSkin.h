#pragma once
// The launcher's skin: the bitmaps of a zip archive (resource 118), each placed by its member name.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/SkinImage.h"

namespace kestrel {

// Roles of the skin's bitmaps.
enum SkinId : uint16_t {
  SkinBackground = 0,
  SkinFrameMakers = 1,
  SkinFrameUninstall = 2,
  SkinFramePlay = 3,
  SkinFrameManual = 4,
  SkinFrameDefault = 5,
  SkinFrameWebSite = 6,
  SkinMakers = 7,
  SkinUninstall = 8,
  SkinPlay = 10,
  SkinManual = 11,
  SkinUpdate = 12,
  SkinUpdateActive = 13,
  SkinWebSite = 14,
  SkinUpdateBar = 15,
  SkinUpdateBarEnd = 16,
  SkinUpdater = 17,
  SkinUpdaterCancel = 18,
  SkinQuit = 20,
  SkinPlayOff = 21,
  SkinManualOff = 22,
  SkinUninstallOff = 23,
  SkinQuitOff = 24,
  SkinMakersOff = 25,
  SkinWebSiteOff = 26,
};

constexpr uint16_t kNoSkinItem = 0xFFFF;

struct SkinItem {
  uint16_t id = 0;
  bool shown = false;
  bool clickable = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  SkinImage bitmap;
};

struct LauncherSkin {
  std::shared_ptr<PictureArena> memory;  // of the items' bitmaps: made first, released last
  std::vector<SkinItem> items;           // in archive order
  SkinImage updaterCopy;                 // an untouched copy of "updater.bmp"
};

class ESkinError : public Exception {
public:
  using Exception::Exception;
};

// Gives the item of a member its id, position and clickability from the member's name (compared
// exactly); false for a name outside the skin's table.
bool SetupSkinLayout(std::string_view name, SkinItem& item);

using SkinMembers = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The skin from a zip archive held in memory: every member of the table, read whole and decoded,
// in archive order; members with other names are left out. Raises ESkinError when the archive or
// a member cannot be read, a member is no bitmap, or "fond.bmp" (the main window) or "updater.bmp"
// (the update window) is missing.
LauncherSkin LoadSkinBitmaps(std::span<const uint8_t> archive);
// The same from members (name and file bytes) in archive order.
LauncherSkin LoadSkinBitmaps(const SkinMembers& members);

// The index of the first item with that id, or kNoSkinItem.
uint16_t FindSkinItem(const LauncherSkin& skin, uint16_t id);
// The item with that id; nullptr when the skin has none.
const SkinItem* SkinItemById(const LauncherSkin& skin, uint16_t id);
SkinItem* SkinItemById(LauncherSkin& skin, uint16_t id);

// The id of the first clickable item, in archive order, whose rectangle holds the point, its right
// and bottom edges included (x <= px <= x + width), shown or not; -1 when none.
int HitTestSkinItem(const LauncherSkin& skin, TPoint point);

}  // namespace kestrel
