#include "demo/DemoGame.h"

#include <utility>

#include "demo/DemoParts.h"
#include "demo/DemoVillage.h"
#include "demo/DemoMenu.h"
#include "demo/DemoBattle.h"
#include "demo/DemoShops.h"
#include "demo/DemoEncounters.h"
#include "tests/support/GameFolderWriter.h"

namespace kestrel::demo {

namespace {

// Lower tiles of the demo's tile set picture, by their place in it.
constexpr int32_t kGrass = kFirstLowerTile;
constexpr int32_t kPath = kFirstLowerTile + 1;
constexpr int32_t kFlowers = kFirstLowerTile + 2;
constexpr int32_t kStone = kFirstLowerTile + 3;
// Upper tiles: 0 is empty, 1 a tree, 2 a bush.
constexpr int32_t kNoUpper = kFirstUpperTile;
constexpr int32_t kTree = kFirstUpperTile + 1;
constexpr int32_t kBush = kFirstUpperTile + 2;
// The cave, made anew at every visit, from a row of tiles of its own: rock with its wall and wall top
// (no way through them), a rock floor and two floors with pebbles or moss; and the cave's mouth on
// the meadow.
constexpr int32_t kRock = kFirstLowerTile + 24;
constexpr int32_t kCaveWall = kFirstLowerTile + 25;
constexpr int32_t kCaveWallTop = kFirstLowerTile + 26;
constexpr int32_t kCaveFloor = kFirstLowerTile + 27;
constexpr int32_t kPebbles = kFirstLowerTile + 28;
constexpr int32_t kMossyFloor = kFirstLowerTile + 29;
constexpr int32_t kCaveMouth = kFirstLowerTile + 30;

// The lake: shallow water the boat and the ship sail (water A) and deep water only the ship sails
// (water B), each shape 0 of its autotile.
constexpr int32_t kShallows = 0;
constexpr int32_t kDeepWater = 1000;
// Terrains: land (walked, the airship lands), shallows, deep water.
constexpr int32_t kLand = 1, kShallowTerrain = 2, kDeepTerrain = 3;
// Vehicles: where they start on the meadow (the boat and the ship by the shore).
constexpr int32_t kBoatX = 12, kBoatY = 10;
constexpr int32_t kShipX = 14, kShipY = 8;
constexpr int32_t kAirshipX = 4, kAirshipY = 11;

constexpr int32_t kMeadowId = 1;
constexpr int32_t kCaveId = 2;
// Where the cave's mouth lies on the meadow, and where the party comes out in the cave.
constexpr int32_t kMouthX = 16, kMouthY = 3;
constexpr int32_t kCaveX = 20, kCaveY = 15;
// Event command: move the party to map p0 at (p1, p2).
constexpr int32_t kTeleportCommand = 10810;
// Event page trigger: the party steps on it.
constexpr uint8_t kTouched = 1;

void WriteDataBase(TLcfDataBase& database) {
  TLcfSystem& system = database.LcfSystem;
  system.SystemGraphic = "System";
  system.System2Graphic = "System2";
  system.TitlePicture = "Title";
  system.TitleMusic.Name = "Theme";
  system.TitleMusic.Volume = 90;
  SetSound(system.CursorSound, "Cursor");
  SetSound(system.DecisionSound, "Decision");
  SetSound(system.CancelSound, "Cancel");
  SetSound(system.BuzzerSound, "Buzzer");

  TLcfChipSetItem* meadow = database.LcfChipSet.GetOrCreate(1);
  meadow->Name = "Meadow";
  meadow->Graphic = "Meadow";
  // Trees and bushes stop the party; the empty upper tile lets it pass.
  meadow->UpperPassage[1] = 0;
  meadow->UpperPassage[2] = 0;
  for (int32_t closed : {kHouseWall, kRock, kCaveWall, kCaveWallTop}) {
    meadow->LowerPassage[static_cast<size_t>(TileGroup(closed))] = 0;
  }

  // Water is sailed, not walked; the boat keeps to the shallows, the ship goes everywhere on water,
  // the airship lands on land only.
  for (int32_t water : {kShallows, kDeepWater}) meadow->LowerPassage[static_cast<size_t>(TileGroup(water))] = 0x10;
  meadow->TerrainIDs[static_cast<size_t>(TileGroup(kShallows))] = kShallowTerrain;
  meadow->TerrainIDs[static_cast<size_t>(TileGroup(kDeepWater))] = kDeepTerrain;
  database.LcfGround.GetOrCreate(kLand)->Name = "Land";
  TLcfGroundItem& shallows = *database.LcfGround.GetOrCreate(kShallowTerrain);
  shallows.Name = "Shallows";
  shallows.Field5 = 1;  // the boat
  shallows.Field6 = 1;  // the ship
  shallows.Field9 = 0;  // no landing
  TLcfGroundItem& deep = *database.LcfGround.GetOrCreate(kDeepTerrain);
  deep.Name = "Deep water";
  deep.Field6 = 1;
  deep.Field9 = 0;
  system.BoatSprite = "Vehicles";
  system.BoatSpriteIndex = 0;
  system.ShipSprite = "Vehicles";
  system.ShipSpriteIndex = 1;
  system.AirshipSprite = "Vehicles";
  system.AirshipSpriteIndex = 2;
  for (TLcfMusic* music : {&system.BoatMusic, &system.ShipMusic, &system.AirshipMusic}) {
    music->Name = "Theme";
    music->Volume = 90;
  }
  system.AirshipMusic.Tempo = 120;

  TLcfPlayerItem* hero = database.LcfPlayer.GetOrCreate(1);
  hero->Name = "Wren";
  hero->SpriteName = "Wren";
  hero->FaceName = "Wren";
}

void WriteMeadow(TLcfMap& map) {
  map.ChipSetId = 1;
  map.Width = 20;
  map.Height = 15;
  map.LowerLayer.Resize(20, 15);
  map.UpperLayer.Resize(20, 15);
  for (int32_t y = 0; y < 15; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      int32_t lower = (x * 7 + y * 3) % 11 == 0 ? kFlowers : kGrass;
      if (y == 7 || x == 10) lower = kPath;
      if (y == 7 && x == 10) lower = kStone;
      map.LowerLayer.SetTile(x, y, lower);
      const bool border = x == 0 || y == 0 || x == 19 || y == 14;
      map.UpperLayer.SetTile(x, y, border && lower != kPath ? kTree : ((x * 5 + y) % 17 == 3 ? kBush : kNoUpper));
    }
  }
}

// A lake in the meadow's lower right, deep in its middle, its shore free of trees.
void AddLake(TLcfMap& map) {
  for (int32_t y = 8; y <= 13; ++y) {
    for (int32_t x = 12; x <= 18; ++x) {
      const bool deep = x >= 15 && x <= 17 && y >= 10 && y <= 12;
      map.LowerLayer.SetTile(x, y, deep ? kDeepWater : kShallows);
      map.UpperLayer.SetTile(x, y, kNoUpper);
    }
  }
  for (int32_t y = 7; y <= 13; ++y) map.UpperLayer.SetTile(11, y, kNoUpper);
}

// An event below the party that takes it to (x, y) of a map when it steps on it.
void AddDoor(TLcfMap& map, int32_t id, int32_t x, int32_t y, int32_t toMap, int32_t toX, int32_t toY) {
  TLcfEventItem& door = *map.Events.GetOrCreate(id);
  door.Name = "Door";
  door.X = x;
  door.Y = y;
  TLcfEventPageItem& page = *door.Pages.GetOrCreate(1);
  page.Trigger = kTouched;
  page.Priority = 0;
  page.Lines.Clear();
  TLcfEventScriptLine teleport;
  teleport.Code = kTeleportCommand;
  teleport.SetParamCount(3);
  teleport.SetParam(0, toMap);
  teleport.SetParam(1, toX);
  teleport.SetParam(2, toY);
  page.Lines.Add(std::move(teleport));
  page.Lines.Add(TLcfEventScriptLine());
}

// A random dungeon of rooms joined by corridors, generated when the party enters, with the way out
// where the party arrives.
void WriteCave(TLcfMap& map) {
  map.ChipSetId = 1;
  map.Width = 40;
  map.Height = 30;
  map.LowerLayer.Resize(40, 30);
  map.UpperLayer.Resize(40, 30);
  map.GeneratorEnabled = 1;
  map.GeneratorMode = 1;
  map.GeneratorRoomWidth = 5;
  map.GeneratorRoomHeight = 3;
  map.GeneratorTiles = {kRock, kCaveWall, kCaveWallTop, kCaveFloor, kPebbles, kMossyFloor,
                        kBush, kBush, kBush, kBush, kBush, kBush, kBush, kBush, kBush, kBush, kBush, kBush};
  AddDoor(map, 1, kCaveX + 2, kCaveY, kMeadowId, kMouthX, kMouthY + 1);
}

}  // namespace

