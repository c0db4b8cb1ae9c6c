// The demo's last content in the real program: each of the merchant, the baker, the scribe, the altar
// and the shade is spoken to after a new game, and the scene it opens is checked with its set-up, then
// what the event does once the scene is left.
// KESTREL_DUMP_FRAMES=<folder> writes every presented frame of each visit there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/BattleSettingNames.h"
#include "demo/DemoShops.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"
#include "scenes/LS_GameOver.h"
#include "scenes/LS_Name.h"
#include "scenes/LS_Shop.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMeadowId = 1;

// What the opened scene held when it was first shown whole.
struct TSeen {
  uint8_t Scene = 0;
  int32_t ShopKind = -1, MessageSet = -1;
  std::vector<int32_t> Goods;
  int32_t HeroId = 0, Page = -1;
  bool ShowCurrentName = false;
  std::string ShownName;
  int32_t TroopId = 0;
  bool CanEscape = true, CanLose = true, ByEvent = false;
  uint16_t Corner = 0;
};

// The game when the visit ended.
struct TAfter {
  uint8_t Scene = 0;
  int32_t Traded = 0, NotTraded = 0;
  int32_t Feathers = 0, Gold = 0;
  std::string LeaderName;
  bool ContinuesAfterDefeat = false;
};

struct TVisit {
  const char* Name;
  int32_t MapId, X, Y;  // where the party stands
  int FaceKey;          // the arrow that turns it to the one spoken to
  uint8_t Opens;        // the scene the talk leads to
  std::vector<int> Keys;  // pressed in that scene once it is shown
  // Done when this holds (after the keys).
  std::function<bool(TFormLcfGameMain&)> Done;
};

enum class Phase { Title, Place, Talk, Keys, After, Closed };

struct TVisitResult {
  Phase Reached = Phase::Title;
  TSeen Seen;
  TAfter After;
  bool TimedOut = false;
  std::vector<std::string> Boxes;
};

int Facing(int arrowKey) {
  return arrowKey == VK_UP ? drUp : arrowKey == VK_RIGHT ? drRight : arrowKey == VK_DOWN ? drDown : drLeft;
}

bool Bright(TFormLcfGameMain& game) { return game.GameDraw->Board.Brightness == 100; }
bool MessageUp(TFormLcfGameMain& game) { return game.MessageWindow && game.MessageWindow->IsVisible(); }

// The scene's own "shown and set up" mark.
bool SceneShown(TFormLcfGameMain& game, uint8_t scene) {
  if (game.LcfgSystem->SceneState != scene || !Bright(game)) return false;
  switch (scene) {
    case ssShop:
      return static_cast<TLcfShopScene*>(game.SceneOf(ssShop))->Started;
    case ssName:
      return static_cast<TLcfNameScene*>(game.SceneOf(ssName))->Started;
    case ssBattle:
      return static_cast<TLcfBattleScene*>(game.SceneOf(ssBattle))->Started;
    case ssGameOver:
      return static_cast<TLcfGameOverScene*>(game.SceneOf(ssGameOver))->Started;
    default:
      return false;
  }
}

TSeen Look(TFormLcfGameMain& game, uint8_t scene) {
  TSeen seen;
  seen.Scene = scene;
  if (scene == ssShop) {
    const auto& shop = *static_cast<TLcfShopScene*>(game.SceneOf(ssShop));
    seen.ShopKind = shop.ShopKind;
    seen.MessageSet = shop.MessageSet;
    seen.Goods = shop.Goods;
  } else if (scene == ssName) {
    const auto& name = *static_cast<TLcfNameScene*>(game.SceneOf(ssName));
    seen.HeroId = name.HeroId;
    seen.Page = name.Page;
    seen.ShowCurrentName = name.ShowCurrentName;
    seen.ShownName = name.NameView.Name;
  } else if (scene == ssBattle) {
    const auto& battle = *static_cast<TLcfBattleScene*>(game.SceneOf(ssBattle));
    seen.TroopId = battle.TroopId;
    seen.CanEscape = battle.CanEscapeFlag;
    seen.CanLose = battle.CanLose;
    seen.ByEvent = battle.StartedByEvent;
  }
  seen.Corner = test::BoardPixel(game.GameDraw->Board, 0, 0);
  return seen;
}

TAfter After(TFormLcfGameMain& game) {
  TAfter after;
  after.Scene = game.LcfgSystem->SceneState;
  after.Traded = game.LcfgSystem->GetVariable(demo::kTradedVariable);
  after.NotTraded = game.LcfgSystem->GetVariable(demo::kNotTradedVariable);
  after.Feathers = game.SaveData->LcfgPartyInfo->ItemCount(demo::kFeather);
  after.Gold = game.SaveData->LcfgPartyInfo->Gold;
  after.LeaderName = game.SaveData->LcfgPlayer->GetHero(1)->GetName();
  after.ContinuesAfterDefeat = ContinuesAfterDefeat(game.DataBase->LcfBattle);
  return after;
}

