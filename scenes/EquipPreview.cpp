/*
 * Computes a hero's stats with a trial item by really equipping it and then putting the saved
 * equipment back.
 */
#include "scenes/EquipPreview.h"

namespace kestrel {

TEquipStats CurrentStats(const TLcfgPlayerItem &hero) {
  return {hero.GetAttack(), hero.GetDefense(), hero.GetSpirit(),
          hero.GetAgility()};
}

TEquipPreview::TEquipPreview(TLcfgPlayerItem &hero)
    : hero_(hero), saved_(hero.Equipment) {}

TEquipPreview::~TEquipPreview() { Restore(); }

void TEquipPreview::Show(int32_t slot, int32_t itemId) {
  Restore();
  hero_.SetEquipmentSlot(slot, itemId);
}

void TEquipPreview::Restore() { hero_.Equipment = saved_; }

TEquipStats PreviewStats(TLcfgPlayerItem &hero, int32_t slot, int32_t itemId) {
  TEquipPreview preview(hero);
  preview.Show(slot, itemId);
  // The stats are read before the preview's destructor puts the old equipment back.
  return CurrentStats(hero);
}

} // namespace kestrel
