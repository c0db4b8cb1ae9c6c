/*
 * Ties the stored fields of troops, their members, battle event pages and page triggers to the
 * classes' members, and answers lookups on them. A troop holds its members and pages as nested
 * catalogs, and each page holds one trigger, so a troop's table leads to the tables below it.
 * Conditions are only held here, not evaluated.
 */
#include "database/LD_MonGroup.h"

#include "database/CatalogLookup.h"
#include "database/IdLists.h"

namespace kestrel {

const TCatalogFields& TLcfBattleEventTrigger::Fields() const {
  using T = TLcfBattleEventTrigger;
  // The second argument is the initial value and overrides the 0 in the class: the constructor's
  // Initialize runs after the member initializers. A new trigger thus has ranges of 0 to 100 and
  // refers to switch, variable and hero 1.
  static const TCatalogFields fields{
      field::Fixed<&T::Flags>(1),           field::Int<&T::SwitchA>(2, 1),      field::Int<&T::SwitchB>(3, 1),
      field::Int<&T::VariableID>(4, 1),     field::Int<&T::VariableValue>(5),   field::Int<&T::TurnStart>(6),
      field::Int<&T::TurnInterval>(7),      field::Int<&T::ExhaustionLow>(8),   field::Int<&T::ExhaustionHigh>(9, 100),
      field::Int<&T::EnemyIndex>(10),       field::Int<&T::EnemyRangeLow>(11),  field::Int<&T::EnemyRangeHigh>(12, 100),
      field::Int<&T::HeroID>(13, 1),        field::Int<&T::HeroRangeLow>(14),   field::Int<&T::HeroRangeHigh>(15, 100),
      field::Int<&T::EnemyTurnIndex>(16),   field::Int<&T::EnemyTurnStart>(17), field::Int<&T::EnemyTurnInterval>(18),
      field::Int<&T::TurnHeroID>(19, 1),    field::Int<&T::HeroTurnStart>(20),  field::Int<&T::HeroTurnInterval>(21),
      field::Int<&T::CommandHeroID>(22, 1), field::Int<&T::CommandID>(23, 1),
  };
  return fields;
}

const TCatalogFields& TLcfBattleEventPageItem::Fields() const {
  static const TCatalogFields fields{
      field::Item<&TLcfBattleEventPageItem::Trigger>(2),
      ScriptLengthField(11),
      ScriptField(12),
  };
  return fields;
}

const TCatalogFields& TLcfMonGroupMonsterItem::Fields() const {
  using T = TLcfMonGroupMonsterItem;
  static const TCatalogFields fields{
      field::Int<&T::MonsterID>(1, 1),
      field::Int<&T::X>(2),
      field::Int<&T::Y>(3),
      field::Byte<&T::Hidden>(4),
  };
  return fields;
}

const TCatalogFields& TLcfMonGroupItem::Fields() const {
  using T = TLcfMonGroupItem;
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::Catalog<&T::Members>(2),
      field::Int<&T::Field3>(3),
      field::Int<&T::TerrainFlagCount>(4),
      field::Block<&T::TerrainFlags, &T::TerrainFlagCount>(5),
      field::Byte<&T::Field6>(6),
      field::Catalog<&T::Pages>(11),
  };
  return fields;
}

void TLcfMonGroupItem::Initialize() {
  TCatalogItem::Initialize();
  // Comes after the base step, which resets the table's fields, Pages among them.
  Pages.Reset(1);
}

bool TLcfMonGroupItem::GetTerrainFlag(int32_t terrainID) const {
  // The fallback 1 means allowed: with flags for three terrains, a fifth one yields 1 and so true,
  // while a stored 0 yields false.
  return IdListEntry(TerrainFlags, TerrainFlagCount, terrainID, 1) != 0;
}

TLcfMonGroupItem* TLcfMonGroup::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a monster group that does not exist.");
}

}  // namespace kestrel
