/*
 * Builds the skin that the launcher's tests paint and click. A fixed table of names, ids and sizes
 * is turned into encoded BMP files, which LoadSkinBitmaps then reads like the members of a real
 * archive. Tests recognise an item in a composed picture by its colour alone, which is worked out
 * from its id.
 */
#include "tests/tools/launcher/SkinFixtures.h"

#include <algorithm>

#include "tests/support/BmpWriter.h"

namespace kestrel::test {

namespace {

struct Member {
  const char* name;
  uint16_t id;
  int width, height;
};

constexpr Member kMembers[] = {
    {"fond.bmp", SkinBackground, 600, 300},
    {"cadre-northwind.bmp", SkinFrameMakers, 350, 250},
    {"cadre-desinstaller.bmp", SkinFrameUninstall, 350, 250},
    {"cadre-jouer.bmp", SkinFramePlay, 350, 250},
    {"cadre-manuel.bmp", SkinFrameManual, 350, 250},
    {"cadre-defaut.bmp", SkinFrameDefault, 350, 250},
    {"cadre-site.bmp", SkinFrameWebSite, 350, 250},
    {"northwind.bmp", SkinMakers, 180, 50},
    {"desinstaller.bmp", SkinUninstall, 150, 28},
    {"jouer.bmp", SkinPlay, 150, 28},
    {"manuel.bmp", SkinManual, 150, 28},
    {"mise-a-jour.bmp", SkinUpdate, 190, 32},
    {"mise-a-jour-actif.bmp", SkinUpdateActive, 190, 32},
    {"site.bmp", SkinWebSite, 190, 32},
    {"updateBar.bmp", SkinUpdateBar, 440, 20},
    {"updateBout.bmp", SkinUpdateBarEnd, 16, 20},
    {"updater.bmp", SkinUpdater, 480, 120},
    {"updater-annuler.bmp", SkinUpdaterCancel, 180, 26},
    {"quitter.bmp", SkinQuit, 59, 24},
    {"jouer_off.bmp", SkinPlayOff, 150, 28},
    {"manuel_off.bmp", SkinManualOff, 150, 28},
    {"desinstaller_off.bmp", SkinUninstallOff, 150, 28},
    {"quitter_off.bmp", SkinQuitOff, 59, 24},
    {"northwind_off.bmp", SkinMakersOff, 180, 50},
    {"site_off.bmp", SkinWebSiteOff, 190, 32},
};

}  // namespace

// Each id shifts all three channels, so colours differ between ids: id 5 gives 0x29435D.
uint32_t SolidColour(uint16_t id) { return 0x102030u + id * 0x050709u; }

// The column goes into the low bits, so a test can tell which part of the bar was drawn: column
// 439 of the body is 0xF001B7.
uint32_t BarColour(uint16_t id, int x) { return (id == SkinUpdateBar ? 0xF00000u : 0x0F0000u) | static_cast<uint32_t>(x); }

SkinMembers SolidSkinMembers() {
  SkinMembers members;
  for (const Member& member : kMembers) {
    SkinImage image(member.width, member.height, SolidColour(member.id));
    if (member.id == SkinUpdateBar || member.id == SkinUpdateBarEnd) {
      for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) image.At(x, y) = BarColour(member.id, x);
      }
    }
    members.emplace_back(member.name, EncodeBmp24(image));
  }
  // Sorts by name, as the names are unique. A hyphen sorts before a dot, which puts
  // "mise-a-jour-actif.bmp" ahead of "mise-a-jour.bmp".
  std::sort(members.begin(), members.end());
  return members;
}

LauncherSkin SolidSkin() { return LoadSkinBitmaps(SolidSkinMembers()); }

}  // namespace kestrel::test
