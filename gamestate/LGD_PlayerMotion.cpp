// Heroes in the side-view battle: the motion of every battle frame (rows, poses, the attack phases
// with their hits, skills and missiles, the strip frame and the pose animations) and the idle pose.
#include <algorithm>

#include "database/BattlerAnimationData.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenAngle.h"

namespace kestrel {

namespace {

// Drives each hero's motion in battle, one UpdateMotion per frame. An attack walks out, runs the
// hits of one or both hands or a skill, and walks back, with MotionCounter timing each phase and
// MotionState naming it. The hit phases wait for the counter, pose animation, battle animations
// and missile before they ask the battle scene to apply anything. StartAttack, SelectHand and
// EndPhase reset the shared counters between phases, and the frame index and pose animation are
// updated last, from the state that results.
constexpr int32_t kDeath = 1;
// Motion counts: the walk out takes 25, a hit comes after 59, the walk back runs from 25 to 50, a
// pose that is not an animation lasts 60.
constexpr int32_t kWalkCounts = 25;
// The counter rises by 2 from 0, so it first passes this at 60, on the 30th update.
constexpr int32_t kHitCount = 59;
constexpr int32_t kWalkBackEnd = 50;
constexpr int32_t kPoseCounts = 60;
constexpr int32_t kJumpHeight = 16;
constexpr int32_t kRowStep = 24;
constexpr int32_t kRunStep = 6;
constexpr int32_t kMaxHits = 99;
constexpr int32_t kIdleFrameCounts = 20;
constexpr int32_t kLastFrame = 2;
// Flight times by missile speed 0-2.
constexpr int32_t kFlightStep = 40;


// Missile modes.
constexpr int32_t kAtTarget = 0;
constexpr int32_t kAtMiddle = 1;
constexpr int32_t kAtEach = 2;
constexpr int32_t kOneAfterAnother = 3;

int32_t Sum(int64_t a, int64_t b) { return Saturate32(TWide{a} + b); }

// The battlers of the party or of the troop.
class TSide {
public:
  // Keeps references only, so it is made on the spot where it is needed. Count and At read the
  // current party or troop at each call.
  TSide(const TLcfgPlayer& heroes, const TSceneHooks& hooks, bool party)
      : heroes_(heroes), hooks_(hooks), party_(party) {}

