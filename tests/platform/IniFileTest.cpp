/*
 * Exercises INI handling at two levels: free functions that search, parse or rewrite text held in
 * a string, and an IniFile object that does such work on a file. Searches and writes take a code
 * page, because it decides which bytes form one character when names are compared. The file tests
 * run in a temporary directory and keep one IniFile object while the file under it changes, so a
 * read has to reflect what is on disk at that moment.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::TempDir;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(IniFile, FindsValuesTheWayProfileFilesDo) {
  // The byte order mark must not hide the first header, and neither style of line end may leak
  // into a value.
  const std::string text =
      "\xEF\xBB\xBF[Kestrel]\r\n"
      "GameTitle =  My \"Quest\"  \r\n"
      "FullPackageFlag=1\r\n"
      "fullpackageflag=0\r\n"
      "; Comment=1\r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Unbalanced=\"x'\r\n"
      "NoEquals\r\n"
      "Empty=\r\n"
      "Equals=a=b\r\n"
      "[ Other ]\n"
      "Key=other\n"
      "[KESTREL]\n"
      "Second=ignored\n";
  const CodePage cp(1252);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // Outer blanks go first, then one matching pair of quotes: Quoted keeps its two inner spaces on
  // each side, while Unbalanced opens and closes with different marks and keeps both. An empty
  // string and nullopt are different answers: NoEquals is found without a value, Missing is not
  // found.
  const Case cases[] = {
      {"Kestrel", "GameTitle", "My \"Quest\""},
      {"KESTREL", "gametitle", "My \"Quest\""},
      {"Kestrel", "FullPackageFlag", "1"},  // first key wins
      {"Kestrel", "Quoted", "  padded  "},
      {"Kestrel", "Single", "x"},
      {"Kestrel", "Unbalanced", "\"x'"},
      {"Kestrel", "NoEquals", ""},
      {"Kestrel", "Empty", ""},
      {"Kestrel", "Equals", "a=b"},
      {"Kestrel", "; Comment", std::nullopt},
      {"Kestrel", "Second", std::nullopt},  // only the first section of a name is read
      {"other", "key", "other"},
      {"Other", "GameTitle", std::nullopt},
      {"Missing", "Key", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindIniValue(text, c.section, c.key, cp), c.value) << c.section << "/" << c.key;
  }
  // A key before any section belongs to none.
  EXPECT_EQ(FindIniValue("Key=1\n[S]\n", "", "Key", cp), std::nullopt);
}

TEST(IniFile, ReadsIntegersLikeTheProfileFunctions) {
  struct Case {
    const char* text;
    int value;
  };
  // A result of -5, the default, shows that no number was read. One sign may precede the digits,
  // and parsing stops at the first other character: 0x10 gives 0, while +-3 has no digit after its
  // sign. Values beyond the int range clamp to its limits.
  const Case cases[] = {
      {"1", 1},          {" -12 ", -12},         {"+7", 7},          {"12abc", 12},  {"007", 7},
      {"abc", -5},       {"", -5},               {"-", -5},          {"+-3", -5},    {"0x10", 0},
      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text, -5), c.value) << c.text;
}

TEST(IniFile, ReadsBooleansAsIntegersNotZero) {
  TempDir dir;
  const IniFile ini(dir / "Kestrel.ini", CodePage(1252));
  struct Case {
    const char* contents;  // nullptr: no file
    bool whenDefaultFalse;
    bool whenDefaultTrue;
  };
  const Case cases[] = {
      {"[Kestrel]\nFullPackageFlag=1\n", true, true},
      {"[Kestrel]\nFullPackageFlag=2\n", true, true},
      {"[Kestrel]\nFullPackageFlag=-1\n", true, true},
      {"[Kestrel]\nFullPackageFlag=0\n", false, false},
      {"[Kestrel]\nFullPackageFlag=yes\n", false, true},  // not a number: the default
      {"[Kestrel]\nFullPackageFlag=\n", false, true},
      {"[Kestrel]\nOther=1\n", false, true},
      {nullptr, false, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(ini.Path());
    if (c.contents) dir.Write("Kestrel.ini", c.contents);
    // Reading with both defaults tells the sources apart: a stored number gives the same answer
    // twice, a fallback follows the default.
    EXPECT_EQ(ini.ReadBool("Kestrel", "FullPackageFlag", false), c.whenDefaultFalse) << (c.contents ? c.contents : "-");
    EXPECT_EQ(ini.ReadBool("Kestrel", "FullPackageFlag", true), c.whenDefaultTrue) << (c.contents ? c.contents : "-");
  }
  dir.Write("Kestrel.ini", "[Kestrel]\nGameTitle=Quest\nCount=42\n");
  EXPECT_EQ(ini.ReadString("kestrel", "GAMETITLE", "Untitled"), "Quest");
  EXPECT_EQ(ini.ReadString("Kestrel", "Caption", "Untitled"), "Untitled");
  EXPECT_EQ(ini.ReadInteger("Kestrel", "Count", 0), 42);
}

TEST(IniFile, WritesValuesKeepingEverythingElse) {
  const CodePage cp(1252);
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A rewritten line keeps its indent and its key's spelling but loses the blanks round the equals
  // sign. Added lines copy the text's own line end; empty text gets \r\n.
  const Case cases[] = {
      // An existing key is rewritten in place; comments, other keys and line ends stay.
      {"; top\r\n[Kestrel]\r\n  GameTitle = Old \r\nX=1\r\n", "kestrel", "GAMETITLE", "New",
       "; top\r\n[Kestrel]\r\n  GameTitle=New\r\nX=1\r\n"},
      // A new key goes after the section's last line, before the blank line.
      {"[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
      {"[A]\nx=1", "A", "z", "3", "[A]\nx=1\nz=3\n"},
      // A new section goes at the end.
      {"[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
      {"", "Kestrel", "GameTitle", "Quest", "[Kestrel]\r\nGameTitle=Quest\r\n"},
      // Stray carriage returns are blanks, as on Windows.
      {"[A]\nk\r\r", "A", "k", "v", "[A]\nk=v\r"},
      // Only the first section of a name is written to.
      {"[A]\n[a]\nk=old\n", "A", "k", "new", "[A]\nk=new\n[a]\nk=old\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetIniValue(c.before, c.section, c.key, c.value, cp), c.after) << c.before;
  }
  // Such input would not read back as given: key k=v with value x would become k=v=x, which is key
  // k with value v=x.
  EXPECT_THROW(SetIniValue("", "A", "k", "two\nlines", cp), Exception);
  EXPECT_THROW(SetIniValue("", "A", "k=v", "x", cp), Exception);
  EXPECT_THROW(SetIniValue("", "A]", "k", "x", cp), Exception);
  EXPECT_THROW(SetIniValue("", "A", "", "x", cp), Exception);

  TempDir dir;
  IniFile ini(dir / "Game.ini", cp);
  ini.WriteString("Kestrel", "GameTitle", "Quest");
  ini.WriteString("Kestrel", "FullPackageFlag", "1");
  ini.WriteString("kestrel", "gametitle", "Quest 2");
  EXPECT_EQ(Text(test::ReadFileBytes(dir / "Game.ini")), "[Kestrel]\r\nGameTitle=Quest 2\r\nFullPackageFlag=1\r\n");
  EXPECT_TRUE(ini.ReadBool("Kestrel", "FullPackageFlag", false));
}

TEST(IniFile, DoubleByteNamesCompareByWholeCharacters) {
  // 83 41 and 83 61 are two different characters whose second bytes are 'A' and 'a'.
  const std::string text = "[\x83\x41]\nk=first\n[\x83\x61]\nk=second\n";
  // In code page 932 the byte 83 leads a two-byte character, so 41 and 61 are no letters to fold.
  // In 1252 they are A and a on their own, so both headers match and the first wins.
  EXPECT_EQ(FindIniValue(text, "\x83\x61", "K", CodePage(932)), "second");
  EXPECT_EQ(FindIniValue(text, "\x83\x61", "K", CodePage(1252)), "first");
}

}  // namespace
}  // namespace kestrel
