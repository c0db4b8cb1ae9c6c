/*
 * Converts script lines to and from bytes: code, indent, text length, text, parameter count,
 * parameters. Nothing in the bytes marks a field, so Decode and Encode must keep the same order.
 * Decode does not add a missing end line; that is left to EnsureEndLine.
 */
#include "database/LD_EventScript.h"

#include <algorithm>

#include "database/ByteCodec.h"

namespace kestrel {

void TLcfEventScriptLine::SetParamCount(int32_t count) { params_.resize(static_cast<size_t>(count < 0 ? 0 : count)); }

TLcfEventScriptLine& TLcfEventScriptList::Add(TLcfEventScriptLine line) {
  // The returned reference holds only until lines_ next changes, since growth can move the lines.
  lines_.push_back(std::move(line));
  return lines_.back();
}

void TLcfEventScriptList::Decode(std::span<const uint8_t> blob) {
  lines_.clear();
  TByteReader reader(blob);
  try {
    while (!reader.AtEnd()) {
      TLcfEventScriptLine& line = lines_.emplace_back();
      line.Code = reader.ReadVarInt();
      line.Indent = reader.ReadVarInt();
      reader.ReadLenString(line.Text);
      // Every parameter takes at least one byte: the count is checked before allocating.
      const int32_t count = reader.ReadVarLength();
      line.params_.resize(static_cast<size_t>(count));
      for (int32_t& value : line.params_) value = reader.ReadVarInt();
    }
  } catch (...) {
    // A failed read discards the lines already decoded, so a broken blob never leaves half a
    // script.
    lines_.clear();
    throw;
  }
}

void TLcfEventScriptList::Encode(std::vector<uint8_t>& out) const {
  // Room for the longest form of every number, written through a pointer, then trimmed.
  size_t room = 0;
  // The 4 numbers are code, indent, text length and parameter count. A line with 5 bytes of text
  // and 2 parameters reserves 6 numbers and 5 bytes.
  for (const TLcfEventScriptLine& line : lines_) room += 4 * kMaxVarIntSize + line.Text.size() + kMaxVarIntSize * line.params_.size();
  // Bytes already in out are kept, and the script is appended after them.
  const size_t start = out.size();
  out.resize(start + room);
  uint8_t* p = out.data() + start;
  for (const TLcfEventScriptLine& line : lines_) {
    p = PutVarInt(p, static_cast<uint32_t>(line.Code));
    // The cast keeps the 32-bit pattern, so negative values are written too.
    p = PutVarInt(p, static_cast<uint32_t>(line.Indent));
    p = PutVarInt(p, static_cast<uint32_t>(line.Text.size()));
    p = std::copy(line.Text.begin(), line.Text.end(), p);
    p = PutVarInt(p, static_cast<uint32_t>(line.params_.size()));
    for (int32_t value : line.params_) p = PutVarInt(p, static_cast<uint32_t>(value));
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

void TLcfEventScriptList::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> holder;
  Decode(TakeRemainingBytes(stream, holder));
}

void TLcfEventScriptList::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> bytes;
  Encode(bytes);
  stream.Write(bytes.data(), bytes.size());
}

// Encoding and decoding reproduce every field exactly, so a direct copy is the same deep copy.
void TLcfEventScriptList::Assign(const TLcfEventScriptList& source) {
  if (&source != this) lines_ = source.lines_;
}

void TLcfEventScriptList::EnsureEndLine() {
  // A default-constructed line serves as the end line. Nothing is added when one is already last,
  // so repeated calls are harmless.
  if (lines_.empty() || !lines_.back().IsEndOfScript()) lines_.emplace_back();
}

}  // namespace kestrel
