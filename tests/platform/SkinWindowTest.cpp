/*
 * Checks decoding, copying and text drawing on in-memory pictures, then an SDL window that shows
 * such a picture and reports its mouse. The picture tests start from a formula or a flat colour,
 * run one operation and compare pixels at computed positions, so a wrong offset or an overrun
 * shows up. The window test pushes hand-made SDL events, lets the loop dispatch them and reads the
 * outcome from a text log, so ProcessMessages has to run before the log is compared. Decoding is
 * also checked against the convert command, which must be on the path.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/EventLoop.h"
#include "platform/Exception.h"
#include "platform/SkinWindow.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::EncodeBmp24;
using test::TempDir;

// Column drives red, row drives green and their sum drives blue, so swapped axes or channels
// change the picture. The masks keep each term inside its byte: at (7, 5), 280 wraps to 0x18, 250
// is 0xFA and 108 is 0x6C, giving 0x18FA6C.
SkinImage Pattern(int width, int height) {
  SkinImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.At(x, y) = static_cast<uint32_t>(((x * 40) & 255) << 16 | ((y * 50) & 255) << 8 | (((x + y) * 9) & 255));
  }
  return image;
}

std::string RunTool(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The exit status is known only once the pipe is closed, after the output has been read to its
  // end. A null pipe short-circuits, so pclose never gets it.
  if (!pipe || ::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return output;
}

TEST(SkinImage, DecodesBitmapsOfOurWriterAndOfImageMagick) {
  const SkinImage pattern = Pattern(7, 5);  // rows of 21 bytes: padded
  EXPECT_EQ(DecodeSkinBitmap(EncodeBmp24(pattern)), pattern);

  // A 24-bit and a palette bitmap made by ImageMagick, against its own reading of the pixels.
  TempDir dir;
  for (const std::string options : {"-type truecolor BMP3:", "-colors 5 -compress None BMP3:"}) {
    SCOPED_TRACE(options);
    const auto file = dir / "made.bmp";
    RunTool("convert -size 9x4 gradient:red-blue -fill lime -draw 'point 2,1' " + options + "'" + file.string() + "'");
    // Raw output has no header: three bytes per pixel, row by row from the top, 9 * 4 * 3 = 108 in
    // all.
    const std::string rgb = RunTool("convert '" + file.string() + "' -depth 8 rgb:-");
    const SkinImage image = DecodeSkinBitmap(test::ReadFileBytes(file));
    // The size checks are fatal because the loop below indexes 36 pixels.
    ASSERT_EQ(image.Width, 9);
    ASSERT_EQ(image.Height, 4);
    for (int i = 0; i < 36; ++i) {
      // Going through uint8_t matters where char is signed: 0xFF would otherwise widen to
      // 0xFFFFFFFF and spill into the other channels. Pixel 10, at (1, 1), reads bytes 30 to 32.
      const auto byte = [&](int k) { return static_cast<uint32_t>(static_cast<uint8_t>(rgb[static_cast<size_t>(i * 3 + k)])); };
      EXPECT_EQ(image.Pixels[static_cast<size_t>(i)], byte(0) << 16 | byte(1) << 8 | byte(2)) << "pixel " << i;
    }
  }

  for (const std::string bad : {"", "BM", "not a bitmap at all, just text", "\x89PNG\r\n\x1a\n0000000000000"}) {
    EXPECT_THROW(DecodeSkinBitmap(std::span(reinterpret_cast<const uint8_t*>(bad.data()), bad.size())), Exception);
  }
  auto cut = EncodeBmp24(pattern);
  // The five padded rows alone take 5 * 24 = 120 bytes, so 60 bytes cannot hold the pixels the
  // header promises.
  cut.resize(60);
  EXPECT_THROW(DecodeSkinBitmap(cut), Exception);
}

TEST(SkinImage, CopyPixelsClipsAgainstBothPictures) {
  const SkinImage source = Pattern(4, 3);
  struct Case {
    int dx, dy, sx, sy, width, height;
  };
  // The target is 6x5 and the source 4x3. With dx = -2, target columns 0 and 1 receive source
  // columns 2 and 3. With a source corner of (-1, -1), only target pixels (1, 1) to (2, 2) change,
  // since row 0 and column 0 map outside the source.
  const Case cases[] = {
      {1, 1, 0, 0, 4, 3},    // whole source
      {-2, 0, 0, 0, 4, 3},   // left of the target
      {4, 3, 0, 0, 4, 3},    // past the target's right and bottom
      {0, 0, -1, -1, 3, 3},  // before the source's corner
      {0, 0, 2, 1, 9, 9},    // more than the source holds
      {0, 0, 0, 0, 0, 5},    // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " from " << c.sx << "," << c.sy << " " << c.width << "x" << c.height);
    SkinImage target(6, 5, 0xABCDEF);
    CopyPixels(target, c.dx, c.dy, source, c.sx, c.sy, c.width, c.height);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const int fx = x - c.dx + c.sx, fy = y - c.dy + c.sy;
        // The expected result is worked out per target pixel, independently of how CopyPixels
        // clips: the pixel must lie in the requested rectangle and map to an existing source
        // pixel. Anything else keeps the fill colour, which also catches stray writes.
        const bool inside = x - c.dx >= 0 && x - c.dx < c.width && y - c.dy >= 0 && y - c.dy < c.height && source.Contains(fx, fy);
        EXPECT_EQ(target.At(x, y), inside ? source.At(fx, fy) : 0xABCDEFu) << x << "," << y;
      }
    }
  }
}

TEST(SkinImage, TextSitsInItsBoxInsideTheRectangle) {
  FreeTypeTextRenderer text;
  const TextStyle style{"Arial", 15, 400, 0x333333, 0xE7E7E7};
  const uint32_t canvas = 0x102030;
  const auto draw = [&](const std::string& words, TRect rect) {
    SkinImage image(120, 40, canvas);
    text.DrawText(image, rect, words, style);
    return image;
  };
  const SkinImage drawn = draw("Téléchargement", Rect(10, 5, 110, 30));
  int ink = 0, full = 0, right = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const uint32_t c = drawn.At(x, y);
      const bool inBox = x >= 10 && x < 110 && y >= 5 && y < 20;  // the cell is 15 high
      if (!inBox) {
        EXPECT_EQ(c, canvas) << x << "," << y;
        continue;
      }
      // Ink counts blended edge pixels as well as full-colour ones. Canvas may remain inside the
      // box, to the right of where the line ends, so it is not an error here.
      if (c != canvas && c != style.Background) ++ink;
      if (c == style.Colour) ++full;
      if (c != canvas) right = std::max(right, x);
    }
  }
  EXPECT_GT(ink, 60);
  EXPECT_GT(full, 5);
  EXPECT_GT(right, 70);  // a dozen letters of about 7 pixels
  EXPECT_EQ(drawn.At(10, 5), style.Background);

  // Letters with accents are their own glyphs; a narrow rectangle clips the line.
  EXPECT_NE(draw("é", Rect(0, 0, 20, 20)), draw("e", Rect(0, 0, 20, 20)));
  // Both limits bite: the line is wider than 30 pixels and its 15-pixel cell is taller than 8.
  const SkinImage clipped = draw("Avancement: 1234 Ko / 5678 Ko", Rect(0, 0, 30, 8));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (x >= 30 || y >= 8) {
        EXPECT_EQ(clipped.At(x, y), canvas) << x << "," << y;
      }
    }
  }
}

TEST(SkinImage, CharactersTheFaceLacksAreDrawnByAFontThatHasThem) {
  FreeTypeTextRenderer text;
  const TextStyle style{"Arial", 17, 400, 0xFFFFFF, 0x000000};
  const auto draw = [&](const std::string& words) {
    SkinImage image(80, 24, 0xFFFFFF);
    text.DrawText(image, Rect(0, 0, 80, 24), words, style);
    return image;
  };
  const auto inkOf = [](const SkinImage& image) {
    return std::count_if(image.Pixels.begin(), image.Pixels.end(), [](uint32_t c) { return c != 0xFFFFFF; });
  };
  // Liberation Sans has no kanji: without another font both would be the same missing-glyph box.
  const SkinImage sun = draw("日"), book = draw("本");
  EXPECT_NE(sun, book);
  EXPECT_GT(inkOf(sun), 20);
  EXPECT_GT(inkOf(book), 20);
  // Full-width characters, as wide as the cell; the width DrawText fills is the one TextWidth gives.
  const int wide = text.TextWidth("日本", style);
  EXPECT_GE(wide, 2 * 15);
  EXPECT_EQ(wide, text.TextWidth("日", style) + text.TextWidth("本", style));
  EXPECT_EQ(text.TextWidth("Oui", style) + wide, text.TextWidth("Oui日本", style));
  // A fill that matches neither style colour makes the box's edge visible: column wide - 1 is the
  // last one painted and column wide is untouched.
  SkinImage boxed(80, 24, 0x123456);
  text.DrawText(boxed, Rect(0, 0, 80, 24), "日本", style);
  EXPECT_EQ(boxed.At(wide - 1, 0), style.Background);
  EXPECT_EQ(boxed.At(wide, 0), 0x123456u);
  // On the line's baseline: the kanji's ink stays within the cell.
  for (int y = style.Height; y < 24; ++y) {
    for (int x = 0; x < 80; ++x) EXPECT_EQ(sun.At(x, y), 0xFFFFFFu) << x << "," << y;
  }
}

// Appends every event to one string, so a single comparison checks the kinds, the coordinates, the
// order and that nothing extra arrived.
class Recorder : public SkinWindowEvents {
public:
  void MouseMove(TPoint at) override { Log += "move " + Text(at) + ";"; }
  void LeftDown(TPoint at) override { Log += "down " + Text(at) + ";"; }
  void LeftUp(TPoint at) override { Log += "up " + Text(at) + ";"; }
  void CloseRequested() override { Log += "close;"; }
  std::string Log;

private:
  static std::string Text(TPoint at) { return std::to_string(at.X) + "," + std::to_string(at.Y); }
};

// Finds the native window behind an opened one by trying SDL's window ids, which count up from 1.
// The whole caption has to match, so "Mise à jour de Skyforge" is not taken for "Skyforge".
// Returns null when no id below 256 fits.
SDL_Window* FindWindow(const std::string& caption) {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && caption == SDL_GetWindowTitle(window)) return window;
  }
  return nullptr;
}

TEST(SkinWindow, ShowsThePictureAndHandsItsMouseEventsToItsOwnEvents) {
  SystemClock clock;
  SdlEventLoop loop(clock, nullptr, nullptr);
  SdlSkinWindowSystem system(loop);
  // Declared before the windows, so the recorders, like the loop and the system, are destroyed
  // after them.
  Recorder first, second;
  auto one = system.Open({"Skyforge", 64, 48, true}, first);
  auto two = system.Open({"Mise à jour de Skyforge", 32, 16, false}, second);
  ASSERT_TRUE(one && two);
  SDL_Window* window = FindWindow("Skyforge");
  ASSERT_NE(window, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);

  const SkinImage picture = Pattern(64, 48);
  one->Show(picture);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  // The window surface's pixel format depends on the platform; converting gives a known 32-bit
  // layout to compare. Only the converted copy is freed below, as the window surface belongs to
  // SDL.
  SDL_Surface* shown = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
  ASSERT_NE(shown, nullptr);
  // Pitch is in bytes, so dividing by 4 turns it into pixels: with a pitch of 256, (7, 5) is
  // element 5 * 64 + 7 = 327. The mask drops the unused top byte.
  EXPECT_EQ(static_cast<const uint32_t*>(shown->pixels)[5 * shown->pitch / 4 + 7] & 0xFFFFFF, picture.At(7, 5));
  SDL_FreeSurface(shown);

  const Uint32 id = SDL_GetWindowID(window);
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = id;
  event.motion.x = 12;
  event.motion.y = 34;
  // SDL copies the event into its queue, so the same variable can be refilled for the next one.
  SDL_PushEvent(&event);
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.windowID = id;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 3;
  event.button.y = 4;
  SDL_PushEvent(&event);
  event.button.button = SDL_BUTTON_RIGHT;  // not ours
  SDL_PushEvent(&event);
  // Window id and position carry over from the press, hence "up 3,4" in the log.
  event.type = SDL_MOUSEBUTTONUP;
  event.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&event);
  event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = id;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
  loop.ProcessMessages();
  EXPECT_EQ(first.Log, "move 12,34;down 3,4;up 3,4;close;");
  EXPECT_EQ(second.Log, "");

  // A closed window's events go nowhere.
  one.reset();
  event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = id;
  SDL_PushEvent(&event);
  loop.ProcessMessages();
  EXPECT_EQ(first.Log, "move 12,34;down 3,4;up 3,4;close;");
  EXPECT_EQ(FindWindow("Skyforge"), nullptr);
}

}  // namespace
}  // namespace kestrel
