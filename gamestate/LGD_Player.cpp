/*
 * Keeps each hero's saved state and answers what battles and menus ask about a hero. A new hero is
 * filled from the database; a loaded one is read and then brought into range against the same
 * database. Stats are worked out on request from the level curve of the class or hero, the saved
 * bonuses and, for some, the worn equipment. Names, sprites, faces and commands are kept as
 * departures from the database record. Changes through Equip also move items between hero and
 * party bag and update the conditions that armour imposes.
 */
#include "gamestate/LGD_Player.h"

#include <algorithm>

#include "gamestate/Assertion.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr const char* kModule = "LGD_Player";
constexpr const char* kNoHero = "Event script referenced a hero that does not exist.";
constexpr int32_t kMaxHpBonus = 9999;
constexpr int32_t kMaxStatBonus = 999;

// Item types.
constexpr uint8_t kWeapon = 1;
constexpr uint8_t kShield = 2;
constexpr uint8_t kMedicine = 6;

int32_t Clamp32(TWide value, TWide low, TWide high) { return Saturate32(std::clamp(value, low, high)); }

}  // namespace

// ---- the heroes

TLcfgPlayer::TLcfgPlayer(TLcfgSaveData& save)
    : TCatalogOf<TLcfgPlayerItem>([this](int32_t id) { return std::make_unique<TLcfgPlayerItem>(id, *this); }),
      Save(save),
      Context{save.Services, *save.LcfgSystem, save.Hooks} {
  // Context above binds the save's LcfgSystem, so that object has to exist before the heroes are
  // made.
  ResetHeroes();
}

void TLcfgPlayer::ResetHeroes() {
  Clear();
  const TLcfPlayer& heroes = Save.Services.DataBase.LcfPlayer;
  for (int32_t i = 0; i < heroes.Count(); ++i) GetOrCreate(heroes.Items(i)->ID);
}

void TLcfgPlayer::LoadFromStream(TStream& stream) {
  const TLcfPlayer& heroes = Save.Services.DataBase.LcfPlayer;
  Clear();
  try {
    // A hero the database no longer has is read past and dropped.
    ReadItems(stream, [&](int32_t id) -> TCatalogBaseItem* { return heroes.Find(id) ? GetOrCreate(id) : nullptr; });
  } catch (...) {
    // A failure part way leaves fresh heroes from the database and not a half-read list; the error
    // still goes on to the caller.
    ResetHeroes();
    throw;
  }
  // Heroes that the database has and the save lacks are added in their initial state, so later
  // lookups of a database hero succeed.
  for (int32_t i = 0; i < heroes.Count(); ++i) GetOrCreate(heroes.Items(i)->ID);
}

TLcfgPlayerItem* TLcfgPlayer::GetHero(int32_t id) const {
  TLcfgPlayerItem* hero = Find(id);
  if (!hero) throw Exception(kNoHero);
  return hero;
}

TLcfgPlayerItem* TLcfgPlayer::GetHeroAt(int32_t index) const {
  TLcfgPlayerItem* hero = Items(index);
  if (!hero) throw Exception(kNoHero);
  return hero;
}

void TLcfgPlayer::ResetTurnCounts() {
  const TLcfgPartyInfo& party = *Save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    if (TLcfgPlayerItem* hero = Find(party.GetMemberId(i))) hero->TurnCounter = 0;
  }
}

// ---- one hero: record, reset and load

TLcfgPlayerItem::TLcfgPlayerItem(int32_t id, TLcfgPlayer& owner) : TLcfgUnitItem(id, owner.Context), owner_(owner) {
  Initialize();
}

const TCatalogFields& TLcfgPlayerItem::Fields() const {
  using P = TLcfgPlayerItem;
  using U = TLcfgUnitItem;
  static const TCatalogFields fields{
      field::String<&P::Name>(1, field::kAlwaysWrite, "\x01"),
      field::String<&P::Title>(2, field::kAlwaysWrite, "\x01"),
      field::String<&P::CharSetName>(11),
      field::Int<&P::CharSetIndex>(12, 0),
      field::Int<&P::CharSetTransparency>(13, 0),
      field::String<&P::FaceName>(21),
      field::Int<&P::FaceIndex>(22, 0),
      field::IntAlways<&P::Level>(31, 1),
      field::IntAlways<&P::Exp>(32, 0),
      field::IntAlways<&P::MaxHpBonus>(33, 0),
      field::IntAlways<&P::MaxSpBonus>(34, 0),
      field::Int<&P::AttackBonus>(41, 0),
      field::Int<&P::DefenseBonus>(42, 0),
      field::Int<&P::SpiritBonus>(43, 0),
      field::Int<&P::AgilityBonus>(44, 0),
      field::IntAlways<&P::SkillCount>(51, 0),
      field::Block<&P::Skills, &P::SkillCount>(52),
      field::Fixed<&P::Equipment>(61),
      field::IntAlways<&U::Hp>(71, 0),
      field::IntAlways<&U::Sp>(72, 0),
      field::Fixed<&P::BattleCommands>(80),
      field::Int<&U::ConditionCount>(81, 0),
      field::Block<&U::Conditions, &U::ConditionCount>(82),
      field::Byte<&P::CustomCommands>(83, 0),
      field::Int<&U::ClassId>(90, -1),
      field::Int<&U::Row>(91, 0),
      field::Byte<&P::TwoWeapons>(92, 0),
      field::Byte<&P::LockEquipment>(93, 0),
      field::Byte<&P::AutoBattle>(94, 0),
      field::Byte<&P::StrongDefense>(95, 0),
      field::Int<&P::BattlerAnimation>(96, 0),
  };
  return fields;
}

