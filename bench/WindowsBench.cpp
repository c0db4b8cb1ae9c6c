// Per-frame cost of the windows: the message box typing four full lines at speed 1, and a
// two-column list of 200 items scrolling every frame (Update and Draw each).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "gamestate/LGD_System.h"
#include "scenes/GameMessageWindow.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

// Windows on the map, over a System picture of varied indexes, so that frames, background, cursor
// and glyphs all draw.
struct Setting : test::TWindowServices {
  Setting() {
    TLumenSheet& picture = system->SystemGraphic->SystemSheet;
    picture.SetSize(160, 80);
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 160; ++x) picture.GetScanLine(y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 254);
    }
    picture.UpdatePalette();
    system->SceneState = ssField;
    system->MessageAutoMove = 0;
  }
};

// Items drawn as a name and a count, like the item window's.
class ListWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;
  void DrawItem(int32_t x, int32_t y, int32_t index) override {
    char name[32];
    std::snprintf(name, sizeof name, "Item number %d", index);
    DrawText(x, y, false, index % 4 == 0 ? kDisabledColor : kNormalColor, name);
    std::snprintf(name, sizeof name, ": %2d", index % 99);
    DrawText(x + 120, y, false, kNormalColor, name);
  }
};

void BM_MessageTypingFrame(benchmark::State& state) {
  Setting setting;
  TLcfMessageWindow box(*setting.services, TMessageLinks{});
  const std::string line(49, 'w');
  auto start = [&] {
    box.SetupMessage();
    for (int i = 0; i < 4; ++i) box.AddLine(line);
  };
  start();
  for (auto _ : state) {
    if (box.CurrentLine >= box.LineCount()) {
      state.PauseTiming();
      box.Hide();
      start();
      state.ResumeTiming();
    }
    box.Update();
    box.Draw();
  }
}
BENCHMARK(BM_MessageTypingFrame);

void BM_ScrollingListFrame(benchmark::State& state) {
  Setting setting;
  ListWindow list(*setting.services);
  list.Columns = 2;
  list.Setup(0, 32, 320, 208, false);
  list.ItemCount = 200;
  list.Refresh();
  list.SetActive(true);
  TMultiInput& input = setting.fake.Input;
  uint32_t key = ButtonBit(ibDown);
  for (auto _ : state) {
    if (list.Index >= list.ItemCount - 1) key = ButtonBit(ibUp);
    if (list.Index == 0) key = ButtonBit(ibDown);
    input.Repeat = key;
    list.Update();
    list.Draw();
  }
}
BENCHMARK(BM_ScrollingListFrame);

}  // namespace
