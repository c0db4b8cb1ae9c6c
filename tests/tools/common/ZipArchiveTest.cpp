/*
 * Checks the archive calls end to end, on ZIP files built during the run by outside tools. A test
 * usually builds an archive in its own temporary folder, opens it by file name, memory block or
 * descriptor, sets a base folder, then asks for items by index and compares what lands on disk or
 * in a buffer with what went in. Opened archives sit in a ZipArchivePtr, and relative extraction
 * targets count from the base folder, so that has to be set first. Failures are read from the
 * returned code or, for the calls that open an archive, from ZipLastError.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <map>
#include <thread>

#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tools/common/ZipArchive.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::MakeInfoZip;
using test::MakePythonZip;
using test::PythonZipItem;
using test::TempDir;

// Repeatable filler: the same size and seed give the same bytes, so a test recomputes the expected
// content instead of keeping it. The index comes from the top byte of the state because the low
// bits of such a generator repeat after a few steps. With only ten different characters the text
// deflates well, which the size check on deep.bin relies on.
std::string Bytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 134775813u + 1;
    c = static_cast<char>("abcdefgh \n"[(seed >> 24) % 10]);
  }
  return bytes;
}

std::string ReadText(const fs::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Counts ticks of 100 nanoseconds, ten million to a second, so FileTime(0) is kFileTimeUnixEpoch
// itself.
uint64_t FileTime(int64_t seconds) { return static_cast<uint64_t>(seconds) * 10000000ull + kFileTimeUnixEpoch; }

// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission, set-id and sticky bits; a path that can't be read gives 0.
mode_t ModeOf(const fs::path& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Whole seconds only; the nanoseconds are dropped, since the times compared here are given in
// seconds.
int64_t ModifiedOf(const fs::path& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

// Index -1 asks for the number of items, which comes back in count.index. The map is keyed by
// name, so of two items with one name the later would stay. The checks are EXPECT and not ASSERT
// because ASSERT can only return from a void function.
std::map<std::string, ZipItem> Describe(ZipArchive* archive) {
  std::map<std::string, ZipItem> items;
  ZipItem count;
  EXPECT_EQ(ZipArchiveItemInfo(archive, -1, count), ZipOk);
  for (int32_t i = 0; i < count.index; ++i) {
    ZipItem item;
    EXPECT_EQ(ZipArchiveItemInfo(archive, i, item), ZipOk);
    items[item.name] = item;
  }
  return items;
}

// The whole item read back through piecewise reads.
std::string ReadWhole(ZipArchive* archive, int32_t index) {
  std::string data;
  // Smaller than most test items on purpose, so that reading takes several calls: 2048 bytes
  // arrive as 1000, 1000 and 48.
  char buffer[1000];
  uint32_t count = 0;
  // Starts as ZipMoreData only to enter the loop. Any other answer, success or failure, ends it,
  // and the check after the loop tells the two apart.
  uint32_t result = ZipMoreData;
  while (result == ZipMoreData) {
    result = ZipArchiveReadToMemory(archive, index, buffer, sizeof buffer, &count);
    data.append(buffer, count);
  }
  EXPECT_EQ(result, ZipOk);
  return data;
}

// GoogleTest makes a new fixture object for each test, so files written through dir_ by one test
// don't meet those of another.
class ZipArchiveTest : public ::testing::Test {
protected:
  fs::path Source() const { return dir_ / "source"; }
  fs::path Base() const { return dir_ / "base"; }

  // A tree made by Info-ZIP: nested folders, an empty file and folder, executable and read-only
  // files, each with its own modification time (odd seconds: the extended timestamp is used).
  fs::path MakeInfoZipTree(const std::string& options) {
    dir_.Write("source/top.txt", Bytes(3000, 1));
    dir_.Write("source/a/b/deep.bin", Bytes(5000, 2));
    dir_.Write("source/empty.txt", "");
    dir_.Write("source/run.sh", "#!/bin/sh\necho hi\n");
    dir_.Write("source/readonly.txt", "keep");
    fs::create_directories(Source() / "a/emptydir");
    ::chmod((Source() / "top.txt").c_str(), 0640);
    ::chmod((Source() / "run.sh").c_str(), 0755);
    ::chmod((Source() / "readonly.txt").c_str(), 0444);
    // The step is a day and one second, so the files get different times and every other one is
    // odd. DOS times count in steps of two seconds and could not hold the odd ones. The times are
    // set after the contents because writing a file would change them again.
    int64_t when = 1600000001;
    for (const char* name : {"top.txt", "a/b/deep.bin", "empty.txt", "run.sh", "readonly.txt"}) {
      test::SetFileTime(Source() / name, when);
      when += 86401;
    }
    // The archive lies beside the source folder, not in it, so zip can't pick up its own output.
    return MakeInfoZip(dir_ / "tree.zip", Source(), "-r " + options);
  }

  TempDir dir_;
};

TEST_F(ZipArchiveTest, ExtractsAnInfoZipTreeWithModesAndTimes) {
  for (const std::string options : {"", "-0"}) {  // deflated and stored
    SCOPED_TRACE("zip " + options);
    // The second round starts from nothing: zip would update an archive that is already there, and
    // an ordinary user could not open the read-only source file for writing again.
    fs::remove_all(Base());
    fs::remove_all(Source());
    fs::remove(dir_ / "tree.zip");
    const fs::path archivePath = MakeInfoZipTree(options);
    ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
    ASSERT_TRUE(archive) << ZipLastError();
    ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
    ZipItem count;
    ASSERT_EQ(ZipArchiveItemInfo(archive.get(), -1, count), ZipOk);
    EXPECT_EQ(count.index, 8);  // five files and three folders
    EXPECT_EQ(count.name, "");
    EXPECT_EQ(count.modificationTime, 0u);
    // Extracts under the names the archive reports, in stored order, folders included; without the
    // folder items a/emptydir would be missing from the tree compared below.
    for (int32_t i = 0; i < count.index; ++i) {
      ZipItem item;
      ASSERT_EQ(ZipArchiveItemInfo(archive.get(), i, item), ZipOk);
      EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), i, item.name), ZipOk) << item.name;
    }
    EXPECT_EQ(test::ListTree(Base()), test::ListTree(Source()));
    // Modes and times are compared for the files only; for folders the tree comparison above
    // covers just name and kind.
    for (const char* name : {"top.txt", "a/b/deep.bin", "empty.txt", "run.sh", "readonly.txt"}) {
      EXPECT_EQ(ReadText(Base() / name), ReadText(Source() / name)) << name;
      EXPECT_EQ(ModeOf(Base() / name), ModeOf(Source() / name)) << name;
      EXPECT_EQ(ModifiedOf(Base() / name), ModifiedOf(Source() / name)) << name;
    }

    const std::map<std::string, ZipItem> items = Describe(archive.get());
    const ZipItem& run = items.at("run.sh");
    EXPECT_EQ(run.attributes, ZipAttrArchive);
    EXPECT_EQ(run.unixMode, static_cast<uint32_t>(S_IFREG | 0755));
    // run.sh is fourth in the list of times, so three steps were added: 1600000001 + 259203 =
    // 1600259204.
    EXPECT_EQ(run.modificationTime, FileTime(1600000001 + 3 * 86401));
    EXPECT_EQ(run.uncompressedSize, 18u);
    // Mode 0444 lacks the owner's write bit, and that is what shows up as ZipAttrReadOnly.
    EXPECT_EQ(items.at("readonly.txt").attributes, ZipAttrArchive | ZipAttrReadOnly);
    EXPECT_EQ(items.at("a/").attributes, ZipAttrArchive | ZipAttrFolder);
    EXPECT_EQ(items.at("a/b/deep.bin").uncompressedSize, 5000u);
    // Only the first round deflates; with -0 the data is stored as it is and can't come out
    // smaller.
    if (options.empty()) {
      EXPECT_LT(items.at("a/b/deep.bin").compressedSize, 5000u);
    }
  }
}

TEST_F(ZipArchiveTest, TheThreeKindsOfInputGiveTheSameItems) {
  const fs::path archivePath = MakeInfoZipTree("");
  const auto bytes = test::ReadFileBytes(archivePath);
  // The descriptor stands past other data: positions count from where it stood.
  const std::string junk(777, 'j');
  const fs::path embedded = dir_.Write("embedded.bin", junk + std::string(bytes.begin(), bytes.end()));
  const int fd = ::open(embedded.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, static_cast<off_t>(junk.size()), SEEK_SET), static_cast<off_t>(junk.size()));

  // With 1 as the third argument the first one points to a descriptor and the length is 0.
  ZipArchivePtr byHandle(ZipArchiveOpen(&fd, 0, 1, nullptr));
  ZipArchivePtr byName(ZipArchiveOpenFile(archivePath.string()));
  ZipArchivePtr byMemory(ZipArchiveOpenMemory(bytes.data(), bytes.size()));
  ASSERT_TRUE(byHandle && byName && byMemory);
  const auto expected = Describe(byName.get());
  for (ZipArchive* archive : {byHandle.get(), byMemory.get()}) {
    const auto items = Describe(archive);
    // Equal sizes plus the at() below, which throws on an unknown name, prove that both archives
    // hold the same set of names.
    ASSERT_EQ(items.size(), expected.size());
    for (const auto& [name, item] : items) {
      const ZipItem& other = expected.at(name);
      EXPECT_EQ(item.index, other.index) << name;
      EXPECT_EQ(item.attributes, other.attributes) << name;
      EXPECT_EQ(item.modificationTime, other.modificationTime) << name;
      EXPECT_EQ(item.accessTime, other.accessTime) << name;
      EXPECT_EQ(item.uncompressedSize, other.uncompressedSize) << name;
      EXPECT_EQ(ReadWhole(archive, item.index), ReadWhole(byName.get(), item.index)) << name;
    }
  }
  // The archive reads through the caller's descriptor, so it is released before that descriptor is
  // closed.
  byHandle.reset();
  ::close(fd);

  // Into a descriptor: written where it stands, left open; a folder item writes nothing.
  const auto items = Describe(byName.get());
  const int out = ::open((dir_ / "out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The five bytes move the descriptor forward. If unpacking went back to the start, "head:" would
  // be missing from the result.
  ASSERT_EQ(::write(out, "head:", 5), 5);
  EXPECT_EQ(ZipArchiveUnzip(byName.get(), items.at("a/b/deep.bin").index, &out, 0, ZipToHandle), ZipOk);
  EXPECT_EQ(ZipArchiveUnzip(byName.get(), items.at("a/").index, &out, 0, ZipToHandle), ZipOk);
  // Close answers 0 only if the descriptor is still open, so this shows that unpacking did not
  // close it.
  EXPECT_EQ(::close(out), 0);
  EXPECT_EQ(ReadText(dir_ / "out.bin"), "head:" + Bytes(5000, 2));
}

TEST_F(ZipArchiveTest, ReadsAnItemInPieces) {
  // The answers one item must give, call by call, with a buffer of 1024 bytes. An item of 2048
  // bytes ends with ZipOk on its second full buffer; no extra empty read is needed to learn that
  // it is over. An empty item answers ZipOk at once with a count of 0.
  struct Case {
    size_t size;
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // answer, count
  };
  const Case cases[] = {
      {2500, {{ZipMoreData, 1024}, {ZipMoreData, 1024}, {ZipOk, 452}}},
      {2048, {{ZipMoreData, 1024}, {ZipOk, 1024}}},
      {1000, {{ZipOk, 1000}}},
      {0, {{ZipOk, 0}}},
  };
  std::vector<PythonZipItem> items;
  for (const Case& c : cases) items.push_back({"item" + std::to_string(c.size), Bytes(c.size, 7)});
  const fs::path archivePath = MakePythonZip(dir_ / "pieces.zip", items);
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  for (int32_t index = 0; index < 4; ++index) {
    SCOPED_TRACE(cases[index].size);
    std::string data;
    for (const auto& [answer, expectedCount] : cases[index].pieces) {
      char buffer[1024];
      // A value no case expects, so a call that leaves the count untouched is noticed, even for
      // the empty item.
      uint32_t count = 99;
      EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), index, buffer, sizeof buffer, &count), answer);
      // The last error follows every call here, including ZipMoreData, which is no failure.
      EXPECT_EQ(ZipLastError(), answer);
      EXPECT_EQ(count, expectedCount);
      data.append(buffer, count);
    }
    EXPECT_EQ(data, Bytes(cases[index].size, 7));
  }
  // Another item in between closes the first; asking for it again starts it over.
  char buffer[1024];
  uint32_t count = 0;
  EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), 0, buffer, sizeof buffer, &count), ZipMoreData);
  EXPECT_EQ(ReadWhole(archive.get(), 1), Bytes(2048, 7));
  // All 2500 bytes are expected again, not the 1476 left after the first piece.
  EXPECT_EQ(ReadWhole(archive.get(), 0), Bytes(2500, 7));
}

TEST_F(ZipArchiveTest, RefusesBadArgumentsAndInputs) {
  const fs::path archivePath = MakePythonZip(dir_ / "one.zip", {{"one.txt", "1"}});
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  ZipItem item;
  char buffer[16];
  // The archive has one item, so 0 is its only item index. -1 asks for the count and is good for
  // ZipArchiveItemInfo alone, as the read with -1 below shows.
  EXPECT_EQ(ZipArchiveItemInfo(archive.get(), -2, item), ZipBadArgument);
  EXPECT_EQ(ZipArchiveItemInfo(archive.get(), 1, item), ZipBadArgument);
  EXPECT_EQ(ZipArchiveItemInfo(nullptr, 0, item), ZipBadArgument);
  EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 1, "x"), ZipBadArgument);
  EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), -1, buffer, sizeof buffer, nullptr), ZipBadArgument);
  EXPECT_EQ(ZipArchiveUnzip(archive.get(), 0, buffer, sizeof buffer, 4), ZipBadArgument);
  EXPECT_EQ(ZipArchiveSetBaseDir(archive.get(), ""), ZipBadArgument);
  // A non-null pointer to something else gets its own answer, ZipBadHandle, while null is
  // ZipBadArgument. The block is large and aligned so that looking into it as an archive stays
  // within its bounds.
  alignas(std::max_align_t) unsigned char notAHandle[512] = {7};
  EXPECT_EQ(ZipArchiveItemInfo(reinterpret_cast<ZipArchive*>(notAHandle), 0, item), ZipBadHandle);
  EXPECT_EQ(ZipLastError(), ZipBadHandle);

  EXPECT_FALSE(ZipArchiveOpenFile((dir_ / "missing.zip").string()));
  EXPECT_EQ(ZipLastError(), ZipCannotOpen);
  // Starting with the letters PK is not enough to be taken for an archive.
  EXPECT_FALSE(ZipArchiveOpenFile(dir_.Write("not.zip", "PK but not a zip at all").string()));
  EXPECT_EQ(ZipLastError(), ZipCannotOpen);
  EXPECT_FALSE(ZipArchiveOpenMemory("", 0));
  EXPECT_EQ(ZipLastError(), ZipCannotOpen);
  EXPECT_FALSE(ZipArchiveOpen(archivePath.c_str(), 0, 4, nullptr));
  EXPECT_EQ(ZipLastError(), ZipBadArgument);
  // A pipe can't go back, and a ZIP archive is found through the directory at its end, so opening
  // answers ZipNotSeekable rather than ZipCannotOpen.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(ZipArchiveOpen(&pipeEnds[0], 0, 1, nullptr));
  EXPECT_EQ(ZipLastError(), ZipNotSeekable);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST_F(ZipArchiveTest, KeepsEveryItemBelowTheBaseFolder) {
  fs::create_directories(dir_ / "outside");
  fs::create_directories(Base());
  fs::create_directory_symlink(dir_ / "outside", Base() / "escape");
  // 250 bytes in all, but no single part is over 124, which keeps each below the usual limit of
  // 255 for one file name.
  const std::string longName = "long/" + std::string(120, 'n') + "/" + std::string(120, 'm') + ".txt";
  struct Case {
    std::string stored;
    uint32_t answer;
    std::string lands;  // below the base
  };
  // The order matters: "escape/planted.txt" has to meet the link before "escape" replaces it with
  // a plain file. Some stored names are accepted because drive, root or parent steps are cut off
  // first, so "/abs.txt" lands as abs.txt. Others still climb after that, as "../evil.txt" does,
  // and are refused.
  const std::vector<Case> cases = {
      {"C:\\..\\..\\drive.txt", ZipOk, "drive.txt"},
      {"../evil.txt", ZipCannotOpen, ""},
      {"a/../../b.txt", ZipCannotOpen, ""},
      {"//etc/x.txt", ZipOk, "etc/x.txt"},
      {"/abs.txt", ZipOk, "abs.txt"},
      {"dir\\sub\\back.txt", ZipOk, "dir/sub/back.txt"},
      {"ctl\x01.txt", ZipCannotOpen, ""},
      {"escape/planted.txt", ZipCannotOpen, ""},
      {"escape", ZipOk, "escape"},  // the link itself is replaced, its target untouched
      {longName, ZipOk, longName},
      {"link", ZipCannotOpen, ""},
  };
  std::vector<PythonZipItem> items;
  for (const Case& c : cases) items.push_back({c.stored, "data of " + c.stored});
  // Changes the last case, so "link" has to stay at the end of the list. The Unix mode sits in the
  // upper 16 bits, giving 0xA1FF0000, which a signed 32-bit number could not hold.
  items.back().externalAttributes = static_cast<int64_t>(S_IFLNK | 0777) << 16;  // a symbolic link
  // A stored symbolic link keeps its target as the item's data.
  items.back().data = "../outside";
  const fs::path archivePath = MakePythonZip(dir_ / "hostile.zip", items);
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
  for (size_t i = 0; i < cases.size(); ++i) {
    ZipItem item;
    ASSERT_EQ(ZipArchiveItemInfo(archive.get(), static_cast<int32_t>(i), item), ZipOk);
    EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), static_cast<int32_t>(i), item.name), cases[i].answer)
        << cases[i].stored;
    // An empty lands means that the item must be refused, so there is nothing to read back.
    if (!cases[i].lands.empty()) {
      EXPECT_EQ(ReadText(Base() / cases[i].lands), "data of " + cases[i].stored);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "outside"));
  // Lists the whole temporary folder, so a file that landed beside the base would show too.
  // "base/escape" without the "@" that ListTree puts after links proves that the link became a
  // plain file.
  EXPECT_EQ(test::ListTree(dir_.Path()),
            (std::vector<std::string>{"base/", "base/abs.txt", "base/dir/", "base/dir/sub/", "base/dir/sub/back.txt",
                                      "base/drive.txt", "base/escape", "base/etc/", "base/etc/x.txt", "base/long/",
                                      "base/long/" + std::string(120, 'n') + "/", "base/" + longName, "hostile.zip", "outside/"}));
  // A target given by the caller is held to the same rule.
  for (const char* target : {"/tmp/absolute.txt", "", "x/../../up.txt", "D:drive.txt"}) {
    // Item 0 was extracted above, so the refusal is due to the target alone. Targets are not
    // cleaned as stored names are: a leading slash or a drive is refused here instead of being cut
    // off.
    EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 0, target), ZipCannotOpen) << target;
  }
}

TEST_F(ZipArchiveTest, RefusesNamesLongerThan4096Bytes) {
  const fs::path archivePath =
      MakePythonZip(dir_ / "names.zip", {{std::string(4096, 'a'), "fits"}, {std::string(4097, 'b'), "too long"}});
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  ZipItem item;
  EXPECT_EQ(ZipArchiveItemInfo(archive.get(), 0, item), ZipOk);
  EXPECT_EQ(item.name.size(), 4096u);
  // The archive still opens, and its first item stays usable. The long name fails only when its
  // own item is asked for, and as ZipCannotOpen, since index 1 itself is valid.
  EXPECT_EQ(ZipArchiveItemInfo(archive.get(), 1, item), ZipCannotOpen);
  char buffer[16];
  EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), 1, buffer, sizeof buffer, nullptr), ZipCannotOpen);
}

TEST_F(ZipArchiveTest, FolderItemsOfEveryHostBecomeFolders) {
  std::vector<PythonZipItem> items = {
      {"unix-folder", "", static_cast<int64_t>(S_IFDIR | 0755) << 16, 3},  // bit 30 without a trailing slash
      {"dos-folder", "", 0x10, 0},
      {"trailing/", "", 0, 3},
      {"unix-folder/inside.txt", "in"},
  };
  const fs::path archivePath = MakePythonZip(dir_ / "folders.zip", items);
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  // The base is given with a slash at its end, which has to work like the form without one.
  ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string() + "/"), ZipOk);
  for (int32_t i = 0; i < 4; ++i) {
    ZipItem item;
    ASSERT_EQ(ZipArchiveItemInfo(archive.get(), i, item), ZipOk);
    // The first two are folders by their attributes. "trailing/" has no folder bit to check and is
    // known by the slash in its name.
    if (i < 2) {
      EXPECT_EQ(item.attributes & ZipAttrFolder, ZipAttrFolder) << item.name;
    }
    // The last item needs unix-folder to exist as a folder, so it would fail if the first had been
    // written as an empty file.
    EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), i, item.name), ZipOk) << item.name;
  }
  EXPECT_EQ(test::ListTree(Base()), (std::vector<std::string>{"dos-folder/", "trailing/", "unix-folder/",
                                                              "unix-folder/inside.txt"}));
}

TEST_F(ZipArchiveTest, ADamagedItemWritesNothingAndKeepsTheOldFile) {
  const std::string name = "data.bin";
  for (const bool deflate : {true, false}) {
    for (const bool truncate : {false, true}) {
      // Truncation is about inflate running out of input, and a stored item doesn't go through
      // inflate.
      if (truncate && !deflate) continue;
      SCOPED_TRACE(std::string(deflate ? "deflated" : "stored") + (truncate ? ", truncated" : ", flipped"));
      fs::remove_all(Base());
      dir_.Write("base/" + name, "old");
      const fs::path archivePath = MakePythonZip(dir_ / "damaged.zip", {{name, Bytes(3000, 3), -1, 3, deflate}});
      auto bytes = test::ReadFileBytes(archivePath);
      // A local header has 30 fixed bytes and then the name, so with "data.bin" the item's data
      // begins at 38.
      const size_t data = 30 + name.size();  // zipfile writes no local extra field
      if (truncate) {
        // Both headers claim 40 compressed bytes: inflate runs dry before the end of the item.
        const size_t central = std::search(bytes.begin(), bytes.end(), "PK\1\2", "PK\1\2" + 4) - bytes.begin();
        // The compressed size is a little-endian field at offset 18 of the local header and 20 of
        // the central one. Setting its two low bytes to 40 and 0 is enough, because an item this
        // small has zeros in the upper two.
        bytes[18] = bytes[central + 20] = 40;
        bytes[19] = bytes[central + 21] = 0;
      } else {
        // One bit changes and the length stays, so for the stored item only the checksum can
        // reveal it.
        bytes[data + 20] ^= 0x40;
      }
      ZipArchivePtr archive(ZipArchiveOpenMemory(bytes.data(), bytes.size()));
      ASSERT_TRUE(archive);
      ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
      EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 0, name), ZipReadFailed);
      // The damage may show only at the end of the data, so the old file must not be touched
      // before the whole item has been unpacked and checked.
      EXPECT_EQ(ReadText(Base() / name), "old");
      EXPECT_EQ(test::ListTree(Base()), std::vector<std::string>{name});  // no part file left
      // Larger than the item's 3000 bytes, so a single call reaches the end, where the checksum is
      // compared.
      char buffer[4096];
      EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), 0, buffer, sizeof buffer, nullptr), ZipReadFailed);
    }
  }
}

// An ordinary user can't open a file of mode 0444 for writing, but replacing its entry needs write
// permission on the folder only.
TEST_F(ZipArchiveTest, ReplacesAReadOnlyFile) {
  const fs::path archivePath = MakePythonZip(dir_ / "one.zip", {{"file.txt", "new"}});
  dir_.Write("base/file.txt", "old");
  ::chmod((Base() / "file.txt").c_str(), 0444);
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
  EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 0, "file.txt"), ZipOk);
  EXPECT_EQ(ReadText(Base() / "file.txt"), "new");
}

TEST_F(ZipArchiveTest, RefusesEncryptedAndBzip2Items) {
  // Text that compresses well matters here: zip stores an item that doesn't shrink, and then the
  // bzip2 case would not meet bzip2 at all.
  dir_.Write("source/secret.txt", Bytes(2000, 4));
  struct Case {
    std::string options;
    const char* password;
    uint32_t answer;
  };
  const Case cases[] = {
      {"-P letmein", nullptr, ZipBadPassword},
      {"-Z bzip2", nullptr, ZipReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove_all(Base());
    fs::remove(dir_ / "special.zip");
    const fs::path archivePath = MakeInfoZip(dir_ / "special.zip", Source(), c.options, "secret.txt");
    ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string(), c.password));
    // Opening works in both cases; encryption and method only matter once the item's data is
    // wanted.
    ASSERT_TRUE(archive);
    ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
    EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 0, "secret.txt"), c.answer);
    if (c.answer == ZipOk) {
      EXPECT_EQ(ReadText(Base() / "secret.txt"), Bytes(2000, 4));
    } else {
      EXPECT_FALSE(fs::exists(Base() / "secret.txt"));
      char buffer[4096];
      EXPECT_EQ(ZipArchiveReadToMemory(archive.get(), 0, buffer, sizeof buffer, nullptr), c.answer);
    }
  }
}

TEST_F(ZipArchiveTest, TakesDosTimesAsLocalTime) {
  const char* saved = std::getenv("TZ");
  // Copied before TZ is changed, because setenv may invalidate the string getenv returned.
  const std::string previous = saved ? saved : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // Made on MS-DOS: the permissions come from the read-only bit.
  PythonZipItem summer{"summer.txt", "s", 0x20, 0};
  // 0x21 is the archive bit 0x20 plus the read-only bit 0x01, so this file ends up as 0444 and the
  // other as 0644.
  PythonZipItem winter{"winter.txt", "w", 0x21, 0};
  winter.dateTime[1] = 1;  // 2020-01-06 07:08:10
  const fs::path archivePath = MakePythonZip(dir_ / "dos.zip", {summer, winter});
  ZipArchivePtr archive(ZipArchiveOpenFile(archivePath.string()));
  ASSERT_TRUE(archive);
  ZipItem item;
  ASSERT_EQ(ZipArchiveItemInfo(archive.get(), 0, item), ZipOk);
  // The offset in force on the item's own date counts: 07:08:10 is two hours ahead of UTC in May
  // and one hour ahead in January.
  EXPECT_EQ(item.modificationTime, FileTime(1588741690));  // 2020-05-06 05:08:10 UTC
  // The archive gives only the DOS modification time, so the other two times take its value.
  EXPECT_EQ(item.accessTime, item.modificationTime);
  EXPECT_EQ(item.creationTime, item.modificationTime);
  ASSERT_EQ(ZipArchiveItemInfo(archive.get(), 1, item), ZipOk);
  EXPECT_EQ(item.modificationTime, FileTime(1578290890));  // 2020-01-06 06:08:10 UTC
  ASSERT_EQ(ZipArchiveSetBaseDir(archive.get(), Base().string()), ZipOk);
  EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 0, "summer.txt"), ZipOk);
  EXPECT_EQ(ZipArchiveExtractToFile(archive.get(), 1, "winter.txt"), ZipOk);
  EXPECT_EQ(ModifiedOf(Base() / "winter.txt"), 1578290890);
  EXPECT_EQ(ModeOf(Base() / "summer.txt"), 0644);
  EXPECT_EQ(ModeOf(Base() / "winter.txt"), 0444);
  // Tells an unset TZ from an empty one, which mean different things, and puts back what was there
  // for tests that run later in this process.
  if (saved) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(ZipLastError, IsKeptPerThread) {
  EXPECT_FALSE(ZipArchiveOpenFile("/nonexistent/archive.zip"));
  EXPECT_EQ(ZipLastError(), ZipCannotOpen);
  // Starts at 1 so that ZipOk can only come from the new thread, which has had no failure of its
  // own. Joining at once keeps the reference to seen valid and orders the write before the check.
  uint32_t seen = 1;
  std::thread([&seen] { seen = ZipLastError(); }).join();
  EXPECT_EQ(seen, ZipOk);
  EXPECT_EQ(ZipLastError(), ZipCannotOpen);
}

}  // namespace
}  // namespace kestrel