// The order matters: Level feeds the values for Exp, Hp and Sp, and TwoWeapons decides which item
// type the second hand takes when CanEquip is asked further down.
void TLcfgPlayerItem::Initialize() {
  TLcfgUnitItem::Initialize();
  TCatalogBaseItem::Initialize();
  LastCommand = 0;
  RepeatCommand = 0;
  RepeatCount = 1;
  ClassChanged = false;
  CurrentHand = 0;
  BattleItems.clear();
  ClearBattleMotion();

  const TLcfPlayerItem& hero = DataBaseHero();
  Level = std::clamp(hero.InitialLevel, 1, GetMaxLevel());
  Exp = std::clamp(ExpForLevel(Level), 0, kMaxExp);
  Hp = Curve(stMaxHp, Level);
  Sp = Curve(stMaxSp, Level);
  TwoWeapons = hero.TwoWeapons;
  LockEquipment = hero.LockEquipment;
  AutoBattle = hero.AutoBattle;
  StrongDefense = hero.StrongDefense;
  BattleCommands.fill(-1);
  for (int32_t i = 0; i < hero.Skills.Count(); ++i) {
    const TLcfPlayerLearningItem& entry = *hero.Skills.Items(i);
    // A hero starting at level 5 gets the skills listed for levels 1 to 5; one listed for level 6
    // is not learned here.
    if (entry.Level <= Level) LearnSkill(entry.SkillID);
  }

  // A two-handed weapon in either initial hand leaves this hero's shield hand empty (the database
  // record stays as it is).
  std::array<int32_t, kEquipmentSlots> initial{};
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) initial[static_cast<size_t>(slot)] = hero.GetInitialEquip(slot);
  const TLcfItemItem* first = Item(initial[0]);
  const TLcfItemItem* second = Item(initial[1]);
  if (initial[0] != 0 && initial[1] != 0 &&
      ((first && first->IsTwoHanded()) || (second && second->IsTwoHanded()))) {
    initial[1] = 0;
  }
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const int32_t itemId = initial[static_cast<size_t>(slot)];
    if (!CanEquip(slot, itemId)) continue;
    // Written straight to the slot, since Equip would take the item from the party's bag.
    Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(itemId);
    if (const TLcfItemItem* item = Item(itemId)) PutOnArmorConditions(*item);
  }
}

void TLcfgPlayerItem::LoadFromStream(TStream& stream) {
  TLcfgUnitItem::LoadFromStream(stream);
  BringIntoRange();
}

// Makes a loaded record agree with the present database, which may lack skills, items or classes
// that the save names. Hp and Sp come last because their limits depend on the class, level and
// bonuses corrected before them.
void TLcfgPlayerItem::BringIntoRange() {
  const TLcfDataBase& db = DataBase();
  Skills.resize(static_cast<size_t>(SkillCount));
  std::sort(Skills.begin(), Skills.end());
  Skills.erase(std::unique(Skills.begin(), Skills.end()), Skills.end());
  std::erase_if(Skills, [&db](uint16_t id) { return !db.LcfSkill.Find(id); });
  SkillCount = static_cast<int32_t>(Skills.size());

  // A save with 12 conditions and a database with 10 keeps the first 10. A negative count becomes
  // an empty list.
  const int32_t conditions = std::min(ConditionCount, db.LcfStatus.Count());
  Conditions.resize(static_cast<size_t>(std::max(conditions, 0)));
  ConditionCount = static_cast<int32_t>(Conditions.size());

  // A class the database no longer has leaves the hero without a class.
  if (ClassId > 0 && !db.LcfJob.Find(ClassId)) ClassId = 0;
  if (ClassId < -1) ClassId = -1;
  for (uint16_t& itemId : Equipment) {
    if (itemId != 0 && !db.LcfItem.Find(itemId)) itemId = 0;
  }
  Level = std::clamp(Level, 1, kMaxLevel);
  Exp = std::clamp(Exp, 0, kMaxExp);
  MaxHpBonus = std::clamp(MaxHpBonus, -kMaxHpBonus, kMaxHpBonus);
  for (int32_t* bonus : {&MaxSpBonus, &AttackBonus, &DefenseBonus, &SpiritBonus, &AgilityBonus}) {
    *bonus = std::clamp(*bonus, -kMaxStatBonus, kMaxStatBonus);
  }
  Hp = std::clamp(Hp, 0, GetMaxHp());
  Sp = std::clamp(Sp, 0, GetMaxSp());
}

