// The hero and system setting commands as tables of scripts run in the foreground interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "sound/Cantor.h"
#include "tests/gamestate/EventCommandsFixture.h"

namespace kestrel {
namespace {

using test::kAlex;
using test::kAxe;
using test::kBrin;
using test::kCora;
using test::kDagger;
using test::kDane;
using test::kEden;
using test::kHelmet;
using test::kPotion;
using test::kShield;
using test::kSword;
using test::Of;
using test::RunSceneRows;
using test::TCommandGame;
using test::TEventCommandGame;
using test::TScriptRow;
using Calls = std::vector<std::string>;

// Every hero's HP 1 (the full recovery's row).
void Wounded(TCommandGame& g) {
  // HP starts at 1 because FullRecovery changes nothing on a hero already at the maximum, and the
  // before/after comparison would then miss that the hero was reached.
  for (int32_t id = kAlex; id <= kEden; ++id) g.Hero(id).Hp = 1;
}

// Crosses 12 commands with 4 kinds of target, 48 games in all. A hero counts as reached when the
// value the command touches differs before and after the script, so one comparison catches both a
// hero left out and a hero hit by mistake.
TEST(ScripterHeroTest, EveryHeroCommandReachesItsTargetsOnly) {
  // The operands must change the observed value for any of the five heroes, whatever the hero
  // starts with. A reached hero whose value stays the same would be reported as missed.
  struct TCommand {
    const char* Name;
    std::string Operands;  // from p2 on
    // Widened to int64_t so that experience, levels, class ids and the yes/no answers compare
    // through one type.
    std::function<int64_t(const TLcfgPlayerItem&)> Observe;
    // Left empty by the commands that need no preparation, so it has to be tested before it is
    // called.
    std::function<void(TCommandGame&)> Setup{};
  };
  // ChangeHp and ChangeSp have p2 = 1, which takes points away: a gain would not show on a hero
  // who is already at the maximum. ChangeEquipment puts on item 2, the helmet, and is therefore
  // watched through slot 3. ChangeBattleCommands is watched through the CustomCommands flag
  // instead of the command list.
  const std::vector<TCommand> commands = {
      {"ChangeExp", "0 0 100 0", [](const TLcfgPlayerItem& h) { return h.GetExp(); }},
      {"ChangeLevel", "0 0 2 0", [](const TLcfgPlayerItem& h) { return h.GetLevel(); }},
      {"ChangeStats", "0 2 0 5", [](const TLcfgPlayerItem& h) { return h.GetAttack(); }},
      {"ChangeSkills", "0 0 1", [](const TLcfgPlayerItem& h) { return h.HasSkill(1); }},
      {"ChangeEquipment", "0 0 2", [](const TLcfgPlayerItem& h) { return h.GetEquipment(3); }},
      {"ChangeHp", "1 0 5 0", [](const TLcfgPlayerItem& h) { return h.GetHp(); }},
      {"ChangeSp", "1 0 5", [](const TLcfgPlayerItem& h) { return h.GetSp(); }},
      {"ChangeCondition", "0 1", [](const TLcfgPlayerItem& h) { return h.GetCondition(1); }},
      {"FullRecovery", "", [](const TLcfgPlayerItem& h) { return h.GetHp(); }, Wounded},
      {"DealDamage", "10 0 0 0 0 0", [](const TLcfgPlayerItem& h) { return h.GetHp(); }},
      {"ChangeClass", "1 0 0 0 0", [](const TLcfgPlayerItem& h) { return h.GetClassId(); }},
      {"ChangeBattleCommands", "1 1", [](const TLcfgPlayerItem& h) { return h.CustomCommands; }},
  };
  // p0 chooses how the target is found: 0 for the whole party, 1 for the hero whose id is p1, 2
  // for the hero whose id is held in variable p1.
  struct TTargets {
    const char* Name;
    std::string Operands;  // p0, p1
    std::set<int32_t> Heroes;
    bool EmptyParty = false;
  };
  // Hero 4 is not a party member, so that row also shows that a command aimed by id reaches heroes
  // outside the party. The empty party expects no change at all and still has to run without an
  // error.
  const std::vector<TTargets> targets = {
      {"the party", "0 0", {kAlex, kBrin, kCora}},
      {"hero 4", "1 4", {kDane}},
      {"the hero of variable 7", "2 7", {kBrin}},
      {"an empty party", "0 0", {}, true},
  };
  for (const TCommand& command : commands) {
    // A new game for each pair keeps one command's changes out of the next comparison.
    for (const TTargets& target : targets) {
      SCOPED_TRACE(std::string(command.Name) + " on " + target.Name);
      TEventCommandGame game;
      // Filled inside Setup, after the game is prepared and before the script's effects, then read
      // once the run is over.
      std::map<int32_t, int64_t> before;
      // The script is the name, the target and the command's own operands joined: ChangeHp on hero
      // 4 becomes "ChangeHp 1 4 1 0 5 0".
      game.RunWithScenes({.Name = command.Name,
                          .Script = std::string(command.Name) + " " + target.Operands + " " + command.Operands,
                          .Setup = [&](TCommandGame& g) {
                            // Set for all the rows, though only the target "2 7" reads it.
                            g.System().SetVariable(7, kBrin);
                            if (target.EmptyParty) {
                              for (int32_t id : {kAlex, kBrin, kCora}) g.Party().RemoveMember(id);
                            }
                            // The preparation has to come before the snapshot. With the order
                            // reversed, FullRecovery would be compared with the HP from before the
                            // wounds, and the heroes it healed would look untouched.
                            if (command.Setup) command.Setup(g);
                            // Heroes outside the party are recorded too, otherwise a command that
                            // spilled over to them would go unnoticed.
                            for (int32_t id = kAlex; id <= kEden; ++id) before[id] = command.Observe(g.Hero(id));
                          }});
      std::set<int32_t> changed;
      for (int32_t id = kAlex; id <= kEden; ++id) {
        if (command.Observe(game.Hero(id)) != before[id]) changed.insert(id);
      }
      // Comparing whole sets makes the failure message list exactly which hero ids were reached.
      EXPECT_EQ(changed, target.Heroes);
      // One call for the command, not one per hero: a party of three gives 1, and so does an empty
      // party. It is expected even after commands that cannot hurt, such as ChangeExp.
      EXPECT_EQ(std::count(game.Field().Calls.begin(), game.Field().Calls.end(), "CheckGameOver"), 1)
          << "the game-over check after the heroes";
    }
  }
}

// ChangeEquipment takes the target in p0 and p1. With p2 = 0 it puts on an item, given directly
// (p3 = 0) or by a variable (p3 = 1); with p2 = 1 it empties the slot in p3. Slot 0 is the first
// hand, slot 1 the second hand or shield, slot 3 the helmet.
TEST(ScripterHeroTest, Equipment) {
  // Builds a Setup for the weapon rows. The inner lambda copies its arguments, since it runs after
  // this one has returned.
  const auto holding = [](int32_t weapon, bool twoWeapons) {
    return [=](TCommandGame& g) {
      TLcfgPlayerItem& alex = g.Hero(kAlex);
      alex.TwoWeapons = twoWeapons ? 1 : 0;
      alex.SetEquipmentSlot(0, weapon);
      // The second hand is cleared so that whatever is found there afterwards was put there by the
      // script.
      alex.SetEquipmentSlot(1, 0);
    };
  };
  // Builds a Check on both hands, because a weapon going into the wrong hand shows in two places.
  const auto slots = [](int32_t first, int32_t second) {
    return [=](TCommandGame& g) {
      EXPECT_EQ(g.Hero(kAlex).GetEquipment(0), first);
      EXPECT_EQ(g.Hero(kAlex).GetEquipment(1), second);
    };
  };
  // The first five rows settle which hand a weapon takes. The second hand is used when the hero
  // may hold two weapons, the first hand already has a one-handed weapon and the new one is
  // one-handed as well: sword plus dagger gives sword and dagger. If one of these fails, the
  // weapon goes into the first hand and replaces what was there, as the axe does with the sword.
  RunSceneRows({
      {.Name = "a second weapon into the free second hand",
       .Script = "ChangeEquipment 1 1 0 0 4",
       .Setup = holding(kSword, true),
       .Check = slots(kSword, kDagger)},
      {.Name = "without two weapons it replaces the first",
       .Script = "ChangeEquipment 1 1 0 0 4",
       .Setup = holding(kSword, false),
       .Check = slots(kDagger, 0)},
      {.Name = "a two-handed weapon in the first hand is replaced",
       .Script = "ChangeEquipment 1 1 0 0 4",
       .Setup = holding(kAxe, true),
       .Check = slots(kDagger, 0)},
      {.Name = "a two-handed weapon goes into the first hand",
       .Script = "ChangeEquipment 1 1 0 0 5",
       .Setup = holding(kSword, true),
       .Check = slots(kAxe, 0)},
      {.Name = "with the first hand empty, the first hand",
       .Script = "ChangeEquipment 1 1 0 0 4",
       .Setup = holding(0, true),
       .Check = slots(kDagger, 0)},
      {.Name = "the item from a variable",
       .Script = "ChangeEquipment 1 1 0 1 7",
       .Setup =
           [](TCommandGame& g) {
             // The variable holds an item id, and the item's own kind picks the slot: the shield
             // lands in slot 1 although the script names no slot.
             g.System().SetVariable(7, kShield);
             g.Hero(kAlex).SetEquipmentSlot(1, 0);
           },
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetEquipment(1), kShield); }},
      {.Name = "every slot emptied into the inventory",
       .Script = "ChangeEquipment 1 1 1 5",
       .Setup =
           [](TCommandGame& g) {
             // Slot operand 5 stands for all five slots. Two of them are filled so that the
             // inventory must receive both items from one command.
             g.Hero(kAlex).SetEquipmentSlot(0, kSword);
             g.Hero(kAlex).SetEquipmentSlot(3, kHelmet);
           },
       .Expected = {.Items = {{kSword, 1}, {kHelmet, 1}}},
       .Check =
           [](TCommandGame& g) {
             // The empty slots are checked as well, since clearing them must leave them at 0.
             for (int32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(g.Hero(kAlex).GetEquipment(slot), 0) << slot;
           }},
      {.Name = "one slot emptied",
       .Script = "ChangeEquipment 1 1 1 3",
       .Setup =
           [](TCommandGame& g) {
             // The sword is the control: with only slot 3 named, it has to stay in the hand and
             // its inventory count has to stay 0.
             g.Hero(kAlex).SetEquipmentSlot(0, kSword);
             g.Hero(kAlex).SetEquipmentSlot(3, kHelmet);
           },
       .Expected = {.Items = {{kSword, 0}, {kHelmet, 1}}},
       .Check = slots(kSword, 0)},
      {.Name = "slots outside 0-5, an item without a slot and a missing item change nothing",
       .Script = "ChangeEquipment 1 1 1 6\nChangeEquipment 1 1 1 -1\nChangeEquipment 1 1 0 0 3\n"
                 "ChangeEquipment 1 1 0 0 99\nChangeEquipment 1 1 2 0 4",
       .Setup =
           [](TCommandGame& g) {
             // The sword is what the bad commands could disturb. Slots 6 and -1 lie outside the
             // range, item 99 does not exist, and the last command has p2 = 2, which is neither
             // putting on nor taking off.
             g.Hero(kAlex).SetEquipmentSlot(0, kSword);
             // The potion is the item without a slot. Its count must still be 1 afterwards, so a
             // refused item is not taken out of the inventory either.
             g.Party().AddItem(kPotion, 1);
           },
       .Expected = {.Items = {{kPotion, 1}, {kSword, 0}}},
       .Check = slots(kSword, 0)},
  });
}

// What counts is the state after the change, not the slot that changed: a helmet put on beside a
// sword refreshes the sprite, while the same helmet with bare hands does not, and neither does
// removing the weapon. Outside battle nothing is refreshed.
TEST(ScripterHeroTest, TheWeaponSpriteIsRefreshedInBattleWhileAWeaponIsHeld) {
  struct TCase {
    const char* Name;
    const char* Script;
    int32_t SceneState;
    // The weapon held before the script runs, 0 for bare hands.
    int32_t FirstHand;
    Calls Expected;
  };
  const std::vector<TCase> cases = {
      {"a weapon in battle", "ChangeEquipment 1 1 0 0 4", ssBattle, 0, {"RefreshWeaponSprite 1"}},
      {"a helmet beside a sword", "ChangeEquipment 1 1 0 0 2", ssBattle, kSword, {"RefreshWeaponSprite 1"}},
      {"a helmet bare-handed", "ChangeEquipment 1 1 0 0 2", ssBattle, 0, {}},
      {"the weapon removed", "ChangeEquipment 1 1 1 0", ssBattle, kSword, {}},
      {"a weapon on the map", "ChangeEquipment 1 1 0 0 4", ssField, 0, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventCommandGame game;
    game.RunWithScenes({.Name = c.Name, .Script = c.Script, .Setup = [&c](TCommandGame& g) {
                          g.Hero(kAlex).SetEquipmentSlot(0, c.FirstHand);
                          // Written before the script's command runs, so the command sees the
                          // wanted scene without a real battle being started.
                          g.System().SceneState = static_cast<uint8_t>(c.SceneState);
                        }});
    Calls refreshed;
    // Keeps the calls that begin with the name, as rfind from position 0 matches at the start
    // only. Other calls the battle records do not disturb the comparison.
    for (const std::string& call : game.WeaponBattle.Calls) {
      if (call.rfind("RefreshWeaponSprite", 0) == 0) refreshed.push_back(call);
    }
    EXPECT_EQ(refreshed, c.Expected);
  }
}

// In the row beyond 32 bits, the defense product alone is 2147483648 * 51, far past the int range,
// and it is added because the percentage is negative. The expected result corresponds to damage
// held at 2147483647, a draw of 0 and half the range, 1073741823, taken off. The SP row loses 10
// before it gains 4, so the gain is not cut off at the maximum and 6 are missing at the end.
TEST(ScripterHeroTest, HpSpConditionsAndDamage) {
  // Alex: 521 HP, defense 51, spirit 61.
  const auto sturdy = [](TCommandGame& g) {
    // Raises the maximum from 21 to 521, so that a hit of about 100 leaves HP to measure instead
    // of stopping at 0.
    g.Hero(kAlex).ChangeStatBonus(0, 500);
    // Must follow the bonus, because it fills HP up to the new maximum.
    g.Hero(kAlex).FullRecovery();
    // A value no damage can have: the variable still being -1 proves that nothing was stored,
    // while a stored 0 stays distinguishable.
    g.System().SetVariable(8, -1);
  };
  const auto hp = [](int32_t value) { return [value](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetHp(), value); }; };
  // Adds prepared random draws to the sturdy hero. The list is captured by value because the Setup
  // outlives this call.
  const auto scripted = [sturdy](std::vector<std::pair<int32_t, int32_t>> draws) {
    return [sturdy, draws](TCommandGame& g) {
      sturdy(g);
      // The first number is the range the damage code must ask for, the second the draw it gets
      // back, so the size of the spread is tested along with the result.
      for (const auto& [range, value] : draws) g.Game.Driver.Fake.Random.Expect(range, value);
    };
  };
  // After the target, DealDamage takes the base, the defense and spirit percentages, the variance,
  // the store flag and the variable. The reductions are 200 * 51 / 400 = 25 and 100 * 61 / 800 =
  // 7, giving 68; truncating their sum of 33.125 once would give 67. Variance 2 on 100 damage
  // spreads over 100 * 2 / 10 = 20, so the range is 21, and the highest draw, 20, less half the
  // spread gives 110.
  RunSceneRows({
      {.Name = "base 100 taken exactly and stored",
       .Script = "DealDamage 1 1 100 0 0 0 1 8",
       .Setup = sturdy,
       .Expected = {.Variables = {{8, 100}}},
       .Check = hp(421)},
      {.Name = "not stored without the flag",
       .Script = "DealDamage 1 1 100 0 0 0 0 8",
       .Setup = sturdy,
       .Expected = {.Variables = {{8, -1}}},
       .Check = hp(421)},
      {.Name = "defense and spirit reduce it, each quotient truncated",
       .Script = "DealDamage 1 1 100 200 100 0 1 8",
       .Setup = sturdy,
       .Expected = {.Variables = {{8, 100 - 200 * 51 / 400 - 100 * 61 / 800}}}},
      {.Name = "reductions above the base deal 0",
       .Script = "DealDamage 1 1 10 400 0 0 1 8",
       .Setup = sturdy,
       .Expected = {.Variables = {{8, 0}}},
       .Check = hp(521)},
      {.Name = "variance drawn from a spread of a tenth per point",
       .Script = "DealDamage 1 1 100 0 0 2 1 8",
       .Setup = scripted({{21, 20}}),
       .Expected = {.Variables = {{8, 100 + 20 - 10}}}},
      {.Name = "a variance wider than the damage does not heal",
       .Script = "DealDamage 1 1 1 0 0 100 1 8",
       .Setup =
           [scripted](TCommandGame& g) {
             // Damage 1 with variance 100 has a spread of 10, hence the range 11. The draw 0 gives
             // 1 + 0 - 5 = -4, which must end as 0 and not as 4 HP gained.
             scripted({{11, 0}})(g);
             // Below the maximum on purpose: at full HP a wrongful heal would be cut off and go
             // unseen.
             g.Hero(kAlex).Hp = 100;
           },
       .Expected = {.Variables = {{8, 0}}},
       .Check = hp(100)},
      {.Name = "products beyond 32 bits",
       .Script = "DealDamage 1 1 2147483647 -2147483648 0 2147483647 1 8",
       .Setup = [](TCommandGame& g) { g.Game.Driver.Fake.Random.Expect(2147483647, 0); },
       .Expected = {.Variables = {{8, 2147483647 - 1073741823}}},
       .Check = hp(0)},
      {.Name = "HP lost without killing", .Script = "ChangeHp 1 1 1 0 999 0", .Check = hp(1)},
      {.Name = "HP lost, may kill", .Script = "ChangeHp 1 1 1 0 999 1", .Check = hp(0)},
      {.Name = "HP gained from a variable",
       .Script = "ChangeHp 1 1 0 1 8",
       .Setup =
           [](TCommandGame& g) {
             // Leaves room under the maximum of 21, so 1 + 5 = 6 is reached without being limited.
             g.Hero(kAlex).Hp = 1;
             g.System().SetVariable(8, 5);
           },
       .Check = hp(6)},
      {.Name = "SP gained and lost",
       .Script = "ChangeSp 1 1 1 0 10\nChangeSp 1 1 0 0 4",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetSp(), g.Hero(kAlex).GetMaxSp() - 6); }},
      {.Name = "condition added and removed",
       .Script = "ChangeCondition 1 1 0 1\nChangeCondition 1 2 0 1\nChangeCondition 1 2 1 1",
       .Check =
           [](TCommandGame& g) {
             // Alex receives the condition and keeps it, Brin receives it and loses it again.
             // Brin's 0 alone would also pass if adding did nothing.
             EXPECT_EQ(g.Hero(kAlex).GetCondition(1), 1);
             EXPECT_EQ(g.Hero(kBrin).GetCondition(1), 0);
           }},
  });
}

