#pragma once
// A game's services on fakes: a virtual clock that every message pass advances by 1 ms, a recording
// window, the input reader over a key state the test sets, an empty database, map tree and map with
// its graphics attached, fixed glyphs, no program resources, and a scripted random generator that
// falls back to a seeded one.
#include "gamestate/GameServices.h"
#include "platform/EventLoop.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "platform/MoviePlayer.h"
#include "platform/Random.h"
#include "tests/support/RecordingGameWindow.h"

namespace kestrel::test {

class TFakeGameServices {
public:
  // The display at 60 frames a second with a lag limit of 20, initialised in window mode.
  TFakeGameServices();

  VirtualClock Clock{1000};
  FakeEventLoop Application{Clock};
  TRecordingGameWindow Window;
  RecordingMessageBox Messages;
  KeyState Keys;
  FakeJoystick Joystick;
  FakeMovieSystem Movies;
  TLumenDraw Draw{Clock, Application, Window, Messages, &Movies};
  TMultiInput Input{Clock, Keys, Joystick, Application};
  TLcfDataBase DataBase;
  TLcfMapTree MapTree;
  TLcfMap Map{0, &DataBase.LcfChipSet};
  SeededRandom Seeded{1};
  ScriptedRandom Random;
  TLcfChipSetGraphic ChipSetGraphic;
  TLcfCharSetGraphic CharSetGraphic;
  FakeGlyphRenderer Glyphs;
  CodePage GameCodePage{1252};
  MemoryResources Resources;
  TLcfMessagePool MessagePool;
  // 13 December 2026, noon.
  FixedDateSource Dates{EncodeDateTime(2026, 12, 13, 12)};
  TGameServices Services{Clock,  DataBase,       MapTree,        Map,    Draw,         Input,    Random,
                         ChipSetGraphic, CharSetGraphic, Glyphs, GameCodePage, Resources, MessagePool, Dates};
};

}  // namespace kestrel::test