// ---- database lookups

const TLcfPlayerItem& TLcfgPlayerItem::DataBaseHero() const { return *DataBase().LcfPlayer.GetByID(ID); }

// Null for both -1 and 0; callers then fall back on the hero's own database record.
const TLcfJobItem* TLcfgPlayerItem::Class() const { return ClassId > 0 ? DataBase().LcfJob.GetByID(ClassId) : nullptr; }

int32_t TLcfgPlayerItem::Curve(int32_t stat, int32_t level) const {
  if (const TLcfJobItem* job = Class()) return job->GetParam(stat, level);
  return DataBaseHero().GetParam(stat, level);
}

const TLcfItemItem* TLcfgPlayerItem::Item(int32_t itemId) const {
  return itemId > 0 ? DataBase().LcfItem.Find(itemId) : nullptr;
}

const TLcfItemItem* TLcfgPlayerItem::EquippedItem(int32_t slot) const { return Item(GetEquipment(slot)); }

// Null means that the current hand holds no weapon, which also covers a shield in slot 1.
const TLcfItemItem* TLcfgPlayerItem::HandWeapon() const {
  const TLcfItemItem* item = EquippedItem(CurrentHand == 1 ? 1 : 0);
  return item && item->IsWeapon() ? item : nullptr;
}

// The filter sees slot and item, the value function just the item. The total is 64 bits wide so
// that extreme item values cannot overflow it before the caller clamps.
template <class Value, class Filter>
int64_t TLcfgPlayerItem::SumEquipment(Value&& value, Filter&& filter) const {
  int64_t sum = 0;
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && filter(slot, *item)) sum += value(*item);
  }
  return sum;
}

bool TLcfgPlayerItem::MayUse(const TLcfItemItem& item) const {
  return HeroMayUseItem(item, DataBase().LcfSystem, ID, GetClassId());
}

// ---- answers of the battler

std::string TLcfgPlayerItem::GetName() const { return Name == kSameAsDataBase ? DataBaseHero().Name : Name; }

// Equipment plays no part. A curve value of 9500 with a bonus of 800 gives 9999, while 50 with a
// bonus of -200 gives 1.
int32_t TLcfgPlayerItem::GetMaxHp() const {
  return Clamp32(TWide{Curve(stMaxHp, Level)} + MaxHpBonus, 1, 9999);
}

int32_t TLcfgPlayerItem::GetMaxSp() const { return Clamp32(TWide{Curve(stMaxSp, Level)} + MaxSpBonus, 0, 999); }

// The member pointer names the item field to add up, so one routine serves four stats. All slots
// count, including both weapons of a two-weapon hero: 120 from the curve, a bonus of 10, and 30
// and 25 from two weapons give 185.
int32_t TLcfgPlayerItem::BaseStat(int32_t stat, int64_t bonus, int32_t(TLcfItemItem::*itemValue)) const {
  const int64_t equipment =
      SumEquipment([itemValue](const TLcfItemItem& item) { return int64_t{item.*itemValue}; },
                   [](int32_t, const TLcfItemItem&) { return true; });
  return Clamp32(TWide{Curve(stat, Level)} + bonus + equipment, 1, 999);
}

int32_t TLcfgPlayerItem::GetBaseAttack() const { return BaseStat(stAttack, AttackBonus, &TLcfItemItem::AttackBonus); }
int32_t TLcfgPlayerItem::GetBaseDefense() const {
  return BaseStat(stDefense, DefenseBonus, &TLcfItemItem::DefenseBonus);
}
int32_t TLcfgPlayerItem::GetBaseSpirit() const { return BaseStat(stSpirit, SpiritBonus, &TLcfItemItem::Field13); }
int32_t TLcfgPlayerItem::GetBaseAgility() const {
  return BaseStat(stAgility, AgilityBonus, &TLcfItemItem::AgilityBonus);
}

