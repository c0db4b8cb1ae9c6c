/*
 * Keeps a battler's HP, SP, stat changes, attribute shifts and conditions, and works out damage,
 * skill use and pop-ups from them. Stats, restrictions and skill limits are read from the
 * condition counters on each call, so a changed counter counts at once; TopConditions is the
 * exception and waits for CollectTopConditions. AddCondition and RemoveCondition keep HP and the
 * chosen action in step with the counters, while SetCondition writes the counter alone. HP, stat
 * and damage sums run in TWide, so large values can't wrap before they are saturated to 32 bits.
 */
#include "gamestate/LGD_Unit.h"

#include <algorithm>
#include <cstdio>

#include "gamestate/GameMath.h"
#include "gamestate/LGD_System.h"
#include "graphics/LumenAngle.h"

namespace kestrel {

namespace {

constexpr int32_t kPopupWidth = 64;
constexpr int32_t kPopupHeight = 16;
constexpr int32_t kPopupShownWidth = 48;
// The largest value that fits a uint16_t place of Conditions.
constexpr int32_t kMaxCounter = 65535;
// This condition is tied to HP: AddCondition sets HP to 0 with it, and RemoveCondition brings HP
// back to at least 1.
constexpr int32_t kDeath = 1;

// Condition chunk 30: how a flagged stat is changed.
constexpr int32_t kHalves = 0;
constexpr int32_t kDoubles = 1;

// Restriction byte (condition chunk 5).
constexpr uint8_t kCannotAct = 1;
constexpr uint8_t kAttacksFoes = 2;
constexpr uint8_t kAttacksAllies = 3;

// Attribute type byte (attribute chunk 2).
constexpr uint8_t kPhysical = 0;

// Skill types (skill chunk 8).
constexpr uint8_t kTeleportSkill = 1;
constexpr uint8_t kEscapeSkill = 2;
constexpr uint8_t kSwitchSkill = 3;

// Skill scopes (skill chunk 12).
constexpr uint8_t kOneEnemy = 0;
constexpr uint8_t kAllEnemies = 1;

// When the limits cross, the lower one wins: ClampWide(5, 1, 0) gives 1. std::clamp itself is
// undefined for such limits.
int32_t ClampWide(TWide value, TWide low, TWide high) {
  // No clamp gets a maximum below its minimum.
  if (high < low) high = low;
  return Saturate32(std::clamp(value, low, high));
}

// Whether the stat is flagged by condition chunks 31 to 34.
bool FlagsStat(const TLcfStatusItem& condition, int32_t stat) {
  switch (stat) {
    case stAttack: return condition.Field31 != 0;
    case stDefense: return condition.Field32 != 0;
    case stSpirit: return condition.Field33 != 0;
    case stAgility: return condition.Field34 != 0;
    default: return false;
  }
}

}  // namespace

// The target's rank in each attribute of the set gives a rate in percent, and the highest rate of
// each type counts. Two rates of 0 or more multiply: 100 at 150 and 50 gives 75. If either is
// negative, the lower one is used alone: 100 at -50 and 200 gives -50, where multiplying would
// have given -100. A set without a known attribute leaves the value as it is.
int32_t CombineAttributeRates(const TLcfDataBase& dataBase, int64_t value, const TLcfgUnitItem& target,
                              const TAttributeSet& attributes) {
  // Each highest rate starts at -9999 and counts only when the set has an attribute of its type.
  int64_t physical = -9999;
  int64_t magical = -9999;
  bool hasPhysical = false;
  bool hasMagical = false;
  const TLcfAttrib& catalog = dataBase.LcfAttrib;
  for (int32_t i = 0; i < catalog.Count(); ++i) {
    const TLcfAttribItem* attribute = catalog.Items(i);
    if (!attributes(attribute->ID)) continue;
    const int64_t rate = attribute->GetRate(target.GetEffectiveAttributeRank(attribute->ID));
    if (attribute->Type == kPhysical) {
      physical = std::max(physical, rate);
      hasPhysical = true;
    } else {
      magical = std::max(magical, rate);
      hasMagical = true;
    }
  }
  const TWide v = value;
  if (hasPhysical && hasMagical) {
    if (physical >= 0 && magical >= 0) return Saturate32(v * physical / 100 * magical / 100);
    return Saturate32(v * std::min(physical, magical) / 100);
  }
  if (hasPhysical) return Saturate32(v * physical / 100);
  if (hasMagical) return Saturate32(v * magical / 100);
  return Saturate32(v);
}

// The context is kept by reference and must outlive the unit. Its system graphic must already
// exist, because the palette is taken from it here.
TLcfgUnitItem::TLcfgUnitItem(int32_t id, TBattlerContext& context) : TCatalogItem(id), context_(context) {
  PopupSheet.SetSize(kPopupWidth, kPopupHeight);
  PopupSheet.Transparent = true;
  SetPopupPalette();
}

const TCatalogFields& TLcfgUnitItem::Fields() const {
  static const TCatalogFields fields{};
  return fields;
}

void TLcfgUnitItem::Initialize() {
  Present = 1;
  Action.Clear();
  Hp = 0;
  Sp = 0;
  ClearBattleChanges();
  AttributeShiftCount = 0;
  AttributeShifts.clear();
  ConditionCount = 0;
  Conditions.clear();
  BattleWord = 0;
  BattleWord2 = 0;
  Charged = 0;
  Row = 0;
  PopupTimer = 0;
  BattleByte = 0;
  BattleByte2 = 0;
  WaitingMark = 0;
  // -1 stands for no class of its own; GetClassId then takes the class of the database hero with
  // this ID. 0 would count as a real setting.
  ClassId = -1;
}

bool TLcfgUnitItem::InBattle() const { return context_.System.SceneState == ssBattle; }
bool TLcfgUnitItem::InMenu() const { return context_.System.SceneState == ssMenu; }

int32_t TLcfgUnitItem::GetClassId() const {
  if (ClassId != -1) return ClassId;
  const TLcfPlayerItem* hero = DataBase().LcfPlayer.Find(ID);
  return hero ? hero->ClassID : 0;
}

// HP and SP

int32_t TLcfgUnitItem::Heal(int32_t amount) {
  // Healing can't bring back a unit at 0 HP; RemoveCondition with the death condition does that.
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  // The lower limit of 1 keeps a negative amount from killing here, where the death condition
  // would not be set.
  const int32_t now = ClampWide(TWide{Hp} + amount, 1, std::max(1, GetMaxHp()));
  PopupTimer = kPopupAfterAFrame;
  // The pop-up shows the amount asked for, the result is the amount gained: at 90 of 100 HP,
  // healing 30 shows 30 and returns 10.
  ShowPopupNumber(amount, 9);
  Hp = now;
  return Saturate32(TWide{now} - old);
}

int32_t TLcfgUnitItem::Damage(int32_t amount, bool mayKill) {
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  Hp = ClampWide(TWide{Hp} - amount, 0, GetMaxHp());
  if (Hp > 0) {
    PopupTimer = kPopupAfterAFrame;
  } else {
    if (mayKill) {
      // Death has to go through AddCondition, so that the counter, the action and the battle
      // changes follow the HP. With 5 HP and 20 damage this returns 5; when killing is not
      // allowed, HP stops at 1 and the result is 4. The pop-up shows 20 in both cases.
      AddCondition(kDeath);
    } else {
      Hp = 1;
    }
    PopupTimer = kPopupAtOnce;
  }
  ShowPopupNumber(amount, 0);
  return Saturate32(TWide{old} - Hp);
}

// Unlike Damage, this shows a pop-up only when HP really changed, so a unit already at 1 HP that
// may not be killed shows nothing. With 5 HP and 20 damage the pop-up reads 20 when killing is
// allowed, otherwise the true loss of 4.
int32_t TLcfgUnitItem::DamageQuiet(int32_t amount, bool mayKill) {
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  Hp = ClampWide(TWide{Hp} - amount, 0, GetMaxHp());
  if (Hp == 0) {
    if (mayKill) {
      AddCondition(kDeath);
    } else {
      Hp = 1;
    }
  }
  const int32_t loss = Saturate32(TWide{old} - Hp);
  if (Hp != old) {
    PopupTimer = kPopupAtOnce;
    ShowPopupNumber(mayKill ? amount : loss, 0);
  }
  return loss;
}

int32_t TLcfgUnitItem::DamageNonLethal(int32_t amount) {
  if (Hp == 0) return 0;
  const int32_t old = Hp;
  // HP stays at 1 or more, so the death condition never needs to be added here.
  Hp = std::max(1, ClampWide(TWide{Hp} - amount, 0, GetMaxHp()));
  const int32_t loss = Saturate32(TWide{old} - Hp);
  if (loss > 0) {
    PopupTimer = kPopupAtOnce;
    ShowPopupNumber(loss, 0);
  }
  return loss;
}

int32_t TLcfgUnitItem::GainSp(int32_t amount) {
  const int32_t old = Sp;
  // A negative amount works too and stops at 0. The result is the real change, so 95 of 100 SP
  // plus 10 returns 5.
  Sp = ClampWide(TWide{Sp} + amount, 0, GetMaxSp());
  return Saturate32(TWide{Sp} - old);
}

int32_t TLcfgUnitItem::LoseSp(int32_t amount) {
  const int32_t old = Sp;
  Sp = ClampWide(TWide{Sp} - amount, 0, GetMaxSp());
  return Saturate32(TWide{old} - Sp);
}

// Stats

int32_t TLcfgUnitItem::ChangeBattleStat(int32_t stat, int32_t amount) {
  int32_t* change = nullptr;
  int32_t base = 0;
  switch (stat) {
    case stAttack: change = &AttackChange; base = GetBaseAttack(); break;
    case stDefense: change = &DefenseChange; base = GetBaseDefense(); break;
    case stSpirit: change = &SpiritChange; base = GetBaseSpirit(); break;
    case stAgility: change = &AgilityChange; base = GetBaseAgility(); break;
    default: return 0;
  }
  // A negative base counts as 0, so the range never inverts.
  const TWide b = std::max(base, 0);
  // The change adds up over calls but stays between minus half the base and the whole base. With a
  // base of 80 that is -40 to 80, so at +70 a further 30 adds only 10, and 10 is returned.
  const int32_t old = *change;
  *change = ClampWide(TWide{old} + amount, -b / 2, b);
  return Saturate32(TWide{*change} - old);
}

// The sign is turned in wide arithmetic because the lowest 32-bit value has no positive
// counterpart. The result is positive when the stat went down.
int32_t TLcfgUnitItem::LowerBattleStat(int32_t stat, int32_t amount) {
  return Saturate32(-TWide{ChangeBattleStat(stat, Saturate32(-TWide{amount}))});
}

int32_t TLcfgUnitItem::EffectiveStat(int32_t stat, int64_t base, int64_t change) const {
  // The limits apply before conditions halve or double the value, so a doubled stat may reach
  // 19998.
  TWide value = std::clamp<TWide>(TWide{base} + change, 1, 9999);
  bool halves = false;
  bool doubles = false;
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    const TLcfStatusItem* condition = AfflictedCondition(id);
    if (!condition || !FlagsStat(*condition, stat)) continue;
    halves = halves || condition->Field30 == kHalves;
    doubles = doubles || condition->Field30 == kDoubles;
    // Spirit and agility follow the first flagging condition only.
    if (stat == stSpirit || stat == stAgility) break;
  }
  // A halving and a doubling condition cancel out. A base of 100 with a change of 20 gives 120,
  // which becomes 60 when halved, 240 when doubled and stays 120 with both.
  if (halves && !doubles) value = std::max<TWide>(1, value / 2);
  if (doubles && !halves) value *= 2;
  return Saturate32(value);
}

