// Loads the system state chunk of a save from arbitrary bytes, checks that its switch and variable
// buffers hold exactly their counts, asks for switches and variables in and around them, then checks
// that what loaded saves, loads again and saves the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "database/Folders.h"
#include "gamestate/LGD_System.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/TempDir.h"

using namespace kestrel;

namespace {

volatile int64_t sink;

void Require(bool condition) {
  if (!condition) std::abort();
}

// An empty game folder with its file service, and the game's services on fakes.
struct Setting {
  Setting() : files(CodePage(1252), FixedEnvironment({})), unit(files) {
    GameFolder = folder.Path().string() + "/";
  }
  test::TempDir folder;
  Files files;
  TFolderUnit unit;
  test::TFakeGameServices fake;
};

bool TryLoad(TLcfgSystem& system, std::span<const uint8_t> bytes) {
  TSpanStream stream(bytes);
  try {
    system.LoadFromStream(stream);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

std::vector<uint8_t> Saved(const TLcfgSystem& system) {
  TMemoryStream out;
  system.SaveToStream(out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  TLcfgSystem first(setting.fake.Services), second(setting.fake.Services);
  if (!TryLoad(first, {data, size})) return 0;
  Require(first.SwitchCount >= 0 && first.SwitchCount <= TLcfgSystem::kMaxSwitchId);
  Require(first.Switches.size() == static_cast<size_t>(first.SwitchCount));
  Require(first.Variables.size() == static_cast<size_t>(first.VariableCount));
  for (int32_t id : {-1, 0, 1, first.SwitchCount, first.SwitchCount + 1, first.VariableCount + 1}) {
    sink = sink + first.GetSwitch(id) + first.GetVariable(id);
  }
  sink = sink + first.GetTeleportEraseTransition() + first.GetBattleMusic().Volume + first.GetWindowBackMode();
  const std::vector<uint8_t> once = Saved(first);
  Require(TryLoad(second, once));
  Require(Saved(second) == once);
  return 0;
}
