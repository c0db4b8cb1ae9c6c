/*
 * Gives the demo what its menu needs: words, skills, items, four heroes, and a character on the
 * map who hands out supplies once. AddMenuDemo first fills the database, then places the event,
 * and the two are tied together by the ids declared at the top, which skills, items, equipment
 * lists and event commands refer to by number. Database entries are fetched or made by id, and the
 * words and the fallen status are filled only where still empty, so what earlier steps wrote there
 * stays. Switch 40 is the event's only memory of having been used.
 */
#include "demo/DemoMenu.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "demo/DemoParts.h"
#include "tests/support/GameFolderWriter.h"

namespace kestrel::demo {

namespace {

// Items.
constexpr int32_t kPotion = 1, kElixir = 2, kPhoenix = 3, kBook = 4, kSeed = 5, kScroll = 6, kBell = 7,
                  kSword = 8, kAxe = 9, kBuckler = 10, kRing = 11, kTunic = 12, kCap = 13;
// Skills.
constexpr int32_t kHeal = 1, kHealAll = 2, kReturn = 3, kEscape = 4, kChime = 5;
// Heroes.
constexpr int32_t kWren = 1, kTam = 2, kIvy = 3, kOak = 4;
// Id of the battle animation that Skill puts into each skill; WriteMenuDataBase makes the entry
// under the same id.
constexpr int32_t kSparkle = 20;
// Switches: 40 the party was made ready, 41 the bell rang, 42 the chime skill was cast.
constexpr int32_t kReadySwitch = 40, kBellSwitch = 41, kChimeSwitch = 42;
// The quartermaster by the village's path, who makes the party ready once.
constexpr int32_t kReadyEvent = 40;
constexpr int32_t kReadyX = 12, kReadyY = 7;
constexpr int32_t kDeath = 1;

// Event command codes. Their parameters are told apart by position alone, so the order in each
// Line call matters.
constexpr int32_t kControlSwitches = 10210, kChangeItems = 10320, kChangeHp = 10460;
constexpr int32_t kSetTeleportTarget = 11810, kSetEscapeTarget = 11830;
constexpr int32_t kShowMessage = 10110, kMessageLine = 20110;
constexpr uint8_t kActionButton = 0, kSameAsHero = 1;

// Fills a straight-line curve per stat: base at level 1, plus growth for each level after it. Both
// lists are read by position without a length check, so each must hold kStatCount values. The
// table runs stat by stat, kMaxLevel entries each. Stat 0 is capped at 8991 and the others at 999,
// which also fits the 16-bit entries. Wren's stat 0 at level 5 is 120 + 12 * 4 = 168.
void Curves(TLcfPlayerItem& hero, std::initializer_list<int32_t> base, std::initializer_list<int32_t> growth) {
  InitStatCurves(hero.StatCurves);
  for (int32_t stat = 0; stat < kStatCount; ++stat) {
    const int32_t b = *(base.begin() + stat), g = *(growth.begin() + stat);
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] =
          static_cast<uint16_t>(std::min(999 * (stat == 0 ? 9 : 1), b + g * (level - 1)));
    }
  }
}

// Sets what the heroes have in common and returns the entry, so that callers can override it
// afterwards. The picture index follows the id: hero 1 takes place 0, hero 4 place 3.
TLcfPlayerItem& Hero(TLcfDataBase& db, int32_t id, const char* name, const char* title, int32_t level) {
  TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
  hero.Name = name;
  hero.Title = title;
  hero.SpriteName = "Wren";
  hero.SpriteIndex = id - 1;
  hero.FaceName = "Wren";
  hero.FaceIndex = id - 1;
  hero.InitialLevel = level;
  hero.MaxLevel = 50;
  hero.ExpBase = 30;
  hero.ExpIncrease = 20;
  return hero;
}

// Level 1 lies below every starting level given here, so the skill is known from the start.
void Learn(TLcfPlayerItem& hero, int32_t skillId) {
  TLcfPlayerLearningItem& entry = *hero.Skills.AddNext();
  entry.Level = 1;
  entry.SkillID = skillId;
}

