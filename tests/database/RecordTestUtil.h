#pragma once
// Hex helpers for the record tests: what a record or catalog writes, and loading from hex.
#include <gtest/gtest.h>

#include <string>

#include "database/Catalog.h"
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

}  // namespace kestrel::test
