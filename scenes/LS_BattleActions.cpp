// The action at the head of the queue: whether it may run now, the condition tick, the basic actions,
// attacks with their strike, skills with animation and reflection, items and transformation.
#include <algorithm>

#include "database/BattlerAnimationData.h"
#include "database/BattleSettingNames.h"
#include "database/DataBaseObj.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_System.h"
#include "gamestate/PartyHero.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

// What a message-only basic action of an enemy says.
const char* BasicActionText(uint8_t basic) {
  // Text is wanted for these six; nullptr for the rest makes BasicAction skip the message box, so
  // a plain attack runs without an announcement.
  switch (basic) {
    case baDoubleAttack: return "Attaque double";
    // The literal is split because a hex escape takes in as many hex digits as follow it: joined
    // to "fend", the escape \xA9 would swallow the f and the e too.
    case baDefend: return "Se d\xC3\xA9" "fend";
    case baObserve: return "Observe le combat";
    case baCharge: return "Se concentre";
    case baSelfDestruct: return "Auto-Destruction";
    case baEscape: return "Fuite";
    default: return nullptr;
  }
}

// Popup timer and shake-off chance that Strike, SelfDestruct and, for the timer, damaging skills
// hand to DamageTarget.
constexpr int32_t kStrikePopup = 128;
constexpr int32_t kStrikeShakeOff = 10;
// Compared with a skill's Type, while kMedicine, kSkillItem and kSwitchItem below are compared
// with an item's Type; the two numberings are separate.
constexpr int32_t kSwitchSkill = 3;
constexpr int32_t kMedicine = 6;
constexpr int32_t kSkillItem = 9;
constexpr int32_t kSwitchItem = 10;
constexpr int32_t kDeathCondition = 1;

}  // namespace

// ---- the head of the queue

bool TLcfBattleScene::ExecuteAction(TLcfgUnitItem& battler) {
  // Actions run one at a time: while a battle animation plays or an enemy still has WaitingMark 2,
  // the method answers false before it has changed anything, so the same call can be repeated in a
  // later frame.
  if (AnyBattleAnimationRuns()) return false;
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    if (Enemy(i)->WaitingMark == 2) return false;
  }
  TLcfgPartyInfo& party = *Save().LcfgPartyInfo;
  // A hero blocked or gone since it started acting no longer holds the others up.
  const auto heroActing = [this]() {
    // Besides answering, this releases a blocked hero: its mark drops to 0 and events are enabled
    // again. It still counts as acting in this call, so the others get through at the next call,
    // when the mark is found cleared.
    bool acting = false;
    for (int32_t i = 0; i < MemberCount(); ++i) {
      TLcfgPlayerItem* hero = Member(i);
      if (!hero || hero->WaitingMark != 2) continue;
      if (hero->HasBlockingCondition()) {
        hero->WaitingMark = 0;
        EventsEnabled = true;
      }
      acting = true;
    }
    return acting;
  };
  // What a refused action answers below: true for an enemy, false for a hero.
  bool refusedResult = true;
  if (battler.IsHero()) {
    // A hero that left the party or is blocked by a condition gives up its turn: the mark is
    // cleared and true is answered without an action or a condition tick.
    if (!party.IsMember(battler.ID) || battler.HasBlockingCondition()) {
      battler.WaitingMark = 0;
      return true;
    }
    for (int32_t i = 0; i < MemberCount(); ++i) {
      if (Member(i) == &battler) continue;
      if (TLcfgPlayerItem* hero = Member(i); hero && hero->WaitingMark == 2) {
        // Called for its side effect of releasing blocked heroes; the answer is not needed, since
        // another hero with mark 2 has just been found.
        heroActing();
        return false;
      }
    }
    refusedResult = false;
  } else {
    if (heroActing()) return false;
    // While the first strike lasts, an enemy's turn counts as done without an action. The flag
    // falls after the first action that gets through the switch below.
    if (FirstStrikeFlag) return true;
  }

  TLcfgUnitActItem& action = battler.Action;
  // Checks the index range for single targets; with four members, 0 to 3 pass. A fallen target
  // passes too, because ValidateTarget redirects it later.
  const bool badTarget = (action.Scope == tsOneHero && (action.TargetIndex < 0 || action.TargetIndex >= MemberCount())) ||
                         (action.Scope == tsOneEnemy && (action.TargetIndex < 0 || action.TargetIndex >= EnemyCount()));
  // The skill or item was chosen earlier and may have become unusable while the battler waited.
  // The refusal comes before the condition tick, so a refused action does not age conditions.
  if ((action.Kind == akSkill && !battler.CanUseSkill(action.SkillId)) ||
      (action.Kind == akItem && !party.HasItem(action.ItemId)) || badTarget) {
    battler.WaitingMark = 0;
    EventsEnabled = true;
    return refusedResult;
  }
  // An enemy aiming a skill at one of its own side drops the turn if the skill would have no
  // effect on that target.
  if (battler.IsMonster() && action.Kind == akSkill && action.Scope == tsOneEnemy) {
    if (TLcfgMonsterItem* target = Enemy(action.TargetIndex); target && !target->IsSkillEffective(action.SkillId)) {
      return true;
    }
  }
  // Automatic battlers and those under either restriction pick their action now, which replaces
  // whatever was stored. It must come before the switch on action.Kind.
  if (action.Kind == akAuto || battler.HasRestriction2() || battler.HasRestriction3()) battler.ChooseAction();
  if (battler.IsMonster()) battler.StartFlash(31, 31, 31, 10, 10);

  // Conditions tick once per executed action for the whole battlefield, not once per turn of their
  // bearer. The acting battler comes last, after both loops have left it out, so it ticks once as
  // well.
  for (int32_t i = 0; i < MemberCount(); ++i) {
    if (TLcfgPlayerItem* hero = Member(i); hero && hero != &battler) UpdateConditions(*hero);
  }
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    if (TLcfgMonsterItem* enemy = Enemy(i); enemy != &battler) UpdateConditions(*enemy);
  }
  UpdateConditions(battler);

  if (battler.IsHero()) {
    // A hero without an action is finished if it had not begun; with another mark it goes on to
    // the default case, which clears the mark.
    if (action.Kind == akNone && battler.WaitingMark == 0) return true;
    battler.WaitingMark = 2;
  } else if (action.Kind == akNone) {
    // Replaces the flash started above with an all-zero one, since this enemy does nothing.
    battler.StartFlash(0, 0, 0, 0, 0);
    return true;
  }

  battler.BattleWord = 0;
  // Packs two numbers into the trace amount: kind 2 with basic 3 gives 203.
  Trace(battler, "act", nullptr, action.Kind * 100 + action.Basic);
  switch (action.Kind) {
    case akBasic: BasicAction(battler); break;
    case akSkill: UseSkillHead(battler); break;
    case akTransform: Transform(battler); break;
    case akItem: UseItem(battler); break;
    default: battler.WaitingMark = 0; break;
  }
  FirstStrikeFlag = false;
  TLcfgSystem& system = services_.System;
  // Switch ids of 0 or less mean none. They are set after the action's routine has returned, and
  // on goes before off, so the same id in both ends up off.
  if (action.SwitchOn > 0) system.SetSwitch(action.SwitchOn, 1);
  if (action.SwitchOff > 0) system.SetSwitch(action.SwitchOff, 0);
  return true;
}

