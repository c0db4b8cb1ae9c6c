// The whole demo in test play, through all nine scenes: the title, a new game, the quartermaster's
// supplies, the scribe's name entry, the menu, the merchant (a sale and a purchase), a battle won, a
// save at the crystal, the debug scene, the shade's battle lost to the game-over screen, the reset to
// the title, continue and the load. A small player reads the game each frame and presses keys for the
// next one, so the run is the same every time; it is played twice and compared.
// KESTREL_DUMP_FRAMES=<folder> writes every presented frame there.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoShops.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "gamestate/LGD_Scripter.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"
#include "scenes/LS_Debug.h"
#include "scenes/LS_GameOver.h"
#include "scenes/LS_Name.h"
#include "scenes/LS_SaveFile.h"
#include "scenes/LS_Shop.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/DemoPlayer.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Square = std::pair<int32_t, int32_t>;

// The demo's ids met on the way.
constexpr int32_t kMeadowId = 1;
constexpr int32_t kWren = 1;
constexpr int32_t kPotion = 1, kAxe = 9, kAxePrice = 300, kHatPrice = 40;
constexpr int32_t kReadySwitch = 40, kChestSwitch = 1;
constexpr int32_t kQuartermasterX = 12, kQuartermasterY = 7;
constexpr int32_t kRoadX = 10, kVillageRoadY = 14, kMeadowRoadY = 14;
// The meadow's road, paced until an encounter.
constexpr int32_t kPaceTop = 9, kPaceBottom = 12;

enum class Step {
  NewGame,
  Supplies,
  Scribe,
  Named,
  Menu,
  InMenu,
  MenuClosed,
  Merchant,
  Shop,
  AfterShop,
  ToMeadow,
  Fight,
  Fighting,
  ToVillage,
  Crystal,
  Save,
  Saved,
  Debug,
  InDebug,
  DebugDone,
  ToShade,
  Losing,
  GameOver,
  Title,
  Load,
  Done
};

// What the play saw on its way.
struct TPlayLog {
  Step Reached = Step::NewGame;
  std::array<int64_t, kSceneCount> SceneWaits{};
  std::optional<uint16_t> TitlePixel;
  Square NewGameSquare{};
  int32_t NewGameMap = 0;
  int32_t PotionsGiven = 0;
  // The name entry as it opened, and its face cell.
  int32_t NameHero = 0, NamePage = -1;
  bool NameShowsCurrent = false;
  std::string NameShown;
  std::optional<uint16_t> NameFace;
  std::string NameAfter;
  bool MenuSeen = false;
  // The shop: kind and goods as it opened; gold after the sale and after the purchase.
  int32_t ShopKind = -1;
  std::vector<int32_t> ShopGoods;
  int32_t GoldAfterSale = -1, GoldAfterPurchase = -1;
  int32_t AxesAfter = -1, HatsAfter = -1, TradedCount = 0;
  // The battle won: an encounter's troop; presses in other encounters on the way.
  int32_t EncounterTroop = 0;
  int64_t EncounterPresses = 0;
  int32_t GoldBeforeBattle = -1, GoldAfterBattle = -1;
  int32_t ExpBeforeBattle = -1, ExpAfterBattle = -1;
  int32_t BattleEndMap = 0;
  // The save.
  int32_t SavedMap = 0;
  Square SavedSquare{};
  int32_t SavedGold = -1;
  std::vector<uint8_t> SavedFile;
  // The debug scene flipped the chest's switch.
  uint8_t ChestBeforeDebug = 0, ChestAfterDebug = 0;
  uint8_t SceneAfterDebug = 255;
  // The shade's battle.
  int32_t ShadeTroop = 0;
  bool ShadeCanEscape = true, ShadeCanLose = true;
  std::optional<uint16_t> ShadeBackdrop;
  std::optional<uint16_t> GameOverPixel;
  bool TitleAfterGameOver = false;
};

class TAllScenesPlayer : test::TDemoPlayerBase {
public:
  TAllScenesPlayer(test::TKestrelHarness& run, TPlayLog& log) : TDemoPlayerBase(run), log_(log) {}

