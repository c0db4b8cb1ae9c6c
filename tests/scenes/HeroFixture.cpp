/*
 * Builds the database and save data that hero tests share: the constructor fills the catalogs, a
 * test may add to them, and Start then makes the save data over the result. The party and heroes
 * can be used only after Start.
 */
#include "tests/scenes/HeroFixture.h"

#include <initializer_list>

namespace kestrel::test {

HeroFixture::HeroFixture() {
  // Emptied first, so that the items added below get the ids 1 to 6 that ItemId names.
  for (TCatalog *catalog : std::initializer_list<TCatalog *>{
           &db.LcfPlayer, &db.LcfItem, &db.LcfJob})
    catalog->Clear();
  Item("Sword", 1).AttackBonus = 10;
  TLcfItemItem &axe = Item("Axe", 1);
  axe.AttackBonus = 25;
  axe.AgilityBonus = -3;
  axe.TwoHanded = 1;
  Item("Shield", 2).DefenseBonus = 5;
  Item("Mail", 3).DefenseBonus = 7;
  Item("Cap", 4).Field13 = 2;
  TLcfItemItem &ring = Item("Ring", 5);
  ring.Field13 = 4;
  ring.Field29 = 1;
  Hero("Wren").InitialEquipment = {kSword, kShield, kMail, 0, kRing};
  TLcfPlayerItem &tam = Hero("Tam");
  tam.TwoWeapons = 1;
  tam.InitialEquipment = {kSword, kSword, 0, kCap, 0};
  Hero("Ivy");
  Hero("Oak");
}

TLcfItemItem &HeroFixture::Item(const std::string &name, uint8_t type) {
  TLcfItemItem &item = *db.LcfItem.AddNext();
  item.Name = name;
  item.Type = type;
  return item;
}

TLcfPlayerItem &HeroFixture::Hero(const std::string &name) {
  TLcfPlayerItem &hero = *db.LcfPlayer.AddNext();
  hero.Name = name;
  InitStatCurves(hero.StatCurves);
  for (int32_t level = 1; level <= kMaxLevel; ++level) {
    // Level 1 is at index 0 of its stat's run: attack at level 3 is at 2 * kMaxLevel + 2.
    const size_t at = static_cast<size_t>(level - 1);
    hero.StatCurves[0 * kMaxLevel + at] = 100;
    hero.StatCurves[1 * kMaxLevel + at] = 30;
    hero.StatCurves[2 * kMaxLevel + at] = kAttack;
    hero.StatCurves[3 * kMaxLevel + at] = kDefense;
    hero.StatCurves[4 * kMaxLevel + at] = kSpirit;
    hero.StatCurves[5 * kMaxLevel + at] = kAgility;
  }
  return hero;
}

void HeroFixture::Start() {
  save = std::make_unique<TLcfgSaveData>(fake.Services, &links);
  // Until this is set, FindHero returns null.
  links.Save = save.get();
  Party().Initialize();
}

} // namespace kestrel::test