void TLcfBattleScene::UpdateConditions(TLcfgUnitItem& battler) {
  const TLcfStatus& conditions = services_.Game.DataBase.LcfStatus;
  RandomGenerator& random = services_.Game.Random;
  // Condition ids count from 1. A stored count of 0 or less means the battler does not have the
  // condition.
  for (int32_t id = 1; id <= battler.ConditionCount; ++id) {
    const int32_t turns = battler.GetCondition(id);
    if (turns <= 0) continue;
    const TLcfStatusItem* condition = conditions.Find(id);
    if (!condition) continue;
    // Recovery is rolled once the count exceeds Field21: with Field21 at 3, a count of 3 goes on
    // without a roll and a count of 4 rolls against Field22 percent. A condition removed here no
    // longer changes HP or SP in this tick.
    if (turns > condition->Field21 && random.Random(100) < condition->Field22) {
      battler.RemoveCondition(id);
      continue;
    }
    battler.SetCondition(id, turns + 1);
    // A fixed part plus a percentage of the maximum: Field62 5, Field61 10 and 500 maximum HP give
    // 5 + 50 = 55. The sum is taken in 64 bits and clamped, so large values cannot wrap around.
    const int64_t hp = int64_t{condition->Field62} + int64_t{battler.GetMaxHp()} * condition->Field61 / 100;
    const int32_t hpAmount = static_cast<int32_t>(std::clamp<int64_t>(hp, INT32_MIN, INT32_MAX));
    // Field45 picks the direction: 0 takes the HP, 1 gives it, other values leave HP alone.
    // Field46 does the same for SP below.
    if (condition->Field45 == 0) {
      battler.DamageNonLethal(hpAmount);
    } else if (condition->Field45 == 1) {
      battler.Heal(hpAmount);
    }
    const int64_t sp = int64_t{condition->Field66} + int64_t{battler.GetMaxSp()} * condition->Field65 / 100;
    const int32_t spAmount = static_cast<int32_t>(std::clamp<int64_t>(sp, INT32_MIN, INT32_MAX));
    if (condition->Field46 == 0) {
      battler.LoseSp(spAmount);
    } else if (condition->Field46 == 1) {
      battler.GainSp(spAmount);
    }
  }
}

// ---- basic actions

void TLcfBattleScene::BasicAction(TLcfgUnitItem& battler) {
  TLcfgUnitActItem& action = battler.Action;
  const bool hero = battler.IsHero();
  if (!hero) {
    if (const char* text = BasicActionText(action.Basic)) {
      // The literals are UTF-8, so they are converted to the game's code page before they reach
      // the message box.
      ShowBoxMessage(services_.Game.GameCodePage.FromUtf8(text), 10, 40);
    }
  }
  switch (action.Basic) {
    case baAttack:
    // Both kinds start alike; the second blow of a double attack is decided in
    // AttackTargetRepeated.
    case baDoubleAttack: BasicAttack(battler); break;
    case baDefend:
      // For an enemy, defending changes nothing here beyond the message shown above.
      if (hero) battler.MotionState = hmDefending;
      break;
    // Doubles the damage of the next attack that hits; Strike clears it there.
    case baCharge: battler.Charged = 1; break;
    case baSelfDestruct: SelfDestruct(battler); break;
    case baEscape:
      // In a surround battle an enemy cannot flee; its action is rewritten as a failed escape
      // instead.
      if (!hero && Condition == bcSurround) {
        action.Basic = baEscapeFailed;
      } else {
        Flee(battler);
      }
      break;
    case baEscapeFailed: battler.MotionState = hmEscapeFailed; break;
    case baChangeRow:
      if (hero) {
        battler.MotionState = hmRowChange;
        // Writes the other row into BattleRow, 0 to 1 or 1 to 0, and leaves Row itself unchanged
        // here.
        battler.BattleRow = (battler.Row + 1) % 2;
      }
      break;
    default: break;
  }
}