// Differs from GetBaseAgility in two ways: AgilityChange is included, and of the weapons just the
// one in the current hand counts. The result therefore depends on CurrentHand.
int32_t TLcfgPlayerItem::GetActionAgility() const {
  const int64_t armor = SumEquipment([](const TLcfItemItem& item) { return int64_t{item.AgilityBonus}; },
                                     [](int32_t, const TLcfItemItem& item) { return item.IsArmor(); });
  const TLcfItemItem* weapon = HandWeapon();
  const int64_t hand = weapon ? weapon->AgilityBonus : 0;
  return Clamp32(TWide{Curve(stAgility, Level)} + AgilityChange + AgilityBonus + armor + hand, 1, 999);
}

int32_t TLcfgPlayerItem::GetAttributeRank(int32_t attributeId) const {
  const TLcfJobItem* job = Class();
  int64_t rank = job ? job->GetAttribRank(attributeId) : DataBaseHero().GetAttribRank(attributeId);
  // The break limits equipment to one step however many pieces carry the flag: rank 2 with two
  // such pieces becomes 3. Weapons are left out here; their flags are read by HasWeaponAttribute.
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && !item->IsWeapon() && item->GetAttribFlag(attributeId)) {
      ++rank;
      break;
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(rank, 0, 4));
}

int32_t TLcfgPlayerItem::GetConditionRank(int32_t conditionId) const {
  const TLcfJobItem* job = Class();
  return job ? job->GetConditionRank(conditionId) : DataBaseHero().GetConditionRank(conditionId);
}

// Looks at both hands whatever CurrentHand says; HandHasAttribute is the version for one hand.
bool TLcfgPlayerItem::HasWeaponAttribute(int32_t attributeId) const {
  for (int32_t slot = 0; slot < 2; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && item->IsWeapon() && item->GetAttribFlag(attributeId)) return true;
  }
  return false;
}

// The best weapon counts, not the sum: rates of 30 and 50 give 50.
int32_t TLcfgPlayerItem::GetInflictRate(int32_t conditionId) const {
  int32_t rate = 0;
  for (int32_t slot = 0; slot < 2; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && item->IsWeapon() && item->GetConditionFlag(conditionId)) rate = std::max(rate, item->Field67);
  }
  return rate;
}

// Takes the highest rate among armour with Field68 at 0, which resists its flagged conditions.
// Armour with Field68 at 1 imposes them instead, see PutOnArmorConditions.
int32_t TLcfgPlayerItem::GetResistRate(int32_t conditionId) const {
  int32_t rate = 0;
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && item->IsArmor() && item->Field68 == 0 && item->GetConditionFlag(conditionId)) {
      rate = std::max(rate, item->Field67);
    }
  }
  return rate;
}

// CriticalChance is stored as one in so many: 20 means 100 / 20 = 5 percent, and a weapon bonus of
// 10 makes it 15. The bonus counts even for a hero with no chance of their own.
double TLcfgPlayerItem::GetCriticalChance() const {
  const TLcfPlayerItem& hero = DataBaseHero();
  // A critical rate at or below 0 gives nothing (it would divide by it).
  const double own = hero.CriticalEnabled != 0 && hero.CriticalChance > 0 ? 100.0 / hero.CriticalChance : 0.0;
  const TLcfItemItem* weapon = HandWeapon();
  return own + (weapon ? weapon->CriticalBonus : 0);
}

int32_t TLcfgPlayerItem::GetHitRate() const {
  const TLcfItemItem* weapon = HandWeapon();
  // A hand without a weapon hits at 90, and -1 in the weapon's field stands for the same default.
  return !weapon || weapon->Field17 == -1 ? 90 : weapon->Field17;
}

namespace {

template <class Pred>
bool AnyEquipped(const TLcfgPlayerItem& hero, const TLcfDataBase& db, Pred&& pred) {
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const int32_t id = hero.GetEquipment(slot);
    const TLcfItemItem* item = id > 0 ? db.LcfItem.Find(id) : nullptr;
    if (item && pred(*item)) return true;
  }
  return false;
}

}  // namespace