// The start values come from the fixture: level 3, and the stats 21, 31, 41, 51, 61 and 71 in the
// order of the stat operand.
TEST(ScripterHeroTest, ExperienceLevelsStatsSkillsClassAndCommands) {
  // Shared between Setup and Check, which are stored as separate copies. The experience is read at
  // run time, so the row depends on the difference 500 - 200 = 300 and not on the hero's level
  // curve.
  const auto exp = std::make_shared<int64_t>(0);
  RunSceneRows({
      {.Name = "experience gained and lost",
       .Script = "ChangeExp 1 1 0 0 500 0\nChangeExp 1 1 1 0 200",
       .Setup = [exp](TCommandGame& g) { *exp = g.Hero(kAlex).GetExp(); },
       .Check = [exp](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetExp(), *exp + 300); }},
      {.Name = "levels gained and lost",
       .Script = "ChangeLevel 1 1 0 0 5 0\nChangeLevel 1 1 1 0 2",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetLevel(), 3 + 5 - 2); }},
      {.Name = "every stat raised by a variable",
       .Script = "ChangeStats 1 1 0 0 1 8\nChangeStats 1 1 0 1 1 8\nChangeStats 1 1 0 2 1 8\n"
                 "ChangeStats 1 1 0 3 1 8\nChangeStats 1 1 0 4 1 8\nChangeStats 1 1 0 5 1 8",
       .Setup = [](TCommandGame& g) { g.System().SetVariable(8, 3); },
       .Check =
           [](TCommandGame& g) {
             // The starting stats all differ, so a raise that went to a neighboring stat would
             // fail two of these checks.
             const TLcfgPlayerItem& a = g.Hero(kAlex);
             EXPECT_EQ(a.GetMaxHp(), 21 + 3);
             EXPECT_EQ(a.GetMaxSp(), 31 + 3);
             EXPECT_EQ(a.GetAttack(), 41 + 3);
             EXPECT_EQ(a.GetDefense(), 51 + 3);
             EXPECT_EQ(a.GetSpirit(), 61 + 3);
             EXPECT_EQ(a.GetAgility(), 71 + 3);
           }},
      {.Name = "a stat lowered; stats outside 0-5 change nothing",
       .Script = "ChangeStats 1 1 1 2 0 4\nChangeStats 1 1 0 6 0 4\nChangeStats 1 1 0 -1 0 4",
       .Check =
           [](TCommandGame& g) {
             // Stats 6 and -1 lie just past the ends. The first and last stat, maximum HP and
             // agility, are checked to show that the operand is neither clamped nor wrapped onto
             // them.
             const TLcfgPlayerItem& a = g.Hero(kAlex);
             EXPECT_EQ(a.GetAttack(), 41 - 4);
             EXPECT_EQ(a.GetMaxHp(), 21);
             EXPECT_EQ(a.GetAgility(), 71);
           }},
      {.Name = "a skill learned and forgotten",
       .Script = "ChangeSkills 1 1 0 0 1\nChangeSkills 1 2 0 0 1\nChangeSkills 1 2 1 0 1",
       .Check =
           [](TCommandGame& g) {
             // Two heroes again: one shows that learning lasts, the other that forgetting undoes
             // it.
             EXPECT_TRUE(g.Hero(kAlex).HasSkill(1));
             EXPECT_FALSE(g.Hero(kBrin).HasSkill(1));
           }},
      {.Name = "class", .Script = "ChangeClass 1 1 1 1 0 0 0",
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Hero(kAlex).GetClassId(), 1); }},
      {.Name = "a battle command added, then removed",
       .Script = "ChangeBattleCommands 1 1 1 1\nChangeBattleCommands 1 2 1 1\nChangeBattleCommands 1 2 1 0",
       .Check =
           [](TCommandGame& g) {
             // Searches the whole list, since the position a command is put at is not part of the
             // rule. Note the operand order: here a last operand of 1 adds and 0 removes, while
             // ChangeSkills and ChangeCondition add with 0 in p2.
             const auto holds = [](const TLcfgPlayerItem& h) {
               return std::find(h.BattleCommands.begin(), h.BattleCommands.end(), 1) != h.BattleCommands.end();
             };
             EXPECT_TRUE(holds(g.Hero(kAlex)));
             EXPECT_FALSE(holds(g.Hero(kBrin)));
           }},
  });
}

