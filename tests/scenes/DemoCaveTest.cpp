// The demo's cave: a random dungeon made at every entry from tiles of its own, with doors between it and
// the meadow.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <utility>

#include "gamestate/LGD_Map.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

// Squares reachable from (x, y) by steps the map allows.
std::set<std::pair<int32_t, int32_t>> Reachable(test::TMapFrameDriver& driver, int32_t x, int32_t y) {
  TLcfgMap& map = driver.Map();
  TLcfgCharacter& walker = driver.Party();
  walker.Layer = 2;  // over the events: only the map decides
  std::set<std::pair<int32_t, int32_t>> seen{{x, y}};
  std::deque<std::pair<int32_t, int32_t>> open{{x, y}};
  while (!open.empty()) {
    const auto [cx, cy] = open.front();
    open.pop_front();
    for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
      const int32_t nx = cx + dx, ny = cy + dy;
      if (map.IsInside(nx, ny) && !seen.count({nx, ny}) && walker.CanPass(cx, cy, nx, ny)) {
        seen.insert({nx, ny});
        open.emplace_back(nx, ny);
      }
    }
  }
  return seen;
}

TEST(DemoCave, EveryVisitMakesACaveOfItsOwnTilesWhoseWayOutCanBeReached) {
  test::TMapFrameDriver driver;
  // The demo as the build made it, art included.
  std::filesystem::copy(KESTREL_DEMO_DIR, driver.Dir / "Game",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::overwrite_existing);
  driver.Load();
  driver.Enter(1, 10, 7);
  const TLcfgEventItem& mouth = *driver.Map().Events.Find(1);
  ASSERT_TRUE(Reachable(driver, 10, 7).count({mouth.X(), mouth.Y()})) << "the cave's mouth is in reach";
  const TLcfEventScriptLine& toCave = *mouth.MapEvent->Pages.Find(1)->Lines.Lines(0);
  ASSERT_EQ(toCave.Code, 10810);
  // The map file is read again at every entry: keep the door's target.
  const int32_t caveId = toCave.GetParam(0), caveX = toCave.GetParam(1), caveY = toCave.GetParam(2);

  // The tiles of the meadow, the village and the house, none of which the cave shares.
  std::set<uint16_t> outdoors;
  for (const int32_t map : {1, 3, 4}) {
    driver.Enter(map, 0, 0);
    outdoors.insert(driver.Fake.Map.LowerLayer.Tiles.begin(), driver.Fake.Map.LowerLayer.Tiles.end());
  }
  std::set<std::vector<uint16_t>> caves;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    driver.Fake.Seeded.Seed = seed;
    driver.Enter(caveId, caveX, caveY);
    ASSERT_TRUE(driver.Fake.Map.GeneratorEnabled);
    caves.insert(driver.Fake.Map.LowerLayer.Tiles);
    for (const uint16_t tile : driver.Fake.Map.LowerLayer.Tiles) {
      ASSERT_FALSE(outdoors.count(tile)) << "the cave's tile " << tile << " is found outside it";
    }
    const TLcfgEventItem& door = *driver.Map().Events.Find(1);
    EXPECT_TRUE(Reachable(driver, caveX, caveY).count({door.X(), door.Y()})) << "the way out is in reach";
    EXPECT_EQ(door.MapEvent->Pages.Find(1)->Lines.Lines(0)->GetParam(0), 1);
  }
  EXPECT_EQ(caves.size(), 12u) << "a new cave every time";
}

}  // namespace
}  // namespace kestrel
