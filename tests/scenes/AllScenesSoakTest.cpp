// The demo in test play, played by the seeded tourist (random keys and trips to the demo's people,
// the menu, F9 and F12) frame after frame under the sanitizers. Every frame: the scene is one of the
// nine, the party stands inside its map, gold and item counts keep their ranges, and no item tried on
// is worn outside the equipment screen. At the end every scene the demo offers a way into has been
// visited. KESTREL_SOAK_FRAMES asks for more frames than the 60,000 of a normal run,
// KESTREL_SOAK_SEED for another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Menu.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/SceneTourist.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

int64_t SoakFrames() {
  const char* asked = std::getenv("KESTREL_SOAK_FRAMES");
  const int64_t frames = asked ? std::atoll(asked) : 0;
  return frames > 60000 ? frames : 60000;
}

uint32_t SoakSeed() {
  const char* asked = std::getenv("KESTREL_SOAK_SEED");
  return asked ? static_cast<uint32_t>(std::strtoul(asked, nullptr, 10)) : 20261213u;
}

using TWorn = std::map<int32_t, TEquipmentIds>;

TWorn Worn(const TLcfgSaveData& save) {
  TWorn worn;
  for (int32_t i = 0; i < save.LcfgPlayer->Count(); ++i) {
    const TLcfgPlayerItem& hero = *save.LcfgPlayer->Items(i);
    worn[hero.ID] = hero.Equipment;
  }
  return worn;
}

// Why the frame is out of range; empty when it is not. worn/lastScene: the heroes' equipment and the
// scene of the wait before; previews counts the frames of the equipment list.
std::string CheckFrame(TFormLcfGameMain& game, TWorn& worn, int32_t& lastScene, int64_t& previews) {
  const int32_t scene = game.LcfgSystem->SceneState;
  if (scene < 0 || scene >= kSceneCount) return "scene " + std::to_string(scene);
  const TLcfgSaveData& save = *game.SaveData;
  const TLcfgParty& party = *save.LcfgParty;
  const TLcfMap& map = *game.CurrentMap;
  if (scene == ssField && map.Width > 0 &&
      (party.X() < 0 || party.Y() < 0 || party.X() >= map.Width || party.Y() >= map.Height)) {
    return "party at " + std::to_string(party.X()) + "," + std::to_string(party.Y()) + " of map " +
           std::to_string(party.MapId);
  }
  const TLcfgPartyInfo& info = *save.LcfgPartyInfo;
  if (info.Gold < 0 || info.Gold > TLcfgPartyInfo::kMaxGold) return "gold " + std::to_string(info.Gold);
  for (size_t i = 0; i < info.ItemIds.size(); ++i) {
    const int32_t count = info.ItemCountAt(static_cast<int32_t>(i));
    if (count < 0 || count > TLcfgPartyInfo::kMaxItemCount) {
      return "item " + std::to_string(info.ItemIds[i]) + " count " + std::to_string(count);
    }
  }

  // The equipment screen wears a highlighted item only while it draws its stats.
  bool equipScreen = false;
  if (auto* menu = dynamic_cast<TLcfMenuScene*>(game.SceneOf(ssMenu)); menu && scene == ssMenu) {
    equipScreen = menu->SubState == TLcfMenuScene::msEquipment;
    previews += menu->EquipWindow.Previewing() ? 1 : 0;
    if (menu->EquipWindow.Previewing() && menu->EquipWindow.Hero().Equipment != menu->EquipWindow.SavedEquipment) {
      return "hero " + std::to_string(menu->EquipWindow.HeroId) + " wears the item under the cursor";
    }
  }
  // Scenes that never change what is worn: the shop only tries items on for its icons.
  TWorn now = Worn(save);
  const bool keeps = scene == ssShop || scene == ssName || scene == ssDebug || scene == ssGameOver ||
                     (scene == ssMenu && !equipScreen);
  std::string fault;
  if (keeps && scene == lastScene && now != worn) fault = std::string("equipment changed in the ") + SceneName(scene);
  worn = std::move(now);
  lastScene = scene;
  return fault;
}

// A copy of the demo game run by the tourist, every frame checked.
class TouristRun {
public:
  TouristRun(std::vector<std::string> words, uint32_t seed)
      : run_(Copy(dir_) / "Kestrel", std::move(words)), tourist_(run_, seed) {
    run_.Window.KeepCrcs = false;
    run_.OnWait = [this](int64_t wait) {
      TFormLcfGameMain* game = run_.Game;
      if (!game || !game->LcfgSystem || !game->SaveData) return;
      const std::string fault = CheckFrame(*game, worn_, lastScene_, Previews);
      if (!fault.empty() && Faults++ == 0) FirstFault = "wait " + std::to_string(wait) + ": " + fault;
      tourist_.AtWait(wait);
      // Nothing here reads the sound log; kept short, memory stays flat over a long run.
      if (wait % 1000 == 0) run_.SoundLog.clear();
    };
  }

