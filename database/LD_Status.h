#pragma once
// Conditions (states) that battlers can take.
#include <cstdint>
#include <string>

#include "database/Catalog.h"

namespace kestrel {

// Condition 1 (the incapacitating one) has initial values of its own for chunks 2-5. The writer
// still leaves chunks 3 and 4 out at 6 and 50, so condition 1 reads such values back as 5 and 100:
// files written by the authoring tool rely on that.
class TLcfStatusItem : public TCatalogItem {
public:
  explicit TLcfStatusItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;
  // Condition 1 drops chunks 53 and 54 after every load.
  void LoadFromStream(TStream& stream) override;

  uint8_t Field2 = 0;
  int32_t Field3 = 0;
  int32_t Priority = 0;     // 4: the highest decides the battler's shown condition
  uint8_t Restriction = 0;  // 5: whether the battler can act
  int32_t Field11 = 0;
  int32_t Field12 = 0;
  int32_t Field13 = 0;
  int32_t Field14 = 0;
  int32_t Field15 = 0;
  int32_t Field21 = 0;
  int32_t Field22 = 0;
  int32_t Field23 = 0;
  int32_t Field30 = 0;
  uint8_t Field31 = 0;
  uint8_t Field32 = 0;
  uint8_t Field33 = 0;
  uint8_t Field34 = 0;
  int32_t Field35 = 0;
  uint8_t AvoidAttacks = 0;   // 36
  uint8_t ReflectSkills = 0;  // 37
  uint8_t LockEquipment = 0;  // 38
  int32_t BattlerPose = 0;    // 39: pose of the battler animation set while the condition holds
  uint8_t Field41 = 0;
  int32_t Field42 = 0;
  uint8_t Field43 = 0;
  int32_t Field44 = 0;
  int32_t Field45 = 0;
  int32_t Field46 = 0;
  std::string Field51;
  std::string Field52;
  std::string Field53;
  std::string Field54;
  std::string Field55;
  int32_t Field61 = 0;
  int32_t Field62 = 0;
  int32_t Field63 = 0;
  int32_t Field64 = 0;
  int32_t Field65 = 0;
  int32_t Field66 = 0;
  int32_t Field67 = 0;
  int32_t Field68 = 0;
};

class TLcfStatus : public TCatalogOf<TLcfStatusItem> {
public:
  TLcfStatusItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
