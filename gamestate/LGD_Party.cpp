#include "gamestate/LGD_Party.h"

namespace kestrel {

TLcfgParty::TLcfgParty(TLcfgSaveData& save) : TLcfgCharacter(save, 0) { TLcfgParty::Initialize(); }

void TLcfgParty::Initialize() {
  TLcfgCharacter::Initialize();
  Speed = 4;
}

void TLcfgParty::UpdateSelfMovement() { RunForcedRoute(); }

}  // namespace kestrel
