/*
 * Exercises the save data object as the owner of the live game state. One test changes many live
 * objects of a running map, resets, and compares them with a new game. The other builds the save
 * data over bare fake services and asks its links questions before a map, screen or script is
 * there to answer, then shows that links passed in from outside take the place of its own.
 */
#include <gtest/gtest.h>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

TEST(SaveData, ResetBringsEveryLiveObjectBackToANewGame) {
  test::TMapFrameDriver driver;
  test::DrawMap(driver.Game, 1, {"12"});
  driver.Game.Database.LcfSystem.Party = {1};
  driver.Game.Database.LcfSystem.PartyCount = 1;
  driver.Game.Write();
  driver.Load();
  driver.Enter(1, 5, 5);
  TLcfgSaveData& save = *driver.Save;
  save.LcfgSystem->SetSwitch(4, 1);
  save.LcfgParty->Speed = 1;
  save.LcfgPartyInfo->GainGold(50);
  save.LcfgPartyInfo->RemoveMember(1);
  save.LcfgMap->EncounterSteps = 3;
  save.LcfgPlayer->GetHero(1)->GainLevels(3, false);
  save.LcfgBoat->MoveTo(1, 9, 9);
  save.LcfgAirship->RiseCounter = 100;
  // The two drawn events are there before the reset, so the count of 0 afterwards is a real
  // change.
  ASSERT_EQ(save.LcfgMap->Events.Count(), 2);

  save.Reset();
  EXPECT_EQ(save.LcfgSystem->GetSwitch(4), 0);
  // Starting values are not all zero: speed returns to 4 and the encounter steps to -1, so
  // clearing the objects to zero would fail here.
  EXPECT_EQ(save.LcfgParty->Speed, 4);
  EXPECT_EQ(save.LcfgParty->X(), 0);
  EXPECT_EQ(save.LcfgPartyInfo->Gold, 0);
  EXPECT_EQ(save.LcfgPartyInfo->MemberCount, 1);
  EXPECT_EQ(save.LcfgPlayer->GetHero(1)->GetLevel(), 1);
  EXPECT_EQ(save.LcfgMap->EncounterSteps, -1);
  EXPECT_EQ(save.LcfgMap->Events.Count(), 0);
  EXPECT_EQ(save.LcfgMap->CharacterCount(), 1);
  EXPECT_EQ(save.LcfgBoat->MapId, 0) << "the boat has no start";
  EXPECT_EQ(save.LcfgBoat->X(), 0);
  EXPECT_EQ(save.LcfgAirship->RiseCounter, 0);
}

TEST(SaveData, UntilTheirObjectsExistTheLinksAnswerNeutrally) {
  test::TMapFrameDriver driver;  // for its game folder
  test::TFakeGameServices& fake = driver.Fake;
  TLcfgSaveData save(fake.Services);
  IGameLinks& links = save.Links();
  // With no links given, the save data serves as its own.
  EXPECT_EQ(&links, static_cast<IGameLinks*>(&save));
  EXPECT_FALSE(links.IsInterpreterRunning());
  EXPECT_EQ(links.GetShakeX(), 0);
  EXPECT_EQ(links.GetShakeY(), 0);
  EXPECT_EQ(links.GetScreenTone(), TScreenTone{});
  EXPECT_EQ(links.GetCameraOffsetX(), 2304);
  EXPECT_EQ(links.GetCameraOffsetY(), 1792);
  // The vehicles and the party's camera exist: they answer.
  EXPECT_EQ(links.GetVehicle(kShip), save.LcfgShip.get());
  EXPECT_EQ(links.GetVehicle(4), nullptr);
  // 77 differs from the 1792 answered above, so the link must read the live party and not a
  // constant.
  save.LcfgParty->SetCameraOffsetY(77);
  EXPECT_EQ(links.GetCameraOffsetY(), 77);
  links.ResetPartyCamera();
  // The reset is checked at the camera's target, not at the offset, which was just set to 77.
  EXPECT_EQ(save.LcfgParty->CameraTargetY, 1792);
  EXPECT_EQ(links.TeleportTargetCount(), 1);
  EXPECT_EQ(links.EscapeMapId(), 0);
  // The calls without answers do nothing.
  links.RefreshEventPages();
  links.FlashScreen(31, 10, 10, 20, 6);
  links.SetupPanorama(TPanoramaSetup{});
  links.ShiftWithMapScroll(TScrollDirection::Up, 16);
  // Heroes exist: the party's member is the live hero.
  EXPECT_EQ(links.FindHero(1), save.LcfgPlayer->GetHero(1));
  EXPECT_EQ(links.FindHero(2), nullptr);
  EXPECT_EQ(save.LcfgPartyInfo->MemberCount, 1);
  EXPECT_EQ(save.LcfgPartyInfo->GetMember(0), save.LcfgPlayer->GetHero(1));

  test::TRecordingGameLinks recording;
  TLcfgSaveData tested(fake.Services, &recording);
  EXPECT_EQ(&tested.Links(), &recording);
}

}  // namespace
}  // namespace kestrel
