// Every drawing operation against a plain per-pixel reference with checked reads and writes, over
// random rectangles, zooms and angles from a fixed seed, many of them off every edge.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {
namespace {

// A linear congruential generator whose whole state is seed_. The same calls in the same order
// give the same numbers, so adding or removing one call changes every case after it.
class Random {
public:
  explicit Random(uint32_t seed) : seed_(seed) {}
  // lo..hi inclusive.
  int32_t Range(int32_t lo, int32_t hi) {
    seed_ = seed_ * 134775813u + 1;
    // Scales the 32-bit state to the span by taking the high half of the product: a state of
    // 0x80000000 with 0..99 gives 50. hi must not be below lo, and hi - lo + 1 must fit in an
    // int32_t.
    return lo + static_cast<int32_t>((static_cast<uint64_t>(seed_) * static_cast<uint64_t>(hi - lo + 1)) >> 32);
  }
  // Picks one of 1000001 evenly spaced values, both ends included.
  double Real(double lo, double hi) { return lo + (hi - lo) * Range(0, 1000000) / 1000000.0; }
  bool Chance(int percent) { return Range(0, 99) < percent; }

private:
  uint32_t seed_;
};

// ---- The reference: one board pixel at a time, every access checked

struct RefBoard {
  // Sizes and coordinates are 64 bits wide throughout the reference, so positions far off the
  // board can be computed and compared without overflow.
  int64_t width;
  int64_t height;
  std::vector<uint16_t> pixels;
  // Takes the write when At is called with a bad position, so At can report the failure and still
  // return a valid reference.
  uint16_t spare = 0;

  uint16_t& At(int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      ADD_FAILURE() << "reference wrote outside the board at " << x << "," << y;
      return spare;
    }
    return pixels[static_cast<size_t>(y * width + x)];
  }
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A read outside the sheet is a mistake in the reference itself. It fails the test instead of
// passing as a colour, so callers check the position or clamp it first.
uint8_t SheetAt(const TLumenSheet& sheet, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= sheet.Width() || y >= sheet.Height()) {
    ADD_FAILURE() << "reference read outside the sheet at " << x << "," << y;
    return 0;
  }
  return sheet.GetScanLine(static_cast<int32_t>(y))[x];
}

bool InSheet(const TLumenSheet& sheet, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < sheet.Width() && y < sheet.Height();
}

