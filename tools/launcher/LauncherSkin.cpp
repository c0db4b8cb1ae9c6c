#include "tools/launcher/LauncherSkin.h"

#include "tools/common/ZipArchive.h"

namespace kestrel {

namespace {

struct Layout {
  std::string_view name;
  uint16_t id;
  int32_t x, y;
  bool clickable;
};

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

SkinMembers ReadSkinArchive(std::span<const uint8_t> archive) {
  ZipArchivePtr zip(ZipArchiveOpenMemory(archive.data(), archive.size()));
  if (!zip) throw ESkinError("the skin is no zip archive");
  ZipItem count;
  if (ZipArchiveItemInfo(zip.get(), -1, count) != ZipOk) throw ESkinError("the skin's items cannot be counted");
  SkinMembers members;
  for (int32_t index = 0; index < count.index; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(zip.get(), index, item) != ZipOk) throw ESkinError("a skin item cannot be read");
    std::vector<uint8_t> bytes;
    uint8_t piece[16384];
    for (;;) {
      uint32_t got = 0;
      const uint32_t code = ZipArchiveReadToMemory(zip.get(), index, piece, sizeof piece, &got);
      if (code != ZipOk && code != ZipMoreData) throw ESkinError("skin item \"" + item.name + "\" cannot be read");
      bytes.insert(bytes.end(), piece, piece + got);
      if (code == ZipOk) break;
    }
    members.emplace_back(item.name, std::move(bytes));
  }
  return members;
}

LauncherSkin LoadSkinBitmaps(const SkinMembers& members) {
  LauncherSkin skin;
  for (const auto& [name, bytes] : members) {
    SkinItem item;
    if (!SetupSkinLayout(name, item)) continue;
    try {
      item.bitmap = DecodeSkinBitmap(bytes);
    } catch (const Exception& e) {
      throw ESkinError("skin member \"" + name + "\": " + e.Message());
    }
    item.width = item.bitmap.Width;
    item.height = item.bitmap.Height;
    if (item.id == SkinUpdater) skin.updaterCopy = item.bitmap;
    skin.items.push_back(std::move(item));
  }
  for (const auto& [id, name] : {std::pair{SkinBackground, "fond.bmp"}, std::pair{SkinUpdater, "updater.bmp"}}) {
    if (FindSkinItem(skin, id) == kNoSkinItem) throw ESkinError(std::string("the skin has no \"") + name + "\"");
  }
  return skin;
}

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

SkinItem* SkinItemById(LauncherSkin& skin, uint16_t id) {
  const uint16_t index = FindSkinItem(skin, id);
  return index == kNoSkinItem ? nullptr : &skin.items[index];
}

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
