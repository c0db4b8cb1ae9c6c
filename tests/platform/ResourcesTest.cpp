/*
 * Checks the packing, reading and finding of resource blocks, in memory, in built ELF images and
 * in real program files. PackResources turns kBlocks into a section, which TableOf reads directly
 * and MakeElfImage wraps for ElfResources. The damage tests first establish a good byte image,
 * then patch or cut copies of it, so that a case fails through its damage alone. A lookup answers
 * std::nullopt for a block that is not there and an empty vector for one without bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Resources.h"
#include "tests/support/ElfImage.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::ElfLayout;
using test::ElfSection;
using test::MakeElfImage;
using test::ReadFileBytes;
using test::TempDir;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The empty block keeps "found, but without bytes" apart from "not found". The entry counts of 3
// further down come from this list.
const std::vector<ResourceBlock> kBlocks{
    {"FILE", "117", Bytes("config")},
    {"BITMAP", "EXFONT", Bytes("glyphs\0\xFF")},
    {"FILE", "0", {}},
};

std::filesystem::path Fixture(std::string_view name) {
  return std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/platform/resources" / name;
}

std::optional<std::vector<ResourceEntry>> TableOf(std::vector<uint8_t> bytes) {
  TMemoryStream stream(std::move(bytes));
  return ReadResourceTable(stream);
}

TEST(Resources, PackedTableReadsBack) {
  const std::vector<uint8_t> section = PackResources(kBlocks);
  const auto entries = TableOf(section);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), kBlocks.size());
  for (size_t i = 0; i < kBlocks.size(); ++i) {
    const ResourceEntry& e = (*entries)[i];
    EXPECT_EQ(e.Type, kBlocks[i].Type);
    EXPECT_EQ(e.Name, kBlocks[i].Name);
    // Offsets count from the start of the section. The assertion comes first because the slice
    // below would run past the vector if an entry pointed outside it.
    ASSERT_LE(e.Offset + e.Length, section.size());
    EXPECT_EQ(std::vector<uint8_t>(section.begin() + static_cast<ptrdiff_t>(e.Offset),
                                   section.begin() + static_cast<ptrdiff_t>(e.Offset + e.Length)),
              kBlocks[i].Bytes);
  }
  EXPECT_TRUE(TableOf(PackResources({})));  // no resources is a valid table

  EXPECT_THROW(PackResources({{"", "1", {}}}), Exception);
  // A name's length takes one byte in the table, so 255 characters still fit and 256 are refused
  // when packing.
  EXPECT_THROW(PackResources({{"FILE", std::string(256, 'x'), {}}}), Exception);
  EXPECT_NO_THROW(PackResources({{"FILE", std::string(255, 'x'), {}}}));
}

TEST(Resources, DamagedTablesHoldNothing) {
  const std::vector<uint8_t> good = PackResources({{"FILE", "1", Bytes("abc")}});
  // Entry: type at 8, name at 13, offset at 15, length at 23; the block at 31.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    // Numbers are stored low byte first, so one patched byte is enough for a small number: {2} at
    // 4 makes the count 2.
    std::vector<uint8_t> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(at));
    return out;
  };
  auto cut = [&](size_t size) {
    return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(size));
  };
  // Confirms the fixed positions used below: 8 bytes of mark and count, 1 + 4 for "FILE", 1 + 1
  // for "1", 8 each for offset and length, 3 for the block, together 34.
  ASSERT_EQ(good.size(), 34u);
  // With 34 bytes and the block at 31, a length of 4 ends at 35, one byte too far. The overflowing
  // case sets the offset to 2^64 - 16 and the length to 32: their sum wraps to 16, which a plain
  // comparison of the sum with the size would let through.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong mark", patched(0, {'K', 'R', 'E', 'Z'})},
      {"count beyond the section", patched(4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"two entries, room for one", patched(4, {2})},
      {"cut inside the table", cut(20)},
      {"cut inside the block", cut(33)},
      {"only the mark", cut(4)},
      {"length past the end", patched(23, {4})},
      {"offset past the end", patched(15, {35})},
      {"offset and length overflowing", patched(15, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20})},
      {"name length past the end", patched(13, {200})},
  };
  for (const auto& c : cases) EXPECT_FALSE(TableOf(c.bytes)) << c.what;
  // Writes the length that is already there, which shows that patching as such does not spoil a
  // table.
  EXPECT_TRUE(TableOf(patched(23, {3})));
}

TEST(Resources, MemoryFormFindsByTypeAndNameWhateverTheirCase) {
  MemoryResources resources(kBlocks);
  resources.Add("FILE", "117", Bytes("second"));
  EXPECT_EQ(resources.Find("FILE", "117"), Bytes("config"));  // the first wins
  EXPECT_EQ(resources.Find("bitmap", "ExFont"), kBlocks[1].Bytes);
  EXPECT_EQ(resources.Find("FILE", "0"), std::vector<uint8_t>{});
  EXPECT_EQ(resources.Find("BITMAP", "117"), std::nullopt);
  EXPECT_EQ(resources.Find("FILE", "1170"), std::nullopt);
}

TEST(Resources, FindsTheSectionInEveryKindOfElfFile) {
  const std::vector<uint8_t> section = PackResources(kBlocks);
  // Decoys surround the right section: one of type 8, which takes no room in the file, one whose
  // name merely begins the same, and a later one of the very same name.
  const std::vector<ElfSection> sections{
      {".text", Bytes("\x90\x90\xC3")},
      {".bss", std::vector<uint8_t>(64), 8},
      {".kestrel_resources_old", Bytes("nothing")},
      {".kestrel_resources", section},
      {".kestrel_resources", PackResources({{"FILE", "117", Bytes("later")}})},
  };
  for (const bool wide : {false, true}) {
    for (const bool big : {false, true}) {
      for (const bool extended : {false, true}) {
        // Eight layouts: 32 or 64 bits, either byte order, and the section count and name index
        // either in the header or, extended, in section 0.
        const ElfLayout layout{wide, big, extended, extended};
        const ElfResources resources = ElfResources::FromImage(MakeElfImage(sections, layout));
        SCOPED_TRACE(testing::Message() << "wide " << wide << " big " << big << " extended " << extended);
        EXPECT_EQ(resources.Entries().size(), 3u);
        EXPECT_EQ(resources.Find("FILE", "117"), Bytes("config"));  // the first section of the name
        EXPECT_EQ(resources.Find("BITMAP", "EXFONT"), kBlocks[1].Bytes);
        EXPECT_EQ(resources.Find("FILE", "0"), std::vector<uint8_t>{});
        EXPECT_EQ(resources.Find("FILE", "2"), std::nullopt);
      }
    }
  }
}

TEST(Resources, FilesWithoutAGoodSectionHoldNothing) {
  const std::vector<uint8_t> section = PackResources(kBlocks);
  const std::vector<uint8_t> good = MakeElfImage({{".kestrel_resources", section}});
  ASSERT_EQ(ElfResources::FromImage(good).Entries().size(), 3u);
  // The 64-bit header: section table offset at 0x28, entry size 0x3A, count 0x3C, name index 0x3E.
  // Sections: 0 empty, 1 resources, 2 names; an entry's name offset at 0, type at 4, offset at 24,
  // size at 32.
  const size_t table = good[0x28] | (good[0x29] << 8);
  // The table offset is read from two bytes, which is enough for an image this small. Entries are
  // 64 bytes long, so the cases add 64 for section 1 and 2 * 64 for section 2.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(at));
    return out;
  };
  // Many values lie next to valid ones: 40 is the size of a 32-bit section entry where 64 is
  // needed, and name index 3 is one past the last of three sections. A size of 10 leaves the
  // resource table its mark, its count and two bytes. A count of 0 sends the reader to section 0,
  // which is empty here.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"no ELF mark", patched(1, {'e'})},
      {"unknown class", patched(4, {3})},
      {"unknown byte order", patched(5, {0})},
      {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
      {"cut inside the section table", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"no section table", patched(0x28, {0, 0})},
      {"section table past the end", patched(0x28, {0xFF, 0xFF, 0xFF})},
      {"entries too small", patched(0x3A, {40})},
      {"count past the end", patched(0x3C, {200})},
      {"name index past the count", patched(0x3E, {3})},
      {"name table takes no room", patched(table + 2 * 64 + 4, {8})},
      {"name table past the end", patched(table + 2 * 64 + 32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"section without its name", patched(table + 64, {0x7F})},
      {"section takes no room", patched(table + 64 + 4, {8})},
      {"section past the end", patched(table + 64 + 32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"section cut short", patched(table + 64 + 32, {10})},
      {"damaged table", patched(64, {'X'})},
      {"extended count without section 0", patched(0x3C, {0, 0})},
  };
  for (const auto& c : cases) {
    // Damage raises no exception: the object is made and behaves like one without resources.
    const ElfResources resources = ElfResources::FromImage(c.bytes);
    EXPECT_TRUE(resources.Entries().empty()) << c.what;
    EXPECT_EQ(resources.Find("FILE", "117"), std::nullopt) << c.what;
  }
}

// The test program carries these through kestrel_add_resources.
TEST(Resources, ReadsThoseTheBuildAddedToThisProgram) {
  const ElfResources own = ProgramResources();
  EXPECT_EQ(own.Find("FILE", "117"), ReadFileBytes(Fixture("block117.bin")));
  EXPECT_EQ(own.Find("FILE", "0"), std::vector<uint8_t>{});
  EXPECT_EQ(own.Find("data", "noise"), ReadFileBytes(Fixture("noise.bin")));
  EXPECT_EQ(own.Find("FILE", "118"), std::nullopt);
}

TEST(Resources, ReadsAnotherProgramFileWithoutRunningIt) {
  TempDir dir;
  const std::vector<uint8_t> program = ReadFileBytes(ProgramPath());
  const auto copy = dir.Write("Update.exe", program);  // not executable: it is only read
  EXPECT_EQ(ElfResources(copy).Find("FILE", "117"), ReadFileBytes(Fixture("block117.bin")));

  // A copy whose end, the resource section among it, is cut off.
  TSpanStream stream(program);
  const auto section = FindElfSection(stream, kResourceSectionName);
  ASSERT_TRUE(section);
  // Keeps the first 40 bytes of the section, so the file ends inside it.
  const auto cut = dir.Write(
      "Cut.exe", std::vector<uint8_t>(program.begin(), program.begin() + static_cast<ptrdiff_t>(section->Offset + 40)));
  EXPECT_EQ(ElfResources(cut).Find("FILE", "117"), std::nullopt);

  // The table is read when the object is made; a file that then changes gives what is there, or nothing.
  ElfResources later(copy);
  std::filesystem::remove(copy);
  // The entry is still known, but Find fetches the block's bytes from the file, so the removal
  // shows in the answer.
  EXPECT_EQ(later.Find("FILE", "117"), std::nullopt);

  EXPECT_EQ(ElfResources(Fixture("block117.bin")).Find("FILE", "117"), std::nullopt);  // no ELF file
  EXPECT_EQ(ElfResources(dir / "missing").Find("FILE", "117"), std::nullopt);
  EXPECT_EQ(ElfResources(dir.Path()).Find("FILE", "117"), std::nullopt);  // a folder
}

}  // namespace
}  // namespace kestrel
