/*
 * Ties the fields of a common event to their chunk numbers and finds events by position or by ID,
 * raising an exception where the search gives null.
 */
#include "database/LD_CmnEvent.h"

#include "platform/Exception.h"

namespace kestrel {

namespace {
const char* const kNoCommonEvent = "Event script referenced a common event that does not exist.";
}

const TCatalogFields& TLcfCommonEventItem::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfCommonEventItem::Name>(1),
      field::Fixed<&TLcfCommonEventItem::Trigger>(11),
      field::Byte<&TLcfCommonEventItem::HasSwitch>(12, 0),
      field::Int<&TLcfCommonEventItem::SwitchID>(13, 1),
      ScriptLengthField(21),
      ScriptField(22),
  };
  return fields;
}

void TLcfCommonEventItem::Initialize() {
  TLcfBaseEventPageItem::Initialize();
  // Set after the base call, because the table gives Trigger no initial value; a new event thus
  // runs only when called.
  Trigger = 5;
}

TLcfCommonEventItem* TLcfCommonEvent::GetByIndex(int32_t index) const {
  if (auto* item = Items(index)) return item;
  throw Exception(kNoCommonEvent);
}

TLcfCommonEventItem* TLcfCommonEvent::GetByID(int32_t id) const {
  if (auto* item = Find(id)) return item;
  throw Exception(kNoCommonEvent);
}

}  // namespace kestrel