bool TLcfBattleScene::ValidateTarget(TLcfgUnitItem& battler) {
  TLcfgUnitActItem& action = battler.Action;
  // Group scopes have no index to repair, so they pass even if nobody on that side is alive.
  if (action.Scope != tsOneHero && action.Scope != tsOneEnemy) return true;
  const bool heroes = action.Scope == tsOneHero;
  const int32_t count = heroes ? MemberCount() : EnemyCount();
  const auto at = [&](int32_t i) -> TLcfgUnitItem* {
    if (heroes) return Member(i);
    return Enemy(i);
  };
  const TLcfgUnitItem* target = at(action.TargetIndex);
  if (target && target->IsAlive()) return true;
  // The chosen target has fallen or is gone: the first living battler of the same side, in index
  // order, takes its place. The new index is written into the action, so later readers of
  // TargetIndex see the same target.
  for (int32_t i = 0; i < count; ++i) {
    if (const TLcfgUnitItem* other = at(i); other && other->IsAlive()) {
      action.TargetIndex = i;
      return true;
    }
  }
  return false;
}

std::vector<TLcfgUnitItem*> TLcfBattleScene::TargetsOf(uint8_t scope, int32_t index) const {
  std::vector<TLcfgUnitItem*> targets;
  // Fallen and absent battlers are not filtered out here; AttackTargetRepeated tests IsAlive and
  // ApplySkillTo tests Present. A scope outside these four gives an empty list, and the callers'
  // loops then do nothing.
  switch (scope) {
    case tsOneHero:
      if (TLcfgPlayerItem* hero = Member(index)) targets.push_back(hero);
      break;
    case tsAllHeroes:
      for (int32_t i = 0; i < MemberCount(); ++i) {
        if (TLcfgPlayerItem* hero = Member(i)) targets.push_back(hero);
      }
      break;
    case tsOneEnemy:
      if (TLcfgMonsterItem* enemy = Enemy(index)) targets.push_back(enemy);
      break;
    case tsAllEnemies:
      for (int32_t i = 0; i < EnemyCount(); ++i) targets.push_back(Enemy(i));
      break;
    default: break;
  }
  return targets;
}

void TLcfBattleScene::BasicAttack(TLcfgUnitItem& battler) {
  if (!ValidateTarget(battler)) return;
  // A hero's blow does not land here. This only sets up the motion; the strike itself is made
  // through AttackTarget or AttackTargetRepeated.
  if (auto* hero = dynamic_cast<TLcfgPlayerItem*>(&battler)) {
    PrepareHeroMotion(*hero);
    return;
  }
  const TLcfgUnitActItem& action = battler.Action;
  // The animation call takes a member index, -1 for the whole party, or -2 when the attack is not
  // aimed at the party.
  const int32_t target = action.Scope == tsOneHero ? action.TargetIndex : action.Scope == tsAllHeroes ? -1 : -2;
  const bool mirrored = Condition == bcBackAttack || Condition == bcPincer;
  Save().LcfgPlayer->ShowBattleAnimation(1, battler.GetAnimationMirror(mirrored) != 0, target);
  for (TLcfgUnitItem* victim : TargetsOf(action.Scope, action.TargetIndex)) AttackTargetRepeated(battler, *victim);
}

void TLcfBattleScene::PrepareHeroMotion(TLcfgPlayerItem& hero) {
  // The present position is stored both as home and as target, so a motion without a target of its
  // own leads nowhere; the cases below overwrite the target.
  hero.MotionState = hmStepForward;
  hero.MotionCounter = 0;
  hero.HomeX = hero.X;
  hero.HomeY = hero.Y;
  hero.TargetX = hero.X;
  hero.TargetY = hero.Y;
  const TLcfDataBase& db = services_.Game.DataBase;
  int32_t motion = 0;
  bool afterimages = false;
  // BattleWord tells what the hero is doing: UseSkillHead sets it to 1 before calling here, and
  // ExecuteAction clears it to 0 before a basic attack, which then reads its motion from the
  // weapon.
  if (hero.BattleWord == 1) {
    const TLcfSkillItem* skill = db.LcfSkill.Find(hero.Action.SkillId);
    if (skill) {
      const TLcfCBADataItem& data = BattlerDataFor(skill->BattlerAnimations, hero.GetBattlerAnimation());
      motion = MovementKind(data);
      afterimages = HasAfterimages(data);
      if (motion > 2 && skill->Scope != 0) motion = 0;
    }
  } else {
    int32_t hand = 0;
    const TLcfItemItem* first = db.LcfItem.Find(hero.GetEquipment(0));
    const TLcfItemItem* second = db.LcfItem.Find(hero.GetEquipment(1));
    // The second slot counts only if it holds a weapon and the first does not; with two weapons
    // the first decides the motion.
    if (!(first && first->IsWeapon()) && second && second->IsWeapon()) hand = 1;
    const TLcfItemItem* weapon = hand == 0 ? first : second;
    if (weapon && weapon->IsWeapon()) {
      const TLcfCBADataItem& data = BattlerDataFor(weapon->BattlerAnimations, hero.GetBattlerAnimation());
      motion = MovementKind(data);
      afterimages = HasAfterimages(data);
    }
  }
  // Motions above 2 go to a particular enemy, so without a single enemy as target they fall back
  // to 0.
  if (motion > 2 && hero.Action.Scope != tsOneEnemy) motion = 0;
  if (hero.Action.Scope == tsOneEnemy) {
    if (const TLcfgMonsterItem* enemy = Enemy(hero.Action.TargetIndex)) {
      // The hero turns toward an enemy on its other side.
      if ((enemy->X > hero.X) != (hero.Facing == 1)) hero.Facing = enemy->X > hero.X ? 1 : 0;
      // The hero stops half a sheet width short of the enemy's X, on the side it comes from. For a
      // hero at X 250 and an enemy at 80 with a sheet 64 wide, Facing becomes 0 and TargetX 80 +
      // 32 = 112.
      const int32_t half = enemy->Sheet.Width() / 2;
      hero.TargetX = hero.Facing == 1 ? enemy->X - half : enemy->X + half;
      if (motion == 3) hero.TargetY = enemy->Y;
    }
  }
  // Motions 1 and 2 are a fixed step of 24 pixels forward and override the enemy's position set
  // above: from X 250 with Facing 0 the target is 226.
  if (motion == 1 || motion == 2) {
    hero.TargetX = hero.Facing == 1 ? hero.X + 24 : hero.X - 24;
    hero.TargetY = hero.Y;
  }
  hero.AttackMovement = motion;
  hero.AttackAfterimages = afterimages ? 1 : 0;
}

