// The switch, variable, timer, gold, item and party commands, each group as a table of scripts run
// in the foreground interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "gamestate/GameMath.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Scripter.h"
#include "tests/gamestate/CommandTableFixture.h"

namespace kestrel {
namespace {

using test::kAlex;
using test::kBrin;
using test::kCora;
using test::kDane;
using test::kEden;
using test::kHelmet;
using test::kPotion;
using test::kSword;
using test::RunRows;
using test::TCommandGame;
using test::TScriptRow;

// ---- switches

TEST(ScripterVariablesTest, Switches) {
  struct TSwitchRow {
    // The numbers are how the target is chosen, two ids and the operation. A first number of 0
    // takes the first id alone, 1 takes the range between both ids, and 2 takes the switch whose
    // id is held in the variable named by the first id. The operation 0 turns on, 1 turns off, 2
    // toggles, and 5 stands for a value that leaves the switches alone.
    const char* Params;
    std::array<int32_t, 5> After;  // switches 1-5; 2 and 3 are on before, variable 7 holds 3
  };
  // For example, "1 1 4 2" toggles switches 1 to 4, so 0 1 1 0 becomes 1 0 0 1 and switch 5 is
  // untouched. "2 7 0 1" reads 3 from variable 7 and turns switch 3 off, where taking 7 as the
  // switch id would have left switch 3 on.
  const std::vector<TSwitchRow> cases = {
      {"0 2 0 0", {0, 1, 1, 0, 0}}, {"0 3 0 1", {0, 1, 0, 0, 0}}, {"0 2 0 2", {0, 0, 1, 0, 0}},
      {"0 4 0 2", {0, 1, 1, 1, 0}}, {"0 2 0 5", {0, 1, 1, 0, 0}},
      {"1 1 4 0", {1, 1, 1, 1, 0}}, {"1 1 4 1", {0, 0, 0, 0, 0}}, {"1 1 4 2", {1, 0, 0, 1, 0}},
      {"1 1 4 5", {0, 1, 1, 0, 0}},
      {"2 7 0 0", {0, 1, 1, 0, 0}}, {"2 7 0 1", {0, 1, 0, 0, 0}}, {"2 7 0 2", {0, 1, 0, 0, 0}},
      {"2 7 0 5", {0, 1, 1, 0, 0}},
      // A range that ends before it starts changes nothing; one of 2^31 ids stops at the ids kept.
      {"1 5 3 0", {0, 1, 1, 0, 0}}, {"1 -5 2147483647 0", {1, 1, 1, 1, 1}},
  };
  std::vector<TScriptRow> rows;
  for (const TSwitchRow& c : cases) {
    // Event 2 must end on page 2 in every row, even for operation 5 or an empty range, so the page
    // refresh may not depend on a switch having changed. The same StalePageSwitch setup ends on
    // page 1 after ChangeGold, which shows that the setup alone does not turn the page.
    test::TScriptState expected{.EventTwoPage = 2};
    // Ids start at 1 and the array at 0, so switch 1 is compared with After[0].
    for (int32_t id = 1; id <= 5; ++id) expected.Switches[id] = c.After[static_cast<size_t>(id - 1)];
    rows.push_back({.Name = c.Params,
                    .Script = std::string("ControlSwitches ") + c.Params,
                    .Setup =
                        [](TCommandGame& g) {
                          g.System().SetSwitch(2, 1);
                          g.System().SetSwitch(3, 1);
                          g.System().SetVariable(7, 3);
                          g.StalePageSwitch();
                        },
                    .Expected = expected});
  }
  RunRows(rows);
}

// Variables 21 and 22 tell which page's script ran: the first page would add 1 to variable 21
// after its switch command, and the second page adds 1 to variable 22. The old script must neither
// go on within the frame nor resume later, and the new page has to wait for the next frame.
TEST(ScripterVariablesTest, AParallelScriptThatChangesItsOwnPageFinishesTheCommandAndRunsTheNewPageNextFrame) {
  TCommandGame game;
  TLcfEventPageItem& first = game.Game.Page(2);
  first.Trigger = 4;
  test::SetScript(first, "ControlSwitches 0 9 0 0\nControlVariables 0 21 21 1 0 1");
  TLcfEventPageItem& second = game.Game.Page(2, 2);
  second.Trigger = 4;
  test::SetScript(second, "ControlVariables 0 22 22 1 0 1");
  game.Begin();
  game.Game.Driver.RunFrame();
  // The switch and the page id already have their new values after one frame, so the command
  // itself was finished before its script was dropped.
  EXPECT_EQ(game.System().GetSwitch(9), 1);
  EXPECT_EQ(game.Event(2).GetPageId(), 2);
  EXPECT_EQ(game.System().GetVariable(21), 0) << "the old page's script ends with the command";
  EXPECT_EQ(game.System().GetVariable(22), 0);
  game.Game.Driver.RunFrame();
  // Checked again after the second frame, because the old script could have been kept and resumed
  // there.
  EXPECT_EQ(game.System().GetVariable(21), 0);
  EXPECT_EQ(game.System().GetVariable(22), 1);
}

// ---- variables

// Variable 1 := its value (7 unless set) op operand.
TScriptRow VariableRow(std::string name, std::string params, int32_t after, int32_t before = 7,
                       std::function<void(TCommandGame&)> setup = {}) {
  // The params begin after the target "0 1 1", which is variable 1 alone: first the operation,
  // then the kind of operand, then the operand's own numbers. "1 0 5" adds the constant 5, so 7
  // becomes 12.
  return {.Name = std::move(name),
          .Script = "ControlVariables 0 1 1 " + params,
          .Setup =
              [before, setup = std::move(setup)](TCommandGame& g) {
                // The starting value is written before the row's own setup, so a setup that also
                // writes variable 1 wins. The default of 7 is not 0, which lets a row that expects
                // 0 tell a stored 0 from a command that did nothing.
                g.System().SetVariable(1, before);
                if (setup) setup(g);
              },
          .Expected = {.Variables = {{1, after}}}};
}

TEST(ScripterVariablesTest, OperationsAndTargets) {
  // Division rounds toward zero, so -7 / 2 is -3 and not -4, and the remainder is -7 - (-3 * 2) =
  // -1. A divisor of 0 counts as 1, giving 7 / 1 = 7 and a remainder of 0. Results are held to
  // -9999999..9999999, and the product 9999999 * 9999999, about 10^14, must be formed in more than
  // 32 bits before it is held. The row with 2^31 ids also expects the script to have ended, so the
  // loop has to be cut to the ids kept.
  RunRows({
      VariableRow("set", "0 0 5", 5),
      VariableRow("add", "1 0 5", 12),
      VariableRow("subtract", "2 0 10", -3),
      VariableRow("multiply", "3 0 -3", -21),
      VariableRow("divide truncates toward zero", "4 0 2", -3, -7),
      VariableRow("the remainder takes the dividend's sign", "5 0 2", -1, -7),
      VariableRow("divide by 0 divides by 1", "4 0 0", 7),
      VariableRow("remainder by 0 is the remainder by 1", "5 0 0", 0),
      VariableRow("9999999 x 2 stays at the bound", "3 0 2", 9999999, 9999999),
      VariableRow("-9999999 - 1 stays at the bound", "2 0 1", -9999999, -9999999),
      VariableRow("products beyond 32 bits", "3 0 9999999", 9999999, 9999999),
      VariableRow("another operation keeps the value, held to the bound", "7 0 5", 9999999, 12345678),
      {.Name = "a range",
       .Script = "ControlVariables 1 1 3 0 0 5",
       .Expected = {.Variables = {{1, 5}, {2, 5}, {3, 5}, {4, 0}}}},
      {.Name = "a range 5..3 changes nothing",
       .Script = "ControlVariables 1 5 3 0 0 5",
       .Expected = {.Variables = {{3, 0}, {4, 0}, {5, 0}}}},
      {.Name = "a range of 2^31 ids stops at the ids kept",
       .Script = "ControlVariables 1 -3 2147483647 1 0 1",
       .Expected = {.Variables = {{1, 1}, {2, 1}}, .Running = false}},
      {.Name = "the variable whose id is in variable 7",
       .Script = "ControlVariables 2 7 0 0 0 5",
       .Setup = [](TCommandGame& g) { g.System().SetVariable(7, 2); },
       .Expected = {.Variables = {{2, 5}, {7, 2}}}},
      {.Name = "the pages are refreshed",
       .Script = "ControlVariables 0 1 1 0 0 5",
       .Setup = [](TCommandGame& g) { g.StalePageSwitch(); },
       .Expected = {.EventTwoPage = 2}},
  });
}

TEST(ScripterVariablesTest, Operands) {
  // Slots 0 and 3 are filled and the others left empty, so hero values 10 to 14, which read the
  // five slots in order, give the sword, 0, 0, the helmet and 0. A read that is off by one slot
  // would show.
  const auto heroSetup = [](TCommandGame& g) {
    TLcfgPlayerItem& alex = g.Hero(kAlex);
    alex.Exp = 77;
    alex.Hp = 15;
    alex.Sp = 9;
    alex.SetEquipmentSlot(0, kSword);
    alex.SetEquipmentSlot(3, kHelmet);
  };
  // SetTimer counts timers from 0 while the rows speak of timers 1 and 2: index 0 is read back as
  // system value 1 (10) and index 1 as system value 9 (4).
  const auto systemSetup = [](TCommandGame& g) {
    TLcfgPartyInfo& party = g.Party();
    party.Gold = 500;
    party.SetTimer(0, 10);
    party.SetTimer(1, 4);
    party.BattleCount = 11;
    party.VictoryCount = 12;
    party.DefeatCount = 13;
    party.EscapeCount = 14;
    g.System().SaveCount = 4;
  };
  // Two enemies are added and only the second gets these stats. The scripts ask for enemy 1, so
  // the operand must count enemies from 0. The stats all differ, so a mix-up between two of them
  // changes the result.
  const auto enemySetup = [](TCommandGame& g) {
    g.AddEnemy();
    test::TestBattler& enemy = g.AddEnemy();
    enemy.MaxHp = 100;
    enemy.MaxSp = 50;
    enemy.Hp = 60;
    enemy.Sp = 20;
    enemy.BaseAttack = 70;
    enemy.BaseDefense = 80;
    enemy.BaseSpirit = 90;
    enemy.BaseAgility = 95;
  };
  // The operand kinds are 1 for a variable, 2 for a variable named by a variable (8 holds 9, and 9
  // holds 42) and 4 for items. In the item rows the last number picks the count: 0 for those held,
  // 1 for those worn. Dane wears a sword too but is not in the party, so the count of swords is 2
  // and not 3. A selector or kind outside the known ones yields 0, not an error.
  std::vector<TScriptRow> rows = {
      VariableRow("a variable", "0 1 8", 9, 7, [](TCommandGame& g) { g.System().SetVariable(8, 9); }),
      VariableRow("the variable named by a variable", "0 2 8", 42, 7,
                  [](TCommandGame& g) {
                    g.System().SetVariable(8, 9);
                    g.System().SetVariable(9, 42);
                  }),
      VariableRow("items held", "0 4 3 0", 5, 7, [](TCommandGame& g) { g.Party().AddItem(kPotion, 5); }),
      VariableRow("items equipped by the members", "0 4 1 1", 2, 7,
                  [](TCommandGame& g) {
                    g.Hero(kAlex).SetEquipmentSlot(0, kSword);
                    g.Hero(kBrin).SetEquipmentSlot(0, kSword);
                    g.Hero(kDane).SetEquipmentSlot(0, kSword);
                  }),
      VariableRow("another item count", "0 4 1 2", 0),
      VariableRow("another kind", "0 9 1 1", 0),
  };
  // Alex: level 3; curves give max HP 21, max SP 31, attack 41, defense 51, spirit 61, agility 71.
  const std::vector<int32_t> hero = {3, 77, 15, 9, 21, 31, 41, 51, 61, 71, kSword, 0, 0, kHelmet, 0, 0};
  for (size_t which = 0; which < hero.size(); ++which) {
    rows.push_back(VariableRow("hero value " + std::to_string(which), "0 5 1 " + std::to_string(which),
                               hero[which], 7, heroSetup));
  }
  // The party on (10, 10) of map 1 facing left; event 1 (this event) on (0, 0); event 2 on (2, 0)
  // facing right; the ship facing left.
  const std::vector<std::pair<std::string, int32_t>> characters = {
      {"10001 0", 1}, {"10001 1", 10}, {"10001 2", 10}, {"10001 3", 4}, {"10001 6", 0},
      {"10005 1", 0}, {"2 1", 2}, {"2 3", 6}, {"10003 3", 4},
  };
  for (const auto& [params, value] : characters) {
    rows.push_back(VariableRow("character " + params, "0 6 " + params, value, 7,
                               [](TCommandGame& g) { g.Event(2).Facing = drRight; }));
  }
  // Screen positions are compared with what the party itself reports, so no pixel numbers are
  // fixed here. The check against 0 keeps the row from passing when both sides are simply 0.
  for (const char* which : {"4", "5"}) {
    rows.push_back({.Name = std::string("party screen position ") + which,
                    .Script = std::string("ControlVariables 0 1 1 0 6 10001 ") + which,
                    .Check =
                        [which = std::string(which)](TCommandGame& g) {
                          const TLcfgParty& party = *g.Save().LcfgParty;
                          EXPECT_EQ(g.System().GetVariable(1), which == "4" ? party.GetScreenX() : party.GetScreenY());
                          EXPECT_NE(g.System().GetVariable(1), 0);
                        }});
  }
  // Gold, timer 1, party size, saves, battles, victories, defeats, escapes, the MIDI tick (no music),
  // timer 2, another value.
  const std::vector<int32_t> system = {500, 10, 3, 4, 11, 12, 13, 14, 0, 4, 0};
  for (size_t which = 0; which < system.size(); ++which) {
    rows.push_back(VariableRow("system value " + std::to_string(which), "0 7 " + std::to_string(which),
                               system[which], 7, systemSetup));
  }
  const std::vector<int32_t> enemy = {60, 20, 100, 50, 70, 80, 90, 95, 0};
  for (size_t which = 0; which < enemy.size(); ++which) {
    rows.push_back(VariableRow("enemy value " + std::to_string(which), "0 8 1 " + std::to_string(which),
                               enemy[which], 7, enemySetup));
  }
  RunRows(rows);
}

// The operand is worked out inside the loop over the targets, so three variables take three draws.
// Bounds given as 10 and 1 are put in order first: the range 1..10 has 10 values, and the draws 0,
// 9 and 4 become 1, 10 and 5.
TEST(ScripterVariablesTest, ARandomOperandIsDrawnAfreshForEveryTarget) {
  RunRows({
      {.Name = "10 to 1 asks for 10 values three times",
       .Script = "ControlVariables 1 1 3 0 3 10 1",
       .Setup =
           [](TCommandGame& g) {
             // Cleared so that the check at the end compares only the draws made by the command.
             g.Game.Driver.Fake.Random.Asked.clear();
             g.Game.Driver.Fake.Random.Expect(10, 0);
             g.Game.Driver.Fake.Random.Expect(10, 9);
             g.Game.Driver.Fake.Random.Expect(10, 4);
           },
       .Expected = {.Variables = {{1, 1}, {2, 10}, {3, 5}}},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Game.Driver.Fake.Random.Asked, (std::vector<int32_t>{10, 10, 10})); }},
      {.Name = "the widest range the generator takes is one draw",
       .Script = "ControlVariables 0 1 1 0 3 2147483646 0",
       .Setup = [](TCommandGame& g) { g.Game.Driver.Fake.Random.Expect(2147483647, 5); },
       .Expected = {.Variables = {{1, 5}}}},
      // Wider ranges take two 24-bit draws as the high and low half of a fraction of the range.
      {.Name = "the whole 32-bit range from its bottom",
       .Script = "ControlVariables 0 1 1 0 3 -2147483648 2147483647",
       .Setup =
           [](TCommandGame& g) {
             // The draws 0 and 5 make the fraction 5 / 2^48. Times 2^32 values this is far below 1
             // and rounds down to 0, so the result is the bottom, -2147483648, which is then held
             // to -9999999.
             g.Game.Driver.Fake.Random.Expect(1 << 24, 0);
             g.Game.Driver.Fake.Random.Expect(1 << 24, 5);
           },
       .Expected = {.Variables = {{1, -9999999}}}},
      {.Name = "the whole 32-bit range from its top",
       .Script = "ControlVariables 0 1 1 0 3 2147483647 -2147483648",
       .Setup =
           [](TCommandGame& g) {
             // Both halves at their largest give a fraction just under 1, which rounds down to
             // 4294967295 steps above the bottom. That is 2147483647 and not one past it, and it
             // is then held to 9999999.
             g.Game.Driver.Fake.Random.Expect(1 << 24, (1 << 24) - 1);
             g.Game.Driver.Fake.Random.Expect(1 << 24, (1 << 24) - 1);
           },
       .Expected = {.Variables = {{1, 9999999}}}},
      {.Name = "the whole 32-bit range from its middle",
       .Script = "ControlVariables 0 1 1 0 3 -2147483648 2147483647",
       .Setup =
           [](TCommandGame& g) {
             // The first draw has to be the high half: 2^23 of 2^24 is one half of the range,
             // 2147483648 steps, which lands on 0. The 3 in the low half adds only 3 / 65536 of a
             // step. With the halves swapped the result would lie near the bottom and be held to
             // -9999999.
             g.Game.Driver.Fake.Random.Expect(1 << 24, 1 << 23);
             g.Game.Driver.Fake.Random.Expect(1 << 24, 3);
           },
       .Expected = {.Variables = {{1, 0}}}},
  });
}

