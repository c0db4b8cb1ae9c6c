// A battle started by a map script and aborted by its troop's battle page, through the real program:
// the page's commands reach the real troop and battle scene, the abort answers none of the cases and
// counts only the battle.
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

TEST(BattleCommands, APageAbortsTheBattleOfAMapScript) {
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
  test::SetScript(page,
                  "ChangeEnemyHp 0 1 0 10\nControlVariables 0 3 3 0 0 7\nAbortBattle\nControlVariables 0 4 4 0 0 1");
  test::DrawMap(game, 1, {"1"});
  TLcfEventPageItem& start = *game.Map(1).Events.GetOrCreate(1)->Pages.GetOrCreate(1);
  start.Trigger = 3;  // auto start
  test::SetScript(start, R"(StartBattle 0 1 0 0 1 0
VictoryCase
  ControlVariables 0 1 1 0 0 1
EscapeCase
  ControlVariables 0 1 1 0 0 2
DefeatCase
  ControlVariables 0 1 1 0 0 3
20713
ControlVariables 0 2 2 0 0 9
EraseEvent)");
  game.Write();

  test::TKestrelHarness run(game.Folder() / "Kestrel", {"", "", "Window"});
  TSceneFactories scenes = GameSceneFactories();
  scenes[ssTitle] = [](TSceneServices& services) { return std::make_unique<StartOnMap>(services); };
  run.Scenes = scenes;
  bool battled = false;
  bool closing = false;
  int32_t slimeHp = -1;
  std::vector<int32_t> variables(5, -1);
  std::vector<int32_t> counts;
  run.OnWait = [&](int64_t) {
    if (!run.Game || !run.Game->SaveData) return;
    const TLcfgSaveData& save = *run.Game->SaveData;
    const TLcfgSystem& system = *save.LcfgSystem;
    if (system.SceneState == ssBattle) {
      battled = true;
      if (save.LcfgMonster->Count() > 0) slimeHp = save.LcfgMonster->Items(0)->Hp;
    }
    for (int32_t id = 1; id <= 4; ++id) variables[static_cast<size_t>(id)] = system.GetVariable(id);
    const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
    counts = {party.BattleCount, party.VictoryCount, party.EscapeCount, party.DefeatCount};
    if (battled && !closing && system.GetVariable(2) == 9) {
      closing = true;
      run.CloseAt(run.Waits + 1);
    }
  };
  run.MaxWaits = 3000;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  ASSERT_TRUE(battled);
  EXPECT_EQ(slimeHp, 20) << "the page's damage reached the troop";
  EXPECT_EQ(variables[3], 7);
  EXPECT_EQ(variables[4], 0) << "the abort leaves the page";
  EXPECT_EQ(variables[1], 0) << "an abort enters no case";
  EXPECT_EQ(variables[2], 9);
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 0, 0, 0})) << "battles, victories, escapes, defeats";
}

}  // namespace
}  // namespace kestrel
