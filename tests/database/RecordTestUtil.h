#pragma once
// Helpers for the record tests: what a record or catalog writes, loading from hex, round trips,
// and the messages lookups raise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/StreamUtils.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

template <class T>
std::string SavedHex(const T& target) {
  TMemoryStream s;
  target.SaveToStream(s);
  return ToHex(s.Bytes());
}

// Loads from hex and expects every byte consumed.
template <class T>
void LoadHex(T& target, const std::string& hex) {
  TMemoryStream s(HexBytes(hex));
  target.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0) << hex;
}

// The hex form as ToHex writes it, from hex written by hand with any spacing.
inline std::string Hex(const std::string& hex) { return ToHex(HexBytes(hex)); }

// One byte as two hex digits.
inline std::string ToHexByte(int value) { return ToHex({static_cast<uint8_t>(value)}); }

inline std::vector<int32_t> WrittenChunkIds(const TCatalogBaseItem& record) {
  TMemoryStream s;
  record.SaveToStream(s);
  s.SetPosition(0);
  std::vector<int32_t> ids;
  for (int32_t id = ReadVarInt(s); id != 0; id = ReadVarInt(s)) {
    ids.push_back(id);
    const int32_t length = ReadVarLength(s);
    s.SetPosition(s.Position() + length);
  }
  return ids;
}

// A hex group written n times, for long blocks in golden bytes.
inline std::string RepeatHex(const std::string& hex, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += hex + " ";
  return out;
}

// Saves source and loads the bytes into target; answers the stored form.
template <class T>
std::vector<uint8_t> RoundTrip(const T& source, T& target) {
  TMemoryStream s;
  source.SaveToStream(s);
  s.SetPosition(0);
  target.LoadFromStream(s);
  return s.Bytes();
}

// Expects call to raise an Exception with exactly this message.
inline void ExpectMessage(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), message);
  }
}

}  // namespace kestrel::test