// A hero id that does not exist is an error for these commands, whether given directly (9), read
// from variable 7, which has not been set, or passed as 0. SetCommandRepeat differs: it ignores
// such ids.
TEST(ScripterHeroTest, MissingTargetHeroesRaise) {
  for (const char* script : {"ChangeHp 1 9 0 0 5", "ChangeHp 2 7 0 0 5", "SetHeroName 0 \"X\""}) {
    TEventCommandGame game;
    // Any non-empty error will do; its wording is not fixed here.
    EXPECT_FALSE(game.ErrorOf({.Name = script, .Script = script}).empty()) << script;
  }
}

// These commands take the hero or vehicle id straight in p0, without the target kind used by the
// party-wide commands.
TEST(ScripterHeroTest, SingleHeroes) {
  RunSceneRows({
      {.Name = "command repeat",
       .Script = "SetCommandRepeat 2 4 3",
       .Check =
           [](TCommandGame& g) {
             // The command id and the count have different values, so swapped operands would show.
             EXPECT_EQ(g.Hero(kBrin).RepeatCommand, 4);
             EXPECT_EQ(g.Hero(kBrin).RepeatCount, 3);
           }},
      {.Name = "command repeat outside the heroes does nothing",
       .Script = "SetCommandRepeat 6 4 3\nSetCommandRepeat 0 4 3\nSetCommandRepeat -2 4 3",
       .Expected = {.Running = false},
       .Check =
           [](TCommandGame& g) {
             // The ids 6, 0 and -2 lie on both sides of the valid range 1-5. The script must also
             // run to its end, as the row expects it to be no longer running.
             for (int32_t id = kAlex; id <= kEden; ++id) EXPECT_EQ(g.Hero(id).RepeatCommand, 0);
           }},
      {.Name = "name and title",
       .Script = "SetHeroName 2 \"Bree\"\nSetHeroTitle 2 \"Scout\"",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Hero(kBrin).GetName(), "Bree");
             EXPECT_EQ(g.Hero(kBrin).Title, "Scout");
           }},
      {.Name = "the leader's sprite shows on the party walker",
       .Script = "SetHeroSprite 1 \"Walkers\" 6 1",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Hero(kAlex).GetCharSetName(), "Walkers");
             EXPECT_EQ(g.Hero(kAlex).CharSetIndex, 6);
             // The script's flag 1 is stored as transparency 3.
             EXPECT_EQ(g.Hero(kAlex).CharSetTransparency, 3);
             // Alex leads the party, so the change has to reach the figure on the map too, not
             // just the hero's own data.
             EXPECT_EQ(g.Game.Driver.Party().SpriteIndex, 6);
           }},
      {.Name = "a face reloaded for the member",
       .Script = "SetHeroFace 2 \"Faces\" 1",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Hero(kBrin).FaceName, "Faces");
             EXPECT_EQ(g.Hero(kBrin).FaceIndex, 1);
             // Face sheets go by position in the party, counted from 0: Brin is hero 2 but has
             // sheet 1.
             const TLumenSheet& face = *g.Party().GetFaceSheet(1);
             EXPECT_EQ(face.Pixels()[0], test::kFaceInk);
             // The leader's sheet must not have taken the new picture, which would happen if the
             // position were mixed up.
             EXPECT_NE(g.Party().GetFaceSheet(0)->Pixels()[0], test::kFaceInk);
           }},
      {.Name = "the ship's sprite",
       .Script = "SetVehicleSprite 1 \"Walkers\" 2\nSetVehicleSprite 3 \"Other\" 1",
       .Check =
           [](TCommandGame& g) {
             // Vehicle 1 is the ship. Number 3 names no vehicle, so the second command must not
             // overwrite it with "Other".
             const TLcfgShip& ship = *g.Save().LcfgShip;
             EXPECT_EQ(ship.EventSpriteName, "Walkers");
             EXPECT_EQ(ship.SpriteName, "Walkers");
             EXPECT_EQ(ship.SpriteIndex, 2);
           }},
  });
}

