/*
 * Checks the memory, window and file streams against one contract: a position that reads advance,
 * EReadError when bytes run out, and EFOpenError when a file cannot be opened. Most cases move the
 * position first, so each expectation depends on the reads before it.
 */
#include <gtest/gtest.h>

#include "platform/Stream.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

TEST(MemoryStream, ReadsWritesAndSeeks) {
  TMemoryStream s;
  s.Write("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  char buf[3];
  s.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  // Seeking to 2 and reading 3 leaves the position at 5 of 6.
  EXPECT_EQ(s.Remaining(), 1);
  EXPECT_EQ(s.ReadByte(), 'f');
  EXPECT_THROW(s.ReadByte(), EReadError);
  s.SetPosition(10);  // seeking past the end is allowed; reading there is not
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
}

TEST(StreamWindow, ClipsReadsToItsRange) {
  // Each byte equals its own offset, so a value read through the window tells where it came from:
  // offset 0 of the window gives 2.
  TMemoryStream base(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7});
  TStreamWindow window(base, 2, 3);
  EXPECT_EQ(window.Size(), 3);
  uint8_t buf[8];
  // Read returns a short count at the end of the range, whereas ReadByte throws there.
  EXPECT_EQ(window.Read(buf, 8), 3u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2], 4);
  EXPECT_THROW(window.ReadByte(), EReadError);

  TStreamWindow beyond(base, 6, 100);  // clipped to the base's end
  EXPECT_EQ(beyond.Size(), 2);
}

TEST(FileStream, RoundTripsAndReportsMissingFiles) {
  test::TempDir dir;
  {
    // The inner scope destroys the writer before the file is opened again for reading.
    TFileStream out(dir / "f.bin", TFileMode::Create);
    out.Write("\x01\x02\x03", 3);
  }
  TFileStream in(dir / "f.bin", TFileMode::OpenRead);
  EXPECT_EQ(in.Size(), 3);
  EXPECT_EQ(in.ReadByte(), 1);
  in.SetPosition(2);
  EXPECT_EQ(in.ReadByte(), 3);
  EXPECT_THROW(in.ReadByte(), EReadError);
  EXPECT_THROW(TFileStream(dir / "missing", TFileMode::OpenRead), EFOpenError);
}

// The message names the file; a control byte in the name shows instead of printing as nothing.
TEST(FileStream, AFileThatCannotBeOpenedIsNamedInTheMessage) {
  test::TempDir dir;
  struct Case {
    std::string name;
    TFileMode mode;
    std::string shown;
  };
  // The third case fails because its parent folder does not exist. Tab and 0x7F appear as \x09 and
  // \x7F, while the slash stays a separator.
  const Case cases[] = {
      {"missing", TFileMode::OpenRead, "Cannot open file \"" + (dir / "missing").string() + "\". "},
      {"\x01", TFileMode::OpenRead, "Cannot open file \"" + (dir / "\\x01").string() + "\". "},
      {"a\tb\x7f/c", TFileMode::Create, "Cannot create file \"" + (dir / "a\\x09b\\x7F/c").string() + "\". "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    try {
      TFileStream stream(dir / c.name, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const EFOpenError& error) {
      // Only the beginning is compared; the text after it is left open.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.shown)) << error.what();
    }
  }
}

}  // namespace
}  // namespace kestrel
