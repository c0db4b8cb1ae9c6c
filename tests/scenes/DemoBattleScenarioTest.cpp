// The demo's battles played through: the title, a new game, the road to the meadow, a walk there until
// the monsters come, a fight won, the guard run from and then beaten, and a night at the inn. A small
// player reads the game each frame and presses keys for the next one, so the run is the same every
// time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoEncounters.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/DemoPlayer.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Square = std::pair<int32_t, int32_t>;

constexpr int32_t kMeadowId = 1;
// Where the road from the village arrives on the meadow, and its way back.
constexpr Square kMeadowRoad{10, 14};
constexpr Square kVillageRoad{10, 14};
// Two squares of grass on the meadow the party walks between until the monsters come.
constexpr Square kGrassWest{3, 11}, kGrassEast{8, 11};
// The hero command window's rows: attack first, escape fourth.
constexpr int32_t kAttackRow = 0, kEscapeRow = 3;

enum class Step {
  NewGame, ToMeadow, Encounter, AfterEncounter, GuardEscape, GuardWin, ToVillage, ToHouse, Inn, Home, GuardLose, Done
};

const char* StepName(Step step) {
  static const char* const names[] = {"new game", "to the meadow", "encounter", "after the encounter", "guard: escape",
                                      "guard: win", "to the village", "to the house", "inn", "home", "guard: lose",
                                      "done"};
  return names[static_cast<int>(step)];
}

// One battle as the player saw it.
struct TBattleSeen {
  int32_t Troop = 0;
  std::string Backdrop;
  std::string Music;
  // The backdrop's top-left pixel and a pixel of the status window's frame, once the battle was up.
  std::optional<uint16_t> Sky;
  std::optional<uint16_t> StatusFrame;
  bool Escaped = false;
  // Back on the map.
  int32_t Map = 0;
  std::string MapMusic;
  int32_t Gold = 0;
};

struct TPlayLog {
  Step Reached = Step::NewGame;
  std::vector<TBattleSeen> Battles;
  std::string MusicBeforeEncounter;
  std::vector<int32_t> Party;
  bool RageShown = false;
  int32_t GoldBeforeInn = 0;
  bool HurtBeforeInn = false;
  bool WholeAfterInn = false;
  int32_t GoldAfterInn = 0;
  int32_t Escapes = 0;
  bool GuardBeaten = false;
  int32_t GuardPageAfter = 0;
  // After a lost encounter.
  bool WokeUp = false;
  int32_t HomeMap = 0;
  Square HomeSquare{};
  int32_t HomeDirection = 0;
  bool WholeAtHome = false;
  int32_t Defeats = 0;
};

// Win every battle (the guard run from first), or come to the meadow with 1 HP each and give no
// commands, in an encounter or against the guard.
enum class Plan { Win, LoseEncounter, LoseToGuard };

class TBattlePlayer : test::TDemoPlayerBase {
public:
  TBattlePlayer(test::TKestrelHarness& run, TPlayLog& log, Plan plan) : TDemoPlayerBase(run), log_(log), plan_(plan) {}

