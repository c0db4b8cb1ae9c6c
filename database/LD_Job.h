#pragma once
// Classes: stat curves, experience table, resistance ranks, battle commands and learned skills.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/IdLists.h"
#include "database/StatCurves.h"

namespace kestrel {

// One skill learned at a level.
class TLcfJobLearningItem : public TCatalogItem {
public:
  explicit TLcfJobLearningItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Level = 0;    // 1
  int32_t SkillID = 0;  // 2
};

class TLcfJobLearning : public TCatalogOf<TLcfJobLearningItem> {};

class TLcfJobItem : public TCatalogItem {
public:
  static constexpr uint8_t kNeutralRank = 2;

  explicit TLcfJobItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;
  // Trims the condition and attribute rank lists first (see TrimIdLists).
  void SaveToStream(TStream& stream) const override;

  int32_t GetParam(int32_t stat, int32_t level) const { return StatCurveValue(StatCurves, stat, level); }
  int32_t ExpForLevel(int32_t level) const { return ExperienceForLevel(ExpBase, ExpIncrease, ExpCorrection, level); }
  int32_t GetBattleCommand(int32_t index) const { return BattleCommandAt(BattleCommands, index); }
  // Rank 0-4 of a condition or attribute ID; 2 outside the list.
  int32_t GetConditionRank(int32_t id) const;
  int32_t GetAttribRank(int32_t id) const;
  // Cuts each rank list after its last entry other than 2 and to at most the given number of
  // conditions or attributes (negative: no limit). The lists are mutable so that saving, a const
  // operation, can trim them.
  void TrimIdLists(int32_t conditionCount, int32_t attributeCount) const;

  std::string Text2;
  uint8_t TwoWeapons = 0;     // 21
  uint8_t LockEquipment = 0;  // 22
  uint8_t AutoBattle = 0;     // 23
  uint8_t StrongDefense = 0;  // 24
  TStatCurves StatCurves{};   // 31
  int32_t ExpBase = 0;        // 41
  int32_t ExpIncrease = 0;    // 42
  int32_t ExpCorrection = 0;  // 43
  int32_t Field62 = 0;
  TLcfJobLearning Skills;                       // 63
  mutable int32_t ConditionRankCount = 0;       // 71
  mutable std::vector<uint8_t> ConditionRanks;  // 72
  mutable int32_t AttribRankCount = 0;          // 73
  mutable std::vector<uint8_t> AttribRanks;     // 74
  TBattleCommands BattleCommands{};             // 80: -1 in the first six

  // Not stored: the counts that cap the rank lists when the class is saved.
  const TIdListLimits* IdListLimits = nullptr;
};

class TLcfJob : public TIdListCatalogOf<TLcfJobItem> {
public:
  TLcfJobItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
