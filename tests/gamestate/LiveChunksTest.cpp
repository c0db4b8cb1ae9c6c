// The save chunks of the map characters (inside chunks 104-107 and the map's event catalog), of the
// map state (111) and of the party inventory (109): what is saved loads into fresh objects that save
// the same bytes, and a body cut anywhere fails as a read error. Also the fuzz seeds of every live
// chunk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Ship.h"
#include "tests/gamestate/VehicleFixture.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::TMapFrameDriver;

using test::Load;
using test::Saved;

// Saves live objects to bytes, loads the bytes into the objects of another save data and expects
// the same bytes when those are saved again. Two fixtures supply the state: one has the driver
// answer the links and holds two events, the other has the save data answer them and holds the
// three vehicles. Both constructors write the project, load it and enter a map before they change
// the live objects, since those changes go to the running save. The party takes part first where
// later loads depend on the map it enters. The disabled tests turn the same states into seed
// files.
class LiveChunksTest : public testing::Test {
protected:
  // A map with two events, a party on it, and every object away from its initial values.
  LiveChunksTest() {
    // Event 1 stands at (2, 0) and event 2 at (0, 1), the places of the digits in the drawn rows;
    // the rest of the 30 x 20 squares is filled up by the map size.
    test::DrawMap(driver_.Game, 1, {"..1", "2.."}, 30, 20, 2);
    driver_.Game.AddFile("CharSet/Walker.png", test::SolidPicture(288, 256, 1));
    // The records must be in the database before Write: heroes 3 and 5 join the party below and
    // chip set 2 is given to the map.
    for (int32_t id = 1; id <= 5; ++id) driver_.Game.Database.LcfPlayer.GetOrCreate(id);
    driver_.Game.Database.LcfChipSet.GetOrCreate(2);
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, 4, 6);

    TLcfgParty& party = driver_.Party();
    // The route holds seven commands (R, Sprite, Jump, U, End, On, Sound), which is the count the
    // test expects after a load. It mixes commands with and without parameters, so a parameter
    // read wrongly would shift the rest.
    test::GiveRoute(party, "R Sprite:Walker:2 Jump U End On:3 Sound:Step", 5, true, true);
    party.Direction = drUpLeft;
    party.Facing = drLeft;
    party.Pattern = 3;
    party.Transparency = 4;
    // 17.25 has an exact binary form, so the loaded strength can be compared with EXPECT_EQ and
    // needs no tolerance.
    party.SetFlash(31, 5, 9, 17.25, 12);
    party.SpriteName = "Walker";
    party.SpriteIndex = 6;
    party.Hidden = 1;
    party.Flying = 1;
    party.IdleFrames = 123456;
    party.JumpStartX = -7;

    TLcfgMap& map = driver_.Map();
    map.Events.Find(1)->Layer = 0;
    // 143 is the last index of a 144-entry table, the upper end of the range.
    map.Events.Find(1)->SpriteIndex = 143;
    test::GiveRoute(*map.Events.Find(2), "Rnd Wait", 1, false, false);
    // The far corner of the 30 x 20 map, away from the square where the event was drawn, so the
    // position and the lookup by square must come from the loaded body.
    map.Events.Find(2)->SetPosition(29, 19);
    map.ScrollX = 300;
    map.ScrollY = 17;
    map.EncounterSteps = 0;
    map.SetChipSet(2);
    // Entry 4 of the lower table now gives 100, so tile 5004 shows as 5100. The next call changes
    // the last entry of the upper table.
    map.SubstituteTile(0, 4, 100);
    map.SubstituteTile(1, 143, 0);
    map.SetPanorama("Sky");
    map.SetPanoramaSpeedY(-3);
    map.SetPanoramaAutoScrollX(true);

    TLcfgPartyInfo& info = driver_.PartyInfo();
    info.AddMember(3);
    info.AddMember(5);
    info.AddItem(12, 40);
    info.AddItem(2, 1);
    info.GainGold(654321);
    info.SetTimer(1, 75);
    info.StartTimer(1, true, false);
    info.BattleCount = 9;
    // 1048576 does not fit in two bytes, so the step count also tests a longer number.
    info.StepCount = 1 << 20;
  }

  // A second save data on the same map, entered: a load fills the instances it built.
  std::unique_ptr<TLcfgSaveData> Fresh() {
    auto save = std::make_unique<TLcfgSaveData>(driver_.Fake.Services, &driver_.Links);
    // The party is put on map 1 before EnterMap, which is given no map number of its own. Without
    // the entered map there would be no event instances for a load to fill.
    save->LcfgParty->MoveTo(1, 0, 0);
    save->LcfgMap->EnterMap(true);
    return save;
  }

  TMapFrameDriver driver_;
};

