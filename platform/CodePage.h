#pragma once
// The game's ANSI code page: 932 (Japanese, double-byte) or 1252 (Western). Game text is bytes in
// this code page; the file system and the libraries below speak UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Environment.h"
#include "platform/Exception.h"

namespace kestrel {

class CodePage {
public:
  // Raises Exception for a number other than 932 or 1252.
  explicit CodePage(int number);

  // KESTREL_CODEPAGE ("932" or "1252") when set, else the locale (LC_ALL, LC_CTYPE, LANG, first
  // one set): "ja..." gives 932, anything else 1252. Raises Exception for any other KESTREL_CODEPAGE.
  static CodePage FromEnvironment(const Environment& environment);

  int Number() const { return number_; }
  bool IsDoubleByte() const { return number_ == 932; }
  // True for the first byte of a two-byte character.
  bool IsLeadByte(uint8_t byte) const {
    return number_ == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
  }

  // Conversions never fail: undecodable bytes become U+FFFD, characters the code page lacks "?".
  std::string ToUtf8(std::string_view text) const;
  std::string FromUtf8(std::string_view utf8) const;

  // ASCII letters upper-cased, leaving the second byte of a two-byte character alone (it may be
  // an ASCII letter code). Used for the case-insensitive names of ini files and the registry.
  std::string FoldCase(std::string_view text) const;
  bool SameText(std::string_view a, std::string_view b) const;

  bool operator==(const CodePage&) const = default;

private:
  int number_;
};

bool IsValidUtf8(std::string_view text);
// Text as UTF-8 whatever it was: valid UTF-8 sequences are kept, every other byte is read as a
// Windows-1252 character (U+FFFD for the five bytes that code page leaves undefined).
std::string ValidUtf8(std::string_view text);

}  // namespace kestrel
