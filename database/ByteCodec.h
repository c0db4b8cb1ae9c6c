#pragma once
// Varints and length strings read from and appended to byte buffers held in memory: the decoded
// forms of event scripts and move routes are built from a blob in one pass, without a stream call
// per number. Same encoding as StreamUtils.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Stream.h"

namespace kestrel {

class TByteReader {
public:
  explicit TByteReader(std::span<const uint8_t> bytes) : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool AtEnd() const { return pos_ == end_; }
  size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }

  // Groups shifted past 32 bits are lost; EReadError when the bytes end inside the number.
  int32_t ReadVarInt() {
    uint32_t result = 0;
    for (;;) {
      if (pos_ == end_) throw EReadError();
      const uint8_t byte = *pos_++;
      result = (result << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return static_cast<int32_t>(result);
    }
  }

  // A count of items that take at least one byte each: EReadError when negative or larger than
  // the bytes left, so nothing is allocated for it.
  int32_t ReadVarLength() {
    const int32_t length = ReadVarInt();
    if (length < 0 || static_cast<size_t>(length) > Remaining()) throw EReadError();
    return length;
  }

  void ReadLenString(std::string& text) {
    const size_t length = static_cast<size_t>(ReadVarLength());
    text.assign(reinterpret_cast<const char*>(pos_), length);
    pos_ += length;
  }

private:
  const uint8_t* pos_;
  const uint8_t* end_;
};

// Writes value at out (room for 5 bytes) and answers the position after it.
inline uint8_t* PutVarInt(uint8_t* out, uint32_t value) {
  if (value < 0x80) {
    *out++ = static_cast<uint8_t>(value);
    return out;
  }
  int n = 1;
  for (int i = 1; i <= 4; ++i) {
    if ((value >> (7 * i)) != 0) n = i + 1;
  }
  for (int i = n - 1; i >= 1; --i) *out++ = static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | 0x80);
  *out++ = static_cast<uint8_t>(value & 0x7F);
  return out;
}

inline constexpr size_t kMaxVarIntSize = 5;

inline void AppendVarInt(std::vector<uint8_t>& out, uint32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<uint8_t>(value));
    return;
  }
  int n = 1;
  for (int i = 1; i <= 4; ++i) {
    if ((value >> (7 * i)) != 0) n = i + 1;
  }
  for (int i = n - 1; i >= 1; --i) out.push_back(static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | 0x80));
  out.push_back(static_cast<uint8_t>(value & 0x7F));
}

inline void AppendLenString(std::vector<uint8_t>& out, const std::string& text) {
  AppendVarInt(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The bytes from the stream's position to its end (a view when the stream is held in memory,
// else read into holder); the position moves to the end.
std::span<const uint8_t> TakeRemainingBytes(TStream& stream, std::vector<uint8_t>& holder);

}  // namespace kestrel