  void operator()(int64_t wait) {
    wait_ = wait;
    TFormLcfGameMain& game = *run_.Game;
    if (!game.LcfgSystem || !game.SaveData) return;
    const uint8_t scene = game.LcfgSystem->SceneState;
    if (scene < kSceneCount) ++log_.SceneWaits[scene];
    if (wait < busyUntil_) return;
    if (!keys_.empty()) {
      const int key = keys_.front();
      keys_.pop_front();
      Press(key, 10);
      return;
    }
    Act(game);
  }

private:
  void Act(TFormLcfGameMain& game) {
    TLcfgSystem& system = *game.LcfgSystem;
    // An encounter on the way is fought through.
    if (system.SceneState == ssBattle && log_.Reached != Step::Fight && log_.Reached != Step::Fighting &&
        log_.Reached != Step::Losing && !ShadeBattle()) {
      if (Bright()) ++log_.EncounterPresses;
      Press(VK_RETURN, 6);
      return;
    }
    switch (log_.Reached) {
      case Step::NewGame:
        if (TitleOpenAt(0)) {
          log_.TitlePixel = Pixel(0, 0);
          Press(VK_RETURN);
          Next(Step::Supplies);
        }
        break;
      case Step::Supplies:
        if (log_.NewGameMap == 0 && OnField()) {
          log_.NewGameMap = Party().MapId;
          log_.NewGameSquare = {Party().X(), Party().Y()};
        }
        if (system.GetSwitch(kReadySwitch) != 0 && Idle()) {
          log_.PotionsGiven = Bag().ItemCount(kPotion);
          Next(Step::Scribe);
        } else {
          TalkTo(kQuartermasterX, kQuartermasterY);
        }
        break;
      case Step::Scribe:
        if (Shown(ssName, Scene<TLcfNameScene>(ssName).Started)) {
          const TLcfNameScene& name = Scene<TLcfNameScene>(ssName);
          log_.NameHero = name.HeroId;
          log_.NamePage = name.Page;
          log_.NameShowsCurrent = name.ShowCurrentName;
          log_.NameShown = name.NameView.Name;
          // The face window's picture: Wren's cell, its blue back.
          log_.NameFace = Pixel(40 + 1, 16 + 1);
          // Four cancels empty "Wren"; B, then o two rows down and two columns left (wrapping); up
          // three rows to the finish cell.
          keys_ = {VK_ESCAPE, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE, VK_RIGHT, VK_RETURN, VK_DOWN, VK_DOWN,
                   VK_LEFT,   VK_LEFT,   VK_RETURN, VK_UP,    VK_UP,    VK_UP,     VK_RETURN};
          Next(Step::Named);
        } else {
          TalkTo(demo::kScribeX, demo::kScribeY);
        }
        break;
      case Step::Named:
        if (Idle() && Hero().GetName() == "Bo") {
          log_.NameAfter = Hero().GetName();
          Next(Step::Menu);
        } else if (MessageUp()) {
          Press(VK_RETURN, 8);
        }
        break;
      case Step::Menu:
        if (Idle() && !Party().IsStepping()) {
          Press(VK_ESCAPE, 4);
          Next(Step::InMenu);
        }
        break;
      case Step::InMenu:
        if (system.SceneState == ssMenu && Bright()) {
          log_.MenuSeen = true;
          Press(VK_ESCAPE, 4);
          Next(Step::MenuClosed);
        }
        break;
      case Step::MenuClosed:
        if (OnField()) Next(Step::Merchant);
        break;
      case Step::Merchant:
        if (Shown(ssShop, Scene<TLcfShopScene>(ssShop).Started)) {
          log_.ShopKind = Scene<TLcfShopScene>(ssShop).ShopKind;
          log_.ShopGoods = Scene<TLcfShopScene>(ssShop).Goods;
          Next(Step::Shop);
        } else {
          TalkTo(demo::kMerchantX, demo::kMerchantY);
        }
        break;
      case Step::Shop:
        Shop();
        break;
      case Step::AfterShop:
        if (Idle() && system.GetVariable(demo::kTradedVariable) == 1) {
          log_.TradedCount = system.GetVariable(demo::kTradedVariable);
          log_.AxesAfter = Bag().ItemCount(kAxe);
          log_.HatsAfter = Bag().ItemCount(demo::kLeatherHat);
          Next(Step::ToMeadow);
        } else if (MessageUp()) {
          Press(VK_RETURN, 8);
        }
        break;
      case Step::ToMeadow:
        if (OnField() && Party().MapId == kMeadowId) {
          Next(Step::Fight);
        } else if (OnField()) {
          WalkTo(kRoadX, kVillageRoadY);
        }
        break;
      case Step::Fight:
        // Up and down the meadow's road until an encounter.
        if (system.SceneState == ssBattle) {
          Next(Step::Fighting);
        } else if (OnField() && !Party().IsStepping()) {
          if (log_.GoldBeforeBattle < 0) {
            log_.GoldBeforeBattle = Bag().Gold;
            log_.ExpBeforeBattle = Hero().Exp;
          }
          const int32_t y = pacingUp_ ? kPaceTop : kPaceBottom;
          if (Party().X() == kRoadX && Party().Y() == y) pacingUp_ = !pacingUp_;
          WalkTo(kRoadX, pacingUp_ ? kPaceTop : kPaceBottom);
        }
        break;
      case Step::Fighting:
        if (Idle()) {
          log_.EncounterTroop = encounterTroop_;
          log_.GoldAfterBattle = Bag().Gold;
          log_.ExpAfterBattle = Hero().Exp;
          log_.BattleEndMap = Party().MapId;
          Next(Step::ToVillage);
        } else if (system.SceneState == ssBattle) {
          encounterTroop_ = Scene<TLcfBattleScene>(ssBattle).TroopId;
          // Fight, then Attack and the first target for every hero, and through the victory lines.
          Press(VK_RETURN, 6);
        }
        break;
      case Step::ToVillage:
        if (OnField() && Party().MapId == demo::kVillageId) {
          Next(Step::Crystal);
        } else if (OnField()) {
          WalkTo(kRoadX, kMeadowRoadY);
        }
        break;
      case Step::Crystal:
        if (system.SceneState == ssSaveFile) {
          Next(Step::Save);
        } else {
          TalkTo(demo::kCrystalX, demo::kCrystalY);
        }
        break;
      case Step::Save:
        if (SaveScene().Started && SaveScene().SaveMode && Bright()) {
          log_.SavedMap = Party().MapId;
          log_.SavedSquare = {Party().X(), Party().Y()};
          log_.SavedGold = Bag().Gold;
          Press(VK_RETURN);
          Next(Step::Saved);
        }
        break;
      case Step::Saved:
        if (OnField()) {
          log_.SavedFile = test::ReadFileBytes(game.SaveData->SaveFileName(1));
          Next(Step::Debug);
        }
        break;
      case Step::Debug:
        if (Idle() && !Party().IsStepping()) {
          log_.ChestBeforeDebug = system.GetSwitch(kChestSwitch);
          Press(VK_F9, 4);
          Next(Step::InDebug);
        }
        break;
      case Step::InDebug:
        if (Shown(ssDebug, Scene<TLcfDebugScene>(ssDebug).Started)) {
          // The first block of switches, switch 1 flipped, back to the blocks and out.
          keys_ = {VK_RETURN, VK_RETURN, VK_ESCAPE, VK_ESCAPE};
          Next(Step::DebugDone);
        }
        break;
      case Step::DebugDone:
        if (OnField()) {
          log_.ChestAfterDebug = system.GetSwitch(kChestSwitch);
          log_.SceneAfterDebug = system.SceneState;
          Next(Step::ToShade);
        }
        break;
      case Step::ToShade:
        if (Shown(ssBattle, ShadeBattle())) {
          const TLcfBattleScene& battle = Scene<TLcfBattleScene>(ssBattle);
          log_.ShadeTroop = battle.TroopId;
          log_.ShadeCanEscape = battle.CanEscapeFlag;
          log_.ShadeCanLose = battle.CanLose;
          log_.ShadeBackdrop = Pixel(0, 0);
          Next(Step::Losing);
        } else if (OnField() && Party().MapId != kMeadowId) {
          WalkTo(kRoadX, kVillageRoadY);
        } else {
          TalkTo(demo::kShadeX, demo::kShadeY);
        }
        break;
      case Step::Losing:
        if (system.SceneState == ssGameOver) {
          Next(Step::GameOver);
        } else if (system.SceneState == ssBattle) {
          Press(VK_RETURN, 6);
        }
        break;
      case Step::GameOver:
        if (Shown(ssGameOver, Scene<TLcfGameOverScene>(ssGameOver).Started)) {
          log_.GameOverPixel = Pixel(0, 0);
          Press(VK_RETURN);
          Next(Step::Title);
        }
        break;
      case Step::Title:
        if (TitleOpenAt(0)) {
          log_.TitleAfterGameOver = true;
          Press(VK_DOWN);
        } else if (TitleOpenAt(1)) {
          Press(VK_RETURN);
          Next(Step::Load);
        }
        break;
      case Step::Load:
        if (SaveScene().Started && !SaveScene().SaveMode && Bright()) {
          Press(VK_RETURN);
          Next(Step::Done);
        }
        break;
      case Step::Done:
        break;
    }
  }

