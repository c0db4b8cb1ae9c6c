#pragma once
// What every fighter shares, hero or enemy: HP and SP, the battle changes of the four stats, the
// battle shifts of attribute ranks, conditions with their priority rule, the chosen action, the
// battle position and pose, the pop-up number, its own flash and shake, and the side-independent
// rules (effective stats, healing and damage, skill use, the damage formulas).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/Catalog.h"
#include "gamestate/GameServices.h"
#include "gamestate/SceneHooks.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgSystem;
class TLcfSkillItem;
class TLcfStatusItem;

enum TLcfgBattleActionKind : uint8_t {
  akBasic = 0,
  akSkill = 1,
  akTransform = 2,
  akItem = 3,
  akNone = 4,
  // Chosen only when the turn comes (auto battle, restriction 2 or 3).
  akAuto = 5,
};

enum TLcfgBasicAction : uint8_t {
  baAttack = 0,
  baDoubleAttack = 1,
  baDefend = 2,
  baObserve = 3,
  baCharge = 4,
  baSelfDestruct = 5,
  baEscape = 6,
  baEscapeFailed = 7,
  baChangeRow = 8,
};

// Absolute sides: the party and the troop.
enum TLcfgTargetScope : uint8_t {
  tsNone = 0,
  tsOneHero = 1,
  tsAllHeroes = 2,
  tsOneEnemy = 3,
  tsAllEnemies = 4,
};

// Stat numbers of ChangeBattleStat (and of the hero's bonuses, which add 0 max HP and 1 max SP).
enum TLcfgStat : int32_t {
  stMaxHp = 0,
  stMaxSp = 1,
  stAttack = 2,
  stDefense = 3,
  stSpirit = 4,
  stAgility = 5,
};

// The chosen action.
struct TLcfgUnitActItem {
  // Kind none, every other field 0.
  void Clear() { *this = TLcfgUnitActItem{}; }

  uint8_t Kind = akNone;
  uint8_t Basic = baAttack;
  int32_t SkillId = 0;
  int32_t TransformId = 0;  // database enemy
  int32_t ItemId = 0;
  int32_t Reserved = 0;
  int32_t SwitchOn = 0;   // turned on when the action is performed (0 none)
  int32_t SwitchOff = 0;  // turned off when the action is performed (0 none)
  uint8_t Scope = tsNone;
  int32_t TargetIndex = 0;  // party index (scope 1) or troop index (scope 3)
};

// Whether a set of attributes (a weapon's, a skill's) holds an attribute id.
using TAttributeSet = std::function<bool(int32_t attributeId)>;

// What a battler reads besides itself.
struct TBattlerContext {
  TGameServices& Services;
  // Scene id, teleport and escape permissions, the system graphic of the pop-up.
  TLcfgSystem& System;
  TSceneHooks& Hooks;
};

// Pop-up timers: shown after one frame (the owner lowers the timer by 4 a frame), at once, after 24
// frames.
inline constexpr int32_t kPopupAfterAFrame = 131;
inline constexpr int32_t kPopupAtOnce = 127;
inline constexpr int32_t kPopupText = 223;
inline constexpr int32_t kTopConditionCount = 5;
// A time gauge is full at this.
inline constexpr int32_t kFullGauge = 300000;

class TLcfgUnitItem : public TCatalogItem {
public:
  // The pop-up sheet (64 x 16, transparent, the system graphic's palette) and the action; the
  // subclass calls Initialize.
  TLcfgUnitItem(int32_t id, TBattlerContext& context);

  // A battler stores nothing by itself; the hero binds the base's saved fields.
  const TCatalogFields& Fields() const override;
  // Present, no action, HP, SP and changes 0, both arrays emptied, the battle words cleared,
  // class id -1.
  void Initialize() override;

