/*
 * Builds a battle game from a seed: a database of commands, attributes, conditions, skills, items,
 * heroes, monsters and one troop, optionally written out as a game folder with pictures. One
 * random stream feeds all the choices, so the same shape gives the same game, and an added or
 * moved draw changes what is drawn after it. The sections refer to each other by ID, so they are
 * filled in dependency order, from skills through items to heroes, monsters and the troop.
 * WriteBattleGame fills the database first and then attaches the graphics to the entries it finds
 * there.
 */
#include "tests/support/BattleGame.h"

#include <initializer_list>
#include <string>

#include "database/StatCurves.h"
#include "platform/Random.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"

namespace kestrel::test {

namespace {

// Wraps the seeded generator in the few shapes of draw needed here. Each call moves the shared
// state on, which is why it is passed by reference and never copied.
class TDraw {
public:
  // The product wraps at 32 bits. As the multiplier is odd, different seeds stay different, and
  // neighbouring ones end up far apart: 0 gives 17, 1 gives 2654435778.
  explicit TDraw(uint32_t seed) : random_(seed * 2654435761u + 17u) {}
  // Callers use the result as an index into n entries, so it has to stay within 0 to n - 1.
  int32_t Below(int32_t n) { return random_.Random(n); }
  // Both ends can come up: Between(20, 50) draws from 31 values and adds 20.
  int32_t Between(int32_t low, int32_t high) { return low + random_.Random(high - low + 1); }
  bool Chance(int32_t percent) { return random_.Random(100) < percent; }

private:
  SeededRandom random_;
};

// Sets a flag for each ID, where ID 1 lives at index 0, so IDs must be at least 1. The vector only
// grows as far as the highest ID: {2, 3, 4, 5, 7} on an empty one gives 0 1 1 1 1 0 1 and a count
// of 7. Flags already set are kept.
void Flags(std::vector<uint8_t>& flags, int32_t& count, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) {
    if (static_cast<int32_t>(flags.size()) < id) flags.resize(static_cast<size_t>(id), 0);
    flags[static_cast<size_t>(id - 1)] = 1;
  }
  count = static_cast<int32_t>(flags.size());
}

// Pages of the battle commands, each from a turn of its own and repeating; now and then an ending.
void AddBattleCommandPages(TLcfDataBase& db, TDraw& draw, int32_t enemies) {
  // WriteBattleGame looks for animation 1 to decide whether the Burst picture is needed, so the
  // number must match there.
  TLcfAnimationItem& burst = *db.LcfAnimation.GetOrCreate(1);
  burst.Name = "Burst";
  for (int32_t frame = 1; frame <= 6; ++frame) burst.Frames.GetOrCreate(frame)->Cells.GetOrCreate(1)->Zoom = 60;
  // Items counts from 0, unlike the IDs, so this is the first troop; the caller must have added it
  // already.
  TLcfMonGroupItem& troop = *db.LcfMonGroup.Items(0);
  // A position among the troop's members, counted from 0. It is drawn once, so the scripts that
  // use it all aim at the same enemy.
  const std::string enemy = std::to_string(draw.Below(enemies));
  // Every text is built, with its draws, before the first page is chosen, so dropping a page does
  // not alter the scripts of the others.
  const std::string scripts[] = {
      "ChangeEnemyHp " + enemy + " 1 0 " + std::to_string(draw.Between(1, 30)) + " 1\nChangeEnemyHp 0 0 0 5",
      "ChangeEnemySp " + enemy + " 1 0 4\nChangeEnemySp 0 0 1 20",
      "ChangeEnemyCondition " + enemy + " 0 " + std::to_string(draw.Between(2, 7)) + "\nChangeEnemyCondition 0 1 3",
      "ShowHiddenEnemy " + std::to_string(draw.Below(enemies)),
      "SetBattleBackground \"Field\" 0",
      "ShowBattleAnimation 1 -1 1\nShowBattleAnimation 1 1 0 1 1",
      "BattleBranch 3 " + enemy + "\n  ControlVariables 0 23 23 1 0 1\nBattleElse\n  ControlVariables 0 24 24 1 0 1\n23311",
      "BattleBranch 5 1 " + std::to_string(draw.Between(1, 5)) + "\n  ControlSwitches 0 23 23 2\n23311",
      "ForceEscape 2 " + enemy,
  };
  for (const std::string& script : scripts) {
    if (!draw.Chance(60)) continue;
    TLcfBattleEventPageItem& page = *troop.Pages.AddNext();
    page.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
    page.Trigger.TurnStart = draw.Between(0, 8);
    // At least 1, since these pages are meant to repeat; the endings below leave the interval
    // unset.
    page.Trigger.TurnInterval = draw.Between(1, 6);
    SetScript(page, script + "\n");
  }
  // Endings: a whole side sent away, an abort.
  const std::string endings[] = {"ForceEscape " + std::to_string(draw.Below(2)) + " 0 " + std::to_string(draw.Below(2)),
                                 "AbortBattle"};
  for (const std::string& script : endings) {
    if (!draw.Chance(10)) continue;
    TLcfBattleEventPageItem& page = *troop.Pages.AddNext();
    page.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
    // The pages above start by turn 8, so an ending never starts before them.
    page.Trigger.TurnStart = draw.Between(8, 20);
    SetScript(page, script + "\n");
  }
}

}  // namespace

