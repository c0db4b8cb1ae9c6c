#pragma once
// Pieces the parts of the demo game build with: people on a map, items, sounds and tunes.
#include <cstdint>

#include "database/DataBaseObj.h"
#include "database/LD_Map.h"

namespace kestrel::demo {

// A page of the event (made when missing) at (x, y), started with the action key, on the party's layer.
TLcfEventPageItem& AddPage(TLcfMap& map, int32_t eventId, const char* name, int32_t x, int32_t y, int32_t pageId);
// The page's sprite, facing and middle pattern.
void Look(TLcfEventPageItem& page, const char* sprite, int32_t index, uint8_t facing = 2);
// A page showing someone to talk to, facing down.
TLcfEventPageItem& Person(TLcfMap& map, int32_t eventId, const char* name, int32_t x, int32_t y, const char* sprite,
                          int32_t index, int32_t pageId = 1);

// An item usable once.
TLcfItemItem& Item(TLcfDataBase& db, int32_t id, const char* name, uint8_t type, const char* text, int32_t price);

void SetSound(TLcfSound& sound, const char* name, int32_t volume = 80);
void SetMusic(TLcfMusic& music, const char* name, int32_t volume = 90);

}  // namespace kestrel::demo
