/*
 * Plays the picture changes of a scene: brightness fades, cross-fades, flashes and stepwise
 * transitions. TransitionIn and TransitionOut put the old picture in FromBoard and the new one in
 * ToBoard, and RunTransition carries the screen board from one to the other; brightness fades call
 * Draw instead of using the boards. The frame loops wait one frame per step even when lag makes
 * them skip drawing, so their length in frames stays the same. Draw has to render onto the screen
 * board, since the transitions copy their pictures from there.
 */
#include "scenes/LS_Base.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "gamestate/LGD_System.h"
#include "graphics/LumenAngle.h"

namespace kestrel {

namespace {

constexpr int32_t W = TLcfScene::kWidth;
constexpr int32_t H = TLcfScene::kHeight;
constexpr int32_t kLastStep = TLcfScene::kTransitionSteps - 1;
const TRect kWhole = Rect(0, 0, W, H);

// Truncated toward zero and held within 0..200 so that stepping cannot overflow.
int32_t Level(double level) {
  // NaN is caught first because std::clamp would pass it through and converting it to an integer
  // is undefined. The result can be -1 or 201; FadeIn then caps it at 100 and FadeOut holds it at
  // 0 or above.
  if (std::isnan(level)) return 0;
  return static_cast<int32_t>(std::clamp(level, -1.0, 201.0));
}

// Rows first..last (inclusive) of source to the same place on target, clipped.
void CopyRows(TLumenBoard& target, const TLumenBoard& source, int32_t first, int32_t last) {
  target.CopyRect(0, first, source, Rect(0, first, W, last + 1));
}

// The right edge of the rectangle is exclusive, hence last + 1: columns 316 to 319 are the range
// 316 to 320.
void CopyColumns(TLumenBoard& target, const TLumenBoard& source, int32_t first, int32_t last) {
  target.CopyRect(first, 0, source, Rect(first, 0, last + 1, H));
}

// The part of source to (x, y) of target, clipped to both.
void Place(TLumenBoard& target, int32_t x, int32_t y, const TLumenBoard& source, const TRect& part) {
  target.CopyRect(x, y, source, part);
}

}  // namespace

TLcfScene::TLcfScene(TSceneServices& services) : services_(services) {
  FromBoard.SetSize(W, H);
  ToBoard.SetSize(W, H);
}

TLcfScene::~TLcfScene() = default;

void TLcfScene::Reset() {
  FromBoard.Clear();
  ToBoard.Clear();
}

// Drawing gives way at half of the permitted lag, before the limit is reached: with a MaxLag of
// 10, from 5 frames on.
bool TLcfScene::Lagging() { return Display().GetLagFrames() >= Display().MaxLag() / 2; }

void TLcfScene::RunFrame() {
  if (!Lagging()) {
    Draw();
    Display().Present();
  }
  // Outside the condition, so that a skipped picture still uses up its frame and the lag can be
  // made good.
  Display().WaitFrame();
}

// level keeps the fraction that Level cuts off, so a step of 0.5 still adds 1 every second frame.
// A step of 0 or less goes to full brightness in one frame; a step of 3 from 0 takes 34.
void TLcfScene::FadeIn(double step) {
  TLumenBoard& screen = Screen();
  double level = screen.Brightness;
  while (screen.Brightness < 100) {
    level = step > 0 ? level + step : 100;
    screen.Brightness = std::min(Level(level), 100);
    RunFrame();
  }
  // Shown without asking for lag, because RunFrame may have skipped the picture at the final
  // brightness.
  Draw();
  Display().Present();
  services_.Game.GameInput.Flush();
}

// At a step of 3 the way from 100 takes 34 frames: after 33 the level is 1, and the following -2
// is held at 0. A step of 0 or less goes dark in one frame.
void TLcfScene::FadeOut(double step) {
  TLumenBoard& screen = Screen();
  double level = screen.Brightness;
  while (screen.Brightness > 0) {
    level = step > 0 ? level - step : 0;
    screen.Brightness = std::max(Level(level), 0);
    RunFrame();
  }
  Draw();
  Display().Present();
  services_.Game.GameInput.Flush();
}

void TLcfScene::CrossFade() {
  TLumenBoard& screen = Screen();
  for (int32_t i = 0; i <= kLastStep; ++i) {
    if (!Lagging()) {
      // The weights add up to 257, which makes both ends exact after the shift by 8: at i = 0 they
      // are 256 and 1, giving the old pixel, and at i = 40 they are 0 and 257, giving the new one.
      // No channel overflows, as 63 * 257 >> 8 is still 63.
      const auto w = static_cast<uint32_t>(i * 6.4);
      const uint32_t l = 256 - w;
      const uint32_t r = 257 - l;
      for (int32_t y = 0; y < H; ++y) {
        const uint16_t* f = FromBoard.GetScanLine(y);
        const uint16_t* t = ToBoard.GetScanLine(y);
        uint16_t* out = screen.GetScanLine(y);
        for (int32_t x = 0; x < W; ++x) {
          const uint32_t red = (l * (f[x] >> 11) + r * (t[x] >> 11)) >> 8;
          const uint32_t green = (l * ((f[x] >> 5) & 63) + r * ((t[x] >> 5) & 63)) >> 8;
          const uint32_t blue = (l * (f[x] & 31) + r * (t[x] & 31)) >> 8;
          out[x] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
        }
      }
      Display().Present();
    }
    Display().WaitFrame();
  }
  services_.Game.GameInput.Flush();
}

// Covers the screen with blocks that each repeat one pixel of board, with a random phase moving
// the block borders between calls. board must not be the screen itself, whose rows are overwritten
// while board is still being read.
void TLcfScene::DrawMosaic(const TLumenBoard& board, int32_t size) {
  size = std::max(size, 1);
  const int32_t phase = services_.Game.Random.Random(size);
  const int32_t half = size / 2;
  auto source = [&](int32_t at, int32_t limit) {
    // With size 8 and phase 0, positions 4 to 11 all read pixel 4, and 0 to 3 give -4, which is
    // held at 0. With size 1 and phase 0 each position reads itself.
    return std::clamp(size * ((phase + half + at) / size) - half, 0, limit - 1);
  };
  std::vector<int32_t> columns(W);
  for (int32_t x = 0; x < W; ++x) columns[static_cast<size_t>(x)] = source(x, W);
  TLumenBoard& screen = Screen();
  for (int32_t y = 0; y < H; ++y) {
    const uint16_t* in = board.GetScanLine(source(y, H));
    uint16_t* out = screen.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x) out[x] = in[columns[static_cast<size_t>(x)]];
  }
}