// Refills the database from the shape. Values in the shape that are zero, or negative for Layout,
// are drawn instead; a fixed value skips its draw, so fixing one also changes what the same seed
// yields further on.
void MakeBattleDatabase(TLcfDataBase& db, const TBattleGameShape& shape) {
  TDraw draw(shape.Seed);
  for (TCatalog* catalog : std::initializer_list<TCatalog*>{&db.LcfPlayer, &db.LcfMonster, &db.LcfMonGroup,
                                                           &db.LcfItem, &db.LcfSkill, &db.LcfStatus, &db.LcfAttrib,
                                                           &db.LcfSystem.TestParty, &db.LcfBattle.Commands}) {
    // The literal IDs used from here on (skill 1, condition 2, commands 1 to 5) count on AddNext
    // numbering from 1 in an empty catalog.
    catalog->Clear();
  }
  db.LcfSystem.PartyCount = 0;
  // The listed heroes were just cleared, so the party must not keep their IDs.
  db.LcfSystem.Party.clear();
  TLcfVocabulary& terms = db.LcfVocabulary;
  terms.Term2 = "First strike!";
  terms.Term4 = "No escape";
  terms.Term5 = "Victory";
  terms.Term6 = "Defeat";
  terms.Term7 = "EXP";
  terms.Term39 = "Miss";
  terms.Term101 = "Fight";
  terms.Term102 = "Auto";
  terms.Term103 = "Escape";
  terms.Term119 = "Row";

  // Battle commands: attack, skill, defend, item, escape.
  const char* names[] = {"Attack", "Skill", "Defend", "Item", "Escape"};
  // These run parallel to the names above; type 2 is not used. The commands get IDs 1 to 5, which
  // the heroes' command lists repeat.
  const int32_t types[] = {0, 1, 3, 4, 5};
  for (int32_t i = 0; i < 5; ++i) {
    TLcfBattleCMDItem& command = *db.LcfBattle.Commands.AddNext();
    command.Name = names[i];
    command.Type = types[i];
  }
  db.LcfBattle.Field7 = shape.Layout >= 0 ? shape.Layout : draw.Below(3);
  db.LcfBattle.Field20 = draw.Below(2);

  // Attributes, one of them with negative rates.
  for (int32_t i = 0; i < 2; ++i) {
    TLcfAttribItem& attribute = *db.LcfAttrib.AddNext();
    attribute.Name = i == 0 ? "Fire" : "Holy";
    attribute.Type = static_cast<uint8_t>(i);
    attribute.Rate0 = 200;
    attribute.Rate1 = 150;
    attribute.Rate2 = 100;
    attribute.Rate3 = 50;
    // Fire ends at 0 and Holy at -50, so only the second attribute goes below zero.
    attribute.Rate4 = i == 0 ? 0 : -50;
  }

  // Conditions: 1 death, 2 poison, 3 sleep, 4 confusion, 5 charm, 6 mirror, 7 blur.
  const auto condition = [&](const char* name, int32_t priority, uint8_t restriction) -> TLcfStatusItem& {
    TLcfStatusItem& c = *db.LcfStatus.AddNext();
    c.Name = name;
    c.Priority = priority;
    c.Restriction = restriction;
    c.Field11 = 100;
    c.Field12 = draw.Between(0, 100);
    c.Field13 = draw.Between(0, 100);
    c.Field14 = 50;
    c.Field15 = 0;
    c.Field21 = draw.Between(0, 3);
    c.Field22 = draw.Between(10, 60);
    c.Field23 = draw.Between(0, 100);
    return c;
  };
  TLcfStatusItem& death = condition("Death", 100, 1);
  death.Field2 = 1;
  // Replaces three values the helper has already drawn. The draws still took place, so the fixed
  // values do not shift the stream.
  death.Field21 = 0;
  death.Field22 = 0;
  death.Field23 = 0;
  TLcfStatusItem& poison = condition("Poison", 10, 0);
  poison.Field45 = 0;
  poison.Field61 = draw.Between(0, 10);
  poison.Field62 = draw.Between(1, 20);
  poison.Field46 = 0;
  poison.Field66 = draw.Between(0, 5);
  condition("Sleep", 40, 1);
  condition("Confused", 30, 2);
  condition("Charmed", 35, 3);
  TLcfStatusItem& mirror = condition("Mirror", 5, 0);
  mirror.ReflectSkills = 1;
  TLcfStatusItem& blur = condition("Blur", 6, 0);
  blur.AvoidAttacks = draw.Below(2);
  // Gone at the next action: a battler that every blow misses must not hold the battle up.
  blur.Field21 = 0;
  blur.Field22 = 100;

  // Skills of every kind.
  const auto skill = [&](const char* name, uint8_t type, uint8_t scope) -> TLcfSkillItem& {
    TLcfSkillItem& s = *db.LcfSkill.AddNext();
    s.Name = name;
    s.Type = type;
    s.Scope = scope;
    s.SpCost = draw.Between(0, 8);
    s.HitRate = draw.Between(60, 100);
    s.BasePower = draw.Between(5, 60);
    s.AttackInfluence = draw.Between(0, 10);
    s.SpiritInfluence = draw.Between(0, 5);
    s.Variance = draw.Between(0, 5);
    // Stays 0 unless WriteBattleGame finds the Burst animation and points Fire and Heal at it.
    s.Field14 = 0;
    return s;
  };
  // Creation order matters: Fire becomes 1 and Heal 3, the numbers WriteBattleGame looks up.
  TLcfSkillItem& fire = skill("Fire", 0, 0);
  fire.AffectHp = 1;
  Flags(fire.AttribFlags, fire.AttribFlagCount, {1});
  TLcfSkillItem& storm = skill("Storm", 0, 1);
  storm.AffectHp = 1;
  storm.Field7 = 3;
  TLcfSkillItem& heal = skill("Heal", 0, 3);
  heal.AffectHp = 1;
  TLcfSkillItem& mass = skill("Mass heal", 0, 4);
  mass.AffectHp = 1;
  TLcfSkillItem& drain = skill("Drain", 0, 0);
  drain.AffectHp = 1;
  drain.AffectSp = 1;
  drain.Field37 = 1;
  TLcfSkillItem& weaken = skill("Weaken", 0, 0);
  weaken.Field33 = weaken.Field34 = weaken.Field35 = weaken.Field36 = 1;
  weaken.Field45 = 1;
  Flags(weaken.AttribFlags, weaken.AttribFlagCount, {1, 2});
  TLcfSkillItem& venom = skill("Venom", 0, 0);
  // Poison, sleep, confusion, charm and blur; death and mirror are left out, so this skill cannot
  // kill outright through a condition.
  Flags(venom.ConditionFlags, venom.ConditionFlagCount, {2, 3, 4, 5, 7});
  TLcfSkillItem& raise = skill("Raise", 0, 3);
  Flags(raise.ConditionFlags, raise.ConditionFlagCount, {1});
  TLcfSkillItem& guard = skill("Guard", 0, 2);
  guard.Field34 = 1;
  guard.Field36 = 1;
  Flags(guard.ConditionFlags, guard.ConditionFlagCount, {6});
  guard.Field20 = 1;  // inflicts on the user's own side
  TLcfSkillItem& signal = skill("Signal", 3, 0);
  signal.Field13 = 20;
  // Ten, with IDs 1 to 10, which lets the heroes' skill lists below be filled by counting.
  const int32_t skillCount = db.LcfSkill.Count();

  // Items: medicine, a revive, a whole-party tonic, a skill item, a switch item, weapons, armour.
  const auto item = [&](const char* name, uint8_t type) -> TLcfItemItem& {
    TLcfItemItem& i = *db.LcfItem.AddNext();
    i.Name = name;
    i.Type = type;
    i.Field17 = 100;
    return i;
  };
  TLcfItemItem& potion = item("Potion", 6);
  potion.Field33 = 80;
  TLcfItemItem& phoenix = item("Phoenix", 6);
  phoenix.Field32 = 30;
  phoenix.Field38 = 1;
  Flags(phoenix.ConditionFlags, phoenix.ConditionFlagCount, {1});
  TLcfItemItem& tonic = item("Tonic", 6);
  tonic.Field31 = 1;
  tonic.Field35 = 10;
  Flags(tonic.ConditionFlags, tonic.ConditionFlagCount, {2, 3});
  TLcfItemItem& scroll = item("Scroll", 9);
  // Needs the skills to exist already, as it copies Fire's ID.
  scroll.SkillID = fire.ID;
  scroll.Uses = 3;
  scroll.Field51 = static_cast<uint8_t>(draw.Below(2));
  TLcfItemItem& bell = item("Bell", 10);
  // The same number as SwitchA on the troop's switch page, so the two have to change together.
  bell.Field55 = 21;
  bell.Field58 = 1;
  TLcfItemItem& blade = item("Venom blade", 1);
  blade.AttackBonus = 30;
  blade.Field17 = draw.Between(70, 100);
  blade.Field67 = draw.Between(20, 80);
  blade.CriticalBonus = draw.Between(0, 20);
  Flags(blade.ConditionFlags, blade.ConditionFlagCount, {2});
  // The flag vector's length follows the draw: attribute 1 gives one entry, attribute 2 gives two
  // with the first at 0.
  Flags(blade.AttribFlags, blade.AttribFlagCount, {draw.Between(1, 2)});
  TLcfItemItem& staff = item("Staff", 1);
  staff.AttackBonus = 20;
  staff.Field68 = 1;
  staff.Field67 = 50;
  Flags(staff.ConditionFlags, staff.ConditionFlagCount, {3});
  staff.Field20 = draw.Below(2);  // attacks twice
  TLcfItemItem& mail = item("Mail", 3);
  mail.DefenseBonus = 15;
  mail.Field68 = 1;
  // Worn conditions stay for the whole battle: mirroring, never dodging every blow.
  Flags(mail.ConditionFlags, mail.ConditionFlagCount, {6});

  // Heroes with every command.
  const int32_t heroCount = shape.Heroes > 0 ? std::min(shape.Heroes, 4) : draw.Between(1, 4);
  for (int32_t i = 0; i < heroCount; ++i) {
    TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
    hero.Name = "Hero" + std::to_string(i + 1);
    hero.InitialLevel = 1;
    hero.MaxLevel = 99;
    hero.ExpBase = 10;
    hero.ExpIncrease = 10;
    hero.CriticalEnabled = static_cast<uint8_t>(draw.Below(2));
    hero.CriticalChance = draw.Between(5, 30);
    hero.AutoBattle = shape.Auto ? 1 : 0;
    hero.StrongDefense = static_cast<uint8_t>(draw.Below(2));
    // A braced list is evaluated left to right, so the six draws come in a fixed order whatever
    // the compiler.
    const int32_t stats[6] = {draw.Between(80, 250), draw.Between(10, 60), draw.Between(40, 90),
                              draw.Between(5, 30),   draw.Between(5, 30),  draw.Between(20, 50)};
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      for (int32_t stat = 0; stat < 6; ++stat) {
        // The curves lie one after another, kMaxLevel entries to a stat: stat 2 at level 1 is
        // entry 2 * kMaxLevel. The value is the same at every level, so the tester's drawn level
        // leaves these stats alone. The vector is indexed, not grown, so it must already hold all
        // six curves.
        hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = stats[stat];
      }
    }
    // The IDs of the five commands made above; -1 fills the two places left over.
    hero.BattleCommands = {1, 2, 3, 4, 5, -1, -1};
    TLcfTestPlayerItem& tester = *db.LcfSystem.TestParty.AddNext();
    tester.HeroID = hero.ID;
    tester.Level = draw.Between(1, 5);
    // A third of the heroes go unarmed and the others split evenly between blade and staff. The
    // second draw happens only for an armed hero.
    tester.WeaponID = static_cast<uint16_t>(draw.Below(3) == 0 ? 0 : draw.Chance(50) ? blade.ID : staff.ID);
    tester.ArmourID = static_cast<uint16_t>(draw.Chance(50) ? mail.ID : 0);
  }
  // Every hero knows every skill.
  for (int32_t i = 0; i < heroCount; ++i) {
    TLcfPlayerItem& hero = *db.LcfPlayer.Items(i);
    hero.Skills.Clear();
    for (int32_t id = 1; id <= skillCount; ++id) {
      TLcfPlayerLearningItem& learned = *hero.Skills.AddNext();
      learned.Level = 1;
      learned.SkillID = id;
    }
  }

  // Monsters with every kind of action; attacks always hurt.
  const int32_t monsterKinds = 4;
  for (int32_t i = 0; i < monsterKinds; ++i) {
    TLcfMonsterItem& monster = *db.LcfMonster.AddNext();
    monster.Name = "Monster" + std::to_string(i + 1);
    monster.MaxHp = draw.Between(20, 100);
    monster.MaxSp = draw.Between(20, 60);
    monster.Attack = draw.Between(80, 140);
    monster.Defense = draw.Between(0, 15);
    monster.Spirit = draw.Between(5, 30);
    // Agilities close to the heroes': a much quicker party would dodge nearly every blow.
    monster.Agility = draw.Between(20, 50);
    monster.Field11 = draw.Between(0, 50);
    monster.Field12 = draw.Between(0, 30);
    // Half the monsters carry the potion; 0 stands for no item.
    monster.Field13 = draw.Chance(50) ? potion.ID : 0;
    monster.Field14 = draw.Between(0, 100);
    monster.Field21 = static_cast<uint8_t>(draw.Below(2));
    monster.Field22 = draw.Between(5, 20);
    monster.Field26 = static_cast<uint8_t>(draw.Below(2));
    monster.AttribRankCount = 2;
    // The first rank is any from 0 to 4; the second, for Holy, is 4 one time in five and otherwise
    // 2.
    monster.AttribRanks = {static_cast<uint8_t>(draw.Below(5)), static_cast<uint8_t>(draw.Below(5) == 0 ? 4 : 2)};
    monster.ConditionRankCount = 5;
    // Five ranks for the first five conditions, with death fixed at 1; mirror and blur get none.
    monster.ConditionRanks = {1, static_cast<uint8_t>(draw.Below(5)), static_cast<uint8_t>(draw.Below(5)),
                              static_cast<uint8_t>(draw.Below(5)), static_cast<uint8_t>(draw.Below(5))};
    monster.Actions.Clear();
    const auto act = [&](uint8_t kind, uint8_t basic, int32_t skillId, int32_t rating) {
      TLcfMonsterActItem& a = *monster.Actions.AddNext();
      a.Kind = kind;
      a.Field2 = basic;
      a.SkillID = skillId;
      // Only kind 2 needs a monster ID, and only then is one drawn.
      a.Field4 = kind == 2 ? draw.Between(1, monsterKinds) : 0;
      a.Rating = rating;
    };
    // This plain action is present in every monster and has the highest rating, as the others
    // reach 8 at most.
    act(0, 0, 0, 10);
    act(0, static_cast<uint8_t>(draw.Between(1, 6)), 0, draw.Between(1, 6));
    // Only skills that hurt the party: a troop that heals itself could hold out for ever.
    const int32_t hurting[] = {fire.ID, storm.ID, drain.ID, weaken.ID, venom.ID, signal.ID};
    act(1, 0, hurting[draw.Below(6)], draw.Between(1, 8));
    if (draw.Chance(20)) act(2, 0, 0, 2);
  }

  // The troop.
  TLcfMonGroupItem& troop = *db.LcfMonGroup.AddNext();
  troop.Name = "Troop";
  troop.Field6 = static_cast<uint8_t>(draw.Below(2));
  // Limited to 12, which fills three rows of four in the placement below.
  const int32_t enemies = shape.Enemies > 0 ? std::min(shape.Enemies, 12) : draw.Between(1, 12);
  for (int32_t i = 0; i < enemies; ++i) {
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = draw.Between(1, monsterKinds);
    // Four to a row, 50 apart, with rows 40 apart: member 5 stands in column 1 of row 1, at 70,
    // 100.
    member.X = 20 + (i % 4) * 50;
    member.Y = 60 + (i / 4) * 40;
    // The first member is never hidden, so the troop always has an enemy in view. For it the test
    // stops at i > 0 and no chance is drawn.
    member.Hidden = static_cast<uint8_t>(i > 0 && draw.Chance(15) ? 1 : 0);
  }
  troop.Pages.Clear();
  // Adds a page with the given trigger flags and script; turn numbers and switches are set by the
  // caller through the returned reference.
  const auto page = [&](uint16_t flags, const std::string& text) -> TLcfBattleEventPageItem& {
    TLcfBattleEventPageItem& p = *troop.Pages.AddNext();
    p.Trigger.Flags = flags;
    SetScript(p, text);
    return p;
  };
  using T = TLcfBattleEventTrigger;
  page(T::kTurn, "ControlSwitches 0 20 20 0\n");
  // Neither this page nor the start page draws anything, so switching them on leaves the rest of
  // the game as it was for the seed.
  if (shape.Timer) page(T::kTurn, "ControlTimer 0 0 4 0 0 0\nControlTimer 1 0 0 1 1 0\n");
  if (!shape.StartPage.empty()) page(T::kTurn, shape.StartPage);
  TLcfBattleEventPageItem& later = page(T::kTurn, "ControlVariables 0 20 20 1 0 1 0\nChangeGold 0 0 5\n");
  later.Trigger.TurnStart = draw.Between(1, 6);
  later.Trigger.TurnInterval = draw.Between(0, 4);
  TLcfBattleEventPageItem& onSwitch = page(T::kSwitchA, "ControlSwitches 0 22 22 0\n");
  onSwitch.Trigger.SwitchA = 21;
  // Kept last because it draws from the stream: with or without these pages, the same seed gives
  // the same heroes, monsters and members.
  if (shape.BattleCommands) AddBattleCommandPages(db, draw, enemies);
}

