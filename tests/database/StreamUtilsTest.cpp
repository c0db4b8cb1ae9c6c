/*
 * Checks variable-length integers and length-prefixed strings against bytes spelled out in hex,
 * all through TMemoryStream. Two small helpers turn a value into hex and back, so one table row
 * pins both directions. The string tests build on the same integers, which carry the length.
 */
#include <gtest/gtest.h>

#include "database/StreamUtils.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::HexBytes;
using test::ToHex;

std::string Written(uint32_t value, bool withLength) {
  TMemoryStream s;
  WriteVarInt(s, value, withLength);
  return ToHex(s.Bytes());
}

int32_t ReadHex(const char* hex) {
  TMemoryStream s(HexBytes(hex));
  const int32_t value = ReadVarInt(s);
  // Leftover bytes would mean the reader stopped early, so each sample must be consumed whole.
  EXPECT_EQ(s.Remaining(), 0) << hex;
  return value;
}

// Each byte carries seven bits, highest group first, with the top bit set on all but the last: 300
// is 2 * 128 + 44, hence 82 2C.
TEST(VarInt, WritesMinimalBigEndianGroups) {
  const struct {
    uint32_t value;
    const char* plain;
    const char* withLength;
  } cases[] = {
      {0, "00", "01 00"},
      {127, "7F", "01 7F"},
      {128, "81 00", "02 81 00"},
      {300, "82 2C", "02 82 2C"},
      {16384, "81 80 00", "03 81 80 00"},
      {0x0FFFFFFF, "FF FF FF 7F", "04 FF FF FF 7F"},
      {0x10000000, "81 80 80 80 00", "05 81 80 80 80 00"},
      {0xFFFFFFFF, "8F FF FF FF 7F", "05 8F FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.value, false), c.plain) << c.value;
    EXPECT_EQ(Written(c.value, true), c.withLength) << c.value;
    EXPECT_EQ(static_cast<uint32_t>(ReadHex(c.plain)), c.value) << c.plain;
  }
}

TEST(VarInt, ReadsNonMinimalAndOverlongForms) {
  EXPECT_EQ(ReadHex("80 05"), 5);
  EXPECT_EQ(ReadHex("8F FF FF FF 7F"), -1);
  // Groups shifted beyond 32 bits are lost.
  EXPECT_EQ(ReadHex("FF 80 80 80 80 01"), 1);
}

TEST(VarInt, TruncatedInputRaisesReadError) {
  TMemoryStream s(HexBytes("81 80"));
  EXPECT_THROW(ReadVarInt(s), EReadError);
}

TEST(LenString, RoundTripsBytesAbove127) {
  const std::string text("\x83\x65\x83\x58\x83\x67 \xE9t\xE9", 10);
  TMemoryStream s;
  WriteLenString(s, text);
  EXPECT_EQ(s.Bytes()[0], 10);
  // Writing leaves the position at the end, so rewind before reading.
  s.SetPosition(0);
  EXPECT_EQ(ReadLenString(s), text);
}

TEST(LenString, EmptyStringIsOneByte) {
  TMemoryStream s(HexBytes("00 41"));
  EXPECT_EQ(ReadLenString(s), "");
  EXPECT_EQ(s.Position(), 1);
}

TEST(LenString, LengthBeyondTheDataFailsBeforeAllocating) {
  // The lengths are 3 with two bytes left, INT32_MAX with one, and -1 with none.
  for (const char* hex : {"03 41 42", "87 FF FF FF 7F 41", "8F FF FF FF 7F"}) {
    TMemoryStream s(HexBytes(hex));
    EXPECT_THROW(ReadLenString(s), EReadError) << hex;
  }
}

}  // namespace
}  // namespace kestrel
