// Heroes: experience and levels with their messages, the class change, stat bonuses and skills.
#include <algorithm>
#include <string>

#include "gamestate/GameMath.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "graphics/GR_System.h"

namespace kestrel {

namespace {

// Keeps a hero's experience, level, stat bonuses and skill list consistent with each other.
// Experience leads: GainLevels and LoseLevels turn levels into an amount for SetExp or LoseExp,
// which then move Level along the curve of the class or hero. ChangeClass builds on all of these,
// and its steps depend on their order because the stat getters and skill lists follow the current
// class and level. Skills stays sorted without duplicates, and SkillCount is its size. Whatever
// may lower a maximum ends by trimming Hp and Sp.
constexpr int32_t kMaxHpBonus = 9999;
constexpr int32_t kMaxStatBonus = 999;

}  // namespace

// The class's curve replaces the hero's own, so the same Exp can mean another level once ClassId
// changes.
int32_t TLcfgPlayerItem::ExpForLevel(int32_t level) const {
  if (const TLcfJobItem* job = Class()) return job->ExpForLevel(level);
  return DataBaseHero().ExpForLevel(level);
}

int32_t TLcfgPlayerItem::GetNextLevelExp() const { return ExpForLevel(Saturate32(TWide{Level} + 1)); }

int32_t TLcfgPlayerItem::GetMaxLevel() const { return std::clamp(DataBaseHero().MaxLevel, 1, kMaxLevel); }

// Searches down from the top level for one whose experience fits under kMaxExp. SetExp caps Exp
// there, so higher levels could not be reached.
int32_t TLcfgPlayerItem::GetMaxReachableLevel() const {
  for (int32_t level = GetMaxLevel(); level > 1; --level) {
    if (ExpForLevel(level) <= kMaxExp) return level;
  }
  return 1;
}

int32_t TLcfgPlayerItem::GetStatSum() const { return GetAttack() + GetDefense() + GetSpirit() + GetAgility(); }

// Only lowers the values; a higher maximum doesn't heal.
void TLcfgPlayerItem::HoldHpAndSp() {
  Hp = std::min(Hp, GetMaxHp());
  Sp = std::min(Sp, GetMaxSp());
}

void TLcfgPlayerItem::AddLearnedLine(int32_t skillId) {
  const TLcfSkillItem* skill = DataBase().LcfSkill.Find(skillId);
  if (!skill) return;
  Context().Services.MessagePool.Add(skill->Name + DataBase().LcfVocabulary.Term37);
}

// Learns what falls due after oldLevel up to and including newLevel: going from 3 to 5 takes the
// skills of levels 4 and 5. Level 1 is outside that range for a hero already at level 1, hence
// firstLevelToo.
void TLcfgPlayerItem::LearnFromList(int32_t oldLevel, int32_t newLevel, bool firstLevelToo, bool showMessages) {
  const auto learn = [&](int32_t level, int32_t skillId) {
    const bool due = (level > oldLevel && level <= newLevel) || (firstLevelToo && level == 1);
    // LearnSkill returns false for a known skill, so only new ones get a message.
    if (due && LearnSkill(skillId) && showMessages) AddLearnedLine(skillId);
  };
  if (const TLcfJobItem* job = Class()) {
    for (int32_t i = 0; i < job->Skills.Count(); ++i) learn(job->Skills.Items(i)->Level, job->Skills.Items(i)->SkillID);
  } else {
    const TLcfPlayerItem& hero = DataBaseHero();
    for (int32_t i = 0; i < hero.Skills.Count(); ++i) {
      learn(hero.Skills.Items(i)->Level, hero.Skills.Items(i)->SkillID);
    }
  }
}

// Adds the amount to Exp, despite the name, and raises Level as far as the total allows. It never
// lowers Level; LoseExp does that.
void TLcfgPlayerItem::SetExp(int32_t amount, bool showMessages) {
  Exp = Saturate32(std::clamp<TWide>(TWide{Exp} + amount, 0, kMaxExp));
  const int32_t oldLevel = Level;
  const int32_t top = GetMaxReachableLevel();
  while (Level < top && Exp >= ExpForLevel(Level + 1)) ++Level;
  // A class change gets through even without a new level, so that the skills of level 1 are
  // learned.
  if (Level > oldLevel || ClassChanged) {
    TLcfMessagePool& pool = Context().Services.MessagePool;
    const TLcfVocabulary& words = DataBase().LcfVocabulary;
    if (showMessages) {
      pool.Add(GetName() + "  " + words.Term123 + HalfSpace + std::to_string(Level) + HalfSpace + words.Term36);
    }
    LearnFromList(oldLevel, Level, ClassChanged, showMessages);
    if (showMessages) pool.Add("");
  }
  HoldHpAndSp();
}

// Lowers Exp and then Level. Skills learned on lost levels stay.
void TLcfgPlayerItem::LoseExp(int32_t amount) {
  Exp = Saturate32(std::clamp<TWide>(TWide{Exp} - amount, 0, kMaxExp));
  while (Level > 1 && Exp < ExpForLevel(Level)) --Level;
  HoldHpAndSp();
}

void TLcfgPlayerItem::GainLevels(int32_t levels, bool showMessages) {
  // Asks for just the difference to the new level's total: with 320 now and 500 needed, it adds
  // 180. Progress beyond the old level is absorbed, not kept on top.
  SetExp(Saturate32(TWide{ExpForLevel(Saturate32(TWide{Level} + levels))} - Exp), showMessages);
}

void TLcfgPlayerItem::LoseLevels(int32_t levels) {
  // Leaves Exp at the exact total of the lower level.
  LoseExp(Saturate32(TWide{Exp} - ExpForLevel(Saturate32(TWide{Level} - levels))));
}

void TLcfgPlayerItem::ChangeStatBonus(int32_t stat, int32_t amount) {
  const auto add = [amount](int32_t& bonus, int32_t limit) {
    // The sum is made in the wide type and held between -limit and limit, so a bonus can be
    // negative.
    bonus = Saturate32(std::clamp<TWide>(TWide{bonus} + amount, -limit, limit));
  };
  switch (stat) {
    case stMaxHp: add(MaxHpBonus, kMaxHpBonus); break;
    case stMaxSp: add(MaxSpBonus, kMaxStatBonus); break;
    case stAttack: add(AttackBonus, kMaxStatBonus); break;
    case stDefense: add(DefenseBonus, kMaxStatBonus); break;
    case stSpirit: add(SpiritBonus, kMaxStatBonus); break;
    case stAgility: add(AgilityBonus, kMaxStatBonus); break;
    default: return;
  }
  HoldHpAndSp();
}

// Negated in the wide type, since the lowest 32-bit number has no positive counterpart.
void TLcfgPlayerItem::LowerStatBonus(int32_t stat, int32_t amount) { ChangeStatBonus(stat, Saturate32(-TWide{amount})); }

// Switches the class, rebuilds the level from 1 and then settles skills and stats by the two
// modes. Class id 0 or below returns the hero to the values of the hero's own database entry.
void TLcfgPlayerItem::ChangeClass(int32_t classId, bool levelToOne, bool showMessages, int32_t statMode,
                                  int32_t skillMode) {
  // A class the database lacks raises before anything changes.
  const TLcfJobItem* job = classId > 0 ? DataBase().LcfJob.GetByID(classId) : nullptr;

  // Everything old is saved before ClassId changes, as later steps alter the level, skills,
  // equipment and maxima.
  const int32_t oldLevel = Level;
  const std::vector<uint16_t> oldSkills = Skills;
  const int32_t oldHp = Hp;
  const int32_t oldSp = Sp;
  const std::array<int32_t, kStatCount> oldStats = {GetMaxHp(), GetMaxSp(),  GetAttack(),
                                                    GetDefense(), GetSpirit(), GetAgility()};

  // Compared before ClassId is overwritten. SetExp reads this flag, so it must stay set until the
  // level is rebuilt.
  ClassChanged = classId != ClassId;
  ClassId = classId;
  const TLcfPlayerItem& hero = DataBaseHero();
  TwoWeapons = job ? job->TwoWeapons : hero.TwoWeapons;
  LockEquipment = job ? job->LockEquipment : hero.LockEquipment;
  AutoBattle = job ? job->AutoBattle : hero.AutoBattle;
  StrongDefense = job ? job->StrongDefense : hero.StrongDefense;
  BattlerAnimation = job ? job->Field62 : hero.Field62;
  BattleCommands = job ? job->BattleCommands : hero.BattleCommands;
  CustomCommands = 1;

  if (ClassChanged) {
    // Item 0 empties the slot. Choosing the same class again keeps equipment and skills.
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) Equip(slot, 0);
    Skills.clear();
    SkillCount = 0;
  }