  // A sale of the great axe, then a leather hat bought, then away.
  void Shop() {
    TLcfShopScene& shop = Scene<TLcfShopScene>(ssShop);
    if (!Bright()) return;
    switch (shop.Phase) {
      case TLcfShopScene::spChoice: {
        const int32_t want = !sold_ ? 1 : !bought_ ? 0 : 2;
        if (shop.MessageBox.Index != want) {
          Press(shop.MessageBox.Index < want ? VK_DOWN : VK_UP, 6);
        } else {
          Press(VK_RETURN, 6);
          if (want == 2) Next(Step::AfterShop);
        }
        break;
      }
      case TLcfShopScene::spSellList:
        if (sold_) {
          Press(VK_ESCAPE, 6);
        } else {
          Press(shop.SellWindow.CurrentItemId() == kAxe ? VK_RETURN : VK_RIGHT, 6);
        }
        break;
      case TLcfShopScene::spSellQuantity:
        Press(VK_RETURN, 6);
        sold_ = true;
        break;
      case TLcfShopScene::spBuyList:
        if (bought_) {
          Press(VK_ESCAPE, 6);
        } else if (log_.GoldAfterSale < 0) {
          log_.GoldAfterSale = Bag().Gold;
        } else {
          Press(shop.BuyWindow.CurrentItemId() == demo::kLeatherHat ? VK_RETURN : VK_DOWN, 6);
        }
        break;
      case TLcfShopScene::spBuyQuantity:
        Press(VK_RETURN, 6);
        bought_ = true;
        break;
      case TLcfShopScene::spBought:
        log_.GoldAfterPurchase = Bag().Gold;
        break;
      default:
        break;
    }
  }