// Sets the fields shared by all skills; what depends on the type, such as healing power or a
// switch, is set by the caller on the returned entry.
TLcfSkillItem& Skill(TLcfDataBase& db, int32_t id, const char* name, uint8_t type, uint8_t scope, int32_t cost,
                     const char* text) {
  TLcfSkillItem& skill = *db.LcfSkill.GetOrCreate(id);
  skill.Name = name;
  skill.Type = type;
  skill.Scope = scope;
  skill.SpCost = cost;
  skill.Description = text;
  skill.Sound.Name = "Decision";
  skill.Sound.Volume = 80;
  skill.Field14 = kSparkle;
  return skill;
}

// The parameter count is set before the values are stored. An empty list gives a command without
// parameters, as the messages use, whose text is added afterwards.
TLcfEventScriptLine Line(int32_t code, std::initializer_list<int32_t> params) {
  TLcfEventScriptLine line;
  line.Code = code;
  line.SetParamCount(static_cast<int32_t>(params.size()));
  int32_t i = 0;
  for (const int32_t value : params) line.SetParam(i++, value);
  return line;
}

void WriteTerms(TLcfVocabulary& terms) {
  const std::pair<std::string*, const char*> words[] = {
      {&terms.Term92, "Held"},     {&terms.Term106, "Items"},   {&terms.Term107, "Skills"},  {&terms.Term108, "Equip"},
      {&terms.Term110, "Save"},    {&terms.Term112, "Quit"},    {&terms.Term118, "Status"},  {&terms.Term119, "Row"},
      {&terms.Term120, "Order"},   {&terms.Term121, "Wait"},    {&terms.Term122, "Active"},  {&terms.Term123, "Level"},
      {&terms.Term124, "HP"},      {&terms.Term125, "SP"},      {&terms.Term126, "Normal"},  {&terms.Term127, "Exp"},
      {&terms.Term128, "L"},       {&terms.Term129, "H"},       {&terms.Term130, "S"},       {&terms.Term131, "SP cost"},
      {&terms.Term132, "Attack"},  {&terms.Term133, "Defense"}, {&terms.Term134, "Spirit"},  {&terms.Term135, "Agility"},
      {&terms.Term136, "Weapon"},  {&terms.Term137, "Shield"},  {&terms.Term138, "Armor"},   {&terms.Term139, "Helmet"},
      {&terms.Term140, "Other"},   {&terms.Term151, "Return to the title?"},                 {&terms.Term152, "Yes"},
      {&terms.Term153, "No"},
  };
  // Only empty terms are filled, so a word set earlier, by the battle part for example, is kept.
  for (const auto& [term, word] : words) {
    if (term->empty()) *term = word;
  }
  if (terms.Term95.empty()) terms.Term95 = "G";
}

