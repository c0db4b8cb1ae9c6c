// The demo's main menu played as a user would, headless: the title, a new game, a walk to the
// quartermaster and his message, then the menu opened with the cancel key and every command tried.
// Each step waits for the picture to settle (no fade going on, a few frames after the last key), so
// the run reads the game the way a player looks at the screen. State and chosen pixels are asserted;
// the same play twice gives the same pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoVillage.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_SaveFile.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/DemoPlayer.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Square = std::pair<int32_t, int32_t>;

// The demo's ids and places.
constexpr int32_t kWren = 1, kTam = 2, kIvy = 3;
constexpr int32_t kPotion = 1, kBook = 4, kScroll = 6, kSword = 8, kAxe = 9, kBuckler = 10;
constexpr int32_t kHeal = 1;
constexpr int32_t kReadySwitch = 40;
constexpr Square kQuartermaster{12, 7};
// What the quartermaster's script does to Tam.
constexpr int32_t kTamWound = 70;

// Frames between a key and the next look, when no fade is going on.
constexpr int64_t kSettle = 14;

// One step of the play: a look at the game, then a key (0: none). It runs once the picture has
// settled, or, with Ready, once that holds.
struct TStep {
  std::string Name;
  int Key = 0;
  std::function<void(TFormLcfGameMain&)> Look;
  std::function<bool(TFormLcfGameMain&)> Ready;
};

// What the play found.
struct TSeen {
  // The talk.
  bool MessageShown = false;
  int32_t TamMaxHp = 0, TamHpBefore = 0, PotionsGiven = 0, TeleportTargets = 0, EscapeMap = 0;
  bool MenuOpenedByCancel = false;
  int32_t OnMapBeforeMenu = 0, MenusOpened = 0;
  bool FacesShown = false;
  // The commands.
  int32_t TamHpAfterPotion = 0, TamHpAfterHeal = 0, WrenSpBefore = 0, WrenSpAfter = 0, PotionsLeft = -1;
  bool TamLearned = false, BookUsedUp = false;
  bool PreviewShownNotWorn = false, PreviewRestored = false;
  std::vector<int32_t> PreviewColours;
  int32_t IvyWeapon = -1, SwordsHeld = -1, IvyAttackBefore = 0, IvyAttackAfter = 0;
  int32_t StatusHero = 0, StatusHeroBack = 0;
  int32_t WrenRow = -1;
  bool BackRowFaceMoved = false;
  std::vector<int32_t> Order;
  int32_t WaitMode = -1;
  std::vector<bool> WaitRowBefore, WaitRowAfter;
  int32_t MapAfterTeleport = 0, ScrollsLeft = -1;
  Square SquareAfterTeleport{};
  int32_t MapAfterEscape = 0, WrenSpBeforeEscape = 0, WrenSpAfterEscape = 0;
  Square SquareAfterEscape{};
  // The save.
  int32_t SceneAfterSave = -1;
  bool SaveSetUp = false, FromMenuCleared = false, BackInMenu = false, SlotWritten = false;
  int32_t SaveCount = 0, CommandRowAfterSave = -1;
  // The quit.
  int32_t SceneAfterQuit = -1;
};

class TMenuPlayer : test::TDemoPlayerBase {
public:
  TMenuPlayer(test::TKestrelHarness& run, std::vector<TStep> steps) : TDemoPlayerBase(run), steps_(std::move(steps)) {
    held_ = 2;
  }

  // Where the play stopped: the step's name, or "" when every step ran.
  std::string Stopped() const { return next_ < steps_.size() ? steps_[next_].Name : std::string(); }
  bool Done() const { return next_ >= steps_.size(); }
  int64_t MenuOpenedAt = 0;

  void operator()(int64_t wait) {
    wait_ = wait;
    TFormLcfGameMain& game = *run_.Game;
    if (!game.LcfgSystem || wait < busyUntil_) return;
    if (!talked_) {
      Talk(game);
      return;
    }
    if (Done()) return;
    const TStep& step = steps_[next_];
    if (step.Ready ? !step.Ready(game) : !Settled(game)) return;
    if (step.Look) step.Look(game);
    // With the frames dumped, which frame each step looked at.
    if (std::getenv("KESTREL_DUMP_FRAMES")) {
      std::printf("%s: frame %lld\n", step.Name.c_str(), static_cast<long long>(run_.Window.PresentCount));
    }
    if (step.Key != 0) Press(step.Key, 2);
    last_ = wait;
    busyUntil_ = wait + kSettle;
    ++next_;
  }

