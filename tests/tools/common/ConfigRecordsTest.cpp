/*
 * Runs ReadConfigRecords over blocks built in memory and one carried as a resource. Three outcomes
 * are kept apart: a list of entries, possibly empty; no value when a path names a key that is not
 * there; and EConfigError when the bytes break the format. Entries point into the block they were
 * read from, so a block has to outlive any use of their values.
 */
#include <gtest/gtest.h>

#include "tests/tools/common/ConfigBlock.h"
#include "tools/common/ConfigRecords.h"

namespace kestrel {
namespace {

using test::ConfigBlock;

std::vector<ConfigEntry> List(const ConfigBlock& block, std::string_view path = {}) {
  auto entries = ReadConfigRecords(block.Bytes(), path);
  EXPECT_TRUE(entries.has_value());
  // A path that is not found fails the test above, yet yields an empty list here, so the caller
  // goes on without reading an absent value.
  return entries ? *entries : std::vector<ConfigEntry>{};
}

TEST(ConfigRecords, ListsEveryRecordWithValuesPointingIntoTheBlock) {
  ConfigBlock block;
  block.String("AppName", "Skyforge").Int16("AppVersion", 354).String("ManualFileName", "Manuel.exe").String("Empty", "");
  const std::vector<ConfigEntry> entries = List(block);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "AppName");
  EXPECT_EQ(entries[0].type, ConfigString);
  EXPECT_EQ(entries[0].length, 9u);
  // The key takes 7 letters and a NUL, type and length take 4 bytes each, so the first value
  // starts at offset 16.
  EXPECT_EQ(entries[0].value, block.Bytes().data() + 8 + 8);  // not copied
  EXPECT_EQ(entries[0].String(), "Skyforge");
  EXPECT_EQ(entries[1].Int16(), 354);
  EXPECT_EQ(entries[2].String(), "Manuel.exe");
  // A string of length 1 is the empty string.
  EXPECT_EQ(entries[3].length, 1u);
  EXPECT_EQ(entries[3].String(), "");
  // A key is taken only with its expected type.
  EXPECT_FALSE(entries[0].Int16());
  EXPECT_FALSE(entries[1].String());

  EXPECT_TRUE(List(ConfigBlock()).empty());
}

TEST(ConfigRecords, TheLaterOfTwoRecordsWins) {
  ConfigBlock block;
  // The reader keeps both WebSite records, hence three entries; it is the lookup that prefers the
  // later one.
  block.String("WebSite", "first.example").String("AppName", "Skyforge").String("WebSite", "second.example");
  const std::vector<ConfigEntry> entries = List(block);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_NE(FindConfigEntry(entries, "WebSite"), nullptr);
  EXPECT_EQ(FindConfigEntry(entries, "WebSite")->String(), "second.example");
  EXPECT_EQ(FindConfigEntry(entries, "website"), nullptr);  // keys compare exactly
}

TEST(ConfigRecords, RefusesABlockThatBreaksTheFormat) {
  const std::string longKey(256, 'K');
  struct Case {
    const char* what;
    ConfigBlock block;
  };
  // Lengths are given explicitly where the bytes hold NULs, since a plain literal would end at the
  // first one. The short header has 10 bytes: 4 for the key and its NUL, 4 for the type and only 2
  // of the length's 4. The next case announces 10 value bytes and supplies 4.
  const Case cases[] = {
      {"key without NUL", ConfigBlock().String("AppName", "x").Raw("WebSite")},
      {"key of 256 characters", ConfigBlock().String(longKey, "x")},
      {"header cut short", ConfigBlock().Raw(std::string_view("Key\0\3\0\0\0\1\0", 10))},
      {"length past the end", ConfigBlock().Raw(std::string_view("Key\0", 4)).U32(3).U32(10).Raw(std::string_view("abc\0", 4))},
      {"string without NUL", ConfigBlock().Record("AppName", ConfigString, "Skyforge")},
      {"string of length 0", ConfigBlock().Record("AppName", ConfigString, "")},
      {"int16 of length 3", ConfigBlock().Record("AppVersion", ConfigInt16, "abc")},
      {"int16 of length 0", ConfigBlock().Record("AppVersion", ConfigInt16, "")},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ReadConfigRecords(c.block.Bytes()), EConfigError) << c.what;
  }
  // The longest key allowed, and other types kept as opaque bytes.
  const std::vector<ConfigEntry> entries =
      List(ConfigBlock().String(std::string(255, 'K'), "x").Record("Blob", 7, std::string_view("\1\2\3", 3)));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].length, 3u);
  // Type 7 is listed with its length but not offered as a string.
  EXPECT_FALSE(entries[1].String());
}

