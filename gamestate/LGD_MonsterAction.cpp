// Enemies: the action choice by the monster's weighed action patterns.
#include <algorithm>
#include <vector>

#include "gamestate/Assertion.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr const char* kModule = "LGD_Monster";
// Bounds the random search for an ally in TakePattern, which could otherwise go on without end
// when the skill affects nobody.
constexpr int32_t kSkillTargetDraws = 100;

// Pattern kinds.
constexpr uint8_t kBasicPattern = 0;
constexpr uint8_t kSkillPattern = 1;
constexpr uint8_t kTransformPattern = 2;

// Pattern conditions.
enum : uint8_t {
  kAlways = 0,
  kSwitch = 1,
  kTurn = 2,
  kLivingEnemies = 3,
  kHpPercent = 4,
  kSpPercent = 5,
  kPartyLevel = 6,
  kPartyExhaustion = 7,
};

// Skill scopes.
enum : uint8_t { kOneEnemy = 0, kAllEnemies = 1, kSelf = 2, kOneAlly = 3, kAllAllies = 4 };

// Both ends belong to the range, and a low above the high matches nothing.
bool Within(int64_t low, int64_t value, int64_t high) { return low <= value && value <= high; }

}  // namespace

// Returns the place in the party, not the hero's ID. Drawing again after each miss gives every
// living member the same chance, at the cost of an unfixed number of random draws.
int32_t TLcfgMonsterItem::RandomLivingHero() const {
  const TLcfgSaveData& save = owner_.Save;
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  const auto living = [&](int32_t place) {
    const TLcfgPlayerItem* hero = save.LcfgPlayer->Find(party.GetMemberId(place));
    return hero && hero->IsAlive();
  };
  bool anyone = false;
  for (int32_t i = 0; i < party.MemberCount && !anyone; ++i) anyone = living(i);
  // Drawing on while nobody lives would never end.
  if (!anyone) return -1;
  for (;;) {
    const int32_t place = Random().Random(party.MemberCount);
    if (living(place)) return place;
  }
}

bool TLcfgMonsterItem::PatternHolds(const TLcfMonsterActItem& pattern) const {
  const int64_t low = pattern.ConditionLow;
  const int64_t high = pattern.ConditionHigh;
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  switch (pattern.ConditionType) {
    case kAlways: return true;
    // Chunk 8: the switch.
    case kSwitch: return owner_.Save.LcfgSystem->GetSwitch(pattern.Field8) != 0;
    case kTurn: return party.IsTurn(pattern.ConditionHigh, pattern.ConditionLow);
    case kLivingEnemies: return Within(low, owner_.CountAlive(), high);
    // A maximum at or below 0 leaves the percentage undefined: the pattern does not apply.
    case kHpPercent: {
      // The percentage is cut to a whole number: 199 of 300 HP is 66, so a range from 67 does not
      // match. The product is formed in 64 bits, so a large HP cannot overflow it.
      const int32_t maxHp = GetMaxHp();
      return maxHp > 0 && Within(low, int64_t{Hp} * 100 / maxHp, high);
    }
    case kSpPercent: {
      const int32_t maxSp = GetMaxSp();
      return maxSp > 0 && Within(low, int64_t{Sp} * 100 / maxSp, high);
    }
    case kPartyLevel: return Within(low, party.AverageLevel(), high);
    case kPartyExhaustion: return Within(low, party.ExhaustionPercent(), high);
    default: return false;
  }
}

// Zero takes the pattern out of the choice; any other answer is its positive rating.
int64_t TLcfgMonsterItem::PatternWeight(const TLcfMonsterActItem& pattern) const {
  // Kinds beyond transform are no action an enemy can take.
  if (pattern.Kind > kTransformPattern || pattern.Rating <= 0 || !PatternHolds(pattern)) return 0;
  if (pattern.Kind == kSkillPattern && !CanUseSkill(pattern.SkillID)) return 0;
  return pattern.Rating;
}

