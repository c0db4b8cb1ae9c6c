#pragma once
// The two primitives of every data file: big-endian base-128 integers and length-prefixed strings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Stream.h"

namespace kestrel {

// Reads 7-bit groups, most significant first, until a byte with bit 7 clear; groups shifted past
// 32 bits are lost.
int32_t ReadVarInt(TStream& stream);
// Writes the minimal 1..5 bytes; withLength first writes one byte holding that count.
void WriteVarInt(TStream& stream, uint32_t value, bool withLength);
// Number of bytes WriteVarInt writes for value (without the length byte).
inline int VarIntSize(uint32_t value) {
  int n = 1;
  for (int i = 1; i <= 4; ++i) {
    if ((value >> (7 * i)) != 0) n = i + 1;
  }
  return n;
}
inline constexpr size_t kMaxVarIntSize = 5;
// Writes value's groups at out (room for kMaxVarIntSize bytes); answers the position after them.
inline uint8_t* PutVarInt(uint8_t* out, uint32_t value) {
  const int n = VarIntSize(value);
  for (int i = n - 1; i >= 1; --i) *out++ = static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | 0x80);
  *out++ = static_cast<uint8_t>(value & 0x7F);
  return out;
}

// Raises EReadError when the stored length exceeds the bytes left, before allocating.
void ReadLenString(TStream& stream, std::string& text);
std::string ReadLenString(TStream& stream);
void WriteLenString(TStream& stream, const std::string& text);

// Reads a varint used as a byte count or element count: raises EReadError when it is negative or
// larger than the bytes left in the stream.
int32_t ReadVarLength(TStream& stream);

}  // namespace kestrel
