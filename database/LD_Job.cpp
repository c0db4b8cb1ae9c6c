/*
 * Describes the stored fields of classes and of the skills they learn, and answers resistance
 * ranks by ID. Rank lists may be shorter than the database's lists, because a missing entry reads
 * as the neutral rank; saving relies on this to drop neutral tails.
 */
#include "database/LD_Job.h"

#include "database/CatalogLookup.h"

namespace kestrel {

const TCatalogFields& TLcfJobLearningItem::Fields() const {
  // A fresh entry teaches skill 1 at level 1.
  static const TCatalogFields fields{
      field::Int<&TLcfJobLearningItem::Level>(1, 1),
      field::Int<&TLcfJobLearningItem::SkillID>(2, 1),
  };
  return fields;
}

const TCatalogFields& TLcfJobItem::Fields() const {
  using T = TLcfJobItem;
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::String<&T::Text2>(2),
      field::Byte<&T::TwoWeapons>(21),
      field::Byte<&T::LockEquipment>(22),
      field::Byte<&T::AutoBattle>(23),
      field::Byte<&T::StrongDefense>(24),
      field::Fixed<&T::StatCurves>(31),
      field::Int<&T::ExpBase>(41, 300),
      field::Int<&T::ExpIncrease>(42, 300),
      field::Int<&T::ExpCorrection>(43),
      field::Int<&T::Field62>(62, 1),
      field::Catalog<&T::Skills>(63),
      field::Int<&T::ConditionRankCount>(71),
      field::Block<&T::ConditionRanks, &T::ConditionRankCount>(72),
      field::Int<&T::AttribRankCount>(73),
      field::Block<&T::AttribRanks, &T::AttribRankCount>(74),
      field::Fixed<&T::BattleCommands>(80),
  };
  return fields;
}

void TLcfJobItem::Initialize() {
  TCatalogItem::Initialize();
  InitStatCurves(StatCurves);
  // The table gives the curves and the commands no initial values, so both are set here after the
  // base call; the member's own initialiser would leave zeros in the first six commands.
  BattleCommands = {-1, -1, -1, -1, -1, -1, 0};
}

void TLcfJobItem::SaveToStream(TStream& stream) const {
  // Trimming comes first so that the base call writes the shortened lists with matching counts.
  TrimIdLists(ConditionLimit(IdListLimits), AttributeLimit(IdListLimits));
  TCatalogItem::SaveToStream(stream);
}

int32_t TLcfJobItem::GetConditionRank(int32_t id) const {
  return IdListEntry(ConditionRanks, ConditionRankCount, id, kNeutralRank);
}

int32_t TLcfJobItem::GetAttribRank(int32_t id) const {
  return IdListEntry(AttribRanks, AttribRankCount, id, kNeutralRank);
}

void TLcfJobItem::TrimIdLists(int32_t conditionCount, int32_t attributeCount) const {
  // Ranks 2, 4, 2, 2 become 2, 4 when the limit allows two. GetConditionRank still answers 2 for
  // the dropped IDs, because it uses the same kNeutralRank.
  TrimIdList(ConditionRanks, ConditionRankCount, kNeutralRank, conditionCount);
  TrimIdList(AttribRanks, AttribRankCount, kNeutralRank, attributeCount);
}

TLcfJobItem* TLcfJob::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a job class that does not exist.");
}

}  // namespace kestrel