  bool ShadeBattle() const {
    const TLcfBattleScene& battle = Scene<TLcfBattleScene>(ssBattle);
    return battle.Started && battle.TroopId == demo::kShadeTroop;
  }
  template <class S>
  S& Scene(uint8_t id) const {
    return *static_cast<S*>(run_.Game->SceneOf(id));
  }
  TLcfgPartyInfo& Bag() const { return *Save().LcfgPartyInfo; }
  TLcfgPlayerItem& Hero() const { return *Save().LcfgPlayer->GetHero(kWren); }
  TLcfSaveFileScene& SaveScene() const { return Scene<TLcfSaveFileScene>(ssSaveFile); }
  uint16_t Pixel(int32_t x, int32_t y) const { return test::BoardPixel(run_.Game->GameDraw->Board, x, y); }
  bool Shown(uint8_t scene, bool started) const {
    return run_.Game->LcfgSystem->SceneState == scene && started && Bright();
  }
  // On the field with no event running.
  bool Idle() const { return OnField() && !MessageUp() && !Save().LcfgScripter->IsRunning(); }
  void Next(Step step) { log_.Reached = step; }

  // Through any message; on the field, beside (x, y) and facing it, then the decision key.
  void TalkTo(int32_t x, int32_t y) {
    if (MessageUp()) {
      Press(VK_RETURN, 8);
      return;
    }
    if (OnField()) FaceAndAct(x, y);
  }