  void operator()(int64_t wait) {
    wait_ = wait;
    if (wait < busyUntil_) return;
    TFormLcfGameMain& game = *run_.Game;
    if (!game.LcfgSystem || !game.SaveData) return;
    if (System().SceneState == ssBattle) {
      Fight();
      return;
    }
    if (inBattle_) LeaveBattle();
    switch (log_.Reached) {
      case Step::NewGame:
        if (TitleOpenAt(0)) {
          Press(VK_RETURN);
          Next(Step::ToMeadow);
        }
        break;
      case Step::ToMeadow:
        if (OnField() && MapId() == kMeadowId) {
          for (int32_t i = 0; i < Save().LcfgPartyInfo->MemberCount; ++i) {
            log_.Party.push_back(Save().LcfgPartyInfo->GetMemberId(i));
            if (plan_ != Plan::Win) Save().LcfgPlayer->Find(Save().LcfgPartyInfo->GetMemberId(i))->Hp = 1;
          }
          Next(plan_ == Plan::LoseToGuard ? Step::GuardLose : Step::Encounter);
        } else if (OnField()) {
          WalkTo(kVillageRoad);
        }
        break;
      case Step::Encounter:
        if (OnField()) {
          log_.MusicBeforeEncounter = System().CurrentMusic.Name;
          const Square at{Party().X(), Party().Y()};
          if (at == target_) target_ = target_ == kGrassWest ? kGrassEast : kGrassWest;
          WalkTo(target_);
        }
        break;
      case Step::AfterEncounter:
        if (plan_ == Plan::LoseEncounter) {
          Next(Step::Home);
        } else if (OnField()) {
          Next(Step::GuardEscape);
        }
        break;
      case Step::Home:
        if (MessageUp()) {
          log_.WokeUp = true;
          Press(VK_RETURN, 8);
        } else if (log_.WokeUp && OnField() && !Save().LcfgScripter->IsRunning()) {
          log_.HomeMap = MapId();
          log_.HomeSquare = {Party().X(), Party().Y()};
          log_.HomeDirection = Party().Direction;
          log_.WholeAtHome = PartyWhole();
          log_.Defeats = Save().LcfgPartyInfo->DefeatCount;
          Next(Step::Done);
        }
        break;
      case Step::GuardLose:
        if (MessageUp()) {
          Press(VK_RETURN, 8);
        } else if (!log_.Battles.empty() && OnField() && !Save().LcfgScripter->IsRunning()) {
          log_.HomeMap = MapId();
          log_.HomeSquare = {Party().X(), Party().Y()};
          log_.WholeAtHome = PartyWhole();
          log_.Defeats = Save().LcfgPartyInfo->DefeatCount;
          log_.GuardBeaten = System().GetSwitch(demo::kGuardBeatenSwitch) != 0;
          log_.Escapes = System().GetVariable(demo::kGuardEscapesVariable);
          Next(Step::Done);
        } else if (OnField()) {
          FaceAndAct({demo::kGuardX, demo::kGuardY});
        }
        break;
      case Step::GuardEscape:
      case Step::GuardWin:
        if (MessageUp()) {
          Press(VK_RETURN, 8);
        } else if (OnField() && (System().GetVariable(demo::kGuardEscapesVariable) > 0 || System().GetSwitch(demo::kGuardBeatenSwitch))) {
          log_.Escapes = System().GetVariable(demo::kGuardEscapesVariable);
          if (log_.Reached == Step::GuardWin && System().GetSwitch(demo::kGuardBeatenSwitch)) {
            log_.GuardBeaten = true;
            log_.GuardPageAfter = GuardPage();
            Next(Step::ToVillage);
          } else if (log_.Reached == Step::GuardEscape) {
            Next(Step::GuardWin);
          } else {
            FaceAndAct({demo::kGuardX, demo::kGuardY});
          }
        } else if (OnField()) {
          FaceAndAct({demo::kGuardX, demo::kGuardY});
        }
        break;
      case Step::ToVillage:
        if (MessageUp()) {
          Press(VK_RETURN, 8);
        } else if (OnField() && MapId() == demo::kVillageId) {
          Next(Step::ToHouse);
        } else if (OnField()) {
          WalkTo(kMeadowRoad);
        }
        break;
      case Step::ToHouse:
        if (OnField() && MapId() == demo::kHouseId) {
          spoken_ = false;
          Next(Step::Inn);
        } else if (OnField()) {
          WalkTo({demo::kVillageDoorX, demo::kVillageDoorY});
        }
        break;
      case Step::Inn:
        // The house greets a first visit before the innkeeper is asked.
        if (MessageUp()) {
          if (spoken_ && !innAsked_) {
            innAsked_ = true;
            log_.GoldBeforeInn = Save().LcfgPartyInfo->Gold;
            log_.HurtBeforeInn = !PartyWhole();
          }
          Press(VK_RETURN, 8);
        } else if (innAsked_ && OnField() && !Save().LcfgScripter->IsRunning()) {
          log_.GoldAfterInn = Save().LcfgPartyInfo->Gold;
          log_.WholeAfterInn = PartyWhole();
          Next(Step::Done);
        } else if (OnField()) {
          FaceAndAct({demo::kInnkeeperX, demo::kInnkeeperY});
        }
        break;
      case Step::Done:
        break;
    }
  }

private:
  TLcfgSystem& System() const { return *run_.Game->LcfgSystem; }
  int32_t MapId() const { return Party().MapId; }
  TLcfBattleScene* Battle() const { return dynamic_cast<TLcfBattleScene*>(run_.Game->SceneOf(ssBattle)); }
  // On the field with no message up.
  bool OnField() const { return TDemoPlayerBase::OnField() && !MessageUp(); }
  bool PartyWhole() const {
    const TLcfgPartyInfo& party = *Save().LcfgPartyInfo;
    for (int32_t i = 0; i < party.MemberCount; ++i) {
      const TLcfgPlayerItem& hero = *Save().LcfgPlayer->Find(party.GetMemberId(i));
      if (hero.Hp != hero.GetMaxHp()) return false;
    }
    return true;
  }
  int32_t GuardPage() const {
    const TLcfgEventItem* guard = Save().LcfgMap->Events.Find(demo::kGuardEventId);
    return guard ? guard->GetPageId() : 0;
  }
  void Next(Step step) { log_.Reached = step; }

