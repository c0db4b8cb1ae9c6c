// The demo's village and house: every place a player needs is in reach, the pond is shaped, each plays
// its own tune, and the party's Tam looks like no one else.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "database/TileIds.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Scripter.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Title.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel {
namespace {

using Square = std::pair<int32_t, int32_t>;

// Squares the party reaches from (x, y), events standing in the way as the map has them.
std::set<Square> Reachable(test::TMapFrameDriver& driver, int32_t x, int32_t y) {
  TLcfgMap& map = driver.Map();
  TLcfgCharacter& walker = driver.Party();
  std::set<Square> seen{{x, y}};
  std::deque<Square> open{{x, y}};
  while (!open.empty()) {
    const auto [cx, cy] = open.front();
    open.pop_front();
    for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
      const int32_t nx = cx + dx, ny = cy + dy;
      if (map.IsInside(nx, ny) && !seen.count({nx, ny}) && walker.CanPass(cx, cy, nx, ny)) {
        seen.insert({nx, ny});
        open.emplace_back(nx, ny);
      }
    }
  }
  return seen;
}

// A square beside (x, y) is reached.
bool Beside(const std::set<Square>& reached, int32_t x, int32_t y) {
  return reached.count({x + 1, y}) || reached.count({x - 1, y}) || reached.count({x, y + 1}) || reached.count({x, y - 1});
}

class DemoVillageTest : public testing::Test {
protected:
  DemoVillageTest() {
    std::filesystem::copy(KESTREL_DEMO_DIR, driver_.Dir / "Game",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing);
    driver_.Load();
  }
  test::TMapFrameDriver driver_;
};

TEST_F(DemoVillageTest, TheDoorsTheVillagerTheChestAndTheCrystalAreInReach) {
  const TLcfMapStartPosition& start = driver_.Fake.MapTree.StartPosition;
  ASSERT_EQ(start.PartyMapID, demo::kVillageId);
  driver_.Enter(demo::kVillageId, start.PartyX, start.PartyY);
  const std::set<Square> village = Reachable(driver_, start.PartyX, start.PartyY);
  EXPECT_TRUE(village.count({demo::kVillageDoorX, demo::kVillageDoorY})) << "the house's door";
  EXPECT_TRUE(village.count({demo::kVillageDoorX, 14})) << "the road to the meadow";
  EXPECT_TRUE(Beside(village, demo::kMiraX, demo::kMiraY)) << "the villager";
  EXPECT_TRUE(Beside(village, demo::kChestX, demo::kChestY)) << "the chest";
  EXPECT_TRUE(Beside(village, demo::kCrystalX, demo::kCrystalY)) << "the crystal";
  // The pond and the house's walls are not walked on.
  EXPECT_FALSE(village.count({15, 11}));
  EXPECT_FALSE(village.count({demo::kVillageDoorX - 1, demo::kVillageDoorY}));

  // The house's way out is in reach of where its door brings the party.
  driver_.Enter(demo::kHouseId, demo::kHouseDoorX, demo::kHouseDoorY - 1);
  const std::set<Square> house = Reachable(driver_, demo::kHouseDoorX, demo::kHouseDoorY - 1);
  EXPECT_TRUE(house.count({demo::kHouseDoorX, demo::kHouseDoorY}));
  EXPECT_FALSE(house.count({demo::kHouseDoorX + 1, demo::kHouseDoorY}));
  EXPECT_EQ(driver_.Fake.Map.LowerLayer.GetTile(demo::kHouseDoorX, demo::kHouseDoorY - 1), demo::kHouseFloor);
}

TEST_F(DemoVillageTest, ThePondsRimIsShapedAndItsMiddleIsWhole) {
  driver_.Enter(demo::kVillageId, demo::kStartX, demo::kStartY);
  const TLcfMapLayer& lower = driver_.Fake.Map.LowerLayer;
  // Water A, shape 0 where every neighbour is water; other shapes on the rim.
  EXPECT_EQ(lower.GetTile(15, 11), 0);
  EXPECT_EQ(lower.GetTile(15, 12), 0);
  std::set<int32_t> rim;
  for (auto [x, y] : {Square{13, 10}, {17, 10}, {13, 13}, {17, 13}, {15, 10}, {13, 11}}) {
    const int32_t tile = lower.GetTile(x, y);
    EXPECT_LT(tile, 1000) << x << "," << y;
    EXPECT_NE(tile, 0) << x << "," << y;
    rim.insert(tile);
  }
  EXPECT_EQ(rim.size(), 6u) << "four corners and two sides, each its own shape";
}