// The sound library's calls are recorded through a hook that stays set for all the rows, so rows
// that compare the log clear it in their Setup.
TEST(ScripterHeroTest, SystemSettings) {
  std::vector<std::string> calls;
  // The hook writes into a local vector by reference, so it must be taken off before this test
  // returns.
  CantorSetCallLog([&calls](const std::string& call) { calls.push_back(call); });
  RunSceneRows({
      {.Name = "system music slots",
       .Script = "SetSystemMusic 0 \"Fight\" 0 90 100 50\nSetSystemMusic 6 \"Fall\" 100 80 100 50\n"
                 "SetSystemMusic 7 \"None\" 0 100 100 50\nSetSystemMusic -1 \"None\" 0 100 100 50",
       .Check =
           [](TCommandGame& g) {
             // Slot 0 is the battle music and slot 6 the game-over music, the last one. After the
             // name come the fade-in, then the volume.
             EXPECT_EQ(g.System().GetBattleMusic().Name, "Fight");
             EXPECT_EQ(g.System().GetBattleMusic().Volume, 90);
             EXPECT_EQ(g.System().GetGameOverMusic().Name, "Fall");
             EXPECT_EQ(g.System().GetGameOverMusic().FadeIn, 100);
             // Slots 7 and -1 are out of range. These are the slots the script does not name,
             // checked in case a bad number lands on one of them.
             for (const TLcfMusic* music : {&g.System().GetVictoryMusic(), &g.System().GetInnMusic(),
                                            &g.System().GetBoatMusic(), &g.System().GetShipMusic(),
                                            &g.System().GetAirshipMusic()}) {
               EXPECT_NE(music->Name, "None");
             }
           }},
      {.Name = "system sounds",
       .Script = "SetSystemSound 4 \"Clash\" 90 100 50\nSetSystemSound 11 \"Gulp\" 90 100 50\n"
                 "SetSystemSound 12 \"None\" 90 100 50",
       .Setup = [&calls](TCommandGame&) { calls.clear(); },
       .Check =
           [&calls](TCommandGame& g) {
             // Slots 4 and 11 are set but not reserved; slot 12 is out of range and ignored.
             EXPECT_EQ(g.System().GetBattleStartSound().Name, "Clash");
             EXPECT_EQ(g.System().GetItemUseSound().Name, "Gulp");
             EXPECT_TRUE(calls.empty()) << "only the four system sounds are reserved";
           }},
      {.Name = "a cursor sound reserved in place of the old",
       .Script = "SetSystemSound 0 \"Click\" 90 100 50",
       .Setup = [&calls](TCommandGame&) { calls.clear(); },
       .Check =
           [&calls](TCommandGame& g) {
             EXPECT_EQ(g.System().GetCursorSound().Name, "Click");
             // The order is part of the check: the old sound, here "(OFF)", is given up before the
             // new one is reserved.
             EXPECT_EQ(calls, (Calls{"CantorCancelSound((OFF))", "CantorReserveSound(Click)"}));
           }},
      {.Name = "the buzzer reserved in place of the old",
       .Script = "SetSystemSound 3 \"Buzz\" 90 100 50",
       .Setup = [&calls](TCommandGame&) { calls.clear(); },
       .Check = [&calls](TCommandGame&) {
         // Slot 3 is the last of the reserved sounds, slot 0 in the row before the first, so both
         // ends of the range are covered.
         EXPECT_EQ(calls, (Calls{"CantorCancelSound((OFF))", "CantorReserveSound(Buzz)"}));
       }},
      {.Name = "transitions; one equal to the database's is kept as the database's",
       .Script = "SetScreenTransition 0 4\nSetScreenTransition 5 16\nSetScreenTransition 1 4\n"
                 "SetScreenTransition 3 7\nSetScreenTransition 6 4\nSetScreenTransition 2 21\n"
                 "SetScreenTransition 4 -1",
       .Setup =
           [](TCommandGame& g) {
             // Makes the script's "1 4" equal to the database value.
             g.Game.Driver.Fake.DataBase.LcfSystem.TeleportShowTransition = 4;
           },
       .Check =
           [](TCommandGame& g) {
             const TLcfgSystem& s = g.System();
             EXPECT_EQ(s.TeleportEraseTransition, 4);
             EXPECT_EQ(s.BattleEndShowTransition, 16);
             // The field holds the marker instead of 4, and the getter on the next line turns the
             // marker back into the database's 4. Code that needs the real transition must go
             // through the getter.
             EXPECT_EQ(s.TeleportShowTransition, kTransitionFromDataBase);
             EXPECT_EQ(s.GetTeleportShowTransition(), 4);
             EXPECT_EQ(s.BattleStartShowTransition, 7);
             // The values 21 and -1 were refused, so slots 2 and 4 still follow the database; slot
             // 6 does not exist.
             EXPECT_EQ(s.BattleStartEraseTransition, kTransitionFromDataBase);
             EXPECT_EQ(s.BattleEndEraseTransition, kTransitionFromDataBase);
           }},
      {.Name = "system graphic",
       .Script = "SetSystemGraphic \"Skin\" 1 1",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.System().GetSystemGraphicName(), "Skin");
             EXPECT_EQ(g.System().GetWindowBackMode(), 1);
             EXPECT_EQ(g.System().GetFontKind(), 1);
           }},
  });
  // Takes the hook off while the vector it refers to still exists. Left in place, the next sound
  // call of another test would write to a dead local.
  CantorSetCallLog(nullptr);
}

}  // namespace
}  // namespace kestrel