// ---- attacks

void TLcfBattleScene::AttackTarget(TLcfgUnitItem& attacker, TLcfgUnitItem& target) {
  // May move the index stored in the action to a living battler, but the blow below still goes to
  // the target passed in, provided it is alive.
  ValidateTarget(attacker);
  if (target.IsAlive()) Strike(attacker, target, true);
}

void TLcfBattleScene::AttackTargetRepeated(TLcfgUnitItem& attacker, TLcfgUnitItem& target) {
  if (target.IsAlive()) Strike(attacker, target, false);
  // A second blow comes from the battler's own trait or from the double attack action. It needs
  // the target to have survived the first one and the action not to be akNone.
  const bool twice = attacker.AttacksTwice() ||
                     (attacker.Action.Kind == akBasic && attacker.Action.Basic == baDoubleAttack);
  if (!twice || !target.IsAlive() || attacker.Action.Kind == akNone) return;
  // The party's running animations play out in nested frames before the second animation starts,
  // so the two blows are seen one after the other.
  Display().ResetTiming();
  while (PartyAnimationRuns()) OneFrame();
  const TLcfgUnitActItem& action = attacker.Action;
  const int32_t at = action.Scope == tsOneHero ? action.TargetIndex : action.Scope == tsAllHeroes ? -1 : -2;
  const bool mirrored = Condition == bcBackAttack || Condition == bcPincer;
  Save().LcfgPlayer->ShowBattleAnimation(1, attacker.GetAnimationMirror(mirrored) != 0, at);
  Strike(attacker, target, false);
}

void TLcfBattleScene::Strike(TLcfgUnitItem& attacker, TLcfgUnitItem& target, bool variantA) {
  // With variantA the message lines stay as they are and, for a hero, damage and condition rates
  // are taken per hand; otherwise the blow begins with cleared lines.
  if (!variantA) {
    MessageLine = 1;
    ClearMessageLines();
  }
  if (target.AvoidsAttacks()) {
    Miss(target);
    return;
  }
  RandomGenerator& random = services_.Game.Random;
  // x is the chance to miss in percent: a hit rate of 90 at a condition rate of 100 leaves 10.
  double x = 100 - attacker.GetHitRate() * attacker.GetConditionRate() / 100;
  if (!attacker.IgnoresEvasion()) {
    const bool slow = variantA ? attacker.GetActionAgility() < 1 : attacker.GetAgility() < 1;
    const double divisor = slow ? 1.0 : std::max(1, attacker.GetAgility());
    // Half of the agility advantage goes into the miss chance. With x at 10, a target of agility
    // 60 against an attacker of 30 gives (2 - 1) * 0.5 + 1 = 1.5, so x becomes 15; equal agility
    // leaves it unchanged. The divisor is at least 1, which prevents a division by zero.
    x = ((target.GetAgility() / divisor - 1) * 0.5 + 1) * x;
    if (target.RaisesEvasion()) x += 25;
    // Formation and row protect heroes against both variants, but enemies only against variantA.
    // Row 1 helps in normal and initiative battles, row 0 in a back attack, and a surround battle
    // adds 25 whatever the row.
    if (variantA || target.IsHero()) {
      if ((Condition == bcNormal || Condition == bcInitiative) && target.Row == 1) x += 25;
      if (Condition == bcBackAttack && target.Row == 0) x += 25;
      if (Condition == bcSurround) x += 25;
    }
  }
  // A target that cannot act cannot dodge. This comes after the bonuses so that it overrides them,
  // and with x at 0 the test below cannot report a miss.
  if (!target.CanAct()) x = 0;
  // Rolled in hundredths of a percent, so fractions of x count: 15 percent compares 1500 with the
  // roll.
  if (x * 100 > random.Random(10000)) {
    Miss(target);
    return;
  }
  double k = attacker.GetCriticalChance();
  if (target.HasFirstArmorFlag() || attacker.IsSameKind(target)) k = 0;
  const bool critical = random.Random(10000) < k * 100;
  if (critical) Save().LcfgScreen->StartFlash(28, 28, 28, 20, 8, 0);

  auto* hero = dynamic_cast<TLcfgPlayerItem*>(&attacker);
  int64_t damage = variantA && hero ? hero->ComputeHandAttackDamage(target) : attacker.ComputeAttackDamage(target);
  // A critical hit triples the damage and a charge doubles it, but they do not add up: a charged
  // critical hit is times 3, not 6.
  if (critical) {
    damage *= 3;
  } else if (attacker.Charged) {
    damage *= 2;
  }
  // The charge is used up by a hit even if the critical hit made it count for nothing. A miss
  // returns earlier and so keeps it.
  attacker.Charged = 0;
  if (damage > 0) {
    // Spreads the damage around its value by a range of 40 percent, at least 1: for 100, v is 40
    // and the result is 100 + Random(41) - 20. Damage of 0 or less is left without spread.
    const int64_t v = std::max<int64_t>(1, damage * 4 / 10);
    damage += random.Random(static_cast<int32_t>(std::min<int64_t>(v + 1, INT32_MAX))) - v / 2;
  }
  // The trace sees the damage cut to 0 to 9999, while DamageTarget receives it limited merely to
  // the 32-bit range.
  Trace(attacker, critical ? "critical" : "strike", &target, static_cast<int32_t>(std::clamp<int64_t>(damage, 0, 9999)));
  DamageTarget(target, static_cast<int32_t>(std::clamp<int64_t>(damage, INT32_MIN, INT32_MAX)), kStrikePopup,
               kStrikeShakeOff, 100);
  if (hero) StrikeWeaponConditions(*hero, target, variantA);
}

