#pragma once
// The party as it walks on the map: the map character with ID 0. For now it walks only by its
// forced route; input, events, vehicles, the camera and encounters come with the party walker.
#include "gamestate/LGD_Character.h"

namespace kestrel {

class TLcfgParty : public TLcfgCharacter {
public:
  explicit TLcfgParty(TLcfgSaveData& save);

  // The character's initial values, speed 4.
  void Initialize() override;
  // The forced route.
  void UpdateSelfMovement() override;
};

}  // namespace kestrel
