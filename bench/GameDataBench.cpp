// Loading whole game files from memory: a large database and a large map.
#include <benchmark/benchmark.h>

#include "database/DataBaseObj.h"
#include "database/DataFileHeader.h"
#include "database/LD_Map.h"
#include "tests/support/GameFolderWriter.h"

using namespace kestrel;

namespace {

// 5,000 records spread over the catalogs, plus 200 battle animations of 30 frames of 15 cells.
std::vector<uint8_t> LargeDatabase() {
  TLcfDataBase database;
  // Twenty entries, the same number as the ranks each hero gets below.
  database.LcfStatus.Reset(20);
  database.LcfAttrib.Reset(20);
  // The loop below adds one record to each of ten catalogs per id, so 500 ids make the 5,000
  // records.
  const int32_t perCatalog = 5000 / 10;
  for (int32_t id = 1; id <= perCatalog; ++id) {
    const std::string name = "Record " + std::to_string(id);
    TLcfPlayerItem* hero = database.LcfPlayer.GetOrCreate(id);
    hero->Name = name;
    // The count and the list are separate fields, so both must be set to the same length.
    hero->ConditionRankCount = 20;
    hero->ConditionRanks.assign(20, 1);
    database.LcfSkill.GetOrCreate(id)->Name = name;
    database.LcfItem.GetOrCreate(id)->Name = name;
    database.LcfMonster.GetOrCreate(id)->Name = name;
    database.LcfMonGroup.GetOrCreate(id)->Name = name;
    database.LcfGround.GetOrCreate(id)->Name = name;
    database.LcfJob.GetOrCreate(id)->Name = name;
    database.LcfSwitch.GetOrCreate(id)->Name = name;
    database.LcfVariable.GetOrCreate(id)->Name = name;
    database.LcfCommonEvent.GetOrCreate(id)->Name = name;
  }
  // This is the bulk of the data: 200 x 30 x 15 makes 90,000 cells.
  for (int32_t id = 1; id <= 200; ++id) {
    TLcfAnimationItem* animation = database.LcfAnimation.GetOrCreate(id);
    animation->Graphic = "Sheet";
    for (int32_t frame = 1; frame <= 30; ++frame) {
      TLcfAnimationPatternItem* pattern = animation->Frames.GetOrCreate(frame);
      for (int32_t cell = 1; cell <= 15; ++cell) {
        TLcfAnimationCellItem* item = pattern->Cells.GetOrCreate(cell);
        item->Visible = 1;
        item->Pattern = cell;
        // The offsets take both signs. X runs from -12 (frame 1, cell 15) to 89 (frame 30, cell
        // 1), and Y from -28 (frame 30, cell 1) to 29 (frame 1, cell 15).
        item->X = frame * 3 - cell;
        item->Y = cell * 2 - frame;
        item->Zoom = 100 + cell;
      }
    }
  }
  return test::DatabaseBytes(database);
}

void BM_LoadDatabase(benchmark::State& state) {
  const std::vector<uint8_t> file = LargeDatabase();
  // One object is loaded again in every pass, so passes after the first start from a database that
  // is already filled.
  TLcfDataBase database;
  for (auto _ : state) {
    // Reading moves the stream forward, so each pass needs a new one at the start of the bytes.
    TSpanStream stream(file);
    database.LoadFromStream(stream);
    benchmark::DoNotOptimize(database.LcfAnimation.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

// 500 x 500 tiles on both layers and 1,000 events of two pages.
std::vector<uint8_t> LargeMap() {
  TLcfMap map(1);
  map.Width = kMaxMapSize;
  map.Height = kMaxMapSize;
  // The layers are sized from Width and Height, so those are set first, and the tiles are written
  // only after the resize.
  map.LowerLayer.Resize(map.Width, map.Height);
  map.UpperLayer.Resize(map.Width, map.Height);
  for (int32_t y = 0; y < map.Height; ++y) {
    for (int32_t x = 0; x < map.Width; ++x) {
      // Tile numbers stay within 5000 to 5143 here and 10000 to 10143 above. At x = 20, y = 8 the
      // lower tile is 5000 + 148 % 144 = 5004.
      map.LowerLayer.SetTile(x, y, 5000 + (x * 7 + y) % 144);
      map.UpperLayer.SetTile(x, y, 10000 + (x + y * 3) % 144);
    }
  }
  for (int32_t id = 1; id <= 1000; ++id) {
    TLcfEventItem* event = map.Events.GetOrCreate(id);
    event->Name = "EV" + std::to_string(id);
    event->X = id % map.Width;
    event->Y = id / 2;
    event->Pages.GetOrCreate(1)->SpriteName = "People";
    event->Pages.GetOrCreate(2)->SpriteName = "Doors";
  }
  return test::MapBytes(map);
}

void BM_LoadMap(benchmark::State& state) {
  const std::vector<uint8_t> file = LargeMap();
  TLcfMap map(1);
  for (auto _ : state) {
    TSpanStream stream(file);
    // The header is consumed separately, before the map's own load, which continues from where it
    // ends. The database load above is given its stream untouched.
    ReadDataFileHeader(stream, kMapUnitHeader);
    map.LoadFromStream(stream);
    benchmark::DoNotOptimize(map.LowerLayer.Tiles.data());
  }
  // Input bytes over all passes, from which the library reports a rate that can be compared
  // between files of different sizes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

}  // namespace
