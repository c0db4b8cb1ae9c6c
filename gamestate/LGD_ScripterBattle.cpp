// The interpreter of the troop's battle event pages, and the commands that act on a running battle.
#include <algorithm>
#include <limits>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Unit.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

using T = TLcfBattleEventTrigger;

// Conditions on whose turn it is, and conditions on the state of the battle.
constexpr uint16_t kTurnConditions = T::kTurn | T::kEnemyTurn | T::kHeroTurn | T::kHeroCommand;
// StartPage uses the two sets as masks: the first lets a page start before an action, this one
// after it. They have no flag in common, so a page with flags from only one set is considered at
// only one of those two moments.
constexpr uint16_t kStateConditions =
    T::kSwitchA | T::kSwitchB | T::kVariable | T::kExhaustion | T::kEnemyValue | T::kHeroValue;

// HP in percent of max HP; 0 for a battler without max HP.
int64_t HpPercent(const TLcfgUnitItem& battler) {
  // The 64-bit type keeps HP times 100 from overflowing. The division drops the fraction, so 1 HP
  // of 300 gives 0 and a range starting at 0 also takes in a battler that is barely alive; 199 of
  // 200 gives 99.
  const int64_t maxHp = battler.GetMaxHp();
  return maxHp > 0 ? int64_t{battler.Hp} * 100 / maxHp : 0;
}

// Both ends belong to the range, so 50 to 50 accepts exactly 50, and a range whose low end is
// above its high end accepts nothing.
bool Within(int64_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

TLcfgBattleScripter::TLcfgBattleScripter(TLcfgSaveData& save) : TLcfgBaseScripter(save) { ClearPageFlags(); }

// Clearing the page flags with the rest of the state lets pages that already ran start again.
void TLcfgBattleScripter::ResetState() {
  TLcfgBaseScripter::ResetState();
  ClearPageFlags();
}

void TLcfgBattleScripter::EndScript() {
  TLcfgBaseScripter::EndScript();
  // A key still held does not act at once.
  save_.Services.GameInput.Update();
}

// Every flag set on the page must hold; unset flags are not looked at, so a page without flags
// passes here and StartPage has to sort it out. The acting battler may be null: turn conditions
// are then judged for their own battler alone, while the HP ranges and the hero command fail.
bool TLcfgBattleScripter::PageConditionsHold(const TLcfBattleEventPageItem& page, const TLcfgUnitItem* acting) const {
  const T& c = page.Trigger;
  const TLcfgSystem& system = System();
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const TLcfgPlayer& heroes = *save_.LcfgPlayer;
  const TSceneHooks& hooks = save_.Hooks;
  const auto has = [&c](uint16_t flag) { return (c.Flags & flag) != 0; };

  if (has(T::kSwitchA) && !system.GetSwitch(c.SwitchA)) return false;
  if (has(T::kSwitchB) && !system.GetSwitch(c.SwitchB)) return false;
  if (has(T::kVariable) && system.GetVariable(c.VariableID) < c.VariableValue) return false;
  if (has(T::kTurn) && !party.IsTurn(c.TurnInterval, c.TurnStart)) return false;
  if (has(T::kExhaustion) && !Within(party.ExhaustionPercent(), c.ExhaustionLow, c.ExhaustionHigh)) return false;
  if (has(T::kEnemyValue)) {
    // The HP range needs some acting battler, but it need not be this enemy: the enemy at the
    // index is measured whoever acts.
    const TLcfgUnitItem* enemy = hooks.EnemyAt(c.EnemyIndex);
    if (!acting || !enemy || !Within(HpPercent(*enemy), c.EnemyRangeLow, c.EnemyRangeHigh)) return false;
  }
  if (has(T::kHeroValue)) {
    // A hero outside the party counts as not found, so the condition fails even if the HP would
    // fit.
    const TLcfgPlayerItem* hero = party.IsMember(c.HeroID) ? heroes.Find(c.HeroID) : nullptr;
    if (!acting || !hero || !Within(HpPercent(*hero), c.HeroRangeLow, c.HeroRangeHigh)) return false;
  }
  if (has(T::kEnemyTurn)) {
    const TLcfgUnitItem* enemy = hooks.EnemyAt(c.EnemyTurnIndex);
    // With an acting battler the condition belongs to that battler's own action; without one, the
    // turn match alone decides.
    if (!enemy || (acting && acting != enemy) || !enemy->IsTurnMatch(c.EnemyTurnInterval, c.EnemyTurnStart)) {
      return false;
    }
  }
  if (has(T::kHeroTurn)) {
    const TLcfgUnitItem* hero = heroes.Find(c.TurnHeroID);
    if (!hero || (acting && acting != hero) || !hero->IsTurnMatch(c.HeroTurnInterval, c.HeroTurnStart)) {
      return false;
    }
  }
  if (has(T::kHeroCommand)) {
    const TLcfgPlayerItem* hero = heroes.Find(c.CommandHeroID);
    // This holds only during the action of the named hero. The cast brings both pointers to the
    // base type so that they compare as the same battler.
    if (!hero || !acting || acting != static_cast<const TLcfgUnitItem*>(hero) || hero->LastCommand != c.CommandID) {
      return false;
    }
  }
  return true;
}

// Pages are tried in index order and at most one starts per call, so when several qualify the
// lowest index wins and the others wait for a later call. The troop id must exist in the database,
// since the result is dereferenced unchecked.
void TLcfgBattleScripter::StartPage(int32_t troopId, int32_t timing, const TLcfgUnitItem* acting) {
  const TLcfMonGroupItem& troop = *save_.Services.DataBase.LcfMonGroup.GetByID(troopId);
  // Any other timing takes all sixteen bits, which leaves only the page's own conditions to
  // decide.
  const uint16_t considered = timing == btBeforeAction  ? kTurnConditions
                              : timing == btAfterAction ? kStateConditions
                                                        : static_cast<uint16_t>(0xFFFF);
  // Only the pages that have a flag of their own to mark them run.
  const int32_t count = std::min(troop.Pages.Count(), kPageCount);
  for (int32_t i = 0; i < count; ++i) {
    const TLcfBattleEventPageItem& page = *troop.Pages.Items(i);
    uint8_t& done = PageDone[static_cast<size_t>(i)];
    // The mask only picks candidates: one matching flag is enough. A page with kTurn and kSwitchA
    // is considered both before and after an action, and each time PageConditionsHold still
    // demands both conditions.
    if (done || page.Trigger.Flags == 0 || (page.Trigger.Flags & considered) == 0) continue;
    if (!PageConditionsHold(page, acting)) continue;
    PushFrame(page.Lines, 0);
    // Set only when the page really starts, so a page whose conditions failed is tried again on
    // the next call. The mark stays until ClearPageFlags.
    done = 1;
    return;
  }
}

// An empty troop gives false, which makes Update run no commands.
bool TLcfgBattleScripter::AnyEnemyAlive() const {
  const TSceneHooks& hooks = save_.Hooks;
  for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
    if (const TLcfgUnitItem* enemy = hooks.EnemyAt(i); enemy && enemy->IsAlive()) return true;
  }
  return false;
}

