#include <gtest/gtest.h>

#include <vector>

#include "platform/GameWindow.h"

namespace kestrel {
namespace {

uint32_t Expand(uint16_t c) {
  const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The renderer widens 5 and 6 bits its own way; a channel may differ from bit replication by 2.
bool Near(uint32_t shown, uint16_t source) {
  const uint32_t want = Expand(source);
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((shown >> shift) & 255), b = static_cast<int>((want >> shift) & 255);
    if (a - b > 2 || b - a > 2) return false;
  }
  return (shown >> 24) == 255;
}

std::vector<uint16_t> Pattern(int width, int height) {
  std::vector<uint16_t> pixels(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = static_cast<uint16_t>(x * 2654435761u ^ y * 40503u);
  }
  return pixels;
}

// Headless (SDL's dummy video driver): what is presented can be read back pixel for pixel.
TEST(SdlGameWindow, PresentsBoardsScaledByNearestNeighbourAndMovieFramesOnTop) {
  SdlGameWindow window;
  ASSERT_EQ(window.Create(), S_OK_RESULT);
  EXPECT_GE(window.DesktopBits(), 16);

  const std::vector<uint16_t> board = Pattern(320, 240);
  struct Case {
    int size;  // window client width; the height follows
    TRect dest;
  };
  for (const Case c : {Case{320, Rect(0, 0, 320, 240)}, Case{640, Rect(0, 0, 640, 480)}}) {
    ASSERT_EQ(window.SetMode(false, c.size, c.size * 3 / 4), S_OK_RESULT);
    window.Present(board.data(), 320, 240, 320 * 2, c.dest);
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = window.ReadBack(width, height);
    ASSERT_EQ(width, c.size);
    ASSERT_EQ(height, c.size * 3 / 4);
    const int scale = c.size / 320;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint16_t source = board[static_cast<size_t>((y / scale) * 320 + x / scale)];
        if (!Near(shown[static_cast<size_t>(y * width + x)], source)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.size;
  }

  // A movie frame shows over the picture, and goes when it is cleared.
  const std::vector<uint16_t> movie(16 * 8, 0x07E0);
  window.PresentOverlay(movie.data(), 16, 8, 16 * 2, Bounds(100, 50, 32, 16));
  int width = 0, height = 0;
  std::vector<uint32_t> shown = window.ReadBack(width, height);
  EXPECT_EQ(shown[static_cast<size_t>(50 * width + 100)], 0xFF00FF00u);
  EXPECT_EQ(shown[static_cast<size_t>(65 * width + 131)], 0xFF00FF00u);
  EXPECT_TRUE(Near(shown[static_cast<size_t>(66 * width + 132)], board[static_cast<size_t>(33 * 320 + 66)]));
  window.ClearOverlay();
  shown = window.ReadBack(width, height);
  EXPECT_TRUE(Near(shown[static_cast<size_t>(50 * width + 100)], board[static_cast<size_t>(25 * 320 + 50)]));

  // A smaller destination leaves black around the picture.
  window.Present(board.data(), 320, 240, 320 * 2, Rect(160, 120, 480, 360));
  shown = window.ReadBack(width, height);
  EXPECT_EQ(shown[0], 0xFF000000u);
  EXPECT_TRUE(Near(shown[static_cast<size_t>(120 * width + 160)], board[0]));
}

TEST(SdlGameWindow, ModesAndTheScreenSaver) {
  SdlGameWindow window;
  EXPECT_EQ(window.SetMode(false, 320, 240), DDERR_NODIRECTDRAWHW);  // not created yet
  ASSERT_EQ(window.Create(), S_OK_RESULT);
  EXPECT_EQ(window.SetMode(false, 0, 240), DDERR_INVALIDMODE);
  EXPECT_EQ(window.SetMode(true, 640, 480), S_OK_RESULT);
  window.SetScreenSaverEnabled(false);
  EXPECT_FALSE(window.ScreenSaverEnabled());
  window.SetScreenSaverEnabled(true);
  EXPECT_TRUE(window.ScreenSaverEnabled());
  window.ShowMessage("Press F4 key to change to full screen.");  // must not fail without a font either
}

}  // namespace
}  // namespace kestrel
