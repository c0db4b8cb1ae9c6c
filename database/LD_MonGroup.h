#pragma once
// Troops: the enemies of a battle with their places, where they appear, and their battle events.
#include <cstdint>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_EventPageBase.h"

namespace kestrel {

// When a battle event page starts; the battle interpreter evaluates it.
class TLcfBattleEventTrigger : public TCatalogBaseItem {
public:
  enum : uint16_t {
    kSwitchA = 1 << 0,
    kSwitchB = 1 << 1,
    kVariable = 1 << 2,
    kTurn = 1 << 3,
    kExhaustion = 1 << 4,
    kEnemyValue = 1 << 5,
    kHeroValue = 1 << 6,
    kEnemyTurn = 1 << 7,
    kHeroTurn = 1 << 8,
    kHeroCommand = 1 << 9,
  };

  TLcfBattleEventTrigger() { Initialize(); }
  const TCatalogFields& Fields() const override;

  uint16_t Flags = 0;             // 1: two bytes, low byte first
  int32_t SwitchA = 0;            // 2
  int32_t SwitchB = 0;            // 3
  int32_t VariableID = 0;         // 4
  int32_t VariableValue = 0;      // 5: holds when the variable is at least this
  int32_t TurnStart = 0;          // 6
  int32_t TurnInterval = 0;       // 7
  int32_t ExhaustionLow = 0;      // 8
  int32_t ExhaustionHigh = 0;     // 9
  int32_t EnemyIndex = 0;         // 10
  int32_t EnemyRangeLow = 0;      // 11
  int32_t EnemyRangeHigh = 0;     // 12
  int32_t HeroID = 0;             // 13
  int32_t HeroRangeLow = 0;       // 14
  int32_t HeroRangeHigh = 0;      // 15
  int32_t EnemyTurnIndex = 0;     // 16
  int32_t EnemyTurnStart = 0;     // 17
  int32_t EnemyTurnInterval = 0;  // 18
  int32_t TurnHeroID = 0;         // 19
  int32_t HeroTurnStart = 0;      // 20
  int32_t HeroTurnInterval = 0;   // 21
  int32_t CommandHeroID = 0;      // 22
  int32_t CommandID = 0;          // 23
};

class TLcfBattleEventPageItem : public TLcfBaseEventPageItem {
public:
  explicit TLcfBattleEventPageItem(int32_t id = 0) : TLcfBaseEventPageItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  TLcfBattleEventTrigger Trigger;  // 2
};

class TLcfBattleEventPage : public TCatalogOf<TLcfBattleEventPageItem> {};

// One enemy of a troop, at X, Y on the battle screen; a hidden one appears only when an event
// shows it.
class TLcfMonGroupMonsterItem : public TCatalogItem {
public:
  explicit TLcfMonGroupMonsterItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t MonsterID = 0;  // 1
  int32_t X = 0;          // 2
  int32_t Y = 0;          // 3
  uint8_t Hidden = 0;     // 4
};

class TLcfMonGroupMonster : public TCatalogOf<TLcfMonGroupMonsterItem> {};

class TLcfMonGroupItem : public TCatalogItem {
public:
  explicit TLcfMonGroupItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // One empty page, ID 1.
  void Initialize() override;

  // May the troop appear on this terrain: true outside the list.
  bool GetTerrainFlag(int32_t terrainID) const;

  TLcfMonGroupMonster Members;  // 2
  int32_t Field3 = 0;
  int32_t TerrainFlagCount = 0;       // 4
  std::vector<uint8_t> TerrainFlags;  // 5
  uint8_t Field6 = 0;
  TLcfBattleEventPage Pages;  // 11
};

class TLcfMonGroup : public TCatalogOf<TLcfMonGroupItem> {
public:
  TLcfMonGroupItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
