/*
 * Checks the scene base's transitions, fades, flash and frame step by comparing what reaches a
 * fake window with a separate pixel model. For a transition, QueueRandom scripts the random
 * answers, the scene runs, and ReferenceFrames builds the 41 expected pictures from the same
 * answers, to be matched by checksum. Scene and test share one set of fake services, whose wait
 * hook counts frames and lets a test sample the screen or press a key in the middle of an effect.
 * StartCounting has to come before a measured call, since presents and checksums are read relative
 * to its marks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "graphics/LumenAngle.h"
#include "scenes/LS_Base.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

// The formulas of ReferenceFrames have 320 and 240 written into their numbers, so these two cannot
// change alone.
constexpr int W = 320;
constexpr int H = 240;

// A 320 x 240 picture as the reference model sees it.
using Image = std::vector<uint16_t>;

// Fills a picture with repeatable noise from a linear congruential generator, whose 32-bit product
// wraps by design. Neighbouring pixels differ, so a block copied one pixel off shows up in the
// checksum, which a flat picture would hide.
Image PatternImage(uint32_t seed) {
  Image image(W * H);
  uint32_t v = seed;
  for (uint16_t& p : image) {
    v = v * 1103515245u + 12345u;
    p = static_cast<uint16_t>(v >> 16);
  }
  return image;
}

void Fill(TLumenBoard& board, const Image& image) {
  for (int y = 0; y < H; ++y) std::copy_n(&image[static_cast<size_t>(y) * W], W, board.GetScanLine(y));
}

Image ImageOf(const TLumenBoard& board) {
  Image image(W * H);
  for (int y = 0; y < H; ++y) std::copy_n(board.GetScanLine(y), W, &image[static_cast<size_t>(y) * W]);
  return image;
}

// Uses the recording window's own checksum, with a pitch of W * 2 bytes for 16-bit pixels, so that
// a model picture and a presented frame can be compared as plain numbers.
uint32_t Crc(const Image& image) { return test::TRecordingGameWindow::Crc(image.data(), W, H, W * 2); }

// Copies a w x h block of src at (sx, sy) to (dx, dy) of dst, pixel by pixel, only where both
// pixels lie inside their pictures.
void Blit(Image& dst, int dx, int dy, const Image& src, int sx, int sy, int w, int h) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int x0 = sx + i, y0 = sy + j, x1 = dx + i, y1 = dy + j;
      // Clipping here lets the formulas pass blocks that lie partly or wholly off the screen, and
      // a width or height of zero copies nothing. At step 40 kind 9 places the old picture at y =
      // -240, where no pixel of it lands.
      if (x0 < 0 || y0 < 0 || x0 >= W || y0 >= H || x1 < 0 || y1 < 0 || x1 >= W || y1 >= H) continue;
      dst[static_cast<size_t>(y1) * W + x1] = src[static_cast<size_t>(y0) * W + x0];
    }
  }
}

// The frames a transition presents, built from the formulas step by step. cells: the order of the
// 4 x 4 cells of kinds 1-3; phases: the mosaic's random phase per step.
std::vector<Image> ReferenceFrames(bool show, int kind, const Image& screenBefore, const Image& from, const Image& to,
                                   const std::vector<int>& cells, const std::vector<int>& phases, TPoint point) {
  std::vector<Image> frames;
  // The screen is carried from step to step. Kinds 1 to 8 add to it, so each of their frames
  // depends on the ones before.
  Image screen = screenBefore;
  for (int i = 0; i <= 40; ++i) {
    // Both ends of rows and columns are inclusive: rows(6, 8) copies three lines.
    auto rows = [&](int first, int last) { Blit(screen, 0, first, to, 0, first, W, last - first + 1); };
    auto columns = [&](int first, int last) { Blit(screen, first, 0, to, first, 0, last - first + 1, H); };
    switch (kind) {
      case 1:
      case 2:
      case 3:
        // The 4800 cells (80 across, 60 down) go out 120 per step, so steps 0 to 39 use them all
        // and step 40 would read past the end of the order. Cell 81 is column 1 of row 1, the
        // block at pixel (4, 4).
        if (i < 40) {
          for (int k = 120 * i; k < 120 * i + 120; ++k) {
            const int c = cells[static_cast<size_t>(k)];
            Blit(screen, 4 * (c % 80), 4 * (c / 80), to, 4 * (c % 80), 4 * (c / 80), 4, 4);
          }
        }
        break;
      case 4:
        for (int k = 0; k < 60; ++k) {
          const int y = show ? 8 * k + 7 - i / 5 : 8 * k + i / 5;
          rows(y, y);
        }
        break;
      case 5:
        rows(6 * i, 6 * i + 2);
        rows(237 - 6 * i, 239 - 6 * i);
        break;
      case 6:
        columns(8 * i, 8 * i + 3);
        columns(316 - 8 * i, 319 - 8 * i);
        break;
      case 7:
        // The bottom and right edges trail by one step, as at step 0 their bands start at 240 and
        // 320, off the screen. The last gap in the middle therefore closes at step 40.
        rows(3 * i, 3 * i + 2);
        rows(240 - 3 * i, 242 - 3 * i);
        columns(4 * i, 4 * i + 3);
        columns(320 - 4 * i, 323 - 4 * i);
        break;
      case 8:
        Blit(screen, 160 - 4 * i, 120 - 3 * i, to, 160 - 4 * i, 120 - 3 * i, 8 * i, 6 * i);
        break;
      case 9:
        Blit(screen, 0, -6 * i, from, 0, 0, W, H);
        Blit(screen, 0, 240 - 6 * i, to, 0, 0, W, H);
        break;
      case 10:
        Blit(screen, 0, 6 * i - 240, to, 0, 0, W, H);
        Blit(screen, 0, 6 * i, from, 0, 0, W, H);
        break;
      case 11:
        Blit(screen, -8 * i, 0, from, 0, 0, W, H);
        Blit(screen, 320 - 8 * i, 0, to, 0, 0, W, H);
        break;
      case 12:
        Blit(screen, 8 * i - 320, 0, to, 0, 0, W, H);
        Blit(screen, 8 * i, 0, from, 0, 0, W, H);
        break;
      case 13:  // the middle part is the half-open range [3i, 240 - 3i), resp. [120 - 3i, 120 + 3i)
        if (show) {
          Blit(screen, 0, 3 * i - 120, to, 0, 0, W, 120);
          Blit(screen, 0, 240 - 3 * i, to, 0, 120, W, 120);
          Blit(screen, 0, 3 * i, from, 0, 3 * i, W, 240 - 6 * i);
        } else {
          Blit(screen, 0, -3 * i, from, 0, 0, W, 120);
          Blit(screen, 0, 120 + 3 * i, from, 0, 120, W, 120);
          Blit(screen, 0, 120 - 3 * i, to, 0, 120 - 3 * i, W, 6 * i);
        }
        break;
      case 14:
        if (show) {
          Blit(screen, 4 * i - 160, 0, to, 0, 0, 160, H);
          Blit(screen, 320 - 4 * i, 0, to, 160, 0, 160, H);
          Blit(screen, 4 * i, 0, from, 4 * i, 0, 320 - 8 * i, H);
        } else {
          Blit(screen, -4 * i, 0, from, 0, 0, 160, H);
          Blit(screen, 160 + 4 * i, 0, from, 160, 0, 160, H);
          Blit(screen, 160 - 4 * i, 0, to, 160 - 4 * i, 0, 8 * i, H);
        }
        break;
      case 15:
        if (show) {
          // The full picture goes down first and the four quarters over it; the other order would
          // cover the quarters.
          Blit(screen, 0, 0, from, 0, 0, W, H);
          Blit(screen, 4 * i - 160, 3 * i - 120, to, 0, 0, 160, 120);
          Blit(screen, 320 - 4 * i, 3 * i - 120, to, 160, 0, 160, 120);
          Blit(screen, 4 * i - 160, 240 - 3 * i, to, 0, 120, 160, 120);
          Blit(screen, 320 - 4 * i, 240 - 3 * i, to, 160, 120, 160, 120);
        } else {
          Blit(screen, 0, 0, to, 0, 0, W, H);
          Blit(screen, -4 * i, -3 * i, from, 0, 0, 160, 120);
          Blit(screen, 160 + 4 * i, -3 * i, from, 160, 0, 160, 120);
          Blit(screen, -4 * i, 120 + 3 * i, from, 0, 120, 160, 120);
          Blit(screen, 160 + 4 * i, 120 + 3 * i, from, 160, 120, 160, 120);
        }
        break;
      case 16: {
        const int v = 40 - i;
        int left, top, w, h;
        if (show) {
          // The centre of the window moves from the aim, 8 lines above the point, to the middle of
          // the screen, with weights 2v and i that add up to 80 - i. For the point (40, 200) at
          // step 10 the centre is (57, 181) and the window 80 x 60, so left is 17 and top 151. The
          // clamps keep the window inside the picture near an edge.
          const int x = (2 * v * point.X + 160 * i) / (80 - i), y = (120 * i + 2 * v * (point.Y - 8)) / (80 - i);
          w = 8 * i;
          h = 6 * i;
          left = std::clamp(x - 4 * i, 0, 320 - 8 * i);
          top = std::clamp(y - 3 * i, 0, 240 - 6 * i);
        } else {
          // The same path run backwards: the centre starts at (160, 120) and reaches the aim at
          // step 40, while the window shrinks from the full picture to nothing.
          const int x = (2 * i * point.X + 160 * v) / (i + 40), y = (2 * i * (point.Y - 8) + 120 * v) / (i + 40);
          w = 320 - 8 * i;
          h = 240 - 6 * i;
          left = std::clamp(x + 4 * i - 160, 0, 8 * i);
          top = std::clamp(y - 120 + 3 * i, 0, 6 * i);
        }
        const Image& source = show ? to : from;
        // The window is empty at step 0 when showing and at step 40 when erasing; the screen then
        // keeps what it had.
        if (w > 0 && h > 0) {
          for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
              screen[static_cast<size_t>(y) * W + x] = source[static_cast<size_t>(top + y * h / H) * W + left + x * w / W];
            }
          }
        }
        break;
      }
      case 17: {
        const int size = show ? 41 - i : i + 1, phase = phases[static_cast<size_t>(i)], half = size / 2;
        const Image& source = show ? to : from;
        for (int y = 0; y < H; ++y) {
          // Each block takes the one source line or column this yields. With size 5, half 2 and
          // phase 3, columns 0 to 4 all give 5 * 1 - 2 = 3 and column 5 gives 8. The first and
          // last blocks can point outside the picture, hence the clamp.
          const int sy = std::clamp(size * ((phase + half + y) / size) - half, 0, 239);
          for (int x = 0; x < W; ++x) {
            const int sx = std::clamp(size * ((phase + half + x) / size) - half, 0, 319);
            screen[static_cast<size_t>(y) * W + x] = source[static_cast<size_t>(sy) * W + sx];
          }
        }
        break;
      }
      case 18: {
        const int a = show ? 41 - i : i + 1;
        const Image& source = show ? to : from;
        for (int y = 0; y < H; ++y) {
          // The shift repeats every 32 lines, as 8 * y wraps at 256, and its factor 2a falls from
          // 82 to 2 when showing and grows from 2 to 82 when erasing. Pixels drawn from beyond the
          // left or right edge turn black.
          const int s = static_cast<int>(LumenSin(static_cast<uint8_t>((16 * a + 8 * y) % 256)) * 2 * a);
          for (int x = 0; x < W; ++x) {
            screen[static_cast<size_t>(y) * W + x] = x + s >= 0 && x + s < W ? source[static_cast<size_t>(y) * W + x + s] : 0;
          }
        }
        break;
      }
      // A kind without a formula leaves the screen alone, so the model expects 41 equal frames.
      default:
        break;
    }
    frames.push_back(screen);
  }
  return frames;
}

// Draws a fixed picture; counts its draws.
class PictureScene : public TLcfScene {
public:
  PictureScene(TSceneServices& services, const Image& picture) : TLcfScene(services), picture_(picture) {}
  void Draw() override {
    ++Draws;
    Fill(Screen(), picture_);
  }
  void Update() override {}
  int Draws = 0;

private:
  Image picture_;
};

// Fills the screen with one colour through the board's brightness.
class ColourScene : public TLcfScene {
public:
  using TLcfScene::TLcfScene;
  void Draw() override {
    ++Draws;
    Screen().FillRect(Rect(0, 0, W, H), RGBColor(200, 120, 40));
  }
  void Update() override {}
  int Draws = 0;
};

class SceneBaseTest : public test::GameFolderTest {
protected:
  // The count rises before the test's own hook runs, so a hook that reads waits_ sees 20 during
  // the twentieth wait.
  SceneBaseTest() {
    fake_.Draw.OnWaitFrame = [this] {
      ++waits_;
      if (onWait_) onWait_();
    };
  }

  TLumenBoard& Screen() { return fake_.Draw.Board; }
  // Presents and waits from here on.
  void StartCounting() {
    presentsBefore_ = fake_.Window.PresentCount;
    crcsBefore_ = fake_.Window.Crcs.size();
    waits_ = 0;
  }
  int64_t Presents() const { return fake_.Window.PresentCount - presentsBefore_; }
  std::vector<uint32_t> NewCrcs() const {
    return {fake_.Window.Crcs.begin() + static_cast<ptrdiff_t>(crcsBefore_), fake_.Window.Crcs.end()};
  }
  // Keeps the display about 12 frames behind (half the lag limit is 10) for the rest of the test.
  void Lag() {
    // Runs once now and again in every wait, so that the lag is restored before the next step
    // looks at it. It takes the place of any hook the test has set in onWait_.
    auto behind = [this] {
      while (fake_.Draw.GetLagFrames() < 12) fake_.Clock.Advance(1);
    };
    behind();
    onWait_ = behind;
  }

  // The order of these members matters: the system and the scene services are built from the fakes
  // and must come after them.
  test::TFakeGameServices fake_;
  TLcfgSystem system_{fake_.Services};
  TSceneServices services_{fake_.Services, system_, nullptr};
  int waits_ = 0;
  std::function<void()> onWait_;
  int64_t presentsBefore_ = 0;
  size_t crcsBefore_ = 0;
};

// The random answers a transition of this kind asks for, queued; answers the cell order or phases.
std::vector<int> QueueRandom(ScriptedRandom& random, int kind, bool show, uint32_t seed) {
  // The ranges and their order must match what the transition asks for, since each answer is
  // queued together with its range. Kinds other than 1, 2, 3 and 17 queue nothing and return an
  // empty list.
  SeededRandom source(seed);
  std::vector<int> result;
  if (kind >= 1 && kind <= 3) {
    result.resize(4800);
    std::iota(result.begin(), result.end(), 0);
    if (kind == 3) std::reverse(result.begin(), result.end());
    if (kind == 1) {
      for (int k = 0; k < 4800; ++k) {
        const int r = source.Random(4800);
        random.Expect(4800, r);
        std::swap(result[static_cast<size_t>(k)], result[static_cast<size_t>(r)]);
      }
    } else {
      // Kinds 2 and 3 swap a cell only with one from 800 before it to 799 after it, ten rows of
      // cells either way, so the order stays roughly top to bottom, or bottom to top for the
      // reversed list. Starting at 800 and stopping before 4000 keeps both indexes inside the
      // list.
      for (int k = 800; k < 4000; ++k) {
        const int r = source.Random(1600);
        random.Expect(1600, r);
        std::swap(result[static_cast<size_t>(k)], result[static_cast<size_t>(k - 800 + r)]);
      }
    }
  } else if (kind == 17) {
    for (int i = 0; i <= 40; ++i) {
      const int size = show ? 41 - i : i + 1;
      result.push_back(source.Random(size));
      random.Expect(size, result.back());
    }
  }
  return result;
}

TEST_F(SceneBaseTest, EveryTransitionPresentsTheFramesOfItsFormulas) {
  const Image before = PatternImage(1), picture = PatternImage(2), black(W * H, 0);
  PictureScene scene(services_, picture);
  fake_.Random.Fallback = nullptr;
  struct Case {
    int kind;
    bool field;  // the zoom aims at the party
  };
  std::vector<Case> cases;
  for (int kind = 1; kind <= 21; ++kind) {
    // The instant kind has no 41 steps and gets a test of its own.
    if (kind != ttInstant) cases.push_back({kind, false});
  }
  cases.push_back({16, true});
  cases.push_back({255, false});
  for (const Case c : cases) {
    for (const bool show : {true, false}) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << (show ? " showing" : " erasing")
                                      << (c.field ? " on the map" : ""));
      system_.SceneState = c.field ? ssField : ssTitle;
      // The party's point is set in both cases; away from the map the expected aim is still (160,
      // 120), which shows that the scene state decides.
      services_.PartyScreenPoint = [] { return TPoint{40, 200}; };
      const TPoint point = c.field ? TPoint{40, 200} : TPoint{160, 120};
      Fill(Screen(), before);
      const std::vector<int> random = QueueRandom(fake_.Random, c.kind, show, 77 + static_cast<uint32_t>(c.kind));
      const std::vector<int>& cells = random;
      StartCounting();
      if (show) {
        scene.TransitionIn(static_cast<TTransitionType>(c.kind));
      } else {
        scene.TransitionOut(static_cast<TTransitionType>(c.kind));
      }
      EXPECT_TRUE(fake_.Random.Exhausted());
      EXPECT_EQ(waits_, 41);
      // Showing goes from the old screen to the scene's picture. Erasing starts from the scene's
      // picture although the board held another one, so the effect has to draw the scene before
      // its first step.
      const std::vector<Image> frames =
          show ? ReferenceFrames(true, c.kind, before, before, picture, cells, random, point)
               : ReferenceFrames(false, c.kind, picture, picture, black, cells, random, point);
      const std::vector<uint32_t> crcs = NewCrcs();
      ASSERT_EQ(crcs.size(), 41u);
      for (size_t i = 0; i < 41; ++i) ASSERT_EQ(crcs[i], Crc(frames[i])) << "step " << i;
      // Effects that end on the new picture (mosaic and wave keep their last distortion, an erasing
      // zoom its last frame; the scene's next fade hides them).
      if (c.kind <= 15 || (c.kind == 16 && show)) {
        // This checks the model rather than the scene: the formulas must leave no pixel of the old
        // picture behind.
        EXPECT_EQ(frames.back(), show ? picture : black);
      }
      if (!show) {
        EXPECT_EQ(Screen().Brightness, 0);
      }
      // Erasing leaves the brightness at 0, and a fade-in that starts below 100 takes another
      // path, so the next case needs full brightness again.
      Screen().Brightness = 100;
    }
  }
}

TEST_F(SceneBaseTest, InstantPresentsOnceWithoutWaiting) {
  const Image picture = PatternImage(3);
  PictureScene scene(services_, picture);
  Fill(Screen(), PatternImage(4));
  StartCounting();
  scene.TransitionIn(ttInstant);
  EXPECT_EQ(Presents(), 1);
  EXPECT_EQ(waits_, 0);
  EXPECT_EQ(ImageOf(Screen()), picture);
  scene.TransitionOut(ttInstant);
  EXPECT_EQ(NewCrcs().back(), Crc(Image(W * H, 0)));
  EXPECT_EQ(Screen().Brightness, 0);
}

TEST_F(SceneBaseTest, LaggingKeepsCumulativeKindsCompleteAndSkipsWholeFrameOnes) {
  const Image before = PatternImage(5), picture = PatternImage(6);
  PictureScene scene(services_, picture);
  Lag();
  ASSERT_TRUE(scene.Lagging());
  for (int kind = 1; kind <= 18; ++kind) {
    SCOPED_TRACE(kind);
    Fill(Screen(), before);
    StartCounting();
    scene.TransitionIn(static_cast<TTransitionType>(kind));
    EXPECT_TRUE(scene.Lagging());
    EXPECT_EQ(waits_, 41);
    EXPECT_EQ(Presents(), 0);
    // Kinds 1 to 8 build on the screen itself and must do their copying even when no frame is
    // shown, or the picture would end with holes. The later kinds compose each frame afresh, so
    // skipped steps leave the old screen untouched.
    EXPECT_EQ(ImageOf(Screen()), kind <= 8 ? picture : before);
  }
}

TEST_F(SceneBaseTest, CrossFadeWeighsEachChannel) {
  PictureScene scene(services_, Image(W * H, 0));
  struct Case {
    int step;
    uint16_t from, to, expected;
  };
  auto rgb = [](int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); };
  // Each channel is weighted by (40 - step) / 40 and step / 40 and rounded down. White to black at
  // step 1 gives 31 * 39 / 40 = 30 for red and blue and 63 * 39 / 40 = 61 for green.
  const Case cases[] = {
      {0, 0xFFFF, 0, 0xFFFF},           {1, 0xFFFF, 0, rgb(30, 61, 30)},   {20, 0xFFFF, 0, rgb(15, 31, 15)},
      {40, 0xFFFF, 0, 0},               {0, 0, 0xFFFF, 0},                 {20, 0, 0xFFFF, rgb(15, 31, 15)},
      {40, 0, 0xFFFF, 0xFFFF},          {39, rgb(31, 0, 0), rgb(0, 0, 31), rgb(0, 0, 30)},
  };
  for (const Case c : cases) {
    scene.FromBoard.FillRect(Rect(0, 0, W, H), 0);
    for (int y = 0; y < H; ++y) {
      std::fill_n(scene.FromBoard.GetScanLine(y), W, c.from);
      std::fill_n(scene.ToBoard.GetScanLine(y), W, c.to);
    }
    std::vector<uint16_t> seen;
    // Both boards hold a single colour, so one pixel taken at each wait stands for the whole
    // frame.
    onWait_ = [&] { seen.push_back(Screen().GetScanLine(100)[100]); };
    StartCounting();
    scene.CrossFade();
    ASSERT_EQ(seen.size(), 41u);
    EXPECT_EQ(Presents(), 41);
    EXPECT_EQ(seen[static_cast<size_t>(c.step)], c.expected) << "step " << c.step << " from " << c.from;
  }
}

TEST_F(SceneBaseTest, FadesRampTheBrightnessFrameByFrame) {
  ColourScene scene(services_);
  std::vector<int32_t> levels;
  onWait_ = [&] { levels.push_back(Screen().Brightness); };

  Screen().Brightness = 0;
  StartCounting();
  scene.TransitionIn(ttFade);  // below full brightness: a fade-in by 3
  std::vector<int32_t> expected;
  // The levels run 3, 6 and so on to 99, then stop at 100 instead of overshooting to 102: 34
  // frames, and one more present to close the fade.
  for (int level = 3; level < 100; level += 3) expected.push_back(level);
  expected.push_back(100);
  EXPECT_EQ(levels, expected);
  EXPECT_EQ(levels.size(), 34u);
  EXPECT_EQ(Presents(), 35);

  // At the target a fade runs no frame: it draws, presents and flushes once.
  for (const bool in : {true, false}) {
    Screen().Brightness = in ? 100 : 0;
    levels.clear();
    scene.Draws = 0;
    StartCounting();
    if (in) {
      scene.FadeIn(20);
    } else {
      scene.FadeOut(20);
    }
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(Presents(), 1);
    EXPECT_EQ(scene.Draws, 1);
  }

  Screen().Brightness = 100;
  levels.clear();
  scene.TransitionOut(ttFade);
  EXPECT_EQ(levels.size(), 34u);
  // Downwards the levels are 97, 94 and so on to 1, then 0 rather than -2, again 34 frames.
  EXPECT_EQ(levels.front(), 97);
  EXPECT_EQ(levels.back(), 0);

  Screen().Brightness = 50;
  levels.clear();
  scene.FadeIn(0);  // no step at all jumps instead of hanging
  EXPECT_EQ(levels, (std::vector<int32_t>{100}));
}

TEST_F(SceneBaseTest, FlashFallsFromTwoHundredTwice) {
  ColourScene scene(services_);
  std::vector<int32_t> levels;
  onWait_ = [&] { levels.push_back(Screen().Brightness); };
  StartCounting();
  scene.FlashScreen();
  std::vector<int32_t> expected;
  for (int flash = 0; flash < 2; ++flash) {
    // Each flash shows ten levels, 200 down to 110. The closing present, the 21st, comes without a
    // wait, and the brightness ends at 100.
    for (int i = 0; i < 10; ++i) expected.push_back(200 - 10 * i);
  }
  EXPECT_EQ(levels, expected);
  EXPECT_EQ(Presents(), 21);
  EXPECT_EQ(Screen().Brightness, 100);
}

TEST_F(SceneBaseTest, KeysPressedDuringAnEffectAreDropped) {
  PictureScene scene(services_, PatternImage(7));
  onWait_ = [&] {
    // The key goes down in the middle of the effect and is never released. Afterwards it must
    // count as held but not as newly pressed, or the scene that follows would take it as a
    // decision.
    if (waits_ == 20) fake_.Keys.SetKey(VK_SPACE, true);
  };
  scene.TransitionIn(ttBlinds);
  fake_.Input.Update();
  EXPECT_EQ(fake_.Input.Trigger, 0u);
  EXPECT_NE(fake_.Input.Held & ButtonBit(ibDecision), 0u);
}

TEST_F(SceneBaseTest, RunFrameDrawsOnlyWhileTheDisplayKeepsUp) {
  ColourScene scene(services_);
  StartCounting();
  scene.RunFrame();
  EXPECT_EQ(scene.Draws, 1);
  EXPECT_EQ(Presents(), 1);
  EXPECT_EQ(waits_, 1);
  Lag();
  scene.RunFrame();
  // A lagging frame skips the drawing but still waits, so the frame count goes on while the
  // display catches up.
  EXPECT_EQ(scene.Draws, 1);
  EXPECT_EQ(waits_, 2);

  // Reset clears both boards.
  scene.FromBoard.FillRect(Rect(0, 0, W, H), RGBColor(255, 255, 255));
  scene.Reset();
  EXPECT_EQ(scene.FromBoard.GetScanLine(5)[5], 0);
}

}  // namespace
}  // namespace kestrel