  // ---- battles: fight with the attack, or run from the guard with the escape command.
  void Fight() {
    TLcfBattleScene& battle = *Battle();
    if (!inBattle_) {
      inBattle_ = true;
      TBattleSeen seen;
      seen.Troop = battle.TroopId;
      seen.Backdrop = battle.BackdropName;
      seen.Music = System().CurrentMusic.Name;
      log_.Battles.push_back(seen);
      if (log_.Reached == Step::Encounter) Next(Step::AfterEncounter);
    }
    TBattleSeen& seen = log_.Battles.back();
    if (battle.Phase == bpPartyCommand && battle.PartyCommandWindow.Active && Bright() && !seen.Sky) {
      const TLumenBoard& board = run_.Game->GameDraw->Board;
      seen.Sky = test::BoardPixel(board, 4, 2);
      seen.StatusFrame = test::BoardPixel(board, 76, 160);
    }
    if (battle.Phase == bpEscape) seen.Escaped = true;
    if (System().GetSwitch(demo::kGuardRageSwitch)) log_.RageShown = true;
    const bool flee = log_.Reached == Step::GuardEscape && battle.TroopId == demo::kGuardTroop;
    if (plan_ != Plan::Win) {
      // Fight, then leave the monsters to it.
      if (battle.Phase == bpPartyCommand && battle.PartyCommandWindow.Active) Press(VK_RETURN, 4);
      if (MessageUp()) Press(VK_RETURN, 4);
    } else if (battle.Phase == bpPartyCommand && battle.PartyCommandWindow.Active) {
      Press(battle.PartyCommandWindow.Index == 0 ? VK_RETURN : VK_UP, 4);
    } else if (battle.CommandWindow.Active && battle.CommandWindow.IsOpen()) {
      const int32_t row = flee ? kEscapeRow : kAttackRow;
      Press(battle.CommandWindow.Index == row ? VK_RETURN : VK_DOWN, 4);
    } else {
      Press(VK_RETURN, 4);
    }
  }
  void LeaveBattle() {
    if (!OnField() && !(System().SceneState == ssField && Bright())) return;
    inBattle_ = false;
    TBattleSeen& seen = log_.Battles.back();
    seen.Map = MapId();
    seen.MapMusic = System().CurrentMusic.Name;
    seen.Gold = Save().LcfgPartyInfo->Gold;
  }

  // ---- walking
  void WalkTo(Square goal) { TDemoPlayerBase::WalkTo(goal.first, goal.second); }
  void FaceAndAct(Square at) {
    if (TDemoPlayerBase::FaceAndAct(at.first, at.second)) spoken_ = true;
  }

  TPlayLog& log_;
  Plan plan_;
  bool inBattle_ = false;
  bool spoken_ = false;
  bool innAsked_ = false;
  Square target_ = kGrassWest;
};

struct TPlayResult {
  TPlayLog Log;
  std::vector<uint32_t> Crcs;
  int Status = -1;
  bool TimedOut = false;
  std::vector<std::string> Messages;
};

