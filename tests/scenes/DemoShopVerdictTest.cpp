// The merchant's buy list in the real program: above each member who can wear the item under the
// cursor, the icon of the shop's verdict on it (better, the same, worse, already worn), drawn from the
// demo's own system picture, and no icon above the others.
// KESTREL_DUMP_FRAMES=<folder> writes the screen of each item's look there.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoShops.h"
#include "demo/DemoVillage.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Shop.h"
#include "scenes/LS_Title.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/RecordingGameWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Rows of the icons in the system picture.
constexpr int kNone = -1, kBetter = 0, kSame = 1, kWorse = 2, kWorn = 3;
constexpr int32_t kIvy = 3;

// The verdict row whose icon, in any of its four columns, is drawn at (x, y) of the board; kNone
// when no row's is, -2 when more than one row's is.
int IconRowAt(const TLumenBoard& board, const TLumenSheet& system, int32_t x, int32_t y) {
  int found = kNone;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      int ink = 0;
      bool same = true;
      for (int32_t j = 0; j < 8 && same; ++j) {
        for (int32_t i = 0; i < 8 && same; ++i) {
          const uint8_t index = system.GetScanLine(8 * row + j)[128 + 8 * column + i];
          if (index == 0) continue;
          ++ink;
          same = test::BoardPixel(board, x + i, y + j) == system.Palette16[index];
        }
      }
      if (ink > 0 && same) {
        if (found != kNone && found != row) return -2;
        found = row;
      }
    }
  }
  return found;
}

struct TLook {
  const char* Name;
  int32_t ItemId;
  // Wren, Tam and Ivy: the verdict row above each.
  std::array<int, 3> Rows;
};

TEST(DemoShopVerdicts, EachMemberShowsTheVerdictOnTheItemUnderTheCursor) {
  // Ivy holds the oak staff, so that its verdict for her is "already worn".
  const std::vector<TLook> looks = {
      {"iron-sword", demo::kIronSword, {kBetter, kBetter, kBetter}},
      // Tam's second hand is empty: any sword is better there.
      {"wooden-sword", demo::kWoodenSword, {kWorse, kBetter, kWorse}},
      // Tam fights with two blades and cannot hold a shield.
      {"round-shield", demo::kRoundShield, {kBetter, kNone, kBetter}},
      {"leather-hat", demo::kLeatherHat, {kBetter, kSame, kBetter}},
      {"oak-staff", demo::kOakStaff, {kNone, kNone, kWorn}},
      {"bread", demo::kBread, {kNone, kNone, kNone}},
  };
  test::TempDir dir;
  fs::copy(KESTREL_DEMO_DIR, dir / "Game",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  const char* dump = std::getenv("KESTREL_DUMP_FRAMES");
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
  enum class Step { Title, Place, Talk, Buy, Look, Done } step = Step::Title;
  size_t look = 0;
  int64_t busyUntil = 0, settled = 0;
  std::vector<std::array<int, 3>> seen;
  run.OnWait = [&](int64_t wait) {
    TFormLcfGameMain& game = *run.Game;
    if (!game.LcfgSystem || !game.SaveData || wait < busyUntil) return;
    const auto press = [&](int key, int64_t pause) {
      run.Press(wait + 1, key, 2);
      busyUntil = wait + 1 + pause;
    };
    const bool bright = game.GameDraw->Board.Brightness == 100;
    const uint8_t scene = game.LcfgSystem->SceneState;
    auto& shop = *static_cast<TLcfShopScene*>(game.SceneOf(ssShop));
    switch (step) {
      case Step::Title: {
        const auto* title = dynamic_cast<TLcfTitleScene*>(game.SceneOf(ssTitle));
        if (scene == ssTitle && title && title->Started && title->CommandWindow.IsOpen() && bright) {
          press(VK_RETURN, 2);
          step = Step::Place;
        }
        break;
      }
      case Step::Place:
        if (scene == ssField && bright && !game.SaveData->LcfgParty->IsStepping()) {
          game.SaveData->LcfgPlayer->GetHero(kIvy)->SetEquipmentSlot(0, demo::kOakStaff);
          game.SaveData->LcfgParty->MoveTo(demo::kVillageId, demo::kMerchantX, demo::kMerchantY + 1);
          press(VK_UP, 4);
          step = Step::Talk;
        }
        break;
      case Step::Talk:
        if (scene == ssShop && bright && shop.Started) {
          step = Step::Buy;
        } else if (scene == ssField && bright) {
          press(VK_RETURN, 8);
        }
        break;
      case Step::Buy:
        if (shop.Phase == TLcfShopScene::spBuyList) {
          step = Step::Look;
        } else {
          press(VK_RETURN, 8);
        }
        break;
      case Step::Look:
        if (shop.BuyWindow.CurrentItemId() != looks[look].ItemId) {
          press(VK_DOWN, 6);
          settled = wait + 20;
        } else if (wait >= settled) {
          const TLumenBoard& board = game.GameDraw->Board;
          const TLumenSheet& system = game.LcfgSystem->SystemGraphic->SystemSheet;
          std::array<int, 3> rows{};
          for (int32_t member = 0; member < 3; ++member) rows[member] = IconRowAt(board, system, 32 * member + 208, 60);
          seen.push_back(rows);
          if (dump) {
            fs::create_directories(fs::path(dump) / "DemoShopVerdicts");
            test::WriteRgb565Png(fs::path(dump) / "DemoShopVerdicts" / (std::string(looks[look].Name) + ".png"),
                                 board.GetBits(), board.Width(), board.Height(), board.Pitch());
          }
          if (++look == looks.size()) {
            step = Step::Done;
            run.CloseAt(wait + 2);
          }
        }
        break;
      case Step::Done:
        break;
    }
  };
  run.MaxWaits = 3000;
  run.Run();
  EXPECT_FALSE(run.TimedOut);
  ASSERT_EQ(seen.size(), looks.size());
  for (size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE(looks[i].Name);
    EXPECT_EQ(seen[i], looks[i].Rows);
  }
}

}  // namespace
}  // namespace kestrel
