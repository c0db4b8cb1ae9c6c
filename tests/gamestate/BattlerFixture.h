/*
 * Gives battler tests a small world to run in. BattlerWorld holds the fake services, the system
 * state, the scene hooks and the context made from them, and starts with cleared catalogs; a test
 * fills these through the Add methods and then makes a TestBattler on the shared context.
 * TestBattler answers the stat and side questions from plain fields, so a test sets a number
 * directly. EnterBattle switches the same world into battle.
 */
#pragma once
// Battlers on fake services: a system state, scene hooks with a battle scene to plug in, and a
// battler whose side answers are plain fields.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Unit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/FakeScenes.h"

namespace kestrel::test {

class TestBattler : public TLcfgUnitItem {
public:
  // Initialize runs after the member defaults are set, so a getter it calls already answers from
  // this class, such as 100 for MaxHp.
  TestBattler(int32_t id, TBattlerContext& context) : TLcfgUnitItem(id, context) { Initialize(); }

  std::string GetName() const override { return "Tester"; }
  int32_t GetMaxHp() const override { return MaxHp; }
  int32_t GetMaxSp() const override { return MaxSp; }
  int32_t GetBaseAttack() const override { return BaseAttack; }
  int32_t GetBaseDefense() const override { return BaseDefense; }
  int32_t GetBaseSpirit() const override { return BaseSpirit; }
  int32_t GetBaseAgility() const override { return BaseAgility; }
  int32_t GetActionAgility() const override { return BaseAgility; }
  // An id without an entry in Ranks has rank 2, for which AddAttribute's default rate is 100.
  int32_t GetAttributeRank(int32_t id) const override {
    const auto it = Ranks.find(id);
    return it == Ranks.end() ? 2 : it->second;
  }
  int32_t GetConditionRank(int32_t) const override { return 2; }
  bool HasWeaponAttribute(int32_t id) const override { return Weapon.count(id) != 0; }
  double GetCriticalChance() const override { return 0; }
  int32_t GetHitRate() const override { return 90; }
  bool HasHalfSpCost() const override { return HalfCost; }
  bool IsSameKind(const TLcfgUnitItem& other) const override { return other.IsHero() == Hero; }
  bool IsHero() const override { return Hero; }
  bool IsMonster() const override { return !Hero; }
  void ChooseAction() override { ++Choices; }
  bool HeldByArmor(int32_t id) const override { return Armor.count(id) != 0; }
  void UpdateIdlePose() override { ++IdlePoses; }

  int32_t MaxHp = 100;
  int32_t MaxSp = 50;
  int32_t BaseAttack = 100;
  int32_t BaseDefense = 100;
  int32_t BaseSpirit = 100;
  int32_t BaseAgility = 100;
  std::map<int32_t, int32_t> Ranks;
  std::set<int32_t> Weapon;
  std::set<int32_t> Armor;
  bool Hero = false;
  bool HalfCost = false;
  int32_t Choices = 0;
  int32_t IdlePoses = 0;
};

// Empty condition, attribute and skill catalogs to fill.
class BattlerWorld {
public:
  BattlerWorld() {
    db.LcfStatus.Clear();
    db.LcfAttrib.Clear();
    db.LcfSkill.Clear();
    // A system picture whose text colour c is palette index 10 + c, without a shadow.
    TLumenSheet& sheet = system.SystemGraphic->SystemSheet;
    sheet.SetSize(160, 80);
    for (int32_t c = 0; c < 20; ++c) {
      // Ten colours fill a row of 16 pixel squares. Colour 13 lands at x 48, y 64 and is filled
      // with palette index 23; colours 10 to 19 end at y 80, the sheet's lower edge.
      const int32_t x = 16 * (c % 10);
      const int32_t y = 48 + 16 * (c / 10);
      sheet.FillRect(Rect(x, y, x + 16, y + 16), static_cast<uint8_t>(10 + c));
      sheet.SetPaletteEntry(10 + c, static_cast<uint8_t>(100 + 5 * c), 200, static_cast<uint8_t>(255 - 5 * c));
    }
    sheet.UpdatePalette();
  }

  TLcfStatusItem& AddCondition(int32_t priority, uint8_t restriction = 0) {
    TLcfStatusItem& c = *db.LcfStatus.AddNext();
    c.Priority = priority;
    c.Restriction = restriction;
    return c;
  }
  // Rates of ranks 0..4.
  TLcfAttribItem& AddAttribute(uint8_t type, std::array<int32_t, 5> rates = {300, 200, 100, 50, 0}) {
    TLcfAttribItem& a = *db.LcfAttrib.AddNext();
    a.Type = type;
    a.Rate0 = rates[0];
    a.Rate1 = rates[1];
    a.Rate2 = rates[2];
    a.Rate3 = rates[3];
    a.Rate4 = rates[4];
    return a;
  }
  TLcfSkillItem& AddSkill() { return *db.LcfSkill.AddNext(); }
  std::unique_ptr<TestBattler> Battler(int32_t id = 1) { return std::make_unique<TestBattler>(id, context); }
  void EnterBattle(int32_t condition = 0) {
    system.SceneState = ssBattle;
    battle.Condition = condition;
    hooks.BattleScene = &battle;
  }

  // Members are initialised in the order they are declared: db refers into fake, system takes its
  // services, and context takes services, system and hooks. Keep each below what it is built from.
  TFakeGameServices fake;
  TLcfDataBase& db = fake.DataBase;
  TLcfgSystem system{fake.Services};
  FakeBattleScene battle;
  TSceneHooks hooks;
  TBattlerContext context{fake.Services, system, hooks};
};

// Flags entry k - 1 of a per-id byte list.
inline void SetFlag(std::vector<uint8_t>& list, int32_t& count, int32_t id, uint8_t value = 1) {
  // Ids start at 1. Flagging id 3 in an empty list gives 0, 0, 1 and a count of 3: count is the
  // list's length, not the number of flags set.
  if (static_cast<int32_t>(list.size()) < id) list.resize(static_cast<size_t>(id), 0);
  list[static_cast<size_t>(id - 1)] = value;
  count = static_cast<int32_t>(list.size());
}

}  // namespace kestrel::test
