/*
 * Fills a database with what a test battle needs: words, commands, skills, items, heroes, monsters
 * and troops. The records refer to each other by ID, so the numbers in the hero table, the command
 * slots, the troop members and the page script must match the IDs created here. Most lists are
 * cleared before they are filled, so that older entries do not mix with the demo's.
 */
#include "demo/DemoBattle.h"

#include <string>

#include "database/StatCurves.h"
#include "tests/support/ScriptText.h"

namespace kestrel::demo {

namespace {

// Fills the curves of all 99 levels from the level 1 values, adding a tenth of the base for each
// level gained. The order of base must be the stat order of the curves. Multiplying before
// dividing keeps small stats growing: a base of 8 gives 8 + 16 / 10 = 9 at level 3, where 8 / 10
// first would add nothing. A base of 0 stays 0 at every level.
void Stats(TLcfPlayerItem& hero, int32_t hp, int32_t sp, int32_t attack, int32_t defense, int32_t spirit,
           int32_t agility) {
  const int32_t base[6] = {hp, sp, attack, defense, spirit, agility};
  for (int32_t level = 1; level <= kMaxLevel; ++level) {
    for (int32_t stat = 0; stat < 6; ++stat) {
      // A little more with every level.
      hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = base[stat] + base[stat] * (level - 1) / 10;
    }
  }
}

// The name is also the picture name, so renaming a monster needs a picture of the new name.
// Defense, spirit and SP are the same for all the monsters here; the item is returned so that the
// caller can add more to it.
TLcfMonsterItem& Monster(TLcfDataBase& db, int32_t id, const char* name, int32_t hp, int32_t attack,
                         int32_t agility, int32_t exp, int32_t gold) {
  TLcfMonsterItem& m = *db.LcfMonster.GetOrCreate(id);
  m.Name = name;
  m.Graphic = name;
  m.MaxHp = hp;
  m.MaxSp = 20;
  m.Attack = attack;
  m.Defense = 8;
  m.Spirit = 10;
  m.Agility = agility;
  m.Field11 = exp;
  m.Field12 = gold;
  return m;
}

}  // namespace

void AddDemoBattle(TLcfDataBase& db) {
  TLcfVocabulary& terms = db.LcfVocabulary;
  terms.Term2 = "You strike first!";
  terms.Term4 = "No way out!";
  terms.Term5 = "Victory!";
  terms.Term6 = "The party has fallen...";
  terms.Term7 = "EXP gained.";
  terms.Term8 = "Found";
  terms.Term9 = ".";
  terms.Term10 = " found!";
  terms.Term38 = "Monsters appear!";
  terms.Term39 = "Miss";
  terms.Term95 = "G";
  terms.Term101 = "Fight";
  terms.Term102 = "Auto";
  terms.Term103 = "Escape";
  terms.Term119 = "Row";
  terms.Term129 = "HP";
  terms.Term130 = "SP";

  // The two arrays run in parallel, and the command ID is the index plus 1: Skill is command 2
  // with type 1, Defend is command 3 with type 3. Heroes refer to the ID, not to the type.
  const char* commands[] = {"Attack", "Skill", "Defend", "Item", "Escape"};
  const int32_t types[] = {0, 1, 3, 4, 5};
  for (int32_t i = 0; i < 5; ++i) {
    TLcfBattleCMDItem& command = *db.LcfBattle.Commands.GetOrCreate(i + 1);
    command.Name = commands[i];
    command.Type = types[i];
  }

  // Skills 20 and 21 are the ones the casters learn below; none of the four heroes learns 22.
  TLcfSkillItem& spark = *db.LcfSkill.GetOrCreate(20);
  spark.Name = "Spark";
  spark.SpCost = 4;
  spark.Scope = 0;
  spark.HitRate = 95;
  spark.BasePower = 30;
  spark.SpiritInfluence = 3;
  spark.AffectHp = 1;
  TLcfSkillItem& mend = *db.LcfSkill.GetOrCreate(21);
  mend.Name = "Mend";
  mend.SpCost = 5;
  mend.Scope = 3;
  mend.HitRate = 100;
  mend.BasePower = 40;
  mend.AffectHp = 1;
  TLcfSkillItem& bell = *db.LcfSkill.GetOrCreate(22);
  bell.Name = "Bell";
  bell.Type = 3;
  bell.Field13 = 20;

  // The slime reads this item's ID further down, after other items have been created, so the
  // reference must stay valid until then.
  TLcfItemItem& herb = *db.LcfItem.GetOrCreate(30);
  herb.Name = "Herb";
  herb.Type = 6;
  herb.Price = 10;
  herb.Field33 = 60;
  TLcfItemItem& sword = *db.LcfItem.GetOrCreate(31);
  sword.Name = "Sword";
  sword.Type = 1;
  sword.Price = 100;
  sword.AttackBonus = 12;
  sword.Field17 = 95;
  TLcfItemItem& staff = *db.LcfItem.GetOrCreate(32);
  staff.Name = "Staff";
  staff.Type = 1;
  staff.Price = 60;
  staff.AttackBonus = 6;
  staff.Field17 = 90;
  TLcfItemItem& vest = *db.LcfItem.GetOrCreate(33);
  vest.Name = "Vest";
  vest.Type = 3;
  vest.Price = 50;
  vest.DefenseBonus = 6;

  // Weapon is an item ID, 31 for the sword or 32 for the staff. Caster picks Skill instead of
  // Defend as the second command and gives the hero the two skills.
  struct Hero {
    int32_t id;
    const char* name;
    int32_t hp, sp, attack, defense, spirit, agility;
    int32_t weapon;
    bool caster;
  } heroes[] = {
      {5, "Ash", 120, 10, 24, 12, 8, 22, 31, false},
      {6, "Bree", 90, 40, 12, 8, 20, 26, 32, true},
      {7, "Cole", 140, 0, 28, 16, 4, 16, 31, false},
      {8, "Dara", 100, 30, 16, 10, 16, 30, 32, true},
  };
  // Emptied first so that the test party holds exactly the four heroes added below.
  db.LcfSystem.TestParty.Clear();
  for (const Hero& h : heroes) {
    TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(h.id);
    hero.Name = h.name;
    hero.SpriteName = "Wren";
    hero.FaceName = "Wren";
    hero.InitialLevel = 1;
    hero.MaxLevel = 50;
    hero.ExpBase = 15;
    hero.ExpIncrease = 15;
    Stats(hero, h.hp, h.sp, h.attack, h.defense, h.spirit, h.agility);
    // Command IDs by slot, with -1 for the empty ones: a caster gets Attack, Skill, Item, Escape,
    // the others Attack, Defend, Item, Escape.
    hero.BattleCommands = {1, h.caster ? 2 : 3, 4, 5, -1, -1, -1};
    if (h.caster) {
      hero.Skills.Clear();
      for (int32_t skill : {20, 21}) {
        TLcfPlayerLearningItem& learned = *hero.Skills.AddNext();
        learned.Level = 1;
        learned.SkillID = skill;
      }
    }
    // The testers fight at level 3, not at the initial level 1, so Ash has 120 + 240 / 10 = 144 HP
    // from his curve.
    TLcfTestPlayerItem& tester = *db.LcfSystem.TestParty.AddNext();
    tester.HeroID = h.id;
    tester.Level = 3;
    tester.WeaponID = static_cast<uint16_t>(h.weapon);
    tester.ArmourID = static_cast<uint16_t>(vest.ID);
  }
  db.LcfSystem.TestBackdrop = "Field";

  TLcfMonsterItem& slime = Monster(db, 1, "Slime", 40, 22, 14, 6, 4);
  slime.Field13 = herb.ID;
  slime.Field14 = 30;
  Monster(db, 2, "Bat", 30, 26, 30, 8, 6);
  TLcfMonsterItem& ogre = Monster(db, 3, "Ogre", 120, 40, 10, 30, 25);
  TLcfMonsterActItem& smash = *ogre.Actions.AddNext();
  smash.Kind = 0;
  smash.Field2 = 1;  // double attack
  smash.Rating = 3;

  TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
  troop.Name = "Slimes and a bat";
  troop.Members.Clear();
  // Each row is monster ID, X, Y: two slimes and a bat. The IDs must be those given to Monster
  // above.
  const int32_t members[][3] = {{1, 70, 110}, {1, 110, 140}, {2, 90, 80}};
  for (const auto& m : members) {
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = m[0];
    member.X = m[1];
    member.Y = m[2];
  }
  troop.Pages.Clear();
  TLcfBattleEventPageItem& start = *troop.Pages.AddNext();
  start.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
  // Turns on the switches from 20 to 20, that is, just the one named at the end of this function;
  // change both numbers together with that ID.
  test::SetScript(start, "ControlSwitches 0 20 20 0\n");
  TLcfMonGroupItem& ogres = *db.LcfMonGroup.GetOrCreate(2);
  ogres.Name = "Ogre";
  ogres.Members.Clear();
  TLcfMonGroupMonsterItem& big = *ogres.Members.AddNext();
  big.MonsterID = 3;
  big.X = 90;
  big.Y = 120;
  db.LcfSwitch.GetOrCreate(20)->Name = "Battle begun";
}

}  // namespace kestrel::demo
