// Presents a known board in a real X window (window mode, then zoomed), photographs the X screen with
// ImageMagick and compares the pixels. Run by ctest under xvfb-run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/LumenDraw.h"
#include "platform/KeyState.h"
#include "tests/xvfb/Screenshot.h"

using namespace kestrel;
using test::Screenshot;
using test::TakeScreenshot;

namespace {

// Pixels of the board that the screen does not show, at the window's place and scale.
int CountWrong(const Screenshot& shot, const TLumenBoard& board, TPoint origin, int scale, std::string& first) {
  int wrong = 0;
  for (int y = 0; y < 240 * scale; ++y) {
    for (int x = 0; x < 320 * scale; ++x) {
      const int sx = origin.X + x, sy = origin.Y + y;
      const uint16_t c = board.GetScanLine(y / scale)[x / scale];
      const int want[3] = {(c >> 11) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
      bool ok = sx >= 0 && sy >= 0 && sx < shot.Width && sy < shot.Height;
      for (int k = 0; ok && k < 3; ++k) {
        const int got = shot.Rgb[(static_cast<size_t>(sy) * static_cast<size_t>(shot.Width) + static_cast<size_t>(sx)) * 3 + static_cast<size_t>(k)];
        ok = std::abs(got - want[k]) <= 8;
      }
      if (!ok && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  return wrong;
}

}  // namespace

int main() {
  SystemClock clock;
  KeyState keys;
  SdlEventLoop app(clock, &keys, nullptr);
  SdlGameWindow window;
  RecordingMessageBox messages;
  TLumenDraw draw(clock, app, window, messages, nullptr);
  draw.SetUseMovie(false);
  draw.SetScreenMode(smWindow);
  try {
    draw.Initialize();
  } catch (const std::exception& e) {
    std::cerr << "cannot open the window: " << e.what() << "\n";
    return 1;
  }
  if (draw.GetDesktopBits() < 16) {
    std::cerr << "the X screen has " << draw.GetDesktopBits() << " bits per pixel\n";
    return 1;
  }

  const uint16_t palette[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0x8410, 0x4A69, 0xB5B6};
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      draw.Board.GetScanLine(y)[x] = palette[(x * 7 + y * 3 + (x / 5) * (y / 3)) % 11];
    }
  }

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kestrel-screenshot-" + std::to_string(::getpid()) + ".ppm");
  int failures = 0;
  for (bool zoom : {false, true}) {
    draw.SetScreenZoom(zoom);
    const int scale = zoom ? 2 : 1;
    int wrong = -1;
    std::string first;
    // The X server shows the window a little after it is mapped: try a few times.
    for (int attempt = 0; attempt < 30 && wrong != 0; ++attempt) {
      draw.Present();
      app.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Screenshot shot;
      if (!TakeScreenshot(file, shot)) {
        std::cerr << "import could not photograph the screen\n";
        return 1;
      }
      wrong = CountWrong(shot, draw.Board, static_cast<SdlGameWindow&>(window).Position(), scale, first);
    }
    std::cout << (zoom ? "zoomed" : "window") << " mode: " << wrong << " wrong pixels"
              << (wrong ? " (first at board pixel " + first + ")" : "") << "\n";
    if (wrong != 0) ++failures;
  }
  std::filesystem::remove(file);
  return failures == 0 ? 0 : 1;
}
