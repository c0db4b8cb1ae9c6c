// Lost battles through the real program: a random encounter met by walking on the map, or an event
// battle of a map script, against an ogre that fells the one hero with its first blow. What follows
// the defeat depends on the battle settings (continue, defeat teleport, defeat common event) and, for
// event battles, on whether the script may lose.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/Random.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Base.h"
#include "scenes/LS_Battle.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// In place of the title: the party onto map 1 at (6, 5), the meadow's music, switch 5 on for an
// event battle, then the map.
class StartOnMeadow : public TLcfScene {
public:
  StartOnMeadow(TSceneServices& services, bool eventBattle) : TLcfScene(services), eventBattle_(eventBattle) {}
  void Update() override {
    if (eventBattle_) services_.System.SetSwitch(5, 1);
    services_.SaveData->LcfgParty->MoveTo(1, 6, 5);
    TLcfMusic meadow;
    meadow.Name = "Meadow";
    services_.System.PlayMusic(meadow, false);
    services_.System.SceneState = ssField;
  }
  void Draw() override {}

private:
  bool eventBattle_;
};

// Answers a miss test and a critical test (10000) with 9999: every blow hits, none is critical;
// a chance test (100) with 0: it passes; anything else with its highest value.
int32_t DefaultAnswer(int32_t range) {
  if (range == 100) return 0;
  return range > 0 ? range - 1 : 0;
}

struct TDefeatRow {
  const char* Name;
  bool EventBattle = false;  // a map script's 10710 instead of an encounter
  bool ScriptMayLose = false;
  bool Continues = false;    // battle settings: continue after a defeat
  bool Teleports = false;    // battle settings: the defeat teleport to map 2 (3, 4) facing left
  bool CommonEvent = false;  // battle settings: common event 1 after a defeat
  // What the game shows afterwards.
  int32_t Scene = ssField;
  std::vector<int32_t> Counts;  // battles, victories, escapes, defeats
  std::vector<int32_t> Place;   // map, x, y, facing
  int32_t Variable1 = 0;        // 3: the defeat case ran; 5: the common event ran
  int32_t HeroHp = 0;
};

struct TDefeatEnd {
  std::vector<int32_t> Scenes;  // every scene id in order, repeats dropped
  std::vector<int32_t> Counts;
  std::vector<int32_t> Place;
  int32_t Variable1 = -1;
  int32_t HeroHp = -1;
  bool HeroDead = false;
  int32_t ResultOfScript = -1;
  std::vector<std::string> Shown;   // message window lines, repeats dropped
  std::vector<std::string> Musics;  // every music played, by name
  std::vector<int32_t> Asked;       // every random range asked once the battle began
  std::vector<TBattleTraceEntry> Trace;
};

class BattleDefeatScenarioTest : public testing::Test {
protected:
  BattleDefeatScenarioTest() : game_(dir_.Path() / "Game") {
    game_.SetIni("FullPackageFlag", "1");
    TLcfDataBase& db = game_.Database;
    db.LcfVocabulary.Term6 = "Defeat";
    db.LcfSystem.BattleMusic.Name = "Fight";
    db.LcfSystem.GameOverMusic.Name = "Lament";
    db.LcfSystem.VictoryMusic.Name = "Fanfare";
    TLcfStatusItem& death = *db.LcfStatus.GetOrCreate(1);
    death.Name = "Dead";
    death.Priority = 100;
    death.Restriction = 1;
    death.Field2 = 1;  // lasts after the battle
    // Wren: HP 40, attack 30, defense 10, spirit 10, agility 10 at every level.
    TLcfPlayerItem& wren = *db.LcfPlayer.GetOrCreate(1);
    wren.Name = "Wren";
    wren.InitialLevel = 1;
    wren.MaxLevel = 99;
    const int32_t stats[6] = {40, 10, 30, 10, 10, 10};
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      for (int32_t stat = 0; stat < 6; ++stat) wren.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = stats[stat];
    }
    wren.BattleCommands = {1, -1, -1, -1, -1, -1, -1};
    db.LcfSystem.PartyCount = 1;
    db.LcfSystem.Party = {1};
    // The ogre is quick and strikes far harder than Wren can take.
    TLcfMonsterItem& ogre = *db.LcfMonster.GetOrCreate(1);
    ogre.Name = "Ogre";
    ogre.MaxHp = 500;
    ogre.Attack = 300;
    ogre.Agility = 200;
    TLcfMonsterActItem& attack = *ogre.Actions.AddNext();
    attack.Kind = 0;
    attack.Field2 = 0;
    attack.Rating = 5;
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
    troop.Name = "Ogre";
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = 1;
    member.X = 100;
    member.Y = 120;
    // The one terrain of the maps: every step counts fully toward an encounter.
    TLcfGroundItem& grass = *db.LcfGround.GetOrCreate(1);
    grass.Name = "Grass";
    grass.Field3 = 100;
    // Common event 1, called after a defeat: a mark and the party healed.
    TLcfCommonEventItem& wake = *db.LcfCommonEvent.GetOrCreate(1);
    wake.Name = "Wake";
    wake.Trigger = 5;
    test::SetScript(wake, "ControlVariables 0 1 1 0 0 5\nFullRecovery 0 0\n");

