// The demo's village and house: every place a player needs is in reach, and the pond is shaped.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <utility>

#include "database/TileIds.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Map.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using Square = std::pair<int32_t, int32_t>;

// Squares the party reaches from (x, y), events standing in the way as the map has them.
std::set<Square> Reachable(test::TMapFrameDriver& driver, int32_t x, int32_t y) {
  TLcfgMap& map = driver.Map();
  TLcfgCharacter& walker = driver.Party();
  std::set<Square> seen{{x, y}};
  std::deque<Square> open{{x, y}};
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

// A square beside (x, y) is reached.
bool Beside(const std::set<Square>& reached, int32_t x, int32_t y) {
  return reached.count({x + 1, y}) || reached.count({x - 1, y}) || reached.count({x, y + 1}) || reached.count({x, y - 1});
}

class DemoVillageTest : public testing::Test {
protected:
  DemoVillageTest() {
    std::filesystem::copy(KESTREL_DEMO_DIR, driver_.Dir / "Game",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing);
    driver_.Load();
  }
  test::TMapFrameDriver driver_;
};

TEST_F(DemoVillageTest, TheDoorsTheVillagerTheChestAndTheCrystalAreInReach) {
  const TLcfMapStartPosition& start = driver_.Fake.MapTree.StartPosition;
  ASSERT_EQ(start.PartyMapID, demo::kVillageId);
  driver_.Enter(demo::kVillageId, start.PartyX, start.PartyY);
  const std::set<Square> village = Reachable(driver_, start.PartyX, start.PartyY);
  EXPECT_TRUE(village.count({demo::kVillageDoorX, demo::kVillageDoorY})) << "the house's door";
  EXPECT_TRUE(Beside(village, demo::kMiraX, demo::kMiraY)) << "the villager";
  EXPECT_TRUE(Beside(village, demo::kChestX, demo::kChestY)) << "the chest";
  EXPECT_TRUE(Beside(village, demo::kCrystalX, demo::kCrystalY)) << "the crystal";
  // The pond and the house's walls are not walked on.
  EXPECT_FALSE(village.count({15, 11}));
  EXPECT_FALSE(village.count({demo::kVillageDoorX - 1, demo::kVillageDoorY}));

  // The house's way out is in reach of where its door brings the party.
  driver_.Enter(demo::kHouseId, demo::kHouseDoorX, demo::kHouseDoorY - 1);
  const std::set<Square> house = Reachable(driver_, demo::kHouseDoorX, demo::kHouseDoorY - 1);
  EXPECT_TRUE(house.count({demo::kHouseDoorX, demo::kHouseDoorY}));
  EXPECT_FALSE(house.count({demo::kHouseDoorX + 1, demo::kHouseDoorY}));
  EXPECT_EQ(driver_.Fake.Map.LowerLayer.GetTile(demo::kHouseDoorX, demo::kHouseDoorY - 1), demo::kHouseFloor);
}

TEST_F(DemoVillageTest, ThePondsRimIsShapedAndItsMiddleIsWhole) {
  driver_.Enter(demo::kVillageId, demo::kStartX, demo::kStartY);
  const TLcfMapLayer& lower = driver_.Fake.Map.LowerLayer;
  // Water A, shape 0 where every neighbour is water; other shapes on the rim.
  EXPECT_EQ(lower.GetTile(15, 11), 0);
  EXPECT_EQ(lower.GetTile(15, 12), 0);
  std::set<int32_t> rim;
  for (auto [x, y] : {Square{13, 10}, {17, 10}, {13, 13}, {17, 13}, {15, 10}, {13, 11}}) {
    const int32_t tile = lower.GetTile(x, y);
    EXPECT_LT(tile, 1000) << x << "," << y;
    EXPECT_NE(tile, 0) << x << "," << y;
    rim.insert(tile);
  }
  EXPECT_EQ(rim.size(), 6u) << "four corners and two sides, each its own shape";
}

}  // namespace
}  // namespace kestrel