void WriteDemoGame(const std::filesystem::path& folder) {
  test::TGameFolderWriter game(folder);
  MakeDemoGame(game);
  game.Write();
}

void MakeDemoGame(test::TGameFolderWriter& game) {
  WriteDataBase(game.Database);
  AddDemoBattle(game.Database);
  TLcfMap& meadow = game.AddMap(kMeadowId);
  WriteMeadow(meadow);
  AddLake(meadow);
  meadow.UpperLayer.SetTile(kAirshipX, kAirshipY, kNoUpper);
  meadow.LowerLayer.SetTile(kMouthX, kMouthY, kCaveMouth);
  meadow.UpperLayer.SetTile(kMouthX, kMouthY, kNoUpper);
  AddDoor(meadow, 1, kMouthX, kMouthY, kCaveId, kCaveX, kCaveY);
  game.MapTree.GetOrCreate(kMeadowId)->Name = "Meadow";
  WriteCave(game.AddMap(kCaveId, kMeadowId));
  game.MapTree.GetOrCreate(kCaveId)->Name = "Cave";
  game.SetStart(1, 10, 7);
  TLcfMapStartPosition& start = game.MapTree.StartPosition;
  start.BoatMapID = kMeadowId;
  start.BoatX = kBoatX;
  start.BoatY = kBoatY;
  start.ShipMapID = kMeadowId;
  start.ShipX = kShipX;
  start.ShipY = kShipY;
  start.AirshipMapID = kMeadowId;
  start.AirshipX = kAirshipX;
  start.AirshipY = kAirshipY;
  // A new game starts in the village.
  WriteVillageContent(game, kMeadowId);
  AddMenuDemo(game, kVillageId);
  AddEncounterDemo(game, kMeadowId, kHouseId);
  // Last: it closes the gaps of the switch and variable lists.
  AddDemoShops(game, kVillageId, kHouseId, kMeadowId);
  game.SetIni("FullPackageFlag", "1");
  game.SetIni("GameTitle", kDemoTitle);
}

}  // namespace kestrel::demo