// Writes one sheet pixel by the rules shared by all operations: opacity of 0 or less draws
// nothing, index 0 is skipped on a transparent sheet, 255 or more copies the colour, and anything
// between blends it.
void Put(RefBoard& board, int64_t x, int64_t y, const TLumenSheet& sheet, uint8_t index) {
  if (sheet.Opacity <= 0 || (sheet.Transparent && index == 0)) return;
  const uint16_t s = sheet.Palette16[index];
  uint16_t& d = board.At(x, y);
  if (sheet.Opacity >= 255) {
    d = s;
    return;
  }
  // The weights add up to 257, not 256. Opacity 128 gives 129 and 128, so red 31 over 0 becomes 31
  // * 129 >> 8 = 15. A channel still cannot spill into its neighbour: 31 * 257 >> 8 is 31 and 63 *
  // 257 >> 8 is 63.
  const int a = sheet.Opacity + 1;
  const int b = 256 - sheet.Opacity;
  const int red = ((s >> 11) * a + (d >> 11) * b) >> 8;
  const int green = (((s >> 5) & 63) * a + ((d >> 5) & 63) * b) >> 8;
  const int blue = ((s & 31) * a + (d & 31) * b) >> 8;
  d = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

// Widened before subtracting, so rectangles with extreme edges do not overflow. The result is
// negative for a reversed rectangle.
int64_t Width(const TRect& r) { return static_cast<int64_t>(r.Right) - r.Left; }
int64_t Height(const TRect& r) { return static_cast<int64_t>(r.Bottom) - r.Top; }

// Goes over the board and asks which sheet pixel lands on each place, so no clipping arithmetic is
// needed. With x = -2 and src.Left = 3, board column 0 shows sheet column 5. An empty or reversed
// source matches no pixel.
void RefDraw(RefBoard& board, int32_t x, int32_t y, const TLumenSheet& sheet, const TRect& src) {
  for (int64_t by = 0; by < board.height; ++by) {
    for (int64_t bx = 0; bx < board.width; ++bx) {
      const int64_t sx = bx - x + src.Left;
      const int64_t sy = by - y + src.Top;
      if (sx >= src.Left && sx < src.Right && sy >= src.Top && sy < src.Bottom && InSheet(sheet, sx, sy)) {
        Put(board, bx, by, sheet, SheetAt(sheet, sx, sy));
      }
    }
  }
}

// The proportional clip of stretching, step by step.
void ProportionalClip(int64_t& pos, int64_t& len, int64_t limit, int64_t& partnerPos, int64_t& partnerLen) {
  // Cuts the part before 0 and shortens the partner by the same share. With pos -1, len 4 and a
  // partner at 10 of length 8, len becomes 3, partnerLen 8 * 3 / 4 = 6 and partnerPos 10 + 6 / 3 =
  // 12. If nothing would remain, len is left at 0 or below for the caller to test.
  if (pos < 0) {
    const int64_t oldLen = len;
    len += pos;
    if (len > 0) {
      partnerLen = partnerLen * len / oldLen;
      // Uses the lengths already shortened above, so this line must come after both of them.
      partnerPos = partnerPos - (pos * partnerLen) / len;
      pos = 0;
    }
  }
  // Cuts the part past the limit. The check for 0 protects the division below, and len turns
  // negative when pos already lies beyond the limit.
  if (pos + len > limit && len != 0) {
    const int64_t oldLen = len;
    len = limit - pos;
    partnerLen = partnerLen * len / oldLen;
    // The end cut keeps at least one partner pixel where the division gives 0; the cut at the
    // start has no such minimum.
    if (partnerLen == 0) partnerLen = 1;
  }
}

void RefStretch(RefBoard& board, const TRect& dst, const TLumenSheet& sheet, const TRect& src) {
  const int64_t dw = Width(dst), dh = Height(dst), sw = Width(src), sh = Height(src);
  // Equal sizes are a plain draw. This comes before the test for empty sizes, which does no harm
  // because RefDraw draws nothing from an empty source.
  if (dw == sw && dh == sh) {
    RefDraw(board, dst.Left, dst.Top, sheet, src);
    return;
  }
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  int64_t sx = src.Left, sy = src.Top, csw = sw, csh = sh, dx = dst.Left, dy = dst.Top, cdw = dw, cdh = dh;
  // The source is fitted to the sheet first, then the destination to the board. Each step rounds
  // down and feeds the next, so another order could give other edges.
  ProportionalClip(sx, csw, sheet.Width(), dx, cdw);
  ProportionalClip(sy, csh, sheet.Height(), dy, cdh);
  ProportionalClip(dx, cdw, board.width, sx, csw);
  ProportionalClip(dy, cdh, board.height, sy, csh);
  // A source clipped to 0 columns or rows still draws; only a negative one stops.
  if (cdw <= 0 || cdh <= 0 || csw < 0 || csh < 0) return;
  // The limits come from the source rectangle as given, not from the clipped one, whose rounded
  // size may be 0.
  const int64_t colLo = std::max<int64_t>(src.Left, 0), colHi = std::min<int64_t>(src.Right, sheet.Width()) - 1;
  const int64_t rowLo = std::max<int64_t>(src.Top, 0), rowHi = std::min<int64_t>(src.Bottom, sheet.Height()) - 1;
  if (colLo > colHi || rowLo > rowHi) return;
  for (int64_t y = dy; y < dy + cdh; ++y) {
    for (int64_t x = dx; x < dx + cdw; ++x) {
      if (!board.Contains(x, y)) continue;
      // The source column follows from the unclipped rectangles, so clipping never shifts the
      // picture. For a destination from -7 to 1 and a source 2 wide, board column 0 maps to 7 * 2
      // / 8 = 1, the second pixel, although the clipped source width is 0.
      const int64_t col = std::clamp(src.Left + (x - dst.Left) * sw / dw, colLo, colHi);
      const int64_t row = std::clamp(src.Top + (y - dst.Top) * sh / dh, rowLo, rowHi);
      Put(board, x, y, sheet, SheetAt(sheet, col, row));
    }
  }
}

void RefZoom(RefBoard& board, int32_t x, int32_t y, const TLumenSheet& sheet, const TRect& src, int32_t ox, int32_t oy,
             double zoom) {
  // NaN has to stop here, as converting it to an integer below would be undefined.
  if (std::isnan(zoom)) return;
  // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
  // 4.
  auto round = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
  if (zoom == 1.0) {
    RefDraw(board, x - ox, y - oy, sheet, src);
  } else {
    // The destination reaches zoom times the offsets to both sides of (x, y), so its size depends
    // on the offsets and not on the source size. An x of -3 with offset 1 and zoom 4 covers
    // columns -7 up to 1.
    RefStretch(board, Rect(round(x - zoom * ox), round(y - zoom * oy), round(x + zoom * ox), round(y + zoom * oy)),
               sheet, src);
  }
}

// Finds the box around the turned picture, then walks its pixels and maps each one back to the
// sheet in 16.16 fixed point. Pixels of the box that map outside the source stay untouched.
void RefRotate(RefBoard& board, int32_t x, int32_t y, const TLumenSheet& sheet, const TRect& src, int32_t px,
               int32_t py, uint8_t angle, double zoom) {
  // Written as a negated comparison so that NaN is refused too. The lower bound keeps the steps
  // below within 65536 * 65536.
  if (!(zoom >= 1.0 / 65536) || !std::isfinite(zoom)) return;
  const double c = LumenCos(angle), s = LumenSin(angle);
  const double w = static_cast<double>(Width(src)), h = static_cast<double>(Height(src));
  auto trunc = [](double v) { return static_cast<int64_t>(v); };
  // Corners are cut to whole pixels one after another, and later ones build on the cut values: p1
  // and p3 on p0, p2 on p3. Computing each from the exact position could move the box by a pixel.
  const int64_t p0x = trunc(x - zoom * (px * c - py * s)), p0y = trunc(y - zoom * (px * s + py * c));
  const int64_t p1x = trunc(p0x + zoom * (w * c)), p1y = trunc(p0y + zoom * (w * s));
  const int64_t p3x = trunc(p0x + zoom * (-h * s)), p3y = trunc(p0y + zoom * (h * c));
  const int64_t p2x = trunc(p3x + zoom * (w * c)), p2y = trunc(p3y + zoom * (w * s));
  const int64_t x0 = std::max<int64_t>(0, std::min({p0x, p1x, p2x, p3x}));
  const int64_t x1 = std::min<int64_t>(board.width, std::max({p0x, p1x, p2x, p3x}));
  const int64_t y0 = std::max<int64_t>(0, std::min({p0y, p1y, p2y, p3y}));
  const int64_t y1 = std::min<int64_t>(board.height, std::max({p0y, p1y, p2y, p3y}));
  // The way through the sheet for one board pixel to the right. With c = 1 and zoom 2, du is
  // 32768, half a sheet pixel.
  const int64_t du = trunc(c * 65536 / zoom), dv = trunc(-s * 65536 / zoom);
  for (int64_t row = y0; row < y1; ++row) {
    const double ox = static_cast<double>(x0 - x), oy = static_cast<double>(row - y);
    // Each row starts from a fresh exact value, and only the steps within the row add up their
    // rounding. Computing every column directly could pick another sheet pixel near an edge.
    int64_t u = trunc(((ox * c + oy * s) / zoom + px + src.Left) * 65536);
    int64_t v = trunc(((-ox * s + oy * c) / zoom + py + src.Top) * 65536);
    for (int64_t col = x0; col < x1; ++col, u += du, v += dv) {
      // Floor, not a cast: -0.5 must become -1, outside a source that starts at 0, while a cast
      // would give 0 and draw an extra column.
      const int64_t sx = static_cast<int64_t>(std::floor(u / 65536.0));
      const int64_t sy = static_cast<int64_t>(std::floor(v / 65536.0));
      if (sx >= src.Left && sx < src.Right && sy >= src.Top && sy < src.Bottom && InSheet(sheet, sx, sy)) {
        Put(board, col, row, sheet, SheetAt(sheet, sx, sy));
      }
    }
  }
}

// Draws the stretched picture row by row, each row moved sideways by a sine of its height in the
// source. Rows are clipped in proportion, but columns are tested one at a time, since every row
// has its own shift.
void RefWaver(RefBoard& board, int32_t x, int32_t y, const TLumenSheet& sheet, const TRect& src, int32_t ox, int32_t oy,
              int32_t amplitude, int32_t period, uint8_t phase, double zoom) {
  if (period <= 0 || !(zoom > 0) || !std::isfinite(zoom)) return;
  const int64_t sw = Width(src), sh = Height(src);
  if (sw <= 0 || sh <= 0) return;
  auto trunc = [](double v) { return static_cast<int64_t>(v); };
  // The offsets set the scale, as in RefZoom, but the products are cut toward zero here instead of
  // rounded.
  const int64_t left = x - trunc(ox * zoom), right = x + trunc(ox * zoom);
  const int64_t top = y - trunc(oy * zoom), bottom = y + trunc(oy * zoom);
  // The number of pixels drawn comes from the source size, while the scale comes from right -
  // left. With a source 4 wide, zoom 2 and ox 1, eight columns are drawn at a scale of 4 to 4, so
  // the last source column repeats.
  const int64_t scaledW = trunc(zoom * static_cast<double>(sw)), scaledH = trunc(zoom * static_cast<double>(sh));
  if (right <= left || bottom <= top || scaledW <= 0 || scaledH <= 0) return;
  int64_t sy = src.Top, csh = sh, dy = top, cdh = bottom - top;
  ProportionalClip(sy, csh, sheet.Height(), dy, cdh);
  ProportionalClip(dy, cdh, board.height, sy, csh);
  if (csh <= 0 || cdh <= 0) return;
  const int64_t rowLo = std::max<int64_t>(sy, 0), rowHi = std::min<int64_t>(sy + csh, sheet.Height()) - 1;
  if (rowLo > rowHi) return;
  for (int64_t j = 0; j < std::min(cdh, scaledH); ++j) {
    if (!board.Contains(0, dy + j)) continue;
    const int64_t srcRow = std::clamp(sy + std::min(csh - 1, sh * j / (bottom - top)), rowLo, rowHi);
    // The wave is measured in source rows: csh * j / cdh is the row, and period rows make a full
    // turn of 256. With csh 10, cdh 20 and period 5, board row 10 is source row 5 and gives 256,
    // one whole wave.
    const auto angle = static_cast<uint8_t>((phase + (csh * j * 256 / cdh) / period) % 256);
    // The amplitude is in sheet pixels and grows with the zoom; the shift is cut toward zero only
    // after scaling.
    const int64_t shift = trunc(zoom * (amplitude * LumenSin(angle)));
    for (int64_t i = 0; i < scaledW; ++i) {
      const int64_t bx = left + shift + i;
      const int64_t col = src.Left + std::min(sw - 1, sw * i / (right - left));
      if (board.Contains(bx, dy + j) && InSheet(sheet, col, srcRow))
        Put(board, bx, dy + j, sheet, SheetAt(sheet, col, srcRow));
    }
  }
}

// ---- Random cases

struct Scene {
  TLumenBoard board;
  TLumenSheet sheet;
  RefBoard reference{};
};

// Gives the board and the reference the same random pixels, so any later difference comes from the
// drawing.
void MakeScene(Random& random, Scene& scene) {
  const int32_t bw = random.Range(1, 40), bh = random.Range(1, 40);
  scene.board.SetSize(bw, bh);
  scene.reference = RefBoard{bw, bh, {}};
  for (int32_t y = 0; y < bh; ++y) {
    for (int32_t x = 0; x < bw; ++x) {
      const auto colour = static_cast<uint16_t>(random.Range(0, 65535));
      scene.board.GetScanLine(y)[x] = colour;
      scene.reference.pixels.push_back(colour);
    }
  }
  scene.sheet.SetSize(random.Range(1, 30), random.Range(1, 30));
  for (int32_t y = 0; y < scene.sheet.Height(); ++y) {
    for (int32_t x = 0; x < scene.sheet.Width(); ++x) {
      // One pixel in five gets index 0, so transparency matters in nearly every picture.
      scene.sheet.GetScanLine(y)[x] = static_cast<uint8_t>(random.Chance(20) ? 0 : random.Range(1, 255));
    }
  }
  for (auto& colour : scene.sheet.Palette16) colour = static_cast<uint16_t>(random.Range(0, 65535));
  scene.sheet.Transparent = random.Chance(50);
  // Favours full opacity and includes values beyond both ends, 300 and -3, which must act like 255
  // and 0. The index range below has to match the number of entries.
  const int32_t opacities[] = {255, 255, 255, 255, 300, 128, 1, 254, 0, -3, random.Range(1, 254), random.Range(1, 254)};
  scene.sheet.Opacity = opacities[random.Range(0, 11)];
}

// A position along an axis of the given length, often past either end.
int32_t Coordinate(Random& random, int32_t length) { return random.Range(-length / 2 - 2, length + 1); }

// A rectangle about an area of the given size, often partly or wholly off it, sometimes empty.
TRect RandomRect(Random& random, int32_t width, int32_t height) {
  // Sizes start at -1, so reversed and empty rectangles occur as well.
  return Bounds(Coordinate(random, width), Coordinate(random, height), random.Range(-1, width + 4),
                random.Range(-1, height + 4));
}

// Where a destination of the given length starts when it reaches past one end of an axis of the
// given length: either by less than one zoom step, or so far that less than one zoom step (or just
// one) stays on the axis.
int32_t PastAnEnd(Random& random, int32_t axis, int32_t length, int32_t step) {
  // The number of destination pixels left on the axis. With axis 6, length 8 and step 4, an inside
  // of 1 gives a start of -7 at the low end or 5 at the high end.
  const int32_t inside = random.Chance(50) ? random.Range(1, step) : length - random.Range(1, std::max(1, step - 1));
  return random.Chance(50) ? inside - length : axis - inside;
}

// A source part of up to 4 x 4 pixels on the sheet.
TRect SmallPartOfTheSheet(Random& random, const TLumenSheet& sheet) {
  const int32_t w = random.Range(1, std::min(4, sheet.Width())), h = random.Range(1, std::min(4, sheet.Height()));
  return Bounds(random.Range(0, sheet.Width() - w), random.Range(0, sheet.Height() - h), w, h);
}

// The top-left corner of a width x height destination, magnifying by the given steps, that
// reaches past one or two edges of the board.
std::pair<int32_t, int32_t> PastAnEdge(Random& random, const TLumenBoard& board, int32_t width, int32_t height,
                                       int32_t stepX, int32_t stepY) {
  const int edges = random.Range(0, 2);  // 0: left or right, 1: top or bottom, 2: both
  // The axis that need not cross an edge starts anywhere from half its length before the board to
  // the last board pixel.
  const int32_t x =
      edges != 1 ? PastAnEnd(random, board.Width(), width, stepX) : random.Range(-width / 2, board.Width() - 1);
  const int32_t y =
      edges != 0 ? PastAnEnd(random, board.Height(), height, stepY) : random.Range(-height / 2, board.Height() - 1);
  return {x, y};
}

double RandomZoom(Random& random) {
  // Includes 1.0, which RefZoom treats as a plain draw, and 0, -1 and 1e-7, for which RefRotate
  // draws nothing.
  const double special[] = {1.0, 2.0, 0.5, 0.0, -1.0, 1e-7, 3.25};
  return random.Chance(30) ? special[random.Range(0, 6)] : random.Real(0.1, 4.0);
}

using RunBoth = void (*)(Random&, Scene&, std::ostringstream&);

void CheckAgainstReference(const char* name, RunBoth run) {
  Random random(20240611);
  int drawn = 0;
  constexpr int kRounds = 4000;
  for (int round = 0; round < kRounds; ++round) {
    Scene scene;
    MakeScene(random, scene);
    const std::vector<uint16_t> before = scene.reference.pixels;
    std::ostringstream description;
    run(random, scene, description);
    std::vector<uint16_t> actual;
    for (int32_t y = 0; y < scene.board.Height(); ++y) {
      actual.insert(actual.end(), scene.board.GetScanLine(y), scene.board.GetScanLine(y) + scene.board.Width());
    }
    ASSERT_EQ(actual, scene.reference.pixels)
        << name << " round " << round << ": " << description.str() << " board " << scene.board.Width() << "x"
        << scene.board.Height() << " sheet " << scene.sheet.Width() << "x" << scene.sheet.Height() << " opacity "
        << scene.sheet.Opacity << (scene.sheet.Transparent ? " transparent" : "");
    // Counts the rounds that changed the board. More than 200 are required, since two untouched
    // boards would agree as well.
    if (actual != before) ++drawn;
  }
  // Enough of the cases draw something for the comparison to mean anything.
  EXPECT_GT(drawn, kRounds / 20) << name;
}

std::ostream& operator<<(std::ostream& out, const TRect& r) {
  return out << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

TEST(BoardAgainstReference, Draw) {
  CheckAgainstReference("Draw", [](Random& random, Scene& scene, std::ostringstream& text) {
    const int32_t x = Coordinate(random, scene.board.Width()), y = Coordinate(random, scene.board.Height());
    const TRect src = RandomRect(random, scene.sheet.Width(), scene.sheet.Height());
    text << "at " << x << "," << y << " from " << src;
    scene.board.Draw(x, y, scene.sheet, src);
    RefDraw(scene.reference, x, y, scene.sheet, src);
  });
}

TEST(BoardAgainstReference, StretchDraw) {
  CheckAgainstReference("StretchDraw", [](Random& random, Scene& scene, std::ostringstream& text) {
    TRect dst = RandomRect(random, scene.board.Width(), scene.board.Height());
    // One case in ten copies the size of the destination, to reach the path for equal sizes that
    // random sizes would seldom hit.
    TRect src = random.Chance(10) ? Bounds(random.Range(-5, 5), random.Range(-5, 5), Width(dst), Height(dst))
                                  : RandomRect(random, scene.sheet.Width(), scene.sheet.Height());
    if (random.Chance(30)) {
      src = SmallPartOfTheSheet(random, scene.sheet);
      const int32_t stepX = random.Range(2, 6), stepY = random.Range(2, 6);
      // The size is the step times the source plus a remainder, so the scale is often not a whole
      // number: a width of 2 with step 4 gives 8 to 11.
      const int32_t dw = Width(src) * stepX + random.Range(0, stepX - 1);
      const int32_t dh = Height(src) * stepY + random.Range(0, stepY - 1);
      const auto [left, top] = PastAnEdge(random, scene.board, dw, dh, stepX, stepY);
      dst = Bounds(left, top, dw, dh);
    }
    text << "into " << dst << " from " << src;
    scene.board.StretchDraw(dst, scene.sheet, src);
    RefStretch(scene.reference, dst, scene.sheet, src);
  });
}

TEST(BoardAgainstReference, ZoomDraw) {
  CheckAgainstReference("ZoomDraw", [](Random& random, Scene& scene, std::ostringstream& text) {
    int32_t x = Coordinate(random, scene.board.Width()), y = Coordinate(random, scene.board.Height());
    TRect src = RandomRect(random, scene.sheet.Width(), scene.sheet.Height());
    int32_t ox = random.Range(-2, scene.sheet.Width()), oy = random.Range(-2, scene.sheet.Height());
    double zoom = RandomZoom(random);
    if (random.Chance(30)) {
      src = SmallPartOfTheSheet(random, scene.sheet);
      zoom = random.Real(2.0, 6.0);
      // Rounded up, so the destination, twice the offset times zoom, is no smaller than the zoomed
      // source: a width of 3 gives offset 2.
      ox = (Width(src) + 1) / 2;
      oy = (Height(src) + 1) / 2;
      const auto size = [&](int32_t offset) { return static_cast<int32_t>(std::nearbyint(2 * zoom * offset)); };
      const auto step = static_cast<int32_t>(std::ceil(zoom));
      const auto [left, top] = PastAnEdge(random, scene.board, size(ox), size(oy), step, step);
      // Goes from the wanted corner back to the centre that ZoomDraw takes, undoing x - zoom * ox
      // up to rounding.
      x = static_cast<int32_t>(std::nearbyint(left + zoom * ox));
      y = static_cast<int32_t>(std::nearbyint(top + zoom * oy));
    }
    text << "at " << x << "," << y << " from " << src << " offsets " << ox << "," << oy << " zoom " << zoom;
    scene.board.ZoomDraw(x, y, scene.sheet, src, ox, oy, zoom);
    RefZoom(scene.reference, x, y, scene.sheet, src, ox, oy, zoom);
  });
}

// A picture of two pixels, A then B, magnified four times past an edge of a 6 x 5 board, so far
// that less than one zoom step is left on it: what is left shows the source pixel it maps to.
TEST(BoardAgainstReference, MagnifiedPictureAtTheEdges) {
  // Pure red and pure green in 5-6-5, both different from the board colour, so an undrawn pixel
  // cannot pass for a drawn one.
  constexpr uint16_t kA = 0xF800, kB = 0x07E0, kBoard = 0x1234;
  struct Case {
    const char* name;
    bool across;  // A left of B, else A above B
    bool zoom;
    TRect dst;  // stretch: the destination; zoom: the centre at (Left, Top), offsets 1, 1
    int32_t x, y;
    uint16_t colour;  // at (x, y)
  };
  // Every destination is 8 long over 2 source pixels, four for each. Starting at -7, board pixel 0
  // is the last of the eight: 7 * 2 / 8 = 1, so B. Starting at 5, pixel 5 is the first, so A.
  const Case cases[] = {
      {"stretch, one column at the left", true, false, Rect(-7, 0, 1, 4), 0, 0, kB},
      {"zoom, one column at the left", true, true, Rect(-3, 2, 0, 0), 0, 0, kB},
      {"stretch, three columns at the left", true, false, Rect(-5, 0, 3, 4), 2, 0, kB},
      {"stretch, one row at the top", false, false, Rect(0, -7, 4, 1), 0, 0, kB},
      {"zoom, one row at the top", false, true, Rect(2, -3, 0, 0), 0, 0, kB},
      {"stretch, one column at the right", true, false, Rect(5, 0, 13, 4), 5, 0, kA},
      {"zoom, one row at the bottom", false, true, Rect(2, 8, 0, 0), 0, 4, kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLumenSheet sheet;
    sheet.SetSize(c.across ? 2 : 1, c.across ? 1 : 2);
    // Indexes 1 and 2 are used because index 0 may count as transparent.
    sheet.GetScanLine(0)[0] = 1;
    if (c.across) {
      sheet.GetScanLine(0)[1] = 2;
    } else {
      sheet.GetScanLine(1)[0] = 2;
    }
    sheet.Palette16[1] = kA;
    sheet.Palette16[2] = kB;
    TLumenBoard board;
    board.SetSize(6, 5);
    RefBoard reference{6, 5, std::vector<uint16_t>(30, kBoard)};
    for (int32_t y = 0; y < 5; ++y) std::fill_n(board.GetScanLine(y), 6, kBoard);
    const TRect src = Bounds(0, 0, sheet.Width(), sheet.Height());
    if (c.zoom) {
      board.ZoomDraw(c.dst.Left, c.dst.Top, sheet, src, 1, 1, 4.0);
      RefZoom(reference, c.dst.Left, c.dst.Top, sheet, src, 1, 1, 4.0);
    } else {
      board.StretchDraw(c.dst, sheet, src);
      RefStretch(reference, c.dst, sheet, src);
    }
    // The colour is written out by hand, so this check would notice a mistake made by the board
    // and the reference alike.
    EXPECT_EQ(board.GetScanLine(c.y)[c.x], c.colour);
    std::vector<uint16_t> actual;
    for (int32_t y = 0; y < 5; ++y) actual.insert(actual.end(), board.GetScanLine(y), board.GetScanLine(y) + 6);
    EXPECT_EQ(actual, reference.pixels);
  }
}

TEST(BoardAgainstReference, RotateDraw) {
  CheckAgainstReference("RotateDraw", [](Random& random, Scene& scene, std::ostringstream& text) {
    const int32_t x = Coordinate(random, scene.board.Width()), y = Coordinate(random, scene.board.Height());
    const TRect src = RandomRect(random, scene.sheet.Width(), scene.sheet.Height());
    // The pivot may lie outside the sheet, so the picture can turn about a point it does not
    // contain.
    const int32_t px = Coordinate(random, scene.sheet.Width()), py = Coordinate(random, scene.sheet.Height());
    const auto angle = static_cast<uint8_t>(random.Range(0, 255));
    const double zoom = RandomZoom(random);
    // The angle is converted to int because a uint8_t would be printed as a character.
    text << "at " << x << "," << y << " from " << src << " pivot " << px << "," << py << " angle " << int{angle}
         << " zoom " << zoom;
    scene.board.RotateDraw(x, y, scene.sheet, src, px, py, angle, zoom);
    RefRotate(scene.reference, x, y, scene.sheet, src, px, py, angle, zoom);
  });
}

TEST(BoardAgainstReference, WaverDraw) {
  CheckAgainstReference("WaverDraw", [](Random& random, Scene& scene, std::ostringstream& text) {
    const int32_t x = Coordinate(random, scene.board.Width()), y = Coordinate(random, scene.board.Height());
    const TRect src = RandomRect(random, scene.sheet.Width(), scene.sheet.Height());
    const int32_t ox = random.Range(-2, scene.sheet.Width()), oy = random.Range(-2, scene.sheet.Height());
    // Periods of 0 and below must draw nothing, and a negative amplitude swings the rows the other
    // way.
    const int32_t amplitude = random.Range(-20, 20), period = random.Range(-2, 40);
    const auto phase = static_cast<uint8_t>(random.Range(0, 255));
    const double zoom = RandomZoom(random);
    text << "at " << x << "," << y << " from " << src << " offsets " << ox << "," << oy << " amplitude " << amplitude
         << " period " << period << " phase " << int{phase} << " zoom " << zoom;
    scene.board.WaverDraw(x, y, scene.sheet, src, ox, oy, amplitude, period, phase, zoom);
    RefWaver(scene.reference, x, y, scene.sheet, src, ox, oy, amplitude, period, phase, zoom);
  });
}

}  // namespace
}  // namespace kestrel
