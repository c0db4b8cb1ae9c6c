/*
 * Steps the map state of a small game without the real program. Game writes data files into a
 * temporary folder, Load reads them into the fake services and resets the save data, Enter places
 * the party, and RunFrame advances everything by one frame. The order is write, load, enter, as
 * StartOn does it. RunFrame does not call Draw, so a test that looks at the board calls it first.
 */
#include "tests/support/MapFrameDriver.h"

#include <filesystem>

#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Panorama.h"
#include "gamestate/LGD_Scripter.h"
#include "tests/support/MapText.h"

namespace kestrel::test {

TMapFrameDriver::TMapFrameDriver(TDriverLinks links)
    : GameFiles(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (Dir / "run").string()}})),
      FolderUnit(GameFiles),
      Game(Dir / "Game") {
  std::filesystem::create_directories(Dir / "run");
  std::filesystem::create_directories(Dir / "Game");
  // GameFolder lives outside this class, so a second driver alive at the same time would replace
  // the first one's folder.
  GameFolder = (Dir / "Game").string() + "/";
  Save = std::make_unique<TLcfgSaveData>(Fake.Services, links == TDriverLinks::Recording ? &Links : nullptr);
  Save->Hooks.MessageWindow = &Window;
  Save->Hooks.FieldScene = &FieldScene;
}

TMapFrameDriver::~TMapFrameDriver() {
  // The save data goes first, while its links, its hooks and the game folder are all still in
  // place.
  Save.reset();
  GameFolder.clear();
}

void TMapFrameDriver::Load() {
  Fake.MapTree.Load();
  Fake.DataBase.Load();
  Save->Reset();
}

void TMapFrameDriver::StartOn(const std::vector<std::string>& rows, int32_t x, int32_t y, int32_t width,
                              int32_t height, uint8_t scrollType) {
  DrawMap(Game, 1, rows, width, height, scrollType);
  Game.Write();
  Load();
  Enter(1, x, y);
}

void TMapFrameDriver::Enter(int32_t mapId, int32_t x, int32_t y) {
  // The qualified name calls the base class's MoveTo directly, which leaves out what the party
  // itself would do on arrival.
  Party().TLcfgCharacter::MoveTo(mapId, x, y);
  Map().EnterMap(true);
}

void TMapFrameDriver::KeyDown(int64_t frame, int virtualKey) { script_.emplace(frame, std::pair{virtualKey, true}); }

void TMapFrameDriver::KeyUp(int64_t frame, int virtualKey) { script_.emplace(frame, std::pair{virtualKey, false}); }

// With heldFrames 0 both changes fall in one frame, in this order, and the key is up again before
// the input is polled.
void TMapFrameDriver::Press(int64_t frame, int virtualKey, int64_t heldFrames) {
  KeyDown(frame, virtualKey);
  KeyUp(frame + heldFrames, virtualKey);
}

void TMapFrameDriver::RunFrame() {
  ++Frame;
  TLcfgSystem& system = System();
  // Adding as unsigned lets the counter wrap from 2147483647 to -2147483648 without signed
  // overflow.
  system.FrameCount = static_cast<int32_t>(static_cast<uint32_t>(system.FrameCount) + 1u);
  const auto [first, last] = script_.equal_range(Frame);
  for (auto it = first; it != last; ++it) Fake.Keys.SetKey(it->second.first, it->second.second);
  // The keys of this frame reach the input before it latches.
  if (first != last) Fake.Input.Poll();
  Fake.Input.Update();
  TLcfgMap& map = Map();
  // A pass of its own, ahead of the parallel events and the updates, so none of them meets a flag
  // left from the last frame.
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Updated = 0;
  TLcfgCommonEvent& commonEvents = *Save->LcfgCommonEvent;
  for (int32_t i = 0; i < commonEvents.Count(); ++i) commonEvents.Items(i)->UpdateParallel();
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Update();
  Window.RunFrame();
  PartyInfo().UpdateTimers();
  Screen().Update();
  Pictures().Update();
  if (RunsForegroundInterpreter) Save->LcfgScripter->Update();
  Save->LcfgPanorama->UpdateAutoScroll();
  Fake.Draw.WaitFrame();
}

void TMapFrameDriver::Draw() {
  Board().Clear();
  TLcfgMap& map = Map();
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Draw();
  Screen().DrawWeather();
  Pictures().Draw();
  Screen().DrawAnimation();
}

void TMapFrameDriver::RunFrames(int32_t count) {
  for (int32_t i = 0; i < count; ++i) RunFrame();
}

}  // namespace kestrel::test
