// The demo's main menu in the real program, headless: keys by frame, state and pictures asserted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Teleport.h"
#include "platform/KeyState.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_SaveFile.h"
#include "tests/support/KestrelHarness.h"

namespace kestrel {
namespace {

// The demo's ids.
constexpr int32_t kWren = 1, kTam = 2, kIvy = 3;
constexpr int32_t kPotion = 1, kBook = 4, kScroll = 6, kSword = 8, kAxe = 9, kBuckler = 10;
constexpr int32_t kHeal = 1;

// One step a fixed number of frames after the one before: a key, or something done to the game.
struct Step {
  int key = 0;
  std::function<void(TFormLcfGameMain&)> action;
};

constexpr int64_t kFirst = 60;
constexpr int64_t kGap = 45;

class MenuScenario : public testing::Test {
protected:
  MenuScenario() {
    std::filesystem::copy(KESTREL_DEMO_DIR, dir_.Path() / "Game",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }

  // Runs the steps; answers the pictures presented.
  std::vector<uint32_t> Run(const std::vector<Step>& steps) {
    test::TKestrelHarness run(dir_.Path() / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    run.OnWait = [&](int64_t wait) {
      if (wait < kFirst || (wait - kFirst) % kGap != 0) return;
      const size_t i = static_cast<size_t>((wait - kFirst) / kGap);
      if (i >= steps.size()) return;
      if (steps[i].action) steps[i].action(*run.Game);
      if (steps[i].key != 0) run.Press(wait + 1, steps[i].key, 2);
    };
    run.CloseAt(kFirst + kGap * static_cast<int64_t>(steps.size() + 1));
    run.Run();
    EXPECT_FALSE(run.TimedOut);
    return run.Window.Crcs;
  }

  static Step Key(int key) { return {key, nullptr}; }
  static Step Do(std::function<void(TFormLcfGameMain&)> action) { return {0, std::move(action)}; }
  static std::vector<Step> Keys(std::initializer_list<int> keys) {
    std::vector<Step> steps;
    for (const int key : keys) steps.push_back(Key(key));
    return steps;
  }
  static void Append(std::vector<Step>& steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
  }
  static TLcfMenuScene& Menu(TFormLcfGameMain& game) { return static_cast<TLcfMenuScene&>(*game.Scenes[ssMenu]); }
  static TLcfgPlayerItem& Hero(TFormLcfGameMain& game, int32_t id) { return *game.SaveData->LcfgPlayer->GetHero(id); }

  test::TempDir dir_;
};

TEST_F(MenuScenario, TheDemoPartyThroughEveryCommand) {
  // The steps open the menu as the map does (scene id 1) and put the quartermaster's gifts in the bag
  // themselves, so that the menu is all the keys work on.
  const auto open = [](TFormLcfGameMain& game) { game.LcfgSystem->SceneState = ssMenu; };
  struct Seen {
    int32_t tamHpBefore = 0, tamHpAfterPotion = 0, tamHpAfterHeal = 0, wrenSpBefore = 0, wrenSpAfter = 0;
    bool tamLearned = false, previewShownNotWorn = false, previewRestored = false;
    int32_t statusHero = 0, wrenRow = -1, waitMode = -1;
    std::vector<int32_t> order;
    int32_t mapAfterTeleport = 0, xAfterTeleport = 0, mapAfterEscape = 0, yAfterEscape = 0, scrolls = -1;
    int32_t sceneAfterSave = -1;
    bool saveSetUp = false, fromMenuCleared = false, backInMenu = false, slotWritten = false;
    int32_t saveCount = 0;
    int32_t sceneAfterQuit = -1;
  } seen;
  std::vector<Step> steps;
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    TLcfgPartyInfo& party = *game.SaveData->LcfgPartyInfo;
    for (const auto& [item, count] : {std::pair{kPotion, 3}, {kBook, 1}, {kScroll, 2}, {kSword, 1}, {kAxe, 1}}) {
      party.AddItem(item, count);
    }
    TLcfgTeleport& teleport = *game.SaveData->LcfgTeleport;
    teleport.AddTarget(1, 10, 7, false, 0);
    teleport.AddTarget(2, 22, 15, false, 0);
    TLcfgTeleportItem& escape = *teleport.GetEscapePoint();
    escape.TargetMapId = 1;
    escape.TargetX = 10;
    escape.TargetY = 8;
    Hero(game, kTam).Hp = 30;
    seen.tamHpBefore = 30;
    open(game);
  }));
  // The main menu: each member's face beside its row, the front row 8 px further left.
  bool facesShown = false;
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    TLcfgPartyInfo& party = *game.SaveData->LcfgPartyInfo;
    const TLumenBoard& board = game.GameDraw->Board;
    facesShown = game.LcfgSystem->SceneState == ssMenu;
    for (int32_t i = 0; i < party.MemberCount; ++i) {
      const TLumenSheet& face = *party.GetFaceSheet(i);
      const uint16_t want = face.Palette16[face.GetScanLine(24)[24]];
      facesShown = facesShown && board.GetScanLine(58 * i + 8 + 24)[88 + 4 + 24] == want;
    }
  }));
  // A potion on Tam, then the book.
  Append(steps, Keys({VK_RETURN, VK_RETURN, VK_DOWN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.tamHpAfterPotion = Hero(game, kTam).Hp; }));
  Append(steps, Keys({VK_ESCAPE, VK_RIGHT, VK_RETURN, VK_DOWN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.tamLearned = Hero(game, kTam).HasSkill(kHeal); }));
  // Wren heals Tam from the skill list.
  Append(steps, Keys({VK_ESCAPE, VK_ESCAPE, VK_DOWN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.wrenSpBefore = Hero(game, kWren).Sp; }));
  Append(steps, Keys({VK_RETURN, VK_RETURN, VK_DOWN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.tamHpAfterHeal = Hero(game, kTam).Hp;
    seen.wrenSpAfter = Hero(game, kWren).Sp;
  }));
  // Equipment: the axe's stats shown, the hero never wearing it between frames; cancelled.
  Append(steps, Keys({VK_ESCAPE, VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN, VK_RETURN, VK_RIGHT}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.previewShownNotWorn = Menu(game).EquipWindow.Previewing() && Menu(game).EquipWindow.LastPreviewRow == 1 &&
                               Hero(game, kWren).Equipment[0] == kSword && Hero(game, kWren).Equipment[1] == kBuckler;
  }));
  Append(steps, Keys({VK_ESCAPE}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.previewRestored = Hero(game, kWren).Equipment[0] == kSword && Hero(game, kWren).Equipment[1] == kBuckler;
  }));
  // Status, to the next member and back.
  Append(steps, Keys({VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN, VK_RIGHT}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.statusHero = Menu(game).StatusViewWindow.HeroId; }));
  // Row: Wren to the back.
  Append(steps, Keys({VK_LEFT, VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.wrenRow = Hero(game, kWren).Row; }));
  // Order: Ivy, Wren, Tam.
  Append(steps, Keys({VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_UP, VK_RETURN, VK_DOWN, VK_RETURN,
                      VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    for (int32_t i = 0; i < game.SaveData->LcfgPartyInfo->MemberCount; ++i) {
      seen.order.push_back(game.SaveData->LcfgPartyInfo->GetMemberId(i));
    }
  }));
  // Wait mode.
  Append(steps, Keys({VK_DOWN, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.waitMode = game.LcfgSystem->Chunk140Flag; }));
  // The scroll to the cave.
  Append(steps, Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RIGHT, VK_RETURN, VK_RIGHT, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.mapAfterTeleport = game.SaveData->LcfgParty->MapId;
    seen.xAfterTeleport = game.SaveData->LcfgParty->X();
    seen.scrolls = game.SaveData->LcfgPartyInfo->ItemCount(kScroll);
    open(game);
  }));
  // Escape, cast by Wren (second in the party now).
  Append(steps, Keys({VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.mapAfterEscape = game.SaveData->LcfgParty->MapId;
    seen.yAfterEscape = game.SaveData->LcfgParty->Y();
    open(game);
  }));
  // Save: the save scene in save mode writes slot 1 and comes back to the menu.
  Append(steps, Keys({VK_UP, VK_UP, VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.sceneAfterSave = game.LcfgSystem->SceneState;
    const auto& saveScene = static_cast<const TLcfSaveFileScene&>(*game.Scenes[ssSaveFile]);
    seen.saveSetUp = saveScene.SaveMode && saveScene.FromMenu;
  }));
  Append(steps, Keys({VK_RETURN}));
  steps.push_back(Do([&](TFormLcfGameMain& game) {
    seen.backInMenu = game.LcfgSystem->SceneState == ssMenu;
    seen.slotWritten = std::filesystem::exists(dir_.Path() / "Game" / "Save01.lsd");
    seen.saveCount = game.LcfgSystem->SaveCount;
    seen.fromMenuCleared = !static_cast<const TLcfSaveFileScene&>(*game.Scenes[ssSaveFile]).FromMenu;
  }));
  // Quit to the title.
  Append(steps, Keys({VK_UP, VK_RETURN, VK_RETURN}));
  steps.push_back(Step{});  // the slow fade, then the reset's frames
  steps.push_back(Do([&](TFormLcfGameMain& game) { seen.sceneAfterQuit = game.LcfgSystem->SceneState; }));

  const std::vector<uint32_t> first = Run(steps);
  EXPECT_GT(first.size(), 1000u);
  EXPECT_TRUE(facesShown);
  EXPECT_EQ(seen.tamHpAfterPotion, seen.tamHpBefore + 50);
  EXPECT_TRUE(seen.tamLearned);
  EXPECT_EQ(seen.tamHpAfterHeal, seen.tamHpAfterPotion + 40);
  EXPECT_EQ(seen.wrenSpAfter, seen.wrenSpBefore - 4);
  EXPECT_TRUE(seen.previewShownNotWorn);
  EXPECT_TRUE(seen.previewRestored);
  EXPECT_EQ(seen.statusHero, kTam);
  EXPECT_EQ(seen.wrenRow, 1);
  EXPECT_EQ(seen.order, (std::vector<int32_t>{kIvy, kWren, kTam}));
  EXPECT_EQ(seen.waitMode, 1);
  EXPECT_EQ(seen.mapAfterTeleport, 2);
  EXPECT_EQ(seen.xAfterTeleport, 22);
  EXPECT_EQ(seen.scrolls, 1);
  EXPECT_EQ(seen.mapAfterEscape, 1);
  EXPECT_EQ(seen.yAfterEscape, 8);
  EXPECT_EQ(seen.sceneAfterSave, ssSaveFile);
  EXPECT_TRUE(seen.saveSetUp);
  EXPECT_TRUE(seen.backInMenu);
  EXPECT_TRUE(seen.slotWritten);
  EXPECT_EQ(seen.saveCount, 1);
  EXPECT_TRUE(seen.fromMenuCleared);
  EXPECT_EQ(seen.sceneAfterQuit, ssTitle);

  seen = Seen();
  std::filesystem::remove(dir_.Path() / "Game" / "Save01.lsd");
  EXPECT_EQ(Run(steps), first) << "the same keys give the same pictures";
}

}  // namespace
}  // namespace kestrel