  // Questions the sides answer.
  virtual std::string GetName() const = 0;
  virtual int32_t GetMaxHp() const = 0;
  virtual int32_t GetMaxSp() const = 0;
  virtual int32_t GetBaseAttack() const = 0;
  virtual int32_t GetBaseDefense() const = 0;
  virtual int32_t GetBaseSpirit() const = 0;
  virtual int32_t GetBaseAgility() const = 0;
  virtual int32_t GetActionAgility() const = 0;
  virtual int32_t GetAttributeRank(int32_t attributeId) const = 0;
  virtual int32_t GetConditionRank(int32_t conditionId) const = 0;
  virtual bool HasWeaponAttribute(int32_t /*attributeId*/) const { return false; }
  virtual int32_t GetInflictRate(int32_t /*conditionId*/) const { return 0; }
  virtual int32_t GetResistRate(int32_t /*conditionId*/) const { return 0; }
  virtual double GetCriticalChance() const = 0;
  virtual int32_t GetHitRate() const = 0;
  virtual bool HasStrongDefense() const { return false; }
  virtual bool HasInitiative() const { return false; }
  virtual bool AttacksTwice() const { return false; }
  virtual bool AttacksAll() const { return false; }
  virtual bool IgnoresEvasion() const { return false; }
  virtual bool HasFirstArmorFlag() const { return false; }
  virtual bool RaisesEvasion() const { return false; }
  virtual bool HasHalfSpCost() const { return false; }
  virtual bool IgnoresTerrainDamage() const { return false; }
  virtual int32_t GetWeaponSpCost() const { return 0; }
  virtual bool IsSameKind(const TLcfgUnitItem& other) const = 0;
  virtual bool IsHero() const = 0;
  virtual bool IsMonster() const = 0;
  virtual bool CanUseItem(int32_t /*itemId*/) const { return false; }
  // One body for both sides.
  virtual bool CanUseSkill(int32_t skillId) const;
  virtual void ChooseAction() = 0;

  // The class id, or the database hero's class when it is -1.
  int32_t GetClassId() const;

  // HP. Heal and Damage do nothing to a battler at HP 0; each shows the amount asked for.
  int32_t Heal(int32_t amount);
  int32_t Damage(int32_t amount, bool mayKill);
  // As Damage, but shows something only when HP changed.
  int32_t DamageQuiet(int32_t amount, bool mayKill);
  // Leaves at least 1.
  int32_t DamageNonLethal(int32_t amount);
  // SP held to 0..max SP; the real change.
  int32_t GainSp(int32_t amount);
  int32_t LoseSp(int32_t amount);

  // The battle change of a stat (2-5), held to (-base) div 2..base; the real change. Other stats
  // change nothing.
  int32_t ChangeBattleStat(int32_t stat, int32_t amount);
  int32_t LowerBattleStat(int32_t stat, int32_t amount);
  // Base + battle change held to 1..9999, then halved or doubled by conditions.
  int32_t GetAttack() const;
  int32_t GetDefense() const;
  int32_t GetSpirit() const;
  int32_t GetAgility() const;

  int32_t GetEffectiveAttributeRank(int32_t attributeId) const;
  // -1, 0 or +1; ids outside 1..count read 0 and are not written.
  int32_t GetAttributeShift(int32_t attributeId) const;
  void SetAttributeShift(int32_t attributeId, int32_t shift);
  // Refused (false) at rank 0 or shift -1, respectively at rank 4 or shift +1.
  bool LowerAttributeShift(int32_t attributeId);
  bool RaiseAttributeShift(int32_t attributeId);

  // Raw counters; ids outside 1..count read 0 and are not written; values held to 0..65535.
  int32_t GetCondition(int32_t conditionId) const;
  void SetCondition(int32_t conditionId, int32_t value);
  // Afflicts, prunes conditions 10 or more below the worst, and in battle updates pose and action.
  void AddCondition(int32_t conditionId);
  // Refused for a condition that worn armour holds; in battle updates action and pose.
  void RemoveCondition(int32_t conditionId);
  // Highest priority, ties to the highest id; 0 when none.
  int32_t GetWorstCondition() const;
  std::string GetConditionName() const;
  int32_t GetConditionColor() const;
  void CollectTopConditions();
  // Lowest rate of the afflicted conditions; 100 when none.
  int32_t GetConditionRate() const;
  bool AvoidsAttacks() const;
  bool ReflectsSkills() const;
  bool EquipmentLocked() const;
  bool CanAct() const;
  bool HasRestriction2() const;
  bool HasRestriction3() const;
  bool CanActFreely() const;
  bool HasBlockingCondition() const;

  void FullRecovery();
  bool IsAlive() const { return Present != 0 && Hp > 0; }
  int32_t GetHpColor() const;
  int32_t GetSpColor() const;
  // After every battle: action, changes, shifts, the conditions that end with the battle.
  void ClearBattleState();

  // A normal attack's base damage, before variance, critical hits and defending.
  int32_t ComputeAttackDamage(const TLcfgUnitItem& target) const;
  int32_t ComputeSkillEffect(int32_t skillId, const TLcfgUnitItem& target) const;
  // Whether the skill can do anything to this battler.
  bool IsSkillEffective(int32_t skillId) const;
  // The SP a skill costs this battler (percentage or plain, halved with HasHalfSpCost).
  int32_t GetSkillSpCost(const TLcfSkillItem& skill) const;