int32_t TLcfgUnitItem::GetAttack() const { return EffectiveStat(stAttack, GetBaseAttack(), AttackChange); }
int32_t TLcfgUnitItem::GetDefense() const { return EffectiveStat(stDefense, GetBaseDefense(), DefenseChange); }
int32_t TLcfgUnitItem::GetSpirit() const { return EffectiveStat(stSpirit, GetBaseSpirit(), SpiritChange); }
int32_t TLcfgUnitItem::GetAgility() const { return EffectiveStat(stAgility, GetBaseAgility(), AgilityChange); }

// Attributes

int32_t TLcfgUnitItem::GetEffectiveAttributeRank(int32_t attributeId) const {
  return Saturate32(TWide{GetAttributeRank(attributeId)} + GetAttributeShift(attributeId));
}

int32_t TLcfgUnitItem::GetAttributeShift(int32_t attributeId) const {
  if (attributeId < 1 || attributeId > static_cast<int32_t>(AttributeShifts.size())) return 0;
  // Shifts are stored one higher, as 0, 1 and 2 for -1, 0 and 1, since the places are unsigned. An
  // ID without a place counts as unshifted.
  return static_cast<int32_t>(AttributeShifts[static_cast<size_t>(attributeId - 1)]) - 1;
}

void TLcfgUnitItem::SetAttributeShift(int32_t attributeId, int32_t shift) {
  const int32_t count = DataBase().LcfAttrib.Count();
  if (attributeId < 1 || attributeId > count) return;
  if (static_cast<int32_t>(AttributeShifts.size()) < count) {
    // New places are filled with 1, the stored form of no shift; 0 would lower every attribute by
    // a rank.
    AttributeShifts.resize(static_cast<size_t>(count), 1);
    AttributeShiftCount = count;
  }
  AttributeShifts[static_cast<size_t>(attributeId - 1)] = static_cast<uint16_t>(std::clamp(shift, -1, 1) + 1);
}

