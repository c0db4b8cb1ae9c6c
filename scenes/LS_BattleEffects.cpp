// The effect routines: HP, SP, battle stats, attribute ranks and conditions, each with its chance
// test, sound and pop-up; true when something changed.
#include <algorithm>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

// Applies single battle effects to a target and reports the outcome as a bool. The routines that
// take a chance roll against it and leave the target alone if the roll fails; amounts are then
// limited, the battler is changed, and message lines and trace are updated. Healing by negative
// damage and by HealTarget meets in HealNow, and damage, absorbed HP and inflicted conditions that
// leave the target at 0 HP lead to OnDefeated. A failed roll is silent, since none of the effect
// routines calls Miss.
constexpr int32_t kMaxHpChange = 9999;
constexpr int32_t kMaxStatChange = 999;

bool Defending(const TLcfgUnitItem& target) {
  return target.Action.Kind == akBasic && target.Action.Basic == baDefend;
}

// Integer halving rounds down at each step: 7 becomes 3 for a defender and 1 with strong defense.
int32_t Halved(const TLcfgUnitItem& target, int32_t amount) {
  if (!Defending(target)) return amount;
  amount /= 2;
  if (target.HasStrongDefense()) amount /= 2;
  return amount;
}

}  // namespace

void TLcfBattleScene::ClearMessageLines() {
  // Lines before MessageLine are kept; a negative value clears all four, and 4 or more clears
  // none.
  for (int32_t i = std::max(0, MessageLine); i < 4; ++i) BattleMessageWindow.Lines[static_cast<size_t>(i)].clear();
  if (BattleMessageWindow.IsVisible()) BattleMessageWindow.Refresh();
}

// The result is always false, so a caller can return it directly as its own.
bool TLcfBattleScene::Miss(TLcfgUnitItem& target) {
  ClearMessageLines();
  PlaySound(services_.System.GetEvasionSound());
  target.PopupTimer = kPopupText;
  target.ShowPopupText(services_.Game.DataBase.LcfVocabulary.Term39);
  Trace(target, "miss", &target, 0);
  return false;
}

bool TLcfBattleScene::DamageTarget(TLcfgUnitItem& target, int32_t amount, int32_t popupTimer, int32_t shakeOffChance,
                                   int32_t chance) {
  RandomGenerator& random = services_.Game.Random;
  if (random.Random(100) >= chance) return false;
  // A negative amount heals, once, without the damage sound.
  if (amount < 0) return HealNow(target, amount == INT32_MIN ? INT32_MAX : -amount);
  ClearMessageLines();
  // Halving comes before the limit: 30000 against strong defense gives 7500, while limiting first
  // would give 2499.
  amount = std::min(Halved(target, amount), kMaxHpChange);
  if (auto* enemy = dynamic_cast<TLcfgMonsterItem*>(&target)) {
    PlaySound(services_.System.GetEnemyDamageSound());
    enemy->StartHitEffect(20);
  } else {
    if (auto* hero = dynamic_cast<TLcfgPlayerItem*>(&target); hero && amount > 0) {
      // The current motion must be saved before it is overwritten, or it would be lost. Damage of
      // 0 leaves the pose alone but still plays the sound.
      hero->RequestedState = hero->MotionState;
      hero->MotionState = hmDamaged;
      hero->MotionCounter = 0;
    }
    PlaySound(services_.System.GetAllyDamageSound());
  }
  target.Damage(amount, true);
  target.PopupTimer = popupTimer;
  Trace(target, "damage", &target, amount);
  if (target.Hp == 0) {
    OnDefeated(target);
  } else if (random.Random(10) < shakeOffChance) {
    ShakeOffConditions(target);
  }
  return true;
}

bool TLcfBattleScene::HealTarget(TLcfgUnitItem& target, int32_t amount, int32_t chance) {
  if (services_.Game.Random.Random(100) >= chance) return false;
  return HealNow(target, amount);
}

// Rolls no chance; callers have done so. The message lines are cleared even if the heal is then
// refused, and a target at 0 HP can't be brought back this way.
bool TLcfBattleScene::HealNow(TLcfgUnitItem& target, int32_t amount) {
  ClearMessageLines();
  amount = std::min(amount, kMaxHpChange);
  // A heal of nothing or less changes nothing.
  if (target.Hp == 0 || amount <= 0) return false;
  target.Heal(amount);
  Trace(target, "heal", &target, amount);
  return true;
}

bool TLcfBattleScene::LowerStat(TLcfgUnitItem& target, int32_t stat, int32_t chance, int32_t amount) {
  if (services_.Game.Random.Random(100) >= chance) return false;
  amount = std::min(amount, kMaxStatChange);
  if (amount <= 0) return false;
  // Stat 1 is SP and has its own routine; other numbers go to the battle stats. A change of 0
  // counts as failure and leaves the message lines as they were.
  const int32_t change = stat == 1 ? target.LoseSp(amount) : target.LowerBattleStat(stat, amount);
  if (change == 0) return false;
  ClearMessageLines();
  // Packs stat and amount into one number: stat 3 lowered by 50 is traced as 30050. The limit of
  // 999 keeps the amount from running into the stat digits. It is the requested amount, not the
  // change achieved.
  Trace(target, "lower", &target, stat * 10000 + amount);
  return true;
}

