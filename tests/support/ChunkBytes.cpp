/*
 * Passes records through memory streams to get or read their stored bytes, and builds or splits
 * chunk lists without any record. In a list each chunk is its id, its body's length and the body,
 * and ChunkList and Chunks agree on that form.
 */
#include "tests/support/ChunkBytes.h"

#include <cstring>

#include "database/StreamUtils.h"

namespace kestrel::test {

std::vector<uint8_t> Saved(const TCatalogBaseItem& item) {
  TMemoryStream out;
  item.SaveToStream(out);
  return out.Bytes();
}

std::vector<uint8_t> Saved(const TCatalog& catalog) {
  TMemoryStream out;
  catalog.SaveToStream(out);
  return out.Bytes();
}

void Load(TCatalogBaseItem& item, const std::vector<uint8_t>& bytes) {
  TSpanStream in(bytes);
  item.LoadFromStream(in);
}

void Load(TCatalog& catalog, const std::vector<uint8_t>& bytes) {
  TSpanStream in(bytes);
  catalog.LoadFromStream(in);
}

// The ids must not be 0, because Chunks would take such a chunk for the end of the list.
std::vector<uint8_t> ChunkList(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& chunks) {
  TMemoryStream out;
  for (const auto& [id, body] : chunks) {
    WriteVarInt(out, static_cast<uint32_t>(id), false);
    WriteVarInt(out, static_cast<uint32_t>(body.size()), false);
    out.Write(body.data(), body.size());
  }
  WriteVarInt(out, 0, false);
  return out.Bytes();
}

std::map<int32_t, std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& bytes) {
  std::map<int32_t, std::vector<uint8_t>> chunks;
  TSpanStream stream(bytes);
  for (;;) {
    const int32_t id = ReadVarInt(stream);
    // The end mark has no length after it, and bytes behind it are left unread.
    if (id == 0) break;
    std::vector<uint8_t> body(static_cast<size_t>(ReadVarLength(stream)));
    stream.ReadBuffer(body.data(), body.size());
    // When an id comes twice, the later body replaces the earlier one.
    chunks[id] = std::move(body);
  }
  return chunks;
}

std::vector<uint8_t> IntBody(int32_t value) {
  TMemoryStream out;
  WriteVarInt(out, static_cast<uint32_t>(value), false);
  return out.Bytes();
}

std::vector<uint8_t> DoubleBody(double value) {
  std::vector<uint8_t> body(sizeof value);
  // The bytes keep the order they have in the machine's memory.
  std::memcpy(body.data(), &value, sizeof value);
  return body;
}

}  // namespace kestrel::test