bool TLcfgPlayerItem::HasInitiative() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsWeapon() && i.Field21 != 0; });
}
// Goes by the current hand, as IgnoresEvasion does, whereas HasInitiative and AttacksAll accept a
// weapon in either hand.
bool TLcfgPlayerItem::AttacksTwice() const {
  const TLcfItemItem* weapon = HandWeapon();
  return weapon && weapon->Field22 != 0;
}
bool TLcfgPlayerItem::AttacksAll() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsWeapon() && i.Field23 != 0; });
}
bool TLcfgPlayerItem::IgnoresEvasion() const {
  const TLcfItemItem* weapon = HandWeapon();
  return weapon && weapon->Field24 != 0;
}
bool TLcfgPlayerItem::HasFirstArmorFlag() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsArmor() && i.Field25 != 0; });
}
bool TLcfgPlayerItem::RaisesEvasion() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsArmor() && i.Field26 != 0; });
}
bool TLcfgPlayerItem::HasHalfSpCost() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsArmor() && i.Field27 != 0; });
}
bool TLcfgPlayerItem::IgnoresTerrainDamage() const {
  return AnyEquipped(*this, DataBase(), [](const TLcfItemItem& i) { return i.IsArmor() && i.Field28 != 0; });
}

int32_t TLcfgPlayerItem::GetWeaponSpCost() const {
  const TLcfItemItem* weapon = HandWeapon();
  return weapon ? weapon->Field16 : 0;
}

bool TLcfgPlayerItem::CanUseItem(int32_t itemId) const {
  const TLcfItemItem* item = Item(itemId);
  if (!item) return false;
  // Medicine skips the test for hero and class; other types must pass it. The party then has the
  // last word on whether the item is usable.
  if (item->Type != kMedicine && !MayUse(*item)) return false;
  return owner_.Save.LcfgPartyInfo->ItemUsable(itemId);
}

bool TLcfgPlayerItem::FieldSkillUsable(const TLcfSkillItem& skill) const {
  return owner_.Save.LcfgPartyInfo->FieldSkillUsable(skill);
}

// ---- names, sprites and face

void TLcfgPlayerItem::SetName(const std::string& name) {
  // A name equal to the database's is stored as the marker, so the hero goes on following the
  // database record if that name changes.
  Name = name == DataBaseHero().Name ? std::string(kSameAsDataBase) : name;
}

std::string TLcfgPlayerItem::GetTitle() const { return Title == kSameAsDataBase ? DataBaseHero().Title : Title; }

void TLcfgPlayerItem::SetTitle(const std::string& title) {
  Title = title == DataBaseHero().Title ? std::string(kSameAsDataBase) : title;
}

std::string TLcfgPlayerItem::GetFaceName() const { return FaceName.empty() ? DataBaseHero().FaceName : FaceName; }
// Name and index come from the same source; a saved index applied to the database's image could
// show the wrong face.
int32_t TLcfgPlayerItem::GetFaceIndex() const { return FaceName.empty() ? DataBaseHero().FaceIndex : FaceIndex; }

std::string TLcfgPlayerItem::GetCharSetName() const {
  return CharSetName.empty() ? DataBaseHero().SpriteName : CharSetName;
}
int32_t TLcfgPlayerItem::GetCharSetIndex() const {
  return CharSetName.empty() ? DataBaseHero().SpriteIndex : CharSetIndex;
}
int32_t TLcfgPlayerItem::GetCharSetTransparency() const {
  if (!CharSetName.empty()) return CharSetTransparency;
  return DataBaseHero().Transparent != 0 ? 3 : 0;
}

void TLcfgPlayerItem::SetCharSet(const std::string& name, int32_t index, bool semiTransparent) {
  const TLcfPlayerItem& hero = DataBaseHero();
  CharSetName = name;
  CharSetIndex = index;
  CharSetTransparency = semiTransparent ? 3 : 0;
  // All three must match before the saved sprite is dropped. The same file with another index or
  // transparency stays saved as the hero's own.
  if (name == hero.SpriteName && index == hero.SpriteIndex && semiTransparent == (hero.Transparent != 0)) {
    CharSetName.clear();
    CharSetIndex = 0;
    CharSetTransparency = 0;
  }
}

void TLcfgPlayerItem::SetFace(const std::string& name, int32_t index) {
  const TLcfPlayerItem& hero = DataBaseHero();
  FaceName = name;
  FaceIndex = index;
  if (name == hero.FaceName && index == hero.FaceIndex) {
    FaceName.clear();
    FaceIndex = 0;
  }
}

int32_t TLcfgPlayerItem::GetBattlerAnimation() const {
  return BattlerAnimation != 0 ? BattlerAnimation : DataBaseHero().Field62;
}

// ---- equipment

int32_t TLcfgPlayerItem::GetEquipment(int32_t slot) const {
  if (slot < 0 || slot >= kEquipmentSlots) return 0;
  return Equipment[static_cast<size_t>(slot)];
}

bool TLcfgPlayerItem::IsEquipped(int32_t itemId) const {
  // 0 marks an empty slot, so without the first test item 0 would count as worn.
  return itemId > 0 && std::find(Equipment.begin(), Equipment.end(), itemId) != Equipment.end();
}