  int32_t Count() const { return party_ ? heroes_.Save.LcfgPartyInfo->MemberCount : hooks_.EnemyCount(); }
  TLcfgUnitItem* At(int32_t index) const {
    return party_ ? static_cast<TLcfgUnitItem*>(heroes_.Member(index)) : hooks_.EnemyAt(index);
  }
  bool AnyAlive() const {
    for (int32_t i = 0; i < Count(); ++i) {
      const TLcfgUnitItem* battler = At(i);
      if (battler && battler->IsAlive()) return true;
    }
    return false;
  }
  // The first living battler from index on; -1 when none.
  int32_t NextAlive(int32_t index) const {
    // A negative index starts at 0, and one past the end finds nobody.
    for (int32_t i = std::max(index, 0); i < Count(); ++i) {
      const TLcfgUnitItem* battler = At(i);
      if (battler && battler->IsAlive()) return i;
    }
    return -1;
  }

private:
  const TLcfgPlayer& heroes_;
  const TSceneHooks& hooks_;
  bool party_;
};

bool AimsAtParty(uint8_t scope) { return scope == tsOneHero || scope == tsAllHeroes; }
bool AimsAtAll(uint8_t scope) { return scope == tsAllHeroes || scope == tsAllEnemies; }

// Count c of n along a line from a to b.
int32_t Along(int32_t a, int32_t b, int32_t c, int32_t n) {
  // From 200 to 100, count 10 of 25 gives 200 - 1000 / 25 = 160. Clamping c keeps the result
  // between both ends.
  return Saturate32(TWide{a} + (TWide{b} - a) * std::clamp(c, 0, n) / n);
}

}  // namespace

// ---- the idle pose

void TLcfgPlayerItem::UpdateIdlePose() {
  // A condition outranks any requested action, and death has its own state.
  const int32_t worst = GetWorstCondition();
  if (worst > 0) {
    MotionState = worst == kDeath ? hmDead : hmAfflicted;
  } else if (RequestedState == hmFirstHand || RequestedState == hmSecondHand || RequestedState == hmReturn) {
    MotionState = RequestedState;
  } else {
    // Not hmIdle: SettleState still has to clear WaitingMark and choose between afflicted,
    // defending and idle.
    MotionState = hmActionEnd;
  }
}

// ---- the frame update

void TLcfgPlayerItem::UpdateMotion() {
  if (Present == 0) return;
  // Effects go on during a battle event, while the return below freezes counter and motion.
  UpdateEffects();
  IBattleScene& battle = Context().Hooks.Battle();
  if (battle.BattleEventRunning()) return;
  if (PopupTimer > 0) PopupTimer -= 4;
  MotionCounter = Sum(MotionCounter, 2);
  // Stored before this frame's movement, newest first. DrawBattler draws its afterimages from
  // these three places.
  PastPositions = {TPoint{X, Y}, PastPositions[0], PastPositions[1]};

  if (battle.EndState() == beVictory) {
    // The dead keep their state while the others celebrate.
    if (GetWorstCondition() != kDeath) MotionState = hmVictory;
  } else {
    // Row and state are settled before the phase runs, so a walk already uses the shifted HomeX.
    ChangeRow();
    SettleState();
    switch (MotionState) {
      case hmStepForward: WalkOut(); break;
      case hmFirstHand:
      case hmSecondHand: RunHits(); break;
      case hmSkill: RunSkill(); break;
      case hmReturn:
      case hmStepBack: WalkBack(); break;
      default: break;
    }
  }
  // Follows the switch so the frame shown belongs to the state the hero has just entered.
  UpdateFrameIndex();
  UpdatePoseAnimation();
}

void TLcfgPlayerItem::ChangeRow() {
  if (BattleRow == Row) return;
  // The front row lies toward the troop: to the left, or to the right where the party stands left.
  int32_t step = BattleRow == 0 ? -kRowStep : kRowStep;
  const int32_t condition = Context().Hooks.BattleCondition();
  if (condition == bcBackAttack || condition == bcPincer) step = -step;
  // X and HomeX shift together, so a hero away from home still returns to the new row. Moving to
  // the front takes a home of 200 to 176.
  X = Sum(X, step);
  HomeX = Sum(HomeX, step);
  Row = BattleRow;
}

// Ends the states that pass by themselves and decides what follows them.
void TLcfgPlayerItem::SettleState() {
  const bool poseDone = PoseAnimationDone();
  const TLcfAnimation2Item* set = BattlerSet();
  const TLcfBattleMyCharacterItem* pose = set ? set->Poses.Items(GetStatePose()) : nullptr;
  // A pose played as an animation lasts as long as it; a strip lasts 60 counts.
  const bool shown = pose && PoseIsAnimation(*pose) ? poseDone : MotionCounter >= kPoseCounts;
  switch (MotionState) {
    case hmItem:
      if (shown) MotionState = hmActionEnd;
      break;
    case hmRowChange: MotionState = hmActionEnd; break;
    case hmDamaged:
      if (shown) {
        const bool resumes = RequestedState == hmFirstHand || RequestedState == hmSecondHand ||
                             RequestedState == hmSkill || RequestedState == hmReturn;
        // Damage interrupts an attack only for a while: if one was requested, the hero goes back
        // to it.
        MotionState = resumes ? RequestedState : uint8_t{hmActionEnd};
      }
      break;
    case hmAfflicted:
    case hmDefending:
      if (WaitingMark == 2) WaitingMark = 0;
      break;
    case hmActionEnd:
    case hmEscapeFailed:
      // Clears the mark, then picks the resting state: a condition comes first, then a chosen
      // defence, then idle.
      WaitingMark = 0;
      if (GetWorstCondition() > 0) {
        MotionState = hmAfflicted;
      } else if (Action.Kind == akBasic && Action.Basic == baDefend) {
        MotionState = hmDefending;
      } else {
        MotionState = hmIdle;
      }
      break;
    case hmRunAway:
      // Runs 6 pixels per update, to the right at Facing 0 and to the left otherwise.
      if (Context().Hooks.Battle().CanEscape()) X = Sum(X, Facing == 0 ? kRunStep : -kRunStep);
      break;
    default: break;
  }
}

// ---- walking out and back

void TLcfgPlayerItem::WalkOut() {
  // Counts go 24, 26, so the limit of 25 makes the last step land exactly on the target.
  const int32_t c = std::min(MotionCounter, kWalkCounts);
  if (AttackMovement > 0) {
    // Measured from the home and not from the current X, so rounding can't add up.
    X = Along(HomeX, TargetX, c, kWalkCounts);
    Y = Along(HomeY, TargetY, c, kWalkCounts);
    if (AttackMovement == 2) {
      // Movement 2 adds a jump: the angle goes from 0 to 128 over the walk, with c = 12 giving 61.
      // Y is computed afresh each time, so the lift doesn't pile up.
      Y = Sum(Y, -RoundToInt32(LumenSin(static_cast<uint8_t>(c * 128 / kWalkCounts)) * kJumpHeight));
    }
  }
  // Without movement the hero still waits these counts in place before attacking.
  if (MotionCounter >= kWalkCounts) StartAttack();
}

void TLcfgPlayerItem::WalkBack() {
  // EndPhase sets the counter to 25, so the way back starts at 0 here and reaches 25 when the
  // counter passes 50.
  const int32_t c = std::clamp(MotionCounter - kWalkCounts, 0, kWalkCounts);
  if (AttackMovement > 0) {
    X = Along(TargetX, HomeX, c, kWalkCounts);
    Y = Along(TargetY, HomeY, c, kWalkCounts);
    if (AttackMovement == 2) {
      Y = Sum(Y, -RoundToInt32(LumenSin(static_cast<uint8_t>(c * 128 / kWalkCounts)) * kJumpHeight));
    }
  }
  if (MotionCounter >= kWalkBackEnd) {
    MotionState = hmActionEnd;
    // Also stops DrawBattler from drawing afterimages.
    AttackMovement = 0;
    AttackAfterimages = 0;
  }
}

// ---- the attack phases

int32_t TLcfgPlayerItem::HitRepeats() const {
  const TLcfBattleCMDItem* command = DataBase().LcfBattle.Commands.Find(LastCommand);
  // Repeats count only while the last command is the one they were given for; otherwise there is a
  // single use.
  if (LastCommand != 0 && LastCommand == RepeatCommand && command && command->Type <= 2) return std::max(RepeatCount, 1);
  return 1;
}

// Begins the action once the walk out is over. BattleByte chooses between skill and weapon, and
// EndPhase clears it again.
void TLcfgPlayerItem::StartAttack() {
  MotionCounter = 0;
  HitCount = 0;
  MissileTarget = 0;
  SkillStage = 0;
  if (BattleByte != 0) {
    // A skill: used as often as the command repeats.
    MotionState = hmSkill;
    WeaponRanged = 0;
    HitLimit = std::min(HitRepeats(), kMaxHits);
    return;
  }
  const TLcfItemItem* first = EquippedItem(0);
  const TLcfItemItem* second = EquippedItem(1);
  // The second hand starts only if it alone holds a weapon. With no weapon at all the first hand
  // strikes.
  const bool firstHand = (first && first->IsWeapon()) || !(second && second->IsWeapon());
  MotionState = firstHand ? hmFirstHand : hmSecondHand;
  SelectHand(firstHand ? 0 : 1);
}

// Prepares one hand's phase, first from StartAttack and then from RunHits for the second hand.
// Counter and hits restart, so each hand has its own limit.
void TLcfgPlayerItem::SelectHand(int32_t hand) {
  CurrentHand = hand;
  MotionCounter = 0;
  HitCount = 0;
  const TLcfItemItem* weapon = HandWeapon();
  const TLcfCBADataItem& data = WeaponData(hand);
  // Chunk 23: the weapon strikes every enemy.
  const bool all = weapon && weapon->Field23 != 0;
  // Only the two enemy scopes follow the weapon; one aimed at the party stays as it is.
  if (Action.Scope == tsOneEnemy || Action.Scope == tsAllEnemies) Action.Scope = all ? tsAllEnemies : tsOneEnemy;
  WeaponRanged = weapon && IsRanged(data) ? 1 : 0;
  MissileKind = weapon ? kestrel::MissileKind(*weapon) : 0;
  MissileMode = weapon ? kestrel::MissileMode(*weapon) : 0;
  if (MissileMode < kAtTarget || MissileMode > kOneAfterAnother) MissileMode = kAtTarget;
  // Flying to the middle or to each battler needs a weapon that strikes all, so otherwise these
  // modes fall back to a single target.
  if ((MissileMode == kAtMiddle || MissileMode == kAtEach) && !all) MissileMode = kAtTarget;
  // Speeds 0, 1 and 2 give 40, 80 and 120 counts; values outside are pulled to the nearest.
  FlightTime = kFlightStep * (1 + std::clamp(weapon ? MissileSpeed(data) : 0, 0, 2));

  // Repeats x (extra swings + 1), doubled for a weapon that attacks twice; at most 99.
  const TWide swings = std::max<TWide>(TWide{weapon ? ExtraSwings(data) : 0} + 1, 1);
  // Two repeats with one extra swing make 2 x 2 = 4 hits, or 8 for a weapon that attacks twice.
  // The wide type keeps the product exact until it is capped.
  const TWide hits = TWide{HitRepeats()} * swings * (AttacksTwice() ? 2 : 1);
  HitLimit = static_cast<int32_t>(std::min<TWide>(hits, kMaxHits));

  IBattleScene& battle = Context().Hooks.Battle();
  // Runs before MissileTarget is set, so the missile takes the target as it stands after this
  // call.
  battle.ValidateTarget(*this);
  MissileTarget = AimsAtAll(Action.Scope)
                      ? std::max(TSide(owner_, Context().Hooks, AimsAtParty(Action.Scope)).NextAlive(0), 0)
                      : Action.TargetIndex;

  // A hero who joined without being prepared has no sprites to play it on.
  if (weapon && ShownAsAnimation(data) && Sprites) {
    Sprites->WeaponAnimation.SetAnimation(DataBase().LcfAnimation.Find(DataAnimationId(data)), Facing == 1, true);
  }
  // Ranged weapons start no animation here; HitReady waits for the missile instead.
  if (WeaponRanged != 0) return;
  const int32_t animation = hand == 0 ? GetWeaponAnimation() : GetSecondWeaponAnimation();
  const bool mirrored = Facing == 1;
  TLcfgMonster& troop = *owner_.Save.LcfgMonster;
  switch (Action.Scope) {
    // The side being hit plays the animation, with -1 standing for all of its battlers.
    case tsOneHero: owner_.ShowBattleAnimation(animation, mirrored, Action.TargetIndex); break;
    case tsAllHeroes: owner_.ShowBattleAnimation(animation, mirrored, -1); break;
    case tsOneEnemy: troop.ShowBattleAnimation(animation, mirrored, Action.TargetIndex); break;
    case tsAllEnemies: troop.ShowBattleAnimation(animation, mirrored, -1); break;
    default: owner_.ShowBattleAnimation(animation, mirrored, -2); break;
  }
}

// True when no animation plays, so strip poses never hold up a hit. Frames last two counts, so 5
// frames are done at count 9, where UpdatePoseAnimation also stops a held one.
bool TLcfgPlayerItem::PoseAnimationDone() const {
  if (PoseAnimationId == 0 || !Sprites || !Sprites->PoseAnimation.Animation) return true;
  return PoseAnimationFrame >= int64_t{2} * Sprites->PoseAnimation.Animation->FrameCount() - 1;
}

// With nobody to fly to, the missile counts as landed at once.
bool TLcfgPlayerItem::MissileLanded() const { return MotionCounter >= FlightTime || MissileGoals().empty(); }

// A flight of 40 ends before the counter passes 59 and adds no delay; flights of 80 and 120 do.
bool TLcfgPlayerItem::HitReady() const {
  return MotionCounter > kHitCount && PoseAnimationDone() && !owner_.AnyBattleAnimationRuns() &&
         (WeaponRanged == 0 || MissileLanded());
}

// A scope without a side is never dead, so such an action still runs its course.
bool TLcfgPlayerItem::TargetSideDead() const {
  if (Action.Scope == tsNone || Action.Scope > tsAllEnemies) return false;
  return !TSide(owner_, Context().Hooks, AimsAtParty(Action.Scope)).AnyAlive();
}

// Pays the cost and strikes the targets of the scope. HitCount rises only when the hit is
// complete, which RunHits uses to tell a further missile from a further hit.
void TLcfgPlayerItem::DealHit() {
  int32_t cost = GetWeaponSpCost();
  // Half the cost, rounded up: 5 becomes 3.
  if (HasHalfSpCost()) cost = Saturate32((TWide{cost} + 1) / 2);
  if (cost > 0) LoseSp(cost);

  IBattleScene& battle = Context().Hooks.Battle();
  const TSide side(owner_, Context().Hooks, AimsAtParty(Action.Scope));
  if (WeaponRanged != 0 && MissileMode == kOneAfterAnother && AimsAtAll(Action.Scope)) {
    // One missile after another: this one's target, then on to the next living one.
    if (TLcfgUnitItem* target = side.At(MissileTarget); target && target->IsAlive()) battle.AttackTarget(*this, *target);
    // Leaves without counting while another living battler remains to be struck by this hit.
    const int32_t next = side.NextAlive(MissileTarget + 1);
    if (next >= 0) {
      MissileTarget = next;
      return;
    }
    // The round is over, so the next swing starts again at the first living battler.
    MissileTarget = std::max(side.NextAlive(0), 0);
  } else if (AimsAtAll(Action.Scope)) {
    for (int32_t i = 0; i < side.Count(); ++i) {
      TLcfgUnitItem* target = side.At(i);
      if (target && target->IsAlive()) battle.AttackTarget(*this, *target);
    }
  } else if (Action.Scope != tsNone) {
    if (TLcfgUnitItem* target = side.At(Action.TargetIndex)) battle.AttackTarget(*this, *target);
  }
  ++HitCount;
}

// Runs the hits of one hand. A dead target side or a blocking condition ends the attack at once.
void TLcfgPlayerItem::RunHits() {
  if (TargetSideDead() || HasBlockingCondition()) {
    EndPhase(false);
    return;
  }
  if (!HitReady()) return;
  const int32_t hits = HitCount;
  DealHit();
  // Restarts the wait, and the flight with it, for the next missile, swing or hand.
  MotionCounter = 0;
  if (HitCount == hits) return;  // the next missile of the same hit
  if (HitCount < HitLimit) {
    // The last hit may have changed who can be struck, so the target is checked again before the
    // next one.
    Context().Hooks.Battle().ValidateTarget(*this);
    if (!AimsAtAll(Action.Scope)) MissileTarget = Action.TargetIndex;
    return;
  }
  // The second hand follows the first if it has an animation; after the second hand the phase is
  // over.
  if (CurrentHand == 0 && GetSecondWeaponAnimation() > 0) {
    MotionState = hmSecondHand;
    SelectHand(1);
  } else {
    EndPhase(true);
  }
}

// Works in stages across updates: stage 0 pays and starts the animation, stage 1 waits for it and
// may start a reflection, stage 2 waits for that. Then the skill is applied.
void TLcfgPlayerItem::RunSkill() {
  const TLcfSkillItem* skill = DataBase().LcfSkill.Find(Action.SkillId);
  if (!skill || TargetSideDead() || HasBlockingCondition()) {
    EndPhase(false);
    return;
  }
  IBattleScene& battle = Context().Hooks.Battle();
  if (SkillStage == 0) {
    if (!HitReady()) return;
    // A skill cast by an item costs nothing; a use the hero can no longer pay for ends the phase.
    if (Action.Kind != akItem) {
      if (!CanUseSkill(skill->ID)) {
        EndPhase(false);
        return;
      }
      LoseSp(GetSkillSpCost(*skill));
    }
    battle.StartSkillAnimation(*this);
    SkillStage = 1;
    return;
  }
  if (owner_.AnyBattleAnimationRuns()) return;
  if (SkillStage == 1 && battle.StartSkillReflection(*this)) {
    // Stage 2 skips the reflection test, so a reflection is started once per use at most.
    SkillStage = 2;
    return;
  }
  battle.ApplySkill(*this);
  SkillStage = 0;
  MotionCounter = 0;
  // More uses start over at stage 0 and pay again.
  if (++HitCount >= HitLimit) EndPhase(true);
}

// Both results walk back the same way. BattleByte is cleared so the next attack uses the weapon
// unless a skill is set anew.
void TLcfgPlayerItem::EndPhase(bool completed) {
  MotionState = completed ? hmReturn : hmStepBack;
  MotionCounter = kWalkCounts;
  HitCount = 0;
  SkillStage = 0;
  BattleByte = 0;
}

// ---- missiles

std::vector<TPoint> TLcfgPlayerItem::MissileGoals() const {
  // Where the missiles of this hit fly: one place, one per living battler, or none. Places are
  // read at each call, so a missile follows a target that moves.
  std::vector<TPoint> goals;
  if (WeaponRanged == 0) return goals;
  const TSide side(owner_, Context().Hooks, AimsAtParty(Action.Scope));
  const auto add = [&goals](const TLcfgUnitItem* battler) {
    if (battler) goals.push_back({battler->X, battler->Y});
  };
  if (MissileMode == kAtEach) {
    for (int32_t i = 0; i < side.Count(); ++i) {
      const TLcfgUnitItem* battler = side.At(i);
      if (battler && battler->IsAlive()) add(battler);
    }
  } else if (MissileMode == kAtMiddle) {
    // The mean place of the present battlers; with none there is no missile.
    TWide sumX = 0;
    TWide sumY = 0;
    int32_t present = 0;
    for (int32_t i = 0; i < side.Count(); ++i) {
      const TLcfgUnitItem* battler = side.At(i);
      if (!battler || battler->Present == 0) continue;
      sumX += battler->X;
      sumY += battler->Y;
      ++present;
    }
    // Battlers at X 60 and 101 give 161 / 2 = 80.
    if (present > 0) goals.push_back({Saturate32(sumX / present), Saturate32(sumY / present)});
  } else if (MissileMode == kOneAfterAnother || !AimsAtAll(Action.Scope)) {
    add(side.At(MissileTarget));
  } else {
    // A whole side as target in the plain mode still gets a single missile, sent to the first
    // living battler.
    add(side.At(side.NextAlive(0)));
  }
  return goals;
}

std::vector<TPoint> TLcfgPlayerItem::MissilePositions() const {
  std::vector<TPoint> positions;
  for (const TPoint& goal : MissileGoals()) {
    // MotionCounter serves as the flight time, since it restarts with every hit.
    positions.push_back(MissilePosition(MissileKind, {X, Y}, goal, MotionCounter, FlightTime));
  }
  return positions;
}

// ---- strip frames and pose animations

void TLcfgPlayerItem::UpdateFrameIndex() {
  const int32_t c = std::max(MotionCounter, 0);
  // Counts 0, 20, 40 and 60 show frames 0, 1, 2, 1, and the cycle repeats every 80. The damaged
  // pose uses the other table and stays on frame 2 instead.
  static constexpr int32_t kPingPong[4] = {0, 1, 2, 1};
  static constexpr int32_t kHoldLast[4] = {0, 1, 2, 2};
  switch (MotionState) {
    case hmFirstHand:
    case hmSecondHand: {
      const TLcfAnimation2Item* set = BattlerSet();
      // A speed at or below 0 counts as 1.
      const int32_t speed = std::max(set ? PoseSpeed(*set) : 1, 1);
      // Plays the strip once and stops on the last frame: at speed 10, count 25 gives frame 2 and
      // so does every later one.
      FrameIndex = std::min(c / speed, kLastFrame);
      break;
    }
    case hmDamaged: FrameIndex = kHoldLast[(c / kIdleFrameCounts) % 4]; break;
    case hmDefending: FrameIndex = std::min(c / kIdleFrameCounts, kLastFrame); break;
    default: FrameIndex = kPingPong[(c / kIdleFrameCounts) % 4]; break;
  }
}

// Starts a pose's animation when the state changes, then advances it by one count per update.
void TLcfgPlayerItem::UpdatePoseAnimation() {
  if (!Sprites) return;
  TLcfAnimationGraphic& graphic = Sprites->PoseAnimation;
  if (MotionState != LastState) {
    // Recorded before the returns below, so a pose without an animation isn't looked up again on
    // every update.
    LastState = MotionState;
    PoseAnimationId = 0;
    PoseAnimationFrame = 0;
    const TLcfAnimation2Item* set = BattlerSet();
    const TLcfBattleMyCharacterItem* pose = set ? set->Poses.Items(GetStatePose()) : nullptr;
    if (!pose || !PoseIsAnimation(*pose)) return;
    const TLcfAnimationItem* animation = DataBase().LcfAnimation.Find(kestrel::PoseAnimationId(*pose));
    if (!animation) return;
    graphic.SetAnimation(animation, false, false);
    PoseAnimationId = animation->ID;
    return;
  }
  if (PoseAnimationId == 0 || !graphic.Animation) return;
  const int64_t end = int64_t{2} * graphic.Animation->FrameCount();
  // These states stop at the end of the animation; the others start it over.
  const bool holds = MotionState == hmFirstHand || MotionState == hmSecondHand || MotionState == hmSkill ||
                     MotionState == hmDead || MotionState == hmDefending;
  // A held animation stays on its last frame, silent.
  if (holds && PoseAnimationFrame >= end - 1) return;
  ++PoseAnimationFrame;
  if (PoseAnimationFrame >= end) PoseAnimationFrame = 0;
  // Sounds play on the second count of each frame, so once per showing: count 7 plays those of
  // frame 3.
  if (PoseAnimationFrame % 2 == 1) graphic.PlayTimingSounds(PoseAnimationFrame / 2);
}

}  // namespace kestrel
