/*
 * Describes an item's stored fields and answers who may use it and which conditions and attributes
 * it carries. Those answers come from byte lists indexed by ID, each with a count field and a
 * default for IDs beyond its end. Saving shortens the condition and attribute lists before the
 * base class writes the fields, which leaves the answers for dropped unset flags unchanged.
 */
#include "database/LD_Item.h"

#include "database/CatalogLookup.h"

namespace kestrel {

namespace {
constexpr uint8_t kUsable = 1;  // hero and class lists
// Serves both as the answer beyond the list and as the value trimmed from its tail. The two must
// stay equal, or trimming would change what the getters return.
constexpr uint8_t kUnset = 0;   // condition and attribute lists
}  // namespace

const TCatalogFields& TLcfItemItem::Fields() const {
  using T = TLcfItemItem;
  // Each flag list is a pair, the count and then the block that names that count member; code that
  // changes a list must keep both in step.
  static const TCatalogFields fields{
      field::String<&T::Name>(1),
      field::String<&T::Description>(2),
      field::Fixed<&T::Type>(3),
      field::Int<&T::Price>(5),
      field::Int<&T::Uses>(6, 1),
      field::Int<&T::AttackBonus>(11),
      field::Int<&T::DefenseBonus>(12),
      field::Int<&T::Field13>(13),
      field::Int<&T::AgilityBonus>(14),
      field::Fixed<&T::TwoHanded>(15),
      field::Int<&T::Field16>(16),
      field::Int<&T::Field17>(17, 90),
      field::Int<&T::CriticalBonus>(18),
      field::Int<&T::Field20>(20, 1),
      field::Byte<&T::Field21>(21),
      field::Byte<&T::Field22>(22),
      field::Byte<&T::Field23>(23),
      field::Byte<&T::Field24>(24),
      field::Byte<&T::Field25>(25),
      field::Byte<&T::Field26>(26),
      field::Byte<&T::Field27>(27),
      field::Byte<&T::Field28>(28),
      field::Byte<&T::Field29>(29),
      field::Fixed<&T::Field31>(31),
      field::Int<&T::Field32>(32),
      field::Int<&T::Field33>(33),
      field::Int<&T::Field34>(34),
      field::Int<&T::Field35>(35),
      field::Byte<&T::Field37>(37),
      field::Byte<&T::Field38>(38),
      field::Int<&T::Field41>(41),
      field::Int<&T::Field42>(42),
      field::Int<&T::Field43>(43),
      field::Int<&T::Field44>(44),
      field::Int<&T::Field45>(45),
      field::Int<&T::Field46>(46),
      field::Fixed<&T::Field51>(51),
      field::Int<&T::SkillID>(53, 1),
      field::Int<&T::Field55>(55, 1),
      field::Byte<&T::Field57>(57, 1),
      field::Byte<&T::Field58>(58),
      field::Int<&T::HeroFlagCount>(61),
      field::Block<&T::HeroFlags, &T::HeroFlagCount>(62),
      field::Int<&T::ConditionFlagCount>(63),
      field::Block<&T::ConditionFlags, &T::ConditionFlagCount>(64),
      field::Int<&T::AttribFlagCount>(65),
      field::Block<&T::AttribFlags, &T::AttribFlagCount>(66),
      field::Int<&T::Field67>(67),
      field::Int<&T::Field68>(68),
      field::Int<&T::Field69>(69, -1),
      field::Catalog<&T::BattlerAnimations>(70),
      field::Byte<&T::InvokesSkill>(71),
      field::Int<&T::ClassFlagCount>(72),
      field::Block<&T::ClassFlags, &T::ClassFlagCount>(73),
      field::Int<&T::Field75>(75),
      field::Int<&T::Field76>(76),
  };
  return fields;
}

void TLcfItemItem::Initialize() {
  TCatalogItem::Initialize();
  // The table gives field 70 no initial value, so its one entry is made here, after the base call.
  BattlerAnimations.Reset(1);
}

void TLcfItemItem::SaveToStream(TStream& stream) const {
  // Must run before the base call, which writes the counts and the lists. Flags beyond the limits
  // are lost from memory too, not just from the stream.
  TrimIdLists(ConditionLimit(IdListLimits), AttributeLimit(IdListLimits));
  TCatalogItem::SaveToStream(stream);
}

bool TLcfItemItem::IsUsableByHero(int32_t heroID) const {
  // Only a stored 0 bars a hero. With the entries 1 and 0, the second hero is refused and one past
  // the list is allowed.
  return IdListEntry(HeroFlags, HeroFlagCount, heroID, kUsable) != 0;
}

bool TLcfItemItem::IsUsableByJob(int32_t classID) const {
  return IdListEntry(ClassFlags, ClassFlagCount, classID, kUsable) != 0;
}

bool TLcfItemItem::GetConditionFlag(int32_t id) const {
  return IdListEntry(ConditionFlags, ConditionFlagCount, id, kUnset) != 0;
}

bool TLcfItemItem::GetAttribFlag(int32_t id) const {
  return IdListEntry(AttribFlags, AttribFlagCount, id, kUnset) != 0;
}

// Type 4 gives slot 3, while types 0 and 6 give -1, so test for a negative result before using it
// as an index.
int32_t TLcfItemItem::GetEquipSlot() const { return Type >= 1 && Type <= 5 ? Type - 1 : -1; }

void TLcfItemItem::TrimIdLists(int32_t conditionCount, int32_t attributeCount) const {
  // Flags 0, 1, 0, 0 shrink to 0, 1 when the limit allows two or more. The hero and class lists
  // are not touched here.
  TrimIdList(ConditionFlags, ConditionFlagCount, kUnset, conditionCount);
  TrimIdList(AttribFlags, AttribFlagCount, kUnset, attributeCount);
}

TLcfItemItem* TLcfItem::GetByID(int32_t id) const {
  return FindOrRaise(*this, id, "Event script referenced an item that does not exist.");
}

}  // namespace kestrel
