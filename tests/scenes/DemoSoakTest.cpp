// The demo played by seeded random keys, resets among them, frame after frame under the sanitizers:
// every frame's scene is one of the nine and the party stands inside its map.
// KESTREL_SOAK_FRAMES asks for more frames than the 20,000 of a normal run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/SaveData.h"
#include "tests/support/KestrelHarness.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

int64_t SoakFrames() {
  const char* asked = std::getenv("KESTREL_SOAK_FRAMES");
  const int64_t frames = asked ? std::atoll(asked) : 0;
  return frames > 20000 ? frames : 20000;
}

TEST(DemoSoakTest, SeededAutoplayKeepsTheSceneAndThePartyValid) {
  const int64_t frames = SoakFrames();
  test::TempDir dir;
  fs::copy(KESTREL_DEMO_DIR, dir / "Game",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
  run.Window.KeepCrcs = false;
  int64_t bad = 0;
  std::string first;
  run.OnWait = [&](int64_t wait) {
    TFormLcfGameMain& game = *run.Game;
    if (!game.LcfgSystem || !game.SaveData) return;
    const int32_t scene = game.LcfgSystem->SceneState;
    std::string fault;
    if (scene < 0 || scene >= kSceneCount) fault = "scene " + std::to_string(scene);
    const TLcfgParty& party = *game.SaveData->LcfgParty;
    const TLcfMap& map = *game.CurrentMap;
    if (scene == ssField && map.Width > 0 &&
        (party.X() < 0 || party.Y() < 0 || party.X() >= map.Width || party.Y() >= map.Height)) {
      fault = "party at " + std::to_string(party.X()) + "," + std::to_string(party.Y());
    }
    if (!fault.empty() && bad++ == 0) first = "wait " + std::to_string(wait) + ": " + fault;
  };
  run.Autoplay(20261213, 21, frames, true);
  run.MaxWaits = frames + 2000;
  run.CloseAt(frames);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(bad, 0) << first;
  EXPECT_TRUE(run.Messages.Shown.empty()) << run.Messages.Shown.front().Text;
}

}  // namespace
}  // namespace kestrel
