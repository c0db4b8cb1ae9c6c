// The party walker: encounters, events it starts, terrain underfoot, the camera, the map tree's
// settings on arrival, the menu key, the airship's landing and leaving a vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"
#include "platform/VirtualKeys.h"
#include "sound/Cantor.h"
#include "tests/gamestate/VehicleFixture.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using test::TDriverLinks;
using test::TMapFrameDriver;

// The battle scene and the field scene as the encounter sees them.
class RecordingBattle : public IBattleScene {
public:
  int32_t BattleCondition() const override { return 0; }
  void SetupBattle(const TBattleSetup& setup) override { Setups.push_back(setup); }
  std::vector<TBattleSetup> Setups;
};

// StartBattle moves the game to ssBattle just as a real battle scene would take over, so a test
// that wants a second battle must set SceneState back to ssField first. With System left null it
// still counts.
class RecordingField : public IFieldScene {
public:
  void RestAtInn() override {}
  void CheckGameOver() override {}
  void StartBattle() override {
    ++Battles;
    if (System) System->SceneState = ssBattle;
  }
  TLcfgSystem* System = nullptr;
  int32_t Battles = 0;
};

// A message box that is up while told so.
class ShownMessage : public TNoMessageWindow {
public:
  bool IsVisible() const override { return Visible; }
  bool Visible = false;
};

// A page of event id that starts on trigger and has something to run.
void GivePage(TLcfMap& map, int32_t id, uint8_t trigger, uint8_t priority) {
  TLcfEventPageItem& page = *map.Events.Find(id)->Pages.Find(1);
  page.Trigger = trigger;
  page.Priority = priority;
  page.Lines.Clear();
  TLcfEventScriptLine comment;
  comment.Code = 12410;
  page.Lines.Add(std::move(comment));
  page.Lines.Add(TLcfEventScriptLine());
}

// The game written and loaded, the party on (px, py) of map 1.
void Open(TMapFrameDriver& driver, int32_t px, int32_t py) {
  driver.Game.Write();
  driver.Load();
  driver.Enter(1, px, py);
}

class PartyWalkerTest : public testing::Test {
protected:
  // The call log is global to the sound library and the lambda captures this fixture, so the
  // destructor has to unhook it. Its body runs before the members are destroyed, so no later sound
  // call can write into a dead calls_.
  PartyWalkerTest() {
    CantorSetCallLog([this](const std::string& call) { calls_.push_back(call); });
  }
  ~PartyWalkerTest() override { CantorSetCallLog(nullptr); }

  // Map 1 from the rows (see VehicleFixture.h), written and loaded; the party on (px, py).
  void Start(const std::vector<std::string>& rows, int32_t px, int32_t py, int32_t width = 20, int32_t height = 15) {
    test::DrawSeaMap(driver_.Game, 1, rows, width, height);
    Write(px, py);
  }
  // Tests that edit the database or the map tree after DrawSeaMap call this directly instead of
  // Start. The hooks hang on Save, so they are attached after Load, and before Enter so that
  // arrival already sees them.
  void Write(int32_t px, int32_t py) {
    driver_.Game.Write();
    driver_.Load();
    driver_.Save->Hooks.BattleScene = &battle_;
    driver_.Save->Hooks.FieldScene = &field_;
    driver_.Save->Hooks.MessageWindow = &message_;
    field_.System = &driver_.System();
    driver_.Enter(1, px, py);
  }
  // The party faces the direction and the key is pressed on the next frame, which runs.
  void PressOnNextFrame(int key) {
    // Frame is the last frame run, so Frame + 1 is the one RunFrame is about to run. The helper
    // can thus be used at any point in a test without counting frames.
    driver_.Press(driver_.Frame + 1, key);
    driver_.RunFrame();
  }
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }
  // Compares the whole logged text, arguments included, against everything since the last
  // calls_.clear(). A test that expects silence, or a second playing of the same music, must clear
  // the log first.
  bool Played(const std::string& call) const { return std::count(calls_.begin(), calls_.end(), call) > 0; }

  TLcfgParty& Party() { return driver_.Party(); }
  TLcfgShip& Airship() { return *driver_.Save->LcfgAirship; }

  // SaveData links the driver to the loaded save. The terrain damage test builds its own driver
  // with the default links instead, because it counts the screen flashes they record.
  TMapFrameDriver driver_{TDriverLinks::SaveData};
  RecordingBattle battle_;
  RecordingField field_;
  ShownMessage message_;
  std::vector<std::string> calls_;
};

// ---- encounters

struct EncounterCase {
  const char* name;
  int32_t totalBefore;  // EncounterTotal before the step
  int32_t roll;         // the random integer 0..65535
  bool encounter;
};

TEST_F(PartyWalkerTest, EachStepRollsTheEncounterByTheWeightSinceTheLastBattle) {
  // 25 encounter steps, weight 100 a step: the chance is 1/25 x factor of the total after the step.
  const EncounterCase cases[] = {
      {"step 1 at 1/16: 163.84 of 65536", 0, 163, true},
      {"step 1 above the chance", 0, 164, false},
      {"step 4 still at 1/16", 300, 163, true},
      {"step 4 above", 300, 164, false},
      {"step 5 at 1/8: 327.68", 400, 327, true},
      {"step 5 above", 400, 328, false},
      {"total 2000 at 1/2", 1900, 1310, true},
      {"total 2000 above", 1900, 1311, false},
      {"total 2500 at 2", 2400, 5242, true},
      {"total 2500 above", 2400, 5243, false},
      {"total 4500 at 16", 4400, 41943, true},
      {"total 4500 above", 4400, 41944, false},
  };
  for (const EncounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    test::DrawSeaMap(driver.Game, 1, {});
    driver.Game.MapTree.Find(1)->EncounterSteps = 25;
    Open(driver, 5, 5);
    TLcfgParty& party = driver.Party();
    party.EncounterTotal = c.totalBefore;
    // Scripts a single draw, both its range and its result. Exhausted() below then proves that the
    // step really asked for it, so a miss cannot be mistaken for a roll that did not happen.
    driver.Fake.Random.Expect(65536, c.roll);
    driver.KeyDown(1, VK_RIGHT);
    driver.RunFrame();
    ASSERT_TRUE(party.IsStepping());
    EXPECT_TRUE(driver.Fake.Random.Exhausted()) << "the roll asked for 0..65535";
    EXPECT_EQ(party.EncounterPending, c.encounter ? 1 : 0);
    // A hit starts the count afresh, while a miss keeps the weight just added: 300 before becomes
    // 0 with roll 163 and 400 with roll 164.
    EXPECT_EQ(party.EncounterTotal, c.encounter ? 0 : c.totalBefore + 100);
    EXPECT_EQ(driver.PartyInfo().StepCount, 1);
  }
}

