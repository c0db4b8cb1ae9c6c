// The interpreter of the troop's battle event pages.
#include "gamestate/LGD_Scripter.h"
#include "gamestate/SaveData.h"

namespace kestrel {

TLcfgBattleScripter::TLcfgBattleScripter(TLcfgSaveData& save) : TLcfgBaseScripter(save) { ClearPageFlags(); }

void TLcfgBattleScripter::ResetState() {
  TLcfgBaseScripter::ResetState();
  ClearPageFlags();
}

void TLcfgBattleScripter::EndScript() {
  TLcfgBaseScripter::EndScript();
  // A key still held does not act at once.
  save_.Services.GameInput.Update();
}

}  // namespace kestrel
