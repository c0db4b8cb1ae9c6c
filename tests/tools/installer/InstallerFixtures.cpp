/*
 * Makes the inputs of the installer's tests in memory, with no bitmap or archive file on disk. A
 * list of member names becomes pictures, the pictures BMP bytes, and those a stored zip that
 * LoadInstallerSkin reads like any other skin. A picture's size and colour follow from the id
 * FindSkinPlace gives its name, so a test can work out the colour again and tell which bitmap it
 * is looking at. The settings come both as an encoded block and as a filled struct, with the same
 * values by default.
 */
#include "tests/tools/installer/InstallerFixtures.h"

#include <zlib.h>

#include "tests/support/BmpWriter.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

namespace fs = std::filesystem;

std::vector<std::string> SkinMemberNames() {
  std::vector<std::string> names;
  // Steps of 5 from 0 to 100 give 21 names; the 17 fixed ones below bring the list to 38.
  for (int percent = 0; percent <= 100; percent += 5) names.push_back("barre-pourcentage" + std::to_string(percent) + ".bmp");
  for (const char* name : {"lien-northwind.bmp", "lien-skyforge.bmp", "lien-forum.bmp", "page1.bmp", "page2.bmp",
                           "page3.bmp", "page4.1.bmp", "page4.2.bmp", "page4.3.bmp", "page4.4.bmp", "page5.bmp",
                           "parcourir.bmp", "precedent.bmp", "quitter.bmp", "suivant.bmp", "terminer.bmp",
                           "btquitter.bmp"}) {
    names.emplace_back(name);
  }
  return names;
}

// Id 1 gives 0x132537, id 13 gives 0x37618B. The step is odd, so two different ids never share a
// colour, even in the low 24 bits.
uint32_t SkinMemberColour(uint16_t id) { return 0x102030u + id * 0x030507u; }

SkinImage SkinMemberPicture(std::string_view name) {
  const auto place = FindSkinPlace(name);
  // A name outside the table still gets a picture, so an archive holding it is refused for the
  // name and not for broken bytes.
  if (!place) return SkinImage(4, 4);
  int width = 100, height = 24;  // buttons
  // The tests are upper bounds on the id and rely on its order: bars, then links, then pages.
  // Moving one above another would give wrong sizes.
  if (place->id <= ItemBar100) {
    width = 300, height = 12;
  } else if (place->id <= ItemForumLink) {
    width = 150, height = 14;
  } else if (place->id <= ItemPage5) {
    width = 480, height = 340;
  } else if (place->id == ItemBrowse) {
    width = 80, height = 22;
  } else if (place->id == ItemClose) {
    width = 27, height = 20;
  }
  return SkinImage(width, height, SkinMemberColour(place->id));
}

std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<uint8_t> zip;
  std::vector<uint8_t> directory;
  // Writes the low bytes of the value, lowest first, as zip wants: 0x04034b50 in 4 bytes becomes
  // 50 4B 03 04.
  const auto put = [](std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (const auto& [name, data] : items) {
    const auto crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<uint32_t>(data.size());
    // Taken before the local header is added, since the directory entry must point at that
    // header's start. After a first item "a" holding 3 bytes, the second starts at 30 + 1 + 3 =
    // 34.
    const auto offset = static_cast<uint32_t>(zip.size());
    put(zip, 0x04034b50, 4);
    for (const uint32_t field : {20u, 0u, 0u, 0u, 0x5021u}) put(zip, field, 2);  // version, flags, stored, time, date
    // The size goes in twice, as packed and unpacked size, which are equal for stored data.
    put(zip, crc, 4), put(zip, size, 4), put(zip, size, 4);
    put(zip, static_cast<uint32_t>(name.size()), 2), put(zip, 0, 2);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    put(directory, 0x02014b50, 4);
    for (const uint32_t field : {20u, 20u, 0u, 0u, 0u, 0x5021u}) put(directory, field, 2);
    put(directory, crc, 4), put(directory, size, 4), put(directory, size, 4);
    put(directory, static_cast<uint32_t>(name.size()), 2);
    for (int i = 0; i < 4; ++i) put(directory, 0, 2);  // extra, comment, disk, internal attributes
    put(directory, 0, 4), put(directory, offset, 4);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  // Must be read before the directory is appended, while the zip's length is still the directory's
  // start.
  const auto directoryOffset = static_cast<uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2);
  put(zip, static_cast<uint32_t>(items.size()), 2), put(zip, static_cast<uint32_t>(items.size()), 2);
  put(zip, static_cast<uint32_t>(directory.size()), 4), put(zip, directoryOffset, 4), put(zip, 0, 2);
  return zip;
}

std::vector<uint8_t> MakeSkinArchive(const std::vector<std::string>& names,
                                     const std::map<std::string, std::string>& replaced) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const std::string& name : names) {
    // Replacement bytes go in as they are, without BMP encoding. A replacement whose name is not
    // in the list has no effect.
    if (const auto it = replaced.find(name); it != replaced.end()) {
      items.emplace_back(name, it->second);
    } else {
      const std::vector<uint8_t> bmp = EncodeBmp24(SkinMemberPicture(name));
      items.emplace_back(name, std::string(bmp.begin(), bmp.end()));
    }
  }
  return StoredZip(items);
}

InstallerSkin LoadTestSkin() {
  // Made once: every test wants the same skin.
  static const std::vector<uint8_t> archive = MakeSkinArchive(SkinMemberNames());
  // Only the archive's bytes are shared; each call loads a skin of its own, which the caller may
  // change.
  auto skin = LoadInstallerSkin(archive);
  if (!skin) throw std::runtime_error("the test skin does not load");
  return std::move(*skin);
}

ConfigBlock InstallerSettingsBlock(const std::string& defaultGamePath) {
  ConfigBlock block;
  block.String("AppName", "Installation de Skyforge")
      .String("GameFileName", "Skyforge.exe")
      .String("DefaultGamePath", defaultGamePath)
      .Int16("LauncherVersion", 101)
      .Int16("AppVersion", 354)
      .String("UninstallTitle", "Skyforge (désinstaller)")
      .String("UninstallFileName", "Uninstall.exe");
  return block;
}

// Holds the values of InstallerSettingsBlock without going through the loader; a value changed in
// one must be changed in the other.
InstallerSettings TestSettings() {
  InstallerSettings settings;
  settings.AppName = "Installation de Skyforge";
  settings.GameFileName = "Skyforge.exe";
  settings.DefaultGamePath = "/opt/jeux/Skyforge";
  settings.LauncherVersion = 101;
  settings.AppVersion = 354;
  settings.UninstallTitle = "Skyforge (désinstaller)";
  settings.UninstallFileName = "Uninstall.exe";
  return settings;
}

// The id must be one the skin holds. A 100 x 24 button gives its corner plus (50, 12), a point
// well inside it for a click.
TPoint CentreOf(const InstallerSkin& skin, uint16_t id) {
  const WizardItem* item = skin.Find(id);
  return {item->x + item->bitmap.Width() / 2, item->y + item->bitmap.Height() / 2};
}

}  // namespace kestrel::test