// Shifts each row sideways by a sine that repeats every 32 rows, as 8 * 32 is 256; pixels drawn
// from beyond the edge become black. The amplitude also moves the phase, so the wave travels as it
// grows or shrinks. board must not be the screen itself.
void TLcfScene::DrawWave(const TLumenBoard& board, int32_t amplitude) {
  TLumenBoard& screen = Screen();
  for (int32_t y = 0; y < H; ++y) {
    const auto angle = static_cast<uint8_t>((16 * amplitude + 8 * y) & 255);
    const auto shift = static_cast<int32_t>(LumenSin(angle) * 2 * amplitude);
    const uint16_t* in = board.GetScanLine(y);
    uint16_t* out = screen.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      const int32_t from = x + shift;
      out[x] = from >= 0 && from < W ? in[from] : 0;
    }
  }
}

// ---- transitions

void TLcfScene::RunTransition(bool show, TTransitionType kind) {
  TLumenBoard& screen = Screen();
  if (kind == ttInstant) {
    screen.CopyRect(0, 0, ToBoard, kWhole);
    Display().Present();
    return;
  }
  // Showing on a screen already at full brightness would leave FadeIn nothing to raise, so the two
  // boards are blended instead. TransitionIn leaves Brightness alone for this kind so that the
  // choice can be made here.
  if (kind == ttFade) {
    if (!show) {
      FadeOut(3);
    } else if (screen.Brightness >= 100) {
      CrossFade();
    } else {
      FadeIn(3);
    }
    return;
  }

  std::vector<int32_t> cells;
  // The range test needs the block kinds to stay next to each other in TTransitionType. cells
  // lists the 4 by 4 blocks, 80 to a row, in the order they will be copied.
  if (kind >= ttRandomBlocks && kind <= ttRandomBlocksUp) {
    constexpr int32_t kCells = 80 * 60;
    cells.resize(kCells);
    std::iota(cells.begin(), cells.end(), 0);
    if (kind == ttRandomBlocksUp) std::reverse(cells.begin(), cells.end());
    RandomGenerator& random = services_.Game.Random;
    if (kind == ttRandomBlocks) {
      for (int32_t k = 0; k < kCells; ++k) {
        std::swap(cells[static_cast<size_t>(k)], cells[static_cast<size_t>(random.Random(kCells))]);
      }
    } else {
      // Each swap reaches at most 800 entries, or ten rows of blocks, back and 799 ahead, so the
      // order is ragged but still runs down the screen, or up it after the reversal. The highest
      // index is 3999 - 800 + 1599 = 4798, inside the list.
      for (int32_t k = 800; k < 4000; ++k) {
        std::swap(cells[static_cast<size_t>(k)], cells[static_cast<size_t>(k - 800 + random.Random(1600))]);
      }
    }
  }

  for (int32_t i = 0; i <= kLastStep; ++i) {
    // Must run even when lagging: it adds just the part belonging to step i, and a skipped step
    // would leave a hole. DrawStep builds the whole picture from i and can be left out.
    CopyStep(show, kind, i, cells);
    if (!Lagging()) {
      DrawStep(show, kind, i);
      Display().Present();
    }
    Display().WaitFrame();
  }
}

