#pragma once
// The live heroes, one per database hero: what starts from the database hero and events may change
// (name, title, sprites, face, level, experience, bonuses, skills, equipment, battle commands,
// class, row), the stat curves with equipment, levelling with its messages, the class change,
// equipment with the two-handed rule, and the choice of an action under auto battle or confusion.
// Chunk 108 of a save file: a catalog of heroes, each its chunk list.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/Catalog.h"
#include "database/StatCurves.h"
#include "gamestate/BattlePoses.h"
#include "gamestate/LGD_Unit.h"
#include "gamestate/PartyHero.h"
#include "graphics/GR_Animation.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"
#include "platform/Rect.h"

namespace kestrel {

class TLcfgPlayer;
class TLcfgSaveData;
class TLcfAnimation2Item;
class TLcfCBADataItem;
class TLcfItemItem;
class TLcfJobItem;

// A stored name or title equal to the database's.
inline constexpr std::string_view kSameAsDataBase = "\x01";
inline constexpr int32_t kMaxExp = 9999999;

// The side-view pictures of a hero, loaded for a battle: every pose strip (three 48 x 48 frames)
// plain and mirrored, the weapon strips (three 64 x 64 frames) and the animations of poses and
// weapons played as battle animations.
struct THeroBattleSprites {
  static constexpr int32_t kPoseCount = 32;
  // Pairs of plain and mirrored strips.
  enum TWeaponSheet : int32_t { wsFirstWeapon = 0, wsFirstMissile = 2, wsSecondWeapon = 4, wsSecondMissile = 6 };

  THeroBattleSprites();

  std::array<TLumenSheet, kPoseCount> Poses;
  std::array<TLumenSheet, kPoseCount> MirroredPoses;
  std::array<TLumenSheet, 8> Weapons;
  TLcfAnimationGraphic PoseAnimation;
  TLcfAnimationGraphic WeaponAnimation;
};

// Where a missile flies at count t of its flight time from one point to another: straight, or
// (kind 1) on a loop half as high as wide out to the target and back.
TPoint MissilePosition(int32_t kind, TPoint from, TPoint to, int32_t t, int32_t flightTime);

class TLcfgPlayerItem : public TLcfgUnitItem, public IPartyHero {
public:
  // An entry of the battle item list.
  struct TBattleItem {
    uint16_t ItemId = 0;
    uint8_t Count = 0;
  };

  TLcfgPlayerItem(int32_t id, TLcfgPlayer& owner);

  // Chunks 1-96, the base's HP, SP, conditions, class and row among them.
  const TCatalogFields& Fields() const override;
  // The reset from the database hero.
  void Initialize() override;
  // Initialize, the chunks, then every value brought into its range.
  void LoadFromStream(TStream& stream) override;

  // Answers of the battler.
  std::string GetName() const override;
  int32_t GetMaxHp() const override;
  int32_t GetMaxSp() const override;
  int32_t GetBaseAttack() const override;
  int32_t GetBaseDefense() const override;
  int32_t GetBaseSpirit() const override;
  int32_t GetBaseAgility() const override;
  int32_t GetActionAgility() const override;
  int32_t GetAttributeRank(int32_t attributeId) const override;
  int32_t GetConditionRank(int32_t conditionId) const override;
  bool HasWeaponAttribute(int32_t attributeId) const override;
  int32_t GetInflictRate(int32_t conditionId) const override;
  int32_t GetResistRate(int32_t conditionId) const override;
  double GetCriticalChance() const override;
  int32_t GetHitRate() const override;
  bool HasStrongDefense() const override { return StrongDefense != 0; }
  bool HasInitiative() const override;
  bool AttacksTwice() const override;
  bool AttacksAll() const override;
  bool IgnoresEvasion() const override;
  bool HasFirstArmorFlag() const override;
  bool RaisesEvasion() const override;
  bool HasHalfSpCost() const override;
  bool IgnoresTerrainDamage() const override;
  int32_t GetWeaponSpCost() const override;
  bool IsSameKind(const TLcfgUnitItem& other) const override { return other.IsHero(); }
  bool IsHero() const override { return true; }
  bool IsMonster() const override { return false; }
  bool CanUseItem(int32_t itemId) const override;
  void ChooseAction() override { ChooseAutoAction(); }

  // Answers of the party's view.
  int32_t GetHeroId() const override { return ID; }
  int32_t GetLevel() const override { return Level; }
  int32_t GetAgility() const override { return TLcfgUnitItem::GetAgility(); }
  int32_t GetHp() const override { return Hp; }
  int32_t GetSp() const override { return Sp; }
  std::string GetFaceName() const override;
  int32_t GetFaceIndex() const override;
  std::string GetCharSetName() const override;
  int32_t GetCharSetIndex() const override;
  int32_t GetCharSetTransparency() const override;
  // Item id of slot 0-4; 0 outside.
  int32_t GetEquipment(int32_t slot) const override;
  int32_t GetClassId() const override { return TLcfgUnitItem::GetClassId(); }
  bool CanAct() const override { return TLcfgUnitItem::CanAct(); }

