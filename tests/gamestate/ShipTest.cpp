// The vehicles: where they start, what they pass, how they animate, their sprites, the airship's
// shadow and lift, and their save chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Ship.h"
#include "tests/gamestate/VehicleFixture.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using test::TDriverLinks;
using test::TMapFrameDriver;

// All 16 bits set, full brightness in the board's pixel format. Sprite pixels must equal it
// exactly, which tells them apart from a blended shadow.
constexpr uint16_t kWhite = 0xFFFF;

// What a test places or adds through driver_.Game has to be there before Start, which writes the
// game and loads it. After Start, tests change the loaded data through driver_.Fake or the live
// vehicles themselves.
class ShipTest : public testing::Test {
protected:
  // Map 1 from the rows, the three vehicles on it where asked, the party on (px, py), entered.
  void Start(const std::vector<std::string>& rows, int32_t px, int32_t py, int32_t width = 20, int32_t height = 15,
             uint8_t scrollType = 0) {
    test::DrawSeaMap(driver_.Game, 1, rows, width, height, scrollType);
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, px, py);
  }
  void Place(int32_t kind, int32_t x, int32_t y) { test::SetVehicleStart(driver_.Game, kind, 1, x, y); }

  TLcfgShip& Boat() { return *driver_.Save->LcfgBoat; }
  TLcfgShip& Ship() { return *driver_.Save->LcfgShip; }
  TLcfgShip& Airship() { return *driver_.Save->LcfgAirship; }
  TLcfgShip& Vehicle(int32_t kind) { return kind == kBoat ? Boat() : kind == kShip ? Ship() : Airship(); }
  uint16_t PixelAt(int32_t x, int32_t y) { return driver_.Fake.Draw.Board.GetScanLine(y)[x]; }

  TMapFrameDriver driver_{TDriverLinks::SaveData};
};

TEST_F(ShipTest, VehiclesStartWhereTheMapTreeSaysFacingLeft) {
  Place(kBoat, 3, 4);
  Place(kShip, 5, 6);
  test::SetVehicleStart(driver_.Game, kAirship, 2, 7, 8);
  driver_.Game.Database.LcfSystem.ShipSprite = "Galleon";
  driver_.Game.Database.LcfSystem.ShipSpriteIndex = 5;
  driver_.Game.AddFile("CharSet/Galleon.png", test::SolidPicture(288, 256, 1));
  Start({}, 0, 0);
  const struct {
    int32_t kind, map, x, y, speed;
  } cases[] = {{kBoat, 1, 3, 4, 4}, {kShip, 1, 5, 6, 4}, {kAirship, 2, 7, 8, 5}};
  for (const auto& c : cases) {
    const TLcfgShip& v = Vehicle(c.kind);
    EXPECT_EQ(v.Kind, c.kind);
    EXPECT_EQ(v.ID, 0) << "not an event's id";
    EXPECT_EQ(v.MapId, c.map);
    EXPECT_EQ(v.X(), c.x);
    EXPECT_EQ(v.Y(), c.y);
    EXPECT_EQ(v.Speed, c.speed);
    EXPECT_EQ(v.Direction, drLeft);
    EXPECT_EQ(v.Facing, drLeft);
  }
  EXPECT_EQ(Ship().SpriteName, "Galleon");
  EXPECT_EQ(Ship().SpriteIndex, 5);
  EXPECT_TRUE(Boat().SpriteName.empty());
  // The map lists the boat and the ship (on the party's map) after the party.
  TLcfgMap& map = driver_.Map();
  ASSERT_EQ(map.CharacterCount(), 3);
  EXPECT_EQ(map.CharacterAt(1), &Boat());
  EXPECT_EQ(map.CharacterAt(2), &Ship());
  EXPECT_FALSE(Airship().IsOnScreen()) << "another map";
  EXPECT_TRUE(Boat().IsOnScreen());
}

