// Battles started by a map script and ended by their troop's battle page, through the real program:
// the page's commands reach the real troop and battle scene; an abort answers none of the cases and
// counts only the battle; a forced escape answers the escape case, or ends the script.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Base.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// In place of the title: the party onto map 1, then the map.
class StartOnMap : public TLcfScene {
public:
  using TLcfScene::TLcfScene;
  void Update() override {
    services_.SaveData->LcfgParty->MoveTo(1, 0, 0);
    services_.System.SceneState = ssField;
  }
  void Draw() override {}
};

// What a map script and its battle left behind.
struct TScenarioEnd {
  bool Battled = false;
  int32_t SlimeHp = -1;
  // Variables 1-4: the case entered (1 victory, 2 escape, 3 defeat), 9 once the line after the block
  // ran, the page's lines before and after its command.
  std::vector<int32_t> Variables = std::vector<int32_t>(5, -1);
  // Battles, victories, escapes, defeats.
  std::vector<int32_t> Counts;
  int32_t LastScene = -1;
};

// Map 1 whose auto-start event (once: it turns switch 1 on, which moves it to a page of the action
// key) starts a battle with troop 1 with escape handling p3, and the troop's page run at the battle's
// start; the program runs until the map (or the game-over screen) is back for 60 frames.
TScenarioEnd RunBattleOfAMapScript(const std::string& pageScript, int32_t escapeHandling) {
  test::TempDir dir;
  test::TGameFolderWriter game(dir.Path() / "Game");
  game.SetIni("FullPackageFlag", "1");
  TLcfDataBase& db = game.Database;
  TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(1);
  hero.Name = "Wren";
  InitStatCurves(hero.StatCurves);
  hero.BattleCommands = {1, -1, -1, -1, -1, -1, -1};
  db.LcfSystem.PartyCount = 1;
  db.LcfSystem.Party = {1};
  TLcfMonsterItem& slime = *db.LcfMonster.GetOrCreate(1);
  slime.Name = "Slime";
  slime.MaxHp = 30;
  TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
  TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
  member.MonsterID = 1;
  member.X = 100;
  member.Y = 120;
  TLcfBattleEventPageItem& page = *troop.Pages.GetOrCreate(1);
  page.Trigger.Flags = TLcfBattleEventTrigger::kVariable;
  page.Trigger.VariableID = 5;
  page.Trigger.VariableValue = 0;
  test::SetScript(page, pageScript);
  test::DrawMap(game, 1, {"1"});
  TLcfEventItem& event = *game.Map(1).Events.GetOrCreate(1);
  TLcfEventPageItem& start = *event.Pages.GetOrCreate(1);
  start.Trigger = 3;  // auto start
  test::SetScript(start, "ControlSwitches 0 1 1 0\nStartBattle 0 1 0 " + std::to_string(escapeHandling) + R"( 1 0
VictoryCase
  ControlVariables 0 1 1 0 0 1
EscapeCase
  ControlVariables 0 1 1 0 0 2
DefeatCase
  ControlVariables 0 1 1 0 0 3
20713
ControlVariables 0 2 2 0 0 9)");
  TLcfEventPageItem& done = *event.Pages.GetOrCreate(2);
  done.Condition.Flags = TLcfEventCondition::kSwitchA;
  done.Condition.SwitchA = 1;
  game.Write();

  test::TKestrelHarness run(game.Folder() / "Kestrel", {"", "", "Window"});
  TSceneFactories scenes = GameSceneFactories();
  scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<StartOnMap>(services); };
  run.Scenes = scenes;
  TScenarioEnd end;
  bool closing = false;
  run.OnWait = [&](int64_t) {
    if (!run.Game || !run.Game->SaveData) return;
    const TLcfgSaveData& save = *run.Game->SaveData;
    const TLcfgSystem& system = *save.LcfgSystem;
    if (system.SceneState == ssBattle) {
      end.Battled = true;
      if (save.LcfgMonster->Count() > 0) end.SlimeHp = save.LcfgMonster->Items(0)->Hp;
    }
    for (int32_t id = 1; id <= 4; ++id) end.Variables[static_cast<size_t>(id)] = system.GetVariable(id);
    const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
    end.Counts = {party.BattleCount, party.VictoryCount, party.EscapeCount, party.DefeatCount};
    end.LastScene = system.SceneState;
    if (end.Battled && !closing && (system.SceneState == ssField || system.SceneState == ssGameOver)) {
      closing = true;
      run.CloseAt(run.Waits + 60);
    }
  };
  run.MaxWaits = 3000;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  return end;
}

TEST(BattleCommands, BattlePagesEndTheBattleOfAMapScript) {
  struct TCase {
    const char* Name;
    std::string Page;
    int32_t EscapeHandling;
    std::vector<int32_t> Variables;  // 1-4
    std::vector<int32_t> Counts;
    int32_t Scene = ssField;
  };
  const std::string abort =
      "ChangeEnemyHp 0 1 0 10\nControlVariables 0 3 3 0 0 7\nAbortBattle\nControlVariables 0 4 4 0 0 1";
  const std::string escape = "ControlVariables 0 3 3 0 0 7\nForceEscape 0";
  const std::vector<TCase> cases{
      // The abort leaves the page and enters no case; it counts only the battle.
      {"abort", abort, 0, {0, 9, 7, 0}, {1, 0, 0, 0}},
      {"the party escapes into the escape case", escape, 2, {2, 9, 7, 0}, {1, 0, 1, 0}},
      {"the party escapes and the script ends", escape, 1, {0, 0, 7, 0}, {1, 0, 1, 0}},
      // The page goes on after the game over; the battle never comes back to the script.
      {"game over", "ControlVariables 0 3 3 0 0 7\nGameOver\nControlVariables 0 4 4 0 0 1", 0, {0, 0, 7, 1},
       {0, 0, 0, 0}, ssGameOver},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TScenarioEnd end = RunBattleOfAMapScript(c.Page, c.EscapeHandling);
    ASSERT_TRUE(end.Battled);
    EXPECT_EQ(std::vector<int32_t>(end.Variables.begin() + 1, end.Variables.end()), c.Variables);
    EXPECT_EQ(end.Counts, c.Counts) << "battles, victories, escapes, defeats";
    EXPECT_EQ(end.LastScene, c.Scene);
    if (c.Page == abort) {
      EXPECT_EQ(end.SlimeHp, 20) << "the page's damage reached the troop";
    }
  }
}

}  // namespace
}  // namespace kestrel