bool TLcfgUnitItem::LowerAttributeShift(int32_t attributeId) {
  const int32_t shift = GetAttributeShift(attributeId);
  // The test uses the unshifted rank. As it is at least 1 and the new shift at least -1, the step
  // can't take the effective rank below 0.
  if (GetAttributeRank(attributeId) < 1 || shift <= -1) return false;
  SetAttributeShift(attributeId, shift - 1);
  return true;
}

bool TLcfgUnitItem::RaiseAttributeShift(int32_t attributeId) {
  const int32_t shift = GetAttributeShift(attributeId);
  // The counterpart of the test in LowerAttributeShift: a rank of at most 3 plus a shift of at
  // most 1 keeps the effective rank at 4 or less.
  if (GetAttributeRank(attributeId) > 3 || shift >= 1) return false;
  SetAttributeShift(attributeId, shift + 1);
  return true;
}

// Conditions

int32_t TLcfgUnitItem::ConditionCatalogCount() const { return DataBase().LcfStatus.Count(); }

int32_t TLcfgUnitItem::GetCondition(int32_t conditionId) const {
  if (conditionId < 1 || conditionId > static_cast<int32_t>(Conditions.size())) return 0;
  return Conditions[static_cast<size_t>(conditionId - 1)];
}

// Writes the counter alone, without touching HP or the action, so death must not be set through it
// directly. The list grows to the catalog's size on the first write; until then it may be shorter,
// and GetCondition reads the absent places as 0.
void TLcfgUnitItem::SetCondition(int32_t conditionId, int32_t value) {
  const int32_t count = ConditionCatalogCount();
  if (conditionId < 1 || conditionId > count) return;
  if (static_cast<int32_t>(Conditions.size()) < count) {
    Conditions.resize(static_cast<size_t>(count), 0);
    ConditionCount = count;
  }
  Conditions[static_cast<size_t>(conditionId - 1)] = static_cast<uint16_t>(std::clamp(value, 0, kMaxCounter));
}

