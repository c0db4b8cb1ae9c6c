/*
 * Turns material names from the game data into file paths, looking in the game folder first and
 * then in the runtime package. The package folder comes from the registry through the unit started
 * last, or from a folder inside the game, which is then recorded for later lookups. A unit must
 * therefore be alive before the package is asked for, while the lookup itself turns a missing
 * package into a plain miss.
 */
#include "database/RuntimeData.h"

#include "database/Folders.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Stream.h"

namespace kestrel {

namespace {

constexpr std::string_view kPackageKey = "Software\\Brightmoor\\Loomwright";
constexpr std::string_view kPackageValue = "RuntimePackagePath";

// The unit in force. Units nest: each one remembers its predecessor, so they must be destroyed in
// reverse order of creation.
TRuntimeDataUnit* currentUnit = nullptr;

// A name from the game data stays inside its material folder.
bool StaysInFolder(std::string_view name, const Files& files) {
  // front() needs a non-empty name; FindGameFile returns early for an empty one.
  if (name.front() == '/' || name.front() == '\\') return false;
  // A drive prefix such as C: would leave the folder even without a leading separator.
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return false;
  for (const std::string_view part : files.SplitPath(name)) {
    if (part == "..") return false;
  }
  return true;
}

// The base must already end in a separator, since the folder is appended directly: base C:\Game\,
// folder Music, name Town and extension mid give C:\Game\Music\Town.mid. The first extension that
// matches wins, so the order of the list is the priority.
std::optional<std::string> FindIn(const std::string& base, std::string_view folder, std::string_view name,
                                  std::span<const std::string_view> extensions, const Files& files) {
  for (const std::string_view extension : extensions) {
    std::string path = base;
    path.append(folder).append("\\").append(name).append(".").append(extension);
    if (auto found = files.FindFile(path)) return found;
  }
  return std::nullopt;
}

}  // namespace

TRuntimeDataUnit::TRuntimeDataUnit(Registry& registry)
    : view_(registry, RegistryHive::CurrentUser, std::string(kPackageKey)), previous_(currentUnit) {
  currentUnit = this;
}

TRuntimeDataUnit::~TRuntimeDataUnit() { currentUnit = previous_; }

RegistryIniView& TRuntimeDataUnit::PackageView() {
  if (!currentUnit) throw Exception("The runtime data unit has not been started");
  return currentUnit->view_;
}

bool IsFullPackage() {
  const Files& files = TFolderUnit::GetFiles();
  const IniFile ini(files.Resolve(GameFolder + "Kestrel.ini"), files.GameCodePage());
  return ini.ReadBool("Kestrel", "FullPackageFlag", false);
}

std::string FindRuntimePackage() {
  RegistryIniView& view = TRuntimeDataUnit::PackageView();
  std::string path = view.ReadString("", kPackageValue, "");
  if (path.empty()) {
    if (auto satchel = TFolderUnit::GetFiles().FindFolder(GameFolder + "Satchel")) {
      path = *satchel;
      // Recording is a convenience for other games; failing to record must not stop this one.
      try {
        view.WriteString("", kPackageValue, path);
      } catch (const Exception&) {
      }
    }
  }
  // An empty path stays empty; adding a backslash would turn "no package" into the root folder.
  return path.empty() ? path : AddBackslash(path);
}

std::string FindGameFile(std::string_view name, std::string_view folder, std::span<const std::string_view> extensions) {
  if (name.empty()) return {};
  const Files& files = TFolderUnit::GetFiles();
  // The bare name goes back without any search, the same answer as for a material found nowhere.
  if (!StaysInFolder(name, files)) return std::string(name);
  if (auto found = FindIn(GameFolder, folder, name, extensions, files)) return *found;
  std::string package;
  try {
    package = FindRuntimePackage();
  } catch (const Exception&) {
    // A damaged registry store is reported at start; here the package is simply not there.
  }
  // Without a package there is nowhere else to look (not the current folder).
  if (!package.empty()) {
    if (auto found = FindIn(package, folder, name, extensions, files)) return *found;
  }
  return std::string(name);
}

bool IsRiffFile(std::string_view path) {
  try {
    // Any failure to open or read the file counts as not RIFF.
    TFileStream file(TFolderUnit::GetFiles().Resolve(path), TFileMode::OpenRead);
    char tag[4];
    file.ReadBuffer(tag, sizeof tag);
    return std::string_view(tag, sizeof tag) == "RIFF";
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kestrel
