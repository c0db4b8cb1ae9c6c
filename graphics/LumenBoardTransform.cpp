// Rotated and wavered drawing of sheets onto a board.
#include <algorithm>
#include <cmath>

#include "graphics/LumenBoard.h"
#include "graphics/LumenClip.h"
#include "graphics/LumenDrawing.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

using namespace drawing;

namespace {

// Below this a source pixel would shrink under 1/65536 of a board pixel and the 16.16 steps would
// no longer fit.
constexpr double kMinRotateZoom = 1.0 / 65536;
// Source positions are held to 2^62 so that a difference such as lo - u still fits in 64 bits.
constexpr double kFixedBound = 4611686018427387904.0;  // 2^62
constexpr double kStepBound = 1099511627776.0;         // 2^40

struct StepRange {
  int64_t first;
  int64_t end;
};

// The steps k in [0, n) for which lo <= u + k x d <= hi.
StepRange StepsWithin(int64_t u, int64_t d, int64_t lo, int64_t hi, int64_t n) {
  StepRange r{0, n};
  if (d == 0) {
    if (u < lo || u > hi) r.end = 0;
  } else if (d > 0) {
    // A rising position enters at lo and leaves past hi: with u -5, d 3, lo 0, hi 10 and n 10,
    // first is 5 / 3 rounded up, 2, and end is 15 / 3 + 1, 6, so steps 2 to 5 give 1, 4, 7 and 10.
    r.first = std::max(r.first, CeilDiv(lo - u, d));
    r.end = std::min(r.end, FloorDiv(hi - u, d) + 1);
  } else {
    // A falling position enters at hi and leaves past lo, so the bounds trade places.
    r.first = std::max(r.first, CeilDiv(hi - u, d));
    r.end = std::min(r.end, FloorDiv(lo - u, d) + 1);
  }
  return r;
}

int64_t CeilMulDiv(int64_t a, int64_t b, int64_t c) {
  const __int128 p = static_cast<__int128>(a) * b;
  return static_cast<int64_t>((p + c - 1) / c);
}

}  // namespace