TEST_F(LiveChunksTest, WhatIsSavedLoadsIntoFreshObjectsThatSaveTheSameBytes) {
  const std::vector<uint8_t> party = Saved(driver_.Party());
  // Event 1 is also saved by itself, to compare later with the instance that arrives inside the
  // map's body.
  const std::vector<uint8_t> event = Saved(*driver_.Map().Events.Find(1));
  const std::vector<uint8_t> map = Saved(driver_.Map());
  const std::vector<uint8_t> info = Saved(driver_.PartyInfo());

  const std::unique_ptr<TLcfgSaveData> saveData = Fresh();
  TLcfgSaveData& fresh = *saveData;
  // The party goes first because its load enters the map and makes the event instances anew;
  // loading the map before it would lose the loaded events.
  Load(*fresh.LcfgParty, party);
  EXPECT_EQ(Saved(*fresh.LcfgParty), party);
  EXPECT_EQ(fresh.LcfgParty->MoveRoute.Count(), 7);
  EXPECT_EQ(fresh.LcfgParty->FlashStrength, 17.25);
  // The fresh object keeps its own value here. The field is not part of the body, so equal bytes
  // alone would not reveal whether it changed.
  EXPECT_EQ(fresh.LcfgParty->SavedFrequency, 2) << "not saved";
  Load(*fresh.LcfgMap, map);
  EXPECT_EQ(Saved(*fresh.LcfgMap), map);
  ASSERT_EQ(fresh.LcfgMap->Events.Count(), 2);
  // The event read as part of the map must save the same bytes as the one saved by itself, which
  // ties the map's event catalog to the single event format.
  EXPECT_EQ(Saved(*fresh.LcfgMap->Events.Find(1)), event);
  EXPECT_EQ(fresh.LcfgMap->Events.Find(2)->X(), 29);
  EXPECT_EQ(fresh.LcfgMap->EventIdAt(29, 19), 2) << "the loaded events are indexed";
  // Both save data were built on the same services, so a tile set in the fake map is seen by the
  // fresh map too. 5004 is 5000 + 4, and the loaded entry 4 holds 100, giving 5100.
  driver_.Fake.Map.LowerLayer.SetTile(0, 0, 5004);
  EXPECT_EQ(fresh.LcfgMap->LowerTile(0, 0), 5100);
  EXPECT_EQ(fresh.LcfgMap->GetPanoramaName(), "Sky");
  Load(*fresh.LcfgPartyInfo, info);
  EXPECT_EQ(Saved(*fresh.LcfgPartyInfo), info);
  EXPECT_EQ(fresh.LcfgPartyInfo->Gold, 654321);
}

TEST_F(LiveChunksTest, ABodyCutAnywhereFailsAsAReadError) {
  const std::unique_ptr<TLcfgSaveData> saveData = Fresh();
  TLcfgSaveData& fresh = *saveData;
  // The party last: its load enters the map, which makes the event instances anew.
  const std::vector<std::pair<TCatalogBaseItem*, TCatalogBaseItem*>> objects{
      {driver_.Map().Events.Find(2), fresh.LcfgMap->Events.GetOrCreate(2)},
      {&driver_.Map(), fresh.LcfgMap.get()},
      {&driver_.PartyInfo(), fresh.LcfgPartyInfo.get()},
      {&driver_.Party(), fresh.LcfgParty.get()},
  };
  for (const auto& [original, target] : objects) {
    const std::vector<uint8_t> bytes = Saved(*original);
    // The lengths run from 0 to one byte short of the whole: a body of 3 bytes is tried with 0, 1
    // and 2. An empty body must fail as well, and the full length is left for the load after the
    // loop.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_THROW(Load(*target, part), EReadError) << "cut at " << cut << " of " << bytes.size();
    }
    // The same target has just been through all the failed loads, and may hold values from their
    // readable parts. A full load must replace whatever they left.
    Load(*target, bytes);
    EXPECT_EQ(Saved(*target), bytes) << "the object is still whole";
  }
}