class DemoBattleScenario : public testing::Test {
protected:
  TPlayResult Play(Plan plan = Plan::Win) {
    fs::remove_all(dir_ / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_ / "Game",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
    TPlayResult result;
    test::TKestrelHarness run(dir_ / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    TBattlePlayer player(run, result.Log, plan);
    bool closing = false;
    run.OnWait = [&](int64_t wait) {
      player(wait);
      if (result.Log.Reached == Step::Done && !closing) {
        closing = true;
        run.CloseAt(wait + 10);
      }
    };
    run.MaxWaits = 40000;
    run.Window.DumpAllWhenAsked("DemoBattleScenario");
    result.Status = run.Run();
    result.TimedOut = run.TimedOut;
    result.Crcs = run.Window.Crcs;
    for (const auto& shown : run.Messages.Shown) result.Messages.push_back(shown.Text);
    return result;
  }

  test::TempDir dir_;
};

TEST_F(DemoBattleScenario, EncounterGuardAndInnTheSameTwice) {
  const TPlayResult first = Play();
  const TPlayLog& log = first.Log;
  ASSERT_EQ(log.Reached, Step::Done) << "stopped at " << StepName(log.Reached);
  EXPECT_EQ(first.Status, 0);
  EXPECT_FALSE(first.TimedOut);
  EXPECT_TRUE(first.Messages.empty());
  EXPECT_EQ(log.Party, (std::vector<int32_t>{1, 2, 3}));

  // The first battle came by itself on the meadow's grass: one of its land troops before the meadow's
  // painted backdrop, to the battle music; won, it left the party on the meadow, its music again.
  ASSERT_GE(log.Battles.size(), 3u);
  const TBattleSeen& encounter = log.Battles.front();
  EXPECT_TRUE(encounter.Troop == demo::kWolvesTroop || encounter.Troop == demo::kHornetsTroop) << encounter.Troop;
  EXPECT_EQ(encounter.Backdrop, "Meadow");
  EXPECT_EQ(encounter.Music, "Battle");
  EXPECT_EQ(log.MusicBeforeEncounter, "Meadow");
  EXPECT_EQ(encounter.Map, kMeadowId);
  EXPECT_EQ(encounter.MapMusic, "Meadow");
  EXPECT_GT(encounter.Gold, 0);
  EXPECT_FALSE(encounter.Escaped);
  // The backdrop's sky at its top and the status window's frame beside the party commands.
  ASSERT_TRUE(encounter.Sky);
  EXPECT_EQ(*encounter.Sky, test::Rgb565(120, 168, 232));
  ASSERT_TRUE(encounter.StatusFrame);
  EXPECT_EQ(*encounter.StatusFrame, test::Rgb565(232, 224, 200));

  // The guard: run from once (the escape case counted it), then beaten, his rage shown on the way;
  // his second page stands on the road.
  std::vector<const TBattleSeen*> guard;
  for (const TBattleSeen& b : log.Battles) {
    if (b.Troop == demo::kGuardTroop) guard.push_back(&b);
  }
  ASSERT_EQ(guard.size(), 2u);
  EXPECT_TRUE(guard[0]->Escaped);
  EXPECT_FALSE(guard[1]->Escaped);
  EXPECT_EQ(log.Escapes, 1);
  EXPECT_TRUE(log.GuardBeaten);
  EXPECT_TRUE(log.RageShown);
  EXPECT_EQ(log.GuardPageAfter, 2);
  EXPECT_GT(guard[1]->Gold, guard[0]->Gold) << "the guard's purse";

  // The inn: the night's price paid, everyone whole again.
  EXPECT_TRUE(log.HurtBeforeInn);
  EXPECT_EQ(log.GoldAfterInn, log.GoldBeforeInn - demo::kInnPrice);
  EXPECT_TRUE(log.WholeAfterInn);

  const TPlayResult second = Play();
  ASSERT_EQ(second.Log.Reached, Step::Done);
  EXPECT_EQ(second.Crcs, first.Crcs);
}

// Each of the meadow's terrains fights before its own backdrop: the land and the shallows before a
// picture, the deep water before a drifting frame picture. The battle test starts a battle of the
// water troop on each terrain; the sky's (or the water's) top-left pixel tells which.
TEST_F(DemoBattleScenario, EachMeadowTerrainHasItsBackdrop) {
  // The shades a backdrop's top rows come from (as art/make_art.py draws them).
  const auto shades = [](std::array<int, 3> low, std::array<int, 3> high, int steps) {
    std::set<uint16_t> colours;
    for (int i = 0; i < steps; ++i) {
      int c[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = static_cast<int>(std::nearbyint(low[k] + (high[k] - low[k]) * static_cast<double>(i) / (steps - 1)));
      }
      colours.insert(test::Rgb565(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])));
    }
    return colours;
  };
  struct TCase {
    int32_t Terrain;
    const char* Backdrop;
    std::set<uint16_t> Top;
  };
  const TCase cases[] = {
      {1, "Meadow", {test::Rgb565(120, 168, 232)}},
      {2, "Shore", {test::Rgb565(136, 184, 240)}},
      {3, "Shore", shades({16, 40, 112}, {72, 136, 216}, 8)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Terrain);
    fs::remove_all(dir_ / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_ / "Game", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    test::TKestrelHarness run(dir_ / "Game" / "Kestrel", {"BattleTest", "HideTitle", "Window",
                                                         std::to_string(demo::kWaterTroop), "0", "0",
                                                         std::to_string(c.Terrain)});
    std::optional<uint16_t> top;
    std::string backdrop;
    run.OnWait = [&](int64_t wait) {
      const auto* battle = run.Game ? dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle)) : nullptr;
      if (top || !battle || !battle->PartyCommandWindow.Active || run.Game->GameDraw->Board.Brightness != 100) return;
      top = test::BoardPixel(run.Game->GameDraw->Board, 4, 2);
      backdrop = battle->BackdropName;
      run.CloseAt(wait + 1);
    };
    run.MaxWaits = 2000;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_TRUE(run.Messages.Shown.empty());
    EXPECT_EQ(backdrop, c.Backdrop);
    ASSERT_TRUE(top);
    EXPECT_TRUE(c.Top.count(*top)) << std::hex << *top;
  }
}

