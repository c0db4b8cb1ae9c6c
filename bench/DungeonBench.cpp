// The dungeon generator on the largest map: the upper layer, then the lower one, in each style.
#include <benchmark/benchmark.h>

#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "platform/Random.h"

using namespace kestrel;

namespace {

// A 500 x 500 map with terrain autotiles for rock, wall and floor, lower tiles for the rest, a
// linked tile set and 40 events.
struct LinkedTiles : TLcfMapTileGraphic {
  void SetChipSet(const TLcfChipSetItem*) override {}
  int32_t GetLinkedGroup(int32_t chip) const override { return chip == 8 ? 7 : -1; }
};

void BM_GenerateDungeon(benchmark::State& state) {
  const auto style = static_cast<int32_t>(state.range(0));
  LinkedTiles graphic;
  TLcfMap map(1);
  map.AttachGraphics(&graphic, nullptr);
  map.Width = map.Height = kMaxMapSize;
  map.LowerLayer.Resize(map.Width, map.Height);
  map.UpperLayer.Resize(map.Width, map.Height);
  map.GeneratorMode = style;
  map.GeneratorTiles = {4000, 4050, 4100, 4150, 5001, 5002, 10001, 10002, 10003, 10004, 10005, 10000,
                        10006, 10007, 10008, 10009, 10010, 10011};
  SeededRandom placing(3);
  for (int32_t id = 1; id <= 40; ++id) {
    TLcfEventItem* event = map.Events.GetOrCreate(id);
    event->X = placing.Random(map.Width);
    event->Y = placing.Random(map.Height);
  }
  const TLcfMapTree tree;
  SeededRandom random(7);
  for (auto _ : state) {
    map.UpperLayer.GenerateDungeon(true, style, map.GeneratorTiles, tree, map.Events, -1, -1, random);
    map.LowerLayer.GenerateDungeon(false, style, map.GeneratorTiles, tree, map.Events, 250, 250, random);
    benchmark::DoNotOptimize(map.LowerLayer.Tiles.data());
  }
}
BENCHMARK(BM_GenerateDungeon)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
