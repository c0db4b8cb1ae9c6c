/*
 * Maps the fields of a skill to numbered chunks and keeps its two flag lists short when it is
 * saved. The table from Fields() drives the base class's reset, load and save; this class adds
 * only the steps that a table cannot express. Flag queries go through the stored counts and the
 * lists together, so code that changes a list must change its count too.
 */
#include "database/LD_Skill.h"

#include "database/CatalogLookup.h"

namespace kestrel {

namespace {
constexpr uint8_t kUnset = 0;
}

const TCatalogFields& TLcfSkillItem::Fields() const {
  using T = TLcfSkillItem;
  // A last argument other than the chunk number is the default: HitRate starts at 100 although its
  // member initializer is 0. Each flag count has the chunk just before its list.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::String<&T::Description>(2),
      field::String<&T::Field3>(3),
      field::String<&T::Field4>(4),
      field::Int<&T::Field7>(7),
      field::Fixed<&T::Type>(8),
      field::Int<&T::UsePercentCost>(9),
      field::Int<&T::PercentCost>(10),
      field::Int<&T::SpCost>(11),
      field::Fixed<&T::Scope>(12),
      field::Int<&T::Field13>(13, 1),
      field::Int<&T::Field14>(14, 1),
      field::Item<&T::Sound>(16),
      field::Byte<&T::Field18>(18, 1),
      field::Byte<&T::Field19>(19),
      field::Int<&T::Field20>(20),
      field::Int<&T::AttackInfluence>(21),
      field::Int<&T::SpiritInfluence>(22, 3),
      field::Int<&T::Variance>(23, 4),
      field::Int<&T::BasePower>(24),
      field::Int<&T::HitRate>(25, 100),
      field::Byte<&T::AffectHp>(31),
      field::Byte<&T::AffectSp>(32),
      field::Byte<&T::Field33>(33),
      field::Byte<&T::Field34>(34),
      field::Byte<&T::Field35>(35),
      field::Byte<&T::Field36>(36),
      field::Byte<&T::Field37>(37),
      field::Byte<&T::IgnoreDefense>(38),
      field::Byte<&T::Field39>(39),
      field::Int<&T::ConditionFlagCount>(41),
      field::Block<&T::ConditionFlags, &T::ConditionFlagCount>(42),
      field::Int<&T::AttribFlagCount>(43),
      field::Block<&T::AttribFlags, &T::AttribFlagCount>(44),
      field::Byte<&T::Field45>(45),
      field::Int<&T::Field49>(49, -1),
      field::Catalog<&T::BattlerAnimations>(50),
  };
  return fields;
}

void TLcfSkillItem::Initialize() {
  TCatalogItem::Initialize();
  // Comes after the base reset, so this one entry is what a new skill ends up with.
  BattlerAnimations.Reset(1);
}

void TLcfSkillItem::SaveToStream(TStream& stream) const {
  // Trimming must come before the write, so that chunks 41-44 hold the shortened lists and their
  // counts. Saving can therefore change the skill in memory.
  TrimIdLists(ConditionLimit(IdListLimits), AttributeLimit(IdListLimits));
  TCatalogItem::SaveToStream(stream);
}

bool TLcfSkillItem::GetConditionFlag(int32_t id) const {
  // An ID outside the list reads as kUnset, which is 0 and so gives false; any other byte counts
  // as set.
  return IdListEntry(ConditionFlags, ConditionFlagCount, id, kUnset) != 0;
}

bool TLcfSkillItem::GetAttribFlag(int32_t id) const {
  return IdListEntry(AttribFlags, AttribFlagCount, id, kUnset) != 0;
}

// With no limit, the flags 1, 0, 1, 0, 0 are cut to 1, 0, 1: the inner zero stays because the
// position in the list stands for the ID.
void TLcfSkillItem::TrimIdLists(int32_t conditionCount, int32_t attributeCount) const {
  TrimIdList(ConditionFlags, ConditionFlagCount, kUnset, conditionCount);
  TrimIdList(AttribFlags, AttribFlagCount, kUnset, attributeCount);
}

TLcfSkillItem* TLcfSkill::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced a skill that does not exist.");
}

}  // namespace kestrel