// Works backwards from the board: the four turned corners give a box of board pixels, and each row
// of the box is stepped through the source, drawing only the run of steps that stays inside it. A
// magnified picture therefore has no holes.
void TLumenBoard::RotateDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t pivotX,
                             int32_t pivotY, uint8_t angle, double zoom) {
  // The negated comparison refuses a NaN zoom too.
  if (!(zoom >= kMinRotateZoom) || !std::isfinite(zoom) || sheet.Opacity <= 0) return;
  // Only source pixels that are also sheet pixels are drawn.
  const int64_t srcLeft = std::max<int64_t>(sourceRect.Left, 0);
  const int64_t srcRight = std::min<int64_t>(sourceRect.Right, sheet.Width());
  const int64_t srcTop = std::max<int64_t>(sourceRect.Top, 0);
  const int64_t srcBottom = std::min<int64_t>(sourceRect.Bottom, sheet.Height());
  if (srcLeft >= srcRight || srcTop >= srcBottom) return;

  const double c = LumenCos(angle);
  const double s = LumenSin(angle);
  const double w = static_cast<double>(RectWidth(sourceRect));
  const double h = static_cast<double>(RectHeight(sourceRect));
  auto trunc = [](double v) { return TruncClamped(v, kCoordinateBound); };
  // The pivot is counted from the source rectangle's corner, not the sheet's. p0 is where the left
  // top corner lands, p1 the right top, p3 the left bottom and p2 the right bottom, all of the
  // rectangle as given.
  const int64_t p0x = trunc(x - zoom * (pivotX * c - pivotY * s));
  const int64_t p0y = trunc(y - zoom * (pivotX * s + pivotY * c));
  const int64_t p1x = trunc(p0x + zoom * (w * c));
  const int64_t p1y = trunc(p0y + zoom * (w * s));
  const int64_t p3x = trunc(p0x + zoom * (-h * s));
  const int64_t p3y = trunc(p0y + zoom * (h * c));
  const int64_t p2x = trunc(p3x + zoom * (w * c));
  const int64_t p2y = trunc(p3y + zoom * (w * s));
  const int64_t x0 = std::max<int64_t>(0, std::min({p0x, p1x, p2x, p3x}));
  const int64_t x1 = std::min<int64_t>(width_, std::max({p0x, p1x, p2x, p3x}));
  const int64_t y0 = std::max<int64_t>(0, std::min({p0y, p1y, p2y, p3y}));
  const int64_t y1 = std::min<int64_t>(height_, std::max({p0y, p1y, p2y, p3y}));
  if (x0 >= x1 || y0 >= y1) return;

  // 16.16 source positions; a column is drawn while both lie within the source.
  const int64_t du = TruncClamped(c * 65536 / zoom, kStepBound);
  // One board pixel to the right moves the source position by (c, -s) / zoom: at c 1 and zoom 2,
  // du is 32768, half a source pixel.
  const int64_t dv = TruncClamped(-s * 65536 / zoom, kStepBound);
  // The upper ends are the last fixed-point values still inside: a srcRight of 8 gives 524287,
  // which shifts back to column 7.
  const int64_t uLo = srcLeft << 16, uHi = (srcRight << 16) - 1;
  const int64_t vLo = srcTop << 16, vHi = (srcBottom << 16) - 1;
  const int64_t n = x1 - x0;
  const uint8_t* pixels = sheet.Pixels();
  const int64_t pitch = sheet.Width();
  SyncBrightness(sheet);
  WithWriter(sheet, [&](auto write) {
    for (int64_t row = y0; row < y1; ++row) {
      const double ox = static_cast<double>(x0 - x);
      const double oy = static_cast<double>(row - y);
      // Each row starts from a freshly computed position, the inverse turn of its first board
      // pixel, so the truncation of du and dv adds up along one row at most.
      int64_t u = TruncClamped(((ox * c + oy * s) / zoom + pivotX + sourceRect.Left) * 65536, kFixedBound);
      int64_t v = TruncClamped(((-ox * s + oy * c) / zoom + pivotY + sourceRect.Top) * 65536, kFixedBound);
      const StepRange ru = StepsWithin(u, du, uLo, uHi, n);
      const StepRange rv = StepsWithin(v, dv, vLo, vHi, n);
      const int64_t first = std::max(ru.first, rv.first);
      const int64_t end = std::min(ru.end, rv.end);
      if (first >= end) continue;
      u += first * du;
      v += first * dv;
      uint16_t* out = GetScanLine(static_cast<int32_t>(row)) + x0;
      for (int64_t k = first; k < end; ++k) {
        write(out[k], pixels[(v >> 16) * pitch + (u >> 16)]);
        u += du;
        v += dv;
      }
    }
  });
}

