#pragma once
// Heroes: sprites, stat curves, experience table, initial equipment, resistance ranks, battle
// commands and learned skills.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/IdLists.h"
#include "database/StatCurves.h"

namespace kestrel {

// One skill learned at a level.
class TLcfPlayerLearningItem : public TCatalogItem {
public:
  explicit TLcfPlayerLearningItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Level = 0;    // 1
  int32_t SkillID = 0;  // 2
};

class TLcfPlayerLearning : public TCatalogOf<TLcfPlayerLearningItem> {};

class TLcfPlayerItem : public TCatalogItem {
public:
  static constexpr uint8_t kNeutralRank = 2;
  static constexpr int32_t kEquipSlots = 5;  // weapon, shield, armour, helmet, accessory

  explicit TLcfPlayerItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;
  // Trims the condition and attribute rank lists first (see TrimIdLists).
  void SaveToStream(TStream& stream) const override;

  int32_t GetParam(int32_t stat, int32_t level) const { return StatCurveValue(StatCurves, stat, level); }
  int32_t ExpForLevel(int32_t level) const { return ExperienceForLevel(ExpBase, ExpIncrease, ExpCorrection, level); }
  int32_t GetBattleCommand(int32_t index) const { return BattleCommandAt(BattleCommands, index); }
  // Item ID of an equipment slot 0-4; 0 outside. Setting outside 0-4 is ignored.
  int32_t GetInitialEquip(int32_t slot) const;
  void SetInitialEquip(int32_t slot, int32_t id);
  // Rank 0-4 of a condition or attribute ID; 2 outside the list.
  int32_t GetConditionRank(int32_t id) const;
  int32_t GetAttribRank(int32_t id) const;
  // Cuts each rank list after its last entry other than 2 and to at most the given number of
  // conditions or attributes (negative: no limit). The lists are mutable so that saving, a const
  // operation, can trim them.
  void TrimIdLists(int32_t conditionCount, int32_t attributeCount) const;

  std::string Title;                                     // 2
  std::string SpriteName;                                // 3: character sheet
  int32_t SpriteIndex = 0;                               // 4
  uint8_t Transparent = 0;                               // 5
  int32_t InitialLevel = 0;                              // 7
  int32_t MaxLevel = 0;                                  // 8
  uint8_t CriticalEnabled = 0;                           // 9
  int32_t CriticalChance = 0;                            // 10
  std::string FaceName;                                  // 15
  int32_t FaceIndex = 0;                                 // 16
  uint8_t TwoWeapons = 0;                                // 21
  uint8_t LockEquipment = 0;                             // 22
  uint8_t AutoBattle = 0;                                // 23
  uint8_t StrongDefense = 0;                             // 24
  TStatCurves StatCurves{};                              // 31
  int32_t ExpBase = 0;                                   // 41
  int32_t ExpIncrease = 0;                               // 42
  int32_t ExpCorrection = 0;                             // 43
  std::array<uint16_t, kEquipSlots> InitialEquipment{};  // 51
  int32_t Field56 = 0;
  int32_t ClassID = 0;  // 57: 0 none
  int32_t Field58 = 0;
  int32_t Field59 = 0;
  int32_t Field60 = 0;
  int32_t Field62 = 0;
  TLcfPlayerLearning Skills;  // 63
  int32_t Field64 = 0;
  uint8_t Field66 = 0;
  std::string Text67;
  mutable int32_t ConditionRankCount = 0;       // 71
  mutable std::vector<uint8_t> ConditionRanks;  // 72
  mutable int32_t AttribRankCount = 0;          // 73
  mutable std::vector<uint8_t> AttribRanks;     // 74
  TBattleCommands BattleCommands{};             // 80: -1 in all seven

  // Not stored: the counts that cap the rank lists when the hero is saved.
  const TIdListLimits* IdListLimits = nullptr;
};

class TLcfPlayer : public TIdListCatalogOf<TLcfPlayerItem> {
public:
  TLcfPlayerItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
