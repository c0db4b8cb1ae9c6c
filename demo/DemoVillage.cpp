// The village: an outdoor map with a pond and a house, joined by doors, with a villager who talks,
// a chest, a save crystal, and a greeting on the first visit of the house.
#include "demo/DemoVillage.h"

#include <array>
#include <tuple>
#include <utility>

#include "database/AutotileFixUp.h"
#include "demo/DemoParts.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/ScriptText.h"

namespace kestrel::demo {

namespace {

constexpr int32_t kGrass = kFirstLowerTile;
constexpr int32_t kPath = kFirstLowerTile + 1;
constexpr int32_t kFlowers = kFirstLowerTile + 2;
constexpr int32_t kNoUpper = kFirstUpperTile;
constexpr int32_t kTree = kFirstUpperTile + 1;
// Shallow water, shaped from its neighbours when written.
constexpr int32_t kWater = 0;

// Event page triggers and layers.
constexpr uint8_t kTouched = 1, kAutoStart = 3;
constexpr uint8_t kBelow = 0;
constexpr uint8_t kRandomMove = 1;
// The road between the village and the meadow: its events, and where it meets the meadow.
constexpr int32_t kRoadEventId = 5;
constexpr int32_t kMeadowRoadEventId = 30;
constexpr int32_t kMeadowRoadX = 10, kMeadowRoadY = 14;

// Every water tile takes the shape its neighbours give it.
void ShapeWater(TLcfMapLayer& layer, int32_t width, int32_t height) {
  const TAutotileLinks links(nullptr);
  // Tiles are read from the untouched layer and written to this copy, so a tile's shape does not
  // depend on which neighbours the scan has already reshaped. Tiles that are not autotiles stay as
  // copied.
  TLcfMapLayer shaped = layer;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t tile = layer.GetTile(x, y);
      if (!IsAutotile(tile)) continue;
      std::array<int32_t, 8> groups{};
      for (size_t k = 0; k < 8; ++k) {
        const int32_t nx = x + kNeighbourDx[k], ny = y + kNeighbourDy[k];
        // The bounds are tested before GetTile, so no position off the map is read; such
        // neighbours count as kOutsideGroup. The pond's corner at (13, 10) finds water on three of
        // its eight sides: right, below and diagonally between them.
        groups[k] = nx < 0 || ny < 0 || nx >= width || ny >= height ? kOutsideGroup : TileGroup(layer.GetTile(nx, ny));
      }
      shaped.SetTile(x, y, ShapeAutotile(tile, 0xFF, groups, links));
    }
  }
  layer = shaped;
}

void NeedsSwitch(TLcfEventPageItem& page, int32_t switchId) {
  // This assigns the flags rather than adding to them, so any condition the page had before is
  // replaced by the switch.
  page.Condition.Flags = TLcfEventCondition::kSwitchA;
  page.Condition.SwitchA = switchId;
}

// A door the party steps on: the screen is erased, the party moves, the screen is shown. A sprite of
// the "Village" sheet shows it (none: the road's end).
void AddDoor(TLcfMap& map, int32_t id, int32_t x, int32_t y, int32_t toMap, int32_t toX, int32_t toY,
             int32_t sprite = -1) {
  TLcfEventPageItem& page = AddPage(map, id, "Door", x, y, 1);
  if (sprite >= 0) Look(page, "Village", sprite);
  // AddPage made this an action-key event on the party's layer. Both settings have to change for a
  // door that works by being walked onto.
  page.Trigger = kTouched;
  page.Priority = kBelow;
  // The village's front door becomes "EraseScreen 4", "Teleport 4 10 11 0", "ShowScreen 4". The
  // move sits between the two screen commands so that the change of map happens while nothing is
  // shown.
  test::SetScript(page, "EraseScreen " + std::to_string(kDoorTransition) + "\nTeleport " + std::to_string(toMap) + " " +
                            std::to_string(toX) + " " + std::to_string(toY) + " 0\nShowScreen " +
                            std::to_string(kDoorTransition));
}