  // Down to level 1 whatever the level.
  LoseExp(Exp);
  const bool learns = skillMode > 0 && ClassChanged;
  if (!levelToOne) {
    // A hero of level 12 gains 11 levels here on the new curve. SetExp learns the skills on the
    // way, and messages are held back when those skills won't be kept.
    GainLevels(oldLevel - 1, showMessages && learns);
  } else if (learns) {
    // LoseExp teaches nothing, so the skills of level 1 are taken here.
    LearnFromList(1, 1, true, showMessages);
  }

  // Mode 0 brings back the old list, dropping what GainLevels just taught. Mode 2 adds the old
  // skills to the new ones, and other modes leave the list as built.
  if (skillMode == 0) {
    Skills = oldSkills;
    SkillCount = static_cast<int32_t>(Skills.size());
  } else if (skillMode == 2) {
    for (uint16_t skillId : oldSkills) LearnSkill(skillId);
  }

  std::array<int32_t*, kStatCount> bonuses = {&MaxHpBonus, &MaxSpBonus, &AttackBonus,
                                              &DefenseBonus, &SpiritBonus, &AgilityBonus};
  // Read once level, class and equipment are final, so the differences below fit the hero as he
  // now stands.
  const std::array<int32_t, kStatCount> newStats = {GetMaxHp(), GetMaxSp(),  GetAttack(),
                                                    GetDefense(), GetSpirit(), GetAgility()};
  switch (statMode) {
    case 0:
    case 1:
      for (int32_t stat = 0; stat < kStatCount; ++stat) {
        const TWide old = oldStats[static_cast<size_t>(stat)];
        // Moves the bonus by the gap to the old value, or to half of it in mode 1. With 80 before
        // and 60 now, that is +20 or -20.
        ChangeStatBonus(stat, Saturate32((statMode == 0 ? old : old / 2) - newStats[static_cast<size_t>(stat)]));
      }
      break;
    case 2:
      for (int32_t* bonus : bonuses) *bonus = 0;
      for (int32_t stat = 0; stat < kStatCount; ++stat) {
        // Cancels the growth since level 1: a curve of 30 at level 1 and 90 now gives a bonus of
        // -60, within the bonus limit.
        ChangeStatBonus(stat, Saturate32(TWide{Curve(stat, 1)} - Curve(stat, Level)));
      }
      break;
    case 3:
      for (int32_t* bonus : bonuses) *bonus = 0;
      break;
    default:
      break;
  }