  bool MessageSeen = false;

private:
  // The title, a new game, the walk to the quartermaster and his message.
  void Talk(TFormLcfGameMain& game) {
    const TLcfgSystem& system = *game.LcfgSystem;
    if (!newGame_) {
      if (TitleOpenAt(0)) {
        Press(VK_RETURN);
        newGame_ = true;
      }
      return;
    }
    if (system.SceneState != ssField || game.GameDraw->Board.Brightness != 100) return;
    if (MessageUp()) {
      MessageSeen = true;
      Press(VK_RETURN, 8);
      return;
    }
    if (system.GetSwitch(kReadySwitch) != 0) {
      if (!game.SaveData->Links().IsInterpreterRunning()) {
        talked_ = true;
        busyUntil_ = wait_ + kSettle;
      }
      return;
    }
    FaceAndAct(kQuartermaster.first, kQuartermaster.second);
  }

  bool Settled(TFormLcfGameMain& game) const {
    return game.GameDraw->Board.Brightness == 100 && wait_ >= last_ + kSettle;
  }
  std::vector<TStep> steps_;
  size_t next_ = 0;
  int64_t last_ = 0;
  bool newGame_ = false;
  bool talked_ = false;
};

struct TPlay {
  std::vector<uint32_t> Crcs;
  std::string Stopped;
  bool TimedOut = false;
  bool MessageSeen = false;
  std::vector<std::string> MessageBoxes;
};

class MenuScenario : public testing::Test {
protected:
  TPlay Run(const std::vector<TStep>& steps) {
    fs::remove_all(dir_.Path() / "Game");
    fs::copy(KESTREL_DEMO_DIR, dir_.Path() / "Game", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    test::TKestrelHarness run(dir_.Path() / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    TMenuPlayer player(run, steps);
    int64_t doneAt = 0;
    run.OnWait = [&](int64_t wait) {
      player(wait);
      if (player.Done() && doneAt == 0) {
        doneAt = wait;
        run.CloseAt(wait + 10);
      }
    };
    run.MaxWaits = 20000;
    run.Window.DumpAllWhenAsked("MenuScenario");
    run.Run();
    TPlay play;
    play.Crcs = run.Window.Crcs;
    play.Stopped = player.Stopped();
    play.TimedOut = run.TimedOut;
    play.MessageSeen = player.MessageSeen;
    for (const auto& shown : run.Messages.Shown) play.MessageBoxes.push_back(shown.Text);
    return play;
  }

  static TStep Key(std::string name, int key) { return {std::move(name), key, nullptr, nullptr}; }
  static TStep Look(std::string name, std::function<void(TFormLcfGameMain&)> look) {
    return {std::move(name), 0, std::move(look), nullptr};
  }
  static void Keys(std::vector<TStep>& steps, const std::string& name, std::initializer_list<int> keys) {
    int i = 0;
    for (const int key : keys) steps.push_back(Key(name + " " + std::to_string(++i), key));
  }
  static TLcfMenuScene& Menu(TFormLcfGameMain& game) { return static_cast<TLcfMenuScene&>(*game.Scenes[ssMenu]); }
  static TLcfgPlayerItem& Hero(TFormLcfGameMain& game, int32_t id) { return *game.SaveData->LcfgPlayer->GetHero(id); }
  static TLcfgPartyInfo& Bag(TFormLcfGameMain& game) { return *game.SaveData->LcfgPartyInfo; }
  static Square At(TFormLcfGameMain& game) { return {game.SaveData->LcfgParty->X(), game.SaveData->LcfgParty->Y()}; }
  // The colour of the face's middle pixel, member i of the party.
  static uint16_t FaceMiddle(TFormLcfGameMain& game, int32_t i) {
    const TLumenSheet& face = *Bag(game).GetFaceSheet(i);
    return face.Palette16[face.GetScanLine(24)[24]];
  }
  // The menu's party window shows member i's face at x (88 + left) + 24, its row's y + 8 + 24.
  static bool FaceAt(TFormLcfGameMain& game, int32_t i, int32_t left) {
    return test::BoardPixel(game.GameDraw->Board, 88 + left + 24, 58 * i + 8 + 24) == FaceMiddle(game, i);
  }

  // The colours of the System picture's swatch for text colour c.
  static std::set<uint16_t> Swatch(TFormLcfGameMain& game, int32_t c) {
    const TLumenSheet& system = game.LcfgSystem->SystemGraphic->SystemSheet;
    std::set<uint16_t> colours;
    for (int32_t y = 52 + 16 * (c / 10); y < 52 + 16 * (c / 10) + 12; ++y) {
      for (int32_t x = 16 * (c % 10) + 2; x < 16 * (c % 10) + 14; ++x) {
        colours.insert(system.Palette16[system.GetScanLine(y)[x]]);
      }
    }
    return colours;
  }
  // The text colour among 0, 2 and 3 whose own ink (found in no other of them) the board shows in the
  // rectangle, when exactly one does; -1 otherwise.
  static int32_t InkColour(TFormLcfGameMain& game, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t colours[] = {0, 2, 3};
    std::map<int32_t, std::set<uint16_t>> swatches;
    for (const int32_t c : colours) swatches[c] = Swatch(game, c);
    int32_t found = -1;
    for (const int32_t c : colours) {
      bool seen = false;
      for (int32_t y = top; y < bottom && !seen; ++y) {
        for (int32_t x = left; x < right && !seen; ++x) {
          const uint16_t pixel = test::BoardPixel(game.GameDraw->Board, x, y);
          bool own = swatches[c].count(pixel) != 0;
          for (const int32_t other : colours) own = own && (other == c || swatches[other].count(pixel) == 0);
          seen = own;
        }
      }
      if (seen) {
        if (found >= 0) return -1;
        found = c;
      }
    }
    return found;
  }

  // Where the board shows the own ink of text colour c in the rectangle, row by row.
  static std::vector<bool> Ink(TFormLcfGameMain& game, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t c) {
    const std::set<uint16_t> swatch = Swatch(game, c);
    std::vector<bool> ink;
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = left; x < right; ++x) {
        ink.push_back(swatch.count(test::BoardPixel(game.GameDraw->Board, x, y)) != 0);
      }
    }
    return ink;
  }