// A lost encounter does not end the game: the party wakes in the house below the innkeeper, whole again,
// and the defeat is counted.
TEST_F(DemoBattleScenario, ALostEncounterWakesThePartyAtHome) {
  const TPlayResult play = Play(Plan::LoseEncounter);
  const TPlayLog& log = play.Log;
  ASSERT_EQ(log.Reached, Step::Done) << "stopped at " << StepName(log.Reached);
  EXPECT_TRUE(play.Messages.empty());
  ASSERT_EQ(log.Battles.size(), 1u);
  EXPECT_EQ(log.Battles[0].Map, demo::kHouseId);
  EXPECT_EQ(log.HomeMap, demo::kHouseId);
  EXPECT_EQ(log.HomeSquare, (Square{demo::kDefeatX, demo::kDefeatY}));
  EXPECT_EQ(log.HomeDirection, drUp);
  EXPECT_TRUE(log.WokeUp);
  EXPECT_TRUE(log.WholeAtHome);
  EXPECT_EQ(log.Defeats, 1);
}

// Lost to the guard, the party is not sent home: his defeat case picks it up where it stands, whole,
// with nothing won; the defeat is counted.
TEST_F(DemoBattleScenario, LosingToTheGuardRunsHisDefeatCase) {
  const TPlayResult play = Play(Plan::LoseToGuard);
  const TPlayLog& log = play.Log;
  ASSERT_EQ(log.Reached, Step::Done) << "stopped at " << StepName(log.Reached);
  EXPECT_TRUE(play.Messages.empty());
  ASSERT_EQ(log.Battles.size(), 1u);
  EXPECT_EQ(log.Battles[0].Troop, demo::kGuardTroop);
  EXPECT_EQ(log.HomeMap, kMeadowId);
  EXPECT_EQ(std::abs(log.HomeSquare.first - demo::kGuardX) + std::abs(log.HomeSquare.second - demo::kGuardY), 1);
  EXPECT_TRUE(log.WholeAtHome);
  EXPECT_FALSE(log.GuardBeaten);
  EXPECT_EQ(log.Escapes, 0);
  EXPECT_EQ(log.Defeats, 1);
}

}  // namespace
}  // namespace kestrel
