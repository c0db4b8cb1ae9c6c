#pragma once
// The 8-bit indexed image of the drawing library with its palette effects. A board reads its pixels
// and its ready-made RGB565 palette.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/LumenAngle.h"
#include "graphics/LumenColorControl.h"
#include "graphics/LumenGraphicFile.h"
#include "platform/Rect.h"

namespace kestrel {

class TLumenSheet {
public:
  TLumenSheet();
  TLumenSheet(const TLumenSheet&) = delete;
  TLumenSheet& operator=(const TLumenSheet&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Width x Height palette indexes, rows back to back; null while the size is 0 x 0.
  uint8_t* Pixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
  const uint8_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  uint8_t* GetScanLine(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint8_t* GetScanLine(int32_t y) const {
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  TRect GetBounds() const { return Rect(0, 0, width_, height_); }

  // A new size gets zero-filled pixels; the same size keeps them. Negative sizes count as 0.
  void SetSize(int32_t width, int32_t height);
  // Zeroes the pixels, Palette and Palette16; the size stays.
  void Clear();
  // Frees the pixels; the size becomes 0 x 0.
  void FreeImage();
  // Writes one Palette entry (indexes outside 0..255 are ignored); Palette16 is not rebuilt.
  void SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
  // Rebuilds Palette16 from Palette, both controls and Brightness.
  void UpdatePalette();
  // Turns the hue of entries 1..255 and rebuilds Palette16 (also for 0 degrees).
  void RotateHue(int32_t degrees);

  // Copies the 8-bit bitmap from offset into the sheet, with its palette. Pixels that the offset
  // would take from outside the bitmap are left as they were. Other formats raise EInvalidGraphic
  // "Inavlid image format".
  void LoadFromBitmap(const TBitmap& bitmap, TPoint offset);
  // Clear, then load the file (when the name is not empty) from offset. Errors are raised only when
  // raiseErrors is set; the sheet stays cleared either way.
  void LoadFromFileAt(const std::filesystem::path& fileName, TPoint offset, bool raiseErrors);
  void LoadFromFile(const std::filesystem::path& fileName, bool raiseErrors);
  // The same for a BMP, respectively an XYZ picture, held in the program's own resources.
  void LoadFromResource(std::span<const uint8_t> bmpResource, bool raiseErrors);
  void LoadFromXyzResource(std::span<const uint8_t> xyzResource, bool raiseErrors);

  // Flips every row left to right.
  void Mirror();
  // Equal sizes and equal pixels. Rectangles must lie inside the sheet; one that does not compares
  // unequal.
  bool CompareRects(const TRect& a, const TRect& b) const;
  // Every pixel of the rectangle is index 0, respectively none is; only the part inside the sheet
  // is looked at.
  bool IsRectTransparent(const TRect& rect) const;
  bool IsRectOpaque(const TRect& rect) const;
  void FillRect(const TRect& rect, uint8_t index);
  // Copies a rectangle of source to (x, y) of this sheet, both clipped; when source is Transparent,
  // its index 0 is not copied. Palettes and effects are not involved.
  void Draw(int32_t x, int32_t y, const TRect& sourceRect, const TLumenSheet& source);

  TPalette Palette{};
  std::array<uint16_t, 256> Palette16{};
  // Index 0 is not drawn.
  bool Transparent = false;
  // 255 or more opaque, 1..254 blended, 0 or less not drawn.
  int32_t Opacity = 255;
  // Loading a bitmap first gives the sheet the bitmap's size.
  bool AutoSize = false;
  TLumenColorControl ColorControl1{this};
  TLumenColorControl ColorControl2{this};
  // The brightness of the board that draws the sheet (percent, 100 neutral); the board sets it.
  int32_t Brightness = 100;

private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace kestrel
