#pragma once
// The party as it walks on the map: the map character with ID 0. For now it walks only by its
// forced route; input, events, vehicles, the camera and encounters come with the party walker, which
// gives its fields below their behaviour.
#include <cstdint>

#include "gamestate/LGD_Character.h"

namespace kestrel {

class TLcfgParty : public TLcfgCharacter {
public:
  explicit TLcfgParty(TLcfgSaveData& save);

  const TCatalogFields& Fields() const override;
  // The character's initial values, speed 4.
  void Initialize() override;
  // The forced route.
  void UpdateSelfMovement() override;

  uint8_t BoardingPending = 0;    // 101: stepping onto the boat or ship
  int32_t VehicleKind = 0;        // 103: 0 none, 1 boat, 2 ship, 3 airship
  uint8_t Disembarking = 0;       // 104: stepping off a vehicle
  int32_t MapSaveCount = 0;       // 131: the current map file's save count when the game was saved
  int32_t DataBaseSaveCount = 0;  // 132: the database system record's save count then
};

}  // namespace kestrel