  // Names, sprites and face: a value equal to the database hero's is not kept.
  void SetName(const std::string& name);
  std::string GetTitle() const;
  void SetTitle(const std::string& title);
  void SetCharSet(const std::string& name, int32_t index, bool semiTransparent);
  void SetFace(const std::string& name, int32_t index);
  int32_t GetBattlerAnimation() const;
  void SetBattlerAnimation(int32_t id) { BattlerAnimation = id; }

  // Levels and experience.
  int32_t GetExp() const { return Exp; }
  // The experience a level needs, by the class's or the hero's table.
  int32_t ExpForLevel(int32_t level) const;
  int32_t GetNextLevelExp() const;
  // The database maximum, at most 99.
  int32_t GetMaxLevel() const;
  // The highest level up to the maximum whose experience is at most 9999999.
  int32_t GetMaxReachableLevel() const;
  int32_t GetStatSum() const;
  // Adds experience (held to 0..9999999), rises in level, learns skills; with messages the lines
  // go to the message pool.
  void SetExp(int32_t amount, bool showMessages);
  // Takes experience away and falls in level; no skill is forgotten.
  void LoseExp(int32_t amount);
  void GainLevels(int32_t levels, bool showMessages);
  void LoseLevels(int32_t levels);
  // Event command ChangeClass.
  void ChangeClass(int32_t classId, bool levelToOne, bool showMessages, int32_t statMode, int32_t skillMode);
  // Stat 0 max HP, 1 max SP, 2-5 attack, defense, spirit, agility; then HP and SP held to the maxima.
  void ChangeStatBonus(int32_t stat, int32_t amount);
  void LowerStatBonus(int32_t stat, int32_t amount);

  // The learned skills, ascending.
  int32_t GetSkillAt(int32_t index) const;
  // Skills the database lacks are not learned. True when the skill is new.
  bool LearnSkill(int32_t skillId);
  void ForgetSkill(int32_t skillId);
  bool HasSkill(int32_t skillId) const;

  // Equipment.
  bool IsEquipped(int32_t itemId) const;
  bool CanEquip(int32_t slot, int32_t itemId) const;
  // Through the inventory, with the conditions of armour and the two-handed rule.
  void Equip(int32_t slot, int32_t itemId);
  // Without the inventory; a two-handed weapon empties the other hand.
  void SetEquipmentSlot(int32_t slot, int32_t itemId);
  // For the equipment window: the empty choice and the fitting inventory entries.
  int32_t CountEquipChoices(int32_t slot) const;
  int32_t GetEquipChoice(int32_t slot, int32_t n) const;

  void BuildBattleItemList();
  int32_t GetBattleItemId(int32_t index) const;
  int32_t GetBattleItemCount(int32_t index) const;
  int32_t GetBattleCommand(int32_t slot) const;
  // Event command ChangeBattleCommands.
  void ChangeBattleCommands(int32_t commandId, bool add);
  // Once per party step on the map.
  void ApplyStepConditions();

  // The weapon of the current hand only.
  int32_t GetHandAttack() const;
  int32_t GetHandInflictRate(int32_t conditionId) const;
  bool HandHasAttribute(int32_t attributeId) const;
  int32_t ComputeHandAttackDamage(const TLcfgUnitItem& target) const;
  int32_t GetWeaponAnimation() const;
  int32_t GetSecondWeaponAnimation() const;

  // The side-view battle. Once per battle before the first placement: the state, the row to move
  // to, the auto-battle flag and the strips.
  void PrepareSprites(bool partyAuto);
  // The armour's conditions and the idle pose, then every pose and weapon strip of the hero's
  // battler animation set; names that are empty, and a set the database lacks, load nothing.
  void LoadBattleStrips();
  // The strips of the weapons in both hands (after the equipment changed in battle).
  void LoadWeaponStrips();
  // The state after the conditions changed: dead, afflicted, or back to what it was doing.
  void UpdateIdlePose() override;
  // The facing toward the troop, for party place k.
  void FaceEnemies(int32_t k);
  // Once per battle frame through the party: effects, rows, poses, the attack phases, frames.
  void UpdateMotion();
  int32_t GetBattleBottomY() const;
  // The pose frame, afterimages, the weapon behind or in front, missiles.
  void DrawBattler(TLumenBoard& board);
  // A frame of a battle animation on the hero, placed by the animation's position.
  void DrawBattleAnimation(TLumenBoard& board, TLcfAnimationGraphic& graphic, int32_t animationId, int32_t frame);
  // The pose the current state shows (0-based in the set's pose list).
  int32_t GetStatePose() const;
  // Where the missiles of the current hand are at the current motion count: none, one, or one per
  // living enemy.
  std::vector<TPoint> MissilePositions() const;