// Goes through the box row by row: each row picks its source row by scaling, slides sideways by
// its point on the wave and is cut to the board on its own.
void TLumenBoard::WaverDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t offsetX,
                            int32_t offsetY, int32_t amplitude, int32_t period, uint8_t phase, double zoom) {
  // period is a divisor below, so zero has to be refused here.
  if (period <= 0 || sheet.Opacity <= 0 || !(zoom > 0) || !std::isfinite(zoom)) return;
  const int64_t sw = RectWidth(sourceRect);
  const int64_t sh = RectHeight(sourceRect);
  if (sw <= 0 || sh <= 0) return;
  // The half sizes are truncated, so the box can differ from the scaled picture: offsetX 5 at zoom
  // 1.5 gives 7 and a box 14 wide, while a source 10 wide scales to 15.
  const int64_t halfW = TruncClamped(offsetX * zoom, kCoordinateBound);
  const int64_t halfH = TruncClamped(offsetY * zoom, kCoordinateBound);
  const int64_t left = x - halfW, right = x + halfW;
  const int64_t top = y - halfH, bottom = y + halfH;
  const int64_t scaledW = TruncClamped(zoom * static_cast<double>(sw), kCoordinateBound);
  const int64_t scaledH = TruncClamped(zoom * static_cast<double>(sh), kCoordinateBound);
  if (right <= left || bottom <= top || scaledW <= 0 || scaledH <= 0) return;
  const int64_t boxW = right - left;
  const int64_t boxH = bottom - top;

  // Rows are clipped proportionally up front, columns row by row.
  int64_t sy = sourceRect.Top, csh = sh, dy = top, cdh = boxH;
  ClipProportional(sy, csh, sheet.Height(), dy, cdh);
  ClipProportional(dy, cdh, height_, sy, csh);
  if (csh <= 0 || cdh <= 0) return;
  // Rounding in the proportional clips can lead to rows just off the sheet; these limits hold them
  // back.
  const int64_t rowLo = std::max<int64_t>(sy, 0);
  const int64_t rowHi = std::min<int64_t>(sy + csh, sheet.Height()) - 1;
  if (rowLo > rowHi) return;
  const int64_t j0 = std::max<int64_t>(0, -dy);
  const int64_t j1 = std::min({cdh, scaledH, height_ - dy});

  // Column i shows source column Left + min(sw - 1, sw x i div boxW); the i whose column lies in
  // the sheet form one run [iLo, iHi).
  const int64_t offLo = std::max<int64_t>(0, -static_cast<int64_t>(sourceRect.Left));
  const int64_t offHi = std::min<int64_t>(sw, sheet.Width() - static_cast<int64_t>(sourceRect.Left));
  if (offLo >= offHi) return;
  // The first i whose column is on the sheet: with Left -3, sw 12 and boxW 24, offLo is 3 and iLo
  // is (72 + 11) / 12 = 6, and 12 x 6 / 24 is 3 again.
  const int64_t iLo = CeilMulDiv(offLo, boxW, sw);
  const int64_t iHi = offHi >= sw ? scaledW : std::min(scaledW, CeilMulDiv(offHi, boxW, sw));
  if (iLo >= iHi || j0 >= j1) return;

  SyncBrightness(sheet);
  WithWriter(sheet, [&](auto write) {
    for (int64_t j = j0; j < j1; ++j) {
      const int64_t sourceRow = std::clamp(
          sy + std::min<int64_t>(csh - 1, static_cast<int64_t>(static_cast<__int128>(sh) * j / boxH)), rowLo, rowHi);
      // One turn of 256 for every period source rows: with csh equal to cdh and a period of 32,
      // row 8 adds 2048 / 32 = 64 to phase, a quarter turn.
      const auto waveAngle = static_cast<uint8_t>(
          (phase + static_cast<int64_t>(static_cast<__int128>(csh) * j * 256 / cdh) / period) % 256);
      const int64_t shift = TruncClamped(zoom * (amplitude * LumenSin(waveAngle)), kCoordinateBound);
      const int64_t base = left + shift;  // board column of i = 0
      // Keeps base + i between 0 and width_ - 1 after the shift.
      const int64_t first = std::max(iLo, -base);
      const int64_t end = std::min(iHi, width_ - base);
      if (first >= end) continue;
      const uint8_t* in = sheet.GetScanLine(static_cast<int32_t>(sourceRow));
      uint16_t* out = GetScanLine(static_cast<int32_t>(dy + j));
      ScaleStepper column(sourceRect.Left, sw, boxW, first);
      // A run longer than the box would step past the source: with Left 0, sw 10, a box 14 wide
      // and a scaled width of 15, i = 14 gives column 10, which is held to 9.
      const int64_t lastColumn = static_cast<int64_t>(sourceRect.Left) + sw - 1;
      for (int64_t i = first; i < end; ++i, column.Next())
        write(out[base + i], in[std::min(column.Value(), lastColumn)]);
    }
  });
}

}  // namespace kestrel
