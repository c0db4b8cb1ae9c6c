#include "database/StreamUtils.h"

namespace kestrel {

int32_t ReadVarInt(TStream& stream) {
  uint32_t result = 0;
  for (;;) {
    const uint8_t byte = stream.ReadByte();
    result = (result << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return static_cast<int32_t>(result);
  }
}

int VarIntSize(uint32_t value) {
  int n = 1;
  for (int i = 1; i <= 4; ++i) {
    if ((value >> (7 * i)) != 0) n = i + 1;
  }
  return n;
}

void WriteVarInt(TStream& stream, uint32_t value, bool withLength) {
  uint8_t bytes[6];
  int k = 0;
  const int n = VarIntSize(value);
  if (withLength) bytes[k++] = static_cast<uint8_t>(n);
  for (int i = n - 1; i >= 1; --i) bytes[k++] = static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | 0x80);
  bytes[k++] = static_cast<uint8_t>(value & 0x7F);
  stream.Write(bytes, static_cast<size_t>(k));
}

int32_t ReadVarLength(TStream& stream) {
  const int32_t length = ReadVarInt(stream);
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