TEST_F(ShipTest, EachKindPassesByItsTerrainAndTheTiles) {
  // By the cases below, '.' is ground, '~' shallows, '=' sea, '^' peaks and '#' a wall; the digit
  // puts event 1 on its square.
  const std::vector<std::string> rows{
      ".~=^#", ".~~~~",  // row 1: x 4 under an upper tile drawn below the characters
      "~~1..",           // event 1 on the party's level at (2, 2)
  };
  Start(rows, 0, 4);
  driver_.Fake.Map.UpperLayer.SetTile(4, 1, kFirstUpperTile + 2);  // passes every side, no star
  driver_.Fake.Map.UpperLayer.SetTile(3, 1, kFirstUpperTile + 3);
  // The value holds the 0x10 bit and nothing else, the star of the case names: with it the water
  // below decides, so the boat and the ship may enter.
  driver_.Fake.DataBase.LcfChipSet.Find(1)->UpperPassage[3] = 0x10;
  // Shallows here mean that the ground would let the boat through, so a refusal at (2, 2) comes
  // from the event.
  driver_.Fake.Map.LowerLayer.SetTile(2, 2, test::kShallowsTile);  // under event 1
  // A terrain without a record: its absent values (only the airship).
  driver_.Fake.DataBase.LcfChipSet.Find(1)->TerrainIDs[static_cast<size_t>(TileGroup(kFirstLowerTile + 9))] = 9;
  driver_.Fake.Map.LowerLayer.SetTile(0, 3, kFirstLowerTile + 9);
  struct Case {
    const char* name;
    int32_t x, y;
    bool boat, ship, airship;
  };
  const Case cases[] = {
      {"ground", 0, 0, false, false, true},
      {"shallows", 1, 0, true, true, true},
      {"sea", 2, 0, false, true, true},
      {"peaks", 3, 0, false, false, true},
      {"under a wall", 4, 0, false, false, true},
      {"shallows under an upper tile without star", 4, 1, false, false, true},
      {"shallows under an upper tile with star", 3, 1, true, true, true},
      {"an event on the party's level", 2, 2, false, false, true},
      {"terrain without a record", 0, 3, false, false, true},
      {"outside the map", -1, 0, false, false, false},
      {"outside below", 0, 15, false, false, false},
  };
  for (const Case& c : cases) {
    for (const int32_t kind : {kBoat, kShip, kAirship}) {
      const bool expected = kind == kBoat ? c.boat : kind == kShip ? c.ship : c.airship;
      // Each move starts one square to the right and goes left, so the case's own (x, y) is the
      // destination. With a height of 15 the last row is 14, which puts (0, 15) below the map.
      EXPECT_EQ(Vehicle(kind).CanPass(c.x + 1, c.y, c.x, c.y), expected) << c.name << ", kind " << kind;
    }
  }
  // Square (0, 0) is the ground that the table above expects the boat to refuse, so the through
  // flag alone makes the difference.
  Boat().EffectiveThrough = 1;
  EXPECT_TRUE(Boat().CanPass(1, 0, 0, 0)) << "passing through, even ground";
  EXPECT_FALSE(Boat().CanPass(0, 0, -1, 0)) << "but never off the map";
}

TEST_F(ShipTest, ThePartyNeverBlocksAVehicleAndEventsDoNotBlockTheAirship) {
  Place(kBoat, 2, 0);
  Place(kShip, 4, 0);
  Start({"~~~~~~", "~1~~~~"}, 1, 0);
  driver_.Fake.Map.LowerLayer.SetTile(1, 1, test::kShallowsTile);  // under event 1
  TLcfgParty& party = driver_.Party();
  EXPECT_TRUE(Boat().CanPass(2, 0, 1, 0)) << "onto the party";
  EXPECT_FALSE(Boat().IsBlockedBy(party, false));
  EXPECT_TRUE(party.IsBlockedBy(Boat(), false)) << "the party is blocked by the boat";
  // The destination is the boat's square, which is shallow water, so the ship is refused because
  // of the boat and not the ground.
  EXPECT_FALSE(Ship().CanPass(4, 0, 2, 0)) << "vehicles block each other";
  EXPECT_FALSE(Boat().CanPass(2, 1, 1, 1)) << "the event on the party's level";
  Airship().MoveTo(1, 3, 1);
  EXPECT_TRUE(Airship().CanPass(2, 1, 1, 1)) << "the airship flies over it";
  EXPECT_FALSE(party.IsBlockedBy(Airship(), false)) << "the party walks under the airship";
  // Repeats the refused move with the event switched off; its success shows that the event was the
  // obstacle.
  driver_.Map().Events.Find(1)->Active = 0;
  EXPECT_TRUE(Boat().CanPass(2, 1, 1, 1)) << "without the event";
}

