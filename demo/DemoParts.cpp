/*
 * Finds or creates events, pages and items by id, then fills in the fields the demo's content
 * shares. Person runs AddPage and then Look, and callers adjust the returned reference afterwards,
 * for example with another trigger or an attack bonus.
 */
#include "demo/DemoParts.h"

namespace kestrel::demo {

namespace {

constexpr uint8_t kActionKey = 0;
constexpr uint8_t kSameAsParty = 1;

}  // namespace

TLcfEventPageItem& AddPage(TLcfMap& map, int32_t eventId, const char* name, int32_t x, int32_t y, int32_t pageId) {
  // An existing id yields the same event, so further calls can add pages to it. Name and position
  // belong to the event, not the page, and the latest call overwrites them.
  TLcfEventItem& event = *map.Events.GetOrCreate(eventId);
  event.Name = name;
  event.X = x;
  event.Y = y;
  TLcfEventPageItem& page = *event.Pages.GetOrCreate(pageId);
  page.Trigger = kActionKey;
  page.Priority = kSameAsParty;
  return page;
}

void Look(TLcfEventPageItem& page, const char* sprite, int32_t index, uint8_t facing) {
  page.SpriteName = sprite;
  page.SpriteIndex = index;
  page.Facing = facing;
  page.Pattern = 1;
}

TLcfEventPageItem& Person(TLcfMap& map, int32_t eventId, const char* name, int32_t x, int32_t y, const char* sprite,
                          int32_t index, int32_t pageId) {
  TLcfEventPageItem& page = AddPage(map, eventId, name, x, y, pageId);
  Look(page, sprite, index);
  return page;
}

TLcfItemItem& Item(TLcfDataBase& db, int32_t id, const char* name, uint8_t type, const char* text, int32_t price) {
  TLcfItemItem& item = *db.LcfItem.GetOrCreate(id);
  item.Name = name;
  item.Type = type;
  item.Description = text;
  item.Price = price;
  item.Uses = 1;
  return item;
}

void SetSound(TLcfSound& sound, const char* name, int32_t volume) {
  sound.Name = name;
  sound.Volume = volume;
}

void SetMusic(TLcfMusic& music, const char* name, int32_t volume) {
  music.Name = name;
  music.Volume = volume;
}

}  // namespace kestrel::demo
