// The commands that hand control to another scene.
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {

void TLcfgBaseScripter::CmdOpenSaveMenu(TLcfgScriptData& /*frame*/, const TLcfEventScriptLine& /*line*/) {
  System().SceneState = ssSaveFile;
  Hooks().SetupSave(TSaveSetup{true, false});
}

}  // namespace kestrel
