// Battles on the demo's maps: what roams the meadow, a guard who will not let the party by without a
// fight, an inn to rest after it, and a way home when the party falls.
#include "demo/DemoEncounters.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoParts.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/ScriptText.h"

namespace kestrel::demo {

namespace {

// The meadow's terrains (the tile set's terrain table), and their backdrops.
constexpr int32_t kLand = 1, kShallows = 2, kDeepWater = 3;

constexpr int32_t kWolf = 4, kHornet = 5, kEel = 6, kCrab = 7, kGuard = 8, kHound = 9;

// The meadow's encounter steps: a battle comes every two or three dozen steps.
constexpr int32_t kMeadowEncounterSteps = 12;

TLcfMonsterItem& Monster(TLcfDataBase& db, int32_t id, const char* name, int32_t hp, int32_t attack, int32_t defense,
                         int32_t agility, int32_t exp, int32_t gold) {
  TLcfMonsterItem& m = *db.LcfMonster.GetOrCreate(id);
  m.Name = name;
  m.Graphic = name;
  m.MaxHp = hp;
  m.MaxSp = 10;
  m.Attack = attack;
  m.Defense = defense;
  m.Spirit = 10;
  m.Agility = agility;
  m.Field11 = exp;
  m.Field12 = gold;
  return m;
}

struct TMember {
  int32_t Monster;
  int32_t X, Y;
};

// A troop met only on the terrains whose flag is set (entry k for terrain k + 1).
TLcfMonGroupItem& Troop(TLcfDataBase& db, int32_t id, const char* name, const std::vector<TMember>& members,
                        const std::vector<uint8_t>& terrains = {}) {
  TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(id);
  troop.Name = name;
  troop.Members.Clear();
  for (const TMember& m : members) {
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = m.Monster;
    member.X = m.X;
    member.Y = m.Y;
  }
  troop.TerrainFlagCount = static_cast<int32_t>(terrains.size());
  troop.TerrainFlags = terrains;
  troop.Pages.Clear();
  return troop;
}

void WriteMonsters(TLcfDataBase& db) {
  Monster(db, kWolf, "Wolf", 34, 20, 8, 24, 6, 5);
  Monster(db, kHornet, "Hornet", 22, 18, 4, 34, 5, 4);
  Monster(db, kEel, "Eel", 40, 22, 6, 20, 8, 7);
  Monster(db, kCrab, "Crab", 48, 20, 16, 10, 9, 8);
  Monster(db, kGuard, "Guard", 160, 28, 14, 18, 40, 50);
  Monster(db, kHound, "Hound", 50, 22, 8, 30, 10, 6);

  const std::vector<uint8_t> land{1, 0, 0}, water{0, 1, 1};
  Troop(db, kWolvesTroop, "Two wolves", {{kWolf, 84, 104}, {kWolf, 124, 132}}, land);
  Troop(db, kHornetsTroop, "Hornets and a wolf", {{kHornet, 72, 84}, {kHornet, 112, 108}, {kWolf, 76, 136}}, land);
  Troop(db, kWaterTroop, "Eel and crab", {{kEel, 88, 100}, {kCrab, 124, 132}}, water);

  // The guard: at half his HP he loses his temper, once a fight.
  TLcfMonGroupItem& guard = Troop(db, kGuardTroop, "The guard", {{kGuard, 112, 112}, {kHound, 64, 136}});
  TLcfBattleEventPageItem& rage = *guard.Pages.AddNext();
  rage.Trigger.Flags = TLcfBattleEventTrigger::kEnemyValue;
  rage.Trigger.EnemyIndex = 0;
  rage.Trigger.EnemyRangeLow = 0;
  rage.Trigger.EnemyRangeHigh = 50;
  test::SetScript(rage, "BattleBranch 0 " + std::to_string(kGuardRageSwitch) + " 1\n"
                        "  ShowMessage \"The guard roars with rage!\"\n"
                        "  ShowBattleAnimation " + std::to_string(kRageAnimation) + " 0 1\n"
                        "  ControlSwitches 0 " + std::to_string(kGuardRageSwitch) + " " +
                        std::to_string(kGuardRageSwitch) + " 0\n"
                        "23311");

  db.LcfSwitch.GetOrCreate(kGuardBeatenSwitch)->Name = "Guard beaten";
  db.LcfSwitch.GetOrCreate(kGuardRageSwitch)->Name = "Guard enraged";
  db.LcfVariable.GetOrCreate(kGuardEscapesVariable)->Name = "Ran from the guard";
}

// A burst of flame that grows over the target, with a flash of it at its height.
void WriteRageAnimation(TLcfDataBase& db) {
  TLcfAnimationItem& rage = *db.LcfAnimation.GetOrCreate(kRageAnimation);
  rage.Name = "Rage";
  rage.Graphic = "Rage";
  rage.Timings.Clear();
  TLcfAnimationTimingItem& roar = *rage.Timings.AddNext();
  roar.Frame = 1;
  SetSound(roar.Sound, "Rage");
  TLcfAnimationTimingItem& flash = *rage.Timings.AddNext();
  flash.Frame = 4;
  flash.FlashScope = 1;
  flash.FlashRed = 31;
  flash.FlashGreen = 12;
  flash.FlashBlue = 4;
  flash.FlashStrength = 20;
  rage.Frames.Clear();
  for (int32_t frame = 0; frame < 8; ++frame) {
    TLcfAnimationCellItem& cell = *rage.Frames.AddNext()->Cells.AddNext();
    cell.Pattern = frame < 5 ? frame : 9 - frame;
    cell.Y = -8;
    cell.Zoom = 60 + 10 * frame;
  }
}

void WriteTerrains(TLcfDataBase& db) {
  // The battlers stand higher and further apart than the default placement would put them: a line
  // from y 96, sloping at 0.5 radians, spread 28.
  for (const int32_t id : {kLand, kShallows, kDeepWater}) {
    TLcfGroundItem& terrain = *db.LcfGround.GetOrCreate(id);
    terrain.Field46 = 96;
    terrain.Field47 = 500;
    terrain.Field48 = 28000;
  }
  TLcfGroundItem& land = *db.LcfGround.GetOrCreate(kLand);
  land.Field4 = "Meadow";
  TLcfGroundItem& shallows = *db.LcfGround.GetOrCreate(kShallows);
  shallows.Field4 = "Shore";
  // The deep water's backdrop is a frame picture that drifts sideways.
  TLcfGroundItem& deep = *db.LcfGround.GetOrCreate(kDeepWater);
  deep.Field4 = "Shore";
  deep.Field17 = 1;
  deep.Field21 = "Waves";
  deep.Field22 = 1;
  deep.Field24 = 1;
}

void WriteBattleSettings(TLcfDataBase& db, int32_t houseId) {
  TLcfBattle& settings = db.LcfBattle;
  settings.Field7 = 1;  // layout 1: party commands on the left, the gauges beside them
  settings.AutoPlacement = 1;
  // A lost encounter is not the end: the party wakes in the house.
  settings.Field25 = 1;
  settings.Field6 = 1;
  settings.Field26 = houseId;
  settings.Field27 = kDefeatX;
  settings.Field28 = kDefeatY;
  settings.Field29 = 1;  // facing up, toward the innkeeper
  settings.Field15 = kWakeUpCommonEvent;
  TLcfCommonEventItem& wake = *db.LcfCommonEvent.GetOrCreate(kWakeUpCommonEvent);
  wake.Name = "Wake up at home";
  test::SetScript(wake,
                  "FullRecovery 0 0\n"
                  "ShowMessage \"You wake up at home, sore but whole.\"");

  TLcfSystem& system = db.LcfSystem;
  SetMusic(system.BattleMusic, "Battle");
  SetMusic(system.VictoryMusic, "Victory");
  SetMusic(system.InnMusic, "Inn");
  SetMusic(system.GameOverMusic, "Fallen");
  SetSound(system.BattleStartSound, "Encounter");
  SetSound(system.EscapeSound, "Escape");
  SetSound(system.EnemyAttackSound, "Swing");
  SetSound(system.EnemyDamageSound, "Hit");
  SetSound(system.AllyDamageSound, "Hurt");
  SetSound(system.EvasionSound, "Miss");
  SetSound(system.EnemyDefeatSound, "Vanish");
  SetSound(system.ItemUseSound, "Decision");

  TLcfVocabulary& words = db.LcfVocabulary;
  words.Inns[0] = {"A bed for the night is", ".", "Will you stay?", "Stay", "Leave"};
  if (words.Term95.empty()) words.Term95 = "G";
}

// Heroes made without battle commands get the demo's: attack, skill or defend, item, escape.
void GiveBattleCommands(TLcfDataBase& db) {
  for (int32_t id = 1; id <= 4; ++id) {
    TLcfPlayerItem* hero = db.LcfPlayer.Find(id);
    if (!hero || hero->BattleCommands[0] > 0) continue;
    const bool caster = hero->Skills.Count() > 0;
    hero->BattleCommands = {1, caster ? 2 : 3, 4, 5, -1, -1, -1};
  }
}

// Battler animation sets 1-4, one per hero of the party, their poses from the rows of "Heroes": eight
// rows a hero (idle, attack, skill, fallen, hurt, defend, walk, victory); the weapons' strips.
void WriteBattlers(TLcfDataBase& db) {
  // The row of each pose: idle, right hand, left hand, skill, dead, damaged, bad condition, defending,
  // walk left, walk right, victory, item; every later pose walks.
  constexpr int32_t kRows[] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 2};
  constexpr int32_t kWalkRow = 6, kRowsPerHero = 8;
  const char* const names[] = {"Wren", "Tam", "Ivy", "Oak"};
  for (int32_t hero = 1; hero <= 4; ++hero) {
    TLcfAnimation2Item& set = *db.LcfAnimation2.GetOrCreate(hero);
    set.Name = names[hero - 1];
    for (int32_t pose = 0; pose < set.Poses.Count(); ++pose) {
      TLcfBattleMyCharacterItem& p = *set.Poses.Items(pose);
      p.Graphic = "Heroes";
      p.Index = (hero - 1) * kRowsPerHero + (pose < static_cast<int32_t>(std::size(kRows)) ? kRows[pose] : kWalkRow);
    }
    // Heroes 1-4 and the battle test's heroes 5-8 each take a look of their own.
    for (const int32_t id : {hero, hero + 4}) {
      if (TLcfPlayerItem* member = db.LcfPlayer.Find(id)) member->Field62 = hero;
    }
    // The weapon strips: rows of "Weapons", a sword, an axe and a staff.
    for (int32_t strip = 0; strip < 3; ++strip) {
      TLcfCBAWeaponItem& weapon = *set.Weapons.Items(strip);
      weapon.Graphic = "Weapons";
      weapon.Index = strip;
    }
  }
  // Each weapon of the demo swung from its strip, a step toward the foe, in every set: the menu's sword
  // (item 8) and great axe (9), the battle test's sword (31) and staff (32).
  constexpr int32_t kSword = 0, kAxe = 1, kStaff = 2;
  const std::pair<int32_t, int32_t> weapons[] = {{8, kSword}, {9, kAxe}, {31, kSword}, {32, kStaff}};
  for (const auto& [itemId, strip] : weapons) {
    TLcfItemItem* item = db.LcfItem.Find(itemId);
    if (!item || !item->IsWeapon()) continue;
    for (int32_t set = 1; set <= 4; ++set) {
      TLcfCBADataItem& data = *item->BattlerAnimations.GetOrCreate(set);
      data.Field3 = strip;
      data.Field4 = 1;
    }
  }
}

// The guard fights whoever speaks to him. Running away is allowed and counted; a lost fight is
// forgiven; a won one turns him friendly.
void AddGuard(TLcfMap& meadow) {
  const std::string rage = std::to_string(kGuardRageSwitch);
  const std::string beaten = std::to_string(kGuardBeatenSwitch);
  const std::string escapes = std::to_string(kGuardEscapesVariable);
  TLcfEventPageItem& angry = Person(meadow, kGuardEventId, "Guard", kGuardX, kGuardY, "Wren", 6, 1);
  test::SetScript(angry, "ShowMessage \"Halt! Nobody walks this road\"\n"
                         "20110 \"without showing me their mettle.\"\n"
                         "ControlSwitches 0 " + rage + " " + rage + " 1\n"
                         "StartBattle 0 " + std::to_string(kGuardTroop) + " 0 2 1 0\n"
                         "VictoryCase\n"
                         "  ShowMessage \"Well fought. The road is yours.\"\n"
                         "  ControlSwitches 0 " + beaten + " " + beaten + " 0\n"
                         "EscapeCase\n"
                         "  ShowMessage \"Ha! Run home, little ones!\"\n"
                         "  ControlVariables 0 " + escapes + " " + escapes + " 1 0 1\n"
                         "DefeatCase\n"
                         "  FullRecovery 0 0\n"
                         "  ShowMessage \"Up you get. Come back when you are stronger.\"\n"
                         "20713");
  TLcfEventPageItem& friendly = Person(meadow, kGuardEventId, "Guard", kGuardX, kGuardY, "Wren", 6, 2);
  friendly.Facing = 1;  // looking down the road, east
  friendly.Condition.Flags = TLcfEventCondition::kSwitchA;
  friendly.Condition.SwitchA = kGuardBeatenSwitch;
  test::SetScript(friendly, "ShowMessage \"Safe travels, friend.\"");
}

// The innkeeper in the house: a night's rest for a price.
void AddInn(TLcfMap& house) {
  TLcfEventPageItem& keeper = Person(house, kInnEventId, "Innkeeper", kInnkeeperX, kInnkeeperY, "Wren", 4, 1);
  test::SetScript(keeper, "ShowMessage \"Welcome, travellers.\"\n"
                          "ShowInn 0 " + std::to_string(kInnPrice) + "\n"
                          "StayCase\n"
                          "  ShowMessage \"Good morning! You look rested.\"\n"
                          "LeaveCase\n"
                          "  ShowMessage \"Come back any time.\"\n"
                          "20732");
}

}  // namespace

void AddEncounterDemo(test::TGameFolderWriter& game, int32_t meadowId, int32_t houseId) {
  TLcfDataBase& db = game.Database;
  WriteMonsters(db);
  WriteRageAnimation(db);
  WriteTerrains(db);
  WriteBattleSettings(db, houseId);
  GiveBattleCommands(db);
  WriteBattlers(db);

  TLcfMapTreeItem& meadow = *game.MapTree.GetOrCreate(meadowId);
  meadow.MusicSetting = 2;
  SetMusic(meadow.Music, "Meadow");
  meadow.EncounterSteps = kMeadowEncounterSteps;
  meadow.Encounters.Clear();
  for (const int32_t troop : {kWolvesTroop, kHornetsTroop, kWaterTroop}) {
    meadow.Encounters.AddNext()->MonsterGroupId = troop;
  }
  AddGuard(game.Map(meadowId));
  AddInn(game.Map(houseId));
}

}  // namespace kestrel::demo
