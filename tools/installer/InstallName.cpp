/*
 * Turns a stored item name into UTF-8, or refuses it. MapInstallName passes UTF-8 names through
 * and otherwise looks up each byte, first in DosLetter, then in the Windows-1252 table, before
 * AppendUtf8 encodes it.
 */
#include "tools/installer/InstallName.h"

#include "platform/CodePage.h"

namespace kestrel {

namespace {

constexpr uint16_t kUtf8NameFlag = 0x800;

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t DosLetter(uint8_t byte) {
  switch (byte) {
    case 0x82: return 0xE9;  // é
    case 0x85: return 0xE0;  // à
    case 0x88: return 0xEA;  // ê
    case 0x8A: return 0xE8;  // è
    case 0x8B: return 0xEF;  // ï
    case 0x8C: return 0xEE;  // î
    default: return 0;
  }
}

// Handles one 16-bit unit and no surrogate pairs, which the tables do not contain. 0xE9 becomes C3
// A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::string> MapInstallName(std::string_view stored, uint16_t flags) {
  if ((flags & kUtf8NameFlag) || IsValidUtf8(stored)) return std::string(stored);
  std::string name;
  for (const char c : stored) {
    const auto byte = static_cast<uint8_t>(c);
    char16_t letter = DosLetter(byte);
    // DosLetter goes first, so 0x82 is é and not the table's 0x201A. From 0xA0 up the byte equals
    // its code point. 0x81 finds 0 and refuses the whole name, as does a zero byte.
    if (!letter) letter = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
    if (!letter) return std::nullopt;
    AppendUtf8(name, letter);
  }
  return name;
}

}  // namespace kestrel
