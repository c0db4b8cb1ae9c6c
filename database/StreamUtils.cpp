/*
 * Reads and writes the variable-length integers and the length-prefixed strings built on them.
 * Stored lengths pass through one check against the bytes left before memory is sized from them.
 */
#include "database/StreamUtils.h"

namespace kestrel {

int32_t ReadVarInt(TStream& stream) {
  uint32_t result = 0;
  for (;;) {
    // The bytes 0x81 0x00 give 1, then 1 x 128 + 0 = 128.
    const uint8_t byte = stream.ReadByte();
    result = (result << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return static_cast<int32_t>(result);
  }
}

void WriteVarInt(TStream& stream, uint32_t value, bool withLength) {
  // Room for the optional count byte and the longest integer, so everything goes out in one Write.
  uint8_t bytes[1 + kMaxVarIntSize];
  uint8_t* out = bytes;
  if (withLength) *out++ = static_cast<uint8_t>(VarIntSize(value));
  out = PutVarInt(out, value);
  stream.Write(bytes, static_cast<size_t>(out - bytes));
}

int32_t ReadVarLength(TStream& stream) {
  const int32_t length = ReadVarInt(stream);
  // A value with bit 31 set turns negative in the cast, so both ends are tested.
  if (length < 0 || length > stream.Remaining()) throw EReadError();
  return length;
}

void ReadLenString(TStream& stream, std::string& text) {
  const int32_t length = ReadVarLength(stream);
  text.resize(static_cast<size_t>(length));
  stream.ReadBuffer(text.data(), text.size());
}

std::string ReadLenString(TStream& stream) {
  std::string text;
  ReadLenString(stream, text);
  return text;
}

void WriteLenString(TStream& stream, const std::string& text) {
  WriteVarInt(stream, static_cast<uint32_t>(text.size()), false);
  stream.Write(text.data(), text.size());
}

}  // namespace kestrel
