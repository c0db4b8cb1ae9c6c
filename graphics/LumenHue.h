#pragma once
// Hue rotation of palette entries through hue, saturation and value.
#include <cstdint>

#include "graphics/Bitmap.h"

namespace kestrel {

struct THsv {
  double Hue = 0;          // degrees, 0 <= Hue < 360
  int32_t Saturation = 0;  // 0..255
  int32_t Value = 0;       // 0..255
};

THsv RgbToHsv(uint8_t red, uint8_t green, uint8_t blue);
// Fills red, green and blue of the entry; its flags stay.
void HsvToRgb(const THsv& hsv, TPaletteEntry& entry);
// The entry with its hue turned by the given degrees (any sign; the result lies in 0..359).
void RotateEntryHue(TPaletteEntry& entry, int32_t degrees);

}  // namespace kestrel
