#pragma once
// What the side-view battle reads from chunks that the records keep by number only: the battler
// animation sets (pose speed, strip rows, poses played as battle animations), the per-set battle data
// of weapons and skills, the missiles of weapons and the place of a battle animation on its target.
#include <cstdint>

#include "database/LD_Animation.h"
#include "database/LD_BattleMyCharacter.h"
#include "database/LD_BattleWeapon.h"
#include "database/LD_Item.h"
#include "database/LD_Player.h"

namespace kestrel {

// Battler animation set: motion counts per strip frame of an attack (chunk 2).
inline int32_t PoseSpeed(const TLcfAnimation2Item& set) { return set.Field2; }

// One pose: its strip row in the sheet (chunk 3); played as a battle animation instead (chunk 4),
// which one (chunk 5).
inline int32_t PoseRow(const TLcfBattleMyCharacterItem& pose) { return pose.Index; }
inline bool PoseIsAnimation(const TLcfBattleMyCharacterItem& pose) { return pose.Field4 != 0; }
inline int32_t PoseAnimationId(const TLcfBattleMyCharacterItem& pose) { return pose.Field5; }

// The battle data of a weapon or skill for one battler animation set.
inline bool ShownAsAnimation(const TLcfCBADataItem& data) { return data.Field2 != 0; }
// 0-based in the set's weapon list.
inline int32_t WeaponStrip(const TLcfCBADataItem& data) { return data.Field3; }
// 0 none, 1 step forward, 2 jump forward, 3 to the target.
inline int32_t MovementKind(const TLcfCBADataItem& data) { return data.Field4; }
inline int32_t ExtraSwings(const TLcfCBADataItem& data) { return data.Field5; }
inline bool IsRanged(const TLcfCBADataItem& data) { return data.Field6 != 0; }
// 0-based in the set's weapon list.
inline int32_t MissileStrip(const TLcfCBADataItem& data) { return data.Field7; }
inline bool HasAfterimages(const TLcfCBADataItem& data) { return data.Field8 != 0; }
// 0 fast, 1 middle, 2 slow.
inline int32_t MissileSpeed(const TLcfCBADataItem& data) { return data.Field9; }
inline int32_t DataAnimationId(const TLcfCBADataItem& data) { return data.Field13; }
// The pose a skill shows (0-based in the set's pose list).
inline int32_t SkillPose(const TLcfCBADataItem& data) { return data.Field14; }

// The entry of a set; a set without one reads the absent values.
inline const TLcfCBADataItem& BattlerDataFor(const TLcfCBAData& list, int32_t setId) {
  static const TLcfCBADataItem absent;
  const TLcfCBADataItem* entry = list.Find(setId);
  return entry ? *entry : absent;
}

// Weapons: the missile's path (0 straight, 1 arc) and how it is fired (0 at the target, 1 one at the
// middle of the troop, 2 one at each enemy, 3 one after another at each target).
inline int32_t MissileKind(const TLcfItemItem& item) { return item.Field75; }
inline int32_t MissileMode(const TLcfItemItem& item) { return item.Field76; }

// The hero's place in battle when the battle settings do not compute it.
inline int32_t HeroBattleX(const TLcfPlayerItem& hero) { return hero.Field59; }
inline int32_t HeroBattleY(const TLcfPlayerItem& hero) { return hero.Field60; }

// Where a battle animation stands on its target.
enum TAnimationPosition : int32_t { apTop = 0, apMiddle = 1, apBottom = 2 };
inline int32_t AnimationPosition(const TLcfAnimationItem& animation) { return animation.Field10; }

}  // namespace kestrel
