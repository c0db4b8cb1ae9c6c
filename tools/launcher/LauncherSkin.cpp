/*
 * Builds the skin from named bitmaps and answers which item has an id or lies under a point. A
 * fixed table turns each member name into an id, a position and a clickable flag, and names
 * outside it are skipped. Both loaders first add up file sizes to size the picture memory, then
 * decode the members in order, and last check that the two window backgrounds are there. Archive
 * order is kept in the items, and it decides which item wins a lookup or a hit test.
 */
#include "tools/launcher/LauncherSkin.h"

#include <algorithm>

#include "tools/common/ZipArchive.h"

namespace kestrel {

namespace {

struct Layout {
  std::string_view name;
  uint16_t id;
  int32_t x, y;
  bool clickable;
};

// The pictures of one button share its position, but only one of them is clickable, so a hit on a
// button gives a single id whichever picture is showing. The six frames share one place too, as
// they take turns there.
constexpr Layout kLayout[] = {
    {"fond.bmp", SkinBackground, 0, 0, false},
    {"cadre-northwind.bmp", SkinFrameMakers, 232, 26, false},
    {"cadre-desinstaller.bmp", SkinFrameUninstall, 232, 26, false},
    {"cadre-jouer.bmp", SkinFramePlay, 232, 26, false},
    {"cadre-manuel.bmp", SkinFrameManual, 232, 26, false},
    {"cadre-defaut.bmp", SkinFrameDefault, 232, 26, false},
    {"cadre-site.bmp", SkinFrameWebSite, 232, 26, false},
    {"northwind.bmp", SkinMakers, 19, 229, true},
    {"desinstaller.bmp", SkinUninstall, 58, 185, true},
    {"jouer.bmp", SkinPlay, 58, 121, true},
    {"manuel.bmp", SkinManual, 58, 153, true},
    {"mise-a-jour.bmp", SkinUpdate, 26, 65, true},
    {"mise-a-jour-actif.bmp", SkinUpdateActive, 26, 65, false},
    {"site.bmp", SkinWebSite, 26, 26, true},
    {"updateBar.bmp", SkinUpdateBar, 12, 34, false},
    {"updateBout.bmp", SkinUpdateBarEnd, 12, 34, false},
    {"updater.bmp", SkinUpdater, 0, 0, false},
    {"updater-annuler.bmp", SkinUpdaterCancel, 150, 86, false},
    {"quitter.bmp", SkinQuit, 541, 0, true},
    {"jouer_off.bmp", SkinPlayOff, 58, 121, false},
    {"manuel_off.bmp", SkinManualOff, 58, 153, false},
    {"desinstaller_off.bmp", SkinUninstallOff, 58, 185, false},
    {"quitter_off.bmp", SkinQuitOff, 541, 0, false},
    {"northwind_off.bmp", SkinMakersOff, 19, 229, false},
    {"site_off.bmp", SkinWebSiteOff, 26, 26, false},
};

}  // namespace

// For an unknown name the item is left untouched, so callers must look at the result before using
// it.
bool SetupSkinLayout(std::string_view name, SkinItem& item) {
  for (const Layout& layout : kLayout) {
    if (layout.name != name) continue;
    item.id = layout.id;
    item.x = layout.x;
    item.y = layout.y;
    item.clickable = layout.clickable;
    return true;
  }
  return false;
}

namespace {

// Places a member of the table; a member with another name is left out.
void AddSkinMember(LauncherSkin& skin, const std::string& name, std::span<const uint8_t> bytes) {
  SkinItem layout;
  if (!SetupSkinLayout(name, layout)) return;
  SkinImage bitmap;
  try {
    bitmap = DecodeSkinBitmap(bytes, skin.memory.get());
  } catch (const Exception& e) {
    throw ESkinError("skin member \"" + name + "\": " + e.Message());
  }
  // The size is taken before the bitmap is moved into the item.
  const int width = bitmap.Width, height = bitmap.Height;
  // Moved in whole, so that the pixels stay in the skin's memory.
  skin.items.push_back(SkinItem{layout.id, false, layout.clickable, layout.x, layout.y, width, height, std::move(bitmap)});
  if (layout.id == SkinUpdater) skin.updaterCopy = skin.items.back().bitmap;
}

// A skin whose pictures take about as much memory as their files of 24-bit pixels do, and a third.
LauncherSkin EmptySkin(uint64_t fileBytes) {
  LauncherSkin skin;
  // Three bytes of a 24-bit pixel are counted as four, plus 64 KB of slack: files of 3,000,000
  // bytes give 4,065,536. The sum is capped at 1 GB first, because it can come from sizes that an
  // archive merely declares.
  skin.memory = std::make_shared<PictureArena>(static_cast<size_t>(std::min<uint64_t>(fileBytes, 1u << 30) / 3 * 4 + 65536));
  return skin;
}

// The main window's model uses its background without a null check, so a skin lacking it has to be
// refused here.
void CheckWindowsHaveTheirBackgrounds(const LauncherSkin& skin) {
  for (const auto& [id, name] : {std::pair{SkinBackground, "fond.bmp"}, std::pair{SkinUpdater, "updater.bmp"}}) {
    if (FindSkinItem(skin, id) == kNoSkinItem) throw ESkinError(std::string("the skin has no \"") + name + "\"");
  }
}

}  // namespace

// Goes through the archive twice: the picture memory must exist before the first bitmap is
// decoded, and its size depends on all the members that will be used.
LauncherSkin LoadSkinBitmaps(std::span<const uint8_t> archive) {
  ZipArchivePtr zip(ZipArchiveOpenMemory(archive.data(), archive.size()));
  if (!zip) throw ESkinError("the skin is no zip archive");
  ZipItem count;
  // Index -1 asks about the archive as a whole, and the index field of the answer then holds the
  // number of items.
  if (ZipArchiveItemInfo(zip.get(), -1, count) != ZipOk) throw ESkinError("the skin's items cannot be counted");
  uint64_t fileBytes = 0;
  for (int32_t index = 0; index < count.index; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(zip.get(), index, item) != ZipOk) throw ESkinError("a skin item cannot be read");
    // The probe only tells whether the name is in the table; its layout is thrown away.
    SkinItem probe;
    if (SetupSkinLayout(item.name, probe)) fileBytes += item.uncompressedSize;
  }
  LauncherSkin skin = EmptySkin(fileBytes);
  std::vector<uint8_t> bytes;  // one buffer for every member: it is decoded before the next is read
  for (int32_t index = 0; index < count.index; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(zip.get(), index, item) != ZipOk) throw ESkinError("a skin item cannot be read");
    SkinItem probe;
    if (!SetupSkinLayout(item.name, probe)) continue;
    // The declared size only sets the first piece (at most 16 MB); the item's end ends the read.
    bytes.resize(std::clamp<uint64_t>(item.uncompressedSize, 1, 16u << 20));
    size_t filled = 0;
    for (;;) {
      // Doubling keeps the bytes already read. A member that declares 100 bytes but holds 250
      // passes through buffers of 100, 200 and 400. The first size is at least 1 because doubling
      // 0 would never grow.
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      uint32_t got = 0;
      const uint32_t code =
          ZipArchiveReadToMemory(zip.get(), index, bytes.data() + filled, static_cast<uint32_t>(bytes.size() - filled), &got);
      // ZipMoreData means the buffer was full before the item ended, so it leads to another round
      // and is no error.
      if (code != ZipOk && code != ZipMoreData) throw ESkinError("skin item \"" + item.name + "\" cannot be read");
      filled += got;
      if (code == ZipOk) break;
    }
    // Only the filled part is passed on: the buffer may be larger and still hold bytes of an
    // earlier member.
    AddSkinMember(skin, item.name, std::span(bytes.data(), filled));
  }
  CheckWindowsHaveTheirBackgrounds(skin);
  return skin;
}

