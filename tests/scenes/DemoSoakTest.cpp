// The demo played by seeded random keys, resets among them, frame after frame under the sanitizers:
// every frame's scene is one of the nine and the party stands inside its map.
// KESTREL_SOAK_FRAMES asks for more frames than the 20,000 of a normal run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The random keys may choose Shutdown on the title: the play then starts again, with the next seed and
// the saves made so far, until every frame asked for has been played.
TEST(DemoSoakTest, SeededAutoplayKeepsTheSceneAndThePartyValid) {
  const int64_t frames = SoakFrames();
  test::TempDir dir;
  fs::copy(KESTREL_DEMO_DIR, dir / "Game",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  int64_t played = 0, bad = 0;
  uint32_t seed = 20261213;
  std::string first;
  while (played < frames) {
    const int64_t left = frames - played;
    test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    run.Window.KeepCrcs = false;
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
      if (!fault.empty() && bad++ == 0) {
        first = "seed " + std::to_string(seed) + ", wait " + std::to_string(wait) + ": " + fault;
      }
    };
    run.Autoplay(seed, 21, left, true);
    run.MaxWaits = left + 2000;
    run.CloseAt(left);
    EXPECT_EQ(run.Run(), 0) << "seed " << seed;
    EXPECT_FALSE(run.TimedOut) << "seed " << seed;
    EXPECT_TRUE(run.Messages.Shown.empty()) << run.Messages.Shown.front().Text;
    played += std::max<int64_t>(run.Waits, 1);
    ++seed;
  }
  EXPECT_EQ(bad, 0) << first;
}

}  // namespace
}  // namespace kestrel
