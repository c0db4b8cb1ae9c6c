/*
 * Checks the choice of a code page, conversion between its bytes and UTF-8, and case folding that
 * respects double-byte characters. Byte sequences are written as hex text, turned into strings by
 * Bytes and compared again as hex through Hex, so a failure prints readable bytes whatever the
 * encoding. Code page 932 covers the double-byte rules and 1252 the single-byte ones.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::HexBytes;
using test::ToHex;

std::string Bytes(std::string_view hex) {
  const auto bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

std::string Hex(const std::string& text) { return ToHex(std::vector<uint8_t>(text.begin(), text.end())); }

TEST(CodePage, ChosenByVariableThenLocale) {
  struct Case {
    std::map<std::string, std::string, std::less<>> variables;
    int expected;
  };
  // KESTREL_CODEPAGE wins over the locale, then LC_ALL, LC_CTYPE and LANG are asked in that order.
  // The language decides, not the charset after the dot: ja_JP.eucJP still gives 932.
  const Case cases[] = {
      {{}, 1252},
      {{{"LANG", "ja_JP.UTF-8"}}, 932},
      {{{"LANG", "fr_FR.UTF-8"}}, 1252},
      {{{"LC_ALL", "ja_JP.eucJP"}, {"LANG", "en_US.UTF-8"}}, 932},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "en_GB"}, {"LANG", "ja_JP"}}, 1252},  // empty ones are skipped
      {{{"KESTREL_CODEPAGE", "1252"}, {"LANG", "ja_JP.UTF-8"}}, 1252},
      {{{"KESTREL_CODEPAGE", "932"}, {"LANG", "C"}}, 932},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePage::FromEnvironment(FixedEnvironment(c.variables)).Number(), c.expected);
  }
  // A setting that is not a supported code page is an error and does not fall back to the locale.
  EXPECT_THROW(CodePage::FromEnvironment(FixedEnvironment({{"KESTREL_CODEPAGE", "utf8"}})), Exception);
  EXPECT_THROW(CodePage(437), Exception);
}

TEST(CodePage, LeadBytesOnlyInTheDoubleByteCodePage) {
  const CodePage japanese(932);
  const CodePage western(1252);
  struct Case {
    uint8_t byte;
    bool lead;
  };
  // The bytes sit on both sides of each limit: lead bytes run from 81 to 9F and from E0 to FC. The
  // gap between them holds the half-width katakana, which are single bytes.
  const Case cases[] = {{0x00, false}, {0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
                        {0xA1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}, {0xFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(japanese.IsLeadByte(c.byte), c.lead) << int(c.byte);
    EXPECT_FALSE(western.IsLeadByte(c.byte)) << int(c.byte);
  }
}

TEST(CodePage, ConvertsBothWaysAndReplacesWhatItCannot) {
  struct Case {
    int codePage;
    const char* native;
    const char* utf8;
  };
  // Pairs that must convert exactly in both directions. The byte 5C is a backslash on its own but
  // part of the character after the lead byte 95.
  const Case roundTrips[] = {
      {932, "83 65 83 58 83 67", "E3 83 86 E3 82 B9 E3 83 88"},  // テスト
      {932, "95 5C 2E 70 6E 67", "E8 A1 A8 2E 70 6E 67"},        // 表.png: second byte 5C
      {932, "B1 5C 7E", "EF BD B1 5C 7E"},                       // half-width ｱ, backslash, tilde
      {1252, "E9 74 E9 20 80", "C3 A9 74 C3 A9 20 E2 82 AC"},     // été €
      {1252, "", ""},
  };
  for (const Case& c : roundTrips) {
    const CodePage cp(c.codePage);
    EXPECT_EQ(Hex(cp.ToUtf8(Bytes(c.native))), Hex(Bytes(c.utf8))) << c.native;
    EXPECT_EQ(Hex(cp.FromUtf8(Bytes(c.utf8))), Hex(Bytes(c.native))) << c.utf8;
  }

  // One-way cases, because U+FFFD (EF BF BD) cannot lead back to the original bytes.
  const Case toUtf8[] = {
      {932, "41 83", "41 EF BF BD"},           // lead byte cut off at the end
      {932, "83 20 42", "EF BF BD 20 42"},     // lead byte without a trail: the space survives
      {932, "A0 41", "EF BF BD 41"},           // undefined single byte
      {1252, "81 41", "EF BF BD 41"},          // undefined in 1252
  };
  for (const Case& c : toUtf8) {
    EXPECT_EQ(Hex(CodePage(c.codePage).ToUtf8(Bytes(c.native))), Hex(Bytes(c.utf8))) << c.native;
  }

  // A valid character that the code page lacks becomes one question mark, however many bytes it
  // has: the four-byte emoji gives a single 3F. In a broken sequence each byte gives its own, so
  // E2 82 becomes 3F 3F.
  const Case fromUtf8[] = {
      {1252, "3F", "E6 97 A5"},                  // 日 is not in 1252
      {1252, "41 3F 42", "41 FF 42"},            // broken UTF-8
      {932, "41 3F 3F", "41 E2 82"},             // sequence cut short
      {932, "3F 83 65", "F0 9F 98 80 E3 83 86"},  // emoji, then テ
  };
  for (const Case& c : fromUtf8) {
    EXPECT_EQ(Hex(CodePage(c.codePage).FromUtf8(Bytes(c.utf8))), Hex(Bytes(c.native))) << c.utf8;
  }
}

TEST(CodePage, FoldsAsciiLettersButNotSecondBytes) {
  const CodePage japanese(932);
  EXPECT_TRUE(japanese.SameText("Kestrel", "KESTREL"));
  EXPECT_FALSE(japanese.SameText("Kestrel", "Kestrel2"));
  // 83 41 (ア) and 83 61 (ヂ) differ only in an ASCII-letter second byte.
  EXPECT_FALSE(japanese.SameText(Bytes("83 41"), Bytes("83 61")));
  // In 1252 the same bytes are separate characters, and 41 and 61 are the letters A and a.
  EXPECT_TRUE(CodePage(1252).SameText(Bytes("83 41"), Bytes("83 61")));
  // Folding goes to upper case. The middle 61 is the second byte after the lead byte 83 and stays.
  EXPECT_EQ(Hex(japanese.FoldCase(Bytes("61 83 61 62"))), "41 83 61 42");
}

TEST(CodePage, AnyBytesBecomeUtf8WithWindows1252ForTheInvalidOnes) {
  struct Case {
    const char* given;
    const char* utf8;
  };
  // Valid UTF-8 sequences pass through, and each byte outside them is read as Windows-1252 on its
  // own. In 81 C3 A9 E9 the 81 has no character and gives EF BF BD, C3 A9 is kept, and the lone E9
  // becomes C3 A9.
  const Case cases[] = {
      {"43 61 66 C3 A9 20 E6 97 A5 F0 9F 98 80", "43 61 66 C3 A9 20 E6 97 A5 F0 9F 98 80"},  // valid: kept
      {"43 61 66 E9", "43 61 66 C3 A9"},                   // Café in 1252
      {"80 41", "E2 82 AC 41"},                            // €A
      {"C3", "C3 83"},                                     // a lead byte cut off: Ã
      {"C3 41", "C3 83 41"},                               // a lead byte without its trail
      {"C0 AF", "C3 80 C2 AF"},                            // an overlong slash: À¯
      {"ED A0 80", "C3 AD C2 A0 E2 82 AC"},                // a surrogate: í, no-break space, €
      {"81 C3 A9 E9", "EF BF BD C3 A9 C3 A9"},             // undefined in 1252, then é twice
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string out = ValidUtf8(Bytes(c.given));
    EXPECT_EQ(Hex(out), Hex(Bytes(c.utf8))) << c.given;
    EXPECT_TRUE(IsValidUtf8(out)) << c.given;
  }
}

}  // namespace
}  // namespace kestrel