void TLcfBattleScene::StrikeWeaponConditions(TLcfgPlayerItem& hero, TLcfgUnitItem& target, bool variantA) {
  const TLcfDataBase& db = services_.Game.DataBase;
  const TLcfItemItem* weapon = db.LcfItem.Find(hero.GetEquipment(hero.CurrentHand == 1 ? 1 : 0));
  // Runs after the damage, so a target felled by the blow gets no conditions from the weapon.
  if (!weapon || !weapon->IsWeapon() || target.Hp <= 0) return;
  for (int32_t id = 1; id <= db.LcfStatus.Count(); ++id) {
    const int32_t rate = variantA ? hero.GetHandInflictRate(id) : hero.GetInflictRate(id);
    if (rate <= 0) continue;
    const bool afflicted = target.GetCondition(id) > 0;
    // A setting of 0 inflicts conditions the target lacks; other settings cure those it has. When
    // curing, the inflict rate above only selects the conditions, and the chance comes from
    // ConditionRate.
    if (ConditionSetting(*weapon) == 0) {
      if (!afflicted) TryInflict(target, id, rate);
    } else if (afflicted) {
      TryCure(target, id, ConditionRate(*weapon));
    }
  }
}

// ---- leaving and changing

void TLcfBattleScene::SelfDestruct(TLcfgUnitItem& enemy) {
  // The enemy leaves the battle before the damage is dealt, whatever the explosion does to the
  // party.
  enemy.Present = 0;
  PlaySound(services_.System.GetEnemyDefeatSound());
  if (auto* monster = dynamic_cast<TLcfgMonsterItem*>(&enemy)) monster->StartExplode();
  RandomGenerator& random = services_.Game.Random;
  for (int32_t i = 0; i < MemberCount(); ++i) {
    TLcfgPlayerItem* hero = Member(i);
    if (!hero || !hero->IsAlive()) continue;
    MessageLine = 1;
    ClearMessageLines();
    // Attack less half the defense, with no hit roll: attack 120 against defense 60 gives 90, then
    // v is 36 and the result 90 + Random(37) - 18. Heroes are worked out one by one, each with a
    // spread of its own.
    int64_t damage = std::max<int64_t>(0, int64_t{enemy.GetAttack()} - hero->GetDefense() / 2);
    if (damage > 0) {
      const int64_t v = std::max<int64_t>(1, damage * 4 / 10);
      damage += random.Random(static_cast<int32_t>(v + 1)) - v / 2;
    }
    Trace(enemy, "explode", hero, static_cast<int32_t>(damage));
    DamageTarget(*hero, static_cast<int32_t>(damage), kStrikePopup, kStrikeShakeOff, 100);
  }
}

void TLcfBattleScene::Flee(TLcfgUnitItem& battler) {
  // An enemy gets away without a roll; it is marked absent at once, and the vanishing is left to
  // its own effect.
  if (auto* enemy = dynamic_cast<TLcfgMonsterItem*>(&battler)) {
    PlaySound(services_.System.GetEscapeSound());
    enemy->Present = 0;
    enemy->StartVanish();
    Trace(battler, "flee", nullptr, 0);
    return;
  }
  // For a hero the attempt is the whole party's and TryEscape decides it. On failure the action is
  // rewritten and the motion goes straight to its end.
  if (!TryEscape()) {
    battler.Action.Basic = baEscapeFailed;
    battler.MotionState = hmActionEnd;
  }
}

void TLcfBattleScene::Transform(TLcfgUnitItem& enemy) {
  ClearMessageLines();
  if (auto* monster = dynamic_cast<TLcfgMonsterItem*>(&enemy)) monster->TransformTo(enemy.Action.TransformId);
}

// ---- skills

void TLcfBattleScene::UseSkillHead(TLcfgUnitItem& battler) {
  // Must be set before PrepareHeroMotion, which reads it to take the motion from the skill rather
  // than the weapon.
  battler.BattleWord = 1;
  const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(battler.Action.SkillId);
  if (!skill) return;
  auto* hero = dynamic_cast<TLcfgPlayerItem*>(&battler);
  if (hero) {
    hero->BattleByte = 1;
    PrepareHeroMotion(*hero);
  }
  ShowBoxMessage(skill->Name, 20, 30);
  // A hero's skill goes on through StartSkillAnimation, StartSkillReflection and ApplySkill, so
  // neither its SP cost nor its effect is handled here.
  if (hero) return;
  // A skill used through an item costs no SP.
  if (battler.Action.Kind != akItem) {
    int64_t cost = skill->UsePercentCost != 0 ? int64_t{battler.GetMaxSp()} * skill->PercentCost / 100 : skill->SpCost;
    // Half cost rounds down for percentage costs and up for fixed ones: 10 percent of 250 SP is 25
    // and becomes 12, while a fixed 25 becomes 13.
    if (battler.HasHalfSpCost()) cost = skill->UsePercentCost != 0 ? cost / 2 : (cost + 1) / 2;
    battler.LoseSp(static_cast<int32_t>(std::clamp<int64_t>(cost, 0, INT32_MAX)));
  }
  UseSkill(battler);
}