// Tam's sprite and face are worn by no other hero and no one on the maps, nor shown beside a message.
TEST_F(DemoVillageTest, TamWearsASpriteAndAFaceNoOneElseWears) {
  using TLook = std::pair<std::string, int32_t>;
  constexpr int32_t kTam = 2;
  std::multiset<TLook> sprites, faces;
  const TLcfDataBase& db = driver_.Fake.DataBase;
  for (int32_t i = 0; i < db.LcfPlayer.Count(); ++i) {
    const TLcfPlayerItem& hero = *db.LcfPlayer.Items(i);
    sprites.insert({hero.SpriteName, hero.SpriteIndex});
    faces.insert({hero.FaceName, hero.FaceIndex});
  }
  for (int32_t m = 0; m < driver_.Fake.MapTree.Count(); ++m) {
    const int32_t mapId = driver_.Fake.MapTree.Items(m)->ID;
    if (mapId == 0) continue;
    driver_.Enter(mapId, 0, 0);
    const TLcfEvent& events = driver_.Fake.Map.Events;
    for (int32_t e = 0; e < events.Count(); ++e) {
      for (int32_t p = 0; p < events.Items(e)->Pages.Count(); ++p) {
        const TLcfEventPageItem& page = *events.Items(e)->Pages.Items(p);
        if (!page.SpriteName.empty()) sprites.insert({page.SpriteName, page.SpriteIndex});
        for (int32_t l = 0; l < page.Lines.Count(); ++l) {
          const TLcfEventScriptLine& line = *page.Lines.Lines(l);
          if (line.Code == ecSetMessageFace && !line.Text.empty()) faces.insert({line.Text, line.GetParam(0)});
        }
      }
    }
  }
  const TLcfPlayerItem& tam = *db.LcfPlayer.Find(kTam);
  EXPECT_EQ(sprites.count({tam.SpriteName, tam.SpriteIndex}), 1u) << tam.SpriteName << " " << tam.SpriteIndex;
  EXPECT_EQ(faces.count({tam.FaceName, tam.FaceIndex}), 1u) << tam.FaceName << " " << tam.FaceIndex;
}

// From a new game on, the village plays its tune, and the house its own once the party is through
// the door.
TEST(DemoTunes, TheVillageAndTheHouseEachPlayTheirOwn) {
  test::TempDir dir;
  std::filesystem::copy(KESTREL_DEMO_DIR, dir / "Game",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::overwrite_existing);
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
  std::map<int32_t, std::string> heard;
  bool started = false, sent = false;
  run.OnWait = [&](int64_t wait) {
    TFormLcfGameMain& game = *run.Game;
    if (!game.LcfgSystem || !game.SaveData) return;
    const bool bright = game.GameDraw->Board.Brightness == 100;
    const auto* title = dynamic_cast<TLcfTitleScene*>(game.SceneOf(ssTitle));
    if (!started && game.LcfgSystem->SceneState == ssTitle && title && title->Started &&
        title->CommandWindow.IsOpen() && bright) {
      run.Press(wait + 1, VK_RETURN);
      started = true;
    }
    if (game.LcfgSystem->SceneState != ssField || !bright) return;
    TLcfgParty& party = *game.SaveData->LcfgParty;
    heard[party.MapId] = game.LcfgSystem->CurrentMusic.Name;
    if (!sent && party.MapId == demo::kVillageId && !party.IsStepping()) {
      // Onto the house's door.
      party.MoveTo(demo::kVillageId, demo::kVillageDoorX, demo::kVillageDoorY + 1);
      run.Press(wait + 1, VK_UP);
      sent = true;
    }
    if (heard.count(demo::kHouseId)) run.CloseAt(wait + 1);
  };
  run.MaxWaits = 2000;
  run.Run();
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(heard[demo::kVillageId], "Village");
  EXPECT_EQ(heard[demo::kHouseId], "Home");
  int played = 0;
  for (const std::string& call : run.SoundLog) played += call.find("Village") != std::string::npos;
  EXPECT_GT(played, 0) << "the village's tune went to the sound library";
}

}  // namespace
}  // namespace kestrel