void WriteVillage(TLcfMap& map) {
  constexpr int32_t w = 20, h = 15;
  map.ChipSetId = 1;
  map.Width = w;
  map.Height = h;
  map.LowerLayer.Resize(w, h);
  map.UpperLayer.Resize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // A fixed formula scatters the flowers, so the map comes out the same on each run. At (5,
      // 2), for instance, 25 + 14 = 39 is divisible by 13 and gives a flower.
      int32_t lower = (x * 5 + y * 7) % 13 == 0 ? kFlowers : kGrass;
      if (x == kVillageDoorX || y == 9) lower = kPath;
      const bool pond = x >= 13 && x <= 17 && y >= 10 && y <= 13;
      if (pond) lower = kWater;
      map.LowerLayer.SetTile(x, y, lower);
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // Trees ring the map except where the path meets the edge. That keeps (10, 14) uncovered for
      // the road to the meadow.
      map.UpperLayer.SetTile(x, y, border && lower != kPath ? kTree : kNoUpper);
    }
  }
  // The house's front: a wall either side of its door.
  for (int32_t x = kVillageDoorX - 3; x <= kVillageDoorX + 3; ++x) {
    // Covers columns 7 to 13 and rows 1 to 4, leaving out the door at (10, 4). It has to run after
    // the ground is laid, because it replaces part of the path in column 10.
    for (int32_t y = 1; y <= kVillageDoorY; ++y) {
      if (x != kVillageDoorX || y != kVillageDoorY) map.LowerLayer.SetTile(x, y, kHouseWall);
    }
  }
  // Shaping looks at neighbouring tiles, so it must wait until the lower layer is final.
  ShapeWater(map.LowerLayer, w, h);

  // The party arrives at (10, 11), one tile above the way out. Arriving on the door itself would
  // put it on the event that leads back.
  AddDoor(map, 1, kVillageDoorX, kVillageDoorY, kHouseId, kHouseDoorX, kHouseDoorY - 1, kFrontDoorSprite);

  TLcfEventPageItem& mira = AddPage(map, 2, "Mira", kMiraX, kMiraY, 1);
  Look(mira, "Wren", 1);
  mira.MoveType = kRandomMove;
  mira.MoveFrequency = 2;
  // Agreeing turns on switch 1, which the chest's second page waits for. The variable is changed
  // after the choice block, so the talk counts whichever answer was given.
  test::SetScript(mira,
                  "SetMessageFace \"Wren\" 5 0 0\n"
                  "ShowMessage \"Hello, Wren! The old chest by the pond\"\n"
                  "20110 \"is stuck. Shall I open it for you?\"\n"
                  "ShowChoices 2\n"
                  "20140 \"Yes, please\" 0\n"
                  "  ControlSwitches 0 1 1 0\n"
                  "  ShowMessage \"There, it opens now.\"\n"
                  "20140 \"No, thanks\" 1\n"
                  "  ShowMessage \"Ask me whenever you like.\"\n"
                  "20141\n"
                  "ControlVariables 0 1 1 1 0 1\n"
                  "SetMessageFace \"\" 0 0 0");

  // The chest is one event with three pages: stuck, openable with switch 1, empty with switch 2.
  // Switch 1 stays on after the herb is taken, so the order matters: the later page has to win
  // when several conditions hold.
  TLcfEventPageItem& shut = AddPage(map, 3, "Chest", kChestX, kChestY, 1);
  Look(shut, "Village", 0);
  test::SetScript(shut, "ShowMessage \"The chest is stuck.\"");
  TLcfEventPageItem& open = AddPage(map, 3, "Chest", kChestX, kChestY, 2);
  Look(open, "Village", 0);
  NeedsSwitch(open, 1);
  // Item 40 is the Herb made in WriteVillageContent. Turning on switch 2 moves the chest to its
  // empty page, so the herb is handed out once.
  test::SetScript(open,
                  "ShowMessage \"Inside lies a Herb.\"\n"
                  "ChangeItems 0 0 40 0 1\n"
                  "ControlSwitches 0 2 2 0");
  TLcfEventPageItem& empty = AddPage(map, 3, "Chest", kChestX, kChestY, 3);
  Look(empty, "Village", 1);
  NeedsSwitch(empty, 2);
  test::SetScript(empty, "ShowMessage \"The chest is empty.\"");

  TLcfEventPageItem& crystal = AddPage(map, 4, "Crystal", kCrystalX, kCrystalY, 1);
  Look(crystal, "Village", 2);
  crystal.AnimationType = 1;
  test::SetScript(crystal,
                  "ShowMessage \"The crystal hums softly.\"\n"
                  "OpenSaveMenu");
}

