// The return to the title through the real frame loop: a map script asks for it, the music and
// sounds stop, the game restarts at the title with every script dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "scenes/GameMain.h"
#include "scenes/LS_Base.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// A scene that runs the test's step on each update.
class StepScene : public TLcfScene {
public:
  // The step is kept by value, but the lambdas inside it refer to the test's locals, so the scene
  // must not outlive the test body.
  StepScene(TSceneServices& services, std::function<void(TSceneServices&)> step)
      : TLcfScene(services), step_(std::move(step)) {}
  void Update() override { step_(services_); }
  void Draw() override {}

private:
  std::function<void(TSceneServices&)> step_;
};

TEST(SceneCommands, ReturnToTitleFromAMapScriptRestartsTheGameWithoutScripts) {
  test::TempDir dir;
  test::WriteSmallestGame(dir / "Game");
  test::TKestrelHarness run(dir / "Game" / "Kestrel");
  int32_t titles = 0;
  int32_t fields = 0;
  // These start at values the final checks reject, so the test cannot pass if the title never
  // comes up a second time.
  bool runningAfterReset = true;
  int32_t variableAfterReset = -1;
  size_t soundsAtScript = 0;
  std::vector<std::string> soundsOfScript;
  TSceneFactories scenes;
  scenes[ssTitle] = [&](TSceneServices& services) {
    return std::make_unique<StepScene>(services, [&](TSceneServices& s) {
      ++titles;
      // The first title update moves on to the field. The second, after the restart, records the
      // state and asks the harness to close two waits later. The title may be updated again before
      // that, which is why the count is checked with at least 2.
      if (titles == 1) {
        s.System.SceneState = ssField;
      } else if (titles == 2) {
        runningAfterReset = s.SaveData->LcfgScripter->IsRunning();
        variableAfterReset = s.System.GetVariable(1);
        run.CloseAt(run.Waits + 2);
      }
    });
  };
  scenes[ssField] = [&](TSceneServices& services) {
    return std::make_unique<StepScene>(services, [&](TSceneServices& s) {
      ++fields;
      TLcfgScripter& scripter = *s.SaveData->LcfgScripter;
      if (!scripter.IsRunning()) {
        // The first command writes variable 1, so finding 0 later proves a reset. The last command
        // must never run.
        scripter.PushFrame(
            test::ScriptText("ControlVariables 0 1 1 0 0 5\nReturnToTitle\nControlVariables 0 2 2 0 0 5"), 0);
        // The log's length is noted before the script runs, so the sounds checked at the end are
        // its own.
        soundsAtScript = run.SoundLog.size();
      }
      // Update must not return here: control leaves by an exception that passes through this step
      // up to the frame loop.
      scripter.Update();
      ADD_FAILURE() << "the script went on";
    });
  };
  run.Scenes = scenes;
  // Bounds the run, so a title that never comes back ends as a timeout and not as a hang.
  run.MaxWaits = 2000;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_GE(titles, 2);
  EXPECT_EQ(fields, 1);
  EXPECT_FALSE(runningAfterReset);
  EXPECT_EQ(variableAfterReset, 0) << "the game state restarted";
  // This has to be an ASSERT, because the next two checks index the log.
  ASSERT_GE(run.SoundLog.size(), soundsAtScript + 2);
  EXPECT_EQ(run.SoundLog[soundsAtScript], "CantorStopMusic()");
  EXPECT_EQ(run.SoundLog[soundsAtScript + 1], "CantorStopSound()");
}

}  // namespace
}  // namespace kestrel