TEST_F(ShipTest, AGroundedAirshipStandsStillAndABoatAnimatesByMovingOrStanding) {
  Place(kBoat, 1, 0);
  Place(kAirship, 5, 5);
  Start({"~~~~~~~~~~~~~~~~~~~~"}, 0, 5);
  TLcfgShip& airship = Airship();
  // Values away from rest, so that the reset to pattern 1 and counter 0 shows.
  airship.Pattern = 3;
  airship.AnimationCounter = 9;
  driver_.RunFrames(40);
  EXPECT_EQ(airship.Pattern, 1);
  EXPECT_EQ(airship.AnimationCounter, 0);

  TLcfgShip& boat = Boat();
  // The 40 frames above also ran the boat's counter, so it restarts at 0 to make the first change
  // fall on frame 16.
  boat.AnimationCounter = 0;
  std::vector<int32_t> changes;  // frames at which the pattern changed
  int32_t last = boat.Pattern;
  for (int32_t frame = 1; frame <= 48; ++frame) {
    driver_.RunFrame();
    if (boat.Pattern != last) changes.push_back(frame);
    last = boat.Pattern;
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{16, 32, 48})) << "standing";

  // Twelve steps take 96 frames, so the route outlasts the 36 that are measured, and from x 1 it
  // ends at 13, still on the 20 squares of water.
  test::GiveRoute(boat, "R R R R R R R R R R R R", 8);  // speed 4: a tile in 8 frames, no pause
  boat.AnimationCounter = 0;
  changes.clear();
  for (int32_t frame = 1; frame <= 36; ++frame) {
    driver_.RunFrame();
    if (boat.Pattern != last) changes.push_back(frame);
    last = boat.Pattern;
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{12, 24, 36})) << "moving";
  // 36 frames at 8 per tile are 4.5 tiles: four steps are done (x 5), and X already gives the
  // target of the fifth.
  EXPECT_EQ(boat.X(), 6) << "its fifth step under way";

  airship.Flying = 1;
  airship.AnimationCounter = 0;
  const int32_t before = airship.Pattern;
  driver_.RunFrames(16);
  // Patterns run from 0 to 3 and wrap; 16 frames from a counter of 0 make one change, as for the
  // standing boat.
  EXPECT_EQ(airship.Pattern, (before + 1) % 4) << "flying, it animates";
}

TEST_F(ShipTest, AnEventSpriteEqualToTheDatabasesIsNotKept) {
  TLcfSystem& system = driver_.Game.Database.LcfSystem;
  system.BoatSprite = "Raft";
  system.BoatSpriteIndex = 2;
  driver_.Game.AddFile("CharSet/Raft.png", test::SolidPicture(288, 256, 1));
  driver_.Game.AddFile("CharSet/Dinghy.png", test::SolidPicture(288, 256, 2));
  Place(kBoat, 1, 1);
  Start({}, 0, 0);
  TLcfgShip& boat = Boat();
  boat.SetSprite("Dinghy", 4);
  EXPECT_EQ(boat.GetSpriteName(), "Dinghy");
  EXPECT_EQ(boat.SpriteName, "Dinghy") << "shown at once";
  EXPECT_EQ(boat.SpriteIndex, 4);
  // Chunk 111 is in the save while an event's sprite differs from the database's.
  EXPECT_TRUE(test::Chunks(test::Saved(boat)).count(111));

  struct Case {
    const char* name;
    int32_t index;
    bool kept;
  };
  // The name and the index must both match for the sprite to count as the database's. The first
  // pass also has to drop the Dinghy still held from above.
  for (const Case c : {Case{"the database's", 2, false}, Case{"another index", 3, true}}) {
    boat.SetSprite("Raft", c.index);
    EXPECT_EQ(test::Chunks(test::Saved(boat)).count(111) == 1, c.kept) << c.name;
    EXPECT_EQ(boat.SpriteName, "Raft") << c.name;
    EXPECT_EQ(boat.SpriteIndex, c.index) << c.name;
  }
  // The stored index goes to 0 and not to 2, since a sprite equal to the database's is kept as
  // none.
  boat.SetSprite("Raft", 2);
  EXPECT_TRUE(boat.EventSpriteName.empty());
  EXPECT_EQ(boat.EventSpriteIndex, 0);
}