  // Auto battle and confusion.
  void ChooseAutoAction();
  double RateAttackOnTarget(const TLcfgUnitItem& enemy);
  double RateSkill(int32_t skillId);
  double RateSkillOnTarget(const TLcfSkillItem& skill, const TLcfgUnitItem& target);

  // Stored (the base's HP, SP, conditions, class id and row are stored with these).
  std::string Title = std::string(kSameAsDataBase);  // 2; Name (1) is the base's
  std::string CharSetName;                           // 11: empty = the database sprite
  int32_t CharSetIndex = 0;                          // 12
  int32_t CharSetTransparency = 0;                   // 13: 0 opaque, 3 semi-transparent
  std::string FaceName;                              // 21: empty = the database face
  int32_t FaceIndex = 0;                             // 22
  int32_t Level = 1;                                 // 31
  int32_t Exp = 0;                                   // 32
  int32_t MaxHpBonus = 0;                            // 33
  int32_t MaxSpBonus = 0;                            // 34
  int32_t AttackBonus = 0;                           // 41
  int32_t DefenseBonus = 0;                          // 42
  int32_t SpiritBonus = 0;                           // 43
  int32_t AgilityBonus = 0;                          // 44
  int32_t SkillCount = 0;                            // 51
  std::vector<uint16_t> Skills;                      // 52: ascending, each once
  std::array<uint16_t, kEquipmentSlots> Equipment{};  // 61
  TBattleCommands BattleCommands{};                  // 80: -1 or 0 ends the list
  uint8_t CustomCommands = 0;                        // 83: 80 in place of the database hero's
  uint8_t TwoWeapons = 0;                            // 92
  uint8_t LockEquipment = 0;                         // 93
  uint8_t AutoBattle = 0;                            // 94
  uint8_t StrongDefense = 0;                         // 95
  int32_t BattlerAnimation = 0;                      // 96: 0 = the database hero's

  // Not stored.
  int32_t LastCommand = 0;
  int32_t RepeatCommand = 0;
  int32_t RepeatCount = 1;
  bool ClassChanged = false;
  int32_t CurrentHand = 0;  // which weapon the current attack uses
  std::vector<TBattleItem> BattleItems;

  // The side-view battle, not stored. Loaded once per battle; nullptr before.
  std::unique_ptr<THeroBattleSprites> Sprites;
  int32_t PoseAnimationId = 0;
  int32_t PoseAnimationFrame = 0;
  uint8_t LastState = hmNone;  // the state the pose animation was started for
  int32_t FrameIndex = 0;      // 0..2 in the current strip
  int32_t HitCount = 0;
  int32_t HitLimit = 0;
  int32_t MissileTarget = 0;  // the troop index one missile after another has come to
  int32_t SkillStage = 0;     // 0 ready, 1 animation shown, 2 reflection shown
  uint8_t WeaponRanged = 0;
  int32_t MissileMode = 0;
  int32_t MissileKind = 0;
  int32_t FlightTime = 40;
  uint8_t BattleAuto = 0;       // acts by itself in this battle
  uint8_t RequestedState = 0;   // shown after a step: 0 none, 1, 2, 5, 13, 15
  bool Prepared = false;        // the sprites are loaded for this battle
  // What the battle scene takes from the weapon's or skill's data when the action starts.
  int32_t AttackMovement = 0;  // 0 none, 1 step, 2 jump, 3 to the target
  uint8_t AttackAfterimages = 0;
  // Positions one, two and three frames back.
  std::array<TPoint, 3> PastPositions{};

protected:
  bool HeldByArmor(int32_t conditionId) const override;
  void AfterFullRecovery() override;
  bool FieldSkillUsable(const TLcfSkillItem& skill) const override;

private:
  const TLcfPlayerItem& DataBaseHero() const;
  // The class record when the class id is above 0 (raises for a class the database lacks).
  const TLcfJobItem* Class() const;
  int32_t Curve(int32_t stat, int32_t level) const;
  const TLcfItemItem* EquippedItem(int32_t slot) const;
  const TLcfItemItem* HandWeapon() const;
  // Sum of an item value over the equipped items that pass the filter.
  template <class Value, class Filter>
  int64_t SumEquipment(Value&& value, Filter&& filter) const;
  // Base + bonus + equipment, held to 1..999.
  int32_t BaseStat(int32_t stat, int64_t bonus, int32_t (TLcfItemItem::*itemValue)) const;
  const TLcfItemItem* Item(int32_t itemId) const;
  bool MayUse(const TLcfItemItem& item) const;
  // The item type that fits a slot.
  int32_t SlotType(int32_t slot) const;
  void PutOnArmorConditions(const TLcfItemItem& item);
  // Steps 2 and 3 of Equip: the inventory and the conditions.
  void ExchangeEquipment(int32_t slot, int32_t itemId);
  void LearnFromList(int32_t oldLevel, int32_t newLevel, bool firstLevelToo, bool showMessages);
  void AddLearnedLine(int32_t skillId);
  void HoldHpAndSp();
  void BringIntoRange();
  // Party place of this hero; -1 when not a member.
  int32_t PartyPlace() const;
  TLcfgUnitItem* FirstLivingEnemy() const;
  double CostRatio(const TLcfSkillItem& skill) const;
  // Conditions imposed by worn armour, put on again.
  void PutOnWornArmorConditions();

