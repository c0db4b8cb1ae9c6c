// Vessels on water drawn above the characters (the boat, the ship and the party boarding them) and on land.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Ship.h"
#include "platform/VirtualKeys.h"
#include "tests/scenes/FieldFixture.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::BoardPixel;
using test::FieldSceneTest;
using test::kGreen;
using test::kYellow;
using test::Picture;
using test::Rgb565;
using test::TProbeField;

// Water is drawn above the characters (its passage flags carry the bit that also lets vessels sail
// it), yet the boat, the ship and the party boarding them show on it; an upper tile drawn above (a
// bridge) still covers them, and any other character on such water stays covered.
class FieldVesselsTest : public FieldSceneTest {
protected:
  FieldVesselsTest() {
    TLcfDataBase& db = game_.Database;
    db.LcfSystem.BoatSprite = "Green";
    db.LcfSystem.ShipSprite = "Yellow";
    game_.AddFile("CharSet/Green.png", Picture(288, 256, kGreen));
    game_.AddFile("CharSet/Yellow.png", Picture(288, 256, kYellow));
    TLcfChipSetItem& chipSet = *db.LcfChipSet.GetOrCreate(1);
    // Water A (an autotile) along row 8 from x 8 to 11, sailed and drawn above; a bridge over (10, 8).
    chipSet.LowerPassage[0] = 0x10;
    chipSet.UpperPassage[1] = 0x10 | 0x0F;
    TLcfMap& map = game_.Map(1);
    for (int32_t x = 8; x <= 11; ++x) map.LowerLayer.SetTile(x, 8, 0);
    map.UpperLayer.SetTile(10, 8, kFirstUpperTile + 1);
    // An event on the water.
    AddEvent(1, 1, 11, 8).SpriteName = "Red";
  }
  static uint16_t At(const TLumenBoard& board, int32_t x, int32_t y) {
    return BoardPixel(board, x * 16 + 8, y * 16 + 8);
  }
};

TEST_F(FieldVesselsTest, TheBoatAndTheShipShowOnWaterAndUnderABridgeAreCovered) {
  const uint16_t green = Rgb565(0, 255, 0), yellow = Rgb565(255, 255, 0), white = Rgb565(255, 255, 255);
  struct Case {
    const char* name;
    TPoint boat, ship;
    uint16_t boatSeen, shipSeen;
  };
  const Case cases[] = {
      {"boat on the water autotile, ship on a plain tile drawn above", {8, 8}, {12, 5}, green, yellow},
      {"ship on the water autotile, boat on a plain tile drawn above", {12, 5}, {9, 8}, green, yellow},
      {"boat under the bridge", {10, 8}, {9, 8}, white, yellow},
      {"ship under the bridge", {8, 8}, {10, 8}, green, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames == 3) {
        for (auto [vehicle, at] : {std::pair{field.Save().LcfgBoat.get(), c.boat}, {field.Save().LcfgShip.get(), c.ship}}) {
          vehicle->MapId = 1;
          vehicle->SetPosition(at.X, at.Y);
        }
      }
      if (field.Frames == 5) {
        const TLumenBoard& board = field.Board();
        EXPECT_EQ(At(board, c.boat.X, c.boat.Y), c.boatSeen);
        EXPECT_EQ(At(board, c.ship.X, c.ship.Y), c.shipSeen);
        EXPECT_EQ(At(board, 11, 8), white) << "the event on the water";
        EXPECT_EQ(At(board, 12, 5) == white, c.boat.X != 12 && c.ship.X != 12);
        checked = true;
        Close(field);
      }
    };
    Run(5, 5, 200);
    EXPECT_TRUE(checked);
  }
}