// Here members outside the table count towards the memory size as well, although they are not
// decoded.
LauncherSkin LoadSkinBitmaps(const SkinMembers& members) {
  uint64_t fileBytes = 0;
  for (const auto& member : members) fileBytes += member.second.size();
  LauncherSkin skin = EmptySkin(fileBytes);
  for (const auto& [name, bytes] : members) AddSkinMember(skin, name, bytes);
  CheckWindowsHaveTheirBackgrounds(skin);
  return skin;
}

// The search stops before index 0xFFFF, so a real index is never mistaken for kNoSkinItem.
uint16_t FindSkinItem(const LauncherSkin& skin, uint16_t id) {
  for (size_t i = 0; i < skin.items.size() && i < kNoSkinItem; ++i) {
    if (skin.items[i].id == id) return static_cast<uint16_t>(i);
  }
  return kNoSkinItem;
}

const SkinItem* SkinItemById(const LauncherSkin& skin, uint16_t id) {
  const uint16_t index = FindSkinItem(skin, id);
  return index == kNoSkinItem ? nullptr : &skin.items[index];
}

// The pointer goes into the items vector and is valid only until items are added or removed.
SkinItem* SkinItemById(LauncherSkin& skin, uint16_t id) {
  const uint16_t index = FindSkinItem(skin, id);
  return index == kNoSkinItem ? nullptr : &skin.items[index];
}

// The shown flag is ignored on purpose: at rest "jouer.bmp" is hidden behind "jouer_off.bmp",
// which is not clickable, so a test of visible items would miss the button. With x = 58 and a
// width of 100, the columns 58 to 158 all hit.
int HitTestSkinItem(const LauncherSkin& skin, TPoint point) {
  for (const SkinItem& item : skin.items) {
    if (item.clickable && point.X >= item.x && point.X <= item.x + item.width && point.Y >= item.y &&
        point.Y <= item.y + item.height) {
      return item.id;
    }
  }
  return -1;
}

}  // namespace kestrel
