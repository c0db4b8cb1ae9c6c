#pragma once
// Battler animation sets: the battle poses and weapon animations that heroes use in battle.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/LD_BattleWeapon.h"

namespace kestrel {

// One battle pose of a battler animation set.
class TLcfBattleMyCharacterItem : public TCatalogItem {
public:
  explicit TLcfBattleMyCharacterItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  std::string Graphic;  // 2: folder "BattleCharSet"
  int32_t Index = 0;    // 3: cell within the sheet
  int32_t Field4 = 0;
  int32_t Field5 = 0;
};

class TLcfBattleMyCharacter : public TCatalogOf<TLcfBattleMyCharacterItem> {
public:
  TLcfBattleMyCharacterItem* GetByIndex(int32_t index) const;
};

class TLcfAnimation2Item : public TCatalogItem {
public:
  static constexpr int32_t kPoseCount = 32;
  static constexpr int32_t kWeaponCount = 32;

  explicit TLcfAnimation2Item(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // 32 poses, the first twelve named, and 32 weapon animations.
  void Initialize() override;

  int32_t Field2 = 0;
  TLcfBattleMyCharacter Poses;  // 10
  TLcfCBAWeapon Weapons;        // 11
};

class TLcfAnimation2 : public TCatalogOf<TLcfAnimation2Item> {
public:
  TLcfAnimation2Item* GetByIndex(int32_t index) const;
  TLcfAnimation2Item* GetByID(int32_t id) const;
};

}  // namespace kestrel