// nullptr means either that the unit isn't afflicted or that the database doesn't know the
// condition, so loops over Conditions can skip both with one test.
const TLcfStatusItem* TLcfgUnitItem::AfflictedCondition(int32_t conditionId) const {
  if (GetCondition(conditionId) <= 0) return nullptr;
  return DataBase().LcfStatus.Find(conditionId);
}

// Goes through the conditions in ID order and stops at the first match. A callback that always
// returns false therefore visits them all, which GetConditionRate and CanUseSkill use to gather
// values.
template <class Pred>
bool TLcfgUnitItem::AnyAfflicted(Pred&& pred) const {
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    const TLcfStatusItem* condition = AfflictedCondition(id);
    if (condition && pred(*condition)) return true;
  }
  return false;
}

void TLcfgUnitItem::AddCondition(int32_t conditionId) {
  if (conditionId < 1 || conditionId > ConditionCatalogCount()) return;
  // A condition the unit already has starts again at 1.
  SetCondition(conditionId, 1);
  if (conditionId == kDeath) Hp = 0;

  const int32_t worst = GetWorstCondition();
  if (const TLcfStatusItem* top = DataBase().LcfStatus.Find(worst)) {
    // Conditions at least 10 below the worst one's priority go: a worst priority of 100 drops
    // those at 90 or less. The new condition takes part, so one that is too weak is removed again
    // at once.
    const int64_t limit = int64_t{top->Priority} - 10;
    for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
      const TLcfStatusItem* condition = AfflictedCondition(id);
      if (condition && condition->Priority <= limit) RemoveCondition(id);
    }
  }
  if (!InBattle()) return;

  MotionState = 9;
  // A restricted unit can't keep the action it had prepared, and a monster chooses again right
  // away. This comes before the two checks below, so that they can also cancel the newly chosen
  // action.
  if ((HasRestriction2() || HasRestriction3()) && Action.Kind != akAuto) {
    Charged = 0;
    if (IsMonster()) ChooseAction();
  }
  if (!CanAct()) {
    Charged = 0;
    Action.Kind = akNone;
  }
  // The new condition may bar the prepared skill through the limits that CanUseSkill reads, so the
  // skill is tested again.
  if (Action.Kind == akSkill && !CanUseSkill(Action.SkillId)) {
    Charged = 0;
    Action.Kind = akNone;
  }
  // This comes last so that the motion state for 0 HP replaces the one set above. The unit also
  // loses its stat changes and attribute shifts.
  if (Hp == 0) {
    MotionState = 7;
    ClearBattleChanges();
    AttributeShifts.clear();
    AttributeShiftCount = 0;
    Charged = 0;
    ActionGauge = 0;
  }
}

