/*
 * Ties events, their pages and the pages' start conditions to chunk numbers, and finds events and
 * pages by position or ID. An event owns a catalog of pages; a page nests its condition and move
 * route, and leaves its script to the base class, which decodes it after loading and encodes it
 * before saving. A lookup that finds nothing raises an exception, so callers need no null test.
 */
#include "database/LD_Event.h"

#include "platform/Exception.h"

namespace kestrel {

namespace {
const char* const kNoPage = "Event script referenced an event page that does not exist.";
const char* const kNoEvent = "Event script referenced an event that does not exist.";
}  // namespace

const TCatalogFields& TLcfEventCondition::Fields() const {
  // Built on the first call and shared by every object of the class, so it may hold only member
  // references and constants, nothing taken from one instance.
  static const TCatalogFields fields{
      field::Fixed<&TLcfEventCondition::Flags>(1),
      field::Int<&TLcfEventCondition::SwitchA>(2, 1),
      field::Int<&TLcfEventCondition::SwitchB>(3, 1),
      field::Int<&TLcfEventCondition::VariableID>(4, 1),
      field::Int<&TLcfEventCondition::VariableValue>(5, 0),
      field::Int<&TLcfEventCondition::ItemID>(6, 1),
      field::Int<&TLcfEventCondition::HeroID>(7, 1, 0),
      field::Int<&TLcfEventCondition::TimerSeconds>(8, 0),
      field::Int<&TLcfEventCondition::Timer2Seconds>(9, 0),
      field::Int<&TLcfEventCondition::CompareOperator>(10, 1),
  };
  return fields;
}

const TCatalogFields& TLcfEventPageItem::Fields() const {
  // The script's two entries come from the base class, which owns those members. Only their chunk
  // numbers differ by descendant: 51 and 52 here, 21 and 22 for common events.
  static const TCatalogFields fields{
      field::Item<&TLcfEventPageItem::Condition>(2),
      field::String<&TLcfEventPageItem::SpriteName>(21),
      field::Int<&TLcfEventPageItem::SpriteIndex>(22, 0),
      field::Fixed<&TLcfEventPageItem::Facing>(23),
      field::Int<&TLcfEventPageItem::Pattern>(24, 1),
      field::Fixed<&TLcfEventPageItem::Transparent>(25),
      field::Fixed<&TLcfEventPageItem::MoveType>(31),
      field::Int<&TLcfEventPageItem::MoveFrequency>(32, 3),
      field::Fixed<&TLcfEventPageItem::Trigger>(33),
      field::Fixed<&TLcfEventPageItem::Priority>(34),
      field::Fixed<&TLcfEventPageItem::Overlap>(35),
      field::Fixed<&TLcfEventPageItem::AnimationType>(36),
      field::Int<&TLcfEventPageItem::MoveSpeed>(37, 3),
      field::Item<&TLcfEventPageItem::MoveRoute>(41),
      ScriptLengthField(51),
      ScriptField(52),
  };
  return fields;
}

void TLcfEventPageItem::Initialize() {
  TLcfBaseEventPageItem::Initialize();
  // The table gives Facing no initial value, so down is set here, after the base call.
  Facing = 2;
}

TLcfEventPageItem* TLcfEventPage::GetByIndex(int32_t index) const {
  if (auto* page = Items(index)) return page;
  throw Exception(kNoPage);
}

TLcfEventPageItem* TLcfEventPage::GetByID(int32_t id) const {
  if (auto* page = Find(id)) return page;
  throw Exception(kNoPage);
}

const TCatalogFields& TLcfEventItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfEventItem::Name>(1),
      field::Int<&TLcfEventItem::X>(2, 0),
      field::Int<&TLcfEventItem::Y>(3, 0),
      field::Catalog<&TLcfEventItem::Pages>(5),
  };
  return fields;
}

void TLcfEventItem::Initialize() {
  TCatalogItem::Initialize();
  Pages.GetOrCreate(1);
}

// The index is a position counted from 0, whereas GetByID searches by the event's own ID.
TLcfEventItem* TLcfEvent::GetByIndex(int32_t index) const {
  if (auto* event = Items(index)) return event;
  throw Exception(kNoEvent);
}

TLcfEventItem* TLcfEvent::GetByID(int32_t id) const {
  if (auto* event = Find(id)) return event;
  throw Exception(kNoEvent);
}

}  // namespace kestrel