  // On the map, the cancel key; then the menu is open.
  static void OpenMenu(std::vector<TStep>& steps, const std::string& name, TSeen& seen) {
    TStep step = Key(name, VK_ESCAPE);
    step.Look = [&seen](TFormLcfGameMain& game) { seen.OnMapBeforeMenu += game.LcfgSystem->SceneState == ssField; };
    steps.push_back(step);
    steps.push_back(Look(name + ": open", [&seen](TFormLcfGameMain& game) {
      seen.MenusOpened += game.LcfgSystem->SceneState == ssMenu && Menu(game).SubState == TLcfMenuScene::msMain &&
                          Menu(game).CommandWindow.Index == 0;
    }));
  }

  std::vector<TStep> Steps(TSeen& seen) {
    std::vector<TStep> steps;
    steps.push_back(Look("after the talk", [&](TFormLcfGameMain& game) {
      seen.TamMaxHp = Hero(game, kTam).GetMaxHp();
      seen.TamHpBefore = Hero(game, kTam).Hp;
      seen.PotionsGiven = Bag(game).ItemCount(kPotion);
      seen.TeleportTargets = game.SaveData->LcfgTeleport->Count();
      seen.EscapeMap = game.SaveData->LcfgTeleport->GetEscapePoint()->TargetMapId;
      seen.MenuOpenedByCancel = game.LcfgSystem->SceneState == ssField;
    }));
    steps.back().Key = VK_ESCAPE;
    // The main menu: each member's face beside its row, the front row 8 px further left.
    steps.push_back(Look("main menu", [&](TFormLcfGameMain& game) {
      seen.MenuOpenedByCancel = seen.MenuOpenedByCancel && game.LcfgSystem->SceneState == ssMenu &&
                                Menu(game).SubState == TLcfMenuScene::msMain;
      seen.FacesShown = game.LcfgSystem->SceneState == ssMenu && Bag(game).MemberCount == 3;
      for (int32_t i = 0; i < Bag(game).MemberCount; ++i) seen.FacesShown = seen.FacesShown && FaceAt(game, i, 4);
    }));
    // A potion on Tam (the bag's first entry; Tam second in the target list).
    Keys(steps, "potion", {VK_RETURN, VK_RETURN, VK_DOWN, VK_RETURN});
    steps.push_back(Look("after the potion", [&](TFormLcfGameMain& game) {
      seen.TamHpAfterPotion = Hero(game, kTam).Hp;
      seen.PotionsLeft = Bag(game).ItemCount(kPotion);
    }));
    // The book (fourth entry: second row, second column) teaches Tam to heal.
    Keys(steps, "book", {VK_ESCAPE, VK_DOWN, VK_RIGHT, VK_RETURN, VK_DOWN, VK_RETURN});
    steps.push_back(Look("after the book", [&](TFormLcfGameMain& game) {
      seen.TamLearned = Hero(game, kTam).HasSkill(kHeal);
      seen.BookUsedUp = Bag(game).ItemCount(kBook) == 0;
    }));
    // Wren heals Tam from the skill list.
    Keys(steps, "skills", {VK_ESCAPE, VK_ESCAPE, VK_DOWN, VK_RETURN});
    steps.push_back(Look("skill list", [&](TFormLcfGameMain& game) { seen.WrenSpBefore = Hero(game, kWren).Sp; }));
    Keys(steps, "heal", {VK_RETURN, VK_RETURN, VK_DOWN, VK_RETURN});
    steps.push_back(Look("after the heal", [&](TFormLcfGameMain& game) {
      seen.TamHpAfterHeal = Hero(game, kTam).Hp;
      seen.WrenSpAfter = Hero(game, kWren).Sp;
    }));
    // Equipment: Wren's axe previewed (its stats shown, the hero never wearing it between frames),
    // then cancelled; Ivy takes the bag's sword.
    Keys(steps, "equipment", {VK_ESCAPE, VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN, VK_RETURN, VK_RIGHT});
    steps.push_back(Look("axe previewed", [&](TFormLcfGameMain& game) {
      TLcfEquipWindow& equip = Menu(game).EquipWindow;
      seen.PreviewShownNotWorn = equip.Previewing() && equip.LastPreviewRow == 1 && equip.HeroId == kWren &&
                                 Hero(game, kWren).Equipment[0] == kSword && Hero(game, kWren).Equipment[1] == kBuckler;
      // The preview numbers of the stats part (at (0, 32)), x 92, a row of 16 from y 24: the axe
      // raises the attack, costs the buckler's defense and some agility, leaves the spirit.
      for (int32_t stat = 0; stat < 4; ++stat) {
        const int32_t top = 32 + 24 + 16 * stat;
        seen.PreviewColours.push_back(InkColour(game, 92, top + 2, 124, top + 14));
      }
    }));
    Keys(steps, "cancel the axe", {VK_ESCAPE});
    steps.push_back(Look("preview restored", [&](TFormLcfGameMain& game) {
      seen.PreviewRestored = !Menu(game).EquipWindow.Previewing() && Hero(game, kWren).Equipment[0] == kSword &&
                             Hero(game, kWren).Equipment[1] == kBuckler;
      seen.IvyAttackBefore = Hero(game, kIvy).GetAttack();
    }));
    Keys(steps, "sword for Ivy", {VK_RIGHT, VK_RIGHT, VK_RETURN, VK_RETURN});
    steps.push_back(Look("Ivy armed", [&](TFormLcfGameMain& game) {
      seen.IvyWeapon = Hero(game, kIvy).Equipment[0];
      seen.SwordsHeld = Bag(game).ItemCount(kSword);
      seen.IvyAttackAfter = Hero(game, kIvy).GetAttack();
    }));
    // Status, to the next member and back.
    Keys(steps, "status", {VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN, VK_RIGHT});
    steps.push_back(Look("status of the next", [&](TFormLcfGameMain& game) {
      seen.StatusHero = Menu(game).StatusViewWindow.HeroId;
    }));
    Keys(steps, "status back", {VK_LEFT});
    steps.push_back(Look("status of the first", [&](TFormLcfGameMain& game) {
      seen.StatusHeroBack = Menu(game).StatusViewWindow.HeroId;
    }));
    // Row: Wren to the back, its face 8 px further right.
    Keys(steps, "row", {VK_ESCAPE, VK_DOWN, VK_RETURN, VK_RETURN});
    steps.push_back(Look("after the row", [&](TFormLcfGameMain& game) {
      seen.WrenRow = Hero(game, kWren).Row;
      seen.BackRowFaceMoved = FaceAt(game, 0, 12) && FaceAt(game, 1, 4);
    }));
    // Order: Ivy, Wren, Tam.
    Keys(steps, "order",
         {VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_UP, VK_RETURN, VK_DOWN, VK_RETURN, VK_RETURN});
    steps.push_back(Look("after the order", [&](TFormLcfGameMain& game) {
      for (int32_t i = 0; i < Bag(game).MemberCount; ++i) seen.Order.push_back(Bag(game).GetMemberId(i));
    }));
    // Wait mode.
    // Wait mode: the row's word changes (its ink, whatever the cursor's blink does under it).
    Keys(steps, "wait mode", {VK_DOWN});
    steps.push_back(
        Look("wait row", [&](TFormLcfGameMain& game) { seen.WaitRowBefore = Ink(game, 0, 104, 88, 120, 0); }));
    steps.back().Key = VK_RETURN;
    steps.push_back(Look("after the wait mode", [&](TFormLcfGameMain& game) {
      seen.WaitMode = game.LcfgSystem->Chunk140Flag;
      seen.WaitRowAfter = Ink(game, 0, 104, 88, 120, 0);
    }));
    // The scroll (fifth entry now that the book is gone) to the cave.
    Keys(steps, "scroll", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RIGHT, VK_RETURN});
    steps.push_back(Look("after the teleport", [&](TFormLcfGameMain& game) {
      seen.MapAfterTeleport = game.SaveData->LcfgParty->MapId;
      seen.SquareAfterTeleport = At(game);
      seen.ScrollsLeft = Bag(game).ItemCount(kScroll);
    }));
    // Escape, cast by Wren (second in the party now).
    OpenMenu(steps, "menu in the cave", seen);
    Keys(steps, "escape", {VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN});
    steps.push_back(
        Look("Wren's skills", [&](TFormLcfGameMain& game) { seen.WrenSpBeforeEscape = Hero(game, kWren).Sp; }));
    Keys(steps, "escape skill", {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN});
    steps.push_back(Look("after the escape", [&](TFormLcfGameMain& game) {
      seen.MapAfterEscape = game.SaveData->LcfgParty->MapId;
      seen.SquareAfterEscape = At(game);
      seen.WrenSpAfterEscape = Hero(game, kWren).Sp;
    }));
    // Save: the save scene in save mode writes slot 1 and comes back to the menu.
    OpenMenu(steps, "menu on the meadow", seen);
    Keys(steps, "save", {VK_UP, VK_UP, VK_RETURN});
    steps.push_back(Look("save scene", [&](TFormLcfGameMain& game) {
      seen.SceneAfterSave = game.LcfgSystem->SceneState;
      const auto& saveScene = static_cast<const TLcfSaveFileScene&>(*game.Scenes[ssSaveFile]);
      seen.SaveSetUp = saveScene.SaveMode && saveScene.FromMenu;
    }));
    steps.back().Key = VK_RETURN;
    steps.push_back(Look("back in the menu", [&](TFormLcfGameMain& game) {
      seen.BackInMenu = game.LcfgSystem->SceneState == ssMenu;
      seen.SlotWritten = fs::exists(game.SaveData->SaveFileName(1));
      seen.SaveCount = game.LcfgSystem->SaveCount;
      seen.FromMenuCleared = !static_cast<const TLcfSaveFileScene&>(*game.Scenes[ssSaveFile]).FromMenu;
      seen.CommandRowAfterSave = Menu(game).CommandWindow.Index;
    }));
    // Quit to the title.
    Keys(steps, "quit", {VK_UP, VK_RETURN, VK_RETURN});
    TStep title = Look("title", [&](TFormLcfGameMain& game) { seen.SceneAfterQuit = game.LcfgSystem->SceneState; });
    title.Ready = [](TFormLcfGameMain& game) {
      const auto* scene = dynamic_cast<TLcfTitleScene*>(game.SceneOf(ssTitle));
      return game.LcfgSystem->SceneState == ssTitle && scene && scene->Started &&
             game.GameDraw->Board.Brightness == 100;
    };
    steps.push_back(title);
    return steps;
  }

  test::TempDir dir_;
};

