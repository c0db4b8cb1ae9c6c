// Runs arbitrary bytes as a stored script in the map's foreground interpreter for 200 frames, with
// scripted input and a message box that answers. Layout: one byte of flags (bits 0-1 the frame's map
// event, bit 2 test play), two bytes of script length (low byte first), the script, then one byte of
// input a frame (a button below 25 newly pressed and held, its top three bits the box's next answer).
// Only the game's own errors may end a run.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenDraw.h"
#include "platform/Exception.h"
#include "platform/VirtualKeys.h"
#include "tests/support/ScripterDriver.h"

using namespace kestrel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int32_t kFrames = 200;

struct Setting {
  Setting() {
    game.DrawSampleGame();
    game.Begin(0, 0);
  }
  test::TScripterDriver game;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static Setting setting;
  test::TScripterDriver* game = &setting.game;
  const uint8_t flags = data[0];
  const size_t length = std::min<size_t>(data[1] | (size_t{data[2]} << 8), size - 3);
  const std::span<const uint8_t> script(data + 3, length);
  const std::span<const uint8_t> input(data + 3 + length, size - 3 - length);

  TLcfEventScriptList lines;
  try {
    lines.Decode(script);
  } catch (const EReadError&) {
    return 0;
  }
  lines.EnsureEndLine();

  game->Save().Reset();
  game->Driver.Fake.MessagePool.Clear();
  game->Window() = test::TFakeMessageWindow();
  game->Driver.Enter(1, 0, 0);
  game->Save().Hooks.TestPlay = (flags & 4) != 0;
  TLcfgScripter& scripter = game->Scripter();
  TMultiInput& in = game->Input();
  KeyState& keys = game->Driver.Fake.Keys;
  keys.ReleaseAll();
  in.Flush();
  try {
    scripter.PushFrame(lines, flags & 3);
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      const uint8_t b = frame < static_cast<int32_t>(input.size()) ? input[static_cast<size_t>(frame)] : 0xFF;
      if (game->Window().Answers.empty()) game->Window().Answers.push_back(b >> 5);
      // The key goes down through the reader's own poll; the frame latches it.
      keys.ReleaseAll();
      if ((b & 31) < kInputButtonCount) {
        const int32_t key = (b & 31) == ibShift ? VK_SHIFT : in.KeyMap[b & 31][0];
        if (key != 0) keys.SetKey(key, true);
      }
      in.Poll();
      game->Driver.RunFrame();
      Require(scripter.CallStack.Count() <= TLcfgScriptDataList::kMaxFrames);
    }
  } catch (const Exception&) {
    // A script may name what the game lacks; the game reports that.
  } catch (const ELumenDrawReset&) {
    // The return to the title: the frame loop restarts the game.
  }
  keys.ReleaseAll();
  return 0;
}
