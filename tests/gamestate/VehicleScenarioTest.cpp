// Scenarios with scripted keys, frame by frame: the party walks to the boat, boards it, crosses the
// water and steps off; it boards the airship, rises, flies over peaks and water, and lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Ship.h"
#include "platform/VirtualKeys.h"
#include "tests/gamestate/VehicleFixture.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using test::TDriverLinks;
using test::TMapFrameDriver;

// What one frame should show.
struct TFrameState {
  int32_t partyX;
  int32_t vehicleX;
  bool boarded;
};

// The state after frame f: the step k (1-based) that starts at frame first + (k - 1) x frames lands
// the party on start + k.
int32_t Walked(int32_t f, int32_t first, int32_t frames, int32_t start, int32_t steps) {
  if (f < first) return start;
  return start + std::min(steps, (f - first) / frames + 1);
}

// Map 1 of the rows with the vehicle of a kind on (x, 2), the party on (0, 2).
void StartScenario(TMapFrameDriver& driver, const std::string& row, int32_t kind, int32_t x) {
  test::DrawSeaMap(driver.Game, 1, {"", "", row});
  test::SetVehicleStart(driver.Game, kind, 1, x, 2);
  driver.Game.Write();
  driver.Load();
  driver.Enter(1, 0, 2);
}

TEST(VehicleScenario, ThePartyWalksToTheBoatBoardsCrossesTheWaterAndStepsOff) {
  TMapFrameDriver driver(TDriverLinks::SaveData);
  StartScenario(driver, "...~~~~~....", kBoat, 3);
  // Two steps on foot (8 frames each), the boat blocks; decision: one step aboard; four tiles of
  // water; the ground stops the boat; decision: one step off.
  driver.KeyDown(1, VK_RIGHT);
  driver.KeyUp(17, VK_RIGHT);
  driver.Press(18, VK_RETURN);
  driver.KeyDown(27, VK_RIGHT);
  driver.KeyUp(59, VK_RIGHT);
  driver.Press(60, VK_RETURN);
  const auto expected = [](int32_t f) -> TFrameState {
    if (f < 18) return {Walked(f, 1, 8, 0, 2), 3, false};
    if (f < 25) return {3, 3, false};                            // stepping aboard
    if (f < 60) return {Walked(f, 27, 8, 3, 4), Walked(f, 27, 8, 3, 4), true};
    return {8, 7, false};                                        // stepping off; the boat stays
  };
  TLcfgParty& party = driver.Party();
  TLcfgShip& boat = *driver.Save->LcfgBoat;
  for (int32_t f = 1; f <= 70; ++f) {
    driver.RunFrame();
    const TFrameState want = expected(f);
    ASSERT_EQ(party.X(), want.partyX) << "frame " << f;
    ASSERT_EQ(party.Y(), 2) << "frame " << f;
    ASSERT_EQ(boat.X(), want.vehicleX) << "frame " << f;
    ASSERT_EQ(boat.Y(), 2) << "frame " << f;
    ASSERT_EQ(party.Boarded == 1, want.boarded) << "frame " << f;
    if (party.Boarded) {
      ASSERT_EQ(boat.StepRemaining, party.StepRemaining) << "frame " << f;
    }
  }
  EXPECT_EQ(party.Disembarking, 0);
  EXPECT_EQ(party.VehicleKind, 0);
  EXPECT_EQ(boat.Facing, drLeft);
  EXPECT_EQ(boat.MapId, 1);
}

TEST(VehicleScenario, ThePartyBoardsTheAirshipRisesFliesAndLands) {
  TMapFrameDriver driver(TDriverLinks::SaveData);
  StartScenario(driver, "...^^^~~...", kAirship, 2);
  // Onto the airship's square; decision at frame 17: 32 frames of rise (the key is held but the
  // airship does not move), then 6 tiles at speed 5 (4 frames each); decision: 32 frames of landing.
  driver.KeyDown(1, VK_RIGHT);
  driver.KeyUp(17, VK_RIGHT);
  driver.Press(17, VK_RETURN);
  driver.KeyDown(18, VK_RIGHT);
  driver.KeyUp(74, VK_RIGHT);
  driver.Press(75, VK_RETURN);
  TLcfgParty& party = driver.Party();
  TLcfgShip& airship = *driver.Save->LcfgAirship;
  for (int32_t f = 1; f <= 110; ++f) {
    driver.RunFrame();
    int32_t partyX, rise = 0, land = 0;
    bool flying = true;
    if (f < 17) {
      partyX = Walked(f, 1, 8, 0, 2);
      flying = false;
    } else if (f <= 49) {
      partyX = 2;
      rise = 256 - 8 * (f - 17);
    } else if (f < 75) {
      partyX = Walked(f, 50, 4, 2, 6);
    } else {
      partyX = 8;
      land = f < 107 ? 256 - 8 * (f - 75) : 0;
      flying = f < 107;
    }
    ASSERT_EQ(party.X(), partyX) << "frame " << f;
    ASSERT_EQ(airship.X(), f < 17 ? 2 : partyX) << "frame " << f;
    ASSERT_EQ(airship.RiseCounter, rise) << "frame " << f;
    ASSERT_EQ(airship.LandCounter, land) << "frame " << f;
    ASSERT_EQ(party.Flying == 1, flying) << "frame " << f;
    ASSERT_EQ(airship.Flying == 1, flying) << "frame " << f;
  }
  EXPECT_EQ(party.Boarded, 0);
  EXPECT_EQ(party.Facing, drDown);
  EXPECT_EQ(party.Speed, 4);
  EXPECT_EQ(airship.Facing, drLeft);
}

}  // namespace
}  // namespace kestrel
