#pragma once
// The battle layout record: battle commands, layout settings and the computed battler positions.
#include <cstdint>

#include "database/Catalog.h"
#include "database/LD_BattleCMD.h"

namespace kestrel {

class TLcfGround;

class TLcfBattle : public TCatalogBaseItem {
public:
  // terrains: the terrain catalog whose records shape the battle positions; nullptr: none.
  explicit TLcfBattle(const TLcfGround* terrains = nullptr) : terrains_(terrains) { Initialize(); }
  const TCatalogFields& Fields() const override;
  // One command, ID 1.
  void Initialize() override;

  // Battle screen positions (320 x 240) when AutoPlacement is not 0. condition: the battle's start
  // condition (2, 3 and 4 are special); formation: the party formation (2 the second one); offset:
  // a pixel offset; index: the 0-based slot; count: battlers on that side (1-8); terrain: a
  // terrain ID, or 0. A terrain ID with no record counts as no terrain; a count or index outside
  // the tables reads table entries of 0.
  int32_t GetHeroX(int32_t condition, int32_t formation, int32_t offset, int32_t index, int32_t count,
                   int32_t terrain) const;
  int32_t GetHeroY(int32_t condition, int32_t formation, int32_t index, int32_t count, int32_t terrain) const;
  int32_t GetMonsterDirection(int32_t condition, int32_t index) const;
  int32_t GetMonsterX(int32_t condition, int32_t formation, int32_t offset, int32_t index, int32_t count,
                      int32_t terrain) const;
  int32_t GetMonsterY(int32_t condition, int32_t formation, int32_t index, int32_t count, int32_t terrain) const;

  int32_t AutoPlacement = 0;  // 2: non-zero: battler positions are computed
  int32_t Field6 = 0;
  int32_t Field7 = 0;
  uint8_t Field9 = 0;
  TLcfBattleCMD Commands;  // 10
  int32_t Field15 = 0;     // stored under chunks 4 and 15; the later one read wins
  int32_t Field16 = 0;
  int32_t Field20 = 0;
  uint8_t Field24 = 0;
  uint8_t Field25 = 0;
  int32_t Field26 = 0;
  int32_t Field27 = 0;
  int32_t Field28 = 0;
  int32_t Field29 = 0;

private:
  struct TLayout;
  TLayout LayoutFor(int32_t formation, int32_t terrain) const;

  const TLcfGround* terrains_;
};

}  // namespace kestrel
