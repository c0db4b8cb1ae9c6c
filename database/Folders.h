#pragma once
// The game folder, the program, temporary and user folders, and two small helpers.
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace kestrel {

// The folder of the running program, ending in a separator: the game folder of every file access.
// Set once at start.
extern std::string GameFolder;

// The file service the folder functions work through, installed while this object lives: the
// program starts one at start, tests their own. A unit started inside another is in force until it ends.
class TFolderUnit {
public:
  explicit TFolderUnit(Files& files);
  ~TFolderUnit();
  TFolderUnit(const TFolderUnit&) = delete;
  TFolderUnit& operator=(const TFolderUnit&) = delete;

  // Raises Exception when no unit has been started.
  static Files& GetFiles();

private:
  Files* previous_;
};

// The folder part of the program's path, ending in a separator.
std::string GetProgramFolder();
// path unchanged when it ends in '/' or '\', else path + '/'.
std::string AddBackslash(std::string_view path);
// This user's private temporary folder, ending in a separator.
std::string GetTempFolder();
// The special folder of a shell folder number, ending in a separator: 5 the documents, 0 the
// desktop. Raises Exception for other numbers and when the folder cannot be found.
std::string GetShellFolder(int csidl);
// The documents folder, or the desktop when that cannot be found.
std::string GetPersonalFolder();
// low when value < low, else high when value > high, else value (so low wins when high < low).
int Clamp(int value, int low, int high);
bool IsAsciiLetter(char c);

}  // namespace kestrel