// Slot and type run in step: slot 0 takes type 1, slot 2 takes type 3. The second hand is the
// exception and takes a weapon instead of a shield when the hero carries two weapons.
int32_t TLcfgPlayerItem::SlotType(int32_t slot) const {
  if (slot == 1) return TwoWeapons != 0 ? kWeapon : kShield;
  return slot + 1;
}

bool TLcfgPlayerItem::CanEquip(int32_t slot, int32_t itemId) const {
  if (slot < 0 || slot >= kEquipmentSlots) AssertionFailed(kModule);
  if (itemId == 0) return true;
  if (itemId < 0 || itemId > DataBase().LcfItem.Count()) return false;
  const TLcfItemItem* item = Item(itemId);
  return item && MayUse(*item) && item->Type == SlotType(slot);
}

bool TLcfgPlayerItem::HeldByArmor(int32_t conditionId) const {
  for (int32_t slot = 1; slot < kEquipmentSlots; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && item->IsArmor() && item->Field68 == 1 && item->GetConditionFlag(conditionId)) return true;
  }
  return false;
}

void TLcfgPlayerItem::PutOnArmorConditions(const TLcfItemItem& item) {
  if (!item.IsArmor() || item.Field68 != 1) return;
  const TLcfStatus& conditions = DataBase().LcfStatus;
  for (int32_t i = 0; i < conditions.Count(); ++i) {
    const TLcfStatusItem& condition = *conditions.Items(i);
    // Outside battle a flagged condition goes on if its Field2 is 1; in battle all flagged ones
    // do.
    if (item.GetConditionFlag(condition.ID) && (condition.Field2 == 1 || InBattle())) AddCondition(condition.ID);
  }
}

void TLcfgPlayerItem::PutOnWornArmorConditions() {
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    if (const TLcfItemItem* item = EquippedItem(slot)) PutOnArmorConditions(*item);
  }
}

void TLcfgPlayerItem::AfterFullRecovery() {
  PutOnWornArmorConditions();
  if (InBattle()) UpdateIdlePose();
}

// Makes no checks of its own: Equip settles beforehand whether the item fits. An itemId of 0
// empties the slot.
void TLcfgPlayerItem::ExchangeEquipment(int32_t slot, int32_t itemId) {
  TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  const int32_t oldId = Equipment[static_cast<size_t>(slot)];
  party.AddItem(oldId, 1);
  party.RemoveItem(itemId, 1);
  // The slot changes before the conditions, so that the old armour no longer holds its own.
  Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(itemId);
  // Only armour of condition mode 1 imposes its conditions; a weapon's flags are what it inflicts,
  // other armour's what it resists.
  if (const TLcfItemItem* old = Item(oldId); old && old->IsArmor() && old->Field68 == 1) {
    const TLcfStatus& conditions = DataBase().LcfStatus;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
      const int32_t id = conditions.Items(i)->ID;
      if (old->GetConditionFlag(id)) RemoveCondition(id);
    }
  }
  // Put on after the removals, so a condition that both the old and the new armour impose is not
  // taken off again.
  if (const TLcfItemItem* item = Item(itemId)) PutOnArmorConditions(*item);
}

void TLcfgPlayerItem::Equip(int32_t slot, int32_t itemId) {
  if (slot < 0 || slot >= kEquipmentSlots) return;
  const auto cursedTwoHanded = [this](int32_t hand) {
    const TLcfItemItem* item = EquippedItem(hand);
    return item && item->IsTwoHanded() && item->Field29 != 0;
  };
  if (CanEquip(slot, itemId) && itemId != GetEquipment(slot)) {
    // A cursed two-handed weapon in one hand keeps the other hand from being changed.
    const bool blocked = (slot == 0 && cursedTwoHanded(1)) || (slot == 1 && cursedTwoHanded(0));
    if (!blocked) ExchangeEquipment(slot, itemId);
  }
  // Two hands holding items with a two-handed weapon among them: the other hand is emptied, past
  // any curse (a curse that blocked this would call for the same emptying again and again).
  const TLcfItemItem* first = EquippedItem(0);
  const TLcfItemItem* second = EquippedItem(1);
  if (!first || !second || (!first->IsTwoHanded() && !second->IsTwoHanded())) return;
  // The hand just changed wins and the other is emptied: a shield put into slot 1 sends a
  // two-handed weapon in slot 0 back to the bag. If the call was for another slot, the hand with
  // the two-handed weapon is kept, slot 0 if both have one.
  int32_t other = 1;
  if (slot == 1 || (slot > 1 && second->IsTwoHanded() && !first->IsTwoHanded())) other = 0;
  ExchangeEquipment(other, 0);
}

