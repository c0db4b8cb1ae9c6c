/*
 * Finds the program, temporary and user folders and returns them ending in a separator. The user
 * and temporary folders come from the file service of the TFolderUnit in force. Each unit keeps
 * the pointer it replaces and restores it when destroyed, so units have to end in the reverse
 * order of their start.
 */
#include "database/Folders.h"

#include "platform/Exception.h"

namespace kestrel {

std::string GameFolder;

namespace {

Files* currentFiles = nullptr;

std::string WithSeparator(const std::filesystem::path& folder) { return AddBackslash(folder.string()); }

}  // namespace

TFolderUnit::TFolderUnit(Files& files) : previous_(currentFiles) { currentFiles = &files; }

TFolderUnit::~TFolderUnit() { currentFiles = previous_; }

Files& TFolderUnit::GetFiles() {
  if (!currentFiles) throw Exception("The folder unit has not been started");
  return *currentFiles;
}

std::string GetProgramFolder() { return WithSeparator(ProgramFolder()); }

std::string AddBackslash(std::string_view path) {
  // The empty test comes first because back() on an empty view is undefined; an empty path becomes
  // "/".
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return std::string(path);
  return std::string(path) + "/";
}

std::string GetTempFolder() { return WithSeparator(TFolderUnit::GetFiles().PrivateTempFolder()); }

std::string GetShellFolder(int csidl) {
  switch (csidl) {
    case 5:
      return WithSeparator(TFolderUnit::GetFiles().GetSpecialFolder(SpecialFolder::Documents));
    case 0:
      return WithSeparator(TFolderUnit::GetFiles().GetSpecialFolder(SpecialFolder::Desktop));
    default:
      throw Exception("Unknown special folder " + std::to_string(csidl));
  }
}

std::string GetPersonalFolder() {
  try {
    return GetShellFolder(5);
  } catch (const std::exception&) {
    // With no unit started this second lookup fails as well, so the Exception still reaches the
    // caller.
    return GetShellFolder(0);
  }
}

int Clamp(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace kestrel