void TLcfgUnitItem::RemoveCondition(int32_t conditionId) {
  // Armor can hold a condition in place: in battle whatever its kind, outside battle only when its
  // Field2 is 1.
  if (HeldByArmor(conditionId)) {
    const TLcfStatusItem* condition = DataBase().LcfStatus.Find(conditionId);
    if (InBattle() || (condition && condition->Field2 == 1)) return;
  }
  // This must be read before the counter is cleared. Only the comparison with the state afterwards
  // shows whether the last restriction ended, in which case the forced action is dropped.
  const bool restricted = HasRestriction2() || HasRestriction3();
  SetCondition(conditionId, 0);
  // The death condition and 0 HP must end together, in battle or not, so this stands before the
  // battle check.
  if (conditionId == kDeath) Hp = std::max(Hp, 1);
  if (!InBattle()) return;
  if (restricted && !HasRestriction2() && !HasRestriction3()) Action.Kind = akNone;
  UpdateIdlePose();
}

int32_t TLcfgUnitItem::GetWorstCondition() const {
  int32_t worst = 0;
  int32_t priority = 0;
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    const TLcfStatusItem* condition = AfflictedCondition(id);
    if (!condition) continue;
    // On equal priority the higher ID wins: conditions 3 and 7, both at 50, give 7. The test for 0
    // lets the first condition in even when its priority is negative. Without a condition the
    // result is 0.
    if (worst == 0 || condition->Priority >= priority) {
      worst = id;
      priority = condition->Priority;
    }
  }
  return worst;
}

std::string TLcfgUnitItem::GetConditionName() const {
  if (const TLcfStatusItem* condition = DataBase().LcfStatus.Find(GetWorstCondition())) return condition->Name;
  return DataBase().LcfVocabulary.Term126;
}

int32_t TLcfgUnitItem::GetConditionColor() const {
  const TLcfStatusItem* condition = DataBase().LcfStatus.Find(GetWorstCondition());
  return condition ? condition->Field3 : 0;
}

// Fills the places from the worst condition down by searching again for each place and skipping
// those already listed. Priorities of 50 for ID 2, 80 for ID 5 and 50 for ID 6 give the order 5,
// 6, 2, as far as there are places. Places left over hold 0. The list isn't kept up to date by
// AddCondition or RemoveCondition.
void TLcfgUnitItem::CollectTopConditions() {
  std::vector<bool> listed(Conditions.size() + 1, false);
  for (int32_t& place : TopConditions) {
    place = 0;
    int32_t priority = 0;
    for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
      const TLcfStatusItem* condition = AfflictedCondition(id);
      if (!condition || listed[static_cast<size_t>(id)]) continue;
      if (place == 0 || condition->Priority >= priority) {
        place = id;
        priority = condition->Priority;
      }
    }
    if (place != 0) listed[static_cast<size_t>(place)] = true;
  }
}

int32_t TLcfgUnitItem::GetConditionRate() const {
  int32_t rate = 100;
  bool any = false;
  AnyAfflicted([&](const TLcfStatusItem& condition) {
    // The lowest Field35 wins. The first one replaces the starting 100 outright, so a single
    // condition can also raise the rate above 100.
    rate = any ? std::min(rate, condition.Field35) : condition.Field35;
    any = true;
    return false;
  });
  return rate;
}

bool TLcfgUnitItem::AvoidsAttacks() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.AvoidAttacks != 0; });
}
bool TLcfgUnitItem::ReflectsSkills() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.ReflectSkills != 0; });
}
bool TLcfgUnitItem::EquipmentLocked() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.LockEquipment != 0; });
}
bool TLcfgUnitItem::CanAct() const {
  return !AnyAfflicted([](const TLcfStatusItem& c) { return c.Restriction == kCannotAct; });
}
bool TLcfgUnitItem::HasRestriction2() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.Restriction == kAttacksFoes; });
}
bool TLcfgUnitItem::HasRestriction3() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.Restriction == kAttacksAllies; });
}
bool TLcfgUnitItem::CanActFreely() const { return CanAct() && !HasRestriction2() && !HasRestriction3(); }
// Narrower than the opposite of CanAct: a condition that prevents acting counts only when its
// Field22 is 0.
bool TLcfgUnitItem::HasBlockingCondition() const {
  return AnyAfflicted([](const TLcfStatusItem& c) { return c.Restriction == kCannotAct && c.Field22 == 0; });
}

void TLcfgUnitItem::FullRecovery() {
  // The counters are cleared directly instead of through RemoveCondition, so conditions held by
  // armor go as well. HP is set right after, which keeps a cleared death condition from leaving 0
  // HP behind.
  std::fill(Conditions.begin(), Conditions.end(), uint16_t{0});
  Hp = GetMaxHp();
  Sp = GetMaxSp();
  AfterFullRecovery();
}