  test::TKestrelHarness& Run() { return run_; }
  test::TSceneTourist& Tourist() { return tourist_; }

  int64_t Faults = 0;
  std::string FirstFault;
  int64_t Previews = 0;

private:
  static fs::path Copy(const test::TempDir& dir) {
    fs::copy(KESTREL_DEMO_DIR, dir / "Game",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
    return dir / "Game";
  }

  test::TempDir dir_;
  test::TKestrelHarness run_;
  test::TSceneTourist tourist_;
  TWorn worn_;
  int32_t lastScene_ = -1;
};

TEST(AllScenesSoak, TheTouristKeepsEveryFrameValidAndSeesEveryScene) {
  const int64_t frames = SoakFrames();
  TouristRun soak({"TestPlay", "", "Window"}, SoakSeed());
  test::TKestrelHarness& run = soak.Run();
  run.MaxWaits = frames + 2000;
  run.CloseAt(frames);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Waits, frames) << "the program ended early";
  EXPECT_EQ(soak.Faults, 0) << soak.FirstFault;
  EXPECT_TRUE(run.Messages.Shown.empty()) << run.Messages.Shown.front().Text;
  const test::TSceneTourist& tourist = soak.Tourist();
  std::printf("%s%lld frames of the equipment list\n", tourist.Report().c_str(), static_cast<long long>(soak.Previews));
  EXPECT_GT(soak.Previews, 0) << "the equipment list never came up";
  // The ways into the scenes are looked for on the maps the party saw: the meadow, village and house.
  for (const int32_t map : {1, 3, 4}) EXPECT_TRUE(tourist.MapsSeen().count(map)) << "never on map " << map;
  for (const int32_t scene : tourist.Reachable) {
    EXPECT_GT(tourist.Visits[static_cast<size_t>(scene)], 0) << "never in the " << SceneName(scene) << " scene";
  }
  // Cancel (or any key, after the game over's fade) leaves these; a stay that needed F12 is a scene
  // that holds the player.
  for (const int32_t scene : {ssMenu, ssShop, ssSaveFile, ssGameOver, ssDebug}) {
    EXPECT_EQ(tourist.Escapes[static_cast<size_t>(scene)], 0) << "the " << SceneName(scene) << " scene held on";
  }
}

// The same seed plays the same game: every presented picture alike, and the same frames per scene.
TEST(AllScenesSoak, TheSameSeedGivesTheSamePictures) {
  constexpr int64_t kFrames = 8000;
  std::vector<uint32_t> crcs[2];
  std::array<int64_t, kSceneCount> frames[2];
  for (int n = 0; n < 2; ++n) {
    TouristRun soak({"TestPlay", "", "Window"}, 99);
    test::TKestrelHarness& run = soak.Run();
    run.Window.KeepCrcs = true;
    run.CloseAt(kFrames);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(soak.Faults, 0) << soak.FirstFault;
    crcs[n] = run.Window.Crcs;
    frames[n] = soak.Tourist().Frames;
  }
  EXPECT_GT(crcs[0].size(), 1000u);
  EXPECT_TRUE(crcs[0] == crcs[1]) << "the runs part at picture "
                                  << std::mismatch(crcs[0].begin(), crcs[0].end(), crcs[1].begin(), crcs[1].end()).first -
                                         crcs[0].begin();
  EXPECT_EQ(frames[0], frames[1]);
}

// The demo's battle test, troop by troop (its seven troops): the battle, F9 to the debug scene over it
// and back, and the program's end with the battle's.
TEST(AllScenesSoak, TheDemoBattleTestEndsWithItsBattleAndOpensTheDebugScene) {
  for (const int32_t troop : {1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(testing::Message() << "troop " << troop);
    TouristRun soak({"BattleTest", "", "Window", std::to_string(troop), "0", "0", "0"}, SoakSeed() + troop);
    test::TKestrelHarness& run = soak.Run();
    run.Press(300, VK_F9, 2);
    run.MaxWaits = 30000;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(soak.Faults, 0) << soak.FirstFault;
    EXPECT_TRUE(run.Messages.Shown.empty()) << run.Messages.Shown.front().Text;
    EXPECT_GT(soak.Tourist().Visits[ssBattle], 0);
    EXPECT_GT(soak.Tourist().Visits[ssDebug], 0);
    std::printf("troop %d: %lld frames, %lld in the battle, %lld in the debug scene\n", troop,
                static_cast<long long>(run.Waits), static_cast<long long>(soak.Tourist().Frames[ssBattle]),
                static_cast<long long>(soak.Tourist().Frames[ssDebug]));
  }
}

}  // namespace
}  // namespace kestrel