TEST(ConfigRecords, RefusesMoreThan65535Records) {
  ConfigBlock block;
  // An empty key and no value make the smallest record, 9 bytes, and equal keys are no error. The
  // 65535th record is still accepted; one more refuses the whole block.
  for (int i = 0; i < 65535; ++i) block.Record("", 1, "");
  EXPECT_EQ(List(block).size(), 65535u);
  block.Record("", 1, "");
  EXPECT_THROW(ReadConfigRecords(block.Bytes()), EConfigError);
}

TEST(ConfigRecords, APathSelectsANestedList) {
  ConfigBlock inner;
  inner.String("Host", "inner.example").Int16("Port", 80);
  ConfigBlock middle;
  middle.String("Skip", "x").Record("Inner", 1, inner.View());
  ConfigBlock block;
  // The outer "Inner" is a decoy: a search through all levels, or one that ignored "Outer", would
  // land on this string instead of the nested list.
  block.String("Inner", "not this one").Record("Outer", 1, middle.View()).String("AppName", "Skyforge");

  // Each name is looked up in the list the name before it selected, with a backslash between
  // names.
  const std::vector<ConfigEntry> nested = List(block, "Outer\\Inner");
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(nested[0].String(), "inner.example");
  EXPECT_EQ(nested[1].Int16(), 80);
  EXPECT_EQ(List(block, "Outer").size(), 2u);
  EXPECT_EQ(List(block, "").size(), 3u);

  // A name missing at any level, a different case, or an empty block gives no value rather than an
  // exception.
  EXPECT_FALSE(ReadConfigRecords(block.Bytes(), "Outer\\Missing"));
  EXPECT_FALSE(ReadConfigRecords(block.Bytes(), "outer"));
  EXPECT_FALSE(ReadConfigRecords(ConfigBlock().Bytes(), "Outer"));
  // A selected value that is no record list is refused like a damaged block.
  EXPECT_THROW(ReadConfigRecords(block.Bytes(), "AppName"), EConfigError);
}

// The test program carries a block made by the build's writer, as the tools carry theirs.
TEST(ConfigRecords, ReadsTheBlockThisProgramCarries) {
  const ElfResources own = ProgramResources();
  const std::vector<uint8_t> block = LoadResourceBlock(own, 117, "FILE");
  const std::vector<ConfigEntry> entries = ReadConfigRecords(block).value();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(FindConfigEntry(entries, "AppName")->String(), "Skyforge");
  EXPECT_EQ(FindConfigEntry(entries, "AppVersion")->Int16(), 354);
  EXPECT_EQ(FindConfigEntry(entries, "LauncherVersion")->Int16(), 101);
  EXPECT_EQ(FindConfigEntry(entries, "UninstallFileName")->String(), "Uninstall.exe");
  EXPECT_EQ(FindConfigEntry(entries, "WebSite")->String(), "skyforge.example");
  // A missing resource is an empty block, which lists nothing.
  EXPECT_TRUE(LoadResourceBlock(own, 118, "FILE").empty());
  // The type counts as well as the number: 117 exists under "FILE" but not here. With no path, an
  // empty block still gives a list, so value() does not throw.
  EXPECT_TRUE(ReadConfigRecords(LoadResourceBlock(own, 117, "BITMAP")).value().empty());
}

}  // namespace
}  // namespace kestrel
