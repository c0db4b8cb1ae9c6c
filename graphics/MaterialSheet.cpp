#include "graphics/MaterialSheet.h"

#include "database/Folders.h"
#include "database/RuntimeData.h"

namespace kestrel {

void LoadMaterialSheet(TLumenSheet& sheet, std::string_view folder, std::string_view name, TPoint offset) {
  const std::string path = FindGameFile(name, folder, ImageExtensions);
  sheet.LoadFromFileAt(path.empty() ? std::string() : TFolderUnit::GetFiles().Resolve(path), offset, true);
}

bool LoadMaterialSheetIfFound(TLumenSheet& sheet, std::string_view folder, std::string_view name, TPoint offset) {
  const std::string path = FindGameFile(name, folder, ImageExtensions);
  // Found paths always carry an extension; the bare name is the lookup's "nowhere", even when a file
  // of that name happens to lie in the current folder (or the name is a path out of the game).
  const auto found = path.empty() || path == name ? std::nullopt : TFolderUnit::GetFiles().FindFile(path);
  if (!found) {
    sheet.Clear();
    return false;
  }
  sheet.LoadFromFileAt(*found, offset, true);
  return true;
}

}  // namespace kestrel
