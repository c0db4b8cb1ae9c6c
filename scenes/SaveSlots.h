#pragma once
// The save files as the title and save scenes use them: a slot's header, a whole save written or
// read, a new game.
#include <array>
#include <cstdint>
#include <string>

namespace kestrel {

class TLcfgSaveData;

// What a slot list shows of a save.
struct TSlotHeader {
  // Days since 30 December 1899; 0 for an empty slot.
  double SaveTime = 0;
  std::string LeaderName;
  int32_t LeaderLevel = 0;
  int32_t LeaderHp = 0;
  std::array<std::string, 4> FaceName;
  std::array<int32_t, 4> FaceIndex{};
};

// The slot's header; an empty header (and false) for a missing or unreadable file.
bool ReadSlotHeader(TLcfgSaveData& save, int32_t slot, TSlotHeader& header);
// Writes the game to the slot's file; raises on failure, leaving the old file.
void SaveGameSlot(TLcfgSaveData& save, int32_t slot);
// Replaces the running game by the slot's save. False, with nothing changed, when the file is
// missing; a damaged save raises with nothing changed.
bool LoadGameSlot(TLcfgSaveData& save, int32_t slot);
// The game from its start position; raises without one.
void StartNewGame(TLcfgSaveData& save);

}  // namespace kestrel