// Each row removes one condition for a roll and leaves the others in place. The step itself must
// still succeed, otherwise an absent roll would prove nothing.
TEST_F(PartyWalkerTest, NoEncounterRollWithoutEncounterStepsInTheAirOrPassingThroughInTestPlay) {
  struct Case {
    const char* name;
    int32_t steps;
    bool flying;
    bool ctrlInTestPlay;
  };
  const Case cases[] = {
      {"encounter steps 0", 0, false, false},
      {"flying", 25, true, false},
      {"ctrl held in test play", 25, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    // In the ctrl case the square ahead, x 4, is a wall, so reaching X() 4 also shows that ctrl
    // lets the party through. The other cases walk over open ground.
    test::DrawSeaMap(driver.Game, 1, {c.ctrlInTestPlay ? "....#" : "....."});
    driver.Game.MapTree.Find(1)->EncounterSteps = c.steps;
    Open(driver, 3, 0);
    driver.Fake.Random.Fallback = nullptr;  // any roll fails the test
    driver.Save->Hooks.TestPlay = c.ctrlInTestPlay;
    TLcfgParty& party = driver.Party();
    party.Flying = c.flying ? 1 : 0;
    // A total other than 0 shows that the step neither adds its weight nor resets the count.
    party.EncounterTotal = 77;
    driver.KeyDown(1, VK_RIGHT);
    if (c.ctrlInTestPlay) driver.KeyDown(1, VK_CONTROL);
    driver.RunFrame();
    EXPECT_TRUE(party.IsStepping());
    EXPECT_EQ(party.EncounterTotal, 77);
    EXPECT_EQ(party.X(), 4);
  }
}

// Three pending encounters are set by hand, which skips the roll, and the scripted draws check how
// many troops are left to choose from. The first takes an area's troop and the terrain's backdrop,
// the second the map's background, the third stands outside both areas.
TEST_F(PartyWalkerTest, AnEncounterStartsABattleWithATroopOfTheMapOrTheAreaHere) {
  TLcfDataBase& db = driver_.Game.Database;
  for (int32_t id = 1; id <= 3; ++id) db.LcfMonGroup.GetOrCreate(id);
  // Troop 2 may not appear on ground (terrain 1).
  TLcfMonGroupItem& troop2 = *db.LcfMonGroup.Find(2);
  troop2.TerrainFlagCount = 1;
  troop2.TerrainFlags = {0};
  db.LcfGround.GetOrCreate(test::kGroundTerrain)->Field4 = "Meadow";
  test::DrawSeaMap(driver_.Game, 1, {});
  TLcfMapTreeItem& map = *driver_.Game.MapTree.Find(1);
  // Of these three just troop 1 stays a candidate on ground: troop 2 is barred by its terrain
  // flags and 9 has no entry in the database. Any further candidate would change the range of the
  // draws expected below.
  for (int32_t troop : {1, 2, 9}) map.Encounters.AddNext()->MonsterGroupId = troop;  // 9 is no troop
  // An area is a map tree entry of its own with map 1 as parent. Its troops join those of the map
  // instead of replacing them, which is why the first draw is out of two.
  const auto area = [&](int32_t id, std::array<int32_t, 4> rect, int32_t troop) {
    TLcfMapTreeItem& entry = *driver_.Game.MapTree.GetOrCreate(id);
    entry.Type = TLcfMapTreeItem::kArea;
    entry.ParentId = 1;
    entry.AreaRect = rect;
    entry.Encounters.AddNext()->MonsterGroupId = troop;
    driver_.Game.MapTree.TreeOrder.push_back(id);
  };
  area(5, {0, 0, 5, 5}, 3);   // holds (4, 4)
  area(6, {5, 5, 9, 9}, 1);   // starts at (5, 5): not the party's square
  Write(4, 4);
  TLcfgParty& party = Party();
  party.EncounterPending = 1;
  // The candidates are troop 1 from the map and troop 3 from area 5, in that order, so index 1
  // picks troop 3. Area 6 would have added troop 1 a second time and made this a draw of 3.
  driver_.Fake.Random.Expect(2, 1);   // troop 1 or troop 3
  // A draw of 0 out of 32 gives the party the first strike; the 5 and the 1 drawn for the later
  // battles do not.
  driver_.Fake.Random.Expect(32, 0);  // first strike
  driver_.RunFrame();
  ASSERT_EQ(battle_.Setups.size(), 1u);
  const TBattleSetup& setup = battle_.Setups[0];
  EXPECT_EQ(setup.TroopId, 3);
  EXPECT_EQ(setup.BackdropName, "Meadow");
  EXPECT_EQ(setup.TerrainId, test::kGroundTerrain);
  EXPECT_EQ(setup.Formation, 0);
  EXPECT_EQ(setup.Condition, 0);
  EXPECT_TRUE(setup.CanEscape);
  EXPECT_FALSE(setup.CanLose);
  EXPECT_TRUE(setup.FirstStrike);
  EXPECT_FALSE(setup.StartedByEvent);
  EXPECT_EQ(setup.ResultCell.Read(), -1);
  EXPECT_EQ(field_.Battles, 1);
  EXPECT_EQ(party.EncounterPending, 0);

  // A map tree entry's background wins; the battle starts on the next pending encounter.
  driver_.System().SceneState = ssField;
  driver_.System().MapBattleBackground = "Castle";
  driver_.System().MapBattleBackgroundKind = 0;
  party.EncounterPending = 1;
  driver_.Fake.Random.Expect(2, 0);
  driver_.Fake.Random.Expect(32, 5);
  driver_.RunFrame();
  ASSERT_EQ(battle_.Setups.size(), 2u);
  EXPECT_EQ(battle_.Setups[1].TroopId, 1);
  EXPECT_EQ(battle_.Setups[1].BackdropName, "Castle");
  // With a named background the terrain is no longer passed on, so this is 0 although the party
  // still stands on ground.
  EXPECT_EQ(battle_.Setups[1].TerrainId, 0);
  EXPECT_FALSE(battle_.Setups[1].FirstStrike);

  // Outside the area only troop 1 remains: no draw among one? A draw of 1.
  driver_.System().SceneState = ssField;
  // Area 5 ends at 5 and area 6 at 9, so (10, 10) lies in neither and the map's troop 1 is the
  // sole candidate. The draw is made all the same, with a range of 1.
  party.SetPosition(10, 10);
  party.EncounterPending = 1;
  driver_.Fake.Random.Expect(1, 0);
  driver_.Fake.Random.Expect(32, 1);
  driver_.RunFrame();
  ASSERT_EQ(battle_.Setups.size(), 3u);
  EXPECT_EQ(battle_.Setups[2].TroopId, 1);
}

// ---- events

TEST_F(PartyWalkerTest, TheActionKeyReachesAcrossCountersUpToFourSquares) {
  struct Case {
    const char* name;
    int32_t counters;  // squares 1..counters ahead are counters
    int32_t event;     // the event stands this many squares ahead
    bool starts;
  };
  const Case cases[] = {
      {"next to the party", 0, 1, true},
      {"behind one counter", 1, 2, true},
      {"three squares beyond the first counter", 3, 4, true},
      {"past four squares", 4, 5, false},
      {"behind a plain square", 0, 2, false},
      {"beyond a plain square after a counter", 1, 3, false},
  };
  // The sixth upper tile; the same index 5 is used for UpperPassage below, where the 0x40 flag
  // makes it a counter. The two numbers have to change together.
  constexpr int32_t kCounter = kFirstUpperTile + 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    // Keeps the started event's script from being run within the frame, so the Starting flag can
    // still be read afterwards.
    driver.RunsForegroundInterpreter = false;
    std::string row(12, '.');
    // The party stands at x 2, so an event n squares ahead sits at x 2 + n. The farthest case, 5
    // ahead, is x 7 and fits the row of 12.
    row[static_cast<size_t>(2 + c.event)] = '1';
    TLcfMap& map = test::DrawSeaMap(driver.Game, 1, {row});
    GivePage(map, 1, etAction, 1);
    for (int32_t i = 1; i <= c.counters; ++i) map.UpperLayer.SetTile(2 + i, 0, kCounter);
    driver.Game.Database.LcfChipSet.Find(1)->UpperPassage[5] = 0x40;
    Open(driver, 2, 0);
    // No step is taken before the key, so both the way the party moves and the way it looks are
    // set by hand.
    driver.Party().Direction = drRight;
    driver.Party().Facing = drRight;
    driver.Press(1, VK_RETURN);
    driver.RunFrame();
    const TLcfgEventItem& event = *driver.Map().Events.Find(1);
    EXPECT_EQ(event.Starting, c.starts ? 1 : 0);
    // Tells a start by the action key from one by touch, which leaves this at 0 in the next test.
    EXPECT_EQ(event.StartedByAction, c.starts ? 1 : 0);
  }
}