TEST(ScripterVariablesTest, WideRandomRangesAreDrawnEvenly) {
  SeededRandom random(99);
  const int64_t low = -2000000000;
  // The values run from -2000000000 to 2000000000 with both ends included, hence the odd 1. The
  // range lies evenly around 0, so about half the draws should be negative.
  const int64_t span = 4000000001;
  int below = 0;
  // Both start outside the possible offsets 0 to span - 1, so the first draw replaces them.
  int64_t least = span;
  int64_t most = -1;
  for (int i = 0; i < 10000; ++i) {
    const int64_t value = low + RandomWide(random, span);
    below += value < 0;
    least = std::min(least, value - low);
    most = std::max(most, value - low);
  }
  // The count of negatives has a standard deviation of about 50 over 10000 draws, so 200 allows
  // four of them. The seed is fixed, so the outcome repeats from run to run.
  EXPECT_NEAR(below, 5000, 200);
  // Both ends have to be reached as well, since draws bunched around the middle would still pass
  // the count above. For even draws, missing the lowest thousandth 10000 times has a chance of
  // about e^-10.
  EXPECT_LT(least, span / 1000);
  EXPECT_GT(most, span - span / 1000);
  int negative = 0;
  // The addition binds first, then the comparison, so each round adds 1 when the shifted value is
  // negative. The span of 2^32 is written as an int64_t because it does not fit 32 bits.
  for (int i = 0; i < 1000; ++i) negative += INT32_MIN + RandomWide(random, int64_t{1} << 32) < 0;
  EXPECT_NEAR(negative, 500, 70);
  // Narrow ranges are the generator's own draws.
  SeededRandom a(7);
  SeededRandom b(7);
  // Both generators share a seed and must stay in step, so an extra draw taken for one range would
  // shift the comparisons after it.
  for (int32_t n : {1, 10, 65536, 2147483647}) EXPECT_EQ(RandomWide(a, n), b.Random(n));
}