  // The side-view battle.
  // No motion, no attack under way, not prepared.
  void ClearBattleMotion();
  const TLcfAnimation2Item* BattlerSet() const;
  void LoadStrip(TLumenSheet& plain, TLumenSheet& mirrored, std::string_view folder, const std::string& name,
                 int32_t row, int32_t frameSize);
  void LoadHandStrips(int32_t slot, int32_t sheet);
  // The battle data of an item or skill for the hero's set.
  const TLcfCBADataItem& WeaponData(int32_t slot) const;
  // Steps a-c of the motion.
  void ChangeRow();
  void SettleState();
  void WalkOut();
  void WalkBack();
  void RunHits();
  void RunSkill();
  void StartAttack();
  void SelectHand(int32_t hand);
  void EndPhase(bool completed);
  bool HitReady() const;
  bool MissileLanded() const;
  bool PoseAnimationDone() const;
  bool TargetSideDead() const;
  void DealHit();
  // How often the command repeats (event command 1007 names a command and a count).
  int32_t HitRepeats() const;
  // Where the missiles fly to.
  std::vector<TPoint> MissileGoals() const;
  void UpdatePoseAnimation();
  void UpdateFrameIndex();
  // Draw helpers.
  void DrawBody(TLumenBoard& board, TPoint spot, int32_t opacity);
  void DrawWeapon(TLumenBoard& board, TPoint spot);
  void DrawMissiles(TLumenBoard& board);
  TPoint Spot() const;

  TLcfgPlayer& owner_;
};

class TLcfgPlayer : public TCatalogOf<TLcfgPlayerItem> {
public:
  // One hero per database hero, each Initialized.
  explicit TLcfgPlayer(TLcfgSaveData& save);

  // Items 1..the number of database heroes, each Initialized.
  void ResetHeroes();
  // The stored heroes the database still has, then fresh ones for those it gained. A failed load
  // leaves fresh heroes and passes the error on.
  void LoadFromStream(TStream& stream) override;
  // By database id, or by 0-based place; raise for a hero that does not exist.
  TLcfgPlayerItem* GetHero(int32_t id) const;
  TLcfgPlayerItem* GetHeroAt(int32_t index) const;
  // Every party member's turn counter := 0.
  void ResetTurnCounts();

  // The side-view battle. Battle start: rows, sprites, places, facing and time gauges.
  void PrepareBattle();
  // After the party changed in battle: every member placed again, facing the troop, new members
  // prepared.
  void ReplaceBattlers();
  // Every member faces the troop.
  void UpdateFacing();
  // Starts the party animation (id 0 stops it) on a member, every member (-1) or the whole party at
  // once (-2).
  void ShowBattleAnimation(int32_t animationId, bool mirrored, int32_t target);
  // Once per battle frame: every member's motion, then the party animation.
  void UpdateBattle();
  void ResetBattleAnimation();
  // The hero of a party place; nullptr outside the party.
  TLcfgPlayerItem* Member(int32_t place) const;
  // Either side's battle animation runs.
  bool AnyBattleAnimationRuns() const;

  TLcfgSaveData& Save;
  TBattlerContext Context;

  // The battle animation played over the party.
  TLcfAnimationGraphic BattleAnimation;
  int32_t BattleAnimationId = 0;
  int32_t BattleAnimationTarget = 0;  // -2 the whole party at once, -1 every member, else one member
  int32_t BattleAnimationFrame = 0;
  bool BattleAnimationRunning = false;

private:
  // Home place of party place k (o: the row offset; computed, or from the database hero).
  void PlaceMember(TLcfgPlayerItem& hero, int32_t k, bool atBattleStart);
  // Members the party animation's frame reaches: the target, or all for -1 and -2.
  void ForEachAnimationTarget(const std::function<void(TLcfgUnitItem&)>& fn);
};

}  // namespace kestrel
