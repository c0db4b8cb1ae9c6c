#pragma once
// Terrain: step damage and sound, and the battle layout values of battles fought on it.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/LD_SystemSound.h"

namespace kestrel {

class TLcfGroundItem : public TCatalogItem {
public:
  explicit TLcfGroundItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t StepDamage = 0;  // 2: applied to the party on each step
  int32_t Field3 = 0;
  std::string Field4;
  uint8_t Field5 = 0;
  uint8_t Field6 = 0;
  uint8_t Field7 = 0;
  uint8_t Field9 = 0;
  uint8_t Field11 = 0;
  TLcfSound StepSound;  // 15: played on each step onto it
  uint8_t Field16 = 0;
  int32_t Field17 = 0;
  std::string Field21;
  uint8_t Field22 = 0;
  uint8_t Field23 = 0;
  int32_t Field24 = 0;
  int32_t Field25 = 0;
  uint8_t Field30 = 0;
  std::string Field31;
  uint8_t Field32 = 0;
  uint8_t Field33 = 0;
  int32_t Field34 = 0;
  int32_t Field35 = 0;
  int32_t Field40 = 0;
  int32_t Field41 = 0;
  int32_t Field42 = 0;
  int32_t Field43 = 0;
  int32_t Field44 = 0;
  int32_t Field45 = 0;
  int32_t Field46 = 0;  // battle positions: base Y
  int32_t Field47 = 0;  // battle positions: angle in 1/1000 radian
  int32_t Field48 = 0;  // battle positions: spread in 1/1000 pixel
};

class TLcfGround : public TCatalogOf<TLcfGroundItem> {
public:
  TLcfGroundItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