    test::DrawMap(game_, 1, {"...................."});
    test::DrawMap(game_, 2, {"...................."});
    // An encounter on every step of map 1.
    TLcfMapTreeItem& meadow = *game_.MapTree.Find(1);
    meadow.Encounters.AddNext()->MonsterGroupId = 1;
    meadow.EncounterSteps = 1;
    // The event battle, once switch 5 is on; its defeat case marks variable 1.
    TLcfEventItem& event = *game_.Map(1).Events.GetOrCreate(1);
    event.X = 0;
    event.Y = 14;
    TLcfEventPageItem& page = *event.Pages.GetOrCreate(1);
    page.Condition.Flags = TLcfEventCondition::kSwitchA;
    page.Condition.SwitchA = 5;
    page.Trigger = 3;  // auto start
    TLcfEventPageItem& done = *event.Pages.GetOrCreate(2);
    done.Condition.Flags = TLcfEventCondition::kSwitchA;
    done.Condition.SwitchA = 6;
    (void)done;
  }

  TDefeatEnd Run(const TDefeatRow& row) {
    TLcfDataBase& db = game_.Database;
    db.LcfBattle.Field25 = row.Continues ? 1 : 0;
    db.LcfBattle.Field6 = row.Teleports ? 1 : 0;
    db.LcfBattle.Field26 = 2;
    db.LcfBattle.Field27 = 3;
    db.LcfBattle.Field28 = 4;
    db.LcfBattle.Field29 = 4;
    db.LcfBattle.Field15 = row.CommonEvent ? 1 : 0;
    TLcfEventPageItem& page = *game_.Map(1).Events.Find(1)->Pages.Find(1);
    test::SetScript(page, std::string("ControlSwitches 0 6 6 0\nStartBattle 0 1 0 0 ") + (row.ScriptMayLose ? "1" : "0") +
                              R"( 0
VictoryCase
  ControlVariables 0 1 1 0 0 1
EscapeCase
  ControlVariables 0 1 1 0 0 2
DefeatCase
  ControlVariables 0 1 1 0 0 3
20713
)");
    game_.Write();

    test::TKestrelHarness run(game_.Folder() / "Kestrel", {"", "", "Window"});
    TSceneFactories scenes = GameSceneFactories();
    const bool eventBattle = row.EventBattle;
    scenes[ssTitle] = [eventBattle](TSceneServices& services) {
      return std::make_unique<StartOnMeadow>(services, eventBattle);
    };
    run.Scenes = scenes;
    ScriptedRandom random;
    random.Fallback = DefaultAnswer;
    run.Random = &random;
    // One step to the right meets the ogre; the defeat's banner closes on a key.
    if (!row.EventBattle) run.Press(30, VK_RIGHT, 4);
    for (int64_t wait = 60; wait < 1500; wait += 10) run.Press(wait, VK_RETURN);
    TDefeatEnd end;
    size_t askedBefore = 0;
    bool battled = false;
    bool closing = false;
    run.OnWait = [&](int64_t) {
      if (!run.Game || !run.Game->SaveData) return;
      const TLcfgSaveData& save = *run.Game->SaveData;
      const TLcfgSystem& system = *save.LcfgSystem;
      if (end.Scenes.empty() || end.Scenes.back() != system.SceneState) end.Scenes.push_back(system.SceneState);
      if (system.SceneState == ssBattle && !battled) {
        battled = true;
        askedBefore = random.Asked.size();
        auto* scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
        if (scene) scene->OnTrace = [&end](const TBattleTraceEntry& e) { end.Trace.push_back(e); };
      }
      if (const TLcfMessageWindow* window = run.Game->MessageWindow.get(); window && window->IsVisible()) {
        for (const std::string& line : window->Lines) {
          if (!line.empty() && (end.Shown.empty() || end.Shown.back() != line)) end.Shown.push_back(line);
        }
      }
      const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
      end.Counts = {party.BattleCount, party.VictoryCount, party.EscapeCount, party.DefeatCount};
      const TLcfgParty& walker = *save.LcfgParty;
      end.Place = {walker.MapId, walker.X(), walker.Y(), walker.Direction};
      end.Variable1 = system.GetVariable(1);
      if (const TLcfgPlayerItem* wren = save.LcfgPlayer->Find(1)) {
        end.HeroHp = wren->Hp;
        end.HeroDead = wren->GetCondition(1) > 0;
      }
      if (battled && !closing && system.SceneState != ssBattle) {
        closing = true;
        end.Asked.assign(random.Asked.begin() + static_cast<ptrdiff_t>(askedBefore), random.Asked.end());
        run.CloseAt(run.Waits + 40);
      }
    };
    run.MaxWaits = 2000;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_TRUE(run.Messages.Shown.empty());
    for (const std::string& call : run.SoundLog) {
      if (call.rfind("CantorPlayMusic", 0) != 0) continue;
      const size_t slash = call.find_last_of("/\\");
      const size_t from = slash == std::string::npos ? call.find('(') + 1 : slash + 1;
      end.Musics.push_back(call.substr(from, call.find_first_of(".,)", from) - from));
    }
    return end;
  }

  test::TempDir dir_;
  test::TGameFolderWriter game_;
};

