/*
 * Builds a small game and then moves a running save of it far from its starting state, so that
 * saving and loading have something to lose. AddSaveGame fills the game folder and database with
 * the pictures and heroes that EnrichSave later refers to by name or id. EnrichSave enters the map
 * before it changes anything and runs its frames last, with all the changes in place.
 */
#include "tests/support/SaveGame.h"

#include <string>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"

namespace kestrel::test {

void AddSaveGame(TGameFolderWriter& game) {
  DrawMap(game, 1, {"..1", "2.."}, 30, 20, 0);
  DrawMap(game, 2, {"..."}, 20, 15, 0);
  game.AddFile("Picture/Moon.png", SolidPicture(32, 16, 2));
  const char* names[] = {"Alex", "Brianna", "Cid", "Dora", "Eli"};
  for (int32_t id = 1; id <= 5; ++id) {
    TLcfPlayerItem& hero = *game.Database.LcfPlayer.GetOrCreate(id);
    // Ids start at 1 and the array at 0; hero 5 becomes "Eli" with "Faces5" and cell 7.
    hero.Name = names[id - 1];
    hero.FaceName = "Faces" + std::to_string(id);
    hero.FaceIndex = id + 2;
  }
  game.AddFile("Battle/Burst.png", SolidPicture(480, 480, 1));
  TLcfAnimationItem& burst = *game.Database.LcfAnimation.GetOrCreate(1);
  burst.Graphic = "Burst";
  for (int32_t frame = 1; frame <= 30; ++frame) burst.Frames.GetOrCreate(frame)->Cells.GetOrCreate(1)->Zoom = 50;
  // The member list and its count are separate fields, so change them together.
  game.Database.LcfSystem.Party = {1};
  game.Database.LcfSystem.PartyCount = 1;
}

void EnrichSave(TMapFrameDriver& driver) {
  TLcfgSaveData& save = *driver.Save;
  driver.Enter(1, 4, 6);
  TLcfgSystem& system = *save.LcfgSystem;
  // The values run from -8993 at id 1 to 26000 at id 5000, so both signs and numbers of different
  // sizes occur.
  for (int32_t id = 1; id <= 5000; ++id) system.SetVariable(id, id * 7 - 9000);
  system.SetSwitch(12, 1);
  TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  party.AddMember(3);
  party.AddItem(2, 5);
  party.GainGold(1234);
  party.SetTimer(1, 75);
  party.StartTimer(1, true, false);
  save.LcfgPicture->GetPicture(1)->Show("Moon", 40, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  // Differs from picture 1 in every argument but the name, so two entries mixed up would show.
  save.LcfgPicture->GetPicture(7)->Show("Moon", 10, 20, true, 150, 30, 30, true, 80, 90, 100, 50, 1, 4);
  save.LcfgScreen->SetWeather(kWeatherLayers, 2);
  save.LcfgScreen->StartTone(50, 60, 70, 80, 30);
  save.LcfgBoat->MoveTo(1, 9, 9);
  save.LcfgAirship->MoveTo(1, 2, 3);
  save.LcfgParty->PanCamera(2, 3, 4);
  TLcfgScripter& scripter = *save.LcfgScripter;
  TLcfgScriptData& frame = scripter.PushFrame(ScriptText("Wait 10 20\nControlVariables 0 5 5 0 0 3 0\nWait 5 0"), 1);
  // Index and wait are set by hand, which puts the script partway through without running its
  // first lines.
  frame.Index = 1;
  scripter.WaitFrames = 33;
  driver.RunFrames(3);
}

}  // namespace kestrel::test