void WriteMenuDataBase(TLcfDataBase& db) {
  TLcfSystem& system = db.LcfSystem;
  system.MenuCommands = {1, 2, 3, 5, 6, 7, 8, 4};
  // Taken from the list so that the two agree; PartyCount below is written by hand and must follow
  // Party.
  system.MenuCommandCount = static_cast<int32_t>(system.MenuCommands.size());
  system.Party = {kWren, kTam, kIvy};
  system.PartyCount = 3;
  system.ItemUseSound.Name = "Decision";
  system.ItemUseSound.Volume = 80;
  WriteTerms(db.LcfVocabulary);

  TLcfStatusItem& fallen = *db.LcfStatus.GetOrCreate(kDeath);
  // The name tells whether the status was already made; if so, none of its fields are touched.
  if (fallen.Name.empty()) {
    fallen.Name = "Fallen";
    fallen.Field2 = 1;
    fallen.Priority = 100;
    fallen.Restriction = 1;
  }

  TLcfAnimationItem& sparkle = *db.LcfAnimation.GetOrCreate(kSparkle);
  sparkle.Name = "Sparkle";
  TLcfAnimationTimingItem& timing = *sparkle.Timings.GetOrCreate(1);
  timing.Sound.Name = "Decision";
  timing.Sound.Volume = 80;

  TLcfSkillItem& heal = Skill(db, kHeal, "Heal", 0, 3, 4, "Restores HP to one ally");
  // With spirit influence and variance both 0, the base power alone sets the amount: 40 here, 25
  // for Heal All.
  heal.AffectHp = 1;
  heal.BasePower = 40;
  heal.SpiritInfluence = 0;
  heal.Variance = 0;
  TLcfSkillItem& all = Skill(db, kHealAll, "Heal All", 0, 4, 9, "Restores HP to the party");
  all.AffectHp = 1;
  all.BasePower = 25;
  all.SpiritInfluence = 0;
  all.Variance = 0;
  Skill(db, kReturn, "Return", 1, 0, 6, "Goes to a place visited before");
  Skill(db, kEscape, "Escape", 2, 0, 5, "Leaves for the way out");
  TLcfSkillItem& chime = Skill(db, kChime, "Chime", 3, 0, 2, "Rings a far bell");
  chime.Field13 = kChimeSwitch;
  chime.Field18 = 1;

  Item(db, kPotion, "Potion", 6, "Restores 50 HP", 20).Field33 = 50;
  TLcfItemItem& elixir = Item(db, kElixir, "Elixir", 6, "Restores the whole party", 200);
  elixir.Field31 = 1;
  elixir.Field32 = 100;
  elixir.Field34 = 100;
  TLcfItemItem& phoenix = Item(db, kPhoenix, "Phoenix", 6, "Brings a fallen hero back", 150);
  phoenix.Field38 = 1;
  phoenix.Field32 = 50;
  // The count is the length of the flag list. Status ids start at 1 and the list at 0, so the
  // single flag stands for status 1, kDeath.
  phoenix.ConditionFlagCount = 1;
  phoenix.ConditionFlags = {1};
  Item(db, kBook, "Mend Book", 7, "Teaches Heal", 300).SkillID = kHeal;
  TLcfItemItem& seed = Item(db, kSeed, "Vigor Seed", 8, "Raises max HP and attack", 500);
  seed.Field41 = 10;
  seed.Field43 = 2;
  Item(db, kScroll, "Return Scroll", 9, "Goes to a place visited before", 80).SkillID = kReturn;
  TLcfItemItem& bell = Item(db, kBell, "Bell", 10, "Rings; a switch turns on", 10);
  bell.Field55 = kBellSwitch;
  bell.Field57 = 1;
  Item(db, kSword, "Sword", 1, "A plain sword", 100).AttackBonus = 10;
  TLcfItemItem& axe = Item(db, kAxe, "Great Axe", 1, "Needs both hands", 300);
  axe.AttackBonus = 25;
  axe.AgilityBonus = -3;
  axe.TwoHanded = 1;
  Item(db, kBuckler, "Buckler", 2, "A small shield", 60).DefenseBonus = 5;
  TLcfItemItem& ring = Item(db, kRing, "Dark Ring", 5, "Cursed: it will not come off", 10);
  ring.Field13 = 6;
  ring.Field29 = 1;
  Item(db, kTunic, "Tunic", 3, "Cloth armour", 40).DefenseBonus = 4;
  Item(db, kCap, "Cap", 4, "A leather cap", 30).DefenseBonus = 2;

  TLcfPlayerItem& wren = Hero(db, kWren, "Wren", "Wanderer", 5);
  Curves(wren, {120, 40, 18, 14, 16, 12}, {12, 4, 2, 2, 2, 1});
  // The five slots follow item types 1 to 5: weapon, shield, armour, helmet, other. A 0 leaves the
  // slot empty.
  wren.InitialEquipment = {kSword, kBuckler, kTunic, 0, 0};
  for (const int32_t skill : {kHeal, kHealAll, kReturn, kEscape, kChime}) Learn(wren, skill);
  TLcfPlayerItem& tam = Hero(db, kTam, "Tam", "Twin Blade", 4);
  // A look no one else wears: his own sprite and face.
  tam.SpriteName = "Tam";
  // Hero set this to 1 from his id; his own picture is used from place 0.
  tam.SpriteIndex = 0;
  tam.FaceName = "Tam";
  tam.FaceIndex = 0;
  Curves(tam, {140, 10, 22, 16, 8, 14}, {14, 1, 3, 2, 1, 2});
  tam.TwoWeapons = 1;
  tam.InitialEquipment = {kSword, 0, 0, kCap, kRing};
  TLcfPlayerItem& ivy = Hero(db, kIvy, "Ivy", "Scholar", 3);
  Curves(ivy, {90, 60, 10, 10, 24, 16}, {9, 6, 1, 1, 3, 2});
  ivy.InitialEquipment = {0, 0, kTunic, 0, 0};
  Learn(ivy, kHeal);
  TLcfPlayerItem& oak = Hero(db, kOak, "Oak", "Guard", 6);
  Curves(oak, {160, 5, 20, 24, 6, 8}, {16, 1, 2, 3, 1, 1});
  oak.LockEquipment = 1;
  oak.InitialEquipment = {0, kBuckler, kTunic, 0, 0};
}