// ---- timers, gold, items and the party

TEST(ScripterVariablesTest, TimersGoldAndItems) {
  // Variable 5 serves as an amount of 12, and variable 6 holds 3, the potion's item id. The row
  // that takes both from variables therefore adds 12 potions to the 2 held, making 14.
  const auto stale = [](TCommandGame& g) {
    g.StalePageSwitch();
    g.Party().Gold = 500;
    g.Party().AddItem(kPotion, 2);
    g.System().SetVariable(5, 12);
    g.System().SetVariable(6, 3);
  };
  // A timer is kept in frames, 60 to a second plus 59, so 30 seconds are stored as 1859 frames,
  // which still divide down to 30. The last number of ControlTimer picks timer 1 or 2 as 0 or 1.
  // Stopping timer 1 also hides it, though it was started visible. Timers and items refresh the
  // event pages while gold does not. Gold is held to 0..999999, and removing more items than are
  // held stops at 0.
  RunRows({
      {.Name = "timer 1 set in seconds",
       .Script = "ControlTimer 0 0 30 0 0 0",
       .Setup = stale,
       .Expected = {.EventTwoPage = 2},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Party().Timer1Frames, 30 * 60 + 59); }},
      {.Name = "timer 2 set from a variable",
       .Script = "ControlTimer 0 1 5 0 0 1",
       .Setup = stale,
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Party().Timer2Frames, 12 * 60 + 59);
             EXPECT_EQ(g.Party().Timer1Frames, 0);
           }},
      {.Name = "timers started with their options, then one stopped",
       .Script = "ControlTimer 1 0 0 1 0 0\nControlTimer 1 0 0 0 1 1\nControlTimer 2 0 0 0 0 0",
       .Check =
           [](TCommandGame& g) {
             const TLcfgPartyInfo& p = g.Party();
             EXPECT_EQ(p.Timer1Running, 0);
             EXPECT_EQ(p.Timer1Visible, 0);
             EXPECT_EQ(p.Timer2Running, 1);
             EXPECT_EQ(p.Timer2Visible, 0);
             EXPECT_EQ(p.Timer2InBattle, 1);
           }},
      {.Name = "timer 1 started visible",
       .Script = "ControlTimer 1 0 0 1 0 0",
       .Check =
           [](TCommandGame& g) {
             EXPECT_EQ(g.Party().Timer1Running, 1);
             EXPECT_EQ(g.Party().Timer1Visible, 1);
             EXPECT_EQ(g.Party().Timer1InBattle, 0);
           }},
      {.Name = "gold added leaves the pages as they were",
       .Script = "ChangeGold 0 0 100",
       .Setup = stale,
       .Expected = {.Gold = 600, .EventTwoPage = 1}},
      {.Name = "gold from a variable", .Script = "ChangeGold 0 1 5", .Setup = stale, .Expected = {.Gold = 512}},
      {.Name = "gold removed", .Script = "ChangeGold 1 0 200", .Setup = stale, .Expected = {.Gold = 300}},
      {.Name = "gold removed past 0", .Script = "ChangeGold 1 0 900", .Setup = stale, .Expected = {.Gold = 0}},
      {.Name = "gold added past the most", .Script = "ChangeGold 0 0 999999", .Setup = stale,
       .Expected = {.Gold = 999999}},
      {.Name = "another change of gold", .Script = "ChangeGold 2 0 100", .Setup = stale, .Expected = {.Gold = 500}},
      {.Name = "items added refresh the pages",
       .Script = "ChangeItems 0 0 3 0 5",
       .Setup = stale,
       .Expected = {.Items = {{kPotion, 7}}, .EventTwoPage = 2}},
      {.Name = "item and count from variables",
       .Script = "ChangeItems 0 1 6 1 5",
       .Setup = stale,
       .Expected = {.Items = {{kPotion, 14}}}},
      {.Name = "items removed", .Script = "ChangeItems 1 0 3 0 1", .Setup = stale,
       .Expected = {.Items = {{kPotion, 1}}}},
      {.Name = "more items removed than held", .Script = "ChangeItems 1 0 3 0 5", .Setup = stale,
       .Expected = {.Items = {{kPotion, 0}}}},
  });
}

