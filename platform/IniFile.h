#pragma once
// Ini files read and written the way Windows profile files are: sections and keys matched without
// case, the first matching section and the first matching key in it win, values trimmed of blanks
// and of one pair of enclosing quotes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace kestrel {

// The value of key in the first section named section, or nothing. A key line without "=" has
// an empty value. A UTF-8 byte order mark at the start is skipped.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                                        const CodePage& codePage);
// text with key set to value: the first such key line of the first such section rewritten (other
// lines kept byte for byte), else the key added at the end of that section, else a new section
// appended. Raises Exception for names or values that cannot be stored on one line.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, const CodePage& codePage);
// An integer as the profile functions read it: optional blanks, an optional sign and the leading
// decimal digits (saturated to the int range); fallback when there are no digits.
int ParseProfileInt(std::string_view text, int fallback);

// One ini file on disk, read afresh on each call. A missing or unreadable file reads as empty.
class IniFile {
public:
  IniFile(std::filesystem::path path, CodePage codePage) : path_(std::move(path)), codePage_(codePage) {}

  const std::filesystem::path& Path() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // An integer other than 0.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Rewrites the file atomically (created when missing). Raises EFOpenError / EWriteError when it
  // cannot be written, Exception when it is too large to be an ini file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Larger files are read only this far and never rewritten.
  static constexpr size_t kMaxSize = 4 << 20;

private:
  std::filesystem::path path_;
  CodePage codePage_;
};

}  // namespace kestrel
