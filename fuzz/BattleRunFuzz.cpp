// Runs a generated battle test for up to 3000 frames with the bytes choosing it. Layout: the troop's
// seed, the enemy count (1-12), the party size (1-4) and layout (bits 4-5), the battle condition,
// flags (bit 0 auto battle, bit 1 a battle timer), two bytes of page script length (low byte first),
// the page's stored script (run at the start), then one byte of keys a frame (bits 0-3 the key, bits
// 4-7 how long it is held). Only the game's own errors may end a run early.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "database/LD_EventScript.h"
#include "database/LD_MonGroup.h"
#include "platform/Random.h"
#include "platform/Stream.h"
#include "platform/VirtualKeys.h"
#include "tests/support/BattleGame.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

using namespace kestrel;

namespace {

constexpr int64_t kFrames = 3000;
constexpr int kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_SHIFT, 'Z', 'X', VK_SPACE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  test::TBattleGameShape shape;
  shape.Seed = data[0] + 1u;
  shape.Enemies = 1 + data[1] % 12;
  shape.Heroes = 1 + (data[2] & 3);
  shape.Layout = (data[2] >> 4) % 3;
  shape.Auto = (data[4] & 1) != 0;
  shape.Timer = (data[4] & 2) != 0;
  const int32_t condition = data[3] % 5;
  const size_t length = std::min<size_t>(data[5] | (size_t{data[6]} << 8), size - 7);
  const std::span<const uint8_t> script(data + 7, length);
  const std::span<const uint8_t> keys(data + 7 + length, size - 7 - length);

  TLcfEventScriptList lines;
  try {
    lines.Decode(script);
  } catch (const EReadError&) {
    return 0;
  }
  lines.EnsureEndLine();

  test::TempDir dir;
  {
    test::TGameFolderWriter game(dir.Path() / "Game");
    game.AddMap(1);
    game.SetStart(1, 0, 0);
    game.SetIni("FullPackageFlag", "1");
    test::MakeBattleDatabase(game.Database, shape);
    TLcfBattleEventPageItem& page = *game.Database.LcfMonGroup.Items(0)->Pages.AddNext();
    page.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
    page.Lines = lines;
    game.Write();
  }
  SeededRandom random(shape.Seed);
  test::TKestrelHarness run(dir.Path() / "Game" / "Kestrel", test::BattleTestWords(condition));
  run.Random = &random;
  run.MaxWaits = kFrames;
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint8_t b = keys[i];
    if ((b & 15) < std::size(kKeys)) run.Press(static_cast<int64_t>(i) + 1, kKeys[b & 15], 1 + (b >> 4));
  }
  const int status = run.Run();
  if (status != 0 && status != 1) std::abort();
  return 0;
}
