// Loads arbitrary bytes as saved interpreter state, the first byte picking what: the map's foreground
// interpreter, a map event instance with its parallel interpreter, the common events or the teleport
// list. What loads must save, load and save the same bytes, keep its invariants, and then run 50
// frames of the map in which only the game's own errors may end the run.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/SaveData.h"
#include "platform/Exception.h"
#include "tests/support/ScripterDriver.h"

using namespace kestrel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Setting {
  Setting() {
    game.DrawSampleGame();
    game.Begin(0, 0);
  }
  test::TScripterDriver game;
};

// The picked object's stored form, loaded from or saved to a stream.
void LoadPicked(TLcfgSaveData& save, uint8_t which, TStream& stream) {
  switch (which % 4) {
    case 0:
      save.LcfgScripter->LoadFromStream(stream);
      break;
    case 1:
      save.LcfgMap->Events.GetEvent(2)->LoadFromStream(stream);
      break;
    case 2:
      save.LcfgCommonEvent->LoadFromStream(stream);
      break;
    default:
      save.LcfgTeleport->LoadFromStream(stream);
      break;
  }
}

std::vector<uint8_t> SavePicked(TLcfgSaveData& save, uint8_t which) {
  TMemoryStream out;
  switch (which % 4) {
    case 0:
      save.LcfgScripter->SaveToStream(out);
      break;
    case 1:
      save.LcfgMap->Events.GetEvent(2)->SaveToStream(out);
      break;
    case 2:
      save.LcfgCommonEvent->SaveToStream(out);
      break;
    default:
      save.LcfgTeleport->SaveToStream(out);
      break;
  }
  return out.Bytes();
}

bool TryLoad(TLcfgSaveData& save, uint8_t which, std::span<const uint8_t> bytes) {
  TSpanStream stream(bytes);
  try {
    LoadPicked(save, which, stream);
    return true;
  } catch (const EReadError&) {
    return false;
  } catch (const Exception&) {
    // A map event loads the sprite sheet it names, which may be missing: the game refuses the save.
    if (which % 4 != 1) throw;
    return false;
  }
}

void RequireWhole(const TLcfgBaseScripter& scripter) {
  Require(scripter.CallStack.Count() <= TLcfgScriptDataList::kMaxFrames);
  Require(scripter.KeyVariable >= 0 && scripter.KeyVariable <= 255);
  for (int32_t i = 0; i < scripter.CallStack.Count(); ++i) {
    const TLcfgScriptData& frame = scripter.CallStack.GetFrame(i);
    Require(frame.ID == i + 1);
    Require(frame.BranchStateCount == static_cast<int32_t>(frame.BranchStates->size()));
  }
}

void RequireWhole(TLcfgSaveData& save, uint8_t which) {
  switch (which % 4) {
    case 0:
      RequireWhole(*save.LcfgScripter);
      break;
    case 1:
      RequireWhole(*save.LcfgMap->Events.GetEvent(2)->Scripter);
      break;
    case 2: {
      const TLcfgCommonEvent& events = *save.LcfgCommonEvent;
      const TLcfCommonEvent& definitions = save.Services.DataBase.LcfCommonEvent;
      Require(events.Count() == definitions.Count());
      for (int32_t i = 0; i < events.Count(); ++i) {
        Require(events.Items(i)->ID == definitions.Items(i)->ID);
        RequireWhole(*events.Items(i)->Scripter);
      }
      break;
    }
    default: {
      const TLcfgTeleport& teleport = *save.LcfgTeleport;
      Require(teleport.GetEscapePoint() != nullptr);
      Require(teleport.Items(0)->ID == 0);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static Setting setting;
  test::TScripterDriver& game = setting.game;
  const uint8_t which = data[0];
  const std::span<const uint8_t> body(data + 1, size - 1);

  TLcfgSaveData& save = game.Save();
  save.Reset();
  game.Driver.Fake.MessagePool.Clear();
  game.Window() = test::TFakeMessageWindow();
  game.Driver.Enter(1, 0, 0);
  if (!TryLoad(save, which, body)) return 0;
  RequireWhole(save, which);
  const std::vector<uint8_t> once = SavePicked(save, which);
  Require(TryLoad(save, which, once));
  Require(SavePicked(save, which) == once);

  game.Save().LcfgScripter->WaitKeyInput = 0;  // no key comes
  game.Save().LcfgScripter->WaitDecisionKey = 0;
  try {
    game.Driver.RunFrames(50);
    RequireWhole(save, which);
  } catch (const Exception&) {
    // A loaded script may name what the game lacks; the game reports that.
  }
  return 0;
}