void TLcfScene::CopyStep(bool show, TTransitionType kind, int32_t i, const std::vector<int32_t>& cells) {
  TLumenBoard& screen = Screen();
  switch (kind) {
    case ttRandomBlocks:
    case ttRandomBlocksDown:
    case ttRandomBlocksUp:
      // 40 steps of 120 blocks use up all 4800, so a further step would read past the end of
      // cells.
      if (i >= kLastStep) return;
      for (int32_t k = 120 * i; k < 120 * i + 120; ++k) {
        const int32_t c = cells[static_cast<size_t>(k)];
        // Block 85 is the sixth of the second row, at x = 20 and y = 4.
        const int32_t x = 4 * (c % 80), y = 4 * (c / 80);
        screen.CopyRect(x, y, ToBoard, Rect(x, y, x + 4, y + 4));
      }
      return;
    case ttBlinds:
      for (int32_t k = 0; k < 60; ++k) {
        // Each band of 8 rows gains one row every five steps, from its bottom upward when showing
        // and from its top downward when erasing. Rows beyond the board are clipped.
        const int32_t y = show ? 8 * k + 7 - i / 5 : 8 * k + i / 5;
        CopyRows(screen, ToBoard, y, y);
      }
      return;
    case ttHorizontalStripes:
      // The two sets interlock: from the top come rows 0-2, 6-8 and so on, from the bottom
      // 237-239, 231-233 and so on, so that at i = 39 no row is left out.
      CopyRows(screen, ToBoard, 6 * i, 6 * i + 2);
      CopyRows(screen, ToBoard, 237 - 6 * i, 239 - 6 * i);
      return;
    case ttVerticalStripes:
      CopyColumns(screen, ToBoard, 8 * i, 8 * i + 3);
      CopyColumns(screen, ToBoard, 316 - 8 * i, 319 - 8 * i);
      return;
    case ttBorderToCenter:
      // At i = 0 the bottom and right strips lie just outside the board and are clipped; they
      // enter at i = 1 with rows 237-239 and columns 316-319.
      CopyRows(screen, ToBoard, 3 * i, 3 * i + 2);
      CopyRows(screen, ToBoard, 240 - 3 * i, 242 - 3 * i);
      CopyColumns(screen, ToBoard, 4 * i, 4 * i + 3);
      CopyColumns(screen, ToBoard, 320 - 4 * i, 323 - 4 * i);
      return;
    case ttCenterToBorder:
      // The copied rectangle grows by 8 by 6 pixels a step around the centre: empty at i = 0, the
      // whole board at i = 40.
      Place(screen, 160 - 4 * i, 120 - 3 * i, ToBoard, Bounds(160 - 4 * i, 120 - 3 * i, 8 * i, 6 * i));
      return;
    default:
      return;
  }
}