TEST_F(ShipTest, AFlyingAirshipIsLiftedByItsCountersOverItsShadow) {
  driver_.Game.Database.LcfSystem.SystemGraphic = "Panel";
  driver_.Game.AddFile("System/Panel.png", test::SolidPicture(160, 80, 1));
  driver_.Game.Database.LcfSystem.AirshipSprite = "Zeppelin";
  driver_.Game.AddFile("CharSet/Zeppelin.png", test::SolidPicture(288, 256, 1));
  Place(kAirship, 5, 5);
  Start({}, 5, 5);
  TLcfgShip& airship = Airship();
  airship.Flying = 1;
  const int32_t x = airship.GetScreenX();
  const int32_t y = airship.GetScreenY();
  // Square 5 covers map pixels 80 to 95, so its middle is 88. ScrollX counts sixteenths of a
  // pixel, hence the division.
  ASSERT_EQ(x, 5 * 16 + 8 - driver_.Map().ScrollX / 16);
  struct Case {
    const char* name;
    int32_t rise, land;
    int32_t lift;       // pixels the sprite is drawn above its square
    bool shadowShows;  // the shadow's alpha is above 0
  };
  // While taking off the lift is (256 - rise) / 16, so 128 gives 8; while landing it is land / 16,
  // so 96 gives 6. Both counters at 0 in flight mean full height, 16 pixels.
  const Case cases[] = {
      {"taking off", 256, 0, 0, false},
      {"half risen", 128, 0, 8, true},
      {"aloft", 0, 0, 16, true},
      {"landing begins", 0, 256, 16, true},
      {"landing half way", 0, 96, 6, true},
  };
  TLumenBoard& board = driver_.Fake.Draw.Board;
  for (const Case& c : cases) {
    airship.RiseCounter = c.rise;
    airship.LandCounter = c.land;
    board.Clear();
    airship.Draw();
    // The sprite's 32 rows end lift pixels above the square's bottom.
    EXPECT_EQ(PixelAt(x, y - 1 - c.lift), kWhite) << c.name;
    // For a lift of 8 the sprite covers rows y - 40 to y - 9, and row y - 41 must be empty.
    EXPECT_EQ(PixelAt(x, y - 32 - c.lift), kWhite) << c.name;
    EXPECT_EQ(PixelAt(x, y - 33 - c.lift), 0) << c.name;
    // At lift 0 the sprite stands on the square itself and covers the shadow's rows.
    if (c.lift > 0) {
      // Below the sprite, the 16 x 16 shadow at (x - 8, y - 16), half-seen at most.
      const uint16_t shadow = PixelAt(x - 8, y - 1);
      EXPECT_EQ(shadow != 0, c.shadowShows) << c.name;
      EXPECT_NE(shadow, kWhite) << c.name;
      EXPECT_EQ(PixelAt(x - 9, y - 1), 0) << c.name;
    }
  }
  // LandCounter still holds 96 from the last case, worth 6 pixels in flight; on the ground it must
  // not raise the sprite.
  airship.Flying = 0;
  airship.RiseCounter = 0;
  board.Clear();
  airship.Draw();
  EXPECT_EQ(PixelAt(x, y - 1), kWhite) << "on the ground: no lift";
}

TEST_F(ShipTest, TheKindStaysAndTheCountersComeIntoRangeOnALoad) {
  Start({}, 0, 0);
  struct Case {
    int32_t kind, rise, land;
    int32_t wantRise, wantLand;
  };
  // Both counters are clamped to the range 0 to 256: 300 becomes 256 and -5 becomes 0, while 128
  // and 8 pass unchanged.
  const Case cases[] = {
      {3, 300, -5, 256, 0},
      {1, -1, 1 << 30, 0, 256},
      {7, 128, 8, 128, 8},
  };
  for (const Case& c : cases) {
    // Chunk 101 holds the kind, 106 the rise and 107 the landing counter. The boat stays a boat
    // whatever 101 says.
    const std::vector<uint8_t> bytes = test::ChunkList({{101, test::IntBody(c.kind)},
                                                        {106, test::IntBody(c.rise)},
                                                        {107, test::IntBody(c.land)}});
    test::Load(Boat(), bytes);
    EXPECT_EQ(Boat().Kind, kBoat);
    EXPECT_EQ(Boat().RiseCounter, c.wantRise);
    EXPECT_EQ(Boat().LandCounter, c.wantLand);
  }
}

}  // namespace
}  // namespace kestrel