void WriteHouse(TLcfMap& map) {
  constexpr int32_t w = 20, h = 15;
  map.ChipSetId = 1;
  map.Width = w;
  map.Height = h;
  map.LowerLayer.Resize(w, h);
  map.UpperLayer.Resize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The room spans columns 5 to 14 and rows 3 to 11. The doorway at (10, 12) lies just below
      // it and is the one gap in the surrounding wall.
      const bool room = x >= 5 && x <= 14 && y >= 3 && y <= 11;
      const bool doorway = x == kHouseDoorX && y == kHouseDoorY;
      map.LowerLayer.SetTile(x, y, room || doorway ? kHouseFloor : kHouseWall);
      map.UpperLayer.SetTile(x, y, kNoUpper);
    }
  }
  AddDoor(map, 1, kHouseDoorX, kHouseDoorY, kVillageId, kVillageDoorX, kVillageDoorY + 1, kDoormatSprite);

  TLcfEventPageItem& greeting = AddPage(map, 2, "Greeting", 5, 3, 1);
  // This page starts by itself, so its script ends by turning on switch 3. Without that the
  // greeting would keep its claim to start again.
  greeting.Trigger = kAutoStart;
  greeting.Priority = kBelow;
  test::SetScript(greeting,
                  "ShowMessage \"Home at last. The crystal outside\"\n"
                  "20110 \"keeps your journey safe.\"\n"
                  "ControlSwitches 0 3 3 0");
  // Takes over once switch 3 is on. It keeps AddPage's action-key trigger and has no script or
  // sprite, so nothing more happens here.
  TLcfEventPageItem& quiet = AddPage(map, 2, "Greeting", 5, 3, 2);
  quiet.Priority = kBelow;
  NeedsSwitch(quiet, 3);
}

}  // namespace

void WriteVillageContent(test::TGameFolderWriter& game, int32_t meadowId) {
  TLcfDataBase& database = game.Database;
  TLcfItemItem& herb = *database.LcfItem.GetOrCreate(40);
  herb.Name = "Herb";
  herb.Description = "Smells of the pond.";
  herb.Price = 10;
  for (int32_t id = 1; id <= 3; ++id) database.LcfSwitch.GetOrCreate(id);
  database.LcfSwitch.GetOrCreate(1)->Name = "Chest opened";
  database.LcfSwitch.GetOrCreate(2)->Name = "Herb taken";
  database.LcfSwitch.GetOrCreate(3)->Name = "Greeted";
  database.LcfVariable.GetOrCreate(1)->Name = "Talks with Mira";
  // Wren leads; a party made elsewhere in the demo is kept.
  if (database.LcfSystem.PartyCount == 0) {
    database.LcfSystem.PartyCount = 1;
    database.LcfSystem.Party = {1};
  }

  TLcfVocabulary& terms = database.LcfVocabulary;
  // The pairs hold pointers, so the loop writes into the vocabulary itself, and a term that
  // already has text is left alone.
  for (auto [term, text] : {std::pair{&terms.Term114, "New Game"}, {&terms.Term115, "Continue"},
                            {&terms.Term117, "Shutdown"}, {&terms.Term128, "L"}, {&terms.Term129, "HP"},
                            {&terms.Term146, "Save to which file?"}, {&terms.Term147, "Load which file?"},
                            {&terms.Term148, "File"}}) {
    if (term->empty()) *term = text;
  }

  // Both maps must be added before the road's doors are placed, since those fetch the village
  // through game.Map. The meadow is not created here and has to exist already.
  WriteVillage(game.AddMap(kVillageId));
  WriteHouse(game.AddMap(kHouseId, kVillageId));
  // Each map plays its own tune.
  for (auto [id, name, tune] : {std::tuple{kVillageId, "Village", "Village"}, {kHouseId, "House", "Home"}}) {
    TLcfMapTreeItem& node = *game.MapTree.GetOrCreate(id);
    node.Name = name;
    node.MusicSetting = 2;
    SetMusic(node.Music, tune);
  }
  // The road south leads to the meadow and back.
  AddDoor(game.Map(kVillageId), kRoadEventId, kVillageDoorX, 14, meadowId, kMeadowRoadX, kMeadowRoadY - 1);
  // The two road doors sit at (10, 14) on their maps, and both set the party down at (10, 13), one
  // step short of the door back.
  AddDoor(game.Map(meadowId), kMeadowRoadEventId, kMeadowRoadX, kMeadowRoadY, kVillageId, kVillageDoorX, 13);
  game.SetStart(kVillageId, kStartX, kStartY);
}

}  // namespace kestrel::demo