void TLcfScene::DrawStep(bool show, TTransitionType kind, int32_t i) {
  TLumenBoard& screen = Screen();
  // Halves and quarters of the two boards.
  const TRect top = Rect(0, 0, W, 120), bottom = Rect(0, 120, W, H);
  const TRect left = Rect(0, 0, 160, H), right = Rect(160, 0, W, H);
  const TRect topLeft = Rect(0, 0, 160, 120), topRight = Rect(160, 0, W, 120);
  const TRect bottomLeft = Rect(0, 120, 160, H), bottomRight = Rect(160, 120, W, H);
  switch (kind) {
    case ttScrollUp:
      Place(screen, 0, -6 * i, FromBoard, kWhole);
      Place(screen, 0, 240 - 6 * i, ToBoard, kWhole);
      return;
    case ttScrollDown:
      Place(screen, 0, 6 * i - 240, ToBoard, kWhole);
      Place(screen, 0, 6 * i, FromBoard, kWhole);
      return;
    case ttScrollLeft:
      Place(screen, -8 * i, 0, FromBoard, kWhole);
      Place(screen, 320 - 8 * i, 0, ToBoard, kWhole);
      return;
    case ttScrollRight:
      Place(screen, 8 * i - 320, 0, ToBoard, kWhole);
      Place(screen, 8 * i, 0, FromBoard, kWhole);
      return;
    // The middle part of doors is a half-open range, so that the halves never overlap it: the last
    // showing step is the new picture whole, the first erasing step the old one whole.
    case ttSplitTopBottom:
      if (show) {
        // At i = 10 the upper half covers rows 0 to 29, the lower one 210 to 239, and the old
        // picture keeps 30 to 209 between them.
        Place(screen, 0, 3 * i - 120, ToBoard, top);
        Place(screen, 0, 240 - 3 * i, ToBoard, bottom);
        Place(screen, 0, 3 * i, FromBoard, Rect(0, 3 * i, W, 240 - 3 * i));
      } else {
        Place(screen, 0, -3 * i, FromBoard, top);
        Place(screen, 0, 120 + 3 * i, FromBoard, bottom);
        Place(screen, 0, 120 - 3 * i, ToBoard, Rect(0, 120 - 3 * i, W, 120 + 3 * i));
      }
      return;
    case ttSplitLeftRight:
      if (show) {
        Place(screen, 4 * i - 160, 0, ToBoard, left);
        Place(screen, 320 - 4 * i, 0, ToBoard, right);
        Place(screen, 4 * i, 0, FromBoard, Rect(4 * i, 0, 320 - 4 * i, H));
      } else {
        Place(screen, -4 * i, 0, FromBoard, left);
        Place(screen, 160 + 4 * i, 0, FromBoard, right);
        Place(screen, 160 - 4 * i, 0, ToBoard, Rect(160 - 4 * i, 0, 160 + 4 * i, H));
      }
      return;
    case ttSplitQuarters:
      if (show) {
        // The area between the quarters is a cross, not one rectangle, so the whole board is laid
        // down first and the quarters go over it.
        Place(screen, 0, 0, FromBoard, kWhole);
        Place(screen, 4 * i - 160, 3 * i - 120, ToBoard, topLeft);
        Place(screen, 320 - 4 * i, 3 * i - 120, ToBoard, topRight);
        Place(screen, 4 * i - 160, 240 - 3 * i, ToBoard, bottomLeft);
        Place(screen, 320 - 4 * i, 240 - 3 * i, ToBoard, bottomRight);
      } else {
        Place(screen, 0, 0, ToBoard, kWhole);
        Place(screen, -4 * i, -3 * i, FromBoard, topLeft);
        Place(screen, 160 + 4 * i, -3 * i, FromBoard, topRight);
        Place(screen, -4 * i, 120 + 3 * i, FromBoard, bottomLeft);
        Place(screen, 160 + 4 * i, 120 + 3 * i, FromBoard, bottomRight);
      }
      return;
    case ttZoom:
      DrawZoom(show, i);
      return;
    case ttMosaic:
      // Showing goes from size 41 down to 1, which ends on the plain picture; erasing runs the
      // other way. Just one board is used, so the two pictures are not mixed.
      DrawMosaic(show ? ToBoard : FromBoard, show ? 41 - i : i + 1);
      return;
    case ttWave:
      DrawWave(show ? ToBoard : FromBoard, show ? 41 - i : i + 1);
      return;
    default:
      return;
  }
}

// PartyScreenPoint may be unset and is consulted only in the field; otherwise the zoom aims at the
// centre of the screen.
TPoint TLcfScene::ZoomPoint() {
  if (services_.System.SceneState == ssField && services_.PartyScreenPoint) return services_.PartyScreenPoint();
  return TPoint{160, 120};
}

