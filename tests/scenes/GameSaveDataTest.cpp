/*
 * Runs a small game in the harness and, from the wait callback, checks that the game owns its save
 * data and that F12 sets the party's gold back to 0.
 */
#include <gtest/gtest.h>

#include "gamestate/LGD_PartyInfo.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

TEST(GameSaveData, TheGameCreatesTheSaveDataAndResetsItWithTheGame) {
  test::TempDir dir;
  test::WriteSmallestGame(dir / "Game");
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"", "", "Window"});
  bool owned = false;
  // Neither check expects -1, so a callback that missed its wait fails the test.
  int32_t goldBeforeReset = -1, goldAfterReset = -1;
  run.OnWait = [&](int64_t wait) {
    TFormLcfGameMain& game = *run.Game;
    if (wait == 25) {
      owned = game.SaveData && game.LcfgSystem == game.SaveData->LcfgSystem.get();
      game.SaveData->LcfgPartyInfo->Gold = 77;
    }
    // Read one wait before F12, so the later 0 is the reset's doing.
    if (wait == 29) goldBeforeReset = game.SaveData->LcfgPartyInfo->Gold;
    if (wait == 60) goldAfterReset = game.SaveData->LcfgPartyInfo->Gold;
  };
  run.Press(30, VK_F12);
  run.CloseAt(61);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(owned);
  EXPECT_EQ(goldBeforeReset, 77);
  EXPECT_EQ(goldAfterReset, 0);
}

}  // namespace
}  // namespace kestrel