// One call runs up to kStepsPerFrame commands. The scope object marks the update as under way, so
// a call that arrives from inside a command returns at once instead of running the script a second
// time.
void TLcfgBattleScripter::Update() {
  if (Updating()) return;
  const TUpdateScope scope(*this);
  IMessageWindow& window = Window();
  for (int32_t step = 0; step < kStepsPerFrame && IsRunning(); ++step) {
    // A wait uses up one frame per call and ends the call, so a command that sets it also stops
    // the steps left in this frame.
    if (WaitFrames > 0) {
      --WaitFrames;
      return;
    }
    // Queued messages go before the script. An open box that is not yet closing is left to finish,
    // and feeding the pool ends the call, so no command runs in the same frame.
    if (save_.Services.MessagePool.Count() > 0) {
      if (window.IsVisible() && !window.IsClosing()) return;
      FeedMessagePool(true);
      return;
    }
    // The script stands still while its own box is visible; the mark is dropped only once the box
    // is gone.
    if (WaitMessage && window.IsVisible()) return;
    WaitMessage = 0;
    CountTime();
    // The enemy check comes first, so after the last enemy falls no further command is executed
    // even though the script is still running. A command that reports failure switches events off
    // and ends the call.
    if (AnyEnemyAlive() && !ExecuteCommand()) {
      Hooks().SetEventsEnabled(false);
      return;
    }
  }
}

