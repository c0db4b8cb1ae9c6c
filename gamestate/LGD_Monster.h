#pragma once
// The enemies of the current battle: one per member of the monster group being fought, with its
// database monster, its picture plain and mirrored, the hit blink, the defeat vanish, the
// self-destruct burst and its action choice by the monster's action patterns; and the battle
// animation played over the troop. Built at the start of every battle, never saved.
#include <cstdint>
#include <functional>
#include <string>

#include "database/Catalog.h"
#include "gamestate/LGD_Unit.h"
#include "graphics/GR_Animation.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgMonster;
class TLcfgSaveData;
class TLcfMonsterItem;
class TLcfMonsterActItem;

// Frames of the defeat vanish and of the self-destruct burst.
inline constexpr int32_t kVanishFrames = 36;
inline constexpr int32_t kBurstFrames = 20;

class TLcfgMonsterItem : public TLcfgUnitItem {
public:
  TLcfgMonsterItem(int32_t id, TLcfgMonster& owner);

  // The base's reset; the hover starts at a random angle.
  void Initialize() override;

  // Answers of the battler, from the database monster.
  std::string GetName() const override;
  int32_t GetMaxHp() const override;
  int32_t GetMaxSp() const override;
  int32_t GetBaseAttack() const override;
  int32_t GetBaseDefense() const override;
  int32_t GetBaseSpirit() const override;
  int32_t GetBaseAgility() const override;
  // Only heroes are asked; an enemy answers its effective agility.
  int32_t GetActionAgility() const override { return GetAgility(); }
  int32_t GetAttributeRank(int32_t attributeId) const override;
  int32_t GetConditionRank(int32_t conditionId) const override;
  double GetCriticalChance() const override;
  int32_t GetHitRate() const override;
  bool IsSameKind(const TLcfgUnitItem& other) const override { return other.IsMonster(); }
  bool IsHero() const override { return false; }
  bool IsMonster() const override { return true; }
  void ChooseAction() override;

  // Initialize, then full HP and SP of the monster and its picture (a missing monster raises the
  // catalog's message).
  void SetMonster(int32_t monsterId);
  // Becomes another monster: HP held to the new maximum, SP the new maximum, a white flash.
  void TransformTo(int32_t monsterId);
  // Once per battle frame: effects, the blink, vanish and burst counters, the pop-up, the hover.
  void UpdateBattle();
  void StartHitEffect(int32_t frames) { HitCounter = frames; }
  void StartVanish() { VanishCounter = kVanishFrames; }
  void StartExplode() { BurstCounter = kBurstFrames; }
  // Alive, vanishing or bursting.
  bool IsDrawn() const;
  // Depth: the bottom of the picture, bursting ones in front of all.
  int32_t GetDrawOrder() const;
  void DrawBattler(TLumenBoard& board);
  // A frame of a battle animation on the enemy, placed by the animation's position.
  void DrawBattleAnimation(TLumenBoard& board, TLcfAnimationGraphic& graphic, int32_t animationId, int32_t frame);

  int32_t GetExpReward() const;
  int32_t GetGoldReward() const;
  int32_t GetDropItem() const;
  int32_t GetDropChance() const;
  // The database monster, or nullptr before SetMonster.
  const TLcfMonsterItem* Monster() const;

  int32_t MonsterId = 0;
  TLumenSheet Sheet;
  TLumenSheet MirrorSheet;  // drawn when the facing is 1
  int32_t HitCounter = 0;
  int32_t VanishCounter = 0;
  int32_t BurstCounter = 0;

private:
  const TLcfMonsterItem& Data() const;
  void LoadSheets();
  // Steps 4-6 of the choice: the weight of each pattern, the best 10 kept.
  int64_t PatternWeight(const TLcfMonsterActItem& pattern) const;
  bool PatternHolds(const TLcfMonsterActItem& pattern) const;
  // A living party member by drawing party places until one lives; -1 when nobody lives.
  int32_t RandomLivingHero() const;
  void TakePattern(const TLcfMonsterActItem& pattern);

  TLcfgMonster& owner_;
};

class TLcfgMonster : public TCatalogOf<TLcfgMonsterItem>, public IEnemyRoster {
public:
  explicit TLcfgMonster(TLcfgSaveData& save);

  // No member, no group, the troop animation stopped.
  void Clear();
  // The members of a monster group (a missing group raises the catalog's message), placed, facing,
  // with their time gauges; the battle condition falls back where the troop or party is too small.
  void Setup(int32_t groupId);
  // By 0-based index; raises for a member that does not exist.
  TLcfgMonsterItem* GetEnemy(int32_t index) const;
  // Every member faces the party.
  void UpdateFacing();
  // Starts the troop animation (id 0: the attack sound alone) on an enemy, every enemy (-1) or the
  // whole troop at once (-2).
  void ShowBattleAnimation(int32_t animationId, bool mirrored, int32_t target);
  // Once per battle frame: every member, then the troop animation.
  void UpdateBattle();
  // The members' mean effective agility; 1 when that is 0 or there is no member.
  int32_t GetAverageAgility() const;
  int32_t CountAlive() const;
  void ResetTurnCounts();

  // The roster of the heroes' and the interpreter's view.
  int32_t EnemyCount() const override { return Count(); }
  TLcfgUnitItem* EnemyAt(int32_t index) const override { return Items(index); }

  TLcfgSaveData& Save;
  TBattlerContext Context;
  int32_t GroupId = 0;
  TLcfAnimationGraphic BattleAnimation;
  int32_t BattleAnimationId = 0;
  int32_t BattleAnimationTarget = 0;  // -2 the whole troop at once, -1 every enemy, else one enemy
  int32_t BattleAnimationFrame = 0;
  bool BattleAnimationRunning = false;

private:
  // Members the troop animation's frame reaches: the target, or all for -1 and -2.
  void ForEachTarget(const std::function<void(TLcfgUnitItem&)>& fn);
};

}  // namespace kestrel
