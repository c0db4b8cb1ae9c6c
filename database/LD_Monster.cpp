/*
 * Ties the stored fields of enemies and their actions to members, and reads and trims the two rank
 * lists. An ID beyond a list has that list's neutral rank, so neutral entries at the end carry no
 * information and are cut on saving. The getters and TrimIdLists must therefore use the same
 * neutral values.
 */
#include "database/LD_Monster.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfMonsterActItem::Fields() const {
  using T = TLcfMonsterActItem;
  static const TCatalogFields fields{
      field::Fixed<&T::Kind>(1),        field::Fixed<&T::Field2>(2),        field::Int<&T::SkillID>(3, 1),
      field::Int<&T::Field4>(4, 1),     field::Fixed<&T::ConditionType>(5), field::Int<&T::ConditionLow>(6),
      field::Int<&T::ConditionHigh>(7), field::Int<&T::Field8>(8, 1),       field::Byte<&T::Field9>(9),
      field::Int<&T::Field10>(10, 1),   field::Byte<&T::Field11>(11),       field::Int<&T::Field12>(12, 1),
      field::Int<&T::Rating>(13, 50),
  };
  return fields;
}

const TCatalogFields& TLcfMonsterItem::Fields() const {
  using T = TLcfMonsterItem;
  // Each rank block names the member that holds its length, so count and list have to change
  // together.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::String<&T::Graphic>(2),
      field::Int<&T::Field3>(3),
      field::Int<&T::MaxHp>(4, 10),
      field::Int<&T::MaxSp>(5, 10),
      field::Int<&T::Attack>(6, 10),
      field::Int<&T::Defense>(7, 10),
      field::Int<&T::Spirit>(8, 10),
      field::Int<&T::Agility>(9, 10),
      field::Byte<&T::Field10>(10),
      field::Int<&T::Field11>(11),
      field::Int<&T::Field12>(12),
      field::Int<&T::Field13>(13),
      field::Int<&T::Field14>(14, 100),
      field::Byte<&T::Field21>(21),
      field::Int<&T::Field22>(22, 30),
      field::Byte<&T::Field26>(26),
      field::Byte<&T::Field28>(28),
      field::Int<&T::ConditionRankCount>(31),
      field::Block<&T::ConditionRanks, &T::ConditionRankCount>(32),
      field::Int<&T::AttribRankCount>(33),
      field::Block<&T::AttribRanks, &T::AttribRankCount>(34),
      field::Catalog<&T::Actions>(42),
  };
  return fields;
}

void TLcfMonsterItem::Initialize() {
  TCatalogItem::Initialize();
  Actions.Reset(1);
}

void TLcfMonsterItem::SaveToStream(TStream& stream) const {
  // Must precede the base call, which writes the counts and lists as they stand. Saving therefore
  // also shortens the lists in memory, although the method is const.
  TrimIdLists(ConditionLimit(IdListLimits), AttributeLimit(IdListLimits));
  TCatalogItem::SaveToStream(stream);
}

int32_t TLcfMonsterItem::GetConditionRank(int32_t id) const {
  return IdListEntry(ConditionRanks, ConditionRankCount, id, kNeutralConditionRank);
}

int32_t TLcfMonsterItem::GetAttribRank(int32_t id) const {
  return IdListEntry(AttribRanks, AttribRankCount, id, kNeutralAttribRank);
}

void TLcfMonsterItem::TrimIdLists(int32_t conditionCount, int32_t attributeCount) const {
  // Condition ranks 1, 3, 1, 1 become 1, 3 with a count of 2, and GetConditionRank still answers 1
  // for the last two IDs. A lower conditionCount can also drop ranks that are not neutral; those
  // IDs then read as 1.
  TrimIdList(ConditionRanks, ConditionRankCount, kNeutralConditionRank, conditionCount);
  TrimIdList(AttribRanks, AttribRankCount, kNeutralAttribRank, attributeCount);
}

TLcfMonsterItem* TLcfMonster::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a monster that does not exist.");
}

}  // namespace kestrel
