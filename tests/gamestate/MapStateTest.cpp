/*
 * Drives a live map through a fake game and checks its scrolling, wrapping, tile substitution,
 * passability, character lists, overrides and set-up on entry. A test draws a map, has the driver
 * write, load and enter it, then calls the live map and compares its answers with worked values or
 * an independent calculation. Changes to the drawn game must come before Write and Load, while the
 * loaded map and database in the driver's fake can be edited afterwards and are read on the next
 * call. What the map tells the party, panorama and pictures is recorded as text in Links.Calls,
 * where both content and order count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_Map.h"
#include "graphics/GR_ChipSet.h"
#include "platform/Random.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::DrawMap;
using test::GiveRoute;
using test::TMapFrameDriver;

// Gives each test a fresh driver, so overrides, positions and recorded calls do not carry over.
// Tests that need more than drawn rows use DrawMap, Write, Load and Enter on the driver
// themselves.
class MapStateTest : public testing::Test {
protected:
  // Map 1 of the size and scroll type with the rows drawn, the party on (px, py), entered.
  void Start(int32_t width, int32_t height, uint8_t scrollType, const std::vector<std::string>& rows = {},
             int32_t px = 0, int32_t py = 0) {
    // StartOn takes the party's square before the size, the other way round from Start; all four
    // are int32_t, so the compiler would not notice a swap.
    driver_.StartOn(rows, px, py, width, height, scrollType);
  }

  TLcfgMap& Map() { return driver_.Map(); }

  TMapFrameDriver driver_;
};

// An independent floor modulo.
int64_t ReferenceFloorMod(int64_t v, int64_t m) { return v >= 0 ? v % m : (m - 1) - ((-(v + 1)) % m); }

// A plain map holds the view between 0 and its size less the view's 5120 units. A looping one
// wraps instead: 30 squares are 30 x 256 = 7680 units, so -256 becomes 7424.
TEST_F(MapStateTest, ScrollIsHeldOnPlainMapsAndLoopsOnLoopingOnes) {
  Start(20, 15, 0);
  Map().SetScrollX(-100);
  EXPECT_EQ(Map().ScrollX, 0);
  Map().SetScrollX(10000);
  EXPECT_EQ(Map().ScrollX, 0);  // 20 x 256 - 5120 = 0

  TMapFrameDriver looping;
  looping.StartOn({}, 0, 0, 30, 15, 2);
  looping.Map().SetScrollX(-256);
  EXPECT_EQ(looping.Map().ScrollX, 7424);
}

// Compares wrapping and scrolling with simple formulas over 60 random map sizes and scroll types.
// The sizes start at 1, so maps smaller than the view are covered as well.
TEST_F(MapStateTest, WrapAndScrollAgreeWithAPlainFloorModulo) {
  SeededRandom random(20240611);
  // The values of 2^40 lie outside 32 bits and show that the argument is wrapped or clamped at
  // full width before it is narrowed.
  const std::vector<int64_t> extremes{0,        -1,          1,          std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(), int64_t{1} << 40, -(int64_t{1} << 40)};
  for (int round = 0; round < 60; ++round) {
    const int32_t width = 1 + random.Random(500);
    const int32_t height = 1 + random.Random(500);
    const uint8_t scrollType = static_cast<uint8_t>(random.Random(4));
    TMapFrameDriver driver;
    driver.StartOn({}, 0, 0, width, height, scrollType);
    TLcfgMap& map = driver.Map();
    const bool loopX = scrollType == 2 || scrollType == 3;
    const bool loopY = scrollType == 1 || scrollType == 3;
    std::vector<int64_t> values = extremes;
    for (int i = 0; i < 40; ++i) {
      // Shifting the draw down by 2^31 makes these values negative, the side on which a plain %
      // would differ from a floor modulo.
      values.push_back(static_cast<int64_t>(random.Random(std::numeric_limits<int32_t>::max())) - (1LL << 30) * 2);
      // Ranges from two map widths below zero to just under two above it, so the wrap is crossed
      // more than once in both directions.
      values.push_back(random.Random(4 * width * 256) - 2 * width * 256);
    }
    for (int64_t v : values) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " type " + std::to_string(scrollType) +
                   " value " + std::to_string(v));
      // On an axis that does not loop, WrapX and WrapY return the value itself, held to 32 bits:
      // 2^40 gives 2147483647. They do not hold it to the map.
      const int64_t x32 = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      ASSERT_EQ(map.WrapX(v), loopX ? ReferenceFloorMod(v, width) : x32);
      ASSERT_EQ(map.WrapY(v), loopY ? ReferenceFloorMod(v, height) : x32);
      map.SetScrollX(v);
      map.SetScrollY(v);
      // The inner max keeps the upper limit from going negative on small maps: 10 squares give
      // 2560 - 5120, so the limit becomes 0 and the view stays at 0. A looping axis wraps by the
      // full map width whatever the view's size.
      ASSERT_EQ(map.ScrollX, loopX ? ReferenceFloorMod(v, width * 256LL)
                                   : std::clamp<int64_t>(v, 0, std::max<int64_t>(0, width * 256LL - 5120)));
      ASSERT_EQ(map.ScrollY, loopY ? ReferenceFloorMod(v, height * 256LL)
                                   : std::clamp<int64_t>(v, 0, std::max<int64_t>(0, height * 256LL - 3840)));
    }
  }
}

// The scroll calls return whether the view really moved, and the shift is passed on in just those
// cases.
TEST_F(MapStateTest, ScrollingMovesThePanoramaPicturesAndWeatherOnlyWhenTheViewMoves) {
  Start(40, 30, 0);
  Map().SetScrollX(0);
  Map().SetScrollY(0);
  // Cleared after the view is placed, so that the list compared at the end holds what the four
  // scroll directions caused.
  driver_.Links.Calls.clear();
  EXPECT_TRUE(Map().ScrollRight(16));
  EXPECT_EQ(Map().ScrollX, 16);
  EXPECT_FALSE(Map().ScrollLeft(0));
  // From 16 the view can go back by 16 only, yet the call passed on carries the requested 100, as
  // the expected list shows.
  EXPECT_TRUE(Map().ScrollLeft(100));  // held at 0, but moved
  EXPECT_EQ(Map().ScrollX, 0);
  EXPECT_FALSE(Map().ScrollLeft(16));
  // 30 x 256 - 3840 = 3840 is the lowest the view can go, so scrolling down finds no room while
  // scrolling up does.
  Map().SetScrollY(30 * 256 - 3840);
  EXPECT_FALSE(Map().ScrollDown(16));
  EXPECT_TRUE(Map().ScrollUp(32));
  EXPECT_EQ(driver_.Links.Calls, (std::vector<std::string>{"ShiftWithMapScroll Right 16", "ShiftWithMapScroll Left 100",
                                                           "ShiftWithMapScroll Up 32"}));
}

// Tiles are read through a table per layer, which maps the tile's offset in its range to the
// offset shown: 5007 has offset 7 on the lower layer, 10007 has offset 7 on the upper one.
TEST_F(MapStateTest, InsideAndTheLayersTilesAsTheSubstitutionTablesShowThem) {
  Start(20, 15, 2);
  TLcfMap& file = driver_.Fake.Map;
  file.LowerLayer.SetTile(1, 1, 5007);
  file.LowerLayer.SetTile(2, 1, 4000);
  file.UpperLayer.SetTile(1, 1, 10007);
  // Scroll type 2 loops horizontally only: x = -5 wraps onto the map, but rows -1 and 15 are
  // outside its 15 rows.
  EXPECT_TRUE(Map().IsInside(-5, 3));
  EXPECT_FALSE(Map().IsInside(3, -1));
  EXPECT_FALSE(Map().IsInside(3, 15));

  Map().SubstituteTile(0, 7, 9);
  EXPECT_EQ(Map().LowerTile(1, 1), 5009);
  // Substitution looks for entries that hold the value, not for the entry of that number. Entry 7
  // was changed to 9 before, so it follows to 3 and tile 5007 now shows as 5003.
  Map().SubstituteTile(0, 9, 3);  // entries 7 and 9 both hold 9 now
  EXPECT_EQ(Map().LowerTile(1, 1), 5003);
  EXPECT_EQ(Map().LowerSubstitution[9], 3);
  EXPECT_EQ(Map().LowerTile(2, 1), 4000) << "only lower tiles 5000-5143";
  EXPECT_EQ(Map().UpperTile(1, 1), 10007) << "the upper table is apart";
  Map().SubstituteTile(1, 7, 143);
  EXPECT_EQ(Map().UpperTile(1, 1), 10143);
  // Layers other than 0 and 1, and offsets outside 0 to 143, must leave the tables alone. Upper
  // entry 7 holds 143 by now, so the last two cases would change what 10007 shows if their targets
  // were accepted.
  for (auto [layer, from, to] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
           {2, 7, 1}, {-1, 7, 1}, {1, 144, 1}, {1, -1, 1}, {1, 143, 144}, {1, 143, -2}}) {
    Map().SubstituteTile(layer, from, to);
  }
  EXPECT_EQ(Map().UpperTile(1, 1), 10143);
  // Entries above 143 (from a save) show the tile itself.
  Map().LowerSubstitution[7] = 200;
  EXPECT_EQ(Map().LowerTile(1, 1), 5007);
  // 5150 is past the last substitutable lower tile, 5143, and comes back unchanged.
  file.LowerLayer.SetTile(3, 3, 5150);
  EXPECT_EQ(Map().LowerTile(3, 3), 5150);
  EXPECT_EQ(Map().LowerTile(-1, 1), Map().LowerTile(19, 1)) << "the layer wraps once";
  // Rows do not loop on this map, so a row above it gives -1 instead of a tile.
  EXPECT_EQ(Map().LowerTile(1, -1), -1);
}

// The upper tile decides alone unless it is a star tile; then the lower tile decides. A tile event
// can take the upper tile's place.
TEST_F(MapStateTest, CanStepReadsTheUpperTileThenTheLowerOne) {
  Start(20, 15, 0, {".1"});
  TLcfChipSetItem& chipSet = *driver_.Fake.DataBase.LcfChipSet.Find(1);
  TLcfMap& file = driver_.Fake.Map;
  const int32_t star = 3, openUp = 4, closed = 5, tileEvent = 6;
  // In these passage bytes 0x08 opens the upward side, 0x04 the right and 0x02 the left. 0x1F has
  // 0x10 set besides the sides, and it is the one entry here that lets the lower tile decide.
  chipSet.UpperPassage[star] = 0x1F;
  chipSet.UpperPassage[openUp] = 0x08;
  chipSet.UpperPassage[closed] = 0x00;
  chipSet.UpperPassage[tileEvent] = 0x04;  // open only to the right
  // Lower tiles from 5000 on have their passage at 18 plus their offset, so 5001 is entry 19. The
  // terrain autotiles come before them, one entry per group of 50 tiles.
  chipSet.LowerPassage[18 + 1] = 0x00;      // lower tile 5001 closed
  chipSet.LowerPassage[18 + 2] = 0x02;      // lower tile 5002 open to the left
  // With 0x20 the shape within the group decides although no side is open: tile 4020 is shape 20
  // and can be stepped on, 4024 is shape 24 and cannot.
  chipSet.LowerPassage[6] = 0x20;           // terrain autotile group 6 (4000-4049): closed, shape rule
  struct Case {
    const char* name;
    int32_t lower, upper;
    TPassageSide side;
    bool can;
  };
  // Any asks whether at least one side is open. The last four rows pass numbers that are no single
  // side and expect a refusal even on open ground.
  const std::vector<Case> cases{
      {"plain ground", 5000, 10000, TPassageSide::Down, true},
      {"star over closed ground", 5001, 10003, TPassageSide::Down, false},
      {"star over ground open on that side", 5002, 10003, TPassageSide::Left, true},
      {"star over ground closed on that side", 5002, 10003, TPassageSide::Right, false},
      {"an upper tile without star decides alone", 5001, 10004, TPassageSide::Up, true},
      {"an upper tile closed on that side", 5000, 10004, TPassageSide::Down, false},
      {"closed upper tile", 5000, 10005, TPassageSide::Any, false},
      {"any side: some side open", 5000, 10004, TPassageSide::Any, true},
      {"any side: star over closed ground", 5001, 10003, TPassageSide::Any, false},
      {"any side: star over ground open somewhere", 5002, 10003, TPassageSide::Any, true},
      {"star over autotile shape 20", 4020, 10003, TPassageSide::Down, true},
      {"star over autotile shape 24", 4024, 10003, TPassageSide::Down, false},
      {"star over autotile shape 46, any side", 4046, 10003, TPassageSide::Any, true},
      {"side 5", 5000, 10000, static_cast<TPassageSide>(5), false},
      {"side 7", 5000, 10000, static_cast<TPassageSide>(7), false},
      {"side 8", 5000, 10000, static_cast<TPassageSide>(8), false},
      {"side -1", 5000, 10000, static_cast<TPassageSide>(-1), false},
  };
  for (const Case& c : cases) {
    // The tiles are written straight into the loaded map, so no new entry is needed between cases.
    // The id 99 belongs to no event here, so nobody is left out as the one asking.
    file.LowerLayer.SetTile(5, 5, c.lower);
    file.UpperLayer.SetTile(5, 5, c.upper);
    EXPECT_EQ(Map().CanStep(5, 5, 99, c.side), c.can) << c.name;
  }

  // An event drawn as a tile below the characters stands in for the upper tile, unless it is a
  // star tile, it passes through, or it is the one asking.
  file.LowerLayer.SetTile(1, 0, 5000);
  file.UpperLayer.SetTile(1, 0, 10000);
  TLcfgEventItem& event = *Map().Events.Find(1);
  event.Layer = 0;
  event.SpriteName.clear();
  event.SpriteIndex = tileEvent;
  // The event's tile is its sprite index counted from the first upper tile: 10000 + 6 = 10006. Its
  // passage 0x04 then refuses Down and allows Right, although the ground below is open.
  EXPECT_EQ(Map().TileEventAt(1, 0, 99), 10000 + tileEvent);
  EXPECT_FALSE(Map().CanStep(1, 0, 99, TPassageSide::Down));
  EXPECT_TRUE(Map().CanStep(1, 0, 99, TPassageSide::Right));
  // Asked on behalf of event 1, the event skips itself and the plain ground answers; otherwise it
  // would block its own step.
  EXPECT_TRUE(Map().CanStep(1, 0, 1, TPassageSide::Down)) << "its own tile";
  event.SpriteIndex = star;
  EXPECT_TRUE(Map().CanStep(1, 0, 99, TPassageSide::Down));
  event.SpriteIndex = tileEvent;
  // From here each condition is broken in turn, and TileEventAt answers 0 for none: passing
  // through, another layer, and a named sprite instead of a tile.
  event.EffectiveThrough = 1;
  EXPECT_EQ(Map().TileEventAt(1, 0, 99), 0);
  event.EffectiveThrough = 0;
  event.Layer = 1;
  EXPECT_EQ(Map().TileEventAt(1, 0, 99), 0);
  event.SpriteName = "Someone";
  event.Layer = 0;
  EXPECT_EQ(Map().TileEventAt(1, 0, 99), 0);
}

// Index and count follow the same order, and vehicles on other maps take no index.
TEST_F(MapStateTest, CharactersAreTheEventsThenThePartyThenTheVehiclesOnTheMap) {
  Start(20, 15, 0, {"123"}, 5, 5);
  TLcfgEventItem boat(*driver_.Save, 1), ship(*driver_.Save, 2), airship(*driver_.Save, 3);
  boat.MapId = 7;
  ship.MapId = 1;
  airship.MapId = 2;
  driver_.Links.Vehicles = {nullptr, &boat, &ship, &airship};
  TLcfgMap& map = Map();
  // Three events, the party and the ship make 5. The boat is on map 7 and the airship on map 2, so
  // the ship has index 4 directly after the party.
  EXPECT_EQ(map.CharacterCount(), 5);
  EXPECT_EQ(map.CharacterAt(0), map.Events.Find(1));
  EXPECT_EQ(map.CharacterAt(2), map.Events.Find(3));
  EXPECT_EQ(map.CharacterAt(3), &driver_.Party());
  EXPECT_EQ(map.CharacterAt(4), &ship);
  EXPECT_EQ(map.CharacterAt(5), nullptr);
  EXPECT_EQ(map.CharacterAt(-1), nullptr);
  // The vehicle's map is looked at on each call: the airship joins at index 5 without entering the
  // map again.
  airship.MapId = 1;
  EXPECT_EQ(map.CharacterCount(), 6);
  EXPECT_EQ(map.CharacterAt(5), &airship);
}

// Where several events share a square the later one in the catalog wins, and 0 means that there is
// none. Moving an event must clear its old square as well as fill the new one.
TEST_F(MapStateTest, EventIdAtAnswersTheLastEventOnTheSquare) {
  Start(20, 15, 0, {"12.", "..3"});
  EXPECT_EQ(Map().EventIdAt(0, 0), 1);
  EXPECT_EQ(Map().EventIdAt(2, 0), 0);
  Map().Events.Find(3)->SetPosition(0, 0);
  Map().Events.Find(3)->Active = 0;  // active or not
  EXPECT_EQ(Map().EventIdAt(0, 0), 3);
  EXPECT_EQ(Map().EventIdAt(2, 1), 0);
  Map().Events.Find(1)->MoveTo(1, 2, 1);
  EXPECT_EQ(Map().EventIdAt(0, 0), 3);
  EXPECT_EQ(Map().EventIdAt(2, 1), 1);
}

// Compares the index with a full scan after frames of random movement and direct placement. With
// 300 events on 432 squares, several often share one, so the lists on a square are tested too.
TEST_F(MapStateTest, TheIndexOfSquaresAgreesWithAScanAfterRandomMoves) {
  constexpr int32_t kEvents = 300;
  DrawMap(driver_.Game, 1, {}, 24, 18, 3);
  TLcfMap& file = driver_.Game.Map(1);
  SeededRandom random(77);
  for (int32_t id = 1; id <= kEvents; ++id) {
    TLcfEventItem& event = *file.Events.GetOrCreate(id);
    event.X = random.Random(24);
    event.Y = random.Random(18);
  }
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 3, 3);
  for (int32_t id = 1; id <= kEvents; ++id) {
    GiveRoute(*Map().Events.Find(id), random.Random(3) == 0 ? "Jump Rnd Rnd End" : "Rnd", 8, true, true);
  }
  for (int round = 0; round < 40; ++round) {
    driver_.RunFrame();
    // Now and then a character is put somewhere by hand, off the map included.
    TLcfgEventItem& moved = *Map().Events.Items(random.Random(kEvents));
    // x runs from -3 to 26 and y from -3 to 20, so an event can land beyond each edge and come
    // back in a later round. Leaving and returning must both keep the index right.
    moved.SetPosition(random.Random(30) - 3, random.Random(24) - 3);
    // The loops go one square past each edge, where the index must answer with an empty list.
    for (int32_t y = -1; y <= 18; ++y) {
      for (int32_t x = -1; x <= 24; ++x) {
        std::vector<int32_t> scan, index;
        for (int32_t i = 0; i < Map().Events.Count(); ++i) {
          if (Map().Events.Items(i)->X() == x && Map().Events.Items(i)->Y() == y) scan.push_back(i);
        }
        // Starts at -1 and passes back each slot found until a negative answer ends the list. The
        // scan collects slots in ascending order, so the index must give them in that order too.
        for (int32_t slot = Map().IndexedEventAfter(x, y, -1); slot >= 0; slot = Map().IndexedEventAfter(x, y, slot)) {
          index.push_back(slot);
        }
        if (x < 0 || y < 0 || x >= 24 || y >= 18) scan.clear();  // off the map is listed nowhere
        ASSERT_EQ(index, scan) << "round " << round << " at " << x << "," << y;
      }
    }
  }
  // The index is rebuilt with the catalog.
  Map().Initialize();
  // Entries from before Initialize must be gone, as their slots no longer stand for the same
  // events.
  EXPECT_EQ(Map().IndexedEventAfter(3, 3, -1), -1);
}

// Overrides take precedence over the values from the map tree and the map, and a reset entry drops
// them.
TEST_F(MapStateTest, OverridesOfEncounterStepsAndTileSet) {
  DrawMap(driver_.Game, 1, {});
  DrawMap(driver_.Game, 2, {});
  driver_.Game.MapTree.GetOrCreate(1)->EncounterSteps = 40;
  driver_.Game.Map(2).ChipSetId = 2;
  driver_.Game.Database.LcfChipSet.GetOrCreate(2);
  driver_.Game.Database.LcfChipSet.GetOrCreate(3);
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 0, 0);
  TLcfgMap& map = Map();
  EXPECT_EQ(map.GetEncounterSteps(), 40);
  map.SetEncounterSteps(7);
  EXPECT_EQ(map.GetEncounterSteps(), 7);

  EXPECT_EQ(map.GetChipSetId(), 1);
  EXPECT_EQ(map.ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(1));
  map.SetChipSet(3);
  EXPECT_EQ(map.GetChipSetId(), 3);
  EXPECT_EQ(map.ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(3));
  EXPECT_EQ(driver_.Fake.ChipSetGraphic.ChipSet, map.ChipSet);
  // The tile set must be found before the override is stored; otherwise a failed call would leave
  // the map naming a tile set that does not exist.
  EXPECT_ANY_THROW(map.SetChipSet(9));
  EXPECT_EQ(map.GetChipSetId(), 3) << "a missing tile set changes nothing";
  // 0 takes the override away, and the map's own tile set 1 applies again.
  map.SetChipSet(0);
  EXPECT_EQ(map.ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(1));

  // Entering resets the overrides; map 2 brings its own tile set.
  map.SetChipSet(3);
  driver_.Enter(2, 0, 0);
  EXPECT_EQ(map.GetChipSetId(), 2);
  EXPECT_EQ(map.ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(2));
}

// The save holds the override's number. The pointer to the tile set and the graphic have to be
// derived from it again after loading.
TEST_F(MapStateTest, AfterALoadTheTileSetFollowsTheSavedOverride) {
  driver_.Game.Database.LcfChipSet.GetOrCreate(3);
  driver_.StartOn({}, 0, 0);
  Map().SetChipSet(3);
  TMemoryStream saved;
  Map().SaveToStream(saved);

  // Moves the live map away from the saved state, so that the checks after loading cannot pass on
  // leftovers.
  Map().SetChipSet(0);
  ASSERT_EQ(driver_.Fake.ChipSetGraphic.ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(1));
  saved.SetPosition(0);
  Map().LoadFromStream(saved);
  EXPECT_EQ(Map().ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(3));
  EXPECT_EQ(driver_.Fake.ChipSetGraphic.ChipSet, Map().ChipSet) << "the tile set graphic follows";

  // A save naming a tile set the database no longer has falls back to the map's own.
  Map().ChipSetOverride = 12;
  TMemoryStream unknown;
  Map().SaveToStream(unknown);
  unknown.SetPosition(0);
  Map().LoadFromStream(unknown);
  EXPECT_EQ(Map().GetChipSetId(), 1);
  EXPECT_EQ(Map().ChipSet, driver_.Fake.DataBase.LcfChipSet.Find(1));
}

// A panorama override counts as a whole, switched on by its name: with a name set, loops and
// speeds come from the overrides, and without one from the map.
TEST_F(MapStateTest, PanoramaOverridesAndTheirSetUp) {
  DrawMap(driver_.Game, 1, {}, 25, 18, 1);
  TLcfMap& file = driver_.Game.Map(1);
  file.UsesPanorama = 1;
  file.PanoramaName = "Sky";
  file.PanoramaLoopX = 1;
  file.PanoramaSpeedX = 3;
  driver_.Game.Write();
  driver_.Load();
  driver_.Enter(1, 0, 0);
  TLcfgMap& map = Map();
  EXPECT_TRUE(map.HasPanorama());
  EXPECT_EQ(map.GetPanoramaName(), "Sky");
  EXPECT_TRUE(map.GetPanoramaLoopX());
  EXPECT_EQ(map.GetPanoramaSpeedX(), 3);
  // Both values are stored although they have no effect yet; they show up once SetPanorama gives a
  // name.
  map.SetPanoramaLoopY(true);
  map.SetPanoramaSpeedY(-2);
  EXPECT_FALSE(map.GetPanoramaLoopY()) << "overrides count only with a name";

  driver_.Links.Calls.clear();
  driver_.Links.Panoramas.clear();
  map.SetPanorama("Clouds");
  EXPECT_EQ(driver_.Links.Calls, (std::vector<std::string>{"SetupPanorama Clouds", "LoadPanoramaPicture"}));
  TPanoramaSetup expected;
  expected.Name = "Clouds";
  expected.Shown = true;
  // The map file's horizontal loop and speed 3 no longer count, since the override brings its own
  // unset values. The vertical loop and speed -2 are the ones stored earlier.
  expected.LoopX = false;
  expected.LoopY = true;
  expected.AutoScrollX = false;
  // Stays false although a vertical speed is set: the speed does not switch automatic scrolling
  // on.
  expected.AutoScrollY = false;
  expected.MapLoopsHorizontally = false;
  expected.MapLoopsVertically = true;
  expected.Transparent = false;
  expected.Follows = true;
  expected.SpeedX = 0;
  expected.SpeedY = -2;
  // Size and looping of the map are not overridden: 25 x 18 with scroll type 1, which loops
  // vertically.
  expected.MapWidth = 25;
  expected.MapHeight = 18;
  ASSERT_EQ(driver_.Links.Panoramas.size(), 1u);
  EXPECT_EQ(driver_.Links.Panoramas[0], expected);
  driver_.Links.Calls.clear();
  map.SetPanorama("Clouds");
  EXPECT_EQ(driver_.Links.Calls, (std::vector<std::string>{"SetupPanorama Clouds"})) << "same name: no reload";
  // An empty name ends the override and brings the map's own panorama back.
  map.SetPanorama("");
  EXPECT_EQ(map.GetPanoramaName(), "Sky");
  EXPECT_EQ(driver_.Links.Panoramas.back().Name, "Sky");
}

// Entering loads the party's map, places the events, centres the view and tells the linked parts
// in a fixed order.
TEST_F(MapStateTest, EnteringAMapSetsItUpAroundTheParty) {
  DrawMap(driver_.Game, 1, {"..1", ".2"}, 40, 30, 0);
  driver_.Game.Write();
  driver_.Load();
  // The party stands on map 0, which the game does not have, so entering throws.
  driver_.Party().MoveTo(0, 3, 3);
  EXPECT_THROW(Map().EnterMap(true), Exception);

  // The offsets are 9 and 7 squares of 256 units, the distance from the view's corner to the
  // party.
  driver_.Links.CameraOffsetX = 2304;
  driver_.Links.CameraOffsetY = 1792;
  // Leftover values, so that the checks below show what a reset entry replaces.
  Map().ScrollX = 77;
  Map().EncounterSteps = 9;
  driver_.Party().MoveTo(1, 20, 16);
  driver_.Links.Calls.clear();
  Map().EnterMap(true);
  EXPECT_EQ(driver_.Fake.Map.ID, 1);
  EXPECT_EQ(Map().EncounterSteps, -1) << "reset";
  // 5120 - 2304 = 2816 and 4096 - 1792 = 2304, both within the map's limits of 5120 and 3840. The
  // same pair must reach FollowMapScroll, which comes last because it needs the final scroll.
  EXPECT_EQ(Map().ScrollX, 20 * 256 - 2304);
  EXPECT_EQ(Map().ScrollY, 16 * 256 - 1792);
  EXPECT_EQ(driver_.Links.Calls,
            (std::vector<std::string>{"RefreshPartySprite", "ResetPartyCamera", "SetupPanorama ", "LoadPanoramaPicture",
                                      "FollowMapScroll 2816 2304"}));
  EXPECT_TRUE(driver_.Fake.CharSetGraphic.Transparent);
  EXPECT_TRUE(driver_.Fake.ChipSetGraphic.Sheet.Transparent);
  ASSERT_EQ(Map().Events.Count(), 2);
  EXPECT_EQ(Map().Events.Find(1)->X(), 2);
  EXPECT_EQ(Map().Events.Find(2)->Y(), 1);
  EXPECT_EQ(Map().Events.Find(2)->MapId, 1);
  EXPECT_EQ(Map().Events.Find(2)->MapEvent, driver_.Fake.Map.Events.Find(2));
  EXPECT_EQ(Map().EventIdAt(1, 1), 2);

  // Without reset the overrides stay; near the map's corner the view is held.
  Map().EncounterSteps = 9;
  // At square 0 the view would start at -2304, so it is held at 0.
  driver_.Party().MoveTo(1, 0, 0);
  Map().EnterMap(false);
  EXPECT_EQ(Map().EncounterSteps, 9);
  EXPECT_EQ(Map().ScrollX, 0);
}

// The layers are generated on each entry from the current seed, and the squares of the party and
// the events must stay free whatever the seed.
TEST_F(MapStateTest, AGeneratedMapIsMadeAtEveryEntryAroundThePartyAndTheEvents) {
  DrawMap(driver_.Game, 1, {}, 40, 30, 0);
  TLcfMap& file = driver_.Game.Map(1);
  file.GeneratorEnabled = 1;
  file.GeneratorMode = 3;  // blocks on the upper layer
  const uint16_t floor = 5010;
  file.GeneratorTiles = {5000, 5001, 5002, floor, floor, floor, 10011, 10012, 10013, 10014, 10011, 10012,
                         10013, 10014, 10011, 10012, 10013, 10014};
  file.GeneratorDecorationA = 0;
  file.GeneratorDecorationB = 0;
  TLcfEventItem& event = *file.Events.GetOrCreate(1);
  event.X = 30;
  event.Y = 20;
  driver_.Game.Write();
  driver_.Load();
  std::vector<uint16_t> first;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // Set before Enter, because the layers are drawn during entry.
    driver_.Fake.Seeded.Seed = seed;
    driver_.Enter(1, 7, 9);
    const TLcfMap& map = driver_.Fake.Map;
    EXPECT_EQ(map.LowerLayer.GetTile(7, 9), floor) << "seed " << seed;
    EXPECT_EQ(map.UpperLayer.GetTile(7, 9), kFirstUpperTile) << "seed " << seed << ": no block on the party";
    EXPECT_EQ(map.LowerLayer.GetTile(30, 20), floor);
    EXPECT_EQ(map.UpperLayer.GetTile(30, 20), kFirstUpperTile);
    if (seed == 1) first = map.UpperLayer.Tiles;
  }
  driver_.Fake.Seeded.Seed = 1;
  // Comes back to seed 1 after 39 other layouts, so an equal result also shows that nothing of the
  // previous layers remains.
  driver_.Enter(1, 7, 9);
  EXPECT_EQ(driver_.Fake.Map.UpperLayer.Tiles, first) << "same seed, same layers";
}

}  // namespace
}  // namespace kestrel