TEST_F(BattleDefeatScenarioTest, ALostBattleEndsTheGameOrGoesOnAsTheSettingsAndTheScriptSay) {
  const TDefeatRow rows[] = {
      {.Name = "a lost encounter ends the game",
       .Scene = ssGameOver,
       .Counts = {0, 0, 0, 0},
       .Place = {1, 7, 5, 1}},
      {.Name = "the settings go on after a lost encounter",
       .Continues = true,
       .Counts = {1, 0, 0, 1},
       .Place = {1, 7, 5, 1}},
      {.Name = "the defeat teleport",
       .Continues = true,
       .Teleports = true,
       .Counts = {1, 0, 0, 1},
       .Place = {2, 3, 4, 3}},
      {.Name = "the defeat teleport and common event",
       .Continues = true,
       .Teleports = true,
       .CommonEvent = true,
       .Counts = {1, 0, 0, 1},
       .Place = {2, 3, 4, 3},
       .Variable1 = 5,
       .HeroHp = 40},
      {.Name = "an event battle the script may lose: its defeat case, no teleport, no common event",
       .EventBattle = true,
       .ScriptMayLose = true,
       .Continues = true,
       .Teleports = true,
       .CommonEvent = true,
       .Counts = {1, 0, 0, 1},
       .Place = {1, 6, 5, 2},
       .Variable1 = 3},
      {.Name = "an event battle the script may not lose ends the game whatever the settings",
       .EventBattle = true,
       .Continues = true,
       .Teleports = true,
       .CommonEvent = true,
       .Scene = ssGameOver,
       .Counts = {0, 0, 0, 0},
       .Place = {1, 6, 5, 2}},
  };
  for (const TDefeatRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TDefeatEnd end = Run(row);
    EXPECT_EQ(end.Scenes, (std::vector<int32_t>{ssField, ssBattle, row.Scene}));
    EXPECT_EQ(end.Counts, row.Counts) << "battles, victories, escapes, defeats";
    EXPECT_EQ(end.Place, row.Place) << "map, x, y, facing";
    EXPECT_EQ(end.Variable1, row.Variable1);
    EXPECT_EQ(end.HeroHp, row.HeroHp);
    EXPECT_EQ(end.HeroDead, row.HeroHp == 0) << "the fallen stay fallen after the battle";
    EXPECT_EQ(end.Shown, std::vector<std::string>{"Defeat"});
    // The defeat plays the game-over music; going on plays the map's music again.
    std::vector<std::string> musics{"Meadow", "Fight", "Lament"};
    if (row.Scene == ssField) musics.push_back("Meadow");
    EXPECT_EQ(end.Musics, musics);
    // The ogre's one blow: 300 / 2 - 10 / 4 = 148, with the highest variance: + 59 - 59 / 2 = 178.
    ASSERT_GE(end.Trace.size(), 3u);
    EXPECT_EQ(end.Trace[0].What, "act");
    EXPECT_FALSE(end.Trace[0].Hero);
    EXPECT_EQ(end.Trace[1].What, "strike");
    EXPECT_EQ(end.Trace[1].Amount, 178);
    EXPECT_EQ(end.Trace[2].What, "damage");
    EXPECT_TRUE(end.Trace[2].Target);
    // Once the battle began: the ogre's choice among its one action (weight 10) and of the hero
    // (party of 1), the miss test, the critical test, the variance, the damage's chance test; nothing else.
    EXPECT_EQ(end.Asked, (std::vector<int32_t>{10, 1, 10000, 10000, 60, 100}));
  }
}

}  // namespace
}  // namespace kestrel