void TLcfScene::DrawZoom(bool show, int32_t i) {
  const TPoint point = ZoomPoint();
  const int64_t cx = point.X, cy = point.Y, v = kLastStep - i;
  int64_t left, top, width, height;
  if (show) {
    // A weighted mean of the zoom point and the screen centre, whose weights 2 * v and i add up to
    // 80 - i when v is 40 - i. With i = 20 and cx = 100 it gives (4000 + 3200) / 60 = 120, and the
    // 160 wide source part starts at column 40.
    const int64_t x = (2 * v * cx + 160 * i) / (80 - i);
    const int64_t y = (120 * i + 2 * v * (cy - 8)) / (80 - i);
    width = 8 * i;
    height = 6 * i;
    left = std::clamp<int64_t>(x - 4 * i, 0, W - width);
    top = std::clamp<int64_t>(y - 3 * i, 0, H - height);
  } else {
    const int64_t x = (2 * i * cx + 160 * v) / (i + 40);
    const int64_t y = (2 * i * (cy - 8) + 120 * v) / (i + 40);
    width = W - 8 * i;
    height = H - 6 * i;
    // x + 4 * i - 160 is x less half of the width, and 8 * i is the room left beside the part, so
    // the clamp keeps it on the board even when the point lies near or past an edge.
    left = std::clamp<int64_t>(x + 4 * i - 160, 0, 8 * i);
    top = std::clamp<int64_t>(y - 120 + 3 * i, 0, 6 * i);
  }
  // The first showing and the last erasing step have nothing to stretch.
  if (width <= 0 || height <= 0) return;
  const TLumenBoard& source = show ? ToBoard : FromBoard;
  TLumenBoard& screen = Screen();
  std::vector<int32_t> columns(W);
  // x * width / W stays below width, so the last column read is still inside the source part.
  for (int32_t x = 0; x < W; ++x) columns[static_cast<size_t>(x)] = static_cast<int32_t>(left + x * width / W);
  for (int32_t y = 0; y < H; ++y) {
    const uint16_t* in = source.GetScanLine(static_cast<int32_t>(top + y * height / H));
    uint16_t* out = screen.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x) out[x] = in[columns[static_cast<size_t>(x)]];
  }
}

// The order matters: the old picture is saved before Draw overwrites the screen board, the new one
// is saved in turn, and the old one is put back so that kinds which copy piece by piece start from
// it. Nothing is presented in between.
void TLcfScene::TransitionIn(TTransitionType kind) {
  TLumenBoard& screen = Screen();
  if (kind != ttFade) screen.Brightness = 100;
  FromBoard.CopyRect(0, 0, screen, kWhole);
  Draw();
  ToBoard.CopyRect(0, 0, screen, kWhole);
  screen.CopyRect(0, 0, FromBoard, kWhole);
  RunTransition(true, kind);
  services_.Game.GameInput.Flush();
}

// The scene is drawn afresh and then replaced by black. The final Draw puts its picture back on
// the screen board, but Brightness is already 0 by then and stays so until a later fade or
// TransitionIn raises it.
void TLcfScene::TransitionOut(TTransitionType kind) {
  TLumenBoard& screen = Screen();
  Draw();
  FromBoard.CopyRect(0, 0, screen, kWhole);
  ToBoard.Clear();
  RunTransition(false, kind);
  screen.Brightness = 0;
  Draw();
  services_.Game.GameInput.Flush();
}

void TLcfScene::WaitOutMusic() {
  // Together 64 frames of waiting, the first 48 before StopMusic is called; the picture is neither
  // redrawn nor presented meanwhile.
  constexpr int32_t kMusicFrames = 48;
  constexpr int32_t kSilentFrames = 16;
  for (int32_t i = 0; i < kMusicFrames; ++i) Display().WaitFrame();
  services_.System.StopMusic();
  for (int32_t i = 0; i < kSilentFrames; ++i) Display().WaitFrame();
}

void TLcfScene::FlashScreen() {
  TLumenBoard& screen = Screen();
  for (int flash = 0; flash < 2; ++flash) {
    for (int32_t i = 0; i < 10; ++i) {
      // Each flash starts at 200 and falls to 110 over ten frames, so the second one jumps back up
      // before the brightness settles at 100.
      screen.Brightness = 200 - 10 * i;
      RunFrame();
    }
  }
  screen.Brightness = 100;
  Draw();
  Display().Present();
  services_.Game.GameInput.Flush();
}

}  // namespace kestrel
