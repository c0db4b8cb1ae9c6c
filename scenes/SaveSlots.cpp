#include "scenes/SaveSlots.h"

#include "gamestate/SaveData.h"

namespace kestrel {

bool ReadSlotHeader(TLcfgSaveData& save, int32_t slot, TSlotHeader& header) {
  header = TSlotHeader();
  if (!save.LoadSlotHeader(slot)) return false;
  const TLcfgSaveHeader& read = *save.LcfgSaveHeader;
  header.SaveTime = read.SaveTime;
  header.LeaderName = read.LeaderName;
  header.LeaderLevel = read.LeaderLevel;
  header.LeaderHp = read.LeaderHp;
  for (int32_t i = 0; i < kSaveFaceCount; ++i) {
    header.FaceName[static_cast<size_t>(i)] = read.GetFaceName(i);
    header.FaceIndex[static_cast<size_t>(i)] = read.GetFaceIndex(i);
  }
  return true;
}

void SaveGameSlot(TLcfgSaveData& save, int32_t slot) { save.SaveSlot(slot); }

bool LoadGameSlot(TLcfgSaveData& save, int32_t slot) { return save.LoadSlot(slot); }

void StartNewGame(TLcfgSaveData& save) { save.NewGame(); }

}  // namespace kestrel
