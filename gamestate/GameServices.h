#pragma once
// The references every live game object and every scene is built with: the services below the game
// state, created by the game object before them and outliving them.
#include "database/DataBaseObj.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "gamestate/MessagePool.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/LumenDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/DateSource.h"
#include "platform/GlyphRenderer.h"
#include "platform/Random.h"
#include "platform/Resources.h"

namespace kestrel {

struct TGameServices {
  Clock& GameClock;
  TLcfDataBase& DataBase;
  TLcfMapTree& MapTree;
  TLcfMap& CurrentMap;
  TLumenDraw& GameDraw;
  TMultiInput& GameInput;
  RandomGenerator& Random;
  // The graphic resources of the current map (attached to it) and what text is drawn with.
  TLcfChipSetGraphic& ChipSetGraphic;
  TLcfCharSetGraphic& CharSetGraphic;
  GlyphRenderer& Glyphs;
  const CodePage& GameCodePage;
  const Resources& ProgramResources;
  // Lines waiting for the message box (the level-up lines of the heroes among them).
  TLcfMessagePool& MessagePool;
  // What saves are stamped with.
  IDateSource& Dates = SystemDates();
};

}  // namespace kestrel