// ---- battle commands

namespace {

// Who a forced escape concerns.
constexpr int32_t kEscapeParty = 0, kEscapeAllEnemies = 1, kEscapeOneEnemy = 2;

// The product of two 32-bit values fits in 64 bits; only the result is cut to the 32-bit range.
// Fractions are dropped towards zero, so 50 percent of 7 is 3.
int32_t SaturatedPercent(int64_t value, int64_t percent) {
  const int64_t amount = value * percent / 100;
  return static_cast<int32_t>(std::clamp<int64_t>(amount, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TLcfgBaseScripter::CmdForceEscape(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  IBattleScene& battle = Hooks().Battle();
  if (!battle.CanEscape()) return;
  const int32_t condition = battle.BattleCondition();
  // A line with fewer than three parameters counts as not asking for the battle condition to be
  // respected.
  const bool respectCondition = line.ParamCount() >= 3 && line.GetParam(2) != 0;
  TLcfgMonster& troop = *save_.LcfgMonster;
  switch (line.GetParam(0)) {
    case kEscapeParty: {
      // The check stands before the two setters, so a refused escape leaves the chance and the
      // enemies' actions as they were.
      if (respectCondition && condition == bcPincer) return;
      battle.SetEscapeChance(100);
      battle.SetEnemiesMayAct(false);
      const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
      std::vector<TLcfgUnitItem*> fleeing;
      for (int32_t i = 0; i < party.MemberCount; ++i) {
        TLcfgPlayerItem* hero = save_.LcfgPlayer->Find(party.GetMemberId(i));
        if (hero && !hero->HasBlockingCondition()) fleeing.push_back(hero);
      }
      // The list is complete before the first hero flees, so every hero is judged by the state
      // before anyone left. The enemies' case works the same way.
      for (TLcfgUnitItem* hero : fleeing) battle.Flee(*hero);
      break;
    }
    case kEscapeAllEnemies: {
      if (respectCondition && condition == bcSurround) return;
      battle.SetEscapeChance(100);
      std::vector<TLcfgUnitItem*> fleeing;
      for (int32_t i = 0; i < troop.Count(); ++i) {
        if (TLcfgMonsterItem* enemy = troop.Items(i); enemy->IsAlive()) fleeing.push_back(enemy);
      }
      for (TLcfgUnitItem* enemy : fleeing) battle.Flee(*enemy);
      break;
    }
    case kEscapeOneEnemy: {
      // For a single enemy the surround condition blocks the escape whatever parameter 2 says.
      if (condition == bcSurround) return;
      TLcfgMonsterItem& enemy = *troop.GetEnemy(line.GetParam(1));
      battle.SetEscapeChance(100);
      if (enemy.IsAlive()) battle.Flee(enemy);
      break;
    }
    default:
      break;
  }
}

// Parameter 2 picks how the amount is found: the number itself, a variable or a percentage. With
// 30 HP, 10 percent is 3; with 5 HP it comes to 0 and is raised to 1. An unknown kind leaves the
// amount at 0.
void TLcfgBaseScripter::CmdChangeEnemyHp(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgMonsterItem& enemy = *save_.LcfgMonster->GetEnemy(line.GetParam(0));
  const int32_t value = line.GetParam(3);
  int32_t amount = 0;
  switch (line.GetParam(2)) {
    case 0:
      amount = value;
      break;
    case 1:
      amount = System().GetVariable(value);
      break;
    case 2:
      // A share of what the enemy has left, at least 1.
      amount = std::max(1, SaturatedPercent(enemy.Hp, value));
      break;
    default:
      break;
  }
  const int32_t before = enemy.Hp;
  if (line.GetParam(1) == 0) {
    enemy.Heal(amount);
  } else {
    enemy.DamageQuiet(amount, line.GetParam(4) != 0);
  }
  // The HP from before the change limits the defeat sound and vanishing to the step from alive to
  // 0, so hitting an enemy that is already down does not repeat them.
  if (before >= 1 && enemy.Hp == 0) {
    TLcfgSystem& system = System();
    system.PlaySound(system.GetEnemyDefeatSound());
    enemy.StartVanish();
  }
}

void TLcfgBaseScripter::CmdChangeEnemySp(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgMonsterItem& enemy = *save_.LcfgMonster->GetEnemy(line.GetParam(0));
  const int32_t amount = ValueOf(line.GetParam(2), line.GetParam(3));
  if (line.GetParam(1) == 0) {
    enemy.GainSp(amount);
  } else {
    enemy.LoseSp(amount);
  }
}

void TLcfgBaseScripter::CmdChangeEnemyCondition(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgMonsterItem& enemy = *save_.LcfgMonster->GetEnemy(line.GetParam(0));
  if (line.GetParam(1) == 0) {
    enemy.AddCondition(line.GetParam(2));
  } else {
    enemy.RemoveCondition(line.GetParam(2));
  }
}

// Only the presence mark changes; HP and conditions stay as they are.
void TLcfgBaseScripter::CmdShowHiddenEnemy(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgMonster->GetEnemy(line.GetParam(0))->Present = 1;
}

void TLcfgBaseScripter::CmdSetBattleBackground(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  Hooks().Battle().SetupBackdrop(line.Text, 0);
}

void TLcfgBaseScripter::CmdShowBattleAnimation(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t animationId = line.GetParam(0);
  const int32_t target = line.GetParam(1);
  const bool onHeroes = line.ParamCount() >= 5 && line.GetParam(3) != 0;
  if (onHeroes) {
    // Heroes are named by id but shown by place in the party. With members 4, 7 and 2, target 7
    // gives place 1. An id not in the party leaves before the wait below is set, and a negative
    // target passes -1 on.
    int32_t place = -1;
    if (target >= 0) {
      const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
      for (int32_t i = 0; i < party.MemberCount; ++i) {
        if (party.GetMemberId(i) == target) place = i;
      }
      if (place < 0) return;
    }
    save_.LcfgPlayer->ShowBattleAnimation(animationId, false, place);
  } else {
    TLcfgMonster& troop = *save_.LcfgMonster;
    // An enemy outside the troop sees nothing and nobody waits for it.
    if (target != -1 && (target < 0 || target >= troop.Count())) return;
    troop.ShowBattleAnimation(animationId, false, target);
  }
  if (line.GetParam(2) != 0) {
    const TLcfAnimationItem* animation = save_.Services.DataBase.LcfAnimation.Find(animationId);
    // Two frames of waiting per animation frame: 12 frames give 24, which Update then counts down
    // one per call. An unknown animation means no wait.
    WaitFrames = animation ? 2 * animation->FrameCount() : 0;
  }
}

bool TLcfgBaseScripter::BattleConditionHolds(const TLcfEventScriptLine& line) {
  const TLcfgSystem& system = System();
  const IBattleScene& battle = Hooks().Battle();
  const int32_t p1 = line.GetParam(1);
  const int32_t p2 = line.GetParam(2);
  switch (line.GetParam(0)) {
    case 0:
      // With p2 at 0 the switch must be on, with any other value off.
      return (system.GetSwitch(p1) != 0) == (p2 == 0);
    case 1: {
      // With p2 at 0, parameter 3 is the number to compare with; otherwise it is the id of the
      // variable that holds it.
      const int32_t operand = p2 == 0 ? line.GetParam(3) : system.GetVariable(line.GetParam(3));
      return !TLcfgEventItem::Compare(line.GetParam(4), system.GetVariable(p1), operand);
    }
    case 2:
      return save_.LcfgPlayer->GetHero(p1)->CanActFreely();
    case 3:
      return save_.LcfgMonster->GetEnemy(p1)->CanActFreely();
    case 4:
      // The index alone is not enough: it counts only if the last target was a single enemy.
      return battle.LastTargetScope() == tsOneEnemy && battle.LastTargetIndex() == p1;
    case 5:
      return battle.LastActorId() == p1 && battle.LastActorCommand() == p2;
    default:
      return false;
  }
}

void TLcfgBaseScripter::CmdBattleBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  OpenBranch(frame, line, BattleConditionHolds(line));
}

void TLcfgBaseScripter::CmdBattleElse(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // The 1 is the state OpenBranch stores when the condition failed, which is how the else case
  // finds out that it is due.
  CaseRule(frame, line, 1);
}

void TLcfgBaseScripter::CmdAbortBattle(TLcfgScriptData&, const TLcfEventScriptLine&) { Hooks().Battle().AbortBattle(); }

}  // namespace kestrel
