/*
 * Describes battler animation sets, each owning a list of poses and a list of weapon animations,
 * and looks up sets and poses. A set fills both lists when it is constructed, so its slots exist
 * before anything is loaded into it.
 */
#include "database/LD_BattleMyCharacter.h"

#include <iterator>

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfBattleMyCharacterItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfBattleMyCharacterItem::Name>(1),   field::String<&TLcfBattleMyCharacterItem::Graphic>(2),
      field::Int<&TLcfBattleMyCharacterItem::Index>(3),     field::Int<&TLcfBattleMyCharacterItem::Field4>(4),
      field::Int<&TLcfBattleMyCharacterItem::Field5>(5, 1),
  };
  return fields;
}

TLcfBattleMyCharacterItem* TLcfBattleMyCharacter::GetByIndex(int32_t index) const {
  return ItemOrRaise(*this, index, "Event script referenced a battle pose that does not exist.");
}

const TCatalogFields& TLcfAnimation2Item::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfAnimation2Item::Name>(1),
      field::Int<&TLcfAnimation2Item::Field2>(2, 20),
      field::Catalog<&TLcfAnimation2Item::Poses>(10),
      field::Catalog<&TLcfAnimation2Item::Weapons>(11),
  };
  return fields;
}

void TLcfAnimation2Item::Initialize() {
  TCatalogItem::Initialize();
  static const char* const kPoseNames[] = {
      "idle",          "right hand", "left hand", "skill use",  "dead",    "damaged",
      "bad condition", "defending",  "walk left", "walk right", "victory", "item use",
  };
  // The poses have to exist before the loop names them, and kPoseCount must not drop below the
  // number of names. Index 0 becomes "idle" and index 11 "item use"; the loop leaves the other 20
  // alone.
  Poses.Reset(kPoseCount);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kPoseNames)); ++i) Poses.Items(i)->Name = kPoseNames[i];
  Weapons.Reset(kWeaponCount);
}

TLcfAnimation2Item* TLcfAnimation2::GetByIndex(int32_t index) const {
  // The battle animation catalog raises the same text, so the message alone does not tell which
  // catalog was searched.
  return ItemOrRaise(*this, index, "Event script referenced a battle animation that does not exist.");
}

TLcfAnimation2Item* TLcfAnimation2::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a battle animation that does not exist.");
}

}  // namespace kestrel