TEST_F(LiveChunksTest, SubstitutionTablesOfAnotherLengthAreIgnored) {
  std::vector<uint8_t> bytes;
  {
    TMemoryStream out;
    // The body is written by hand as number, length and data for each chunk, because a normal save
    // would not produce a table of the wrong length.
    WriteVarInt(out, 21, false);
    WriteVarInt(out, 143, false);
    // One byte short of 144. Were the table taken, entry 4 would read 9.
    const std::vector<uint8_t> table(143, 9);
    out.Write(table.data(), table.size());
    WriteVarInt(out, 22, false);
    WriteVarInt(out, 144, false);
    std::vector<uint8_t> upper(144, 200);  // beyond the table: the identity
    // Entry 0 is in range and must be kept even though its neighbours are not: 10000 becomes
    // 10005, while 10001 finds 200 in entry 1 and stays 10001.
    upper[0] = 5;
    out.Write(upper.data(), upper.size());
    // The chunk number 0 ends the body; without it the load would run out of data.
    WriteVarInt(out, 0, false);
    bytes = out.Bytes();
  }
  Load(driver_.Map(), bytes);
  // The fixture had set this entry to 100. Reading 4 shows that the load first returns the table
  // to the identity and then passes over the short chunk.
  EXPECT_EQ(driver_.Map().LowerSubstitution[4], 4);
  EXPECT_EQ(driver_.Map().UpperSubstitution[0], 5);
  driver_.Fake.Map.UpperLayer.SetTile(0, 0, 10000);
  driver_.Fake.Map.UpperLayer.SetTile(1, 0, 10001);
  EXPECT_EQ(driver_.Map().UpperTile(0, 0), 10005);
  EXPECT_EQ(driver_.Map().UpperTile(1, 0), 10001);
}

// The party walker's and the vehicles' own chunks, with the save data answering the links.
class VehicleChunksTest : public testing::Test {
protected:
  // A 40 x 30 map with the three vehicles on it; the party aboard the ship, the camera panned, the
  // airship landing, the boat wearing a sprite of its own.
  VehicleChunksTest() {
    test::DrawSeaMap(driver_.Game, 1, {"~~~~~", "~~~~~"}, 40, 30).SaveCount = 6;
    // The kind also serves as the x position, so the three vehicles start on different squares of
    // row 0.
    for (const int32_t kind : {kBoat, kShip, kAirship}) test::SetVehicleStart(driver_.Game, kind, 1, kind, 0);
    driver_.Game.AddFile("CharSet/Dinghy.png", test::SolidPicture(288, 256, 1));
    driver_.Game.Write();
    driver_.Load();
    driver_.Enter(1, 2, 1);
    TLcfgParty& party = driver_.Party();
    party.Boarded = 1;
    party.VehicleKind = kShip;
    // The walking speed differs from the current speed, so a load that mixed up the two fields
    // would be noticed.
    party.WalkSpeed = 2;
    party.Speed = 4;
    party.CameraFollows = 0;
    party.SetCameraOffsetX(1000);
    // Two squares of 256 units move the vertical target by 512, and speed 5 becomes 64 units, the
    // values checked after the load. No frame runs here, so the pan is saved unfinished.
    party.PanCamera(0, 2, 5);
    party.EncounterTotal = 700;
    party.EncounterPending = 1;
    party.MenuRequested = 1;
    driver_.Save->LcfgBoat->SetSprite("Dinghy", 3);
    driver_.Save->LcfgAirship->Flying = 1;
    driver_.Save->LcfgAirship->LandCounter = 96;
    driver_.Save->LcfgShip->RiseCounter = 8;
  }

  // The order is fixed, so equal indexes in two lists mean the same kind of object. The party must
  // stay first, as its load enters the map. The pointers are not owning and last as long as the
  // save data.
  std::vector<TCatalogBaseItem*> Objects(TLcfgSaveData& save) {
    return {save.LcfgParty.get(), save.LcfgBoat.get(), save.LcfgShip.get(), save.LcfgAirship.get()};
  }

  TMapFrameDriver driver_{test::TDriverLinks::SaveData};
};