TEST(ScripterVariablesTest, PartyMembers) {
  const auto dane = [](TCommandGame& g) { g.Party().AddMember(kDane); };
  // The numbers are join or leave (0 or 1), whether the id comes from a variable, and the id. The
  // party starts as Alex, Brin and Cora and has room for four, so Eden is turned away once Dane is
  // in. When Alex leaves, Brin moves up to be the leader and the party's sprite must follow.
  RunRows({
      {.Name = "a hero joins, the pages are refreshed and the field checks for a game over",
       .Script = "ChangeParty 0 0 4",
       .Setup = [](TCommandGame& g) { g.StalePageSwitch(); },
       .Expected = {.Members = {{kAlex, kBrin, kCora, kDane}}, .FieldCalls = {{"CheckGameOver"}}, .EventTwoPage = 2}},
      {.Name = "a fifth member changes nothing",
       .Script = "ChangeParty 0 0 5",
       .Setup = dane,
       .Expected = {.Members = {{kAlex, kBrin, kCora, kDane}}}},
      {.Name = "the leader leaves and the party walks as the next",
       .Script = "ChangeParty 1 0 1",
       .Expected = {.Members = {{kBrin, kCora}}, .FieldCalls = {{"CheckGameOver"}}},
       .Check = [](TCommandGame& g) { EXPECT_EQ(g.Save().LcfgParty->SpriteIndex, kBrin); }},
      {.Name = "the hero from a variable",
       .Script = "ChangeParty 0 1 5",
       .Setup = [](TCommandGame& g) { g.System().SetVariable(5, kEden); },
       .Expected = {.Members = {{kAlex, kBrin, kCora, kEden}}}},
      {.Name = "a hero the database lacks does not join",
       .Script = "ChangeParty 0 0 99\nChangeParty 0 0 0",
       .Expected = {.Members = {{kAlex, kBrin, kCora}}}},
      {.Name = "another change of the party", .Script = "ChangeParty 2 0 1",
       .Expected = {.Members = {{kAlex, kBrin, kCora}}}},
  });
}