// The quartermaster, spoken to once: the places Return knows, the way out, the bag, and Tam hurt
// from the road.
void AddReadyEvent(TLcfMap& map) {
  TLcfEventItem& event = *map.Events.GetOrCreate(kReadyEvent);
  event.Name = "Quartermaster";
  event.X = kReadyX;
  event.Y = kReadyY;
  TLcfEventPageItem& first = *event.Pages.GetOrCreate(1);
  first.Trigger = kActionButton;
  first.Priority = kSameAsHero;
  first.SpriteName = "Wren";
  first.SpriteIndex = 7;
  first.Facing = 2;
  // Starts from an empty script, so that the greeting is the first command whatever a new page
  // holds.
  first.Lines.Clear();
  TLcfEventScriptLine greeting = Line(kShowMessage, {});
  greeting.Text = "Supplies for the road, all of you.";
  first.Lines.Add(std::move(greeting));
  // Continues the message above, so it must follow it directly.
  TLcfEventScriptLine more = Line(kMessageLine, {});
  more.Text = "Tam, that cut of yours needs a potion.";
  first.Lines.Add(std::move(more));
  // Maps 1 and 2 are the meadow and the cave, written as plain numbers; they must match kMeadowId
  // and kCaveId in DemoGame.cpp.
  first.Lines.Add(Line(kSetTeleportTarget, {0, 1, 10, 7, 0, 0}));
  first.Lines.Add(Line(kSetTeleportTarget, {0, 2, 22, 15, 0, 0}));
  // Here the map id comes first, without the leading 0 of the teleport targets.
  first.Lines.Add(Line(kSetEscapeTarget, {1, 10, 8, 0, 0}));
  const std::pair<int32_t, int32_t> bag[] = {{kPotion, 3}, {kElixir, 1}, {kPhoenix, 1}, {kBook, 1}, {kSeed, 2},
                                             {kScroll, 2}, {kBell, 1},   {kSword, 1},   {kAxe, 1},  {kCap, 1}};
  // Adds a fixed count of a fixed item: three potions become {0, 0, 1, 0, 3}.
  for (const auto& [item, count] : bag) first.Lines.Add(Line(kChangeItems, {0, 0, item, 0, count}));
  // Takes 70 HP from Tam alone. At level 4 his maximum is 140 + 14 * 3 = 182, so from full health
  // he drops to 112 and one potion brings him to 162.
  first.Lines.Add(Line(kChangeHp, {1, kTam, 1, 0, 70, 0}));
  // The range runs from switch 40 to itself, and the final 0 turns it on. Without this the
  // supplies would be handed out at every talk.
  first.Lines.Add(Line(kControlSwitches, {0, kReadySwitch, kReadySwitch, 0}));
  first.Lines.Add(TLcfEventScriptLine());
  // Once switch 40 is on, this page takes over from the first, since the highest page whose
  // condition holds is the active one. It repeats the sprite and facing so that the character
  // looks the same.
  TLcfEventPageItem& done = *event.Pages.GetOrCreate(2);
  done.Condition.Flags = TLcfEventCondition::kSwitchA;
  done.Condition.SwitchA = kReadySwitch;
  done.Trigger = kActionButton;
  done.Priority = kSameAsHero;
  done.SpriteName = "Wren";
  done.SpriteIndex = 7;
  done.Facing = 2;
  done.Lines.Clear();
  TLcfEventScriptLine farewell = Line(kShowMessage, {});
  farewell.Text = "Open the menu with the cancel key.";
  done.Lines.Add(std::move(farewell));
  done.Lines.Add(TLcfEventScriptLine());
}

}  // namespace

// The map must already be in game; MakeDemoGame calls this after the village has been written.
void AddMenuDemo(test::TGameFolderWriter& game, int32_t mapId) {
  WriteMenuDataBase(game.Database);
  AddReadyEvent(game.Map(mapId));
}

}  // namespace kestrel::demo
