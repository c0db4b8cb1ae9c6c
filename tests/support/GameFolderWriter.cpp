/*
 * Collects a game in memory and writes it out as a folder of data files. The catalogs, map tree
 * and maps are filled through TGameFolderWriter, and nothing reaches the disk before Write, except
 * through WriteFile, which stores its bytes at once. Each data file begins with its header string,
 * followed by what the records save of themselves.
 */
#include "tests/support/GameFolderWriter.h"

#include "database/DataFileHeader.h"
#include "database/StreamUtils.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

namespace {

// Top-level chunk ids are below this.
constexpr int32_t kLastDatabaseChunk = 40;

// The body comes as a finished stream because its length has to be written before it.
void WriteChunk(TMemoryStream& out, int32_t id, const TMemoryStream& body) {
  WriteVarInt(out, static_cast<uint32_t>(id), false);
  WriteVarInt(out, static_cast<uint32_t>(body.Bytes().size()), false);
  out.Write(body.Bytes().data(), body.Bytes().size());
}

}  // namespace

std::vector<uint8_t> DatabaseBytes(const TLcfDataBase& database) {
  TMemoryStream out;
  WriteLenString(out, std::string(kDataBaseHeader));
  for (int32_t id = 1; id <= kLastDatabaseChunk; ++id) {
    TMemoryStream body;
    if (const TCatalog* catalog = database.CatalogOf(id)) {
      catalog->SaveToStream(body);
    } else if (const TCatalogBaseItem* record = database.RecordOf(id)) {
      record->SaveToStream(body);
    } else {
      // An id with neither a catalog nor a record leaves no trace in the file, not even an empty
      // chunk.
      continue;
    }
    WriteChunk(out, id, body);
  }
  return std::move(out.Bytes());
}

std::vector<uint8_t> MapTreeBytes(const TLcfMapTree& tree) {
  TMemoryStream out;
  WriteLenString(out, std::string(kMapTreeHeader));
  tree.SaveToStream(out);
  // The order list is stored as its count and then the ids, with the active map and the start
  // position behind it.
  WriteVarInt(out, static_cast<uint32_t>(tree.TreeOrder.size()), false);
  for (int32_t id : tree.TreeOrder) WriteVarInt(out, static_cast<uint32_t>(id), false);
  WriteVarInt(out, static_cast<uint32_t>(tree.ActiveMapId), false);
  tree.StartPosition.SaveToStream(out);
  return std::move(out.Bytes());
}

std::vector<uint8_t> MapBytes(const TLcfMap& map) {
  TMemoryStream out;
  WriteLenString(out, std::string(kMapUnitHeader));
  map.SaveToStream(out);
  return std::move(out.Bytes());
}

std::vector<uint8_t> HeaderOnlyDatabaseBytes() {
  TMemoryStream out;
  WriteLenString(out, std::string(kDataBaseHeader));
  return std::move(out.Bytes());
}

std::vector<uint8_t> HeaderOnlyMapBytes() {
  TMemoryStream out;
  WriteLenString(out, std::string(kMapUnitHeader));
  // The 0 ends a chunk list that has no chunks.
  out.WriteByte(0);
  return std::move(out.Bytes());
}

TGameFolderWriter::TGameFolderWriter(std::filesystem::path folder) : folder_(std::move(folder)) {
  // The root has id 0 and must stand first in the tree order; AddMap appends its maps behind it.
  TLcfMapTreeItem* root = MapTree.GetOrCreate(0);
  root->Type = TLcfMapTreeItem::kRoot;
  MapTree.TreeOrder.push_back(0);
}

// Asking again for an id gives the same map back, and the new parentId is then ignored.
TLcfMap& TGameFolderWriter::AddMap(int32_t id, int32_t parentId) {
  auto& map = maps_[id];
  if (!map) {
    // The map points into this writer's Database, so it must not be used after the writer is gone.
    map = std::make_unique<TLcfMap>(id, &Database.LcfChipSet);
    TLcfMapTreeItem* entry = MapTree.GetOrCreate(id);
    entry->Name = MapFileName(id);
    entry->Type = TLcfMapTreeItem::kMap;
    entry->ParentId = parentId;
    MapTree.TreeOrder.push_back(id);
  }
  return *map;
}

// The map id is stored as given, without a look at whether such a map was added.
void TGameFolderWriter::SetStart(int32_t mapId, int32_t x, int32_t y) {
  MapTree.StartPosition.PartyMapID = mapId;
  MapTree.StartPosition.PartyX = x;
  MapTree.StartPosition.PartyY = y;
}

void TGameFolderWriter::SetIni(std::string key, std::string value) { ini_.emplace_back(std::move(key), std::move(value)); }

void TGameFolderWriter::AddFile(std::string relative, std::vector<uint8_t> bytes) {
  files_.emplace_back(std::move(relative), std::move(bytes));
}

void TGameFolderWriter::WriteFile(std::string_view relative, const std::vector<uint8_t>& bytes) const {
  WriteFileBytes(folder_ / relative,
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Changes nothing in the writer, so more can be added afterwards and the folder written again.
void TGameFolderWriter::Write() const {
  WriteFile("Kestrel.ldb", DatabaseHeaderOnly ? HeaderOnlyDatabaseBytes() : DatabaseBytes(Database));
  WriteFile("Kestrel.lmt", MapTreeBytes(MapTree));
  for (const auto& [id, map] : maps_) WriteFile(MapFileName(id), MapBytes(*map));
  // Without any setting no ini file is made.
  if (!ini_.empty()) {
    std::string text = "[Kestrel]\r\n";
    for (const auto& [key, value] : ini_) text += key + "=" + value + "\r\n";
    WriteFile("Kestrel.ini", std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Extra files come last, after the generated ones.
  for (const auto& [relative, bytes] : files_) WriteFile(relative, bytes);
}

void WriteSmallestGame(const std::filesystem::path& folder) {
  TGameFolderWriter game(folder);
  game.DatabaseHeaderOnly = true;
  game.AddMap(1);
  game.SetStart(1, 0, 0);
  game.SetIni("FullPackageFlag", "1");
  game.Write();
  // Has to follow Write, which has just stored the full form of map 1 under the same name.
  game.WriteFile(MapFileName(1), HeaderOnlyMapBytes());
}

}  // namespace kestrel::test