TEST_F(VehicleChunksTest, WhatIsSavedLoadsIntoAFreshGameThatSavesTheSameBytes) {
  const int32_t mapCount = driver_.Fake.Map.SaveCount;
  // With a count of 0, the comparison below could not be told from a field that was never filled.
  ASSERT_GT(mapCount, 0);
  // Set before the party is saved, because saving is what copies the two counts into the party, as
  // the checks after the loop show.
  driver_.Fake.DataBase.LcfSystem.SaveCount = 11;
  std::vector<std::vector<uint8_t>> bytes;
  for (TCatalogBaseItem* object : Objects(*driver_.Save)) bytes.push_back(Saved(*object));
  EXPECT_EQ(driver_.Party().MapSaveCount, mapCount);
  EXPECT_EQ(driver_.Party().DataBaseSaveCount, 11);

  // No map is entered by hand here, unlike in the other fixture: loading the party has to do it.
  TLcfgSaveData fresh(driver_.Fake.Services);
  const std::vector<TCatalogBaseItem*> objects = Objects(fresh);
  for (size_t i = 0; i < objects.size(); ++i) {
    Load(*objects[i], bytes[i]);
    EXPECT_EQ(Saved(*objects[i]), bytes[i]) << "object " << i;
  }
  const TLcfgParty& party = *fresh.LcfgParty;
  EXPECT_EQ(party.CameraOffsetX, 1000) << "entering the map kept the saved camera";
  EXPECT_EQ(party.CameraTargetY, 1792 + 512);
  EXPECT_EQ(party.CameraPanSpeed, 64);
  EXPECT_EQ(party.VehicleKind, kShip);
  EXPECT_EQ(party.MapSaveCount, mapCount);
  EXPECT_EQ(fresh.LcfgMap->Events.Count(), 0) << "the map was entered";
  EXPECT_EQ(fresh.LcfgBoat->SpriteName, "Dinghy");
  EXPECT_EQ(fresh.LcfgBoat->SpriteIndex, 3);
  EXPECT_EQ(fresh.LcfgAirship->LandCounter, 96);
  EXPECT_EQ(fresh.LcfgShip->Kind, kShip);
}

TEST_F(VehicleChunksTest, ABodyCutAnywhereFailsAsAReadError) {
  TLcfgSaveData fresh(driver_.Fake.Services);
  // The qualified name calls the character's MoveTo itself, even if the party class has one of its
  // own.
  fresh.LcfgParty->TLcfgCharacter::MoveTo(1, 0, 0);
  const std::vector<TCatalogBaseItem*> originals = Objects(*driver_.Save);
  const std::vector<TCatalogBaseItem*> targets = Objects(fresh);
  for (size_t i = 0; i < originals.size(); ++i) {
    const std::vector<uint8_t> bytes = Saved(*originals[i]);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_THROW(Load(*targets[i], part), EReadError) << "object " << i << " cut at " << cut;
    }
    Load(*targets[i], bytes);
    EXPECT_EQ(Saved(*targets[i]), bytes) << "object " << i << " is whole again";
  }
}

TEST_F(VehicleChunksTest, OutOfRangePartyValuesComeIntoRangeOnALoad) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks;
    std::function<bool(const TLcfgParty&)> holds;
  };
  // Each case carries the map number, because the load enters that map; with map 0 it would throw,
  // as the last check shows.
  const auto map1 = std::pair{11, test::IntBody(1)};
  // A kind outside the three vehicles becomes 0 and clears the boarding marks with it. Speeds move
  // to the nearest bound: walking speed 99 becomes 6 and 0 becomes 1. In the pan case 5 units
  // remain at 1 unit a frame, so 5 frames are left; a speed of 0 would never get there.
  const Case cases[] = {
      {"a vehicle kind of none is on foot",
       {map1, {102, {1}}, {103, test::IntBody(0)}},
       [](const TLcfgParty& p) { return p.Boarded == 0 && p.VehicleKind == 0; }},
      {"a vehicle kind past the airship",
       {map1, {101, {1}}, {102, {1}}, {103, test::IntBody(9)}},
       [](const TLcfgParty& p) { return p.Boarded == 0 && p.BoardingPending == 0 && p.VehicleKind == 0; }},
      {"a negative vehicle kind",
       {map1, {103, test::IntBody(-2)}},
       [](const TLcfgParty& p) { return p.VehicleKind == 0; }},
      {"a pan speed of 0 counts as 1",
       {map1, {121, test::IntBody(0)}, {114, test::IntBody(2304 + 5)}},
       [](const TLcfgParty& p) { return p.CameraPanSpeed == 1 && p.GetPanFramesLeft() == 5; }},
      {"a negative pan speed",
       {map1, {121, test::IntBody(-64)}},
       [](const TLcfgParty& p) { return p.CameraPanSpeed == 1; }},
      {"a walking speed of 0", {map1, {105, test::IntBody(0)}}, [](const TLcfgParty& p) { return p.WalkSpeed == 1; }},
      {"a walking speed of 99", {map1, {105, test::IntBody(99)}}, [](const TLcfgParty& p) { return p.WalkSpeed == 6; }},
  };
  for (const Case& c : cases) {
    Load(driver_.Party(), test::ChunkList(c.chunks));
    EXPECT_TRUE(c.holds(driver_.Party())) << c.name;
  }
  // A map that does not exist fails the load as entering it fails.
  EXPECT_THROW(Load(driver_.Party(), test::ChunkList({{11, test::IntBody(0)}})), Exception);
}

