/*
 * Fills a small database by hand and drives the menu scene over it one frame at a time. The
 * constructor adds the records; a test then makes a party, opens the scene, sends keys and reads
 * back the sounds played or the member order. Keys can only be sent once the scene is open, and
 * the ids that tests use rest on the order in which records are added here.
 */
#include "tests/scenes/MenuFixture.h"

#include <initializer_list>

namespace kestrel::test {

MenuTest::MenuTest() {
  TLcfDataBase& db = DataBase();
  // Emptied first so that the entries added below are numbered from 1 in the order of the calls,
  // as the header's enums expect: Potion is 1, Dust 17. A new record belongs at the end of its
  // list, with its enum entry, or the later ids shift.
  for (TCatalog* catalog : std::initializer_list<TCatalog*>{&db.LcfPlayer, &db.LcfItem, &db.LcfSkill, &db.LcfStatus,
                                                             &db.LcfAnimation, &db.LcfJob}) {
    catalog->Clear();
  }
  // Has to stay the first status, since Revive's single condition flag stands for the first
  // position.
  TLcfStatusItem& dead = *db.LcfStatus.AddNext();
  dead.Name = "Dead";
  dead.Field2 = 1;
  dead.Priority = 100;
  TLcfStatusItem& stone = *db.LcfStatus.AddNext();
  stone.Name = "Stone";
  stone.Field2 = 1;
  stone.Priority = 50;
  stone.Restriction = 1;
  TLcfStatusItem& poison = *db.LcfStatus.AddNext();
  poison.Name = "Poison";
  poison.Field2 = 1;
  poison.Priority = 10;

  TLcfAnimationItem& chime = *db.LcfAnimation.AddNext();
  chime.Timings.AddNext()->Sound.Name = "(OFF)";
  chime.Timings.AddNext()->Sound.Name = "Chime";

  for (const char* name : {"Wren", "Tam", "Ivy", "Oak"}) {
    TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
    hero.Name = name;
    InitStatCurves(hero.StatCurves);
    const int32_t values[] = {kMaxHp, kMaxSp, 20, 15, 10, 12};
    for (int32_t stat = 0; stat < 6; ++stat) {
      for (int32_t level = 1; level <= kMaxLevel; ++level) {
        // Levels count from 1 and slots from 0, hence the - 1. Attack (stat 2) at level 1 lands in
        // slot 2 * kMaxLevel, and the same 20 fills its curve up to slot 3 * kMaxLevel - 1.
        hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = static_cast<uint16_t>(values[stat]);
      }
    }
  }
  db.LcfPlayer.Find(kTam)->TwoWeapons = 1;

  TLcfSkillItem& heal = Skill("Heal", 0, 3, 5);
  heal.AffectHp = 1;
  heal.BasePower = 40;
  TLcfSkillItem& all = Skill("HealAll", 0, 4, 10);
  all.AffectHp = 1;
  all.BasePower = 30;
  Skill("Teleport", 1, 3, 3);
  Skill("Escape", 2, 0, 4);
  Skill("Switch", 3, 0, 2).Field13 = 4;
  TLcfSkillItem& self = Skill("Self", 0, 2, 1);
  self.AffectHp = 1;
  self.BasePower = 25;
  TLcfSkillItem& pricey = Skill("Pricey", 0, 3, 0);
  pricey.AffectHp = 1;
  pricey.BasePower = 10;
  pricey.UsePercentCost = 1;
  pricey.PercentCost = 50;
  // The cost is odd, so halving it does not come out even (7 / 2 = 3.5) and the rounding shows.
  TLcfSkillItem& odd = Skill("HalfOdd", 0, 3, 7);
  odd.AffectSp = 1;
  odd.BasePower = 5;

  Item("Potion", 6).Field33 = 50;
  TLcfItemItem& elixir = Item("Elixir", 6);
  elixir.Field31 = 1;
  elixir.Field32 = 100;
  TLcfItemItem& revive = Item("Revive", 6);
  revive.Field38 = 1;
  revive.Field32 = 50;
  revive.ConditionFlagCount = 1;
  revive.ConditionFlags = {1};
  Item("Book", 7).SkillID = kHeal;
  TLcfItemItem& seed = Item("Seed", 8);
  seed.Field41 = 10;
  seed.Field43 = 3;
  Item("Scroll", 9).SkillID = kTeleport;
  Item("Lever", 10).Field55 = 3;
  Item("Sword", 1).AttackBonus = 10;
  TLcfItemItem& axe = Item("Axe", 1);
  axe.AttackBonus = 25;
  axe.AgilityBonus = -3;
  axe.TwoHanded = 1;
  Item("Shield", 2).DefenseBonus = 5;
  TLcfItemItem& ring = Item("Ring", 5);
  ring.Field13 = 4;
  ring.Field29 = 1;
  Item("Wand", 9).SkillID = kSelf;
  Item("Fan", 9).SkillID = kHealAll;
  Item("Tonic", 6).Field35 = 50;
  Item("Charm", 5).Field27 = 1;
  // Only eight skills are added above, so id 99 finds none.
  Item("LostBook", 7).SkillID = 99;
  TLcfItemItem& dust = Item("Dust", 0);
  dust.InvokesSkill = 1;
  dust.SkillID = kTeleport;

  TLcfSystem& system = db.LcfSystem;
  system.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
  // Kept equal to the length of the list above.
  system.MenuCommandCount = 8;
  system.ItemUseSound.Name = "Gulp";
  TLcfVocabulary& terms = db.LcfVocabulary;
  terms.Term92 = "Held";
  terms.Term106 = "Items";
  terms.Term107 = "Skills";
  terms.Term108 = "Equip";
  terms.Term110 = "Save";
  terms.Term112 = "Quit";
  terms.Term118 = "Status";
  terms.Term119 = "Row";
  terms.Term120 = "Order";
  terms.Term121 = "Wait";
  terms.Term122 = "Active";
  terms.Term128 = "L";
  terms.Term129 = "H";
  terms.Term130 = "S";
  terms.Term131 = "Cost";
  terms.Term132 = "Atk";
  terms.Term133 = "Def";
  terms.Term134 = "Spi";
  terms.Term135 = "Agi";
  terms.Term136 = "Weapon";
  terms.Term137 = "Shield";
  terms.Term138 = "Armor";
  terms.Term139 = "Helm";
  terms.Term140 = "Other";
  terms.Term151 = "Quit?";
  terms.Term152 = "Yes";
  terms.Term153 = "No";
}

TLcfItemItem& MenuTest::Item(const std::string& name, uint8_t type) {
  TLcfItemItem& item = *DataBase().LcfItem.AddNext();
  item.Name = name;
  item.Type = type;
  item.Uses = 1;
  item.Field57 = 1;
  return item;
}

TLcfSkillItem& MenuTest::Skill(const std::string& name, uint8_t type, uint8_t scope, int32_t cost) {
  TLcfSkillItem& skill = *DataBase().LcfSkill.AddNext();
  skill.Name = name;
  skill.Type = type;
  skill.Scope = scope;
  skill.SpCost = cost;
  skill.SpiritInfluence = 0;
  skill.Variance = 0;
  skill.Field14 = 1;
  skill.Sound.Name = "Zap";
  return skill;
}

// Empties whatever party the new save starts with, taking the first member until none is left,
// then adds the given ids in order. An empty list leaves no members.
void MenuTest::MakeParty(const std::vector<int32_t>& members) {
  MakeSave(ssMenu);
  while (Party().MemberCount > 0) Party().RemoveMember(Party().GetMemberId(0));
  for (const int32_t id : members) Party().AddMember(id);
}

void MenuTest::Open() {
  menu_ = std::make_unique<TLcfMenuScene>(Scene());
  Frame(*menu_);
  // Drops what the first frame logged, so Played reports only what later keys cause.
  calls_.clear();
}

void MenuTest::Press(uint32_t keys, int times) {
  for (int i = 0; i < times; ++i) Frame(*menu_, keys);
}

// Matches by substring and keeps the order of the calls; calls holding none of these names are
// left out. The log is emptied, so a second look with no frame between returns nothing.
std::vector<std::string> MenuTest::Played() {
  std::vector<std::string> names;
  for (const std::string& call : calls_) {
    for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer", "Gulp", "Zap", "Chime"}) {
      if (call.find(name) != std::string::npos) names.emplace_back(name);
    }
  }
  calls_.clear();
  return names;
}

void MenuTest::Script(const std::vector<uint32_t>& keys) {
  for (const uint32_t key : keys) Frame(*menu_, key);
}

std::vector<int32_t> MenuTest::Members() {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < Party().MemberCount; ++i) ids.push_back(Party().GetMemberId(i));
  return ids;
}

}  // namespace kestrel::test
