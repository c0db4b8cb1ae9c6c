// The demo's battles played through: the title, a new game, the road to the meadow, a walk there until
// the monsters come, a fight won, the guard run from and then beaten, and a night at the inn. A small
// player reads the game each frame and presses keys for the next one, so the run is the same every
// time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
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

enum class Step { NewGame, ToMeadow, Encounter, AfterEncounter, GuardEscape, GuardWin, ToVillage, ToHouse, Inn, Done };

const char* StepName(Step step) {
  static const char* const names[] = {"new game", "to the meadow", "encounter", "after the encounter", "guard: escape",
                                      "guard: win", "to the village", "to the house", "inn", "done"};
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
};

class TBattlePlayer {
public:
  TBattlePlayer(test::TKestrelHarness& run, TPlayLog& log) : run_(run), log_(log) {}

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
        if (TitleOpen()) {
          Press(VK_RETURN);
          Next(Step::ToMeadow);
        }
        break;
      case Step::ToMeadow:
        if (OnField() && MapId() == kMeadowId) {
          for (int32_t i = 0; i < Save().LcfgPartyInfo->MemberCount; ++i) {
            log_.Party.push_back(Save().LcfgPartyInfo->GetMemberId(i));
          }
          Next(Step::Encounter);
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
        if (OnField()) Next(Step::GuardEscape);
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
  TLcfgSaveData& Save() const { return *run_.Game->SaveData; }
  TLcfgSystem& System() const { return *run_.Game->LcfgSystem; }
  TLcfgParty& Party() const { return *Save().LcfgParty; }
  int32_t MapId() const { return Party().MapId; }
  TLcfBattleScene* Battle() const { return dynamic_cast<TLcfBattleScene*>(run_.Game->SceneOf(ssBattle)); }
  bool Bright() const { return run_.Game->GameDraw->Board.Brightness == 100; }
  bool OnField() const { return System().SceneState == ssField && Bright() && !MessageUp(); }
  bool MessageUp() const { return run_.Game->MessageWindow && run_.Game->MessageWindow->IsVisible(); }
  bool TitleOpen() const {
    const auto* title = dynamic_cast<TLcfTitleScene*>(run_.Game->SceneOf(ssTitle));
    return System().SceneState == ssTitle && title && title->Started && title->CommandWindow.IsOpen() &&
           title->CommandWindow.Index == 0 && Bright();
  }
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
  void Press(int key, int64_t pause = 2) {
    run_.Press(wait_ + 1, key);
    busyUntil_ = wait_ + 1 + pause;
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
    if (battle.Phase == bpPartyCommand && battle.PartyCommandWindow.Active) {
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
  // The first step of a shortest way to the goal, or -1 when there or without a way.
  int FirstStep(Square goal) const {
    TLcfgParty& party = Party();
    const TLcfgMap& map = *Save().LcfgMap;
    const Square from{party.X(), party.Y()};
    if (from == goal) return -1;
    std::map<Square, int> first{{from, -1}};
    std::deque<Square> open{from};
    static constexpr int kDx[] = {0, 1, 0, -1}, kDy[] = {-1, 0, 1, 0};
    while (!open.empty()) {
      const Square at = open.front();
      open.pop_front();
      for (int d = 0; d < 4; ++d) {
        const Square next{at.first + kDx[d], at.second + kDy[d]};
        if (!map.IsInside(next.first, next.second) || first.count(next)) continue;
        if (next != goal && !party.CanPass(at.first, at.second, next.first, next.second)) continue;
        first[next] = at == from ? d : first[at];
        if (next == goal) return first[next];
        open.push_back(next);
      }
    }
    return -1;
  }
  void Move(int direction) {
    static constexpr int kKeys[] = {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT};
    Press(kKeys[direction], 1);
  }
  void WalkTo(Square goal) {
    if (Party().IsStepping()) return;
    const int d = FirstStep(goal);
    if (d >= 0) Move(d);
  }
  // Beside the square, facing it, then the decision key.
  void FaceAndAct(Square at) {
    const TLcfgParty& party = Party();
    if (party.IsStepping()) return;
    const int32_t dx = at.first - party.X(), dy = at.second - party.Y();
    if (std::abs(dx) + std::abs(dy) == 1) {
      const int facing = dy < 0 ? drUp : dx > 0 ? drRight : dy > 0 ? drDown : drLeft;
      if (party.Direction != facing) {
        Move(facing);
      } else {
        Press(VK_RETURN, 6);
        spoken_ = true;
      }
      return;
    }
    const int d = FirstStep(at);
    if (d >= 0) Move(d);
  }

  test::TKestrelHarness& run_;
  TPlayLog& log_;
  int64_t wait_ = 0;
  int64_t busyUntil_ = 0;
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
  TPlayResult Play() {
    fs::remove_all(dir_ / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_ / "Game",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
    TPlayResult result;
    test::TKestrelHarness run(dir_ / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    TBattlePlayer player(run, result.Log);
    bool closing = false;
    run.OnWait = [&](int64_t wait) {
      player(wait);
      if (result.Log.Reached == Step::Done && !closing) {
        closing = true;
        run.CloseAt(wait + 10);
      }
    };
    run.MaxWaits = 40000;
    // For a look at the frames: KESTREL_DUMP_FRAMES=<folder> writes every presented frame there.
    if (const char* folder = std::getenv("KESTREL_DUMP_FRAMES")) {
      run.Window.DumpFolder = fs::path(folder) / "DemoBattleScenario";
      run.Window.DumpAll = true;
    }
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

}  // namespace
}  // namespace kestrel