void TLcfBattleScene::ShowSkillAnimation(const TLcfgUnitItem& user, int32_t animation, uint8_t scope, int32_t index) {
  const bool mirrored = user.GetAnimationMirror(Condition == bcBackAttack || Condition == bcPincer) != 0;
  // The side under the skill shows the animation: the party object for heroes, the troop object
  // for enemies, with -1 meaning the whole side.
  switch (scope) {
    case tsOneHero: Save().LcfgPlayer->ShowBattleAnimation(animation, mirrored, index); break;
    case tsAllHeroes: Save().LcfgPlayer->ShowBattleAnimation(animation, mirrored, -1); break;
    case tsOneEnemy: Save().LcfgMonster->ShowBattleAnimation(animation, mirrored, index); break;
    case tsAllEnemies: Save().LcfgMonster->ShowBattleAnimation(animation, mirrored, -1); break;
    default: break;
  }
}

namespace {

// Scope seen from the other side after a reflection.
uint8_t TurnedScope(uint8_t scope) {
  // Swaps the side but keeps one or all, so a skill on a single enemy comes back to a single hero.
  // Other scopes stay as they are.
  switch (scope) {
    case tsOneHero: return tsOneEnemy;
    case tsAllHeroes: return tsAllEnemies;
    case tsOneEnemy: return tsOneHero;
    case tsAllEnemies: return tsAllHeroes;
    default: return scope;
  }
}

bool CuresDeath(const TLcfSkillItem& skill) { return skill.Field20 != 0 && skill.GetConditionFlag(kDeathCondition); }

}  // namespace

void TLcfBattleScene::UseSkill(TLcfgUnitItem& user) {
  const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(user.Action.SkillId);
  if (!skill) return;
  TLcfgUnitActItem& action = user.Action;
  if (skill->IsNormal()) {
    if (!(skill->Scope > 1 && CuresDeath(*skill)) && !ValidateTarget(user)) return;
    ShowSkillAnimation(user, skill->Field14, action.Scope, action.TargetIndex);
    // The animation plays out in nested frames before the effects are applied, so damage appears
    // after it.
    Display().ResetTiming();
    while (PartyAnimationRuns()) OneFrame();

    bool reflected = false;
    // Only monsters are tested here. A hero's skill is tested in StartSkillReflection, and a hero
    // who arrives directly from UseItem gets no reflection.
    if (user.IsMonster()) {
      for (TLcfgUnitItem* target : TargetsOf(action.Scope == tsOneHero || action.Scope == tsAllHeroes ? action.Scope : 0,
                                             action.TargetIndex)) {
        // One reflecting target is enough to turn the whole skill back, also when it was aimed at
        // the full party.
        if (target->ReflectsSkills()) reflected = true;
      }
    }
    if (reflected) {
      ReflectedUser = &user;
      const uint8_t scope = TurnedScope(action.Scope);
      // A monster's ID less 1 serves as its troop index, so a single-target skill returns to its
      // own user. The original targets are then not affected.
      const int32_t self = user.IsMonster() ? user.ID - 1 : action.TargetIndex;
      ShowSkillAnimation(user, skill->Field14, scope, self);
      while (TroopAnimationRuns()) OneFrame();
      for (TLcfgUnitItem* target : TargetsOf(scope, self)) ApplySkillTo(user, *target);
    } else {
      for (TLcfgUnitItem* target : TargetsOf(action.Scope, action.TargetIndex)) ApplySkillTo(user, *target);
    }
  }
  if (skill->Type == kSwitchSkill) {
    PlaySound(skill->Sound);
    services_.System.SetSwitch(skill->Field13, 1);
    // The message box is put away before the event pages run, so it does not stay open over what
    // they show.
    BattleMessageWindow.Hide();
    RunBattleEvents(&user, btAfterAction);
  }
}

void TLcfBattleScene::StartSkillAnimation(TLcfgUnitItem& hero) {
  const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(hero.Action.SkillId);
  // Forgets the previous skill's reflection and allows one new test; StartSkillReflection uses
  // that permission up.
  ReflectedUser = nullptr;
  ReflectionPending = true;
  if (!skill) return;
  if (skill->IsNormal() && ((skill->Scope > 1 && CuresDeath(*skill)) || ValidateTarget(hero))) {
    ShowSkillAnimation(hero, skill->Field14, hero.Action.Scope, hero.Action.TargetIndex);
  }
  // The sound belongs to the start of the motion; the switch itself is set later, in ApplySkill.
  if (skill->Type == kSwitchSkill) PlaySound(skill->Sound);
}

bool TLcfBattleScene::StartSkillReflection(TLcfgUnitItem& hero) {
  const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(hero.Action.SkillId);
  // The pending mark is cleared on this path and on the one below, so a second call for the same
  // skill answers false and the reflection cannot start twice.
  if (!ReflectionPending || !skill || !skill->IsNormal()) {
    ReflectionPending = false;
    return false;
  }
  ReflectionPending = false;
  const uint8_t scope = hero.Action.Scope;
  if (scope != tsOneEnemy && scope != tsAllEnemies) return false;
  bool reflected = false;
  for (TLcfgUnitItem* target : TargetsOf(scope, hero.Action.TargetIndex)) {
    if (target->ReflectsSkills()) reflected = true;
  }
  if (!reflected) return false;
  // ApplySkill reads these two to find the new targets. True at the end tells the caller that a
  // second animation has begun.
  ReflectedUser = &hero;
  ReflectedScope = TurnedScope(scope);
  // The hero's own party index, so that a reflected single-target skill comes back to the hero who
  // cast it.
  int32_t self = 0;
  for (int32_t i = 0; i < MemberCount(); ++i) {
    if (Member(i) == &hero) self = i;
  }
  ShowSkillAnimation(hero, skill->Field14, ReflectedScope, self);
  return true;
}