// A step takes 8 frames and X() changes at its start, so the frame counts mark exact moments. From
// x 1 the first step ends on event 1 at x 2 in frame 8, the second ends on x 3 in frame 16, and
// frame 17 tries x 4, where event 2 stands in the way.
TEST_F(PartyWalkerTest, TouchEventsStartWhenAStepEndsOnThemOrBumpsIntoThem) {
  TLcfMap& map = test::DrawSeaMap(driver_.Game, 1, {"..1.2"});
  GivePage(map, 1, etPartyTouch, 0);  // below the party: stepped on
  GivePage(map, 2, etPartyTouch, 1);  // on the party's level: bumped into
  driver_.RunsForegroundInterpreter = false;
  driver_.Game.MapTree.Find(1)->EncounterSteps = 0;
  Write(1, 0);
  TLcfgEventItem& below = *driver_.Map().Events.Find(1);
  TLcfgEventItem& level = *driver_.Map().Events.Find(2);
  driver_.KeyDown(1, VK_RIGHT);
  driver_.RunFrames(7);
  EXPECT_EQ(below.Starting, 0) << "the step is under way";
  Party().EncounterPending = 1;  // cleared by the start
  driver_.RunFrame();
  EXPECT_EQ(below.Starting, 1) << "the step ended on it";
  EXPECT_EQ(below.StartedByAction, 0);
  EXPECT_EQ(Party().EncounterPending, 0);
  // With the interpreter off nothing finishes the event, and a starting event would hold the party
  // in place. Clearing both flags by hand lets the walk go on.
  below.Starting = 0;
  below.Started = 0;
  driver_.RunFrames(8);
  EXPECT_EQ(Party().X(), 3);
  EXPECT_EQ(level.Starting, 0);
  driver_.RunFrame();
  EXPECT_EQ(Party().X(), 3) << "blocked by the event";
  EXPECT_EQ(level.Starting, 1) << "bumped into";

  // In the airship nothing starts.
  level.Starting = 0;
  level.Started = 0;
  // The party still stands at x 3 facing event 2, so the same check that just started it must now
  // refuse. The second check is made on top of event 1, again a square that started an event on
  // foot.
  Party().Boarded = 1;
  Party().VehicleKind = kAirship;
  EXPECT_FALSE(Party().CheckEventsAhead(etPartyTouch, false));
  Party().SetPosition(2, 0);
  EXPECT_FALSE(Party().CheckEventsHere(etPartyTouch, false));
  EXPECT_EQ(below.Starting, 0);
}

