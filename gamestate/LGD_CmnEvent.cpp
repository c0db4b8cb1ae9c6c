/*
 * Keeps the running state of the database's common events within a saved game. Each item owns a
 * script interpreter and looks up its definition by ID when asked, so the switch and trigger are
 * checked afresh on each call. Reset fills the list from the database and LoadFromStream from a
 * save; both finish with AddMissing, which gives each definition an item.
 */
#include "gamestate/LGD_CmnEvent.h"

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

constexpr const char* kNoSuchCommonEventText = "Event script referenced a common event that does not exist.";
constexpr uint8_t kAutoStart = 3;
constexpr uint8_t kParallel = 4;

}  // namespace

TLcfgCommonEventItem::TLcfgCommonEventItem(TLcfgSaveData& save, int32_t id)
    : TCatalogItem(id), Scripter(std::make_unique<TLcfgRegularScripter>(save)), save_(save) {
  TLcfgCommonEventItem::Initialize();
}

TLcfgCommonEventItem::~TLcfgCommonEventItem() = default;

const TCatalogFields& TLcfgCommonEventItem::Fields() const {
  static const TCatalogFields fields{field::Item<&TLcfgCommonEventItem::Scripter>(1)};
  return fields;
}

const TLcfCommonEventItem* TLcfgCommonEventItem::Definition() const {
  return save_.Services.DataBase.LcfCommonEvent.Find(ID);
}

bool TLcfgCommonEventItem::SwitchAllows(const TLcfCommonEventItem& definition) const {
  return !definition.HasSwitch || save_.LcfgSystem->GetSwitch(definition.SwitchID);
}

bool TLcfgCommonEventItem::IsAutoStart() const {
  const TLcfCommonEventItem* definition = Definition();
  // A script of one line or none does not start by itself.
  return definition && SwitchAllows(*definition) && definition->Trigger == kAutoStart &&
         definition->Lines.Count() > 1;
}

void TLcfgCommonEventItem::UpdateParallel() {
  const TLcfCommonEventItem* definition = Definition();
  // While the switch is off the script is merely not updated; it keeps its place and goes on from
  // there later.
  if (!definition || !SwitchAllows(*definition) || definition->Trigger != kParallel) return;
  // A script that has ended starts over on the next call, so a parallel event loops.
  if (!Scripter->IsRunning()) Scripter->Start(0, definition->Lines);
  Scripter->Update();
}

TLcfgCommonEvent::TLcfgCommonEvent(TLcfgSaveData& save)
    : TCatalogOf<TLcfgCommonEventItem>(
          [&save](int32_t id) { return std::make_unique<TLcfgCommonEventItem>(save, id); }),
      save_(save) {}

void TLcfgCommonEvent::Reset() {
  Clear();
  AddMissing();
}

void TLcfgCommonEvent::AddMissing() {
  const TLcfCommonEvent& definitions = save_.Services.DataBase.LcfCommonEvent;
  for (int32_t i = 0; i < definitions.Count(); ++i) GetOrCreate(definitions.Items(i)->ID);
}

void TLcfgCommonEvent::LoadFromStream(TStream& stream) {
  const TLcfDataBase& database = save_.Services.DataBase;
  // Script positions are read only if the save counts match. This needs LcfgParty to hold its
  // loaded value already.
  if (save_.LcfgParty->DataBaseSaveCount == database.LcfSystem.SaveCount) {
    Clear();
    try {
      ReadItems(stream, [&](int32_t id) -> TCatalogBaseItem* {
        return database.LcfCommonEvent.Find(id) ? GetOrCreate(id) : nullptr;
      });
    } catch (...) {
      // A failed read must not leave a half-filled list, so fresh items replace it before the
      // error goes on.
      Reset();
      throw;
    }
  }
  AddMissing();
}

TLcfgCommonEventItem* TLcfgCommonEvent::GetItem(int32_t index) const {
  if (TLcfgCommonEventItem* item = Items(index)) return item;
  throw Exception(kNoSuchCommonEventText);
}

}  // namespace kestrel
