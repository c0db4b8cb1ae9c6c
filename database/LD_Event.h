#pragma once
// Map events: each event has a position and pages; each page has start conditions, a look, a
// movement and a script.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/LD_EventPageBase.h"
#include "database/LD_MoveRoute.h"

namespace kestrel {

// Start conditions of a map event page.
class TLcfEventCondition : public TCatalogBaseItem {
public:
  // Flags bits: which conditions apply.
  static constexpr uint8_t kSwitchA = 1, kSwitchB = 2, kVariable = 4, kItem = 8, kHero = 16, kTimer = 32,
                           kTimer2 = 64;

  TLcfEventCondition() { Initialize(); }
  const TCatalogFields& Fields() const override;

  uint8_t Flags = 0;              // 1
  int32_t SwitchA = 0;            // 2
  int32_t SwitchB = 0;            // 3
  int32_t VariableID = 0;         // 4
  int32_t VariableValue = 0;      // 5
  int32_t ItemID = 0;             // 6
  int32_t HeroID = 0;             // 7: initial 1, a 0 is not written
  int32_t TimerSeconds = 0;       // 8
  int32_t Timer2Seconds = 0;      // 9
  int32_t CompareOperator = 0;    // 10: 0-5
};

class TLcfEventPageItem : public TLcfBaseEventPageItem {
public:
  explicit TLcfEventPageItem(int32_t id = 0) : TLcfBaseEventPageItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  TLcfEventCondition Condition;  // 2
  std::string SpriteName;        // 21: character sheet
  int32_t SpriteIndex = 0;       // 22: character within the sheet
  uint8_t Facing = 0;            // 23: 0 up, 1 right, 2 down, 3 left
  int32_t Pattern = 0;           // 24: animation frame, 1 standing
  uint8_t Transparent = 0;       // 25
  uint8_t MoveType = 0;          // 31: 6 custom route
  int32_t MoveFrequency = 0;     // 32
  uint8_t Trigger = 0;           // 33: 4 parallel
  uint8_t Priority = 0;          // 34
  uint8_t Overlap = 0;           // 35
  uint8_t AnimationType = 0;     // 36: 0-5
  int32_t MoveSpeed = 0;         // 37
  TLcfMoveRoute MoveRoute;       // 41: used when MoveType is 6
  // 51 ScriptLength, 52 Script
};

class TLcfEventPage : public TCatalogOf<TLcfEventPageItem> {
public:
  // Raise "Event script referenced an event page that does not exist.".
  TLcfEventPageItem* GetByIndex(int32_t index) const;
  TLcfEventPageItem* GetByID(int32_t id) const;
};

class TLcfEventItem : public TCatalogItem {
public:
  explicit TLcfEventItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // No name, position 0, 0, and one page with ID 1.
  void Initialize() override;

  int32_t X = 0;        // 2: tile column
  int32_t Y = 0;        // 3: tile row
  TLcfEventPage Pages;  // 5
};

// The events of one map.
class TLcfEvent : public TCatalogOf<TLcfEventItem> {
public:
  // Raise "Event script referenced an event that does not exist.".
  TLcfEventItem* GetByIndex(int32_t index) const;
  TLcfEventItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
