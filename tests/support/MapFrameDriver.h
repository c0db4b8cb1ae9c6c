#pragma once
// Runs the characters and events of a map frame by frame, headless: a game folder made with the
// writer in a temporary folder, its database and map tree loaded into the fake services (virtual
// clock, scripted input), a save data whose links record (or that answers them itself), a fake message
// box and a recording field scene.
//
//   TMapFrameDriver driver;
//   driver.Game.AddMap(1).ScrollType = 2;
//   driver.Game.Write();
//   driver.Load();
//   driver.Enter(1, 5, 5);
//   driver.RunFrames(16);
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/Folders.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/Files.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/FakeScenes.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/RecordingGameLinks.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

// Who answers the links of the save data: the recording links (the default) or the save data itself,
// its party, vehicles and every object it owns.
enum class TDriverLinks { Recording, SaveData };

class TMapFrameDriver {
public:
  // An empty game folder in force, the save data built on the fakes.
  explicit TMapFrameDriver(TDriverLinks links = TDriverLinks::Recording);
  ~TMapFrameDriver();
  TMapFrameDriver(const TMapFrameDriver&) = delete;
  TMapFrameDriver& operator=(const TMapFrameDriver&) = delete;

  // Reads the database and the map tree that Game wrote, then resets the save data.
  void Load();
  // Map 1 drawn from the rows (see DrawMap), the game written and loaded, the party on (x, y) of it.
  void StartOn(const std::vector<std::string>& rows, int32_t x, int32_t y, int32_t width = 20, int32_t height = 15,
               uint8_t scrollType = 0);
  // The party on (x, y) of the map, which is entered (without the party's own arrival).
  void Enter(int32_t mapId, int32_t x, int32_t y);
  // Keys scripted by frame (frame 1 is the first RunFrame): they change before that frame's input.
  void KeyDown(int64_t frame, int virtualKey);
  void KeyUp(int64_t frame, int virtualKey);
  void Press(int64_t frame, int virtualKey, int64_t heldFrames = 1);
  // One frame as the field scene runs it: the frame counter and the input advance, every character's
  // Updated is cleared, the parallel common events run, each character is updated in the map's order,
  // the message box takes its frame, then the timers, the screen effects, the pictures, the foreground
  // interpreter and the panorama's auto-scroll; the frame wait runs on the virtual clock.
  void RunFrame();
  void RunFrames(int32_t count);
  // The screen board cleared, the characters in the map's order, then the weather, the pictures and
  // the map's battle animation.
  void Draw();

  TLcfgMap& Map() { return *Save->LcfgMap; }
  TLcfgParty& Party() { return *Save->LcfgParty; }
  TLcfgPartyInfo& PartyInfo() { return *Save->LcfgPartyInfo; }
  TLcfgSystem& System() { return *Save->LcfgSystem; }
  TLcfgScreen& Screen() { return *Save->LcfgScreen; }
  TLcfgPicture& Pictures() { return *Save->LcfgPicture; }
  TLumenBoard& Board() { return Fake.Draw.Board; }

  TempDir Dir;
  Files GameFiles;
  TFolderUnit FolderUnit;
  TGameFolderWriter Game;
  TFakeGameServices Fake;
  TRecordingGameLinks Links;
  TFakeMessageWindow Window;
  TRecordingFieldScene FieldScene;
  std::unique_ptr<TLcfgSaveData> Save;
  // Off: started events stay waiting for the foreground interpreter, for tests that watch the start.
  bool RunsForegroundInterpreter = true;
  // Frames run so far.
  int64_t Frame = 0;

private:
  // Key changes by frame: virtual key and down.
  std::multimap<int64_t, std::pair<int, bool>> script_;
};

}  // namespace kestrel::test