TEST_F(MenuScenario, TheDemoPartyThroughEveryCommand) {
  TSeen seen;
  const std::vector<TStep> steps = Steps(seen);
  const TPlay first = Run(steps);
  ASSERT_EQ(first.Stopped, "") << "the play stopped there";
  EXPECT_FALSE(first.TimedOut);
  EXPECT_TRUE(first.MessageBoxes.empty());
  EXPECT_GT(first.Crcs.size(), 1000u);

  // The quartermaster's message and what his script did.
  EXPECT_TRUE(first.MessageSeen);
  EXPECT_EQ(seen.TamHpBefore, seen.TamMaxHp - kTamWound);
  EXPECT_EQ(seen.PotionsGiven, 3);
  EXPECT_EQ(seen.TeleportTargets, 3) << "the escape point and two places";
  EXPECT_EQ(seen.EscapeMap, 1);
  EXPECT_TRUE(seen.MenuOpenedByCancel);
  EXPECT_TRUE(seen.FacesShown);

  EXPECT_EQ(seen.TamHpAfterPotion, seen.TamHpBefore + 50);
  EXPECT_EQ(seen.PotionsLeft, 2);
  EXPECT_TRUE(seen.TamLearned);
  EXPECT_TRUE(seen.BookUsedUp);
  // Heal's 40 reach Tam's maximum and stop there.
  ASSERT_LT(seen.TamMaxHp - seen.TamHpAfterPotion, 40);
  EXPECT_EQ(seen.TamHpAfterHeal, std::min(seen.TamHpAfterPotion + 40, seen.TamMaxHp));
  EXPECT_EQ(seen.WrenSpAfter, seen.WrenSpBefore - 4);

  EXPECT_TRUE(seen.PreviewShownNotWorn);
  EXPECT_EQ(seen.PreviewColours, (std::vector<int32_t>{2, 3, 0, 3})) << "attack, defense, spirit, agility";
  EXPECT_TRUE(seen.PreviewRestored);
  EXPECT_EQ(seen.IvyWeapon, kSword);
  EXPECT_EQ(seen.SwordsHeld, 0);
  EXPECT_EQ(seen.IvyAttackAfter, seen.IvyAttackBefore + 10);
  EXPECT_EQ(seen.StatusHero, kTam);
  EXPECT_EQ(seen.StatusHeroBack, kWren);
  EXPECT_EQ(seen.WrenRow, 1);
  EXPECT_TRUE(seen.BackRowFaceMoved);
  EXPECT_EQ(seen.Order, (std::vector<int32_t>{kIvy, kWren, kTam}));
  EXPECT_EQ(seen.WaitMode, 1);
  EXPECT_NE(std::count(seen.WaitRowBefore.begin(), seen.WaitRowBefore.end(), true), 0);
  EXPECT_NE(std::count(seen.WaitRowAfter.begin(), seen.WaitRowAfter.end(), true), 0);
  EXPECT_NE(seen.WaitRowAfter, seen.WaitRowBefore) << "the row shows the other word";

  EXPECT_EQ(seen.MapAfterTeleport, 2);
  EXPECT_EQ(seen.SquareAfterTeleport, (Square{22, 15}));
  EXPECT_EQ(seen.ScrollsLeft, 1);
  EXPECT_EQ(seen.OnMapBeforeMenu, 2);
  EXPECT_EQ(seen.MenusOpened, 2) << "the cancel key opens the menu in the cave and on the meadow";
  EXPECT_EQ(seen.MapAfterEscape, 1);
  EXPECT_EQ(seen.SquareAfterEscape, (Square{10, 8}));
  EXPECT_EQ(seen.WrenSpAfterEscape, seen.WrenSpBeforeEscape - 5);

  EXPECT_EQ(seen.SceneAfterSave, ssSaveFile);
  EXPECT_TRUE(seen.SaveSetUp);
  EXPECT_TRUE(seen.BackInMenu);
  EXPECT_TRUE(seen.SlotWritten);
  EXPECT_EQ(seen.SaveCount, 1);
  EXPECT_TRUE(seen.FromMenuCleared);
  EXPECT_EQ(seen.CommandRowAfterSave, 0);
  EXPECT_EQ(seen.SceneAfterQuit, ssTitle);

  seen = TSeen();
  const TPlay second = Run(steps);
  ASSERT_EQ(second.Stopped, "");
  EXPECT_EQ(second.Crcs, first.Crcs) << "the same keys give the same pictures";
}

}  // namespace
}  // namespace kestrel