int32_t TLcfgUnitItem::GetHpColor() const {
  if (Hp == 0) return 5;
  // The quarter is rounded down: with a maximum of 100, 25 HP gives color 4 and 26 gives 0.
  return Hp <= GetMaxHp() / 4 ? 4 : 0;
}

int32_t TLcfgUnitItem::GetSpColor() const {
  const int32_t maxSp = GetMaxSp();
  // A unit with a maximum of 0 SP keeps color 0; without the first test its 0 SP would count as
  // low.
  return maxSp > 0 && Sp <= maxSp / 4 ? 4 : 0;
}

void TLcfgUnitItem::ClearBattleChanges() {
  AttackChange = 0;
  DefenseChange = 0;
  SpiritChange = 0;
  AgilityChange = 0;
}

void TLcfgUnitItem::ClearBattleState() {
  Action.Clear();
  ClearBattleChanges();
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    const TLcfStatusItem* condition = AfflictedCondition(id);
    // RemoveCondition decides in the end, so a condition held by armor may stay. It also brings HP
    // back to 1 if the death condition goes.
    if (condition && (condition->Field2 == 0 || condition->Field22 > 0)) RemoveCondition(id);
  }
  AttributeShifts.clear();
  AttributeShiftCount = 0;
  Charged = 0;
  WaitingMark = 0;
}

// Formulas

int32_t TLcfgUnitItem::AttackDamage(int64_t attack, const TLcfgUnitItem& target,
                                    const TAttributeSet& attributes) const {
  // Attack comes in as a parameter, so a caller can pass a figure other than the unit's own. An
  // attack of 100 against a defense of 60 gives 50 - 15 = 35.
  TWide damage = std::max<TWide>(0, TWide{attack} / 2 - target.GetDefense() / 4);
  const int32_t condition = context_.Hooks.BattleCondition();
  const auto rowHit = [condition](int32_t row) {
    switch (condition) {
      case 0:
      case 1: return row == 0;
      case 2: return row == 1;
      case 3: return true;
      default: return false;
    }
  };
  // The row bonus comes before the attribute rates and applies to heroes only: 35 becomes 43,
  // rounded down.
  if (IsHero() && rowHit(Row)) damage = damage * 125 / 100;
  TWide result = CombineAttributeRates(DataBase(), static_cast<int64_t>(damage), target, attributes);
  // The target's row works the other way round: a back-row target is covered in a normal battle.
  const auto covered = [condition](int32_t row) {
    switch (condition) {
      case 0:
      case 1: return row == 1;
      case 2: return row == 0;
      case 3: return true;
      default: return false;
    }
  };
  // Cover applies after the rates: 43 becomes 32. A negative rate has made the result negative by
  // now, and the cover shrinks it toward 0 as well.
  if (target.IsHero() && covered(target.Row)) result = result * 75 / 100;
  return Saturate32(result);
}

int32_t TLcfgUnitItem::ComputeAttackDamage(const TLcfgUnitItem& target) const {
  return AttackDamage(GetAttack(), target, [this](int32_t id) { return HasWeaponAttribute(id); });
}

int32_t TLcfgUnitItem::ComputeSkillEffect(int32_t skillId, const TLcfgUnitItem& target) const {
  const TLcfSkillItem& skill = *DataBase().LcfSkill.GetByID(skillId);
  const TWide physical = skill.AttackInfluence;
  const TWide magical = skill.SpiritInfluence;
  // Influences weigh the stats in twentieths of attack and fortieths of spirit. A base power of 20
  // with an attack influence of 10 and 100 attack gives 20 + 50 = 70.
  TWide effect = TWide{skill.BasePower} + GetAttack() * physical / 20 + GetSpirit() * magical / 40;
  // Only skills aimed at enemies are reduced by the target's stats, at half the weight: 60 defense
  // takes 60 * 10 / 40 = 15 off the 70 above. A skill for allies is never weakened by their
  // defense.
  if ((skill.Scope == kOneEnemy || skill.Scope == kAllEnemies) && skill.IgnoreDefense == 0) {
    effect -= target.GetDefense() * physical / 40 + target.GetSpirit() * magical / 80;
  }
  effect = std::max<TWide>(effect, 0);
  // Below 2^42 for any stored values: it fits the 64 bits of the combination.
  TWide result = CombineAttributeRates(DataBase(), static_cast<int64_t>(effect), target,
                                       [&skill](int32_t id) { return skill.GetAttribFlag(id); });
  // A result of 0 or below isn't varied, so a hit without effect stays at 0. For 55 with a
  // variance of 4 the spread is 22; a draw from 0 to 22 less 11 then gives 44 to 66.
  if (result > 0 && skill.Variance > 0) {
    const TWide spread = std::max<TWide>(1, result * skill.Variance / 10);
    result += RandomBelow(Random(), spread + 1) - spread / 2;
  }
  return Saturate32(result);
}

