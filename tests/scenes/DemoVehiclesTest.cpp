// The demo's lake and its vehicles, sailed and flown with scripted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Ship.h"
#include "platform/VirtualKeys.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using test::TDriverLinks;
using test::TMapFrameDriver;

class DemoVehiclesTest : public testing::Test {
protected:
  DemoVehiclesTest() {
    // The demo as the build made it, art included.
    std::filesystem::copy(KESTREL_DEMO_DIR, driver_.Dir / "Game",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing);
    driver_.Load();
  }

  // The key held for tiles steps of frames each, then released.
  void Go(int key, int32_t tiles, int32_t frames = 8) {
    driver_.KeyDown(driver_.Frame + 1, key);
    driver_.KeyUp(driver_.Frame + 1 + tiles * frames, key);
    driver_.RunFrames(tiles * frames + 1);
  }
  void Decide(int32_t frames) {
    driver_.Press(driver_.Frame + 1, VK_RETURN);
    driver_.RunFrames(frames);
  }
  // The character's square, as "x,y".
  static std::string At(const TLcfgCharacter& c) { return std::to_string(c.X()) + "," + std::to_string(c.Y()); }

  TMapFrameDriver driver_{TDriverLinks::SaveData};
};

TEST_F(DemoVehiclesTest, TheBoatCrossesTheShallowsAndTheShipTheDeepWater) {
  TLcfgShip& boat = *driver_.Save->LcfgBoat;
  TLcfgShip& ship = *driver_.Save->LcfgShip;
  ASSERT_EQ(boat.MapId, 1);
  ASSERT_EQ(ship.MapId, 1);
  EXPECT_EQ(boat.SpriteName, "Vehicles");
  EXPECT_EQ(ship.SpriteIndex, 1);
  driver_.Enter(1, 10, 10);
  TLcfgParty& party = driver_.Party();
  // On foot to the shore, where the water stops the walk.
  Go(VK_RIGHT, 2);
  EXPECT_EQ(At(party), "11,10");
  Decide(8);
  ASSERT_EQ(party.Boarded, 1);
  ASSERT_EQ(party.VehicleKind, kBoat);
  EXPECT_EQ(At(party), At(boat));
  // Round the deep water: down, right along the south shore, up the east side.
  Go(VK_DOWN, 3);
  Go(VK_RIGHT, 6);
  Go(VK_RIGHT, 1);
  EXPECT_EQ(At(boat), "18,13") << "the trees on the edge";
  Go(VK_UP, 5);
  EXPECT_EQ(At(boat), "18,8");
  Go(VK_LEFT, 3);
  EXPECT_EQ(At(boat), "15,8");
  Go(VK_DOWN, 2);
  EXPECT_EQ(At(boat), "15,9") << "the deep water stops the boat";
  Go(VK_UP, 1);
  // Off onto the path above, then along it to the ship.
  Decide(8);
  EXPECT_EQ(party.Boarded, 0);
  EXPECT_EQ(At(party), "15,7");
  EXPECT_EQ(At(boat), "15,8");
  EXPECT_EQ(boat.Facing, drLeft);
  Go(VK_LEFT, 1);
  EXPECT_EQ(At(party), "14,7");
  party.Direction = drDown;
  party.Facing = drDown;
  Decide(8);
  ASSERT_EQ(party.VehicleKind, kShip);
  Go(VK_DOWN, 4);
  EXPECT_EQ(At(ship), "14,12");
  Go(VK_RIGHT, 2);
  EXPECT_EQ(At(ship), "16,12") << "the ship sails the deep water";
}

TEST_F(DemoVehiclesTest, TheAirshipFliesOverTheTreesAndLandsOnlyOnLand) {
  TLcfgShip& airship = *driver_.Save->LcfgAirship;
  driver_.Enter(1, airship.X(), airship.Y());
  TLcfgParty& party = driver_.Party();
  Decide(33);
  ASSERT_EQ(party.Boarded, 1);
  ASSERT_EQ(airship.RiseCounter, 0);
  // Down over the trees on the edge is the map's end; right over the lake (4 frames a tile).
  Go(VK_DOWN, 3, 4);
  EXPECT_EQ(At(airship), "4,14");
  Go(VK_RIGHT, 12, 4);
  EXPECT_EQ(At(airship), "16,14");
  Go(VK_UP, 3, 4);
  EXPECT_EQ(At(airship), "16,11");
  Decide(33);
  EXPECT_EQ(party.Boarded, 1) << "no landing on the deep water";
  driver_.RunFrames(32);
  Go(VK_UP, 4, 4);
  EXPECT_EQ(At(airship), "16,7");
  Decide(33);
  EXPECT_EQ(party.Boarded, 0) << "landed on the path";
  EXPECT_EQ(party.Flying, 0);
  EXPECT_EQ(At(party), "16,7");
}

}  // namespace
}  // namespace kestrel
