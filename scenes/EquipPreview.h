#pragma once
// Trying an item on a hero: the equipment screen's preview and the shop's
// comparison. The five equipped ids are kept when the preview starts and
// written back, exactly and without the two-handed rule, however it ends
// (restore, destruction, an exception on the way).
#include <array>
#include <cstdint>

#include "gamestate/LGD_Player.h"

namespace kestrel {

using TEquipmentIds = std::array<uint16_t, kEquipmentSlots>;

// The four values the equipment screen compares.
struct TEquipStats {
  int32_t Attack = 0;
  int32_t Defense = 0;
  int32_t Spirit = 0;
  int32_t Agility = 0;

  friend bool operator==(const TEquipStats &, const TEquipStats &) = default;
};

TEquipStats CurrentStats(const TLcfgPlayerItem &hero);

class TEquipPreview {
public:
  explicit TEquipPreview(TLcfgPlayerItem &hero);
  ~TEquipPreview();
  TEquipPreview(const TEquipPreview &) = delete;
  TEquipPreview &operator=(const TEquipPreview &) = delete;

  // The kept ids back, then the item in the slot as the raw slot write puts it
  // (a two-handed weapon empties the other hand).
  void Show(int32_t slot, int32_t itemId);
  // The kept ids back.
  void Restore();
  const TEquipmentIds &Saved() const { return saved_; }
  TLcfgPlayerItem &Hero() const { return hero_; }

private:
  TLcfgPlayerItem &hero_;
  TEquipmentIds saved_;
};

// The hero's four values with the item in the slot; the hero wears what it wore
// before.
TEquipStats PreviewStats(TLcfgPlayerItem &hero, int32_t slot, int32_t itemId);

} // namespace kestrel
