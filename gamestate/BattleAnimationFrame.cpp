#include "gamestate/BattleAnimationFrame.h"

#include "gamestate/GameMath.h"
#include "gamestate/LGD_Unit.h"

namespace kestrel {

namespace {

// A shake of the target or of the screen: power 3, speed 4, 30 frames.
constexpr int32_t kShakePower = 3;
constexpr int32_t kShakeSpeed = 4;
constexpr int32_t kShakeFrames = 30;

}  // namespace

bool PlayBattleAnimationFrame(TLcfAnimationGraphic& graphic, int32_t& counter, IGameLinks& links,
                              const TAnimationTargets& targets) {
  counter = Saturate32(TWide{counter} + 1);
  const TLcfAnimationItem* animation = graphic.Animation;
  if (!animation || counter >= int64_t{2} * animation->FrameCount()) return false;
  const int32_t frame = counter / 2;
  // Frames without a flash leave the screen's and the battlers' own flashes alone.
  const TAnimationFlash screen = graphic.GetScreenFlash(frame);
  if (screen.Level > 0) links.FlashScreen(screen.Red, screen.Green, screen.Blue, screen.Level, 0);
  const TAnimationFlash own = graphic.GetTargetFlash(frame);
  if (own.Level > 0) {
    targets([&](TLcfgUnitItem& battler) { battler.StartFlash(own.Red, own.Green, own.Blue, own.Level, 0); });
  }
  const int32_t shake = graphic.GetShake(frame);
  if (shake == 1) targets([](TLcfgUnitItem& battler) { battler.StartShake(kShakePower, kShakeSpeed, kShakeFrames); });
  if (shake == 2) links.ShakeScreen(kShakePower, kShakeSpeed, kShakeFrames);
  if (counter % 2 == 1) graphic.PlayTimingSounds(frame);
  return true;
}

}  // namespace kestrel
