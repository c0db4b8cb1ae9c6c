// The battle interpreter: which battle event page starts at which moment, once per battle, and its
// update with the one-line banner and the living enemies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

using test::CheapLines;
using test::SetScript;
using T = TLcfBattleEventTrigger;
using TState = test::TFakeMessageWindow::TState;

// Troop 1 with two pages, heroes 1 and 2 with hero 1 alone in the party, two enemies of 100 HP.
class BattleScripterTest : public testing::Test {
public:
  BattleScripterTest() {
    game_.Draw();
    TLcfDataBase& db = game_.Driver.Game.Database;
    db.LcfPlayer.GetOrCreate(1);
    db.LcfPlayer.GetOrCreate(2);
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
    // The pages get different lengths so that a test can tell from the line count which one was
    // started: page 1 gives a frame of 2 lines, page 2 one of 3.
    SetScript(*troop.Pages.GetOrCreate(1), CheapLines(1));
    SetScript(*troop.Pages.GetOrCreate(2), CheapLines(2));
    game_.Begin();
    TLcfgPartyInfo& party = *game_.Save().LcfgPartyInfo;
    while (party.MemberCount > 0) party.RemoveMember(party.GetMemberId(0));
    // Hero 2 exists in the save data but stays outside the party, which the rows on membership
    // rely on.
    party.AddMember(1);
    for (int32_t id : {1, 2}) {
      TLcfgPlayerItem& hero = Hero(id);
      // Raises or lowers the bonus by the difference to 100, so the maximum is 100 whatever the
      // database gives; a hero with 60 would get 40 more. HP and percentage are then the same
      // number.
      hero.MaxHpBonus += 100 - hero.GetMaxHp();
      hero.Hp = 100;
    }
    for (int i = 0; i < 2; ++i) {
      // The battler ids count from 1, while the tests and the triggers count enemies from 0.
      enemies_.push_back(std::make_unique<test::TestBattler>(i + 1, context_));
      enemies_.back()->Hp = 100;
      // The roster only borrows the battlers; enemies_ owns them and must keep them as long as the
      // roster is in use.
      roster_.Enemies.push_back(enemies_.back().get());
    }
    game_.Save().Hooks.Enemies = &roster_;
    game_.Save().Hooks.BattleScene = &battle_;
    game_.System().SceneState = ssBattle;
  }

  TLcfgBattleScripter& Scripter() { return *game_.Save().LcfgBattleScripter; }
  // Returns the database's own page, so a test that edits the trigger changes what the next
  // StartPage reads. Only ids 1 and 2 exist; the result of Find is dereferenced unchecked.
  TLcfBattleEventPageItem& Page(int32_t id) { return *game_.Driver.Fake.DataBase.LcfMonGroup.Find(1)->Pages.Find(id); }
  // Looks up by hero id and not by party place, which also reaches hero 2 outside the party.
  TLcfgPlayerItem& Hero(int32_t id) { return *game_.Save().LcfgPlayer->GetHero(id); }
  test::TestBattler& Enemy(int32_t index) { return *enemies_[static_cast<size_t>(index)]; }

  // Must be declared before context_, whose initializer already asks game_ for its save data and
  // system.
  test::TScripterDriver game_;
  TBattlerContext context_{game_.Save().Services, game_.System(), game_.Save().Hooks};
  test::FakeBattleScene battle_;
  test::FakeEnemyRoster roster_;
  std::vector<std::unique_ptr<test::TestBattler>> enemies_;
};