// Writes seeds of the fuzz target live_chunks for the party aboard the ship and the three vehicles
// (bytes 0, 7, 8 and 9 pick them).
TEST_F(VehicleChunksTest, DISABLED_WriteFuzzSeeds) {
  // GoogleTest skips names that begin with DISABLED_ unless told to run them, so a normal run
  // leaves the source tree alone.
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "live_chunks";
  // The entries follow the order of Objects(), since both lists are walked with one index.
  const std::vector<std::pair<const char*, uint8_t>> names{{"aboard-party", 0}, {"aboard-boat", 7},
                                                           {"aboard-ship", 8}, {"aboard-airship", 9}};
  const std::vector<TCatalogBaseItem*> objects = Objects(*driver_.Save);
  for (size_t i = 0; i < names.size(); ++i) {
    // The braces make a vector with this one byte as its element; parentheses would take the value
    // as a size.
    std::vector<uint8_t> bytes{names[i].second};
    const std::vector<uint8_t> body = Saved(*objects[i]);
    bytes.insert(bytes.end(), body.begin(), body.end());
    test::WriteFileBytes(folder / names[i].first,
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

// Writes the seeds of the fuzz target live_chunks: a byte picking the object (0 party, 1 event, 2 map
// state, 3 party inventory, 5 screen effects, 6 pictures; the heroes' 4 are written by their tests),
// then its saved body, from this state and from a new game.
TEST_F(LiveChunksTest, DISABLED_WriteFuzzSeeds) {
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "live_chunks";
  // No map is entered in this save data, so it has no event instance to offer; the "new" row below
  // borrows event 2 of the driver's map.
  TLcfgSaveData fresh(driver_.Fake.Services, &driver_.Links);

  // Screen effects and pictures in the middle of their glides, the animation playing on event 1.
  TLcfgScreen& screen = *driver_.Save->LcfgScreen;
  screen.StartTone(150, 40, 100, 60, 30);
  screen.StartFlash(31, 10, 0, 20, 12, 1);
  screen.StartShake(5, 4, 40, 0);
  screen.SetWeather(kWeatherBlowing, 2);
  screen.ScrollLeft(777);
  // One update after the starts takes the effects off their first frame, so the saved counters and
  // current values are partway.
  screen.Update();
  screen.AnimationId = 1;
  screen.AnimationTargetId = 1;
  screen.AnimationPlaying = 1;
  screen.AnimationCount = 3;
  TLcfgPicture& pictures = *driver_.Save->LcfgPicture;
  for (const int32_t n : {1, 2, 50}) {
    TLcfgPictureItem& picture = *pictures.GetPicture(n);
    picture.FileName = "Spot";
    picture.Effect = n % 3;
    picture.X = picture.TargetX = n * 5;
    picture.Magnification = 150;
    picture.SplitHalves = n == 2;
    picture.UpperTransparency = 30;
    picture.ScrollsWithMap = n == 1;
    // Move sets new targets and the Update after it takes one step, so current and target values
    // differ in the seed.
    picture.Move(200, 100, 20, 80, 50, 60, 120, 90, 100, 70, n % 3, 4);
    picture.Update();
  }

  auto body = [](const auto& object) {
    TMemoryStream out;
    object.SaveToStream(out);
    return out.Bytes();
  };
  // Both rows list their bodies in the order of the two arrays below. A new object needs an entry
  // in each row and in both arrays, at the same place.
  const std::vector<std::pair<const char*, std::vector<std::vector<uint8_t>>>> states{
      {"played",
       {body(driver_.Party()), body(*driver_.Map().Events.Find(1)), body(driver_.Map()), body(driver_.PartyInfo()),
        body(screen), body(pictures)}},
      {"new",
       {body(*fresh.LcfgParty), body(*driver_.Map().Events.Find(2)), body(*fresh.LcfgMap), body(*fresh.LcfgPartyInfo),
        body(*fresh.LcfgScreen), body(*fresh.LcfgPicture)}},
  };
  const char* names[] = {"party", "event", "map", "party-info", "screen", "pictures"};
  const uint8_t objects[] = {0, 1, 2, 3, 5, 6};
  for (const auto& [state, bodies] : states) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      std::vector<uint8_t> bytes{objects[i]};
      bytes.insert(bytes.end(), bodies[i].begin(), bodies[i].end());
      // Gives names such as played-party and new-map. The view carries its length, so zero bytes
      // in the body do not end the file early.
      test::WriteFileBytes(folder / (std::string(state) + "-" + names[i]),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
}

}  // namespace
}  // namespace kestrel