// Writes a complete game folder around the database: one map with the start position on it, the
// battle data and plain one-colour pictures under the names that data uses.
void WriteBattleGame(const std::filesystem::path& folder, const TBattleGameShape& shape) {
  TGameFolderWriter game(folder);
  game.AddMap(1);
  game.SetStart(1, 0, 0);
  game.SetIni("FullPackageFlag", "1");
  // Has to come before the graphics are assigned, because it clears the monsters and skills and
  // builds them anew.
  MakeBattleDatabase(game.Database, shape);
  TLcfDataBase& db = game.Database;
  game.AddFile("Monster/Blob.png", SolidPicture(48, 40, 3));
  // All kinds share one picture, so a single file serves however many monsters there are.
  for (int32_t i = 0; i < db.LcfMonster.Count(); ++i) db.LcfMonster.Items(i)->Graphic = "Blob";
  // Field is also the name in the SetBattleBackground script, so both the test backdrop and that
  // command find this picture.
  game.AddFile("Backdrop/Field.png", SolidPicture(320, 160, 4));
  db.LcfSystem.TestBackdrop = "Field";
  // Animation 1 comes from AddBattleCommandPages; when it is not found, no picture is added and
  // the two skills keep 0.
  if (TLcfAnimationItem* burst = db.LcfAnimation.Find(1)) {
    game.AddFile("Battle/Burst.png", SolidPicture(480, 480, 5));
    burst->Graphic = "Burst";
    // Fire and Heal show it.
    db.LcfSkill.Find(1)->Field14 = 1;
    db.LcfSkill.Find(3)->Field14 = 1;
  }
  // The graphic names are set on the database held by the writer, so they must be in place before
  // this call.
  game.Write();
}

// Seven words in a fixed order, of which only the sixth varies: a condition of 2 puts "2" there.
std::vector<std::string> BattleTestWords(int32_t condition) {
  return {"BattleTest", "HideTitle", "Window", "1", "0", std::to_string(condition), "0"};
}

}  // namespace kestrel::test
