#pragma once
// Skills: costs, scope, power and the conditions and attributes they carry.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/IdLists.h"
#include "database/LD_BattleWeapon.h"
#include "database/LD_SystemSound.h"

namespace kestrel {

class TLcfSkillItem : public TCatalogItem {
public:
  explicit TLcfSkillItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // One battler animation entry, ID 1.
  void Initialize() override;
  // Trims the condition and attribute flag lists first (see TrimIdLists).
  void SaveToStream(TStream& stream) const override;

  // Condition and attribute flags: false outside the list.
  bool GetConditionFlag(int32_t id) const;
  bool GetAttribFlag(int32_t id) const;
  // Type 0 or above 3.
  bool IsNormal() const { return Type == 0 || Type > 3; }
  // Cuts the condition and attribute flag lists after their last set flag and to at most the
  // given number of conditions or attributes (negative: no limit). The lists are mutable so that
  // saving, a const operation, can trim them.
  void TrimIdLists(int32_t conditionCount, int32_t attributeCount) const;

  std::string Description;  // 2
  std::string Field3;
  std::string Field4;
  int32_t Field7 = 0;
  uint8_t Type = 0;            // 8: 1 teleport, 2 a further special kind, 3 switch; others normal
  int32_t UsePercentCost = 0;  // 9: non-zero: the SP cost is PercentCost percent of max SP
  int32_t PercentCost = 0;     // 10
  int32_t SpCost = 0;          // 11
  uint8_t Scope = 0;           // 12: below 2 aims at enemies, 2-4 at the party
  int32_t Field13 = 0;
  int32_t Field14 = 0;
  TLcfSound Sound;  // 16
  uint8_t Field18 = 0;
  uint8_t Field19 = 0;
  int32_t Field20 = 0;
  int32_t AttackInfluence = 0;  // 21
  int32_t SpiritInfluence = 0;  // 22
  int32_t Variance = 0;         // 23
  int32_t BasePower = 0;        // 24
  int32_t HitRate = 0;          // 25
  uint8_t AffectHp = 0;         // 31
  uint8_t AffectSp = 0;         // 32
  uint8_t Field33 = 0;
  uint8_t Field34 = 0;
  uint8_t Field35 = 0;
  uint8_t Field36 = 0;
  uint8_t Field37 = 0;
  uint8_t IgnoreDefense = 0;  // 38
  uint8_t Field39 = 0;
  mutable int32_t ConditionFlagCount = 0;       // 41
  mutable std::vector<uint8_t> ConditionFlags;  // 42
  mutable int32_t AttribFlagCount = 0;          // 43
  mutable std::vector<uint8_t> AttribFlags;     // 44
  uint8_t Field45 = 0;
  int32_t Field49 = 0;
  TLcfCBAData BattlerAnimations;  // 50

  // Not stored: the counts that cap the flag lists when the skill is saved.
  const TIdListLimits* IdListLimits = nullptr;
};

class TLcfSkill : public TIdListCatalogOf<TLcfSkillItem> {
public:
  TLcfSkillItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
