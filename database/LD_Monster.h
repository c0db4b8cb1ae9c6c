#pragma once
// Enemies: stats, resistance ranks and the action list the enemy chooses from.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/IdLists.h"

namespace kestrel {

// One entry of an enemy's action list.
class TLcfMonsterActItem : public TCatalogItem {
public:
  explicit TLcfMonsterActItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  uint8_t Kind = 0;  // 1: 1 uses a skill
  uint8_t Field2 = 0;
  int32_t SkillID = 0;  // 3
  int32_t Field4 = 0;
  uint8_t ConditionType = 0;  // 5
  int32_t ConditionLow = 0;   // 6
  int32_t ConditionHigh = 0;  // 7
  int32_t Field8 = 0;
  uint8_t Field9 = 0;
  int32_t Field10 = 0;
  uint8_t Field11 = 0;
  int32_t Field12 = 0;
  int32_t Rating = 0;  // 13: weight of the action in the choice
};

class TLcfMonsterAct : public TCatalogOf<TLcfMonsterActItem> {};

class TLcfMonsterItem : public TCatalogItem {
public:
  static constexpr uint8_t kNeutralConditionRank = 1;
  static constexpr uint8_t kNeutralAttribRank = 2;

  explicit TLcfMonsterItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // One default action, ID 1.
  void Initialize() override;
  // Trims the rank lists first (see TrimIdLists).
  void SaveToStream(TStream& stream) const override;

  // Rank of a condition ID: 1 outside the list. Rank of an attribute ID: 2 outside the list.
  int32_t GetConditionRank(int32_t id) const;
  int32_t GetAttribRank(int32_t id) const;
  // Cuts the condition ranks after their last entry other than 1 and the attribute ranks after
  // their last entry other than 2, to at most the given counts (negative: no limit). The lists are
  // mutable so that saving, a const operation, can trim them.
  void TrimIdLists(int32_t conditionCount, int32_t attributeCount) const;

  std::string Graphic;  // 2: folder "Monster"
  int32_t Field3 = 0;
  int32_t MaxHp = 0;    // 4
  int32_t MaxSp = 0;    // 5
  int32_t Attack = 0;   // 6
  int32_t Defense = 0;  // 7
  int32_t Spirit = 0;   // 8
  int32_t Agility = 0;  // 9
  uint8_t Field10 = 0;
  int32_t Field11 = 0;
  int32_t Field12 = 0;
  int32_t Field13 = 0;
  int32_t Field14 = 0;
  uint8_t Field21 = 0;
  int32_t Field22 = 0;
  uint8_t Field26 = 0;
  uint8_t Field28 = 0;
  mutable int32_t ConditionRankCount = 0;       // 31
  mutable std::vector<uint8_t> ConditionRanks;  // 32
  mutable int32_t AttribRankCount = 0;          // 33
  mutable std::vector<uint8_t> AttribRanks;     // 34
  TLcfMonsterAct Actions;                       // 42

  // Not stored: the counts that cap the rank lists when the enemy is saved.
  const TIdListLimits* IdListLimits = nullptr;
};

class TLcfMonster : public TIdListCatalogOf<TLcfMonsterItem> {
public:
  TLcfMonsterItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