// Back on the field with the event run to its end.
std::function<bool(TFormLcfGameMain&)> BackOnField(std::function<bool(TFormLcfGameMain&)> also) {
  return [also](TFormLcfGameMain& game) {
    return game.LcfgSystem->SceneState == ssField && Bright(game) && !MessageUp(game) &&
           !game.SaveData->LcfgScripter->IsRunning() && also(game);
  };
}

TVisitResult PlayVisit(const TVisit& visit) {
  test::TempDir dir;
  fs::copy(KESTREL_DEMO_DIR, dir / "Game",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  TVisitResult result;
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
  run.Window.DumpAllWhenAsked(fs::path("DemoShops") / visit.Name);
  int64_t busyUntil = 0;
  size_t nextKey = 0;
  run.OnWait = [&](int64_t wait) {
    TFormLcfGameMain& game = *run.Game;
    if (!game.LcfgSystem || !game.SaveData || wait < busyUntil) return;
    const auto press = [&](int key, int64_t pause) {
      run.Press(wait + 1, key, 2);
      busyUntil = wait + 1 + pause;
    };
    const uint8_t scene = game.LcfgSystem->SceneState;
    const bool onField = scene == ssField && Bright(game);
    switch (result.Reached) {
      case Phase::Title: {
        const auto* title = dynamic_cast<TLcfTitleScene*>(game.SceneOf(ssTitle));
        if (scene == ssTitle && title && title->Started && title->CommandWindow.IsOpen() && Bright(game)) {
          press(VK_RETURN, 2);
          result.Reached = Phase::Place;
        }
        break;
      }
      case Phase::Place:
        if (onField && !game.SaveData->LcfgParty->IsStepping()) {
          game.SaveData->LcfgParty->MoveTo(visit.MapId, visit.X, visit.Y);
          press(visit.FaceKey, 4);
          result.Reached = Phase::Talk;
        }
        break;
      case Phase::Talk:
        if (SceneShown(game, visit.Opens)) {
          result.Seen = Look(game, visit.Opens);
          result.Reached = Phase::Keys;
        } else if (MessageUp(game)) {
          press(VK_RETURN, 8);
        } else if (onField && !game.SaveData->LcfgParty->IsStepping()) {
          // A first visit's greeting may have kept the party from turning.
          press(game.SaveData->LcfgParty->Direction == Facing(visit.FaceKey) ? VK_RETURN : visit.FaceKey, 8);
        }
        break;
      case Phase::Keys:
        if (nextKey < visit.Keys.size()) {
          // 0: a pause.
          const int key = visit.Keys[nextKey++];
          if (key != 0) {
            press(key, 10);
          } else {
            busyUntil = wait + 11;
          }
        } else {
          result.Reached = Phase::After;
        }
        break;
      case Phase::After:
        if (visit.Done(game)) {
          result.After = After(game);
          result.Reached = Phase::Closed;
          run.CloseAt(wait + 2);
        } else if (MessageUp(game) || scene == ssBattle) {
          press(VK_RETURN, 8);
        }
        break;
      case Phase::Closed:
        break;
    }
  };
  run.MaxWaits = 6000;
  run.Run();
  result.TimedOut = run.TimedOut;
  for (const auto& shown : run.Messages.Shown) result.Boxes.push_back(shown.Text);
  return result;
}

TEST(DemoShops, EachOneSpokenToOpensItsSceneAndTheEventGoesOnAfterIt) {
  const auto back = [](std::function<bool(TFormLcfGameMain&)> also) { return BackOnField(std::move(also)); };
  struct TRow {
    TVisit Visit;
    std::function<void(const TVisitResult&)> Check;
  };
  const std::vector<TRow> rows = {
      {{"merchant", demo::kVillageId, demo::kMerchantX, demo::kMerchantY + 1, VK_UP, ssShop, {VK_ESCAPE},
        back([](TFormLcfGameMain& g) { return g.LcfgSystem->GetVariable(demo::kNotTradedVariable) == 1; })},
       [](const TVisitResult& r) {
         EXPECT_EQ(r.Seen.ShopKind, 0);
         EXPECT_EQ(r.Seen.MessageSet, 0);
         EXPECT_EQ(r.Seen.Goods, std::vector<int32_t>(std::begin(demo::kMerchantGoods), std::end(demo::kMerchantGoods)));
         // Leaving at once is the not-traded case.
         EXPECT_EQ(r.After.NotTraded, 1);
         EXPECT_EQ(r.After.Traded, 0);
       }},
      // The feather is free: eleven of them (one, then ten more) with no gold at all.
      {{"baker", demo::kVillageId, demo::kSellerX, demo::kSellerY - 1, VK_DOWN, ssShop,
        {VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_RETURN, 0, 0, 0, VK_ESCAPE},
        back([](TFormLcfGameMain& g) { return g.LcfgSystem->GetVariable(demo::kTradedVariable) == 1; })},
       [](const TVisitResult& r) {
         EXPECT_EQ(r.Seen.ShopKind, 1);
         EXPECT_EQ(r.Seen.MessageSet, 1);
         EXPECT_EQ(r.Seen.Goods, std::vector<int32_t>(std::begin(demo::kSellerGoods), std::end(demo::kSellerGoods)));
         EXPECT_EQ(r.After.Feathers, 11);
         EXPECT_EQ(r.After.Gold, 0);
         EXPECT_EQ(r.After.Traded, 1);
         EXPECT_EQ(r.After.NotTraded, 0);
       }},
      // "Wren" shown; four cancels empty it, then B and o, and up to the finish cell.
      {{"scribe", demo::kVillageId, demo::kScribeX - 1, demo::kScribeY, VK_RIGHT, ssName,
        {VK_ESCAPE, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE, VK_RIGHT, VK_RETURN, VK_DOWN, VK_DOWN, VK_LEFT, VK_LEFT, VK_RETURN,
         VK_UP, VK_UP, VK_UP, VK_RETURN},
        back([](TFormLcfGameMain& g) { return g.SaveData->LcfgPlayer->GetHero(1)->GetName() == "Bo"; })},
       [](const TVisitResult& r) {
         EXPECT_EQ(r.Seen.HeroId, 1);
         EXPECT_EQ(r.Seen.Page, 0);
         EXPECT_TRUE(r.Seen.ShowCurrentName);
         EXPECT_EQ(r.Seen.ShownName, "Wren");
         EXPECT_EQ(r.After.LeaderName, "Bo");
       }},
      // Yes at the altar: the game-over picture (its dark top row, not a black screen).
      {{"altar", demo::kHouseId, demo::kAltarX, demo::kAltarY + 1, VK_UP, ssGameOver, {},
        [](TFormLcfGameMain& g) { return g.LcfgSystem->SceneState == ssGameOver; }},
       [](const TVisitResult& r) {
         EXPECT_EQ(r.Seen.Corner, test::Rgb565(8, 8, 16));
         EXPECT_EQ(r.After.Scene, ssGameOver);
       }},
      // The shade: no escape, a defeat is not the event's to handle; the party falls to game over
      // though the demo's lost encounters go on.
      {{"shade", kMeadowId, demo::kShadeX, demo::kShadeY + 1, VK_UP, ssBattle, {},
        [](TFormLcfGameMain& g) { return g.LcfgSystem->SceneState == ssGameOver; }},
       [](const TVisitResult& r) {
         EXPECT_EQ(r.Seen.TroopId, demo::kShadeTroop);
         EXPECT_FALSE(r.Seen.CanEscape);
         EXPECT_FALSE(r.Seen.CanLose);
         EXPECT_TRUE(r.Seen.ByEvent);
         EXPECT_TRUE(r.After.ContinuesAfterDefeat);
         EXPECT_EQ(r.After.Scene, ssGameOver);
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Visit.Name);
    const TVisitResult result = PlayVisit(row.Visit);
    ASSERT_EQ(result.Reached, Phase::Closed) << "stopped at phase " << static_cast<int>(result.Reached);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_TRUE(result.Boxes.empty()) << result.Boxes.front();
    EXPECT_EQ(result.Seen.Scene, row.Visit.Opens);
    row.Check(result);
  }
}

// The debug scene lists switches and variables up to the catalog's count: every id the demo uses is
// among them, the last one included.
TEST(DemoShops, TheDebugSceneReachesEverySwitchAndVariable) {
  test::TMapFrameDriver driver;
  fs::copy(KESTREL_DEMO_DIR, driver.Dir / "Game",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  driver.Load();
  const TLcfDataBase& db = driver.Fake.DataBase;
  for (const TCatalog* catalog : {static_cast<const TCatalog*>(&db.LcfSwitch), static_cast<const TCatalog*>(&db.LcfVariable)}) {
    ASSERT_GT(catalog->Count(), 0);
    EXPECT_EQ(catalog->Items(catalog->Count() - 1)->ID, catalog->Count());
  }
  EXPECT_GE(db.LcfVariable.Count(), demo::kNotTradedVariable);
  EXPECT_EQ(db.LcfVariable.Find(demo::kTradedVariable)->Name, "Trades made");
}

}  // namespace
}  // namespace kestrel
