// The interpreter of the troop's battle event pages.
#include <algorithm>

#include "database/DataBaseObj.h"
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
constexpr uint16_t kStateConditions =
    T::kSwitchA | T::kSwitchB | T::kVariable | T::kExhaustion | T::kEnemyValue | T::kHeroValue;

// HP in percent of max HP; 0 for a battler without max HP.
int64_t HpPercent(const TLcfgUnitItem& battler) {
  const int64_t maxHp = battler.GetMaxHp();
  return maxHp > 0 ? int64_t{battler.Hp} * 100 / maxHp : 0;
}

bool Within(int64_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

TLcfgBattleScripter::TLcfgBattleScripter(TLcfgSaveData& save) : TLcfgBaseScripter(save) { ClearPageFlags(); }

void TLcfgBattleScripter::ResetState() {
  TLcfgBaseScripter::ResetState();
  ClearPageFlags();
}

void TLcfgBattleScripter::EndScript() {
  TLcfgBaseScripter::EndScript();
  // A key still held does not act at once.
  save_.Services.GameInput.Update();
}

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
    const TLcfgUnitItem* enemy = hooks.EnemyAt(c.EnemyIndex);
    if (!acting || !enemy || !Within(HpPercent(*enemy), c.EnemyRangeLow, c.EnemyRangeHigh)) return false;
  }
  if (has(T::kHeroValue)) {
    const TLcfgPlayerItem* hero = party.IsMember(c.HeroID) ? heroes.Find(c.HeroID) : nullptr;
    if (!acting || !hero || !Within(HpPercent(*hero), c.HeroRangeLow, c.HeroRangeHigh)) return false;
  }
  if (has(T::kEnemyTurn)) {
    const TLcfgUnitItem* enemy = hooks.EnemyAt(c.EnemyTurnIndex);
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
    if (!hero || !acting || acting != static_cast<const TLcfgUnitItem*>(hero) || hero->LastCommand != c.CommandID) {
      return false;
    }
  }
  return true;
}

void TLcfgBattleScripter::StartPage(int32_t troopId, int32_t timing, const TLcfgUnitItem* acting) {
  const TLcfMonGroupItem& troop = *save_.Services.DataBase.LcfMonGroup.GetByID(troopId);
  const uint16_t considered = timing == btBeforeAction  ? kTurnConditions
                              : timing == btAfterAction ? kStateConditions
                                                        : static_cast<uint16_t>(0xFFFF);
  // Only the pages that have a flag of their own to mark them run.
  const int32_t count = std::min(troop.Pages.Count(), kPageCount);
  for (int32_t i = 0; i < count; ++i) {
    const TLcfBattleEventPageItem& page = *troop.Pages.Items(i);
    uint8_t& done = PageDone[static_cast<size_t>(i)];
    if (done || page.Trigger.Flags == 0 || (page.Trigger.Flags & considered) == 0) continue;
    if (!PageConditionsHold(page, acting)) continue;
    PushFrame(page.Lines, 0);
    done = 1;
    return;
  }
}

bool TLcfgBattleScripter::AnyEnemyAlive() const {
  const TSceneHooks& hooks = save_.Hooks;
  for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
    if (const TLcfgUnitItem* enemy = hooks.EnemyAt(i); enemy && enemy->IsAlive()) return true;
  }
  return false;
}

void TLcfgBattleScripter::Update() {
  if (Updating()) return;
  const TUpdateScope scope(*this);
  IMessageWindow& window = Window();
  for (int32_t step = 0; step < kStepsPerFrame && IsRunning(); ++step) {
    if (WaitFrames > 0) {
      --WaitFrames;
      return;
    }
    if (save_.Services.MessagePool.Count() > 0) {
      if (window.IsVisible() && !window.IsClosing()) return;
      FeedMessagePool(true);
      return;
    }
    if (WaitMessage && window.IsVisible()) return;
    WaitMessage = 0;
    CountTime();
    if (AnyEnemyAlive() && !ExecuteCommand()) {
      Hooks().SetEventsEnabled(false);
      return;
    }
  }
}

}  // namespace kestrel
