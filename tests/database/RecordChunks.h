#pragma once
// The chunk ids a record writes, in order, read back from its stored form.
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/StreamUtils.h"

namespace kestrel::test {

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

}  // namespace kestrel::test