// Sets a slot directly: the bag is not touched, no condition is put on or taken off, and CanEquip
// is not asked.
void TLcfgPlayerItem::SetEquipmentSlot(int32_t slot, int32_t itemId) {
  if (slot < 0 || slot >= kEquipmentSlots) AssertionFailed(kModule);
  // Slots are 16 bits wide; without the clamp 65537 would be stored as item 1.
  Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(std::clamp(itemId, 0, 65535));
  const TLcfItemItem* first = EquippedItem(0);
  const TLcfItemItem* second = EquippedItem(1);
  if (!first || !second || (!first->IsTwoHanded() && !second->IsTwoHanded())) return;
  if (slot == 0) Equipment[1] = 0;
  if (slot == 1) Equipment[0] = 0;
}

int32_t TLcfgPlayerItem::CountEquipChoices(int32_t slot) const {
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  // Counting starts at 1 for the choice of leaving the slot empty. With three fitting items the
  // result is 4: GetEquipChoice returns the items for 0 to 2, and 0 for 3.
  int32_t count = 1;
  for (int32_t i = 0; i < party.ItemEntryCount; ++i) {
    const TLcfItemItem* item = Item(party.ItemIdAt(i));
    if (item && MayUse(*item) && item->Type == SlotType(slot)) ++count;
  }
  return count;
}

int32_t TLcfgPlayerItem::GetEquipChoice(int32_t slot, int32_t n) const {
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.ItemEntryCount; ++i) {
    const TLcfItemItem* item = Item(party.ItemIdAt(i));
    // The filter must stay the same as in CountEquipChoices, or positions and count drift apart.
    if (!item || !MayUse(*item) || item->Type != SlotType(slot)) continue;
    if (n-- == 0) return item->ID;
  }
  return 0;
}

// Takes a snapshot of the bag plus worn items that invoke a skill. It has to be built again after
// the bag or equipment changes; GetBattleItemId and GetBattleItemCount just read it.
void TLcfgPlayerItem::BuildBattleItemList() {
  BattleItems.clear();
  const auto add = [this](int32_t itemId, int32_t count) {
    if (itemId <= 0 || itemId > 65535 || count <= 0) return;
    // The list is kept sorted by item ID, which the binary search needs; a new entry goes in at
    // the place found. An item both in the bag and worn ends up as one entry.
    auto it = std::lower_bound(BattleItems.begin(), BattleItems.end(), itemId,
                               [](const TBattleItem& entry, int32_t id) { return entry.ItemId < id; });
    if (it == BattleItems.end() || it->ItemId != itemId) {
      it = BattleItems.insert(it, TBattleItem{static_cast<uint16_t>(itemId), 0});
    }
    // Added in 64 bits and capped at 99, which also fits the byte: 98 in the bag and 1 worn give
    // 99, and so do 99 and 1.
    it->Count = static_cast<uint8_t>(std::min<int64_t>(int64_t{it->Count} + count, 99));
  };
  const TLcfgPartyInfo& party = *owner_.Save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.ItemEntryCount; ++i) add(party.ItemIdAt(i), party.ItemCountAt(i));
  for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const TLcfItemItem* item = EquippedItem(slot);
    if (item && item->InvokesSkill != 0) add(item->ID, 1);
  }
}

int32_t TLcfgPlayerItem::GetBattleItemId(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(BattleItems.size()) ? BattleItems[static_cast<size_t>(index)].ItemId
                                                                         : 0;
}

int32_t TLcfgPlayerItem::GetBattleItemCount(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(BattleItems.size()) ? BattleItems[static_cast<size_t>(index)].Count
                                                                         : 0;
}

// ---- battle commands and steps

int32_t TLcfgPlayerItem::GetBattleCommand(int32_t slot) const {
  if (slot < 0 || slot > 5) return -1;
  return CustomCommands != 0 ? BattleCommands[static_cast<size_t>(slot)] : DataBaseHero().GetBattleCommand(slot);
}

