// The commands that act on a running battle, as tables of battle pages run in the battle interpreter
// over a troop of a slime (index 0, 100 HP), a golem (index 1, 5000 HP) and a hidden slime (index 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "tests/gamestate/SceneCommandFixture.h"

namespace kestrel {
namespace {

using test::kBrin;
using test::kCora;
using test::kSleep;
using test::kSparkle;
using test::kSparkleFrames;
using test::RunSceneRows;
using test::TSceneGame;
using test::TSceneRow;

// Expected when a row names a troop index other than 0, 1 or 2. The hidden slime at index 2 is
// still part of the troop, so naming it does not raise this error.
constexpr const char* kNoEnemy = "Event script referenced a monster that does not exist.";

TEST(BattleCommands, ForceEscape) {
  struct TCase {
    const char* Name;
    // The first number picks the side: 0 the party, 1 every enemy, 2 one enemy, whose troop index
    // follows. The third number decides, for the party and for every enemy, whether the battle
    // condition can block the escape.
    const char* Params;
    bool CanEscape;
    // Condition 4 (pincer) holds back the party and condition 3 (surrounded) holds back the
    // enemies; 0 holds back nobody. A single enemy is blocked by condition 3 even when the third
    // number is 0.
    int32_t Condition;
    // The full list of recorded scene calls, compared in order. An empty list therefore says that
    // not even the escape chance was touched.
    std::vector<std::string> Calls;
    std::string Error = "";
  };
  // Flee H2 is missing because the setup puts Brin, hero 2, to sleep, and a member who cannot act
  // stays behind.
  const std::vector<std::string> party{"SetEscapeChance 100", "SetEnemiesMayAct 0", "Flee H1", "Flee H3"};
  // The call log counts enemies from 1 while the command counts from 0, so "2 1" gives Flee E2.
  // Flee E3 is absent because the enemy at index 2 is hidden.
  const std::vector<std::string> enemies{"SetEscapeChance 100", "Flee E1", "Flee E2"};
  const std::vector<TCase> cases{
      {"the party in a battle that forbids escaping", "0", false, 0, {}},
      {"the party: members that can act flee", "0", true, 0, party},
      {"the party in a pincer, condition respected", "0 0 1", true, 4, {}},
      {"the party in a pincer, condition ignored", "0 0 0", true, 4, party},
      {"the party surrounded, condition respected", "0 0 1", true, 3, party},
      {"every living enemy", "1", true, 0, enemies},
      {"every enemy surrounded, condition respected", "1 0 1", true, 3, {}},
      {"every enemy surrounded, condition ignored", "1 0 0", true, 3, enemies},
      {"every enemy in a pincer, condition respected", "1 0 1", true, 4, enemies},
      {"one enemy", "2 1", true, 0, {"SetEscapeChance 100", "Flee E2"}},
      {"one enemy surrounded, whatever p2", "2 1 0", true, 3, {}},
      {"one hidden enemy: the chance only", "2 2", true, 0, {"SetEscapeChance 100"}},
      {"one enemy in a battle that forbids escaping", "2 1", false, 0, {}},
      {"an unknown side", "3", true, 0, {}},
      {"an enemy outside the troop", "2 5", true, 0, {}, kNoEnemy},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    rows.push_back({.Name = c.Name,
                    .Script = std::string("ForceEscape ") + c.Params,
                    .InBattle = true,
                    .Setup =
                        [c](TSceneGame& g) {
                          // Set for each row, also those about enemies, because a battle that
                          // forbids escaping stops the command for a single enemy as well.
                          g.Battle.Escape = c.CanEscape;
                          g.Battle.Condition = c.Condition;
                          g.Hero(kBrin).AddCondition(kSleep);
                        },
                    .Check = [c](TSceneGame& g) { EXPECT_EQ(g.Battle.CommandCalls(), c.Calls); },
                    .Error = c.Error});
  }
  RunSceneRows(rows);
}

// Each row runs one command on a known HP and checks the HP together with the signs of a defeat,
// so a change that gets the number right but forgets or repeats the defeat still fails.
TEST(BattleCommands, ChangeEnemyHp) {
  struct TCase {
    const char* Name;
    const char* Params;  // enemy, heal/damage, amount kind, value, may kill
    int32_t HpBefore;
    int32_t HpAfter;
    bool Defeated;       // the defeat sound and the vanish
    std::string Error = "";
  };
  // A share is a percentage of the current HP: 80 x 50 / 100 = 40. With 1 HP the same share
  // divides to 0 and is raised to 1, so it can still kill. For the golem 5000 x 500000 =
  // 2,500,000,000 no longer fits a signed 32-bit number; the product has to be formed in 64 bits
  // before dividing by 100, or the damage would come out wrong.
  const std::vector<TCase> cases{
      {"heal by a constant", "0 0 0 30", 50, 80, false},
      {"heal stops at max HP", "0 0 0 300", 50, 100, false},
      {"damage by a constant", "0 1 0 30", 50, 20, false},
      {"damage by a variable", "0 1 1 4", 50, 43, false},
      {"damage by a share of what is left", "0 1 2 50", 80, 40, false},
      {"a share of 1 HP is 1 HP, and kills", "0 1 2 50 1", 1, 0, true},
      {"a share of 1 HP without killing leaves 1", "0 1 2 50 0", 1, 1, false},
      {"a lethal damage without killing leaves 1 HP", "0 1 0 500 0", 50, 1, false},
      {"a lethal damage that may kill", "0 1 0 500 1", 50, 0, true},
      {"another amount kind changes nothing", "0 1 3 30", 50, 50, false},
      {"an enemy at 0 HP stays there", "0 1 0 5 1", 0, 0, false},
      {"a share counted in 64 bits", "1 1 2 500000 1", 5000, 0, true},
      {"an enemy outside the troop", "3 1 0 5", 50, 50, false, kNoEnemy},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    // Takes the troop index from the first character alone, so a row's enemy must be a single
    // digit; a negative or two-digit index would be misread here.
    const int32_t index = c.Params[0] - '0';
    rows.push_back({.Name = c.Name,
                    .Script = std::string("ChangeEnemyHp ") + c.Params,
                    .InBattle = true,
                    .Setup =
                        [c, index](TSceneGame& g) {
                          // The amount for the row that damages by variable 4: 50 - 7 = 43.
                          g.System().SetVariable(4, 7);
                          // The row with index 3 has no enemy to prepare, so the fixture must not
                          // be asked for one.
                          if (index < 2) g.Enemy(index).Hp = c.HpBefore;
                        },
                    .Check =
                        [c, index](TSceneGame& g) {
                          // For the enemy outside the troop only the expected error counts; there
                          // is no battler whose HP could be compared.
                          if (index >= 2) return;
                          EXPECT_EQ(g.Enemy(index).Hp, c.HpAfter);
                          // The vanish counter must still be full when checked. The row that
                          // starts at 0 HP expects 0 here, which shows that a dead enemy is not
                          // defeated a second time.
                          EXPECT_EQ(g.Enemy(index).VanishCounter, c.Defeated ? kVanishFrames : 0);
                          EXPECT_EQ(g.SoundCalls("CantorPlaySoundEx").size(), c.Defeated ? 1u : 0u);
                          if (c.Defeated) {
                            // Searches for the sound's name inside the logged call, since the
                            // entry carries more text than the name.
                            EXPECT_NE(g.Sounds[0].find("Poof"), std::string::npos) << g.Sounds[0];
                          }
                        },
                    .Error = c.Error});
  }
  RunSceneRows(rows);
}

TEST(BattleCommands, EnemySpConditionsAndPresence) {
  // Builds a check of SP, sleep and presence together, so a row that changes one of them also
  // proves that the other two were left alone.
  const auto enemy = [](int32_t index, int32_t sp, bool asleep, bool present) {
    // Copies the arguments, because the returned check runs long after this call has ended and
    // references to its parameters would dangle.
    return [=](TSceneGame& g) {
      EXPECT_EQ(g.Enemy(index).Sp, sp);
      EXPECT_EQ(g.Enemy(index).GetCondition(kSleep) != 0, asleep);
      EXPECT_EQ(g.Enemy(index).Present, present ? 1 : 0);
    };
  };
  // From 10 SP the rows work out as 10 + 15 = 25, 10 + 99 cut to the maximum of 30, 10 - 5 = 5
  // with variable 4, and 10 - 99 stopped at 0.
  const auto setup = [](TSceneGame& g) {
    g.Enemy(0).Sp = 10;
    g.System().SetVariable(4, 5);
  };
  // The row before ShowHiddenEnemy pins the starting state, enemy 2 absent with 30 SP, so that the
  // presence in the next row can only come from the command. The error rows try an index on both
  // sides of the troop, -1 and 3.
  const std::vector<TSceneRow> rows{
      {.Name = "gain SP", .Script = "ChangeEnemySp 0 0 0 15", .InBattle = true, .Setup = setup,
       .Check = enemy(0, 25, false, true)},
      {.Name = "gain SP up to the maximum", .Script = "ChangeEnemySp 0 0 0 99", .InBattle = true, .Setup = setup,
       .Check = enemy(0, 30, false, true)},
      {.Name = "lose SP by a variable", .Script = "ChangeEnemySp 0 1 1 4", .InBattle = true, .Setup = setup,
       .Check = enemy(0, 5, false, true)},
      {.Name = "lose SP down to 0", .Script = "ChangeEnemySp 0 1 0 99", .InBattle = true, .Setup = setup,
       .Check = enemy(0, 0, false, true)},
      {.Name = "another kind changes nothing", .Script = "ChangeEnemySp 0 0 2 4", .InBattle = true,
       .Setup = setup, .Check = enemy(0, 10, false, true)},
      {.Name = "add a condition", .Script = "ChangeEnemyCondition 0 0 2", .InBattle = true, .Setup = setup,
       .Check = enemy(0, 10, true, true)},
      {.Name = "remove it", .Script = "ChangeEnemyCondition 0 0 2\nChangeEnemyCondition 0 1 2", .InBattle = true,
       .Setup = setup, .Check = enemy(0, 10, false, true)},
      {.Name = "the hidden enemy before", .Script = "22410", .InBattle = true, .Check = enemy(2, 30, false, false)},
      {.Name = "show the hidden enemy", .Script = "ShowHiddenEnemy 2", .InBattle = true,
       .Check = enemy(2, 30, false, true)},
      {.Name = "SP of an enemy outside", .Script = "ChangeEnemySp 3 0 0 1", .InBattle = true, .Error = kNoEnemy},
      {.Name = "condition of an enemy outside", .Script = "ChangeEnemyCondition -1 0 2", .InBattle = true,
       .Error = kNoEnemy},
      {.Name = "show an enemy outside", .Script = "ShowHiddenEnemy 3", .InBattle = true, .Error = kNoEnemy},
  };
  RunSceneRows(rows);
}

TEST(BattleCommands, SetBattleBackgroundAndAbort) {
  const std::vector<TSceneRow> rows{
      {.Name = "background",
       .Script = "SetBattleBackground \"Ruins\" 4",
       .InBattle = true,
       .Check = [](TSceneGame& g) {
         // The number 4 of the script does not reach the scene: the expected call ends in 0.
         EXPECT_EQ(g.Battle.CommandCalls(), std::vector<std::string>{"SetupBackdrop Ruins 0"});
       }},
      {.Name = "no background",
       .Script = "SetBattleBackground",
       .InBattle = true,
       .Check = [](TSceneGame& g) {
         // Two spaces stand between the words because the command passes an empty name when it has
         // no text; the call is still made.
         EXPECT_EQ(g.Battle.CommandCalls(), std::vector<std::string>{"SetupBackdrop  0"});
       }},
      {.Name = "abort",
       .Script = "AbortBattle",
       .InBattle = true,
       .Check = [](TSceneGame& g) { EXPECT_EQ(g.Battle.CommandCalls(), std::vector<std::string>{"AbortBattle"}); }},
  };
  RunSceneRows(rows);
}

TEST(BattleCommands, ShowBattleAnimation) {
  struct TCase {
    const char* Name;
    const char* Params;  // animation, target, wait[, on heroes (with five parameters)]
    // The marker has to be -9 because -1 is a real target here, the whole troop or the whole
    // party.
    int32_t TroopTarget;  // -9: the troop animation does not run
    int32_t PartyTarget;  // -9: the party animation does not run
    int32_t Wait;  // frames the command asks to wait; the command's own frame counts one
  };
  // Each animation frame lasts two game frames, so a command that waits holds the page for twice
  // the animation's length.
  const int32_t twice = 2 * kSparkleFrames;
  // The fourth number turns the target into a hero only if a fifth is present: "1 2 1 1" still
  // plays on troop index 2. With five, the target is a hero id and is turned into a party place
  // counted from 0, so hero 3 becomes place 2. When no target is found nothing plays, and the
  // requested wait is dropped too.
  const std::vector<TCase> cases{
      {"one enemy", "1 1 0", 1, -9, 0},
      {"one enemy, waiting", "1 1 1", 1, -9, twice},
      {"every enemy", "1 -1 1", -1, -9, twice},
      {"an enemy outside the troop", "1 3 1", -9, -9, 0},
      {"a target below -1", "1 -2 1", -9, -9, 0},
      {"a hero id counts only with five parameters", "1 2 1 1", 2, -9, twice},
      {"a hero by id: its party place", "1 3 1 1 0", -9, 2, twice},
      {"every hero", "1 -1 0 1 0", -9, -1, 0},
      {"a hero outside the party: nothing, no wait", "1 4 1 1 0", -9, -9, 0},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    rows.push_back({.Name = c.Name,
                    .Script = std::string("ShowBattleAnimation ") + c.Params,
                    .InBattle = true,
                    .Check = [c](TSceneGame& g) {
                      const TLcfgMonster& troop = *g.Save().LcfgMonster;
                      const TLcfgPlayer& heroes = *g.Save().LcfgPlayer;
                      // A stopped animation may keep an old target, so the target is read only
                      // while the animation runs. Checking both sides shows that the command
                      // started one and not the other.
                      EXPECT_EQ(troop.BattleAnimationRunning ? troop.BattleAnimationTarget : -9, c.TroopTarget);
                      EXPECT_EQ(heroes.BattleAnimationRunning ? heroes.BattleAnimationTarget : -9, c.PartyTarget);
                      if (troop.BattleAnimationRunning) {
                        EXPECT_EQ(troop.BattleAnimationId, kSparkle);
                      }
                      // One frame of the wait has already passed when the check runs, which leaves
                      // 2N - 1 for an animation of N frames. The maximum keeps rows without a wait
                      // at 0 instead of -1.
                      EXPECT_EQ(g.Save().LcfgBattleScripter->WaitFrames, std::max(c.Wait - 1, 0));
                    }});
  }
  // Kept out of the table because it expects an error and has no animation state to compare.
  rows.push_back({.Name = "a missing animation",
                  .Script = "ShowBattleAnimation 9 0 1",
                  .InBattle = true,
                  .Error = "Event script referenced a battle animation that does not exist."});
  RunSceneRows(rows);
}

TEST(BattleCommands, TheWaitOfAnAnimationIsTwiceItsFrames) {
  TSceneGame g;
  g.Begin();
  // The second command marks the first moment the page goes on, by setting variable 1 to 1.
  g.Push("ShowBattleAnimation 1 0 1\nControlVariables 0 1 1 0 0 1", true);
  // Stops on the last frame of the wait, where the variable must still be 0; the single frame run
  // afterwards must set it. Together they fix the length exactly, so a wait one frame too short or
  // too long fails.
  g.RunFrames(2 * kSparkleFrames, true);
  EXPECT_EQ(g.System().GetVariable(1), 0);
  g.RunFrames(1, true);
  EXPECT_EQ(g.System().GetVariable(1), 1);
}

TEST(BattleCommands, BattleBranch) {
  struct TCase {
    const char* Name;
    // The first number is the kind of question. For a variable the rest are its id, 0 for a
    // constant or 1 for another variable, the operand, and the comparison from 0 to 5. "1 4 1 5 3"
    // asks whether variable 4 is greater than variable 5: 10 > 7 holds.
    const char* Params;
    // Unknown kinds and comparisons count as not holding, so they take the else branch rather than
    // raising an error.
    bool Holds;
    std::string Error = "";
  };
  // Switch 3 on, variable 4 holds 10 and variable 5 holds 7; Brin sleeps, the golem sleeps; the
  // party's action aims at enemy 1 (scope 3); Cora acts with command 6.
  const std::vector<TCase> cases{
      {"switch on", "0 3 0", true},
      {"switch on, asked off", "0 3 1", false},
      {"switch off, asked off", "0 8 1", true},
      {"variable equal", "1 4 0 10 0", true},
      {"variable at least", "1 4 0 11 1", false},
      {"variable at most a variable", "1 4 1 5 2", false},
      {"variable greater than a variable", "1 4 1 5 3", true},
      {"variable less", "1 4 0 11 4", true},
      {"variable not equal", "1 4 0 10 5", false},
      {"another comparison", "1 4 0 10 6", false},
      {"a hero who can act", "2 1", true},
      {"a sleeping hero", "2 2", false},
      {"a missing hero", "2 9", false, "Event script referenced a hero that does not exist."},
      {"an enemy who can act", "3 0", true},
      {"a sleeping enemy", "3 1", false},
      {"an enemy outside the troop", "3 3", false, kNoEnemy},
      {"the action's one enemy", "4 1", true},
      {"another enemy", "4 0", false},
      {"the acting hero and its command", "5 3 6", true},
      {"the acting hero with another command", "5 3 5", false},
      {"another hero", "5 1 6", false},
      {"another kind", "6 0", false},
  };
  std::vector<TSceneRow> rows;
  for (const TCase& c : cases) {
    // Both branches write variable 1, with 1 or 2, so a command that runs neither branch leaves 0
    // and is noticed. The last line stands after the branch and must run whichever side was taken.
    rows.push_back({.Name = c.Name,
                    .Script = std::string("BattleBranch ") + c.Params + R"(
                                ControlVariables 0 1 1 0 0 1
                              BattleElse
                                ControlVariables 0 1 1 0 0 2
                              23311
                              ControlVariables 0 2 2 0 0 9)",
                    .InBattle = true,
                    .Setup =
                        [](TSceneGame& g) {
                          g.System().SetSwitch(3, 1);
                          g.System().SetVariable(4, 10);
                          g.System().SetVariable(5, 7);
                          g.Hero(kBrin).AddCondition(kSleep);
                          g.Enemy(1).AddCondition(kSleep);
                          g.Battle.TargetScope = tsOneEnemy;
                          g.Battle.TargetIndex = 1;
                          g.Battle.ActorId = kCora;
                          g.Battle.ActorCommand = 6;
                        },
                    .Check =
                        [c](TSceneGame& g) {
                          // An error row stops at the branch command, so neither variable has a
                          // value worth checking.
                          if (!c.Error.empty()) return;
                          EXPECT_EQ(g.System().GetVariable(1), c.Holds ? 1 : 2);
                          EXPECT_EQ(g.System().GetVariable(2), 9);
                        },
                    .Error = c.Error});
  }
  RunSceneRows(rows);
}

// Only an action on one enemy counts: an action on every enemy (scope 4) is not on enemy 0.
TEST(BattleCommands, BattleBranchOnTheTargetNeedsOneEnemy) {
  // The target index is 0 in all three rounds, so the scope alone decides the result.
  for (const int32_t scope : {tsOneHero, tsAllEnemies, tsOneEnemy}) {
    SCOPED_TRACE(scope);
    TSceneGame g;
    g.Begin();
    // There is no else branch here: when the condition fails, variable 1 keeps the 0 of the new
    // game.
    g.Push("BattleBranch 4 0\n  ControlVariables 0 1 1 0 0 1\n23311", true);
    g.Battle.TargetScope = scope;
    g.Battle.TargetIndex = 0;
    g.RunFrames(1, true);
    EXPECT_EQ(g.System().GetVariable(1), scope == tsOneEnemy ? 1 : 0);
  }
}

// No enemy alive: the page waits, and the battle commands do not run.
TEST(BattleCommands, APageRunsNothingWhileNoEnemyLives) {
  TSceneGame g;
  g.Begin();
  g.Push("ChangeEnemyHp 0 0 0 50\nAbortBattle", true);
  // Zeroing two enemies is enough, since the third is hidden and does not count as alive even with
  // its HP left.
  g.Enemy(0).Hp = 0;
  g.Enemy(1).Hp = 0;
  // Several frames, to show that the page goes on waiting. The healing command would otherwise
  // lift the slime from 0 to 50 HP.
  g.RunFrames(3, true);
  EXPECT_EQ(g.Enemy(0).Hp, 0);
  EXPECT_TRUE(g.Battle.CommandCalls().empty());
  // The page is held and not dropped, so it could still go on if an enemy were alive again.
  EXPECT_TRUE(g.Save().LcfgBattleScripter->IsRunning());
}

}  // namespace
}  // namespace kestrel
