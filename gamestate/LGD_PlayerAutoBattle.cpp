// Heroes: the action under auto battle or confusion, by rating the attack and every learned skill.
#include <algorithm>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr int32_t kDeath = 1;

// Hundredths added to a rating so that near-equal choices vary from turn to turn; dividing by
// 100.0 keeps the fraction.
double RandomPart(RandomGenerator& random) { return random.Random(100) / 100.0; }

}  // namespace

// Turns the hero's database id into the 0-based place that action targets use, by scanning the
// current members.
int32_t TLcfgPlayerItem::PartyPlace() const {
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    if (party.GetMemberId(i) == ID) return i;
  }
  return -1;
}

// Lowest troop index wins; empty places and dead enemies are passed over. Both rating methods
// compare addresses with this result to favour the enemy in front.
TLcfgUnitItem* TLcfgPlayerItem::FirstLivingEnemy() const {
  const TSceneHooks& hooks = Context().Hooks;
  for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
    TLcfgUnitItem* enemy = hooks.EnemyAt(i);
    if (enemy && enemy->IsAlive()) return enemy;
  }
  return nullptr;
}

// Share of maximum SP the skill costs. The percentage is truncated to whole SP first: 15 percent
// of 250 is 37, giving 0.148. The 64-bit product cannot overflow, and a maximum of 0 returns
// before the division.
double TLcfgPlayerItem::CostRatio(const TLcfSkillItem& skill) const {
  const int32_t maxSp = GetMaxSp();
  if (maxSp <= 0) return 0;
  const int64_t cost = skill.UsePercentCost != 0 ? int64_t{maxSp} * skill.PercentCost / 100 : skill.SpCost;
  return static_cast<double>(cost) / maxSp;
}

// Share of the enemy's remaining HP the attack would take, capped at 1. 30 damage against 120 HP
// gives 0.25; for the first living enemy that becomes 0.875, then 1.3125 plus the random part.
double TLcfgPlayerItem::RateAttackOnTarget(const TLcfgUnitItem& enemy) {
  if (!enemy.IsAlive()) return 0;
  const double hp = enemy.Hp;
  double r = std::min(static_cast<double>(ComputeAttackDamage(enemy)), hp) / hp;
  // Exact comparison works here: a lethal hit makes min return hp itself, and hp / hp is exactly
  // 1.
  if (r == 1) r = 1.5;
  if (&enemy == FirstLivingEnemy()) r = r * 1.5 + 0.5;
  return r > 0 ? r * 1.5 + RandomPart(Random()) : r;
}

double TLcfgPlayerItem::RateSkillOnTarget(const TLcfSkillItem& skill, const TLcfgUnitItem& target) {
  const double k = CostRatio(skill);
  if (skill.Scope <= 1) {
    if (!target.IsAlive() || skill.AffectHp == 0) return 0;
    const double hp = target.Hp;
    double r = std::min(static_cast<double>(ComputeSkillEffect(skill.ID, target)), hp) / hp;
    if (r == 1) r = 1.5;
    // The cost penalty is clamped before the bonus below. With 0.75 of the HP taken and a quarter
    // of the SP spent, 0.6875 remains, or 1.53125 on the first living enemy.
    r = std::max(0.0, r - k * 0.25);
    if (&target == FirstLivingEnemy()) r = r * 1.5 + 0.5;
    return r;
  }
  if (target.IsAlive()) {
    const int32_t maxHp = target.GetMaxHp();
    if (skill.AffectHp == 0 || maxHp <= 0) return 0;
    // Healing counts only up to the HP missing, so an unhurt ally rates 0. At 150 of 200 HP, an
    // effect of 80 counts as 50 and gives 0.25 before the cost.
    const double missing = static_cast<double>(int64_t{maxHp} - target.Hp);
    const double r = std::min(static_cast<double>(ComputeSkillEffect(skill.ID, target)), missing) / maxHp;
    return std::max(0.0, r - k * 0.125);
  }
  // A dead ally is worth something only to a skill that carries the death condition; base power 50
  // gives 1.05, above any healing rating, which cannot exceed 1.
  return skill.GetConditionFlag(kDeath) ? skill.BasePower / 1000.0 + 1 : 0;
}

// Single-target scopes take the best target's rating, group scopes the sum over all targets. The
// random part is added once, and only to a positive result, so an unusable skill stays at 0.
double TLcfgPlayerItem::RateSkill(int32_t skillId) {
  const TLcfSkillItem* skill = DataBase().LcfSkill.Find(skillId);
  if (!skill || !skill->IsNormal() || !CanUseSkill(skillId)) return 0;
  const TSceneHooks& hooks = Context().Hooks;
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  const auto overTroop = [&](bool sum) {
    double r = 0;
    for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
      if (const TLcfgUnitItem* enemy = hooks.EnemyAt(i)) {
        const double rating = RateSkillOnTarget(*skill, *enemy);
        r = sum ? r + rating : std::max(r, rating);
      }
    }
    return r;
  };
  const auto overParty = [&](bool sum) {
    double r = 0;
    for (int32_t i = 0; i < party.MemberCount; ++i) {
      if (const TLcfgPlayerItem* hero = owner_.Find(party.GetMemberId(i))) {
        const double rating = RateSkillOnTarget(*skill, *hero);
        r = sum ? r + rating : std::max(r, rating);
      }
    }
    return r;
  };
  double r = 0;
  switch (skill->Scope) {
    case 0: r = overTroop(false); break;
    case 1: r = overTroop(true); break;
    case 2: r = RateSkillOnTarget(*skill, *this); break;
    case 3: r = overParty(false); break;
    case 4: r = overParty(true); break;
    default: break;
  }
  return r > 0 ? r + RandomPart(Random()) : r;
}

