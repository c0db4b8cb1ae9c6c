#pragma once
// The references every live game object and every scene is built with: the services below the game
// state, created by the game object before them and outliving them.
#include "database/DataBaseObj.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "graphics/LumenDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Clock.h"
#include "platform/Random.h"

namespace kestrel {

struct TGameServices {
  Clock& GameClock;
  TLcfDataBase& DataBase;
  TLcfMapTree& MapTree;
  TLcfMap& CurrentMap;
  TLumenDraw& GameDraw;
  TMultiInput& GameInput;
  RandomGenerator& Random;
};

}  // namespace kestrel