// Each row gives page 1 one trigger and the game one state, then asks at a single moment. Switch,
// variable, exhaustion and HP conditions are asked at the battle start and after an action; turn
// and command conditions at the start and before an action. HP conditions also need an acting
// battler.
TEST_F(BattleScripterTest, APageStartsWhenItsConditionsHoldAtItsMoment) {
  using W = BattleScripterTest;
  enum TActing { kNone, kEnemy0, kEnemy1, kHero1, kHero2 };
  struct Case {
    const char* name;
    std::function<void(T&)> page;
    std::function<void(W&)> state;
    int32_t timing;
    TActing acting;
    bool starts;
  };
  auto none = [](W&) {};
  // Assigns the flags instead of adding to them, so the trigger has this one condition.
  auto switchA = [](T& t) {
    t.Flags = T::kSwitchA;
    t.SwitchA = 3;
  };
  auto switchOn = [](W& w) { w.game_.System().SetSwitch(3, 1); };
  auto variable = [](int32_t value) {
    return [value](T& t) {
      t.Flags = T::kVariable;
      t.VariableID = 4;
      t.VariableValue = value;
    };
  };
  // The interval repeats the start turn: 1 + 2n gives 1, 3, 5, so turn 5 matches. With interval 0
  // only the start turn itself counts, and turn 5 does not match 4.
  auto partyTurn = [](int32_t start, int32_t interval) {
    return [=](T& t) {
      t.Flags = T::kTurn;
      t.TurnStart = start;
      t.TurnInterval = interval;
    };
  };
  auto exhaustion = [](int32_t low, int32_t high) {
    return [=](T& t) {
      t.Flags = T::kExhaustion;
      t.ExhaustionLow = low;
      t.ExhaustionHigh = high;
    };
  };
  // With enemy 0 at 50, the range 40 to 60 holds and 60 to 100 does not. An index without an
  // enemy, such as 5, fails quietly instead of raising an error.
  auto enemyHp = [](int32_t index, int32_t low, int32_t high) {
    return [=](T& t) {
      t.Flags = T::kEnemyValue;
      t.EnemyIndex = index;
      t.EnemyRangeLow = low;
      t.EnemyRangeHigh = high;
    };
  };
  // The upper bound belongs to the range: hero 1 at 30 of 100 HP meets 0 to 30.
  auto heroHp = [](int32_t id, int32_t low, int32_t high) {
    return [=](T& t) {
      t.Flags = T::kHeroValue;
      t.HeroID = id;
      t.HeroRangeLow = low;
      t.HeroRangeHigh = high;
    };
  };
  // Names enemy 1, whose turn counter must reach 2. It holds when nobody acts or when that enemy
  // acts, but not during another battler's action.
  auto enemyTurn = [](T& t) {
    t.Flags = T::kEnemyTurn;
    t.EnemyTurnIndex = 1;
    t.EnemyTurnStart = 2;
  };
  auto heroTurn = [](T& t) {
    t.Flags = T::kHeroTurn;
    t.TurnHeroID = 1;
    t.HeroTurnStart = 1;
    t.HeroTurnInterval = 2;
  };
  auto command = [](T& t) {
    t.Flags = T::kHeroCommand;
    t.CommandHeroID = 1;
    t.CommandID = 3;
  };
  // One state shared by most rows, with numbers chosen to meet the triggers above: hero turn 3 = 1
  // + 2 and variable 4 at exactly 10. Hero 2 gets 30 HP as well, so the row about him can fail
  // only because he is outside the party.
  auto turns = [](W& w) {
    w.game_.Save().LcfgPartyInfo->TurnCount = 5;
    w.Enemy(1).TurnCounter = 2;
    w.Hero(1).TurnCounter = 3;
    w.Hero(1).LastCommand = 3;
    w.game_.System().SetVariable(4, 10);
    w.Enemy(0).Hp = 50;
    w.Hero(1).Hp = 30;
    w.Hero(2).Hp = 30;
  };
  const int32_t start = btBattleStart, before = btBeforeAction, after = btAfterAction;
  const std::vector<Case> cases{
      {"no condition never starts", [](T& t) { t.Flags = 0; }, none, start, kNone, false},
      {"switch on", switchA, switchOn, start, kNone, true},
      {"switch off", switchA, none, start, kNone, false},
      {"switch B", [](T& t) { t.Flags = T::kSwitchB; t.SwitchB = 3; }, switchOn, after, kNone, true},
      {"a state condition is not asked before an action", switchA, switchOn, before, kNone, false},
      {"variable at the value", variable(10), turns, start, kNone, true},
      {"variable below the value", variable(11), turns, after, kNone, false},
      {"party turn 5 of 1 + 2n", partyTurn(1, 2), turns, before, kNone, true},
      {"party turn 5 is not turn 4", partyTurn(4, 0), turns, start, kNone, false},
      {"a turn condition is not asked after an action", partyTurn(1, 2), turns, after, kNone, false},
      {"exhaustion within", exhaustion(0, 100), turns, after, kNone, true},
      {"exhaustion outside", exhaustion(101, 200), turns, start, kNone, false},
      {"enemy HP within, an acting battler", enemyHp(0, 40, 60), turns, after, kHero1, true},
      {"enemy HP without an acting battler", enemyHp(0, 40, 60), turns, after, kNone, false},
      {"enemy HP outside", enemyHp(0, 60, 100), turns, after, kEnemy0, false},
      {"enemy HP of a troop index without an enemy", enemyHp(5, 0, 100), turns, after, kEnemy0, false},
      {"hero HP of a member", heroHp(1, 0, 30), turns, after, kEnemy1, true},
      {"hero HP of a hero outside the party", heroHp(2, 0, 30), turns, after, kEnemy1, false},
      {"hero HP without an acting battler", heroHp(1, 0, 30), turns, after, kNone, false},
      {"enemy turn, nobody acting", enemyTurn, turns, before, kNone, true},
      {"enemy turn, that enemy acting", enemyTurn, turns, before, kEnemy1, true},
      {"enemy turn, another acting", enemyTurn, turns, before, kEnemy0, false},
      {"enemy turn not reached", enemyTurn, none, before, kNone, false},
      {"hero turn, nobody acting", heroTurn, turns, before, kNone, true},
      {"hero turn, that hero acting", heroTurn, turns, start, kHero1, true},
      {"hero turn, another acting", heroTurn, turns, before, kHero2, false},
      {"command used by that hero", command, turns, before, kHero1, true},
      {"command without an acting battler", command, turns, before, kNone, false},
      {"command of another hero acting", command, turns, before, kHero2, false},
      {"another command", command, [&](W& w) { turns(w); w.Hero(1).LastCommand = 2; }, before, kHero1, false},
      {"every condition must hold",
       [](T& t) {
         // The switch is on but variable 4 is still 0, below 10, so one condition that holds is
         // not enough.
         t.Flags = T::kSwitchA | T::kVariable;
         t.SwitchA = 3;
         t.VariableID = 4;
         t.VariableValue = 10;
       },
       switchOn, start, kNone, false},
      {"a page with both kinds is asked at both moments",
       [](T& t) {
         t.Flags = T::kSwitchA | T::kTurn;
         t.SwitchA = 3;
       },
       [&](W& w) { switchOn(w); w.game_.Save().LcfgPartyInfo->TurnCount = 0; }, after, kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleScripterTest& w = *this;
    TLcfBattleEventPageItem& page = Page(1);
    // Clears what the previous row wrote, because a row's page function sets only the fields it
    // needs.
    page.Trigger.Initialize();
    c.page(page.Trigger);
    // A page without conditions never starts. If page 2 had any that held, StartPage could go on
    // to it when page 1 is refused, and the interpreter would run in rows that expect it idle.
    Page(2).Trigger.Flags = 0;
    game_.System().Initialize();
    game_.Save().LcfgPartyInfo->TurnCount = 0;
    for (int i = 0; i < 2; ++i) {
      Enemy(i).Hp = 100;
      Enemy(i).TurnCounter = 0;
    }
    for (int32_t id : {1, 2}) {
      Hero(id).Hp = 100;
      Hero(id).TurnCounter = 0;
      Hero(id).LastCommand = 0;
    }
    // Has to come after the resets above, which would otherwise wipe the row's switches, counters
    // and HP.
    c.state(w);
    // The casts give the chain one common pointer type, since an enemy and a hero are different
    // classes below TLcfgUnitItem.
    const TLcfgUnitItem* acting = c.acting == kEnemy0   ? &Enemy(0)
                                  : c.acting == kEnemy1 ? &Enemy(1)
                                  : c.acting == kHero1  ? static_cast<TLcfgUnitItem*>(&Hero(1))
                                  : c.acting == kHero2  ? static_cast<TLcfgUnitItem*>(&Hero(2))
                                                        : nullptr;
    // Drops the page and the done mark of the previous row; with the mark left, page 1 could not
    // start again.
    Scripter().Initialize();
    Scripter().StartPage(1, c.timing, acting);
    EXPECT_EQ(Scripter().IsRunning(), c.starts);
    // A refused page must stay unmarked, so that it can still start at a later moment of the same
    // battle.
    EXPECT_EQ(Scripter().PageDone[0], c.starts ? 1 : 0);
  }
}

TEST_F(BattleScripterTest, EachPageRunsOncePerBattle) {
  for (int32_t id : {1, 2}) {
    Page(id).Trigger.Flags = T::kSwitchA;
    Page(id).Trigger.SwitchA = 1;
  }
  game_.System().SetSwitch(1, 1);
  TLcfgBattleScripter& scripter = Scripter();
  // Both pages meet their condition, yet one call starts only the first that is not done.
  scripter.StartPage(1, btBattleStart, nullptr);
  ASSERT_EQ(scripter.CallStack.Count(), 1);
  EXPECT_EQ(scripter.TopFrame().Lines.Count(), 2) << "page 1";
  EXPECT_EQ(scripter.TopFrame().EventId, 0);
  // Page 1 is done, so page 2 starts and is put on top of page 1, which has not run yet. The third
  // call finds both done and adds nothing.
  scripter.StartPage(1, btAfterAction, nullptr);
  ASSERT_EQ(scripter.CallStack.Count(), 2);
  EXPECT_EQ(scripter.TopFrame().Lines.Count(), 3) << "page 2";
  scripter.StartPage(1, btAfterAction, nullptr);
  EXPECT_EQ(scripter.CallStack.Count(), 2);

  // Clearing the marks lets a page start again but leaves the call stack alone, so the count grows
  // from 2 to 3.
  scripter.ClearPageFlags();
  scripter.StartPage(1, btAfterAction, nullptr);
  EXPECT_EQ(scripter.CallStack.Count(), 3);
  scripter.Initialize();
  EXPECT_EQ(scripter.PageDone[0], 0) << "a new battle";
  EXPECT_THROW(scripter.StartPage(2, btBattleStart, nullptr), Exception) << "a troop the database lacks";
}

TEST_F(BattleScripterTest, TheBannerShowsOneLineABox) {
  TLcfgBattleScripter& scripter = Scripter();
  test::TFakeMessageWindow& window = game_.Driver.Window;
  TLcfMessagePool& pool = game_.Save().Services.MessagePool;
  // The leading blank line must be skipped: the first banner shows "first", not an empty box.
  for (const char* line : {"", "first", "second"}) pool.Add(line);
  scripter.Update();
  EXPECT_TRUE(window.Calls.empty()) << "nothing without a running page";

  // The same pool lines stay unshown until a page is running; this frame is what lets the banner
  // open.
  scripter.PushFrame(test::ScriptText(CheapLines(2)), 0);
  scripter.Update();
  EXPECT_EQ(window.Calls, std::vector<std::string>{"SetupBanner"});
  EXPECT_EQ(window.Lines, std::vector<std::string>{"first"});
  EXPECT_EQ(scripter.WaitMessage, 1);
  EXPECT_EQ(scripter.TopFrame().Index, 0);
  scripter.Update();
  EXPECT_EQ(pool.Count(), 1) << "the open banner holds the next line";
  // Closing the box is enough for the next line to be shown, but the page's own commands stay held
  // at index 0 until the window is hidden.
  window.Close();
  scripter.Update();
  EXPECT_EQ(window.Lines, std::vector<std::string>{"second"});
  scripter.Update();
  EXPECT_EQ(scripter.TopFrame().Index, 0) << "the interpreter waits for its message";
  // With the pool empty and the window hidden, one update runs both lines of the page to its end.
  window.State = TState::Hidden;
  scripter.Update();
  EXPECT_FALSE(scripter.IsRunning());
}

TEST_F(BattleScripterTest, CommandsRunOnlyWhileAnEnemyLivesAndAWaitStopsTheEvents) {
  TLcfgBattleScripter& scripter = Scripter();
  TLcfgScriptData& frame = scripter.PushFrame(test::ScriptText("22410\nShowMessage\n22410"), 0);
  // The two enemies fail in different ways, one at 0 HP and one with HP but not present, so
  // neither counts as living.
  Enemy(0).Hp = 0;
  Enemy(1).Present = 0;
  scripter.Update();
  EXPECT_EQ(frame.Index, 0);
  Enemy(1).Present = 1;
  // The open box keeps ShowMessage from starting, so the page stops at index 1 after running the
  // command before it.
  game_.Driver.Window.State = TState::Open;
  scripter.Update();
  EXPECT_EQ(frame.Index, 1) << "up to the message, which waits for the box";
  // Exactly one call over both updates, although the first update ran no command.
  EXPECT_EQ(battle_.Calls, std::vector<std::string>{"SetEventsEnabled 0"});
  EXPECT_FALSE(battle_.EventsEnabled);
}

}  // namespace
}  // namespace kestrel
