/*
 * Ties the stored fields of heroes and the skills they learn to members, sets up new heroes, and
 * gives access to starting equipment and rank lists. Initialize lays special starting values over
 * those from the table. SaveToStream trims the rank lists before writing, relying on the getters
 * to answer the neutral rank for whatever was cut from the end.
 */
#include "database/LD_Player.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfPlayerLearningItem::Fields() const {
  static const TCatalogFields fields{
      field::Int<&TLcfPlayerLearningItem::Level>(1, 1),
      field::Int<&TLcfPlayerLearningItem::SkillID>(2, 1),
  };
  return fields;
}

const TCatalogFields& TLcfPlayerItem::Fields() const {
  using T = TLcfPlayerItem;
  // The numbers identify the fields in the stored data and have gaps, so a new member needs an
  // unused number, not the next position in the list.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::String<&T::Title>(2),
      field::String<&T::SpriteName>(3),
      field::Int<&T::SpriteIndex>(4),
      field::Byte<&T::Transparent>(5),
      field::Int<&T::InitialLevel>(7, 1),
      field::Int<&T::MaxLevel>(8, 99),
      field::Byte<&T::CriticalEnabled>(9, 1),
      field::Int<&T::CriticalChance>(10, 30),
      field::String<&T::FaceName>(15),
      field::Int<&T::FaceIndex>(16),
      field::Byte<&T::TwoWeapons>(21),
      field::Byte<&T::LockEquipment>(22),
      field::Byte<&T::AutoBattle>(23),
      field::Byte<&T::StrongDefense>(24),
      field::Fixed<&T::StatCurves>(31),
      field::Int<&T::ExpBase>(41, 300),
      field::Int<&T::ExpIncrease>(42, 300),
      field::Int<&T::ExpCorrection>(43),
      field::Fixed<&T::InitialEquipment>(51),
      field::Int<&T::Field56>(56, 1),
      field::Int<&T::ClassID>(57),
      field::Int<&T::Field58>(58),
      field::Int<&T::Field59>(59, 220),
      field::Int<&T::Field60>(60, 120),
      field::Int<&T::Field62>(62, 1),
      field::Catalog<&T::Skills>(63),
      field::Int<&T::Field64>(64),
      field::Byte<&T::Field66>(66),
      field::String<&T::Text67>(67),
      field::Int<&T::ConditionRankCount>(71),
      field::Block<&T::ConditionRanks, &T::ConditionRankCount>(72),
      field::Int<&T::AttribRankCount>(73),
      field::Block<&T::AttribRanks, &T::AttribRankCount>(74),
      field::Fixed<&T::BattleCommands>(80),
  };
  return fields;
}

void TLcfPlayerItem::Initialize() {
  TCatalogItem::Initialize();
  // The curves and battle commands have no initial value in the table, so they are filled here,
  // after the base step that would otherwise reset them.
  InitStatCurves(StatCurves);
  BattleCommands.fill(-1);
}

void TLcfPlayerItem::SaveToStream(TStream& stream) const {
  // The counts and lists are written by the base call, so trimming afterwards would come too late
  // for the stream.
  TrimIdLists(ConditionLimit(IdListLimits), AttributeLimit(IdListLimits));
  TCatalogItem::SaveToStream(stream);
}

int32_t TLcfPlayerItem::GetInitialEquip(int32_t slot) const {
  // The check comes before the cast to size_t, where a negative slot would become a huge index.
  // The answer 0 does not tell a bad slot from a stored 0.
  if (slot < 0 || slot >= kEquipSlots) return 0;
  return InitialEquipment[static_cast<size_t>(slot)];
}

void TLcfPlayerItem::SetInitialEquip(int32_t slot, int32_t id) {
  if (slot < 0 || slot >= kEquipSlots) return;
  // Only the low 16 bits are kept: an id of 65537 is stored as 1, and -1 as 65535. A slot out of
  // range changes nothing.
  InitialEquipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(id);
}

int32_t TLcfPlayerItem::GetConditionRank(int32_t id) const {
  return IdListEntry(ConditionRanks, ConditionRankCount, id, kNeutralRank);
}

int32_t TLcfPlayerItem::GetAttribRank(int32_t id) const {
  return IdListEntry(AttribRanks, AttribRankCount, id, kNeutralRank);
}

void TLcfPlayerItem::TrimIdLists(int32_t conditionCount, int32_t attributeCount) const {
  // Both lists share one neutral rank here, while enemies have one for each list. It has to match
  // the fallback in GetConditionRank and GetAttribRank, or trimming would change their answers.
  TrimIdList(ConditionRanks, ConditionRankCount, kNeutralRank, conditionCount);
  TrimIdList(AttribRanks, AttribRankCount, kNeutralRank, attributeCount);
}

TLcfPlayerItem* TLcfPlayer::GetByID(int32_t id) const {
  // A missing hero raises this message, so callers get an entry or an exception.
  return FindOrRaise(*this, id, "Event script referenced a hero that does not exist.");
}

}  // namespace kestrel