bool TLcfBattleScene::RaiseStat(TLcfgUnitItem& target, int32_t stat, int32_t chance, int32_t amount) {
  if (services_.Game.Random.Random(100) >= chance) return false;
  amount = std::clamp(amount, 0, kMaxStatChange);
  // Raising SP counts even when nothing changes (a full bar, an effect of 0).
  if (stat == 1) {
    target.GainSp(amount);
  } else if (amount == 0 || target.ChangeBattleStat(stat, amount) == 0) {
    return false;
  }
  ClearMessageLines();
  Trace(target, "raise", &target, stat * 10000 + amount);
  return true;
}

bool TLcfBattleScene::AbsorbHp(TLcfgUnitItem& user, TLcfgUnitItem& target, int32_t chance, int32_t amount) {
  if (services_.Game.Random.Random(100) >= chance) return false;
  // Limiting to the target's HP means the user is healed by no more than the target had. With 40
  // HP left, a hit of 100 on a defender is halved to 50 and then cut to 40.
  amount = std::min({kMaxHpChange, Halved(target, amount), target.Hp});
  if (amount <= 0) return false;
  ClearMessageLines();
  target.Damage(amount, true);
  user.Heal(amount);
  Trace(user, "absorb", &target, amount);
  if (target.Hp == 0) OnDefeated(target);
  return true;
}

bool TLcfBattleScene::AbsorbSp(TLcfgUnitItem& user, TLcfgUnitItem& target, int32_t chance, int32_t amount) {
  if (services_.Game.Random.Random(100) >= chance) return false;
  // Defending doesn't reduce this one, unlike absorbed HP. The amount is fixed before LoseSp
  // changes the target's SP, so both calls use the same number.
  amount = std::min({kMaxStatChange, amount, target.Sp});
  if (amount <= 0) return false;
  target.LoseSp(amount);
  user.GainSp(amount);
  ClearMessageLines();
  Trace(user, "absorb sp", &target, amount);
  return true;
}

bool TLcfBattleScene::TryInflict(TLcfgUnitItem& target, int32_t condition, int32_t rate) {
  const TLcfStatusItem* record = services_.Game.DataBase.LcfStatus.Find(condition);
  if (!record) return false;
  // A condition already present counts as success without a roll.
  if (target.GetCondition(condition) > 0) {
    if (!record->Field53.empty()) ClearMessageLines();
    return true;
  }
  const int32_t rank = target.GetConditionRank(condition);
  int64_t classRate = 0;
  switch (rank) {
    case 0: classRate = record->Field11; break;
    case 1: classRate = record->Field12; break;
    case 2: classRate = record->Field13; break;
    case 3: classRate = record->Field14; break;
    case 4: classRate = record->Field15; break;
    default: classRate = 0; break;
  }
  // Two percentages are applied in turn, each rounded down: rate 80 with class rate 50 gives 40,
  // and a resistance of 25 leaves 30. A rank outside 0 to 4 has class rate 0. The 64-bit
  // arithmetic keeps large rates from overflowing.
  const int64_t effective = int64_t{rate} * classRate / 100;
  if (services_.Game.Random.Random(100) >= effective * (100 - int64_t{target.GetResistRate(condition)}) / 100) {
    return false;
  }
  target.AddCondition(condition);
  // AddCondition may not take effect, so the condition is read back before success is reported.
  if (target.GetCondition(condition) <= 0) return false;
  ClearMessageLines();
  Trace(target, "inflict", &target, condition);
  if (target.Hp == 0) OnDefeated(target);
  return true;
}

bool TLcfBattleScene::TryCure(TLcfgUnitItem& target, int32_t condition, int32_t chance) {
  // The roll comes first, so a random number is used up even if the target doesn't have the
  // condition.
  if (services_.Game.Random.Random(100) >= chance || target.GetCondition(condition) <= 0) return false;
  target.RemoveCondition(condition);
  ClearMessageLines();
  Trace(target, "cure", &target, condition);
  return true;
}

bool TLcfBattleScene::LowerAttribute(TLcfgUnitItem& target, int32_t attribute, int32_t chance) {
  // The roll must stay on the left: the shift changes the target, and short-circuiting skips it
  // when the roll fails.
  if (services_.Game.Random.Random(100) >= chance || !target.LowerAttributeShift(attribute)) return false;
  ClearMessageLines();
  return true;
}

bool TLcfBattleScene::RaiseAttribute(TLcfgUnitItem& target, int32_t attribute, int32_t chance) {
  if (services_.Game.Random.Random(100) >= chance || !target.RaiseAttributeShift(attribute)) return false;
  ClearMessageLines();
  return true;
}

void TLcfBattleScene::OnDefeated(TLcfgUnitItem& target) {
  auto* enemy = dynamic_cast<TLcfgMonsterItem*>(&target);
  // Heroes get no sound or vanishing here.
  if (!enemy) return;
  PlaySound(services_.System.GetEnemyDefeatSound());
  enemy->StartVanish();
}

void TLcfBattleScene::ShakeOffConditions(TLcfgUnitItem& target) {
  const TLcfStatus& conditions = services_.Game.DataBase.LcfStatus;
  // IDs start at 1, so the count itself is included. Each condition held rolls separately, so one
  // hit can remove several.
  for (int32_t id = 1; id <= target.ConditionCount; ++id) {
    if (target.GetCondition(id) <= 0) continue;
    const TLcfStatusItem* record = conditions.Find(id);
    if (record && static_cast<int32_t>(services_.Game.Random.Random(100)) < record->Field23) target.RemoveCondition(id);
  }
}

}  // namespace kestrel