// ---- terrain underfoot

TEST_F(PartyWalkerTest, TerrainDamageHurtsEveryUnprotectedMemberWithOneFlashAndItsSound) {
  struct Case {
    const char* name;
    int32_t damage;
    bool everyStep;
    std::vector<int32_t> hp;  // of the four members afterwards (member 4 is protected)
    int32_t flashes;
    bool sound;
  };
  // In the last row the healing is the least int32, whose negation does not fit an int32. Everyone
  // must come out at the maximum of 100, so the amount has to be widened or limited before its
  // sign is turned.
  const Case cases[] = {
      {"damage 50, sound on damage", 50, false, {50, 50, 1, 100}, 1, true},
      {"damage 50, sound on every step", 50, true, {50, 50, 1, 100}, 1, true},
      {"healing", -30, false, {100, 100, 60, 100}, 0, false},
      {"healing, sound on every step", -30, true, {100, 100, 60, 100}, 0, true},
      {"no damage, sound on damage only", 0, false, {100, 100, 30, 100}, 0, false},
      {"no damage, sound on every step", 0, true, {100, 100, 30, 100}, 0, true},
      {"healing by the least int32", std::numeric_limits<int32_t>::min(), false, {100, 100, 100, 100}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log belongs to the fixture and outlives each case's driver, so without this a Squelch
    // from an earlier row would count for the next one.
    calls_.clear();
    TMapFrameDriver driver;  // recording links: the flash is heard
    TLcfDataBase& db = driver.Game.Database;
    for (int32_t id = 1; id <= 4; ++id) {
      TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
      // The first kMaxLevel entries are the maximum HP for each level, so healing is capped at 100
      // whatever the level.
      std::fill_n(hero.StatCurves.begin(), kMaxLevel, uint16_t{100});
    }
    TLcfItemItem& boots = *db.LcfItem.GetOrCreate(1);
    boots.Type = 3;
    boots.Field28 = 1;  // protects from terrain damage
    test::DrawSeaMap(driver.Game, 1, {"..~"});
    TLcfGroundItem& bog = *db.LcfGround.GetOrCreate(5);
    bog.StepDamage = c.damage;
    bog.Field16 = c.everyStep ? 1 : 0;
    bog.StepSound.Name = "Squelch";
    bog.StepSound.Volume = 70;
    // Terrain is looked up by tile group, not by tile. The tile used at x 1 gets terrain 5 here,
    // and the rest of the row keeps the terrain it was drawn with.
    db.LcfChipSet.Find(1)->TerrainIDs[static_cast<size_t>(TileGroup(kFirstLowerTile + 7))] = 5;
    driver.Game.Map(1).LowerLayer.SetTile(1, 0, kFirstLowerTile + 7);
    Open(driver, 0, 0);
    TLcfgPlayer& heroes = *driver.Save->LcfgPlayer;
    for (int32_t id = 1; id <= 4; ++id) {
      driver.PartyInfo().AddMember(id);
      // HP is set after joining and directly in the field. GetHp() reads it back below.
      heroes.GetHero(id)->Hp = 100;
    }
    heroes.GetHero(3)->Hp = 30;
    heroes.GetHero(4)->SetEquipmentSlot(2, 1);
    // Guards the setup: if the boots stopped protecting, member 4's unchanged HP would have to be
    // explained some other way.
    ASSERT_TRUE(heroes.GetHero(4)->IgnoresTerrainDamage());
    driver.KeyDown(1, VK_RIGHT);
    driver.RunFrame();
    ASSERT_EQ(driver.Party().X(), 1);
    for (int32_t id = 1; id <= 4; ++id) EXPECT_EQ(heroes.GetHero(id)->GetHp(), c.hp[static_cast<size_t>(id - 1)]);
    EXPECT_EQ(driver.Links.Count("FlashScreen 31 10 10 20 6"), c.flashes);
    EXPECT_EQ(Played("CantorPlaySoundEx(Squelch, 70, 100, 50)"), c.sound);
  }
}

// Makes the same step twice over the same ground, first with VehicleKind set to the airship and
// then on foot. The second half is the control: it proves that this terrain does hurt (100 - 10 =
// 90) and does sound, so the silence of the first half means something.
TEST_F(PartyWalkerTest, InTheAirshipTheTerrainUnderfootDoesNothing) {
  TLcfDataBase& db = driver_.Game.Database;
  std::fill_n(db.LcfPlayer.GetOrCreate(1)->StatCurves.begin(), kMaxLevel, uint16_t{100});
  test::DrawSeaMap(driver_.Game, 1, {"..."});
  db.LcfGround.Find(test::kGroundTerrain)->StepDamage = 10;
  db.LcfGround.Find(test::kGroundTerrain)->Field16 = 1;
  db.LcfGround.Find(test::kGroundTerrain)->StepSound.Name = "Step";
  Write(0, 0);
  driver_.PartyInfo().AddMember(1);
  TLcfgPlayerItem& hero = *driver_.Save->LcfgPlayer->GetHero(1);
  hero.Hp = 100;
  // VehicleKind alone is set, without Boarded or Flying, so this is the field the terrain check
  // goes by.
  Party().VehicleKind = kAirship;
  Party().Move(drRight);
  EXPECT_EQ(hero.GetHp(), 100);
  EXPECT_FALSE(Played("CantorPlaySoundEx(Step, 100, 100, 50)"));
  Party().VehicleKind = 0;
  // Move is called without running frames, so the first step would still be under way. Zeroing the
  // remainder ends it and lets the second Move begin.
  Party().StepRemaining = 0;
  Party().Move(drRight);
  EXPECT_EQ(hero.GetHp(), 90);
  EXPECT_TRUE(Played("CantorPlaySoundEx(Step, 100, 100, 50)"));
}

// ---- the airship

TEST_F(PartyWalkerTest, LandingOverWaterTheAirshipRisesAgainAndThePartyStaysAboard) {
  test::SetVehicleStart(driver_.Game, kAirship, 1, 2, 0);
  driver_.Game.Database.LcfSystem.AirshipMusic.Name = "Skies";
  Start({"..~~"}, 2, 0);
  TLcfgParty& party = Party();
  TLcfgShip& airship = Airship();
  PressOnNextFrame(VK_RETURN);
  ASSERT_EQ(party.Boarded, 1);
  EXPECT_EQ(party.VehicleKind, kAirship);
  EXPECT_EQ(party.Flying, 1);
  EXPECT_EQ(airship.Flying, 1);
  EXPECT_EQ(airship.RiseCounter, 256);
  EXPECT_EQ(party.Speed, 5);
  // The walking speed is kept here while the airship sets Speed to 5; it is what Speed returns to
  // after the landing.
  EXPECT_EQ(party.WalkSpeed, 4);
  EXPECT_TRUE(Played("CantorPlayMusic(Skies)"));
  driver_.RunFrames(32);
  EXPECT_EQ(airship.RiseCounter, 0);

  // Over the shallows: the landing runs out, the airship climbs again.
  party.SetPosition(3, 0);
  PressOnNextFrame(VK_RETURN);
  EXPECT_EQ(airship.LandCounter, 256);
  EXPECT_EQ(party.Facing, drLeft);
  PressOnNextFrame(VK_RETURN);
  EXPECT_EQ(airship.LandCounter, 248) << "a second press does nothing while landing";
  // From 248, 30 frames of 8 take off 240 and leave 8, so the next frame is the one that ends the
  // landing and decides between ground and water.
  driver_.RunFrames(30);
  EXPECT_EQ(airship.LandCounter, 8);
  driver_.RunFrame();
  EXPECT_EQ(airship.LandCounter, 0);
  EXPECT_EQ(airship.RiseCounter, 256);
  EXPECT_EQ(party.Boarded, 1);
  EXPECT_EQ(party.Flying, 1);
  driver_.RunFrames(32);
  EXPECT_EQ(airship.RiseCounter, 0);

  // Over ground it lands: on foot, facing down, the map's music again.
  party.SetPosition(1, 0);
  calls_.clear();
  PressOnNextFrame(VK_RETURN);
  // The press set 256 and 31 frames bring it to 8. The party stays aboard right up to the frame in
  // which the counter reaches 0.
  driver_.RunFrames(31);
  EXPECT_EQ(party.Boarded, 1) << "the last frame of the landing";
  driver_.RunFrame();
  EXPECT_EQ(party.Boarded, 0);
  EXPECT_EQ(party.VehicleKind, 0);
  EXPECT_EQ(party.Flying, 0);
  EXPECT_EQ(airship.Flying, 0);
  EXPECT_EQ(party.Facing, drDown);
  // The airship keeps the facing it landed with, while the party turns down as it gets off.
  EXPECT_EQ(airship.Facing, drLeft);
  EXPECT_EQ(party.Speed, 4);
  EXPECT_EQ(airship.X(), 1) << "carried by the party";
}

TEST_F(PartyWalkerTest, TheMapsScriptWaitsWhileTheAirshipRisesOrLands) {
  test::SetVehicleStart(driver_.Game, kAirship, 1, 2, 0);
  Start({}, 2, 0);
  TLcfgScripter& script = *driver_.Save->LcfgScripter;
  // Reports whether a short script finishes in a single Update with the two counters as given.
  // Initialize comes first because a run that was held leaves its frame on the stack, which would
  // otherwise leak into the next call.
  const auto runs = [&](int32_t rise, int32_t land) {
    Airship().RiseCounter = rise;
    Airship().LandCounter = land;
    TLcfEventScriptList lines;
    TLcfEventScriptLine comment;
    comment.Code = 12410;
    lines.Add(std::move(comment));
    lines.Add(TLcfEventScriptLine());
    script.Initialize();
    script.PushFrame(lines, 0);
    script.Update();
    return !script.IsRunning();
  };
  EXPECT_TRUE(runs(0, 0));
  EXPECT_FALSE(runs(8, 0)) << "rising";
  EXPECT_FALSE(runs(0, 256)) << "landing";
}

// Asks AirshipMayLand directly, with the party merely placed over x 1, so no boarding or countdown
// is involved. Every refusing row but the two terrain ones is on ground, so the event, the boat or
// the upper tile is what bars it.
TEST_F(PartyWalkerTest, TheAirshipLandsOnlyWhereNothingStandsAndTheTilesLetItDown) {
  struct Case {
    const char* name;
    std::string row;  // the party over x 1
    bool eventThere, boatThere, upperClosed;
    bool lands;
  };
  const Case cases[] = {
      {"ground", "...", false, false, false, true},
      {"shallows", ".~.", false, false, false, false},
      {"peaks", ".^.", false, false, false, false},
      {"an event", ".1.", true, false, false, false},
      {"the boat", "...", false, true, false, false},
      {"an upper tile closed on every side", "...", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    TLcfMap& map = test::DrawSeaMap(driver.Game, 1, {c.row});
    // Even an event below the party's level, which can be walked over, keeps the airship from
    // coming down.
    if (c.eventThere) map.Events.Find(1)->Pages.Find(1)->Priority = 0;
    if (c.boatThere) test::SetVehicleStart(driver.Game, kBoat, 1, 1, 0);
    if (c.upperClosed) map.UpperLayer.SetTile(1, 0, test::kWallTile);
    Open(driver, 1, 0);
    EXPECT_EQ(driver.Party().AirshipMayLand(), c.lands);
  }
}

TEST_F(PartyWalkerTest, LeavingAVehicleAtOnceStopsTheAirshipsCounters) {
  test::SetVehicleStart(driver_.Game, kAirship, 1, 2, 0);
  Start({}, 2, 0);
  TLcfgSystem& system = driver_.System();
  // Set before boarding, because boarding stores the current music as the one to return to. The
  // stored name is checked a few lines below and must be played once the party is out.
  system.CurrentMusic.Name = "Town";
  PressOnNextFrame(VK_RETURN);
  // Boarding set the counter to 256 and five frames bring it to 216, so the teleport interrupts
  // the rise midway.
  driver_.RunFrames(5);
  ASSERT_GT(Airship().RiseCounter, 0);
  EXPECT_EQ(system.VehicleReturnMusic.Name, "Town");
  // A teleport skill's target leaves the vehicle first.
  TLcfgTeleportItem& target = *driver_.Save->LcfgTeleport->GetOrCreate(1);
  target.TargetMapId = 1;
  target.TargetX = 7;
  target.TargetY = 7;
  calls_.clear();
  // Unlike a landing, this gets the party off before it moves, so the airship stays at x 2 while
  // the party goes to x 7. Both counters must be cleared at once, since a running one would go on
  // holding the map's scripts.
  target.TeleportParty();
  TLcfgParty& party = Party();
  EXPECT_EQ(party.Boarded, 0);
  EXPECT_EQ(party.VehicleKind, 0);
  EXPECT_EQ(party.Flying, 0);
  EXPECT_EQ(Airship().Flying, 0);
  EXPECT_EQ(Airship().RiseCounter, 0);
  EXPECT_EQ(Airship().LandCounter, 0);
  EXPECT_EQ(party.Speed, 4);
  EXPECT_EQ(party.X(), 7);
  EXPECT_EQ(Airship().X(), 2) << "left where it was";
  EXPECT_TRUE(Played("CantorPlayMusic(Town)"));
  EXPECT_TRUE(Played("CantorFadeInMusic(0)"));
}

// ---- the camera and arriving

TEST_F(PartyWalkerTest, APanOfThreeTilesAtSpeedThreeTakesFortyEightFrames) {
  Start({}, 20, 7, 60, 15);
  TLcfgParty& party = Party();
  TLcfgMap& map = driver_.Map();
  const int32_t scroll = map.ScrollX;
  party.PanCamera(1, 3, 3);
  EXPECT_EQ(party.CameraTargetX, 2304 - 768);
  EXPECT_EQ(party.CameraPanSpeed, 16);
  EXPECT_EQ(party.GetPanFramesLeft(), 48);
  driver_.RunFrames(47);
  EXPECT_EQ(party.GetPanFramesLeft(), 1);
  driver_.RunFrame();
  EXPECT_EQ(party.GetPanFramesLeft(), 0);
  EXPECT_EQ(party.CameraOffsetX, 2304 - 768);
  EXPECT_EQ(map.ScrollX, scroll + 768);

  // Back at speed index 9 (held to 6): 128 a frame.
  party.ResetCameraPan(9);
  EXPECT_EQ(party.CameraPanSpeed, 128);
  EXPECT_EQ(party.GetPanFramesLeft(), 6);
  driver_.RunFrames(6);
  EXPECT_EQ(party.CameraOffsetX, 2304);
  EXPECT_EQ(map.ScrollX, scroll);

  // At the map's edge the view cannot follow: the offset stays and the pan reports what is left.
  party.PanCamera(3, 30, 0);
  EXPECT_EQ(party.CameraPanSpeed, 4);
  driver_.RunFrames(2000);
  EXPECT_EQ(map.ScrollX, 0);
  EXPECT_EQ(party.CameraOffsetX - 2304, scroll) << "as far as the view went";
  EXPECT_EQ(party.GetPanFramesLeft(), (30 * 256 - scroll) / 4);
}

TEST_F(PartyWalkerTest, TheViewFollowsTheStepsAndAJumpEndsOnAWholeTile) {
  Start({}, 20, 7, 60, 40);
  TLcfgParty& party = Party();
  TLcfgMap& map = driver_.Map();
  const int32_t scrollX = map.ScrollX;
  const int32_t scrollY = map.ScrollY;
  driver_.KeyDown(1, VK_RIGHT);
  // The step covers 256 in 8 frames, 32 a frame. Letting go on frame 9 keeps a second step from
  // starting, so the extra frame below shows the view at rest.
  driver_.KeyUp(9, VK_RIGHT);
  driver_.RunFrames(4);
  EXPECT_EQ(map.ScrollX, scrollX + 128);
  driver_.RunFrames(4);
  EXPECT_EQ(map.ScrollX, scrollX + 256);
  driver_.RunFrame();
  EXPECT_EQ(map.ScrollX, scrollX + 256);

  // Two moves down inside the jump make a single leap from y 7 to 9, so the view must travel 2 *
  // 256 = 512. The modulo check catches a jump whose steps do not add up to whole tiles.
  test::GiveRoute(party, "Jump D D End", 8);
  driver_.RunFrames(16);
  EXPECT_FALSE(party.IsStepping());
  EXPECT_EQ(party.Y(), 9);
  EXPECT_EQ(map.ScrollY, scrollY + 512);
  EXPECT_EQ(map.ScrollY % 256, 0);

  party.CameraFollows = 0;
  driver_.KeyDown(driver_.Frame + 1, VK_LEFT);
  driver_.RunFrames(8);
  EXPECT_EQ(map.ScrollX, scrollX + 256) << "a locked view stays";
}

// A move within the same map keeps a panned camera and plays nothing, but does reset the encounter
// count. Passing through map 2 and back makes it a real arrival, which resets the offset to 2304
// and starts the music.
TEST_F(PartyWalkerTest, TeleportingWithinTheMapKeepsTheCameraAndTheMusic) {
  test::DrawSeaMap(driver_.Game, 1, {}, 60, 40);
  TLcfMapTreeItem& entry = *driver_.Game.MapTree.Find(1);
  entry.MusicSetting = 2;
  entry.Music.Name = "Field";
  test::DrawSeaMap(driver_.Game, 2, {}, 60, 40);
  Write(30, 20);
  TLcfgParty& party = Party();
  // An offset other than the resting 2304 shows whether it survives: the view must come to 40 *
  // 256 - 1000 = 9240.
  party.SetCameraOffsetX(1000);
  party.EncounterTotal = 300;
  calls_.clear();
  party.MoveTo(1, 40, 25);
  EXPECT_EQ(party.CameraOffsetX, 1000);
  EXPECT_EQ(driver_.Map().ScrollX, 40 * 256 - 1000);
  EXPECT_EQ(driver_.Map().ScrollY, 25 * 256 - 1792);
  EXPECT_EQ(party.EncounterTotal, 0);
  EXPECT_TRUE(calls_.empty()) << "no music";

  party.MoveTo(2, 5, 5);
  party.MoveTo(1, 40, 25);
  EXPECT_EQ(party.CameraOffsetX, 2304) << "entering a map puts the camera back";
  EXPECT_TRUE(Played("CantorPlayMusic(Field)"));
}

// Each setting is looked up separately along the chain of parents. The town has its own save and
// escape settings, which win over the world's, and takes music, teleport and battle background
// from the world. Where no entry decides, the system keeps what the previous map had set.
TEST_F(PartyWalkerTest, ArrivingTakesTheMapTreesSettingsFromTheNearestEntryThatHasThem) {
  TLcfMapTree& tree = driver_.Game.MapTree;
  test::DrawSeaMap(driver_.Game, 1, {});
  test::DrawSeaMap(driver_.Game, 2, {});
  test::DrawSeaMap(driver_.Game, 3, {});
  TLcfMapTreeItem& world = *tree.Find(1);
  world.MusicSetting = 2;
  world.Music.Name = "World";
  world.TeleportSetting = 2;
  world.EscapeSetting = 1;
  world.BattleBackSetting = 2;
  world.BattleBackName = "Plains";
  TLcfMapTreeItem& town = *tree.Find(2);
  town.ParentId = 1;
  town.SaveSetting = 2;
  town.EscapeSetting = 2;
  // Map 3 and a missing map 4 are each other's parents.
  TLcfMapTreeItem& lost = *tree.Find(3);
  // The search for a setting must notice that it has come back to an entry already seen; otherwise
  // arriving on map 3 would loop for ever.
  lost.ParentId = 4;
  tree.GetOrCreate(4)->ParentId = 3;
  Write(0, 0);
  TLcfgParty& party = Party();
  TLcfgSystem& system = driver_.System();
  party.MoveTo(2, 1, 1);
  EXPECT_TRUE(Played("CantorPlayMusic(World)")) << "from the parent";
  EXPECT_EQ(system.TeleportAllowed, 0);
  EXPECT_EQ(system.EscapeAllowed, 0) << "the town's own";
  EXPECT_EQ(system.SaveAllowed, 0);
  EXPECT_EQ(system.MapBattleBackground, "Plains");
  EXPECT_EQ(system.MapBattleBackgroundKind, 0);

  calls_.clear();
  party.MoveTo(3, 1, 1);
  EXPECT_TRUE(calls_.empty()) << "a cycle of parents decides nothing";
  EXPECT_EQ(system.TeleportAllowed, 0);
  EXPECT_EQ(system.SaveAllowed, 0);
  EXPECT_EQ(system.MapBattleBackground, "Plains");

  // Boarded, the map's music waits for the party to leave the vehicle.
  party.Boarded = 1;
  party.VehicleKind = kBoat;
  party.MoveTo(1, 2, 2);
  EXPECT_FALSE(Played("CantorPlayMusic(World)"));
  EXPECT_EQ(system.VehicleReturnMusic.Name, "World");
  EXPECT_EQ(driver_.Save->LcfgBoat->MapId, 1) << "the boat moved along";
  EXPECT_EQ(driver_.Save->LcfgBoat->X(), 2);
}

// ---- what holds the party

TEST_F(PartyWalkerTest, ThePartyStandsStillWhileSomethingElseHasTheFrame) {
  struct Case {
    const char* name;
    std::function<void(TMapFrameDriver&, ShownMessage&)> hold;
  };
  const Case cases[] = {
      {"nothing", [](TMapFrameDriver&, ShownMessage&) {}},
      {"a message up", [](TMapFrameDriver&, ShownMessage& m) { m.Visible = true; }},
      {"an event starting", [](TMapFrameDriver& d, ShownMessage&) { d.Map().Events.Find(1)->Starting = 1; }},
      {"the party started by an event", [](TMapFrameDriver& d, ShownMessage&) { d.Party().Started = 1; }},
      {"a script running",
       [](TMapFrameDriver& d, ShownMessage&) {
         TLcfEventScriptList lines;
         lines.Add(TLcfEventScriptLine());
         d.Save->LcfgScripter->PushFrame(lines, 0);
         // A menu request left over from before must be dropped while a script runs, not kept
         // until the script ends. That is why the check at the end expects 0 here as well.
         d.Party().MenuRequested = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    ShownMessage message;
    test::DrawSeaMap(driver.Game, 1, {"1"});
    driver.Game.MapTree.Find(1)->EncounterSteps = 0;
    Open(driver, 3, 3);
    driver.Save->Hooks.MessageWindow = &message;
    c.hold(driver, message);
    // The key goes straight into the fake input and is polled by hand, because no driver frame
    // runs here to do it.
    driver.Fake.Keys.SetKey(VK_RIGHT, true);
    driver.Fake.Input.Poll();
    driver.Fake.Input.Update();
    // The party's own turn of the frame, without the others' (which would run the script).
    driver.Party().UpdateSelfMovement();
    // The expected result hangs on the case's name, so renaming the first row would turn its
    // expectations round.
    const bool free = std::string(c.name) == "nothing";
    EXPECT_EQ(driver.Party().IsStepping(), free);
    EXPECT_EQ(driver.PartyInfo().StepCount, free ? 1 : 0);
    EXPECT_EQ(driver.Party().MenuRequested, 0);
  }
}

// Follows who wears which sprite: the party takes its leader's on entering the map, and a sprite
// command given to a boarded party changes the vehicle and leaves the party's own name alone.
TEST_F(PartyWalkerTest, ThePartyWearsItsLeadersSpriteAndABoardedPartyDressesItsVehicle) {
  TLcfDataBase& db = driver_.Game.Database;
  TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(1);
  hero.SpriteName = "Wren";
  hero.SpriteIndex = 2;
  hero.Transparent = 1;
  db.LcfSystem.Party = {1};
  db.LcfSystem.PartyCount = 1;
  driver_.Game.AddFile("CharSet/Wren.png", test::SolidPicture(288, 256, 1));
  driver_.Game.AddFile("CharSet/Skiff.png", test::SolidPicture(288, 256, 1));
  test::SetVehicleStart(driver_.Game, kBoat, 1, 6, 5);
  Start({}, 5, 5);
  TLcfgParty& party = Party();
  EXPECT_EQ(party.SpriteName, "Wren") << "the map's entry dressed it";
  EXPECT_EQ(party.SpriteIndex, 2);
  EXPECT_EQ(party.Transparency, 3);
  // The leader's see-through setting has given the party transparency 3. It is taken off so that
  // the pixel test below depends on hiding and boarding alone.
  party.Transparency = 0;
  TLumenBoard& board = driver_.Fake.Draw.Board;
  // The sprite sheets are filled with the single colour 1, so after a clear any pixel that is not
  // 0 was drawn by the party. The one looked at lies just above the party's screen position,
  // inside the sprite.
  const auto drawn = [&] {
    board.Clear();
    party.Draw();
    return board.GetScanLine(party.GetScreenY() - 1)[party.GetScreenX()] != 0;
  };
  EXPECT_TRUE(drawn());
  party.SetHidden(true);
  EXPECT_FALSE(drawn());
  party.SetHidden(false);

  party.Boarded = 1;
  party.VehicleKind = kBoat;
  EXPECT_FALSE(drawn()) << "aboard, the vehicle is drawn instead";
  test::GiveRoute(party, "Sprite:Skiff:4", 8);
  driver_.RunFrame();
  TLcfgShip& boat = *driver_.Save->LcfgBoat;
  EXPECT_EQ(boat.SpriteName, "Skiff");
  EXPECT_EQ(boat.SpriteIndex, 4);
  EXPECT_EQ(party.SpriteName, "Wren");

  // Refreshing an empty party must clear its name and index and leave the boat's sprite as the
  // route set it, even though the party is still aboard.
  driver_.PartyInfo().RemoveMember(1);
  party.RefreshSprite();
  EXPECT_TRUE(party.SpriteName.empty()) << "no members, no sprite";
  EXPECT_EQ(party.SpriteIndex, 0);
  EXPECT_EQ(boat.SpriteName, "Skiff");
}

// ---- the menu key

TEST_F(PartyWalkerTest, CancelOpensTheMenuOnTheNextFrameWhenNothingHoldsIt) {
  struct Case {
    const char* name;
    bool allowed, message;
    uint8_t scene;
  };
  const Case cases[] = {
      {"free", true, false, ssMenu},
      {"the menu forbidden", false, false, ssField},
      {"a message up", true, true, ssField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMapFrameDriver driver(TDriverLinks::SaveData);
    ShownMessage message;
    driver.Game.Database.LcfSystem.DecisionSound.Name = "Ok";
    test::DrawSeaMap(driver.Game, 1, {});
    Open(driver, 3, 3);
    driver.Save->Hooks.MessageWindow = &message;
    driver.System().MainMenuAllowed = c.allowed;
    message.Visible = c.message;
    // A walking pattern other than the standing one, 1, shows that opening the menu brings the
    // party to rest.
    driver.Party().Pattern = 3;
    driver.Press(1, VK_ESCAPE);
    // Drops whatever loading and arriving logged, so the decision sound found below comes from the
    // key.
    calls_.clear();
    driver.RunFrames(2);
    EXPECT_EQ(driver.System().SceneState, c.scene);
    EXPECT_EQ(driver.Party().MenuRequested, 0);
    if (c.scene == ssMenu) {
      EXPECT_EQ(driver.Party().Pattern, 1);
      EXPECT_TRUE(Played("CantorPlaySoundEx(Ok, 100, 100, 50)"));
    }
  }
}

}  // namespace
}  // namespace kestrel
