#pragma once
// What the scripted players of the demo share: the run they play, the wait they act at, a pause after
// each key, the usual looks at the game, and walking to a square by a shortest way.
#include <cstdint>

#include "tests/support/KestrelHarness.h"

namespace kestrel {
class TLcfgSaveData;
class TLcfgParty;
}  // namespace kestrel

namespace kestrel::test {

class TDemoPlayerBase {
protected:
  explicit TDemoPlayerBase(TKestrelHarness& run) : run_(run) {}

  TLcfgSaveData& Save() const;
  TLcfgParty& Party() const;
  // The screen at full brightness (no fade under way).
  bool Bright() const;
  bool OnField() const;
  bool MessageUp() const;
  // The title's commands open with the cursor on that row.
  bool TitleOpenAt(int32_t index) const;

  // The key down at the next wait, held for held_ waits; nothing more is pressed for the pause.
  void Press(int key, int64_t pause = 2);
  // The first step of a shortest way to (tx, ty) as 0 up, 1 right, 2 down, 3 left; -1 when there or
  // without a way. The goal itself may be taken (a person stands there).
  int FirstStep(int32_t tx, int32_t ty) const;
  void Move(int direction);
  // One step toward (tx, ty) when the party stands still.
  void WalkTo(int32_t tx, int32_t ty);
  // Beside (x, y), facing it, then the decision key (true when pressed); elsewhere a step toward it.
  bool FaceAndAct(int32_t x, int32_t y);

  TKestrelHarness& run_;
  // How many waits a key is held.
  int64_t held_ = 1;
  int64_t wait_ = 0;
  int64_t busyUntil_ = 0;
};

}  // namespace kestrel::test
