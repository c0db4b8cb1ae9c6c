#include "gamestate/LGD_Party.h"

namespace kestrel {

TLcfgParty::TLcfgParty(TLcfgSaveData& save) : TLcfgCharacter(save, 0) { TLcfgParty::Initialize(); }

const TCatalogFields& TLcfgParty::Fields() const {
  using P = TLcfgParty;
  static const TCatalogFields fields(TLcfgCharacter::Fields(), {
                                                                   field::Byte<&P::BoardingPending>(101),
                                                                   field::Int<&P::VehicleKind>(103),
                                                                   field::Byte<&P::Disembarking>(104),
                                                                   field::Int<&P::MapSaveCount>(131),
                                                                   field::Int<&P::DataBaseSaveCount>(132),
                                                               });
  return fields;
}

void TLcfgParty::Initialize() {
  TLcfgCharacter::Initialize();
  Speed = 4;
}

void TLcfgParty::UpdateSelfMovement() { RunForcedRoute(); }

}  // namespace kestrel