// Clears the action first, so each early return without a choice leaves it empty. Restrictions
// override the ratings; otherwise the best attack rating competes with the best skill rating.
void TLcfgPlayerItem::ChooseAutoAction() {
  Action.Clear();
  if (!CanAct()) return;
  const TSceneHooks& hooks = Context().Hooks;
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;

  if (HasRestriction2() || HasRestriction3()) {
    // Restriction 2 wins when both are present and aims at the troop; restriction 3 alone aims at
    // the party.
    const bool foes = HasRestriction2();
    const int32_t size = foes ? hooks.EnemyCount() : party.MemberCount;
    // Nobody to hit: no action.
    if (size < 1) return;
    Action.Kind = akBasic;
    Action.Basic = baAttack;
    Action.Scope = foes ? tsOneEnemy : tsOneHero;
    Action.TargetIndex = Random().Random(size);
    return;
  }

  // Kept parallel to Skills. Rating a skill again would draw a new random part, so the winner must
  // be found among these stored values.
  std::vector<double> ratings;
  ratings.reserve(Skills.size());
  double best = 0;
  for (uint16_t skillId : Skills) {
    ratings.push_back(RateSkill(skillId));
    best = std::max(best, ratings.back());
  }
  double attack = 0;
  for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
    if (const TLcfgUnitItem* enemy = hooks.EnemyAt(i)) attack = std::max(attack, RateAttackOnTarget(*enemy));
  }

  // The target of the highest rating; strictly greater replaces, index 0 when every rating is 0.
  const auto bestOf = [](int32_t count, auto&& rate) {
    int32_t index = 0;
    double top = 0;
    for (int32_t i = 0; i < count; ++i) {
      const double r = rate(i);
      if (r > top) {
        top = r;
        index = i;
      }
    }
    return index;
  };
  // Adapts a rating by enemy to one by troop index. An empty place gives 0, which never replaces
  // the current best.
  const auto enemyRating = [&](auto&& rate) {
    return [&hooks, rate](int32_t i) {
      const TLcfgUnitItem* enemy = hooks.EnemyAt(i);
      return enemy ? rate(*enemy) : 0.0;
    };
  };

  // Ties go to the attack, including when everything rates 0. Past this branch best is therefore
  // above 0 and came from a stored rating, so the search below always finds an entry.
  if (attack >= best) {
    Action.Kind = akBasic;
    Action.Basic = baAttack;
    if (AttacksAll()) {
      Action.Scope = tsAllEnemies;
      return;
    }
    Action.Scope = tsOneEnemy;
    Action.TargetIndex = bestOf(hooks.EnemyCount(), enemyRating([this](const TLcfgUnitItem& enemy) {
                                  return RateAttackOnTarget(enemy);
                                }));
    return;
  }

  // Equal ratings resolve to the earliest skill in the list. Its record exists, since RateSkill
  // gives 0 for a skill the database lacks.
  const size_t chosen = static_cast<size_t>(std::find(ratings.begin(), ratings.end(), best) - ratings.begin());
  const TLcfSkillItem& skill = *DataBase().LcfSkill.GetByID(Skills[chosen]);
  Action.Kind = akSkill;
  Action.SkillId = skill.ID;
  const auto skillOn = [this, &skill](const TLcfgUnitItem& target) { return RateSkillOnTarget(skill, target); };
  switch (skill.Scope) {
    case 0:
      Action.Scope = tsOneEnemy;
      Action.TargetIndex = bestOf(hooks.EnemyCount(), enemyRating(skillOn));
      break;
    case 1:
      Action.Scope = tsAllEnemies;
      break;
    case 2:
      Action.Scope = tsOneHero;
      // A hero who is not a member has place -1, which becomes index 0.
      Action.TargetIndex = std::max(PartyPlace(), 0);
      break;
    case 3:
      Action.Scope = tsOneHero;
      Action.TargetIndex = bestOf(party.MemberCount, [&](int32_t i) {
        const TLcfgPlayerItem* hero = owner_.Find(party.GetMemberId(i));
        return hero ? skillOn(*hero) : 0.0;
      });
      break;
    case 4:
      Action.Scope = tsAllHeroes;
      break;
    default:
      break;
  }
}

}  // namespace kestrel
