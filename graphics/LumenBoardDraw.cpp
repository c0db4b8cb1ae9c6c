// Copying and scaling sheets onto a board.
#include <algorithm>

#include "graphics/LumenBoard.h"
#include "graphics/LumenClip.h"
#include "graphics/LumenDrawing.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

using namespace drawing;

void TLumenBoard::Draw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect) {
  if (sheet.Opacity <= 0) return;
  TClippedCopy c;
  if (!ClipCopy(sourceRect, x, y, sheet.Width(), sheet.Height(), width_, height_, c)) return;
  SyncBrightness(sheet);
  const int64_t w = c.Width;
  WithWriter(sheet, [&](auto write) {
    for (int64_t i = 0; i < c.Height; ++i) {
      const uint8_t* in = sheet.GetScanLine(static_cast<int32_t>(c.SourceY + i)) + c.SourceX;
      write.Span(GetScanLine(static_cast<int32_t>(c.DestY + i)) + c.DestX, in, w);
    }
  });
}

void TLumenBoard::StretchDraw(const TRect& destRect, TLumenSheet& sheet, const TRect& sourceRect) {
  const int64_t dw = RectWidth(destRect);
  const int64_t dh = RectHeight(destRect);
  const int64_t sw = RectWidth(sourceRect);
  const int64_t sh = RectHeight(sourceRect);
  if (dw == sw && dh == sh) {
    Draw(destRect.Left, destRect.Top, sheet, sourceRect);
    return;
  }
  if (sheet.Opacity <= 0 || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

  int64_t sx = sourceRect.Left, sy = sourceRect.Top, csw = sw, csh = sh;
  int64_t dx = destRect.Left, dy = destRect.Top, cdw = dw, cdh = dh;
  ClipProportional(sx, csw, sheet.Width(), dx, cdw);
  ClipProportional(sy, csh, sheet.Height(), dy, cdh);
  ClipProportional(dx, cdw, width_, sx, csw);
  ClipProportional(dy, cdh, height_, sy, csh);
  // A source clipped to no whole column or row still draws: a magnified picture showing less than
  // one zoom step at the left or top edge maps those board pixels to real source pixels below.
  if (cdw <= 0 || cdh <= 0 || csw < 0 || csh < 0) return;

  // The maps follow the rectangles as given; rounding in the clips can take them a pixel past the
  // source's part on the sheet, so they are held to it.
  const int64_t colLo = std::max<int64_t>(sourceRect.Left, 0);
  const int64_t colHi = std::min<int64_t>(sourceRect.Right, sheet.Width()) - 1;
  const int64_t rowLo = std::max<int64_t>(sourceRect.Top, 0);
  const int64_t rowHi = std::min<int64_t>(sourceRect.Bottom, sheet.Height()) - 1;
  const int64_t x0 = std::max<int64_t>(dx, 0);
  const int64_t x1 = std::min<int64_t>(dx + cdw, width_);
  const int64_t y0 = std::max<int64_t>(dy, 0);
  const int64_t y1 = std::min<int64_t>(dy + cdh, height_);
  if (colLo > colHi || rowLo > rowHi || x0 >= x1 || y0 >= y1) return;

  // Board column x shows source column Left + (x - destination Left) x source width div
  // destination width, of the rectangles as given.
  columnMap_.resize(static_cast<size_t>(x1 - x0));
  ScaleStepper column(sourceRect.Left, sw, dw, std::max<int64_t>(x0 - destRect.Left, 0));
  for (auto& entry : columnMap_) {
    entry = static_cast<int32_t>(std::clamp(column.Value(), colLo, colHi));
    column.Next();
  }
  SyncBrightness(sheet);
  const int32_t* map = columnMap_.data();
  const int64_t n = x1 - x0;
  WithWriter(sheet, [&](auto write) {
    ScaleStepper row(sourceRect.Top, sh, dh, std::max<int64_t>(y0 - destRect.Top, 0));
    for (int64_t y = y0; y < y1; ++y, row.Next()) {
      const uint8_t* in = sheet.GetScanLine(static_cast<int32_t>(std::clamp(row.Value(), rowLo, rowHi)));
      uint16_t* out = GetScanLine(static_cast<int32_t>(y)) + x0;
      for (int64_t k = 0; k < n; ++k) write(out[k], in[map[k]]);
    }
  });
}

void TLumenBoard::ZoomDraw(int32_t x, int32_t y, TLumenSheet& sheet, const TRect& sourceRect, int32_t offsetX,
                           int32_t offsetY, double zoom) {
  auto at = [](double v) { return static_cast<int32_t>(RoundClamped(v, kCoordinateBound)); };
  if (zoom == 1.0) {
    Draw(at(static_cast<double>(x) - offsetX), at(static_cast<double>(y) - offsetY), sheet, sourceRect);
    return;
  }
  const TRect dest =
      Rect(at(x - zoom * offsetX), at(y - zoom * offsetY), at(x + zoom * offsetX), at(y + zoom * offsetY));
  StretchDraw(dest, sheet, sourceRect);
}

}  // namespace kestrel