namespace {

// A halved percentage cost rounds down and a halved fixed cost rounds up. 10 percent of 250 SP is
// 25 and halves to 12, while a fixed 25 halves to 13, so a fixed cost of 1 never becomes free.
TWide SkillCost(const TLcfSkillItem& skill, int32_t maxSp, bool halfCost) {
  TWide cost = skill.UsePercentCost != 0 ? TWide{maxSp} * skill.PercentCost / 100 : TWide{skill.SpCost};
  if (halfCost) cost = skill.UsePercentCost != 0 ? cost / 2 : (cost + 1) / 2;
  return cost;
}

}  // namespace

int32_t TLcfgUnitItem::GetSkillSpCost(const TLcfSkillItem& skill) const {
  return Saturate32(SkillCost(skill, GetMaxSp(), HasHalfSpCost()));
}

// The checks that hold everywhere come first: SP, limits from conditions and a hero's weapon. Only
// then does the scene decide, and outside menu and battle the answer is no.
bool TLcfgUnitItem::CanUseSkill(int32_t skillId) const {
  if (skillId == 0) return false;
  const TLcfSkillItem* skill = DataBase().LcfSkill.Find(skillId);
  if (!skill) return false;
  // Compared unsaturated: a cost beyond 32 bits is never affordable.
  if (Sp < SkillCost(*skill, GetMaxSp(), HasHalfSpCost())) return false;

  // Starting at 11 leaves influences up to 10 free. Each limiting condition can only lower the
  // limit: a Field42 of 5 bars skills with an attack influence of 5 or more.
  int32_t physicalLimit = 11;
  int32_t magicalLimit = 11;
  AnyAfflicted([&](const TLcfStatusItem& condition) {
    if (condition.Field41 != 0) physicalLimit = std::min(physicalLimit, condition.Field42);
    if (condition.Field43 != 0) magicalLimit = std::min(magicalLimit, condition.Field44);
    return false;
  });
  if (skill->AttackInfluence >= physicalLimit || skill->SpiritInfluence >= magicalLimit) return false;

  // A hero needs a weapon with every physical attribute of the skill; one that is lacking is
  // enough to refuse. Skills with Field45 set are exempt.
  if (IsHero() && skill->Field45 == 0) {
    const TLcfAttrib& attributes = DataBase().LcfAttrib;
    for (int32_t i = 0; i < attributes.Count(); ++i) {
      const TLcfAttribItem* attribute = attributes.Items(i);
      if (attribute->Type == kPhysical && skill->GetAttribFlag(attribute->ID) && !HasWeaponAttribute(attribute->ID)) {
        return false;
      }
    }
  }

  if (InMenu()) {
    switch (skill->Type) {
      case kTeleportSkill:
      case kEscapeSkill: return FieldSkillUsable(*skill);
      case kSwitchSkill: return skill->Field18 != 0;
      default: break;
    }
    // In the menu there are no enemies to aim at, so scopes 0 and 1 are refused.
    if (skill->Scope < 2 || skill->Scope > 4) return false;
    if (skill->AffectHp != 0 || skill->AffectSp != 0) return true;
    const TLcfStatus& conditions = DataBase().LcfStatus;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
      const TLcfStatusItem* condition = conditions.Items(i);
      // A skill that changes neither HP nor SP is of use in the menu only if it concerns a
      // condition with Field2 at 1, the kind that ClearBattleState can leave after a battle.
      if (condition->Field2 == 1 && skill->GetConditionFlag(condition->ID)) return true;
    }
    return false;
  }
  if (InBattle()) return skill->IsNormal() || (skill->Type == kSwitchSkill && skill->Field19 != 0);
  return false;
}

// This unit is the target here, not the user; CanUseSkill answers for the user.
bool TLcfgUnitItem::IsSkillEffective(int32_t skillId) const {
  const TLcfSkillItem* skill = DataBase().LcfSkill.Find(skillId);
  if (!skill) return false;
  if (skill->Type == kSwitchSkill) return true;
  if (!skill->IsNormal()) return false;
  if (skill->Scope == kOneEnemy || skill->Scope == kAllEnemies) return IsAlive();
  // For a unit at 0 HP nothing but the death flag matters, so a skill that only heals has no
  // effect on it.
  if (!IsAlive()) return skill->GetConditionFlag(kDeath);
  if (skill->AffectHp || skill->AffectSp || skill->Field33 || skill->Field34 || skill->Field35 || skill->Field36) {
    return true;
  }
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    if (GetCondition(id) > 0 && skill->GetConditionFlag(id)) return true;
  }
  if (skill->Field45 != 0) {
    for (uint8_t flag : skill->AttribFlags) {
      if (flag != 0) return true;
    }
  }
  return false;
}

