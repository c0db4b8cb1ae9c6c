#include "scenes/SaveSlots.h"

#include "gamestate/SaveData.h"
#include "platform/Exception.h"

namespace kestrel {

bool ReadSlotHeader(TLcfgSaveData& /*save*/, int32_t /*slot*/, TSlotHeader& header) {
  header = TSlotHeader();
  return false;
}

void SaveGameSlot(TLcfgSaveData& /*save*/, int32_t /*slot*/) { throw Exception("Saving is not available."); }

bool LoadGameSlot(TLcfgSaveData& /*save*/, int32_t /*slot*/) { return false; }

void StartNewGame(TLcfgSaveData& save) {
  save.Reset();
  const TLcfMapStartPosition& start = save.Services.MapTree.StartPosition;
  if (start.PartyMapID == 0) throw Exception("You must set a starting party position.");
  IFieldScene& field = save.Hooks.Field();
  field.ReserveTeleport(start.PartyMapID, start.PartyX, start.PartyY, 0);
  field.ExecuteTeleport();
}

}  // namespace kestrel