void TLcfgPlayerItem::ChangeBattleCommands(int32_t commandId, bool add) {
  if (commandId > DataBase().LcfBattle.Commands.Count()) return;
  // The first change copies the database's commands, so the edit applies to them and not to the -1
  // placeholders.
  if (CustomCommands == 0) {
    BattleCommands = DataBaseHero().BattleCommands;
    CustomCommands = 1;
  }
  if (add) {
    // Fills the first slot below 1 and moves the end mark 0 one further: 1, 2, 0 plus command 4
    // gives 1, 2, 4, 0. Slot 5 also writes entry 6, so the array needs at least seven entries.
    for (size_t slot = 0; slot <= 5; ++slot) {
      if (BattleCommands[slot] == commandId) return;
      if (BattleCommands[slot] < 1) {
        BattleCommands[slot] = commandId;
        BattleCommands[slot + 1] = 0;
        return;
      }
    }
  } else if (commandId > 0) {
    for (size_t slot = 0; slot <= 5; ++slot) {
      if (BattleCommands[slot] != commandId) continue;
      // Closes the gap and brings the end mark along: removing 2 from 1, 2, 4, 0 gives 1, 4, 0.
      for (size_t k = slot; k <= 5; ++k) BattleCommands[k] = BattleCommands[k + 1];
      return;
    }
  } else if (commandId == 0) {
    // Removing command 0 clears the whole list, leaving the end mark in the first slot.
    BattleCommands.fill(-1);
    BattleCommands[0] = 0;
  }
}

void TLcfgPlayerItem::ApplyStepConditions() {
  const int64_t steps = owner_.Save.LcfgPartyInfo->StepCount;
  bool flash = false;
  for (int32_t id = 1; id <= static_cast<int32_t>(Conditions.size()); ++id) {
    if (GetCondition(id) <= 0) continue;
    const TLcfStatusItem* condition = DataBase().LcfStatus.Find(id);
    if (!condition) continue;
    // An interval of 5 acts on steps 5, 10, 15 and so on. The test for a positive interval comes
    // first, since a remainder by 0 is undefined.
    if (condition->Field63 > 0 && steps % condition->Field63 == 0) {
      if (condition->Field45 == 1) Heal(condition->Field64);
      if (condition->Field45 == 0) {
        Damage(condition->Field64, false);
        flash = true;
      }
    }
    if (condition->Field67 > 0 && steps % condition->Field67 == 0) {
      if (condition->Field46 == 1) GainSp(condition->Field68);
      if (condition->Field46 == 0) {
        LoseSp(condition->Field68);
        flash = true;
      }
    }
  }
  // One flash for the whole step however many conditions did harm; gains alone give none.
  if (flash) owner_.Save.Links().FlashScreen(31, 10, 10, 20, 6);
}

// ---- the current hand

int32_t TLcfgPlayerItem::GetHandAttack() const {
  const int64_t others = SumEquipment([](const TLcfItemItem& item) { return int64_t{item.AttackBonus}; },
                                      [](int32_t slot, const TLcfItemItem& item) {
                                        // The two hands contribute anything but a weapon here,
                                        // such as a shield; the current hand's weapon is added
                                        // below. A second weapon in the other hand is thereby left
                                        // out.
                                        return slot >= 2 ? item.IsArmor() : !item.IsWeapon();
                                      });
  const TLcfItemItem* weapon = HandWeapon();
  const int64_t hand = weapon ? weapon->AttackBonus : 0;
  return EffectiveStat(stAttack, Saturate32(TWide{Curve(stAttack, Level)} + AttackBonus + others + hand),
                       AttackChange);
}

int32_t TLcfgPlayerItem::GetHandInflictRate(int32_t conditionId) const {
  const TLcfItemItem* weapon = HandWeapon();
  return weapon && weapon->GetConditionFlag(conditionId) ? std::max(weapon->Field67, 0) : 0;
}

bool TLcfgPlayerItem::HandHasAttribute(int32_t attributeId) const {
  const TLcfItemItem* weapon = HandWeapon();
  return weapon && weapon->GetAttribFlag(attributeId);
}

// Attack value and attributes both come from the current hand, so CurrentHand must be set before a
// strike is computed.
int32_t TLcfgPlayerItem::ComputeHandAttackDamage(const TLcfgUnitItem& target) const {
  return AttackDamage(GetHandAttack(), target, [this](int32_t id) { return HandHasAttribute(id); });
}

// Does not follow CurrentHand: the first hand's weapon comes first, then the second's for a
// two-weapon hero, then Field56 of the database hero.
int32_t TLcfgPlayerItem::GetWeaponAnimation() const {
  const TLcfItemItem* first = EquippedItem(0);
  if (first && first->IsWeapon()) return first->Field20;
  const TLcfItemItem* second = EquippedItem(1);
  if (TwoWeapons != 0 && second && second->IsWeapon()) return second->Field20;
  return DataBaseHero().Field56;
}

int32_t TLcfgPlayerItem::GetSecondWeaponAnimation() const {
  const TLcfItemItem* second = EquippedItem(1);
  // With the first hand empty, GetWeaponAnimation already returns the second weapon's animation,
  // so 0 here keeps it from being given twice.
  if (TwoWeapons == 0 || GetEquipment(0) == 0 || !second) return 0;
  return second->Field20;
}

}  // namespace kestrel
