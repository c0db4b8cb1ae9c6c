// Reads arbitrary bytes as a save file, first only its header as the slot list does, then whole, in a
// small game folder: two maps, five heroes, a picture (the save tests' game). A refused file must leave the game as it was;
// a file that loads must write bytes that load back and write the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gamestate/SaveData.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/SaveGame.h"

using namespace kestrel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Setting {
  Setting() : driver(test::TDriverLinks::SaveData) {
    test::AddSaveGame(driver.Game);
    driver.Game.Write();
    driver.Load();
    driver.Enter(2, 3, 4);
  }
  test::TMapFrameDriver driver;
};

std::vector<uint8_t> Written(TLcfgSaveData& save) {
  TMemoryStream stream;
  save.WriteSave(stream);
  return stream.Bytes();
}

bool Read(TLcfgSaveData& save, const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  try {
    save.ReadSave(stream);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  TLcfgSaveData& save = *setting.driver.Save;
  const std::vector<uint8_t> file(data, data + size);

  save.HeaderOnly = 1;
  const std::vector<uint8_t> beforeHeader = Written(save);
  if (!Read(save, file)) Require(Written(save) == beforeHeader);
  save.HeaderOnly = 0;

  const std::vector<uint8_t> before = Written(save);
  if (!Read(save, file)) {
    Require(Written(save) == before);
    return 0;
  }
  setting.driver.RunFrames(2);
  const std::vector<uint8_t> first = Written(save);
  Require(Read(save, first));
  Require(Written(save) == first);
  // The next input starts from the same game.
  Require(Read(save, before));
  return 0;
}