TEST(ScripterVariablesTest, ThePartyChangedInBattle) {
  struct TBattleRow {
    const char* Name;
    const char* Script;
    int32_t Layout;
    bool WithDane;
    // Entries are positions in the party, not hero ids, and -1 marks an empty place. When a member
    // leaves, the entry for that position is dropped, higher positions go down by one and the rest
    // close up. With index 1 leaving, {2, 0, 3, 1} becomes {1, 0, 2, -1}.
    std::array<int32_t, 4> OrderBefore;
    std::array<int32_t, 4> OrderAfter;
    std::vector<std::string> Calls;
  };
  const std::vector<std::string> layoutZero = {"HideStatusWindow", "SetupStatusLayout", "SetPhase 2",
                                               "SetStatusCursorVisible 0", "HideCommandWindow"};
  const std::vector<std::string> layoutOne = {"HideStatusWindow", "SetupStatusLayout", "SetStatusCursorIndex 0"};
  // When Cora, at index 2, leaves without being in the order, nothing is dropped, but 3 must still
  // become 2 or it would point past the end of the party. Layout 2 expects the same calls as
  // layout 1.
  const std::vector<TBattleRow> rows = {
      {"the member at index 1 leaves, layout 0", "ChangeParty 1 0 2", 0, true, {2, 0, 3, 1}, {1, 0, 2, -1},
       layoutZero},
      {"the member at index 1 leaves, layout 1", "ChangeParty 1 0 2", 1, true, {2, 0, 3, 1}, {1, 0, 2, -1},
       layoutOne},
      {"the leader leaves, an entry already empty", "ChangeParty 1 0 1", 2, true, {0, 3, -1, -1},
       {2, -1, -1, -1}, layoutOne},
      {"a hero who was not waiting leaves", "ChangeParty 1 0 3", 0, true, {3, 1, -1, -1}, {2, 1, -1, -1},
       layoutZero},
      {"a hero joins: the order stays", "ChangeParty 0 0 4", 0, false, {2, 0, -1, -1}, {2, 0, -1, -1},
       layoutZero},
  };
  for (const TBattleRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TCommandGame game;
    game.Run({.Name = row.Name,
              .Script = row.Script,
              .Setup =
                  [&row](TCommandGame& g) {
                    // Dane is added directly to the party here, not by the command, so the
                    // Prepared check below can tell a hero placed by the command from one who was
                    // already there.
                    if (row.WithDane) g.Party().AddMember(kDane);
                    g.System().SceneState = ssBattle;
                    g.Game.Driver.Fake.DataBase.LcfBattle.Field7 = row.Layout;
                    g.Battle.Order = row.OrderBefore;
                  },
              .Frames = 2,
              .Expected = {.FieldCalls = std::vector<std::string>{}}});
    // The expected field calls above are an explicit empty list: in battle the command must not
    // ask the field for the game over check that it asks for on the map.
    EXPECT_EQ(game.Battle.Order, row.OrderAfter);
    EXPECT_EQ(game.Battle.Calls, row.Calls);
    // A hero who joins in battle is placed with the others.
    EXPECT_EQ(game.Hero(kDane).Prepared, !row.WithDane);
  }
}

TEST(ScripterVariablesTest, MissingHeroesAndEnemiesRaiseTheirMessages) {
  // Hero 9 is not in the database, and no enemy has been added, so even enemy 0 is missing. Both
  // stop with an error message, unlike an unknown value number of an existing hero or enemy, which
  // reads as 0.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"ControlVariables 0 1 1 0 5 9 0", "Event script referenced a hero that does not exist."},
      {"ControlVariables 0 1 1 0 8 0 0", "Event script referenced a monster that does not exist."},
  };
  for (const auto& [script, message] : rows) {
    TCommandGame game;
    EXPECT_EQ(game.ErrorOf({.Name = script, .Script = script}), message) << script;
  }
}

}  // namespace
}  // namespace kestrel
