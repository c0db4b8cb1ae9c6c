#pragma once
// Writes a game folder from records: "Kestrel.ldb", "Kestrel.lmt", "Map%.4d.Imu" files, "Kestrel.ini"
// and material files. Tests, fuzz seeds, benchmarks and the demo game make game data only this way.
//
//   TGameFolderWriter game(dir.Path());
//   game.Database.LcfSkill.GetOrCreate(2)->Name = "Fire";
//   game.AddMap(1).Width = 30;
//   game.Write();
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/DataBaseObj.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"

namespace kestrel::test {

// Stored forms of the three data files, header first.
std::vector<uint8_t> DatabaseBytes(const TLcfDataBase& database);
std::vector<uint8_t> MapTreeBytes(const TLcfMapTree& tree);
std::vector<uint8_t> MapBytes(const TLcfMap& map);
// A file that holds only its header ("LcfDataBase"), or a header and an empty chunk list ("LcfMapUnit").
std::vector<uint8_t> HeaderOnlyDatabaseBytes();
std::vector<uint8_t> HeaderOnlyMapBytes();

class TGameFolderWriter {
public:
  // A tree holding its root entry (ID 0), nothing written yet.
  explicit TGameFolderWriter(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return folder_; }

  // A map (its tree entry under parentId, in tree order, and its map file, both created on first use).
  TLcfMap& AddMap(int32_t id, int32_t parentId = 0);
  TLcfMap& Map(int32_t id) { return *maps_.at(id); }
  // Where the party starts.
  void SetStart(int32_t mapId, int32_t x, int32_t y);
  // A value of section "Kestrel" of "Kestrel.ini".
  void SetIni(std::string key, std::string value);
  // A file of the game folder, such as "ChipSet/Basis.png".
  void AddFile(std::string relative, std::vector<uint8_t> bytes);

  // Everything: the database (only its header when DatabaseHeaderOnly), the map tree, the maps,
  // the ini file when it has a value, and the files.
  void Write() const;
  void WriteFile(std::string_view relative, const std::vector<uint8_t>& bytes) const;

  TLcfDataBase Database;
  bool DatabaseHeaderOnly = false;
  TLcfMapTree MapTree;

private:
  std::filesystem::path folder_;
  std::map<int32_t, std::unique_ptr<TLcfMap>> maps_;
  std::vector<std::pair<std::string, std::string>> ini_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
};

// The smallest game the runtime starts: a header-only database, a tree of the root and map 1 with
// the party's start at (0, 0) on it, a header-only map 1, and "FullPackageFlag" 1.
void WriteSmallestGame(const std::filesystem::path& folder);

}  // namespace kestrel::test
