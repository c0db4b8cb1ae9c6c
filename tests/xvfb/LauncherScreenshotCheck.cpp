// Opens the launcher's main window with our skin on a real X server, photographs the screen with
// ImageMagick and compares the window's pixels with the picture its model composed; then moves the
// pointer onto the play button and compares again. Run by ctest under xvfb-run.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "tests/xvfb/Screenshot.h"
#include "tools/launcher/Launcher.h"

using namespace kestrel;
using test::Screenshot;
using test::TakeScreenshot;

namespace {

// Pixels of the picture that the screen does not show at the window's place.
int CountWrong(const Screenshot& shot, const SkinImage& picture, TPoint origin, std::string& first) {
  int wrong = 0;
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const int sx = origin.X + x, sy = origin.Y + y;
      const uint32_t c = picture.At(x, y);
      const int want[3] = {static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)};
      bool ok = sx >= 0 && sy >= 0 && sx < shot.Width && sy < shot.Height;
      for (int k = 0; ok && k < 3; ++k) {
        const size_t at = (static_cast<size_t>(sy) * static_cast<size_t>(shot.Width) + static_cast<size_t>(sx)) * 3;
        ok = std::abs(shot.Rgb[at + static_cast<size_t>(k)] - want[k]) <= 2;
      }
      if (!ok && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  return wrong;
}

SDL_Window* FindWindow(const std::string& caption) {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && caption == SDL_GetWindowTitle(window)) return window;
  }
  return nullptr;
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-launcher-shot-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const std::filesystem::path dir = pattern;

  SystemClock clock;
  SdlEventLoop loop(clock, nullptr, nullptr);
  SdlSkinWindowSystem windows(loop);
  FreeTypeTextRenderer text;
  RecordingMessageBox messages;
  RecordingShell shell;
  Registry registry(dir / "registry");
  LauncherServices services{loop, windows, text, messages, shell, registry, clock,
                            [] { return std::make_unique<CurlDownload>(); }, dir, dir / "jobs"};
  TMemoryStream archive;
  archive.LoadFromFile(KESTREL_LAUNCHER_SKIN);
  LauncherStart start;  // not installed: no version check
  Launcher launcher(services, std::move(start), LoadSkinBitmaps(std::span<const uint8_t>(archive.Bytes())));
  if (!launcher.Open()) {
    std::cerr << "cannot open the window\n";
    return 1;
  }
  SDL_Window* window = FindWindow("Skyforge");
  if (!window) {
    std::cerr << "no window captioned Skyforge\n";
    return 1;
  }

  const std::filesystem::path file = dir / "screen.ppm";
  int failures = 0;
  for (const bool hover : {false, true}) {
    int wrong = -1;
    std::string first;
    // The X server shows the window, and moves the pointer, a little later: try a few times.
    for (int attempt = 0; attempt < 30 && wrong != 0; ++attempt) {
      if (hover) SDL_WarpMouseInWindow(window, 58 + 75, 121 + 14);  // the play button
      loop.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      loop.ProcessMessages();
      Screenshot shot;
      if (!TakeScreenshot(file, shot)) {
        std::cerr << "import could not photograph the screen\n";
        return 1;
      }
      TPoint origin;
      SDL_GetWindowPosition(window, &origin.X, &origin.Y);
      wrong = CountWrong(shot, launcher.Main().Compose(), origin, first);
      if (hover && launcher.Main().Hovered != SkinPlay) wrong = std::max(wrong, 1);
    }
    std::cout << (hover ? "play hovered" : "at rest") << ": " << wrong << " wrong pixels"
              << (wrong ? " (first at window pixel " + first + ")" : "") << "\n";
    if (wrong != 0) ++failures;
  }
  launcher.Quit();
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