// Turns and effects

void TLcfgUnitItem::CountTurn() { TurnCounter = Saturate32(TWide{TurnCounter} + 1); }

// An interval of 3 with a start of 2 matches turns 2, 5, 8 and so on; an interval of 0 matches the
// start turn alone. The remainders are taken in 64 bits, because the lowest 32-bit value divided
// by -1 would overflow.
bool TLcfgUnitItem::IsTurnMatch(int32_t interval, int32_t start) const {
  const int64_t turn = TurnCounter;
  if (interval == 0) return turn == start;
  return turn >= start && turn % int64_t{interval} == int64_t{start} % int64_t{interval};
}

int32_t TLcfgUnitItem::GetAnimationMirror(bool mirrored) const {
  if (DataBase().LcfSystem.MirrorAnimations == 0) return 0;
  return mirrored ? Facing : 1 - Facing;
}

void TLcfgUnitItem::StartFlash(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  FlashStrength = strength;
  FlashFrames = frames;
}

void TLcfgUnitItem::StartShake(int32_t power, int32_t speed, int32_t frames) {
  ShakePower = power;
  ShakeSpeed = speed;
  ShakeFrames = frames;
}

void TLcfgUnitItem::UpdateEffects() {
  // Counting down before the fade makes it linear: a strength of 30 over 3 frames goes to 20, 10
  // and 0.
  if (FlashFrames > 0) --FlashFrames;
  // Frames at or below 0 leave nothing to fade over.
  FlashStrength = FlashFrames <= 0 ? 0.0 : FlashStrength - FlashStrength / (FlashFrames + 1);

  if (ShakeFrames <= 0) {
    ShakeOffset = 0;
    return;
  }
  // The angle follows the frames left and wraps at 256, since only its low byte is used. The added
  // 2 keeps the offset swinging at speed 0.
  const TWide angle = (TWide{ShakeSpeed} + 2) * ShakeFrames * 4;
  const double amplitude = static_cast<double>(2 * TWide{ShakePower} + 1);
  const TWide target = RoundToInt32(LumenSin(static_cast<uint8_t>(angle & 0xFF)) * amplitude);
  const TWide step = TWide{ShakePower} * ShakeSpeed / 4 + 1;
  // The offset moves toward the target by at most one step a frame. Power 4 and speed 4 give a
  // step of 5, so from 0 toward 9 it first reaches 5. Once the frames run out, the next update
  // sets it to 0.
  ShakeOffset = Saturate32(std::max(ShakeOffset - step, std::min(ShakeOffset + step, target)));
  --ShakeFrames;
}

void TLcfgUnitItem::SetPopupPalette() {
  const TPalette& palette = context_.System.SystemGraphic->SystemSheet.Palette;
  // Every pop-up asks for it: the 16-bit palette is built again only when the system graphic's
  // changed (a change of brightness rebuilds it where the sheet is drawn).
  if (PopupSheet.Palette == palette) return;
  PopupSheet.Palette = palette;
  PopupSheet.UpdatePalette();
}

void TLcfgUnitItem::ShowPopupText(std::string_view text) {
  SetPopupPalette();
  // The sheet is used again for each pop-up, so the old text must be wiped first.
  PopupSheet.FillRect(PopupSheet.GetBounds(), 0);
  context_.System.SystemGraphic->DrawText(PopupSheet, 0, 0, 0, text);
  PopupTimer = kPopupText;
}

// Only draws the number; the caller sets PopupTimer, without which DrawPopup shows nothing.
void TLcfgUnitItem::ShowPopupNumber(int32_t number, int32_t color) {
  SetPopupPalette();
  PopupSheet.FillRect(PopupSheet.GetBounds(), 0);
  // The longest 32-bit number takes 11 characters with its sign, plus the closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  context_.System.SystemGraphic->DrawText(PopupSheet, 0, 0, color, text);
}

void TLcfgUnitItem::DrawPopup(TLumenBoard& board, int32_t baseX, int32_t baseY) {
  // Outside this range the sheet keeps its content but stays hidden.
  if (PopupTimer < 1 || PopupTimer > kPopupAtOnce) return;
  // The sine of the timer lifts the pop-up by up to 8 pixels and lets it sink again.
  const int32_t rise = RoundToInt32(LumenSin(static_cast<uint8_t>(PopupTimer)) * 8);
  board.Draw(Saturate32(TWide{baseX} + X - 18), Saturate32(TWide{baseY} + Y - rise), PopupSheet,
             Rect(0, 0, kPopupShownWidth, kPopupHeight));
}

}  // namespace kestrel