void TLcfBattleScene::ApplySkill(TLcfgUnitItem& hero) {
  const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(hero.Action.SkillId);
  if (!skill) return;
  if (skill->IsNormal()) {
    // Compared with this very hero, so a reflection noted for another user does not redirect the
    // skill.
    if (ReflectedUser == &hero) {
      int32_t self = 0;
      for (int32_t i = 0; i < MemberCount(); ++i) {
        if (Member(i) == &hero) self = i;
      }
      for (TLcfgUnitItem* target : TargetsOf(ReflectedScope, self)) ApplySkillTo(hero, *target);
    } else {
      for (TLcfgUnitItem* target : TargetsOf(hero.Action.Scope, hero.Action.TargetIndex)) ApplySkillTo(hero, *target);
    }
  }
  if (skill->Type == kSwitchSkill) {
    services_.System.SetSwitch(skill->Field13, 1);
    BattleMessageWindow.Hide();
    RunBattleEvents(&hero, btAfterAction);
  }
}

bool TLcfBattleScene::ApplySkillTo(TLcfgUnitItem& user, TLcfgUnitItem& target) {
  if (!target.Present) return false;
  const TLcfSkillItem* found = services_.Game.DataBase.LcfSkill.Find(user.Action.SkillId);
  if (!found) return false;
  const TLcfSkillItem& skill = *found;
  const int32_t effect = user.ComputeSkillEffect(skill.ID, target);
  int32_t rate = skill.HitRate;
  // Skills with Field7 3 and Scope below 2 are dodged by Strike's agility rule, without the row
  // and formation bonuses. A hit rate of 90 at condition rate 100 leaves 10 to miss; a target
  // twice as fast makes it 15, so rate becomes 85.
  if (skill.Field7 == 3 && skill.Scope < 2) {
    double x = 100 - rate * user.GetConditionRate() / 100;
    if (!user.IgnoresEvasion()) {
      x = ((target.GetAgility() / static_cast<double>(std::max(1, user.GetAgility())) - 1) * 0.5 + 1) * x;
      if (target.RaisesEvasion()) x += 25;
    }
    if (!target.CanAct()) x = 0;
    rate = 100 - static_cast<int32_t>(x);
  }
  const bool wasDead = target.Hp == 0;
  // Set as soon as one effect takes. The |= operator does not short-circuit, so later effects are
  // still tried after an earlier success; a change to || would skip them.
  bool done = false;
  if (skill.Scope > 1) {
    if (target.Hp == 0 && !CuresDeath(skill)) return false;
    ClearMessageLines();
    if (skill.AffectHp) done |= HealTarget(target, effect, rate);
    // Stat number 1 stands for SP here, in UseItem's medicine and in LowerStat below.
    if (skill.AffectSp) done |= RaiseStat(target, 1, rate, effect);
    if (skill.Field33) done |= RaiseStat(target, stAttack, rate, effect);
    if (skill.Field34) done |= RaiseStat(target, stDefense, rate, effect);
    if (skill.Field35) done |= RaiseStat(target, stSpirit, rate, effect);
    if (skill.Field36) done |= RaiseStat(target, stAgility, rate, effect);
    if (skill.Field45) {
      for (int32_t id = 1; id <= services_.Game.DataBase.LcfAttrib.Count(); ++id) {
        if (skill.GetAttribFlag(id)) done |= RaiseAttribute(target, id, rate);
      }
    }
  } else {
    if (target.Hp == 0) return false;
    ClearMessageLines();
    bool touched = false;
    // With Field37 the HP and SP go to the user by the absorb routines; without it they are plain
    // damage and loss. The pairs exclude each other, so a skill does not do both.
    if (skill.AffectHp && skill.Field37) {
      touched = AbsorbHp(user, target, rate, effect);
      done |= touched;
      // A target felled by the skill takes no further effects, and the skill counts as having
      // worked.
      if (target.Hp == 0) return true;
    }
    if (skill.AffectSp && skill.Field37) {
      const bool absorbed = AbsorbSp(user, target, rate, effect);
      touched |= absorbed;
      done |= absorbed;
    }
    if (skill.AffectHp && !skill.Field37) {
      const bool hit = DamageTarget(target, effect, kStrikePopup, skill.AttackInfluence, rate);
      touched |= hit;
      done |= hit;
      if (target.Hp == 0) return true;
    }
    if (skill.AffectSp && !skill.Field37) {
      const bool lowered = LowerStat(target, 1, rate, effect);
      touched |= lowered;
      done |= lowered;
    }
    // Stat and attribute losses follow only if the HP or SP part took hold, or if the skill has
    // neither part. Conditions further down do not depend on this.
    if (touched || (!skill.AffectHp && !skill.AffectSp)) {
      if (skill.Field33) done |= LowerStat(target, stAttack, rate, effect);
      if (skill.Field34) done |= LowerStat(target, stDefense, rate, effect);
      if (skill.Field35) done |= LowerStat(target, stSpirit, rate, effect);
      if (skill.Field36) done |= LowerStat(target, stAgility, rate, effect);
      if (target.Hp == 0) return true;
      if (skill.Field45) {
        for (int32_t id = 1; id <= services_.Game.DataBase.LcfAttrib.Count(); ++id) {
          if (skill.GetAttribFlag(id)) done |= LowerAttribute(target, id, rate);
        }
      }
    }
  }
  const int32_t conditionCount = services_.Game.DataBase.LcfStatus.Count();
  // Scope below 2 inflicts the flagged conditions and a higher scope cures them when Field20 is 0;
  // a nonzero Field20 swaps the two.
  if ((skill.Scope < 2) != (skill.Field20 == 0)) {
    for (int32_t id = 1; id <= conditionCount; ++id) {
      if (skill.GetConditionFlag(id)) done |= TryCure(target, id, rate);
    }
    if (wasDead && target.Hp > 0) {
      const int64_t heal = skill.AffectHp ? int64_t{effect} - 1 : int64_t{effect} * target.GetMaxHp() / 100 - 1;
      if (heal > 0) target.Heal(static_cast<int32_t>(std::min<int64_t>(heal, 9999)));
    }
  } else {
    for (int32_t id = 1; id <= conditionCount; ++id) {
      if (skill.GetConditionFlag(id)) done |= TryInflict(target, id, rate);
    }
  }
  // Nothing took hold, so the target shows the vocabulary's text in place of a number. The early
  // returns above for absent or fallen targets skip this popup.
  if (!done) {
    ClearMessageLines();
    target.PopupTimer = kPopupText;
    target.ShowPopupText(services_.Game.DataBase.LcfVocabulary.Term39);
    if (skill.Field7 == 3) PlaySound(services_.System.GetEvasionSound());
  }
  return done;
}