  void CountTurn();
  bool IsTurnMatch(int32_t interval, int32_t start) const;
  int32_t GetAnimationMirror(bool mirrored) const;
  void StartFlash(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames);
  void StartShake(int32_t power, int32_t speed, int32_t frames);
  // Once per battle frame: the flash fades, the shake swings.
  void UpdateEffects();
  void ShowPopupText(std::string_view text);
  // The timer is the caller's.
  void ShowPopupNumber(int32_t number, int32_t color);
  // While the timer is 1..127, raised along the sine of the timer.
  void DrawPopup(TLumenBoard& board, int32_t baseX, int32_t baseY);

  uint8_t Present = 1;
  TLcfgUnitActItem Action;
  int32_t Hp = 0;
  int32_t Sp = 0;
  int32_t AttackChange = 0;
  int32_t DefenseChange = 0;
  int32_t SpiritChange = 0;
  int32_t AgilityChange = 0;
  // Per attribute id (from 1) the battle shift + 1.
  int32_t AttributeShiftCount = 0;
  std::vector<uint16_t> AttributeShifts;
  // Per condition id (from 1): 0 not afflicted, above 0 afflicted.
  int32_t ConditionCount = 0;
  std::vector<uint16_t> Conditions;
  int32_t BattleWord = 0;
  uint8_t Charged = 0;
  int32_t ActionGauge = 0;  // full at 300000
  int32_t Facing = 0;
  int32_t MotionCounter = 0;
  uint8_t MotionState = 0;  // 9 afflicted in battle, 7 dead
  int32_t X = 0;
  int32_t Y = 0;
  int32_t HomeX = 0;
  int32_t HomeY = 0;
  int32_t TargetX = 0;
  int32_t TargetY = 0;
  int32_t BattleWord2 = 0;
  int32_t BattleRow = 0;
  int32_t Row = 0;  // 0 front, 1 back
  int32_t PopupTimer = 0;
  TLumenSheet PopupSheet;
  int32_t FlashRed = 0;
  int32_t FlashGreen = 0;
  int32_t FlashBlue = 0;
  double FlashStrength = 0;
  int32_t FlashFrames = 0;
  int32_t ShakePower = 0;
  int32_t ShakeSpeed = 0;
  int32_t ShakeOffset = 0;
  int32_t ShakeWord = 0;
  int32_t ShakeFrames = 0;
  int32_t TurnCounter = 0;
  uint8_t BattleByte = 0;
  int32_t WaitingMark = 0;  // 0 gauge filling, 1 queued, 2 acting
  int32_t ClassId = -1;
  uint8_t BattleByte2 = 0;
  std::array<int32_t, kTopConditionCount> TopConditions{};

protected:
  // A hero keeps a condition that its worn armour imposes.
  virtual bool HeldByArmor(int32_t /*conditionId*/) const { return false; }
  // A hero puts on again the conditions of its worn armour and, in battle, chooses its pose.
  virtual void AfterFullRecovery() {}
  // A hero's pose after its conditions changed in battle.
  virtual void UpdateIdlePose() {}
  // A teleport or escape skill in the menu, by the map state (only heroes are in the menu).
  virtual bool FieldSkillUsable(const TLcfSkillItem& /*skill*/) const { return false; }

  bool InBattle() const;
  bool InMenu() const;
  const TLcfDataBase& DataBase() const { return context_.Services.DataBase; }
  RandomGenerator& Random() const { return context_.Services.Random; }
  TBattlerContext& Context() const { return context_; }

  // Effective value of a stat from a base and a battle change.
  int32_t EffectiveStat(int32_t stat, int64_t base, int64_t change) const;
  // Attack damage from an attack value and the attacker's attribute set.
  int32_t AttackDamage(int64_t attack, const TLcfgUnitItem& target, const TAttributeSet& attributes) const;

private:
  // The condition record of an afflicted id, or nullptr.
  const TLcfStatusItem* AfflictedCondition(int32_t conditionId) const;
  template <class Pred>
  bool AnyAfflicted(Pred&& pred) const;
  int32_t ConditionCatalogCount() const;
  void ClearBattleChanges();
  void SetPopupPalette();

  TBattlerContext& context_;
};

// The attribute-rate combination on a base value: the highest rate of the set's physical and of its
// magical attributes against the target's effective ranks; saturated to 32 bits.
int32_t CombineAttributeRates(const TLcfDataBase& dataBase, int64_t value, const TLcfgUnitItem& target,
                              const TAttributeSet& attributes);

}  // namespace kestrel