// The action is cleared first, so each early return leaves the enemy without one.
void TLcfgMonsterItem::ChooseAction() {
  Action.Clear();
  if (!CanAct()) return;
  // Tested before the other restriction, so a charged enemy attacks a hero even when both apply.
  if (HasRestriction2() || Charged != 0) {
    const int32_t target = RandomLivingHero();
    if (target < 0) return;
    Action.Kind = akBasic;
    Action.Basic = baAttack;
    Action.Scope = tsOneHero;
    Action.TargetIndex = target;
    return;
  }
  if (HasRestriction3()) {
    Action.Kind = akBasic;
    Action.Basic = baAttack;
    Action.Scope = tsOneEnemy;
    // Drawn over the whole troop, so the enemy itself, hidden members and defeated ones can come
    // up. The count is at least 1, since this enemy belongs to the troop.
    Action.TargetIndex = Random().Random(owner_.Count());
    return;
  }

  const TLcfMonsterAct& patterns = Data().Actions;
  // One weight per pattern, at the same index. The best rating must be known before any weight can
  // be scaled, hence two passes.
  std::vector<int64_t> weights(static_cast<size_t>(patterns.Count()), 0);
  int64_t best = 0;
  for (int32_t i = 0; i < patterns.Count(); ++i) {
    weights[static_cast<size_t>(i)] = PatternWeight(*patterns.Items(i));
    best = std::max(best, weights[static_cast<size_t>(i)]);
  }
  if (best <= 0) return;
  for (int32_t i = 0; i < patterns.Count(); ++i) {
    int64_t& w = weights[static_cast<size_t>(i)];
    // Only ratings less than 10 below the best stay in: 50, 45 and 40 become 10, 5 and 0. The best
    // is not taken anew when a skill drops out below, so the weights of the others stay as they
    // are.
    if (w > 0) w = std::max<int64_t>(0, w + 10 - best);
    const TLcfMonsterActItem& pattern = *patterns.Items(i);
    if (w == 0 || pattern.Kind != kSkillPattern) continue;
    const TLcfSkillItem* skill = DataBase().LcfSkill.Find(pattern.SkillID);
    if (!skill || !skill->IsNormal()) continue;
    // Nobody the skill could affect.
    if (skill->Scope == kSelf && !IsSkillEffective(skill->ID)) w = 0;
    // One member the skill would affect is enough to keep the pattern.
    if (skill->Scope == kOneAlly || skill->Scope == kAllAllies) {
      bool someone = false;
      for (int32_t k = 0; k < owner_.Count() && !someone; ++k) someone = owner_.Items(k)->IsSkillEffective(skill->ID);
      if (!someone) w = 0;
    }
  }
  int64_t sum = 0;
  for (int64_t w : weights) sum += w;
  if (sum <= 0) return;
  // At most ten per pattern: the sum stays far below 2^31 for any catalog that fits in memory.
  int64_t r = Random().Random(Saturate32(sum));
  for (int32_t i = 0; i < patterns.Count(); ++i) {
    // Walks the weights until the draw is used up. With weights 10 and 5, a draw of 12 falls to 2,
    // then to -3, which picks the second. A weight of 0 never turns the draw negative, so such a
    // pattern cannot be picked.
    r -= weights[static_cast<size_t>(i)];
    if (r < 0) {
      TakePattern(*patterns.Items(i));
      return;
    }
  }
  // The draw is below the sum of the weights, so the loop returns before this point.
  AssertionFailed(kModule);
}

// PatternWeight lets only kinds 0 to 2 through, so the default branch below stands for the
// transformation.
void TLcfgMonsterItem::TakePattern(const TLcfMonsterActItem& pattern) {
  Action.Kind = pattern.Kind;
  // When no hero lives the action is cleared again and the caller returns at once, so the
  // pattern's switches are not recorded either.
  const auto onRandomHero = [this] {
    const int32_t target = RandomLivingHero();
    if (target < 0) {
      Action.Clear();
      return false;
    }
    Action.Scope = tsOneHero;
    Action.TargetIndex = target;
    return true;
  };
  switch (pattern.Kind) {
    case kBasicPattern:
      // Chunk 2: the basic action.
      Action.Basic = pattern.Field2;
      if (Action.Basic == baAttack || Action.Basic == baDoubleAttack) {
        if (!onRandomHero()) return;
      } else if (Action.Basic == baSelfDestruct) {
        Action.Scope = tsAllHeroes;
      }
      break;
    case kSkillPattern: {
      Action.SkillId = pattern.SkillID;
      const TLcfSkillItem* skill = DataBase().LcfSkill.Find(pattern.SkillID);
      if (!skill || !skill->IsNormal()) break;
      // Skill scopes are seen from the user's side, while the action's scopes name the actual
      // sides: a monster's kOneEnemy therefore becomes tsOneHero, and its allies are tsOneEnemy.
      switch (skill->Scope) {
        case kOneEnemy:
          if (!onRandomHero()) return;
          break;
        case kAllEnemies: Action.Scope = tsAllHeroes; break;
        case kSelf:
          Action.Scope = tsOneEnemy;
          // IDs start at 1 and target indexes at 0: the enemy with ID 3 aims at index 2.
          Action.TargetIndex = ID - 1;
          break;
        case kOneAlly: {
          Action.Scope = tsOneEnemy;
          // The first enemy remains the target when none of the draws finds a member the skill
          // affects.
          Action.TargetIndex = 0;
          for (int32_t draw = 0; draw < kSkillTargetDraws; ++draw) {
            const int32_t index = Random().Random(owner_.Count());
            if (owner_.Items(index)->IsSkillEffective(skill->ID)) {
              Action.TargetIndex = index;
              break;
            }
          }
          break;
        }
        case kAllAllies: Action.Scope = tsAllEnemies; break;
        default: break;
      }
      break;
    }
    default:
      // Chunk 4: the monster it becomes.
      Action.TransformId = pattern.Field4;
      break;
  }
  // Chunks 9-12: switches turned on and off by the action.
  if (pattern.Field9 != 0) Action.SwitchOn = pattern.Field10;
  // Independent of the switch above, so one action can carry both. The numbers are only noted in
  // the action here; no switch changes yet.
  if (pattern.Field11 != 0) Action.SwitchOff = pattern.Field12;
}

}  // namespace kestrel