// ---- items

void TLcfBattleScene::UseItem(TLcfgUnitItem& battler) {
  battler.BattleWord = 2;
  auto* hero = dynamic_cast<TLcfgPlayerItem*>(&battler);
  if (hero) hero->MotionState = hmItem;
  const TLcfItemItem* item = services_.Game.DataBase.LcfItem.Find(battler.Action.ItemId);
  if (!item) return;
  // The item is spent before its effect is tried, so a target that ApplyMedicine turns down does
  // not give it back.
  Save().LcfgPartyInfo->UseItem(item->ID);
  Trace(battler, "item", nullptr, item->ID);
  const bool namesSkill = ShowsSkillMessage(*item);
  // A skill item that announces its skill leaves the box to UseSkillHead; otherwise two names
  // would follow one another.
  if (!(item->Type == kSkillItem && namesSkill)) ShowBoxMessage(item->Name, 10, 40);
  if ((item->Type >= 1 && item->Type <= 5) || item->Type == kSkillItem) {
    // The skill routines look the skill up through the action, so the item's skill is written
    // there. The kind stays akItem, which keeps UseSkillHead from charging SP.
    battler.Action.SkillId = item->SkillID;
    if (namesSkill) {
      UseSkillHead(battler);
    } else {
      UseSkill(battler);
    }
  } else if (item->Type == kMedicine) {
    PlaySound(services_.System.GetItemUseSound());
    // Scopes other than the whole party are treated as one hero, with TargetIndex taken as a party
    // index.
    for (TLcfgUnitItem* target : TargetsOf(battler.Action.Scope == tsAllHeroes ? tsAllHeroes : tsOneHero,
                                           battler.Action.TargetIndex)) {
      ApplyMedicine(battler, *target);
    }
  } else if (item->Type == kSwitchItem) {
    PlaySound(services_.System.GetItemUseSound());
    services_.System.SetSwitch(item->Field55, 1);
    BattleMessageWindow.Hide();
    RunBattleEvents(&battler, btAfterAction);
  }
}

bool TLcfBattleScene::ApplyMedicine(TLcfgUnitItem& user, TLcfgUnitItem& target) {
  ClearMessageLines();
  const TLcfItemItem* item = services_.Game.DataBase.LcfItem.Find(user.Action.ItemId);
  if (!item) return false;
  if (ForFallenHeroesOnly(*item) && target.Hp > 0) return false;
  // The one rule of the heroes: with the class option off only the hero list counts, with it on the
  // class list too.
  if (const auto* hero = dynamic_cast<const TLcfgPlayerItem*>(&target)) {
    // The qualified call uses the base class's GetClassId, even where the hero class has one of
    // its own.
    if (!HeroMayUseItem(*item, services_.Game.DataBase.LcfSystem, hero->ID, hero->TLcfgUnitItem::GetClassId())) {
      return false;
    }
  }
  const bool wasDead = target.Hp == 0;
  bool done = false;
  // Percentage and fixed amount add up: 25 percent of 400 maximum HP plus 30 gives 130. An item
  // with neither skips the healing, so it does not count as having worked by that.
  const int64_t hp = int64_t{target.GetMaxHp()} * HealHpPercent(*item) / 100 + HealHpAmount(*item);
  if (HealHpPercent(*item) > 0 || HealHpAmount(*item) > 0) {
    done |= HealTarget(target, static_cast<int32_t>(std::clamp<int64_t>(hp, 0, INT32_MAX)), 100);
  }
  const int64_t sp = int64_t{target.GetMaxSp()} * HealSpPercent(*item) / 100 + HealSpAmount(*item);
  if (HealSpPercent(*item) > 0 || HealSpAmount(*item) > 0) {
    done |= RaiseStat(target, 1, 100, static_cast<int32_t>(std::clamp<int64_t>(sp, 0, INT32_MAX)));
  }
  for (int32_t id = 1; id <= services_.Game.DataBase.LcfStatus.Count(); ++id) {
    if (item->GetConditionFlag(id)) done |= TryCure(target, id, 100);
  }
  // A target that began at 0 HP and has some after the cures is topped up with the healing amount
  // less 1, at most 9999: for 130 that is 129.
  if (wasDead && target.Hp > 0) {
    const int64_t heal = std::max<int64_t>(0, hp - 1);
    if (heal > 0) target.Heal(static_cast<int32_t>(std::min<int64_t>(heal, 9999)));
  }
  Trace(user, "medicine", &target, target.Hp);
  return done;
}

}  // namespace kestrel
