/*
 * Holds an 8-bit indexed picture as one block of bytes and works on it row by row. The file and
 * resource loaders clear the sheet, decode into a temporary bitmap and pass it to LoadFromBitmap,
 * which copies pixels and palette and rebuilds Palette16. Palette16 is derived from Palette, the
 * two colour controls and Brightness, so a change to one of these shows there only after
 * UpdatePalette. GetScanLine checks no bounds, which is why the rectangle methods clip or test
 * their rectangles before asking for a row.
 */
#include "graphics/LumenSheet.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "graphics/BmpImage.h"
#include "graphics/LumenClip.h"
#include "graphics/LumenGraphicFile.h"
#include "graphics/LumenHue.h"
#include "graphics/LumenXyz.h"
#include "platform/Stream.h"

namespace kestrel {

TLumenSheet::TLumenSheet() = default;

void TLumenSheet::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // The old block is given up before the new one is requested, so that two large pictures need not
  // be in memory together.
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = width;
  height_ = height;
  // Both sides are widened before multiplying: 50000 x 50000 is 2,500,000,000, too much for
  // int32_t.
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void TLumenSheet::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
  Palette = TPalette{};
  // Zeroed directly instead of rebuilt, so the colour controls and Brightness have no say in it
  // until the next UpdatePalette.
  Palette16 = {};
}

void TLumenSheet::FreeImage() {
  pixels_ = {};
  width_ = 0;
  height_ = 0;
}

void TLumenSheet::SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  if (index < 0 || index > 255) return;
  Palette[static_cast<size_t>(index)].Red = red;
  Palette[static_cast<size_t>(index)].Green = green;
  Palette[static_cast<size_t>(index)].Blue = blue;
}

void TLumenSheet::UpdatePalette() { BuildPalette16(Palette, ColorControl1, ColorControl2, Brightness, Palette16); }

void TLumenSheet::RotateHue(int32_t degrees) {
  if (degrees != 0) {
    // Entry 0 is left out because it is the index that counts as transparent. The turn is made in
    // Palette itself, so a second call starts from the colours the first one left.
    for (size_t i = 1; i < 256; ++i) RotateEntryHue(Palette[i], degrees);
  }
  UpdatePalette();
}

void TLumenSheet::LoadFromBitmap(const TBitmap& bitmap, TPoint offset) {
  if (bitmap.PixelFormat() != TPixelFormat::pf8bit) throw EInvalidGraphic("Inavlid image format");
  // Without AutoSize the sheet keeps its size and the copy below is cut to fit.
  if (AutoSize) SetSize(bitmap.Width(), bitmap.Height());
  // Sheet pixel (j, i) takes bitmap pixel (offset.X + j, offset.Y + i) where that lies in the bitmap.
  const int64_t ox = offset.X;
  const int64_t oy = offset.Y;
  // The ranges are in sheet coordinates, and 64 bits keep -oy and the differences from
  // overflowing. With offset.X = -10, a sheet 100 wide and a bitmap 50 wide, colFirst is 10 and
  // colEnd is min(100, 60) = 60, so sheet columns 10 to 59 take bitmap columns 0 to 49.
  const int64_t rowFirst = std::max<int64_t>(0, -oy);
  const int64_t rowEnd = std::min<int64_t>(height_, bitmap.Height() - oy);
  const int64_t colFirst = std::max<int64_t>(0, -ox);
  const int64_t colEnd = std::min<int64_t>(width_, bitmap.Width() - ox);
  // An empty column range must not reach memcpy, where a negative count would turn into a huge
  // size_t. An empty row range simply ends the loop at once.
  if (colEnd > colFirst) {
    for (int64_t i = rowFirst; i < rowEnd; ++i) {
      std::memcpy(GetScanLine(static_cast<int32_t>(i)) + colFirst,
                  bitmap.ScanLine(static_cast<int32_t>(oy + i)) + ox + colFirst,
                  static_cast<size_t>(colEnd - colFirst));
    }
  }
  // The palette is taken over even when no pixel of the bitmap fell inside the sheet.
  Palette = bitmap.Palette;
  UpdatePalette();
}

namespace {

// Runs a load; its failure is raised only when asked, and leaves the sheet cleared.
template <typename Load>
void LoadGuarded(TLumenSheet& sheet, bool raiseErrors, Load load) {
  // Clearing first means that a load which does nothing, as with an empty file name, still leaves
  // a blank sheet.
  sheet.Clear();
  try {
    load();
  } catch (const std::exception&) {
    // Wipes whatever the load had written before it failed. When raiseErrors is false, the blank
    // sheet is the caller's only sign of the failure.
    sheet.Clear();
    if (raiseErrors) throw;
  }
}

}  // namespace

void TLumenSheet::LoadFromFileAt(const std::filesystem::path& fileName, TPoint offset, bool raiseErrors) {
  LoadGuarded(*this, raiseErrors, [&] {
    if (fileName.empty()) return;
    TBitmap bitmap;
    // Decoding goes into the local bitmap, so the sheet receives pixels only once the whole file
    // has been read.
    LoadGraphicFile(bitmap, fileName);
    LoadFromBitmap(bitmap, offset);
  });
}

void TLumenSheet::LoadFromFile(const std::filesystem::path& fileName, bool raiseErrors) {
  LoadFromFileAt(fileName, TPoint{0, 0}, raiseErrors);
}

void TLumenSheet::LoadFromResource(std::span<const uint8_t> bmpResource, bool raiseErrors) {
  LoadGuarded(*this, raiseErrors, [&] {
    TSpanStream stream(bmpResource);
    TBitmap bitmap;
    ReadBmpImage(bitmap, stream);
    LoadFromBitmap(bitmap, TPoint{0, 0});
  });
}

