#pragma once
// The motion states of a hero in the side-view battle (held in the battler's motion state byte) and
// the pose of its battler animation set that each one shows.
#include <cstdint>

namespace kestrel {

enum THeroMotion : uint8_t {
  hmIdle = 0,
  hmFirstHand = 1,   // attacking with the first hand
  hmSecondHand = 2,  // attacking with the second hand
  hmState3 = 3,
  hmStepBack = 4,
  hmSkill = 5,
  hmItem = 6,
  hmDead = 7,
  hmDamaged = 8,
  hmAfflicted = 9,
  hmDefending = 10,
  hmRowChange = 11,
  hmStepForward = 12,
  hmReturn = 13,  // stepping back after the hits
  hmVictory = 14,
  hmActionEnd = 15,
  hmRunAway = 16,
  hmEscapeFailed = 17,
  hmNone = 18,  // no state shown yet
};

// Poses of a battler animation set (0-based in its pose list).
enum TBattlePose : int32_t {
  poIdle = 0,
  poRightHand = 1,
  poLeftHand = 2,
  poSkillUse = 3,
  poDead = 4,
  poDamaged = 5,
  poBadCondition = 6,
  poDefending = 7,
  poWalkLeft = 8,
  poWalkRight = 9,
  poVictory = 10,
  poItemUse = 11,
};

// The pose of a state with a fixed pose; the skill state (the skill's pose) and the afflicted state
// (the worst condition's pose) are the caller's. Facing 1 swaps the hands.
constexpr int32_t FixedPoseOfState(int32_t state, int32_t facing) {
  switch (state) {
    case hmFirstHand: return facing == 1 ? poLeftHand : poRightHand;
    case hmSecondHand: return facing == 1 ? poRightHand : poLeftHand;
    case hmState3: return poRightHand;
    case hmStepBack:
    case hmStepForward: return poWalkLeft;
    case hmItem: return poItemUse;
    case hmDead: return poDead;
    case hmDamaged: return poDamaged;
    case hmDefending: return poDefending;
    case hmReturn:
    case hmRunAway: return poWalkRight;
    case hmVictory: return poVictory;
    default: return poIdle;
  }
}

}  // namespace kestrel
