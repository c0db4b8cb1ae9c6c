/*
 * Joins the fakes into one working set, with the display's settings made before it is initialised.
 */
#include "tests/support/FakeGameServices.h"

namespace kestrel::test {

TFakeGameServices::TFakeGameServices() {
  Joystick.Devices = 0;
  // This lambda and the next hold this, so the object must stay where it is while they are in use.
  Application.OnProcess = [this] { Clock.Advance(1); };
  Random.Fallback = [this](int32_t range) { return Seeded.Random(range); };
  Draw.SetFrameRate(60);
  Draw.SetMaxLag(20);
  Draw.SetScreenMode(smWindow);
  Draw.Initialize();
  Map.AttachGraphics(&ChipSetGraphic, &CharSetGraphic);
}

}  // namespace kestrel::test