  // Taken from the saved values, because the drop to level 1 and the bonus changes may have
  // trimmed Hp and Sp on the way.
  Hp = Saturate32(std::clamp<TWide>(oldHp, 1, GetMaxHp()));
  Sp = Saturate32(std::clamp<TWide>(oldSp, 0, GetMaxSp()));
  // Left set, the next SetExp would treat plain experience as another class change.
  ClassChanged = false;
}

// ---- skills

int32_t TLcfgPlayerItem::GetSkillAt(int32_t index) const {
  // Returns 0 outside the list, which can't be a learned skill as LearnSkill starts at 1.
  return index >= 0 && index < static_cast<int32_t>(Skills.size()) ? Skills[static_cast<size_t>(index)] : 0;
}

// Inserts at the sorted place and reports whether the skill is new. HasSkill and ForgetSkill
// search by halves, so the order must hold.
bool TLcfgPlayerItem::LearnSkill(int32_t skillId) {
  // The upper limit is what the 16-bit entries can store.
  if (skillId < 1 || skillId > 65535 || !DataBase().LcfSkill.Find(skillId)) return false;
  const auto it = std::lower_bound(Skills.begin(), Skills.end(), skillId);
  if (it != Skills.end() && *it == skillId) return false;
  Skills.insert(it, static_cast<uint16_t>(skillId));
  SkillCount = static_cast<int32_t>(Skills.size());
  return true;
}

void TLcfgPlayerItem::ForgetSkill(int32_t skillId) {
  const auto it = std::lower_bound(Skills.begin(), Skills.end(), skillId);
  if (it == Skills.end() || *it != skillId) return;
  Skills.erase(it);
  SkillCount = static_cast<int32_t>(Skills.size());
}

bool TLcfgPlayerItem::HasSkill(int32_t skillId) const { return std::binary_search(Skills.begin(), Skills.end(), skillId); }

}  // namespace kestrel
