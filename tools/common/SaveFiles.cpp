/*
 * Recognises saved games by their extension and lists those of a single folder without descending
 * into subfolders.
 */
#include "tools/common/SaveFiles.h"

#include <algorithm>
#include <string>

namespace kestrel {

namespace fs = std::filesystem;

bool IsSaveName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // "A.LSD" passes with 5 characters; a bare ".lsd" has only 4 and is refused.
  return lower.size() > 4 && lower.ends_with(".lsd");
}

std::vector<fs::path> FindSaves(const fs::path& folder) {
  std::vector<fs::path> saves;
  std::error_code ec;
  // A folder that cannot be opened sets ec and yields an empty list.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && !entry.is_symlink(ec) && IsSaveName(entry.path().filename().string())) {
      saves.push_back(entry.path());
    }
  }
  std::sort(saves.begin(), saves.end());
  return saves;
}

}  // namespace kestrel