void TLumenSheet::LoadFromXyzResource(std::span<const uint8_t> xyzResource, bool raiseErrors) {
  LoadGuarded(*this, raiseErrors, [&] {
    TSpanStream stream(xyzResource);
    TBitmap bitmap;
    ReadXyzImage(bitmap, stream);
    LoadFromBitmap(bitmap, TPoint{0, 0});
  });
}

void TLumenSheet::Mirror() {
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = GetScanLine(y);
    std::reverse(row, row + width_);
  }
}

namespace {

// Right and Bottom are exclusive, so Right == width is still inside. The test is enough only for
// rectangles with positive sides, which CompareRects makes sure of first.
bool Inside(const TRect& r, int32_t width, int32_t height) {
  return r.Left >= 0 && r.Top >= 0 && r.Right <= width && r.Bottom <= height;
}

}  // namespace

bool TLumenSheet::CompareRects(const TRect& a, const TRect& b) const {
  const int64_t w = RectWidth(a);
  const int64_t h = RectHeight(a);
  if (w != RectWidth(b) || h != RectHeight(b)) return false;
  // Tested before the bounds, so two empty rectangles of equal size match wherever they lie.
  if (h <= 0 || w <= 0) return true;
  if (!Inside(a, width_, height_) || !Inside(b, width_, height_)) return false;
  for (int64_t i = 0; i < h; ++i) {
    const uint8_t* ra = GetScanLine(static_cast<int32_t>(a.Top + i)) + a.Left;
    const uint8_t* rb = GetScanLine(static_cast<int32_t>(b.Top + i)) + b.Left;
    if (std::memcmp(ra, rb, static_cast<size_t>(w)) != 0) return false;
  }
  return true;
}

namespace {

// Calls f(row, count) for each row of the rectangle's part inside the sheet until f answers false.
template <typename F>
bool AllRows(const TLumenSheet& sheet, const TRect& rect, F f) {
  int64_t x = rect.Left, w = RectWidth(rect), y = rect.Top, h = RectHeight(rect);
  ClipOneSided(x, w, sheet.Width());
  ClipOneSided(y, h, sheet.Height());
  // With nothing left to look at the answer is true, so a rectangle wholly outside the sheet
  // counts as transparent and as opaque.
  if (w <= 0 || h <= 0) return true;
  for (int64_t i = 0; i < h; ++i) {
    if (!f(sheet.GetScanLine(static_cast<int32_t>(y + i)) + x, static_cast<size_t>(w))) return false;
  }
  return true;
}

}  // namespace

bool TLumenSheet::IsRectTransparent(const TRect& rect) const {
  return AllRows(*this, rect, [](const uint8_t* row, size_t n) {
    return std::all_of(row, row + n, [](uint8_t v) { return v == 0; });
  });
}

bool TLumenSheet::IsRectOpaque(const TRect& rect) const {
  // A single 0 byte settles the answer. A rectangle that mixes index 0 with others is neither
  // opaque nor transparent.
  return AllRows(*this, rect, [](const uint8_t* row, size_t n) { return std::memchr(row, 0, n) == nullptr; });
}

void TLumenSheet::FillRect(const TRect& rect, uint8_t index) {
  int64_t x = rect.Left, w = RectWidth(rect), y = rect.Top, h = RectHeight(rect);
  // Clipping moves the start and shortens the length together. An unclipped run past the right
  // edge would spill into the next row, since rows lie back to back.
  ClipOneSided(x, w, width_);
  ClipOneSided(y, h, height_);
  if (w <= 0 || h <= 0) return;
  for (int64_t i = 0; i < h; ++i)
    std::memset(GetScanLine(static_cast<int32_t>(y + i)) + x, index, static_cast<size_t>(w));
}

void TLumenSheet::Draw(int32_t x, int32_t y, const TRect& sourceRect, const TLumenSheet& source) {
  TClippedCopy c;
  // Clipping against both sheets leaves one block that is valid in each, so the row loops below
  // need no further checks.
  if (!ClipCopy(sourceRect, x, y, source.Width(), source.Height(), width_, height_, c)) return;
  const size_t w = static_cast<size_t>(c.Width);
  // Drawing a sheet onto itself goes through a copy of the source block.
  std::vector<uint8_t> copy;
  auto sourceRow = [&](int64_t i) { return source.GetScanLine(static_cast<int32_t>(c.SourceY + i)) + c.SourceX; };
  if (&source == this) {
    copy.resize(w * static_cast<size_t>(c.Height));
    // Without the copy, moving a block down by one row would overwrite row 1 with row 0 before row
    // 1 was read, and row 0 would repeat all the way down.
    for (int64_t i = 0; i < c.Height; ++i) std::memcpy(copy.data() + static_cast<size_t>(i) * w, sourceRow(i), w);
  }
  for (int64_t i = 0; i < c.Height; ++i) {
    // An empty copy means that the source is another sheet, whose rows can be read directly.
    const uint8_t* in = copy.empty() ? sourceRow(i) : copy.data() + static_cast<size_t>(i) * w;
    uint8_t* out = GetScanLine(static_cast<int32_t>(c.DestY + i)) + c.DestX;
    if (source.Transparent) {
      for (size_t j = 0; j < w; ++j) {
        if (in[j] != 0) out[j] = in[j];
      }
    } else {
      std::memcpy(out, in, w);
    }
  }
}

}  // namespace kestrel
