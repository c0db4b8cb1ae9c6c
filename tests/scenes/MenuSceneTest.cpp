/*
 * Drives the party menu with scripted key presses and checks what the player would notice:
 * sub-state, sounds, hero values, inventory and drawn numbers. A test builds a party, adjusts
 * heroes or shared database records, opens the menu, runs a key list and then inspects the result,
 * so changes to the data have to come before the menu opens. Medicine and menu skills are compared
 * with small model functions that compute the expected outcome independently, on handwritten cases
 * plus seeded ones. Later tests cover the equipment preview, which must leave hero and inventory
 * as they were unless an item is really put on. Key lists count cursor steps from a known row, so
 * reordering commands or changing where a cursor rests breaks them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gamestate/GameMath.h"
#include "gamestate/LGD_Party.h"
#include "platform/Exception.h"
#include "tests/scenes/MenuFixture.h"
#include "tests/support/GameFolderWriter.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kLeft;
using test::kRight;
using test::kUp;

using Sounds = std::vector<std::string>;

// The cast turns a negative count into a huge size, so times must be zero or more. Zero gives an
// empty list, which is how row 0 is reached without a cursor key.
std::vector<uint32_t> Repeat(uint32_t key, int times) { return std::vector<uint32_t>(static_cast<size_t>(times), key); }

// Parts are appended in order and empty ones add nothing, so Join({Repeat(kDown, 0), {kDecision}})
// is a single decision.
std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// Key builders and hero setters shared by the tests below. The setters write straight into the
// live heroes, so they belong after MakeParty.
class MenuScene : public test::MenuTest {
protected:
  // Rows of the command window in the fixture's order.
  enum Row { kItems = 0, kSkills, kEquip, kSave, kStatus, kRowCmd, kOrder, kWait, kQuit };

  // Assumes the cursor stands on the first row, as it does after Open. Command(kSave) becomes
  // three Downs and a decision; from another row the same keys would land elsewhere.
  std::vector<uint32_t> Command(int row) { return Join({Repeat(kDown, row), {kDecision}}); }
  // Items, the inventory entry, the target row, then the decision on it.
  std::vector<uint32_t> UseItem(int entry, int target) {
    // Entries are stepped with Right and targets with Down. UseItem(0, 1) is decision, decision,
    // Down, decision: the first entry used on the second member.
    return Join({{kDecision}, Repeat(kRight, entry), {kDecision}, Repeat(kDown, target), {kDecision}});
  }
  // Writes both values directly and leaves conditions alone, so it can follow Kill to set the SP
  // of a fallen hero without reviving them.
  void Hurt(int32_t heroId, int32_t hp, int32_t sp) {
    HeroOf(heroId).Hp = hp;
    HeroOf(heroId).Sp = sp;
  }
  // Being fallen takes both zero HP and condition 1. The menu rules look at them separately, so
  // setting one without the other would give a half-dead hero.
  void Kill(int32_t heroId) {
    HeroOf(heroId).Hp = 0;
    HeroOf(heroId).SetCondition(1, 1);
  }
};

// Each case checks the complete sound list as well as the sub-state, so a refusal must buzz and a
// cursor step must click exactly once. Up from the first row wraps to the bottom: one press
// reaches quit, two wait mode, three order and four the row command.
TEST_F(MenuScene, CommandsLeadToTheirSubStatesOrAreRefused) {
  struct Case {
    const char* what;
    // Hero ids in party order; an empty list opens the menu with nobody in the party.
    std::vector<int32_t> members;
    // Runs after the party is made and before the menu opens, so it can change heroes, the
    // database or the game state.
    std::function<void()> prepare;
    std::vector<uint32_t> keys;
    int subState;
    int scene;
    Sounds sounds;
  };
  const auto none = [] {};
  const Case cases[] = {
      {"cancel leaves for the map", {1, 2}, none, {kCancel}, 0, ssField, {"Cancel"}},
      {"items", {1}, none, {kDecision}, 1, ssMenu, {"Decision"}},
      {"empty party: items refused", {}, none, {kDecision}, 0, ssMenu, {"Buzzer"}},
      {"empty party: skills refused", {}, none, Command(kSkills), 0, ssMenu, {"Cursor", "Buzzer"}},
      {"empty party: equipment refused", {}, none, Command(kEquip), 0, ssMenu, {"Cursor", "Cursor", "Buzzer"}},
      {"empty party: status refused", {}, none, Command(kStatus), 0, ssMenu, Sounds{"Cursor", "Cursor", "Cursor", "Cursor", "Buzzer"}},
      {"empty party: row refused", {}, none, {kUp, kUp, kUp, kUp, kDecision}, 0, ssMenu, {"Cursor", "Cursor", "Cursor", "Cursor", "Buzzer"}},
      {"empty party: wait mode works", {}, none, {kUp, kUp, kDecision}, 0, ssMenu, {"Cursor", "Cursor", "Decision"}},
      {"empty party: quit works", {}, none, {kUp, kDecision}, 7, ssMenu, {"Cursor", "Decision"}},
      {"empty party: save works", {}, none, Command(kSave), 0, ssSaveFile, {"Cursor", "Cursor", "Cursor", "Decision"}},
      {"saving forbidden", {1}, [this] { this->State().SaveAllowed = 0; }, Command(kSave), 0, ssMenu,
       {"Cursor", "Cursor", "Cursor", "Buzzer"}},
      {"order needs two members", {1}, none, {kUp, kUp, kUp, kDecision}, 0, ssMenu, {"Cursor", "Cursor", "Cursor", "Buzzer"}},
      {"order", {1, 2}, none, {kUp, kUp, kUp, kDecision}, 9, ssMenu, {"Cursor", "Cursor", "Cursor", "Decision"}},
      {"skills of a hero", {1, 2}, none, Join({Command(kSkills), {kDecision}}), 3, ssMenu, {"Cursor", "Decision", "Decision"}},
      {"skills of a petrified hero", {1, 2}, [this] { this->HeroOf(kWren).SetCondition(2, 1); },
       Join({Command(kSkills), {kDecision}}), 0, ssMenu, {"Cursor", "Decision", "Buzzer"}},
      {"equipment of a hero", {1, 2}, none, Join({Command(kEquip), {kDown, kDecision}}), 6, ssMenu,
       {"Cursor", "Cursor", "Decision", "Cursor", "Decision"}},
      {"status of a hero", {1, 2}, none, Join({Command(kStatus), {kDecision}}), 8, ssMenu,
       {"Cursor", "Cursor", "Cursor", "Cursor", "Decision", "Decision"}},
      {"hero choice cancelled", {1, 2}, none, Join({Command(kSkills), {kCancel}}), 0, ssMenu, {"Cursor", "Decision", "Cancel"}},
      {"a code outside 1-8 is an empty row", {1},
       [this] { this->DataBase().LcfSystem.MenuCommands = {9, 1, 2, 3, 4, 5, 6, 7}; }, {kDecision}, 0, ssMenu,
       {"Buzzer"}},
      {"a count beyond the entries held", {1},
       [this] {
         // Two entries are held but the count claims 1 << 30. The list has to stop at the two
         // held, with quit as the third row, so two Downs and a decision reach sub-state 7.
         this->DataBase().LcfSystem.MenuCommands = {1, 8};
         this->DataBase().LcfSystem.MenuCommandCount = 1 << 30;
       },
       {kDown, kDown, kDecision}, 7, ssMenu, {"Cursor", "Cursor", "Decision"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases rewrite the command list in the shared database. Restoring list and count first
    // keeps one case from changing the rows of the next.
    DataBase().LcfSystem.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
    DataBase().LcfSystem.MenuCommandCount = 8;
    MakeParty(c.members);
    // Has to come before Open, so that the menu opens on the altered command list or state.
    c.prepare();
    Open();
    Script(c.keys);
    EXPECT_EQ(menu_->SubState, c.subState);
    EXPECT_EQ(State().SceneState, c.scene);
    EXPECT_EQ(Played(), c.sounds);
    // Holds for the oversized count as well: the window's height must follow the real rows, not
    // the number claimed.
    EXPECT_LE(menu_->CommandWindow.Height, 240);
  }
}

// One continuous session, in which each key list starts from the row where the last one left the
// cursor.
TEST_F(MenuScene, WaitModeToggleSaveSetUpAndStatusGold) {
  MakeParty({1, 2});
  Open();
  // Two Ups wrap from row 0 to row 7, wait mode. The cursor stays there, so the single decision
  // that follows switches the flag back.
  Script({kUp, kUp, kDecision});
  EXPECT_EQ(State().Chunk140Flag, 1);
  Script({kDecision});
  EXPECT_EQ(State().Chunk140Flag, 0);

  // Three Ups go from row 7 to row 4, status; the second decision picks the first hero.
  Script({kUp, kUp, kUp, kDecision, kDecision});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msStatus);
  EXPECT_EQ(menu_->GoldWindow.Width, 124);
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
  // The gold window is widened for the status screen and must get its old width back on leaving.
  EXPECT_EQ(menu_->GoldWindow.Width, 88);

  // Cancel left the cursor on status, row 4, so one Up is enough to reach save, row 3.
  Script({kUp, kDecision});
  EXPECT_EQ(State().SceneState, ssSaveFile);
  EXPECT_TRUE(save_->Hooks.LastSaveSetup().SaveMode);
  EXPECT_TRUE(save_->Hooks.LastSaveSetup().FromMenu);
  // Back from the save scene: the first row, the flag cleared.
  State().SceneState = ssMenu;
  // The return is handled in the menu's own frame, so one has to run before the cursor and the
  // flag can be checked.
  Frame(*menu_);
  EXPECT_EQ(menu_->CommandWindow.Index, 0);
  EXPECT_FALSE(save_->Hooks.LastSaveSetup().FromMenu);
}

// Choosing a hero flips their row between 0 and 1, unless that would leave no one at 0. In {0, 1,
// 1} hero 0 is the last one in front and stays, while hero 2 may come forward, giving {0, 1, 0}.
TEST_F(MenuScene, RowChangeKeepsSomeoneInFront) {
  struct Case {
    std::vector<int32_t> rows;
    int chosen;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {{0, 0, 0}, 1, {0, 1, 0}}, {{0, 1, 1}, 0, {0, 1, 1}}, {{0, 1, 1}, 2, {0, 1, 0}},
      {{0, 0, 1}, 0, {1, 0, 1}}, {{1}, 0, {0}},             {{0}, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rows) + " choose " + std::to_string(c.chosen));
    std::vector<int32_t> members;
    // Hero ids are the index plus one, so three rows make the party 1, 2, 3.
    for (size_t i = 0; i < c.rows.size(); ++i) members.push_back(static_cast<int32_t>(i) + 1);
    MakeParty(members);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      HeroOf(members[i]).Row = c.rows[i];
      // Both row fields start equal and must change together; the checks below would catch an
      // update of just one.
      HeroOf(members[i]).BattleRow = c.rows[i];
    }
    Open();
    Script(Join({Command(kRowCmd), Repeat(kDown, c.chosen), {kDecision}}));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(HeroOf(members[i]).Row, c.after[i]) << i;
      EXPECT_EQ(HeroOf(members[i]).BattleRow, c.after[i]) << i;
    }
    // Control returns to the command window after the choice, even when the change was refused.
    EXPECT_TRUE(menu_->CommandWindow.Active);
  }
}

TEST_F(MenuScene, OrderScreenPutsThePartyInTheChosenOrder) {
  MakeParty({1, 2, 3, 4});
  Open();
  // 3, then 1, then 4, then 2; OK.
  Script(Join({Command(kOrder), {kDown, kDown, kDecision, kUp, kUp, kDecision, kDown, kDown, kDown, kDecision}}));
  // Chosen rows stay in place as gaps and the cursor doesn't jump. It stands on row 3 after the
  // third choice, so two Ups reach row 1, hero 2. The fourth choice completes the order and brings
  // up the confirmation.
  Script({kUp, kUp, kDecision});
  ASSERT_TRUE(menu_->SortWindow.ConfirmWindow.IsVisible());
  EXPECT_EQ(menu_->SortWindow.Chosen, (std::array<int32_t, 4>{3, 1, 4, 2}));
  Script({kDecision});
  // The party is now 3, 1, 4, 2, and the second half of the test starts from that order.
  EXPECT_EQ(Members(), (std::vector<int32_t>{3, 1, 4, 2}));
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);

  // Cancel takes back the last choice; "Annuler" starts over; cancel with nothing chosen leaves.
  Script({kDecision, kDecision, kDown, kDecision});
  // Rows 0 and 1 were picked, heroes 3 and 1. The first decision in the script above only reopens
  // the order screen, since the cursor still stands on that command.
  EXPECT_EQ(menu_->SortWindow.ChosenCount, 2);
  Script({kCancel});
  EXPECT_EQ(menu_->SortWindow.ChosenCount, 1);
  // A chosen hero's place holds 0. Cancel put hero 1 back in row 1, while row 0 remains empty
  // because hero 3 is still chosen.
  EXPECT_EQ(menu_->SortWindow.Remaining, (std::array<int32_t, 4>{0, 1, 4, 2}));
  Script({kUp, kDecision});  // the row of the first choice is empty now
  EXPECT_EQ(Played().back(), "Buzzer");
  // From the empty row 0 this takes rows 1, 2 and 3, the three heroes left, which makes the order
  // complete again.
  Script({kDown, kDecision, kDown, kDecision, kDown, kDecision});
  ASSERT_TRUE(menu_->SortWindow.ConfirmWindow.IsVisible());
  // Down moves to the second answer of the confirmation, which clears the choices and refills the
  // list instead of changing the party.
  Script({kDown, kDecision});
  EXPECT_FALSE(menu_->SortWindow.ConfirmWindow.IsVisible());
  EXPECT_EQ(menu_->SortWindow.ChosenCount, 0);
  EXPECT_EQ(menu_->SortWindow.Remaining, (std::array<int32_t, 4>{3, 1, 4, 2}));
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
  EXPECT_EQ(Members(), (std::vector<int32_t>{3, 1, 4, 2}));
}

TEST_F(MenuScene, OrderScreenOfOneMemberConfirmsAfterOneChoice) {
  MakeParty({2});
  Open();
  TLcfSortWindow& sort = menu_->SortWindow;
  // The menu refuses the order command for a single member, so the window is driven directly:
  // Start, then keys and one Update per step.
  sort.Start();
  Keys(kDecision);
  sort.Update();
  EXPECT_TRUE(sort.ConfirmWindow.IsVisible());
  Keys(kDecision);
  sort.Update();
  // The window reports its end through Done, as no menu is handling the result here.
  EXPECT_TRUE(sort.Done);
  EXPECT_EQ(Members(), (std::vector<int32_t>{2}));
}

// ---- effects against a model written from the rules

struct Medicine {
  // The percentage is taken of the maximum, not the current value, and the amount is added to it.
  // Any of the four may be negative.
  int32_t hpPercent, hpAmount, spPercent, spAmount;
  // fallenOnly is judged by zero HP, curesDeath by the death condition; a fallen hero in these
  // tests has both.
  bool fallenOnly, curesDeath;
};
struct Hero {
  int32_t hp, sp;
  bool dead;
};
// used says whether one item is spent. It is false when nothing about the hero changed, and the
// menu then buzzes.
struct Outcome {
  int32_t hp, sp;
  bool dead, used;
};

// One hero, max HP 100 and max SP 30.
Outcome ModelMedicine(const Medicine& m, Hero h) {
  const int64_t maxHp = 100, maxSp = 30;
  // Refuses before any effect is worked out, so a living hero doesn't receive the item's SP part
  // either.
  if (m.fallenOnly && h.hp != 0) return {h.hp, h.sp, h.dead, false};
  bool changed = false;
  // A negative part can cancel a positive one: -50 percent of 100 plus 10 is -40, and the HP step
  // is then skipped instead of lowering HP.
  const int64_t heal = maxHp * m.hpPercent / 100 + m.hpAmount;
  // A fallen hero gets nothing from this step. Revival sets their HP separately below.
  if ((m.hpPercent > 0 || m.hpAmount > 0) && heal > 0 && h.hp > 0) {
    const int64_t now = std::min<int64_t>(maxHp, h.hp + heal);
    // At full HP the capped result equals the old value, so nothing counts as changed and the item
    // is kept.
    changed = changed || now > h.hp;
    h.hp = static_cast<int32_t>(now);
  }
  // Integer division drops the fraction: 5 percent of 30 SP gives 1.
  const int64_t gain = maxSp * m.spPercent / 100 + m.spAmount;
  // Unlike HP, SP has no test for being alive, so an SP item can be used up on a fallen hero.
  if ((m.spPercent > 0 || m.spAmount > 0) && gain > 0) {
    const int64_t now = std::min<int64_t>(maxSp, h.sp + gain);
    changed = changed || now > h.sp;
    h.sp = static_cast<int32_t>(now);
  }
  // Comes after the HP step on purpose. Done earlier, the revived hero would have HP above zero
  // and be healed a second time.
  if (m.curesDeath && h.dead) {
    h.dead = false;
    changed = true;
    // Revival gives at least 1 HP, and the heal counts that point: 50 percent gives 1 + 49 = 50,
    // while a heal of 0 gives 1.
    h.hp = static_cast<int32_t>(std::min<int64_t>(maxHp, 1 + std::max<int64_t>(0, heal - 1)));
  }
  return {h.hp, h.sp, h.dead, changed};
}

TEST_F(MenuScene, MedicineFollowsTheModel) {
  struct Case {
    const char* what;
    Medicine m;
    Hero h;
  };
  std::vector<Case> cases = {
      {"50 HP on a hurt hero", {0, 50, 0, 0, false, false}, {30, 5, false}},
      {"full HP: nothing used", {0, 50, 0, 0, false, false}, {100, 5, false}},
      {"a negative percent with an amount heals nothing more than asked", {-50, 10, 0, 0, false, false}, {30, 5, false}},
      {"a negative amount never lowers HP", {0, -40, 0, 0, false, false}, {30, 5, false}},
      {"SP amount", {0, 0, 0, 50, false, false}, {30, 5, false}},
      {"a negative SP amount never lowers SP", {0, 0, 0, -20, false, false}, {30, 25, false}},
      {"fallen only on a living hero", {50, 0, 0, 0, true, true}, {30, 5, false}},
      {"revival at half", {50, 0, 0, 0, true, true}, {0, 5, true}},
      {"revival with a heal of 0", {0, 0, 0, 0, true, true}, {0, 5, true}},
      {"HP on a fallen hero without the cure", {0, 50, 0, 0, false, false}, {0, 5, true}},
  };
  // A fixed seed makes the 40 extra cases the same on every run, so a failure can be repeated.
  SeededRandom random(20261213);
  for (int i = 0; i < 40; ++i) {
    // Both ends are included, hence the + 1 on the span.
    auto pick = [&](int32_t low, int32_t high) { return low + static_cast<int32_t>(RandomBelow(random, high - low + 1)); };
    const bool dead = pick(0, 3) == 0;
    // The ranges reach below zero and above 100 to exercise the cancelling and capping rules.
    // Values in braces are evaluated left to right, so the draws keep a fixed order. A dead hero
    // is always given 0 HP, matching Kill.
    cases.push_back({"seeded", {pick(-60, 150), pick(-60, 150), pick(-60, 150), pick(-60, 150), pick(0, 1) == 1, pick(0, 1) == 1},
                     {dead ? 0 : pick(1, 100), pick(0, 30), dead}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(std::vector<int32_t>{
                                                 c.m.hpPercent, c.m.hpAmount, c.m.spPercent, c.m.spAmount, c.m.fallenOnly,
                                                 c.m.curesDeath, c.h.hp, c.h.sp, c.h.dead}));
    // This edits the shared database record in place, so every field the model reads has to be
    // written for each case.
    TLcfItemItem& potion = *DataBase().LcfItem.Find(kPotion);
    potion.Field32 = c.m.hpPercent;
    potion.Field33 = c.m.hpAmount;
    potion.Field34 = c.m.spPercent;
    potion.Field35 = c.m.spAmount;
    potion.Field38 = c.m.fallenOnly;
    potion.ConditionFlagCount = c.m.curesDeath ? 1 : 0;
    // Flags are indexed from condition 1, so a single 1 means the item cures death. The count must
    // agree with the vector's length.
    potion.ConditionFlags = c.m.curesDeath ? std::vector<uint8_t>{1} : std::vector<uint8_t>{};
    MakeParty({1, 2});
    // Three potions, so that one is still left after a use and a refusal can be told apart by the
    // count.
    Party().AddItem(kPotion, 3);
    // Kill goes first because it sets the condition; HP and SP are then overwritten with the
    // case's values.
    if (c.h.dead) Kill(kTam);
    HeroOf(kTam).Hp = c.h.hp;
    HeroOf(kTam).Sp = c.h.sp;
    Open();
    Script(UseItem(0, 1));
    const Outcome want = ModelMedicine(c.m, c.h);
    EXPECT_EQ(HeroOf(kTam).Hp, want.hp);
    EXPECT_EQ(HeroOf(kTam).Sp, want.sp);
    EXPECT_EQ(HeroOf(kTam).GetCondition(1) != 0, want.dead);
    EXPECT_EQ(Party().ItemCount(kPotion), want.used ? 2 : 3);
    EXPECT_EQ(Played().back(), want.used ? "Gulp" : "Buzzer");
    // The target list stays open after a success and after a refusal alike.
    EXPECT_EQ(menu_->SubState, TLcfMenuScene::msItemTarget);
  }
}

// reverse makes the skill inflict its conditions instead of curing them; the HP and SP parts work
// the same either way.
struct MenuSkill {
  int32_t power, variance;
  bool hp, sp, curesDeath, poison, reverse;
};
struct Target {
  int32_t hp, sp;
  bool dead, poisoned;
};
struct SkillOutcome {
  int32_t hp, sp;
  bool dead, poisoned, changed;
};

// One hero, max HP 100 and max SP 30; v is the scripted variance draw (0..spread).
SkillOutcome ModelMenuSkill(const MenuSkill& k, Target t, int64_t v) {
  const int64_t maxHp = 100, maxSp = 30;
  // A negative power counts as 0, which also means no variance is drawn.
  int64_t effect = std::max(0, k.power);
  if (effect > 0 && k.variance > 0) {
    // Power 40 with variance 5 gives a spread of 20. A draw of 0 to 20 less half the spread makes
    // the effect 30 to 50. The minimum of 1 keeps some variation for weak skills, whose spread
    // would otherwise round down to 0.
    const int64_t spread = std::max<int64_t>(1, effect * k.variance / 10);
    effect += v - spread / 2;
  }
  bool changed = false;
  if (k.hp && effect > 0 && t.hp > 0) {
    const int64_t now = std::min<int64_t>(maxHp, t.hp + effect);
    changed = changed || now > t.hp;
    t.hp = static_cast<int32_t>(now);
  }
  // SP is restored even to a fallen target, as with medicine.
  if (k.sp && effect > 0) {
    const int64_t now = std::min<int64_t>(maxSp, t.sp + effect);
    changed = changed || now > t.sp;
    t.sp = static_cast<int32_t>(now);
  }
  if (!k.reverse) {
    if (k.curesDeath && t.dead) {
      t.dead = false;
      changed = true;
      // An HP skill uses its effect as points, any other skill as a percentage of maximum HP. With
      // a maximum of 100 both come to the same: power 30 revives at 30. Power 0 gives -1, raised
      // to 0 below, so the hero returns with 1 HP.
      const int64_t heal = k.hp ? effect - 1 : effect * maxHp / 100 - 1;
      t.hp = static_cast<int32_t>(std::min<int64_t>(maxHp, 1 + std::max<int64_t>(0, heal)));
    }
    if (k.poison && t.poisoned) {
      t.poisoned = false;
      changed = true;
    }
  } else if (k.poison && !t.poisoned) {
    // Reached only if the target isn't poisoned yet. Poisoning someone again changes nothing, so
    // no SP is paid.
    t.poisoned = true;
    changed = true;
  }
  return {t.hp, t.sp, t.dead, t.poisoned, changed};
}

TEST_F(MenuScene, MenuSkillsFollowTheModel) {
  struct Case {
    const char* what;
    MenuSkill k;
    Target t;
  };
  std::vector<Case> cases = {
      {"heal", {40, 0, true, false, false, false, false}, {20, 5, false, false}},
      {"heal at full HP: nothing paid", {40, 0, true, false, false, false, false}, {100, 5, false, false}},
      {"SP", {12, 0, false, true, false, false, false}, {20, 5, false, false}},
      {"a power of 0 heals nothing", {0, 0, true, false, false, true, false}, {20, 5, false, true}},
      {"revival by an HP skill", {30, 0, true, false, true, false, false}, {0, 5, true, false}},
      {"revival by a condition skill", {30, 0, false, false, true, false, false}, {0, 5, true, false}},
      {"revival with a power of 0", {0, 0, false, false, true, false, false}, {0, 5, true, false}},
      {"poison cured", {0, 0, false, false, false, true, false}, {50, 5, false, true}},
      {"poison given", {0, 0, false, false, false, true, true}, {50, 5, false, false}},
      {"poison given to the poisoned: nothing", {0, 0, false, false, false, true, true}, {50, 5, false, true}},
      {"variance", {40, 5, true, false, false, false, false}, {20, 5, false, false}},
  };
  SeededRandom random(99);
  // Also called inside the test loop for the variance draws, so adding a handwritten case with
  // variance shifts the draws of the cases after it.
  auto pick = [&](int32_t low, int32_t high) { return low + random.Random(high - low + 1); };
  for (int i = 0; i < 40; ++i) {
    const bool reverse = pick(0, 3) == 0;
    // Reversed skills are paired with living targets only.
    const bool dead = !reverse && pick(0, 2) == 0;
    MenuSkill k{pick(-20, 120), pick(0, 8), pick(0, 1) == 1, pick(0, 1) == 1, !reverse && pick(0, 1) == 1,
                pick(0, 1) == 1, reverse};
    // Without HP, SP or a cure for death the skill would do nothing at all, so it is given the
    // poison condition.
    if (!k.hp && !k.sp && !k.curesDeath) k.poison = true;
    cases.push_back({"seeded", k, {dead ? 0 : pick(1, 100), pick(0, 30), dead, !dead && pick(0, 1) == 1}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(std::vector<int32_t>{
                                                 c.k.power, c.k.variance, c.k.hp, c.k.sp, c.k.curesDeath, c.k.poison,
                                                 c.k.reverse, c.t.hp, c.t.sp, c.t.dead, c.t.poisoned}));
    TLcfSkillItem& heal = *DataBase().LcfSkill.Find(kHeal);
    heal.BasePower = c.k.power;
    heal.Variance = c.k.variance;
    heal.AffectHp = c.k.hp;
    heal.AffectSp = c.k.sp;
    heal.Field20 = c.k.reverse;
    heal.ConditionFlagCount = 3;
    // The positions stand for conditions 1, 2 and 3: death, one left out, and poison.
    heal.ConditionFlags = {static_cast<uint8_t>(c.k.curesDeath), 0, static_cast<uint8_t>(c.k.poison)};
    MakeParty({1, 2});
    HeroOf(kWren).LearnSkill(kHeal);
    Hurt(kWren, 100, 30);
    if (c.t.dead) Kill(kTam);
    // Follows Kill so the case's SP is applied; the death condition stays set.
    Hurt(kTam, c.t.hp, c.t.sp);
    if (c.t.poisoned) HeroOf(kTam).SetCondition(3, 1);
    Open();
    // Stops on the second member without confirming, because the variance draw has to be scripted
    // before the skill is cast.
    Script(Join({Command(kSkills), {kDecision, kDecision, kDown}}));
    ASSERT_EQ(menu_->SubState, TLcfMenuScene::msSkillTarget);
    const int64_t effect = std::max(0, c.k.power);
    int64_t draw = 0;
    if (effect > 0 && c.k.variance > 0) {
      const int64_t spread = std::max<int64_t>(1, effect * c.k.variance / 10);
      draw = pick(0, static_cast<int32_t>(spread));
      // The scripted generator expects a range of spread + 1, since the draw includes the spread
      // itself: spread 20 asks for 21 values. Nothing is scripted when power or variance is 0.
      fake_.Random.Expect(static_cast<int32_t>(spread + 1), static_cast<int32_t>(draw));
    }
    Script({kDecision});
    // The cast must have consumed the scripted draw, which shows that variance was really rolled.
    EXPECT_TRUE(fake_.Random.Exhausted());
    const SkillOutcome want = ModelMenuSkill(c.k, c.t, draw);
    EXPECT_EQ(HeroOf(kTam).Hp, want.hp);
    EXPECT_EQ(HeroOf(kTam).Sp, want.sp);
    EXPECT_EQ(HeroOf(kTam).GetCondition(1) != 0, want.dead);
    EXPECT_EQ(HeroOf(kTam).GetCondition(3) != 0, want.poisoned);
    // Wren starts with 30 SP and the skill costs 5, paid only if the target changed.
    EXPECT_EQ(HeroOf(kWren).Sp, want.changed ? 25 : 30);
    EXPECT_EQ(Played().back(), want.changed ? "Chime" : "Buzzer");
  }
}

TEST_F(MenuScene, WholePartyMedicineCoversTheListAndHealsEveryone) {
  MakeParty({1, 2, 3});
  // Just one elixir, so that the last use empties the stack while the target list is still open.
  Party().AddItem(kElixir, 1);
  Hurt(kWren, 10, 0);
  Hurt(kIvy, 99, 0);
  Open();
  Script({kDecision, kDecision});
  ASSERT_EQ(menu_->SubState, TLcfMenuScene::msItemTarget);
  EXPECT_TRUE(menu_->TargetWindow.WholeList);
  // One cursor spans all three members: 3 * 58 - 10 = 164 pixels high.
  EXPECT_EQ(menu_->TargetWindow.GetCursorRect(0).Height(), 3 * 58 - 10);
  Script({kDecision});
  EXPECT_EQ(HeroOf(kWren).Hp, 100);
  EXPECT_EQ(HeroOf(kIvy).Hp, 100);
  EXPECT_EQ(Party().ItemCount(kElixir), 0);
  // The last one is gone: the next decision is refused, and the list comes back clamped.
  Script({kDecision});
  EXPECT_EQ(Played().back(), "Buzzer");
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msItems);
  // The used-up entry has left the list, so the index must be brought back into range.
  EXPECT_EQ(menu_->ItemWindow.Index, 0);
}

TEST_F(MenuScene, BooksAndSeeds) {
  struct Case {
    const char* what;
    int32_t item;
    std::function<void()> prepare;
    bool used;
  };
  const Case cases[] = {
      {"a book teaches", kBook, [] {}, true},
      {"a book to a fallen hero", kBook, [this] { this->Kill(kTam); }, false},
      {"a book to a hero who knows the skill", kBook, [this] { this->HeroOf(kTam).LearnSkill(kHeal); }, false},
      {"a book to a hero who may not use it", kBook,
       [this] {
         TLcfItemItem& book = *this->DataBase().LcfItem.Find(kBook);
         // Flags are indexed from hero 1, so {1, 0} allows Wren and bars Tam. A count of 0, as set
         // for the other cases, leaves the book open to all.
         book.HeroFlagCount = 2;
         book.HeroFlags = {1, 0};
       },
       false},
      {"a book of a skill the database lacks", kLostBook, [] {}, false},
      {"a seed", kSeed, [] {}, true},
      {"a seed to a fallen hero", kSeed, [this] { this->Kill(kTam); }, false},
      {"a seed that moves nothing", kSeed,
       [this] {
         TLcfItemItem& seed = *this->DataBase().LcfItem.Find(kSeed);
         // With both bonuses at 0 the seed would change nothing, so it must be refused rather than
         // eaten.
         seed.Field41 = 0;
         seed.Field43 = 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLcfItemItem& seed = *DataBase().LcfItem.Find(kSeed);
    // Restores the seed and the book before prepare runs, since some cases alter these shared
    // records.
    seed.Field41 = 10;
    seed.Field43 = 3;
    TLcfItemItem& book = *DataBase().LcfItem.Find(kBook);
    book.HeroFlagCount = 0;
    book.HeroFlags.clear();
    MakeParty({1, 2});
    Party().AddItem(c.item, 2);
    c.prepare();
    // Taken after prepare, so a skill or bonus given there is part of the baseline.
    const int32_t skills = static_cast<int32_t>(HeroOf(kTam).Skills.size());
    const int32_t attack = HeroOf(kTam).AttackBonus;
    Open();
    Script(UseItem(0, 1));
    EXPECT_EQ(Party().ItemCount(c.item), c.used ? 1 : 2);
    EXPECT_EQ(Played().back(), c.used ? "Gulp" : "Buzzer");
    if (c.item == kBook && c.used) {
      EXPECT_TRUE(HeroOf(kTam).HasSkill(kHeal));
    }
    if (c.item == kLostBook) {
      EXPECT_EQ(static_cast<int32_t>(HeroOf(kTam).Skills.size()), skills);
    }
    if (c.item == kSeed) {
      // Field43 goes to the attack bonus and Field41 to the maximum HP bonus; a refused seed
      // leaves both alone.
      EXPECT_EQ(HeroOf(kTam).AttackBonus, attack + (c.used ? 3 : 0));
      EXPECT_EQ(HeroOf(kTam).MaxHpBonus, c.used ? 10 : 0);
    }
  }
}

TEST_F(MenuScene, SkillItemsAreCastByTheStrongestMember) {
  MakeParty({1, 2, 3});
  HeroOf(kWren).Level = 5;
  HeroOf(kTam).Level = 9;
  // Tam and Ivy tie at level 9, and the earlier member wins, so the target is fixed on row 1.
  HeroOf(kIvy).Level = 9;
  // Everyone has 0 SP, so the cast succeeding below also shows that the item asks no SP of its
  // caster.
  Hurt(kWren, 10, 0);
  Hurt(kTam, 10, 0);
  Hurt(kIvy, 10, 0);
  Party().AddItem(kWand, 1);
  Open();
  Script({kDecision, kDecision});
  ASSERT_EQ(menu_->SubState, TLcfMenuScene::msItemTarget);
  EXPECT_EQ(menu_->TargetWindow.FixedRow, 1);
  // Down must not move the fixed cursor. Tam is healed from 10 to 35, and Ivy below stays at 10.
  Script({kDown, kDecision});
  EXPECT_EQ(HeroOf(kTam).Hp, 35);
  EXPECT_EQ(HeroOf(kWren).Hp, 10);
  EXPECT_EQ(HeroOf(kIvy).Hp, 10);
  EXPECT_EQ(Played().back(), "Chime");
  EXPECT_EQ(Party().ItemCount(kWand), 0);

  // Scope 4: every member, one use.
  MakeParty({1, 2});
  Hurt(kWren, 10, 0);
  Hurt(kTam, 90, 0);
  Party().AddItem(kFan, 2);
  Open();
  Script({kDecision, kDecision});
  EXPECT_TRUE(menu_->TargetWindow.WholeList);
  Script({kDecision});
  EXPECT_EQ(HeroOf(kWren).Hp, 40);
  // Tam would reach 120 with the 30 points Wren gets, and is capped at 100.
  EXPECT_EQ(HeroOf(kTam).Hp, 100);
  EXPECT_EQ(Party().ItemCount(kFan), 1);

  // Nobody can act: the item is not usable.
  MakeParty({1});
  Hurt(kWren, 10, 0);
  // Condition 2 keeps the only member from acting, so there is no one to cast and the target list
  // never opens.
  HeroOf(kWren).SetCondition(2, 1);
  Party().AddItem(kFan, 1);
  Open();
  Script({kDecision, kDecision});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msItems);
  EXPECT_EQ(Played().back(), "Buzzer");
}

TEST_F(MenuScene, SkillsPayWhatTheHeaderShows) {
  struct Case {
    const char* what;
    int32_t skill;
    bool charm;
    // A halved fixed cost rounds up, a halved percentage cost rounds down: 15 becomes 7.
    int32_t cost;
  };
  const Case cases[] = {
      {"fixed", kHeal, false, 5},        {"fixed, halved up", kHalfOdd, true, 4}, {"percent", kPricey, false, 15},
      {"percent, halved", kPricey, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeParty({1, 2});
    TLcfgPlayerItem& wren = HeroOf(kWren);
    wren.LearnSkill(c.skill);
    if (c.charm) wren.Equipment[4] = kCharm;
    Hurt(kWren, 100, 30);
    Hurt(kTam, 20, 0);
    Open();
    Script(Join({Command(kSkills), {kDecision, kDecision}}));
    ASSERT_EQ(menu_->SubState, TLcfMenuScene::msSkillTarget);
    TLcfWindow& header = menu_->TargetWindow.CountHeader;
    EXPECT_TRUE(test::ShowsText(Graphic(), header.FrameSheet, 8, 8, 1, "Cost"));
    EXPECT_TRUE(test::ShowsText(Graphic(), header.FrameSheet, 110, 8, 0, MenuNumber("%3d", c.cost)));
    Script({kDown, kDecision});
    EXPECT_EQ(wren.Sp, 30 - c.cost);
    // The skills in the table may restore HP or SP, so the sum is checked. Tam starts at 20 and 0.
    EXPECT_GT(HeroOf(kTam).Hp + HeroOf(kTam).Sp, 20);
    // Wren now has less SP, 15 instead of 30 for the percentage skill, yet the header must still
    // show the same cost.
    EXPECT_TRUE(test::ShowsText(Graphic(), header.FrameSheet, 110, 8, 0, MenuNumber("%3d", c.cost)));
  }
}

TEST_F(MenuScene, FieldSkillsCheckTheirTargetBeforeAnythingIsPaid) {
  // Maps 5 and 7 are the destinations used below, and they must exist for the party to arrive.
  game_.WriteFile("Map0005.Imu", test::HeaderOnlyMapBytes());
  game_.WriteFile("Map0007.Imu", test::HeaderOnlyMapBytes());
  // An item casting the teleport skill with no destination: refused, nothing used.
  MakeParty({1});
  Party().AddItem(kDust, 1);
  Open();
  Script({kDecision, kDecision});
  EXPECT_EQ(Played().back(), "Buzzer");
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msItems);

  // With a destination: the list, then the party goes there.
  MakeParty({1});
  Party().AddItem(kDust, 1);
  save_->LcfgTeleport->AddTarget(7, 3, 4, false, 0);
  Open();
  Script({kDecision, kDecision});
  ASSERT_EQ(menu_->SubState, TLcfMenuScene::msTeleport);
  EXPECT_EQ(menu_->TeleportWindow.ItemCount, 1);
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msItems);
  // Cancel kept the cursor on the item, so the first decision reopens the destination list and the
  // second picks the one entry.
  Script({kDecision, kDecision});
  EXPECT_EQ(State().SceneState, ssField);
  EXPECT_EQ(save_->LcfgParty->MapId, 7);
  EXPECT_EQ(save_->LcfgParty->X(), 3);

  // Escape from the skill list: SP paid, the party at the escape point.
  MakeParty({1});
  HeroOf(kWren).LearnSkill(kEscape);
  Hurt(kWren, 100, 30);
  TLcfgTeleportItem& escape = *save_->LcfgTeleport->GetEscapePoint();
  escape.TargetMapId = 5;
  escape.TargetX = 9;
  escape.TargetY = 2;
  Open();
  // The decisions pick the hero and then the skill. Escape has one destination, so the party
  // leaves without a target list.
  Script(Join({Command(kSkills), {kDecision, kDecision}}));
  EXPECT_EQ(State().SceneState, ssField);
  // 4 of the 30 SP are paid, once the escape point has been found valid.
  EXPECT_EQ(HeroOf(kWren).Sp, 26);
  EXPECT_EQ(save_->LcfgParty->MapId, 5);

  // The switch item and the switch skill.
  MakeParty({1});
  Party().AddItem(kLever, 2);
  Open();
  Script({kDecision, kDecision});
  EXPECT_EQ(State().GetSwitch(3), 1);
  EXPECT_EQ(State().SceneState, ssField);
}

// ---- the equipment preview

TEST_F(MenuScene, EveryWayOutOfThePreviewPutsTheEquipmentBack) {
  struct Case {
    const char* what;
    // One way of ending the preview; the checks after it are the same for every way.
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"cancel", [this] { this->Script({kCancel}); }},
      {"decision on the worn item", [this] { this->Script({kLeft, kDecision}); }},
      {"cancel, then the next hero", [this] { this->Script({kCancel, kRight, kLeft}); }},
      {"the scene reset", [this] { this->menu_->Reset(); }},
      {"the window hidden", [this] { this->menu_->EquipWindow.Hide(); }},
      {"the scene destroyed", [this] { this->menu_.reset(); }},
      {"a lookup that raises",
       [this] {
         // A class id the database lacks makes the switch to this hero's neighbour raise midway.
         // The equipment must be back even then, and the id is restored afterwards.
         this->HeroOf(kWren).ClassId = 99;
         EXPECT_THROW(this->Script({kRight}), Exception);
         this->HeroOf(kWren).ClassId = -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeParty({1, 2});
    HeroOf(kWren).Equipment = {kSword, kShield, 0, 0, kRing};
    Party().AddItem(kSword, 1);
    Party().AddItem(kAxe, 1);
    // Copies, not references, so they keep the state from before the preview.
    const auto worn = HeroOf(kWren).Equipment;
    const auto ids = Party().ItemIds;
    const auto counts = Party().ItemCounts;
    Open();
    // Command, hero, weapon slot, then Right from the spare sword to the axe. The sword case steps
    // back with Left to pick what is already worn.
    Script(Join({Command(kEquip), {kDecision, kDecision, kRight}}));
    // The axe's stats are shown; between frames the hero wears what it wore.
    ASSERT_TRUE(menu_->EquipWindow.Previewing());
    EXPECT_TRUE(test::ShowsText(Graphic(), menu_->EquipWindow.Stats.FrameSheet, 92, 24, 2, "  45"));
    EXPECT_EQ(HeroOf(kWren).Equipment, worn);
    c.leave();
    EXPECT_EQ(HeroOf(kWren).Equipment, worn);
    // The inventory must match too: trying an item on takes nothing from it, and confirming the
    // worn sword swaps nothing.
    EXPECT_EQ(Party().ItemIds, ids);
    EXPECT_EQ(Party().ItemCounts, counts);
  }
}

// Left and Right go to the previous and the next member, cyclically; the key is read before the
// screen fades (the fade takes the frame's keys away).
TEST_F(MenuScene, LeftAndRightStepThroughThreeMembersOnEquipmentAndStatus) {
  struct Case {
    const char* what;
    int command;
    std::vector<uint32_t> keys;
    int32_t hero;
  };
  const Case cases[] = {
      {"equipment, right", kEquip, {kRight}, kTam},
      {"equipment, left", kEquip, {kLeft}, kIvy},
      {"equipment, right twice", kEquip, {kRight, kRight}, kIvy},
      {"equipment, right then left", kEquip, {kRight, kLeft}, kWren},
      {"status, right", kStatus, {kRight}, kTam},
      {"status, left", kStatus, {kLeft}, kIvy},
      {"status, right three times", kStatus, {kRight, kRight, kRight}, kWren},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeParty({1, 2, 3});
    Open();
    // With the party 1, 2, 3, Right from Wren gives Tam, Left wraps round to Ivy, and three Rights
    // come back to Wren.
    Script(Join({Command(c.command), {kDecision}, c.keys}));
    EXPECT_EQ(c.command == kEquip ? menu_->EquipWindow.HeroId : menu_->StatusViewWindow.HeroId, c.hero);
  }
}

TEST_F(MenuScene, TheGameResetWhileAnItemIsTriedOnLeavesTheNewHeroesAlone) {
  MakeParty({1, 2});
  HeroOf(kWren).Equipment = {kSword, kShield, 0, 0, kRing};
  Party().AddItem(kAxe, 1);
  Open();
  // The axe is the sole entry for the slot, so it is previewed as soon as the list opens, without
  // a Right.
  Script(Join({Command(kEquip), {kDecision, kDecision}}));
  ASSERT_TRUE(menu_->EquipWindow.Previewing());
  // The reset's order: the live state first (the heroes made anew), then the scenes.
  save_->Reset();
  // The scene still remembers the old sword and shield here. Writing them back would dress the
  // newly made hero in equipment from the finished game.
  menu_->Reset();
  EXPECT_EQ(HeroOf(kWren).Equipment, (TEquipmentIds{0, 0, 0, 0, 0}));
  // Destroying the scene is a second chance to restore old equipment, so it is checked separately.
  menu_.reset();
  EXPECT_EQ(HeroOf(kWren).Equipment, (TEquipmentIds{0, 0, 0, 0, 0}));
}

TEST_F(MenuScene, EquipmentIsRefusedWhenFixedCursedOrLocked) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int slot;
  };
  const Case cases[] = {
      {"fixed equipment", [this] { this->HeroOf(kWren).LockEquipment = 1; }, 0},
      {"the cursed ring", [] {}, 4},
      {"a condition locking equipment",
       [this] {
         this->DataBase().LcfStatus.Find(3)->LockEquipment = 1;
         this->HeroOf(kWren).SetCondition(3, 1);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One case sets this lock in the shared database, so it is cleared before each case.
    DataBase().LcfStatus.Find(3)->LockEquipment = 0;
    MakeParty({1});
    HeroOf(kWren).Equipment = {kSword, kShield, 0, 0, kRing};
    Party().AddItem(kAxe, 1);
    c.prepare();
    Open();
    Script(Join({Command(kEquip), {kDecision}, Repeat(kDown, c.slot), {kDecision}}));
    EXPECT_EQ(Played().back(), "Buzzer");
    // The refusal happens at the slot: the item list is never entered and no preview starts.
    EXPECT_FALSE(menu_->EquipWindow.Active);
    EXPECT_FALSE(menu_->EquipWindow.Previewing());
    // Applies to the hero's own lock, where the list is also left without entries; the other two
    // refusals make no claim about it.
    if (HeroOf(kWren).LockEquipment != 0) {
      EXPECT_EQ(menu_->EquipWindow.ItemCount, 0);
    }
  }
}

TEST_F(MenuScene, EquippingAndPreviewColours) {
  MakeParty({1, 2});
  HeroOf(kWren).Equipment = {kSword, kShield, 0, 0, 0};
  Party().AddItem(kAxe, 1);
  Open();
  Script(Join({Command(kEquip), {kDecision, kDecision}}));
  // The axe: attack up, defense and agility down, spirit equal.
  ASSERT_EQ(menu_->EquipWindow.CurrentChoice(), kAxe);
  TLumenSheet& stats = menu_->EquipWindow.Stats.FrameSheet;
  const struct {
    // Colour 2 marks a rise, 3 a drop and 0 no change. The rows are 16 pixels apart, from y 24 for
    // attack to y 72 for agility.
    int32_t value, color;
  } want[] = {{45, 2}, {15, 3}, {10, 0}, {9, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(test::ShowsText(Graphic(), stats, 92, 24 + 16 * i, want[i].color, MenuNumber("%4d", want[i].value))) << i;
  }
  Script({kDecision});
  EXPECT_EQ(HeroOf(kWren).Equipment[0], kAxe);
  // The axe empties the shield slot as well, so both sword and shield return to the inventory.
  EXPECT_EQ(HeroOf(kWren).Equipment[1], 0);
  EXPECT_EQ(Party().ItemCount(kSword), 1);
  EXPECT_EQ(Party().ItemCount(kShield), 1);
  EXPECT_EQ(Party().ItemCount(kAxe), 0);
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
}

TEST_F(MenuScene, QuitAsksThenResets) {
  MakeParty({1});
  Open();
  // Down moves to the second answer, which declines. The cursor stays on quit, so a lone decision
  // asks again.
  Script(Join({Command(kQuit), {kDown, kDecision}}));
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
  Script({kDecision, kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
  Script({kDecision});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msQuit);
  // Update is called directly because confirming raises ELumenDrawReset, which the test has to
  // catch itself.
  Keys(kDecision);
  EXPECT_THROW(menu_->Update(), ELumenDrawReset);
  // The scene and the menu's started flag must already be reset when the exception leaves, as
  // nothing after the throw runs.
  EXPECT_EQ(State().SceneState, ssField);
  EXPECT_EQ(menu_->Started, 0);
}

}  // namespace
}  // namespace kestrel
