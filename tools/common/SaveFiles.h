#pragma once
// The game's saved games ("*.lsd"), which the uninstaller keeps and the installer restores.
#include <filesystem>
#include <string_view>
#include <vector>

namespace kestrel {

// Whether a file name is a saved game's: it ends in ".lsd", whatever the case.
bool IsSaveName(std::string_view name);

// The saved games directly in the folder: regular files, links left out; sorted.
std::vector<std::filesystem::path> FindSaves(const std::filesystem::path& folder);

}  // namespace kestrel
