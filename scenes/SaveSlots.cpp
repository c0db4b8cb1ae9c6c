/*
 * Answers each slot header as empty and each load as false, raises on each save, and begins a new
 * game by resetting the save data.
 */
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

void StartNewGame(TLcfgSaveData& save) { save.Reset(); }

}  // namespace kestrel