TEST_F(FieldVesselsTest, ThePartyShowsBoardingAndLeavingAndItsVesselOnceAboard) {
  const uint16_t blue = Rgb565(0, 0, 255), green = Rgb565(0, 255, 0), yellow = Rgb565(255, 255, 0);
  for (const int32_t kind : {kBoat, kShip}) {
    SCOPED_TRACE(kind == kBoat ? "boat" : "ship");
    int32_t boardingFrames = 0;
    int32_t aboardFrames = 0;
    int32_t leavingFrames = 0;
    step_ = [&](TProbeField& field) {
      TLcfgParty& party = field.Party();
      TLcfgShip& vessel = kind == kBoat ? *field.Save().LcfgBoat : *field.Save().LcfgShip;
      if (field.Frames == 3) {
        vessel.MapId = 1;
        vessel.SetPosition(8, 8);
        party.SetPosition(7, 8);
        party.Direction = drRight;
        party.Facing = drRight;
      }
      if (field.Frames == 5) run_->Press(run_->Waits + 1, VK_RETURN);
      const TLumenBoard& board = field.Board();
      if (party.BoardingPending && party.StepRemaining > 0 && party.GetScreenX() > 7 * 16 + 12) {
        // Half over the water: the party on top.
        ++boardingFrames;
        EXPECT_EQ(BoardPixel(board, party.GetScreenX(), party.GetScreenY() - 8), blue);
      }
      if (party.Boarded) {
        ++aboardFrames;
        EXPECT_EQ(At(board, 8, 8), kind == kBoat ? green : yellow);
        if (aboardFrames == 3) {
          // Back onto the land it came from.
          party.Direction = drLeft;
          run_->Press(run_->Waits + 1, VK_RETURN);
        }
      }
      if (party.Disembarking && party.StepRemaining > 0 && party.GetScreenX() >= 8 * 16 + 4) {
        // Still half over the water: the party on top.
        ++leavingFrames;
        EXPECT_EQ(BoardPixel(board, party.GetScreenX(), party.GetScreenY() - 8), blue);
      }
      if (leavingFrames > 0 && !party.Disembarking) Close(field);
    };
    Run(7, 8, 400);
    EXPECT_GT(boardingFrames, 0);
    EXPECT_GE(aboardFrames, 3);
    EXPECT_GT(leavingFrames, 0);
  }
}

// On land a vessel keeps its row: a character one row below stands in front of it, and a lower tile
// drawn above in the row above covers its top (the sprite's sides, past that square, still show).
TEST_F(FieldVesselsTest, OnLandAVesselIsDrawnInItsRow) {
  const uint16_t red = Rgb565(255, 0, 0), blue = Rgb565(0, 0, 255), green = Rgb565(0, 255, 0),
                 yellow = Rgb565(255, 255, 0), white = Rgb565(255, 255, 255);
  // An event in front of column 3, the party (started on (6, 11)) in front of column 6; roofs above.
  AddEvent(1, 2, 3, 11).SpriteName = "Red";
  for (const int32_t x : {3, 6}) game_.Map(1).LowerLayer.SetTile(x, 9, test::kRoof);
  struct Case {
    const char* name;
    int32_t boatX, shipX;
  };
  const Case cases[] = {{"boat behind the event, ship behind the party", 3, 6},
                        {"ship behind the event, boat behind the party", 6, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    step_ = [&](TProbeField& field) {
      if (field.Frames == 3) {
        for (auto [vehicle, x] : {std::pair{field.Save().LcfgBoat.get(), c.boatX}, {field.Save().LcfgShip.get(), c.shipX}}) {
          vehicle->MapId = 1;
          vehicle->SetPosition(x, 10);
        }
      }
      if (field.Frames == 5) {
        const TLumenBoard& board = field.Board();
        for (const int32_t x : {3, 6}) {
          SCOPED_TRACE(x);
          const uint16_t vessel = x == c.boatX ? green : yellow;
          const uint16_t front = x == 3 ? red : blue;
          EXPECT_EQ(BoardPixel(board, x * 16 + 8, 10 * 16 + 8), front) << "in front of the vessel";
          EXPECT_EQ(BoardPixel(board, x * 16 - 2, 10 * 16 + 8), front) << "in front of the vessel's side";
          EXPECT_EQ(BoardPixel(board, x * 16 + 8, 9 * 16 + 8), white) << "the roof over the vessel's top";
          EXPECT_EQ(BoardPixel(board, x * 16 - 2, 9 * 16 + 8), vessel) << "the vessel's side past the roof";
        }
        checked = true;
        Close(field);
      }
    };
    Run(6, 11, 200);
    EXPECT_TRUE(checked);
  }
}

}  // namespace
}  // namespace kestrel
