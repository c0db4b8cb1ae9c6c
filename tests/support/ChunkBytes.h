#pragma once
// Stored forms of records for tests: what a record saves, a record loaded from bytes, chunk lists
// put together by hand and taken apart.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "database/Catalog.h"

namespace kestrel::test {

std::vector<uint8_t> Saved(const TCatalogBaseItem& item);
std::vector<uint8_t> Saved(const TCatalog& catalog);
void Load(TCatalogBaseItem& item, const std::vector<uint8_t>& bytes);
void Load(TCatalog& catalog, const std::vector<uint8_t>& bytes);
// A chunk list from (id, body) pairs, ended by 0.
std::vector<uint8_t> ChunkList(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& chunks);
// Chunk id -> body of a stored chunk list.
std::map<int32_t, std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& bytes);
// The varint of a value, as an integer chunk's body.
std::vector<uint8_t> IntBody(int32_t value);
// The 8 bytes of a real chunk's body.
std::vector<uint8_t> DoubleBody(double value);

}  // namespace kestrel::test
