/*
 * Checks the parts below the archive calls one at a time: name cleaning, attributes, extended
 * times, the input stream and folder creation. The first three take values straight from tables,
 * with no archive involved. The stream tests run one open stream through a sequence of seeks and
 * reads, where each expected position depends on the calls before it. The folder test works on
 * real directories and links in a temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"
#include "tools/common/FolderTree.h"
#include "tools/common/ZipReader.h"
#include "tools/common/ZipStream.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

uint64_t FileTime(int64_t seconds) { return static_cast<uint64_t>(seconds) * 10000000ull + kFileTimeUnixEpoch; }

TEST(ZipItemName, IsCleanedOfDrivesRootsAndParentSteps) {
  // This is not ordinary path normalisation: "a/b/../c.txt" becomes "c.txt" and not "a/c.txt",
  // since everything before the parent step goes. Backslashes that remain are kept as they are. A
  // name may end up empty, as "x:" does.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\..\\..\\file.txt", "file.txt"},
      {"//etc/passwd", "etc/passwd"},
      {"\\\\server\\share\\x", "server\\share\\x"},
      {"a/b/../c.txt", "c.txt"},
      {"a\\..\\b/..\\c", "c"},
      // Steps the cleaning lets through; extraction refuses them.
      {"../evil", "../evil"},
      {"a/../../b", "../b"},
      {"C:/../file.txt", "../file.txt"},
      {"plain/name.txt", "plain/name.txt"},
      {"x:", ""},
  };
  for (const auto& [stored, cleaned] : cases) EXPECT_EQ(CleanZipItemName(stored), cleaned) << stored;
}

TEST(ZipItemAttributes, FollowTheHostThatMadeTheItem) {
  // The high byte of madeBy names the host, the low byte the format version. For a Unix-like host
  // the mode is taken from the upper 16 bits of external; for the others the DOS bits at the
  // bottom count.
  struct Case {
    uint16_t madeBy;
    uint32_t external;
    uint32_t attributes;
  };
  // In DOS bits, 0x21 is read-only 0x01 plus archive 0x20, and 0x16 is hidden 0x02, system 0x04
  // and folder 0x10.
  const Case cases[] = {
      {0x0014, 0x21, ZipAttrReadOnly | ZipAttrArchive},                       // MS-DOS
      {0x0B14, 0x16, ZipAttrHidden | ZipAttrSystem | ZipAttrFolder},          // NTFS
      {0x0E14, 0x08, 0},                                                      // VFAT: volume label bit dropped
      {0x0314, (S_IFREG | 0644u) << 16, ZipAttrArchive},                      // Unix
      {0x0314, (S_IFREG | 0444u) << 16, ZipAttrArchive | ZipAttrReadOnly},    // no owner write
      {0x0314, (S_IFDIR | 0755u) << 16, ZipAttrArchive | ZipAttrFolder},      // bit 30
      {0x1314, (S_IFREG | 0600u) << 16 | 0x01, ZipAttrArchive},               // OS X: DOS bits ignored
  };
  for (const Case& c : cases) EXPECT_EQ(ZipItemAttributes(c.madeBy, c.external), c.attributes) << std::hex << c.madeBy;
}

// Takes ints so that letters and numbers can be mixed in one list without a cast; each is cut to a
// byte.
std::vector<uint8_t> Field(std::initializer_list<int> bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(ZipExtendedTimes, ReadOnlyWhatTheFieldHolds) {
  // 0x5F5E1001 = 1600000001; 0x5F5E1002 = 1600000002.
  struct Case {
    const char* what;
    std::vector<uint8_t> field;
    uint64_t modified, accessed, created;
  };
  // Stands for the time already known from the DOS fields. Where a case expects dos, the field
  // must have left that time alone.
  const uint64_t dos = 1;
  // A block is two letters, a two-byte little-endian size, a flags byte and then four-byte times.
  // Bits 1, 2 and 4 announce modification, access and creation. Only announced times are present,
  // with no gaps, so with flags 4 the first time is the creation time. With flags 7 and size 5
  // there is room for one time, so only the modification time changes.
  const Case cases[] = {
      {"modification and access", Field({'U', 'T', 9, 0, 3, 1, 0x10, 0x5E, 0x5F, 2, 0x10, 0x5E, 0x5F}),
       FileTime(1600000001), FileTime(1600000002), dos},
      {"creation only", Field({'U', 'T', 5, 0, 4, 1, 0x10, 0x5E, 0x5F}), dos, dos, FileTime(1600000001)},
      {"flags promise more than the block holds", Field({'U', 'T', 5, 0, 7, 1, 0x10, 0x5E, 0x5F}),
       FileTime(1600000001), dos, dos},
      {"block runs past the field", Field({'U', 'T', 9, 0, 1, 1, 0x10, 0x5E, 0x5F}), dos, dos, dos},
      {"flags only", Field({'U', 'T', 1, 0, 1}), dos, dos, dos},
      {"header cut short", Field({'U', 'T', 5}), dos, dos, dos},
      // A block of 0x105 bytes: stepping by its low byte alone would land inside it.
      {"after a large block", [] {
         std::vector<uint8_t> field = {'x', 'y', 0x05, 0x01};
         // The first block takes 4 + 261 = 265 bytes, so the real one starts there. A reader that
         // stepped by the low byte would find the fake block at 9 and answer 1600000001 instead of
         // 1600000002.
         field.resize(4 + 0x105, 0);
         // A fake block where stepping by the low byte (5 + 4) would lead.
         const std::vector<uint8_t> fake = {'U', 'T', 5, 0, 1, 1, 0x10, 0x5E, 0x5F};
         std::copy(fake.begin(), fake.end(), field.begin() + 9);
         const std::vector<uint8_t> ut = {'U', 'T', 5, 0, 1, 2, 0x10, 0x5E, 0x5F};
         field.insert(field.end(), ut.begin(), ut.end());
         return field;
       }(),
       FileTime(1600000002), dos, dos},
  };
  for (const Case& c : cases) {
    ZipItem item;
    item.modificationTime = item.accessTime = item.creationTime = dos;
    ApplyExtendedTimes(c.field, item);
    EXPECT_EQ(item.modificationTime, c.modified) << c.what;
    EXPECT_EQ(item.accessTime, c.accessed) << c.what;
    EXPECT_EQ(item.creationTime, c.created) << c.what;
  }
}

TEST(ZipStream, AMemoryBlockIsNeverReadOrSoughtPastItsEnd) {
  const uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Not 0, so the check below proves that a successful open writes the result.
  uint32_t result = 99;
  ZipStream* stream = ZipStreamOpen(block, sizeof block, ZipFromMemory, &result);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(result, 0u);
  // Refused seeks answer something other than 0 and leave the position alone, which the Tell after
  // them confirms.
  EXPECT_NE(ZipStreamSeek(stream, 11, ZipSeekBegin), 0);
  EXPECT_NE(ZipStreamSeek(stream, -1, ZipSeekBegin), 0);
  EXPECT_NE(ZipStreamSeek(stream, 1, ZipSeekEnd), 0);
  EXPECT_NE(ZipStreamSeek(stream, 0, 3), 0);
  EXPECT_EQ(ZipStreamTell(stream), 0u);
  // Four back from the end is 6, and one further on is 7.
  EXPECT_EQ(ZipStreamSeek(stream, -4, ZipSeekEnd), 0);
  EXPECT_EQ(ZipStreamSeek(stream, 1, ZipSeekCurrent), 0);
  EXPECT_EQ(ZipStreamTell(stream), 7u);
  uint8_t out[8] = {};
  // Reading counts whole elements: of four asked for, one of two bytes fits. The position moves by
  // just those two, so the next read still finds the last byte.
  EXPECT_EQ(ZipStreamRead(stream, out, 2, 4), 1u);  // three bytes left: one whole element
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(ZipStreamRead(stream, out, 1, 8), 1u);
  // Reading at the end gives 0 elements and is not an error, as ZipStreamError confirms below.
  EXPECT_EQ(ZipStreamRead(stream, out, 1, 8), 0u);
  EXPECT_EQ(ZipStreamSeek(stream, 0, ZipSeekEnd), 0);  // the end itself is a position
  EXPECT_FALSE(ZipStreamError(stream));
  ZipStreamClose(stream);
  EXPECT_EQ(ZipStreamOpen(block, sizeof block, 4, &result), nullptr);
  EXPECT_EQ(result, ZipBadArgument);
  EXPECT_EQ(ZipStreamOpen("/nonexistent/file", 0, ZipFromFileName, &result), nullptr);
  EXPECT_EQ(result, ZipCannotOpen);
}

TEST(ZipStream, AFileCountsPositionsFromWhereItStood) {
  test::TempDir dir;
  const fs::path path = dir.Write("file.bin", "0123456789");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Position 0 of the stream is now byte 3 of the file, so the ten bytes look like seven.
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  uint32_t result = 99;
  ZipStream* stream = ZipStreamOpen(&fd, 0, ZipFromHandle, &result);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->seekable);
  EXPECT_EQ(ZipStreamTell(stream), 0u);
  char out[8] = {};
  EXPECT_EQ(ZipStreamRead(stream, out, 1, 2), 2u);
  EXPECT_EQ(std::string(out, 2), "34");
  // Position 1 is byte 4 of the file, which leaves six of the eight bytes asked for and ends at
  // position 7.
  EXPECT_EQ(ZipStreamSeek(stream, 1, ZipSeekBegin), 0);
  EXPECT_EQ(ZipStreamRead(stream, out, 1, 8), 6u);
  EXPECT_EQ(std::string(out, 6), "456789");
  EXPECT_EQ(ZipStreamTell(stream), 7u);
  // Two before the end of seven is 5; the end is counted from the same starting point as the
  // beginning.
  EXPECT_EQ(ZipStreamSeek(stream, -2, ZipSeekEnd), 0);
  EXPECT_EQ(ZipStreamTell(stream), 5u);
  EXPECT_EQ(ZipStreamSeek(stream, 0, 5), 19);
  ZipStreamClose(stream);
  EXPECT_EQ(::close(fd), 0);  // the caller's descriptor stays open

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // At this level a pipe can be opened and only seeking fails, with 29 here, while an unknown
  // origin on the file above gives 19.
  stream = ZipStreamOpen(&ends[0], 0, ZipFromHandle, &result);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ZipStreamSeek(stream, 0, ZipSeekBegin), 29);
  EXPECT_EQ(ZipStreamTell(stream), 0u);
  ZipStreamClose(stream);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(CreateDirectoryTree, CreatesEveryLevelButNeverThroughALink) {
  test::TempDir dir;
  const fs::path base = dir / "base";
  // The base doesn't exist yet and is created along with the rest. Both kinds of slash separate
  // levels.
  EXPECT_TRUE(CreateDirectoryTree(base.string(), "outer\\inner/deepest"));
  EXPECT_TRUE(fs::is_directory(base / "outer/inner/deepest"));
  EXPECT_TRUE(CreateDirectoryTree(base.string(), "outer/inner"));  // existing folders are fine
  EXPECT_TRUE(CreateDirectoryTree(base.string(), ""));

  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", base / "outer/link");
  // A link is refused both as a step on the way and as the last level, even though it points to an
  // existing folder.
  EXPECT_FALSE(CreateDirectoryTree(base.string(), "outer/link/x"));
  EXPECT_FALSE(CreateDirectoryTree(base.string(), "outer/link"));
  // Followed literally, this path would end beside the base; the last check makes sure that
  // nothing appeared there.
  EXPECT_FALSE(CreateDirectoryTree(base.string(), "outer/../../escaped"));
  dir.Write("base/file", "");
  // A plain file in the place of a folder makes the call fail.
  EXPECT_FALSE(CreateDirectoryTree(base.string(), "file/x"));
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_FALSE(fs::exists(dir / "escaped"));
}

}  // namespace
}  // namespace kestrel
