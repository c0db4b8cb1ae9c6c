// The commands that hand the map to another scene.
#include <gtest/gtest.h>

#include "gamestate/LGD_System.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel {
namespace {

// Keeps what the save scene was handed.
class SaveSceneRecord : public ISaveScene {
public:
  void SetupSave(const TSaveSetup& setup) override {
    Last = setup;
    ++Calls;
  }
  TSaveSetup Last{false, true};
  int Calls = 0;
};

TEST(ScripterSceneTest, OpenSaveMenuOpensTheSaveSceneForSavingAndTheScriptGoesOnAfterIt) {
  test::TScripterDriver game;
  game.Begin();
  SaveSceneRecord scene;
  game.Save().Hooks.SaveScene = &scene;
  TLcfgScripter& scripter = game.Scripter();
  game.Push("OpenSaveMenu\nControlSwitches 0 5 5 0");
  game.System().SceneState = ssField;
  scripter.Update();
  EXPECT_EQ(game.System().SceneState, ssSaveFile);
  EXPECT_EQ(scene.Calls, 1);
  EXPECT_TRUE(scene.Last.SaveMode);
  EXPECT_FALSE(scene.Last.FromMenu);
  // The map's update stops with the scene; back on the map the next line runs.
  EXPECT_EQ(game.System().GetSwitch(5), 0);
  game.System().SceneState = ssField;
  scripter.Update();
  EXPECT_EQ(game.System().GetSwitch(5), 1);
  EXPECT_EQ(scene.Calls, 1);
  game.Save().Hooks.SaveScene = nullptr;

  // Without a save scene the stand-in keeps the set-up.
  game.Push("OpenSaveMenu");
  scripter.Update();
  EXPECT_EQ(game.System().SceneState, ssSaveFile);
  EXPECT_TRUE(game.Save().Hooks.LastSaveSetup().SaveMode);
}

}  // namespace
}  // namespace kestrel