  TPlayLog& log_;
  std::deque<int> keys_;
  bool sold_ = false, bought_ = false;
  bool pacingUp_ = true;
  int32_t encounterTroop_ = 0;
};

struct TPlayResult {
  TPlayLog Log;
  std::vector<uint32_t> Crcs;
  int Status = -1;
  bool TimedOut = false;
  std::vector<std::string> Boxes;
  // After the load.
  uint8_t Scene = 255;
  int32_t Map = 0;
  Square At{};
  std::string LeaderName;
  int32_t Gold = -1, Axes = -1, Hats = -1;
  uint8_t Chest = 255;
  int32_t SaveCount = 0;
  // The save files in the game folder at the end.
  std::vector<uint8_t> Slot1;
  bool Slot2 = true;
};

class AllScenesScenario : public testing::Test {
protected:
  TPlayResult Play(const char* name) {
    fs::remove_all(dir_ / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_ / "Game",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
    TPlayResult result;
    test::TKestrelHarness run(dir_ / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    TAllScenesPlayer player(run, result.Log);
    bool done = false;
    run.OnWait = [&](int64_t wait) {
      player(wait);
      TFormLcfGameMain& game = *run.Game;
      if (done || result.Log.Reached != Step::Done || !game.LcfgSystem ||
          game.LcfgSystem->SceneState != ssField || game.GameDraw->Board.Brightness != 100) {
        return;
      }
      done = true;
      TLcfgSaveData& save = *game.SaveData;
      result.Scene = game.LcfgSystem->SceneState;
      result.Map = save.LcfgParty->MapId;
      result.At = {save.LcfgParty->X(), save.LcfgParty->Y()};
      result.LeaderName = save.LcfgPlayer->GetHero(kWren)->GetName();
      result.Gold = save.LcfgPartyInfo->Gold;
      result.Axes = save.LcfgPartyInfo->ItemCount(kAxe);
      result.Hats = save.LcfgPartyInfo->ItemCount(demo::kLeatherHat);
      result.Chest = game.LcfgSystem->GetSwitch(kChestSwitch);
      result.SaveCount = game.LcfgSystem->SaveCount;
      result.Slot1 = test::ReadFileBytes(save.SaveFileName(1));
      result.Slot2 = fs::exists(save.SaveFileName(2));
      run.CloseAt(wait + 10);
    };
    run.MaxWaits = 12000;
    run.Window.DumpAllWhenAsked(fs::path("AllScenesScenario") / name);
    result.Status = run.Run();
    result.TimedOut = run.TimedOut;
    result.Crcs = run.Window.Crcs;
    for (const auto& shown : run.Messages.Shown) result.Boxes.push_back(shown.Text);
    return result;
  }

  test::TempDir dir_;
};

TEST_F(AllScenesScenario, EveryScenePlayedThroughAndTheSameTwice) {
  const TPlayResult first = Play("first");
  const TPlayLog& log = first.Log;
  ASSERT_EQ(log.Reached, Step::Done) << "stopped at step " << static_cast<int>(log.Reached);
  EXPECT_EQ(first.Status, 0);
  EXPECT_FALSE(first.TimedOut);
  EXPECT_TRUE(first.Boxes.empty()) << first.Boxes.front();
  for (int32_t scene = 0; scene < kSceneCount; ++scene) EXPECT_GT(log.SceneWaits[scene], 0) << "scene " << scene;

  // The title picture's sky; the new game on the village's start square; the supplies.
  ASSERT_TRUE(log.TitlePixel);
  EXPECT_EQ(*log.TitlePixel, test::Rgb565(24, 32, 96));
  EXPECT_EQ(log.NewGameMap, demo::kVillageId);
  EXPECT_EQ(log.NewGameSquare, Square(demo::kStartX, demo::kStartY));
  EXPECT_EQ(log.PotionsGiven, 3);
  // The scribe: the leader, page 0, the current name shown; the face's back; the new name kept.
  EXPECT_EQ(log.NameHero, kWren);
  EXPECT_EQ(log.NamePage, 0);
  EXPECT_TRUE(log.NameShowsCurrent);
  EXPECT_EQ(log.NameShown, "Wren");
  ASSERT_TRUE(log.NameFace);
  EXPECT_EQ(*log.NameFace, test::Rgb565(64, 88, 160));
  EXPECT_EQ(log.NameAfter, "Bo");
  EXPECT_TRUE(log.MenuSeen);
  // The merchant: half the axe's price, then the hat's price; the traded case counted once.
  EXPECT_EQ(log.ShopKind, 0);
  EXPECT_EQ(log.ShopGoods, std::vector<int32_t>(std::begin(demo::kMerchantGoods), std::end(demo::kMerchantGoods)));
  EXPECT_EQ(log.GoldAfterSale, kAxePrice / 2);
  EXPECT_EQ(log.GoldAfterPurchase, kAxePrice / 2 - kHatPrice);
  EXPECT_EQ(log.AxesAfter, 0);
  EXPECT_EQ(log.HatsAfter, 1);
  EXPECT_EQ(log.TradedCount, 1);
  // The battle won on the meadow: one of the encounter troops; gold and experience gained.
  EXPECT_NE(log.EncounterTroop, 0);
  EXPECT_NE(log.EncounterTroop, demo::kShadeTroop);
  EXPECT_EQ(log.BattleEndMap, kMeadowId);
  EXPECT_GT(log.GoldAfterBattle, log.GoldBeforeBattle);
  EXPECT_GT(log.ExpAfterBattle, log.ExpBeforeBattle);
  // The save and the debug scene's flip after it.
  EXPECT_EQ(log.SavedMap, demo::kVillageId);
  EXPECT_FALSE(log.SavedFile.empty());
  EXPECT_EQ(log.ChestAfterDebug, log.ChestBeforeDebug == 0 ? 1 : 0);
  EXPECT_EQ(log.SceneAfterDebug, ssField);
  // The shade: its troop, no escape, a defeat not the event's; the "Field" backdrop's sky; the
  // game-over picture; the title after the reset.
  EXPECT_EQ(log.ShadeTroop, demo::kShadeTroop);
  EXPECT_FALSE(log.ShadeCanEscape);
  EXPECT_FALSE(log.ShadeCanLose);
  ASSERT_TRUE(log.ShadeBackdrop);
  EXPECT_EQ(*log.ShadeBackdrop, test::Rgb565(96, 144, 216));
  ASSERT_TRUE(log.GameOverPixel);
  EXPECT_EQ(*log.GameOverPixel, test::Rgb565(8, 8, 16));
  EXPECT_TRUE(log.TitleAfterGameOver);

  // The loaded game is the saved one: the name, the bag and the gold of then, the switch the debug
  // scene flipped afterwards as it was.
  EXPECT_EQ(first.Scene, ssField);
  EXPECT_EQ(first.Map, log.SavedMap);
  EXPECT_EQ(first.At, log.SavedSquare);
  EXPECT_EQ(first.LeaderName, "Bo");
  EXPECT_EQ(first.Gold, log.SavedGold);
  EXPECT_EQ(first.Axes, 0);
  EXPECT_EQ(first.Hats, 1);
  EXPECT_EQ(first.Chest, log.ChestBeforeDebug);
  EXPECT_EQ(first.SaveCount, 1);
  // One file, slot 1, left as the save wrote it.
  EXPECT_EQ(first.Slot1, log.SavedFile);
  EXPECT_FALSE(first.Slot2);

  const TPlayResult second = Play("second");
  ASSERT_EQ(second.Log.Reached, Step::Done);
  EXPECT_EQ(second.Crcs, first.Crcs);
  EXPECT_EQ(second.Log.SavedFile, first.Log.SavedFile);
}

}  // namespace
}  // namespace kestrel
