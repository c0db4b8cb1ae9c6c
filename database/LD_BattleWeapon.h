#pragma once
// Battler animation data of weapons and skills, and the weapon animations of a battler animation set.
#include <cstdint>
#include <string>

#include "database/Catalog.h"

namespace kestrel {

// One entry per battler animation set, owned by an item or a skill.
class TLcfCBADataItem : public TCatalogItem {
public:
  explicit TLcfCBADataItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Field2 = 0;
  int32_t Field3 = 0;
  int32_t Field4 = 0;
  int32_t Field5 = 0;
  int32_t Field6 = 0;
  int32_t Field7 = 0;
  uint8_t Field8 = 0;
  int32_t Field9 = 0;
  int32_t Field12 = 0;
  int32_t Field13 = 0;
  int32_t Field14 = 0;
};

class TLcfCBAData : public TCatalogOf<TLcfCBADataItem> {
public:
  TLcfCBADataItem* GetByID(int32_t id) const;
};

class TLcfCBAWeaponItem : public TCatalogItem {
public:
  explicit TLcfCBAWeaponItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  std::string Graphic;  // 2: folder "BattleWeapon"
  int32_t Index = 0;    // 3
};

class TLcfCBAWeapon : public TCatalogOf<TLcfCBAWeaponItem> {
public:
  TLcfCBAWeaponItem* GetByIndex(int32_t index) const;
};

}  // namespace kestrel
