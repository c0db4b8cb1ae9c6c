/*
 * Writes journals and reads them back, then feeds ReadJournal files that are missing, cut short or
 * damaged. A journal is a header line with the format's name, a number and the target folder, then
 * one line per record with its fields parted by tabs. The closing newline is what makes a line
 * count: an unfinished last line is dropped, while a whole line that does not parse refuses the
 * entire journal.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"
#include "tools/common/JobJournal.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Kind = JournalRecord::Kind;
using OldValue = JournalRecord::OldValue;

// Records of every kind, with the bytes a journal line must carry through: tabs, line breaks,
// '%', spaces and letters outside ASCII.
std::vector<JournalRecord> EveryKind() {
  // The path "a%20b" has to return with its percent sign, not as a space, so '%' must itself be
  // escaped. One inode is too large for 32 bits. Done stands last, and the test expects Finished()
  // to hold for this list.
  return {
      {.kind = Kind::Made, .Path = "/home/joueur/Jeux vidéo/Skyforge"},
      {.kind = Kind::Folder, .Path = "Donn\xC3\xA9" "es/Sous\tdossier"},
      {.kind = Kind::Temp, .Path = "Music/Title.mid", .Name = ".maj-new-abcdefgh"},
      {.kind = Kind::Put, .Path = "Kestrel.ini", .Device = 2049, .Inode = 1234567890123ULL},
      {.kind = Kind::Put, .Path = "a%20b\nc", .Name = "7", .Device = 1, .Inode = 2},
      {.kind = Kind::Put, .Path = "Music/Title.mid", .Name = ".maj-old-ABCDEFGH", .Device = 3, .Inode = 4,
       .Beside = true},
      {.kind = Kind::Key, .Path = "SOFTWARE\\Northwind", .Hive = RegistryHive::CurrentUser},
      {.kind = Kind::Value, .Path = "SOFTWARE\\Northwind", .Name = "GameVersion", .OldKind = OldValue::Dword,
       .Old = "354"},
      {.kind = Kind::Value, .Path = "SOFTWARE\\U", .Name = "Display Name", .OldKind = OldValue::String,
       .Old = "a\tb %41"},
      {.kind = Kind::Value, .Path = "SOFTWARE\\U", .Name = "New", .OldKind = OldValue::None},
      {.kind = Kind::Done},
  };
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(JobJournal, RecordsComeBackAsWrittenOneWholeLineEach) {
  test::TempDir dir;
  const fs::path file = dir / "journal";
  const fs::path target = dir / "Jeux\tvidéo";
  {
    JournalWriter writer;
    ASSERT_TRUE(writer.Create(file, target));
    EXPECT_FALSE(JournalWriter().Create(file, target));  // never over another job's journal
    for (const JournalRecord& record : EveryKind()) ASSERT_TRUE(writer.Append(record));
  }
  const std::string text = ReadAll(file);
  // Eleven records and the header make 12 newlines; a line break left raw in a path would add
  // another.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(EveryKind().size()) + 1);
  const auto journal = ReadJournal(file);
  ASSERT_TRUE(journal);
  // The target's name holds a tab, so the header needs escaping as the records do.
  EXPECT_EQ(journal->Target, target);
  EXPECT_EQ(journal->Records, EveryKind());
  EXPECT_TRUE(journal->Finished());
}

// A kill or a power cut can cut the last line short: that step was never taken. Anything else that
// does not read is no journal of ours, and nothing is done after it.
TEST(JobJournal, ALastLineCutShortIsIgnoredAndADamagedOneRefused) {
  test::TempDir dir;
  const std::string header = "kestrel-journal\t1\t/jeux/Skyforge\n";
  const std::string put = EncodeJournalRecord({.kind = Kind::Put, .Path = "Kestrel.ini", .Device = 1, .Inode = 2});
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file
    std::optional<size_t> records;     // nothing: refused
  };
  // The first 20 bytes of the header end in "/j" and look like a complete line with a shorter
  // target; only the missing newline tells them apart. Cutting 3 bytes from the second put takes
  // its newline too, so one record remains. In "a%4" the escape has one digit where two are
  // needed.
  const Case cases[] = {
      {"no journal", std::nullopt, 0},
      {"an empty journal", "", 0},
      {"the first line cut short", header.substr(0, 20), 0},
      {"a record", header + put, 1},
      {"a record cut short", header + put + put.substr(0, put.size() - 3), 1},
      {"done cut short", header + put + "don", 1},
      {"an unknown record", header + "move\tx\n" + put, std::nullopt},
      {"a number that is none", header + "put\tx\t1\tone\tnone\t\n", std::nullopt},
      {"a bad escape", header + "dir\ta%4\n", std::nullopt},
      {"another format", "kestrel-journal\t2\t/jeux\n", std::nullopt},
      {"no target", "kestrel-journal\t1\t\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "journal";
    // The cases share one path, so the previous file must go before a case that writes none.
    fs::remove(file);
    if (c.bytes) dir.Write("journal", *c.bytes);
    const auto journal = ReadJournal(file);
    // A missing or empty journal is still a value, with no records; only a refused one is nullopt.
    // Stopping here on a mismatch keeps the reads of c.records below valid.
    ASSERT_EQ(journal.has_value(), c.records.has_value());
    if (journal) {
      EXPECT_EQ(journal->Records.size(), *c.records);
      // No case holds a whole "done" line, and "don" without its newline must not pass for one.
      EXPECT_FALSE(journal->Finished());
    }
  }
}

}  // namespace
}  // namespace kestrel
