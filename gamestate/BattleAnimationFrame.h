#pragma once
// One frame of a battle animation played over battlers, the troop's as the party's.
#include <cstdint>
#include <functional>

#include "gamestate/GameLinks.h"
#include "graphics/GR_Animation.h"

namespace kestrel {

class TLcfgUnitItem;

// Calls its argument on every battler the animation reaches.
using TAnimationTargets = std::function<void(const std::function<void(TLcfgUnitItem&)>&)>;

// Counts the animation on by one. At twice its frame count it has ended: false. Otherwise frame
// counter div 2 shows its screen flash, its flash on the targets, a shake of the targets (flag 1) or
// of the screen (flag 2), and on odd counts its sounds: true.
bool PlayBattleAnimationFrame(TLcfAnimationGraphic& graphic, int32_t& counter, IGameLinks& links,
                              const TAnimationTargets& targets);

}  // namespace kestrel
