#pragma once
// Items: equipment, consumables, skill and switch items, with who may use them.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/IdLists.h"
#include "database/LD_BattleWeapon.h"

namespace kestrel {

class TLcfItemItem : public TCatalogItem {
public:
  explicit TLcfItemItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // One battler animation entry, ID 1.
  void Initialize() override;
  // Trims the condition and attribute flag lists first (see TrimIdLists).
  void SaveToStream(TStream& stream) const override;

  // May the hero or class use or equip it: true outside the list.
  bool IsUsableByHero(int32_t heroID) const;
  bool IsUsableByJob(int32_t classID) const;
  // Condition and attribute flags: false outside the list.
  bool GetConditionFlag(int32_t id) const;
  bool GetAttribFlag(int32_t id) const;
  // Type 1-5 is equipment slot 0-4; -1 for any other type.
  int32_t GetEquipSlot() const;
  bool IsWeapon() const { return Type == 1; }
  bool IsArmor() const { return Type >= 2 && Type <= 5; }
  bool IsTwoHanded() const { return IsWeapon() && TwoHanded == 1; }
  // Cuts the condition and attribute flag lists after their last set flag and to at most the
  // given number of conditions or attributes (negative: no limit). The lists are mutable so that
  // saving, a const operation, can trim them.
  void TrimIdLists(int32_t conditionCount, int32_t attributeCount) const;

  std::string Description;  // 2
  // 3: 1 weapon, 2 shield, 3 armour, 4 helmet, 5 accessory, 6-8 usable from the menu, 9 invokes
  // SkillID, 10 a switch item; others plain items.
  uint8_t Type = 0;
  int32_t Price = 0;         // 5
  int32_t Uses = 0;          // 6: 0 never used up
  int32_t AttackBonus = 0;   // 11
  int32_t DefenseBonus = 0;  // 12
  int32_t Field13 = 0;
  int32_t AgilityBonus = 0;  // 14
  uint8_t TwoHanded = 0;     // 15
  int32_t Field16 = 0;
  int32_t Field17 = 0;
  int32_t CriticalBonus = 0;  // 18
  int32_t Field20 = 0;
  uint8_t Field21 = 0;
  uint8_t Field22 = 0;
  uint8_t Field23 = 0;
  uint8_t Field24 = 0;
  uint8_t Field25 = 0;
  uint8_t Field26 = 0;
  uint8_t Field27 = 0;
  uint8_t Field28 = 0;
  uint8_t Field29 = 0;
  uint8_t Field31 = 0;
  int32_t Field32 = 0;
  int32_t Field33 = 0;
  int32_t Field34 = 0;
  int32_t Field35 = 0;
  uint8_t Field37 = 0;
  uint8_t Field38 = 0;
  int32_t Field41 = 0;
  int32_t Field42 = 0;
  int32_t Field43 = 0;
  int32_t Field44 = 0;
  int32_t Field45 = 0;
  int32_t Field46 = 0;
  uint8_t Field51 = 0;
  int32_t SkillID = 0;  // 53
  int32_t Field55 = 0;
  uint8_t Field57 = 0;  // type 10: usable on the map when set
  uint8_t Field58 = 0;
  int32_t HeroFlagCount = 0;                    // 61
  std::vector<uint8_t> HeroFlags;               // 62
  mutable int32_t ConditionFlagCount = 0;       // 63
  mutable std::vector<uint8_t> ConditionFlags;  // 64
  mutable int32_t AttribFlagCount = 0;          // 65
  mutable std::vector<uint8_t> AttribFlags;     // 66
  int32_t Field67 = 0;
  int32_t Field68 = 0;
  int32_t Field69 = 0;
  TLcfCBAData BattlerAnimations;    // 70
  uint8_t InvokesSkill = 0;         // 71
  int32_t ClassFlagCount = 0;       // 72
  std::vector<uint8_t> ClassFlags;  // 73
  int32_t Field75 = 0;
  int32_t Field76 = 0;

  // Not stored: the counts that cap the flag lists when the item is saved.
  const TIdListLimits* IdListLimits = nullptr;
};

class TLcfItem : public TIdListCatalogOf<TLcfItemItem> {
public:
  TLcfItemItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
