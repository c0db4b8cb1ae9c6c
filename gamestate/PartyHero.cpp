/*
 * Decides whether a hero may use an item, by class list or by hero.
 */
#include "gamestate/PartyHero.h"

#include "database/IdLists.h"
#include "database/LD_Item.h"
#include "database/LD_System.h"

namespace kestrel {

bool HeroMayUseItem(const TLcfItemItem& item, const TLcfSystem& system, int32_t heroId, int32_t classId) {
  constexpr uint8_t kUsable = 1;  // outside the list
  if (system.ItemsByClass != 0) {
    // Widened to 64 bits first, so adding 1 cannot overflow.
    return IdListEntry(item.ClassFlags, item.ClassFlagCount, int64_t{classId} + 1, kUsable) != 0;
  }
  return item.IsUsableByHero(heroId);
}

}  // namespace kestrel
