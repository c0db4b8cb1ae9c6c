/*
 * Turns a palette colour's hue: RgbToHsv splits the colour, RotateEntryHue adds the angle and
 * wraps it, HsvToRgb writes the channels back. Saturation and value are whole numbers, so a round
 * trip may shift a channel slightly. Greys have saturation 0 and come back unchanged.
 */
#include "graphics/LumenHue.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

uint8_t RoundToByte(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

}  // namespace

THsv RgbToHsv(uint8_t r, uint8_t g, uint8_t b) {
  THsv hsv;
  hsv.Value = std::max({r, g, b});
  const int32_t delta = hsv.Value - std::min({r, g, b});
  // Value is at most 255, so a delta of 1 or more gives at least 1: saturation 0 means delta 0,
  // and the return below also prevents dividing by zero.
  hsv.Saturation = hsv.Value == 0 ? 0 : delta * 255 / hsv.Value;
  if (hsv.Saturation == 0) return hsv;
  const double d = delta;
  if (r == hsv.Value) {
    hsv.Hue = (g - b) / d * 60;
  } else if (g == hsv.Value) {
    hsv.Hue = ((b - r) / d + 2) * 60;
  } else {
    hsv.Hue = ((r - g) / d + 4) * 60;
  }
  if (hsv.Hue < 0) hsv.Hue += 360;
  return hsv;
}

void HsvToRgb(const THsv& hsv, TPaletteEntry& entry) {
  const double v = hsv.Value;
  if (hsv.Saturation <= 0) {
    entry.Red = entry.Green = entry.Blue = RoundToByte(v);
    return;
  }
  const double c = v * hsv.Saturation / 255;
  const double m = v - c;
  const double sector = hsv.Hue / 60;
  const int32_t i = static_cast<int32_t>(std::trunc(sector));
  // With hue 90, saturation 255 and value 200, sector is 1.5, c 200 and x 100, giving (100, 200,
  // 0).
  const double x = std::nearbyint((sector - std::trunc(sector)) * c);
  double rgb[3];
  switch (i) {
    case 0:
      rgb[0] = v;
      rgb[1] = m + x;
      rgb[2] = m;
      break;
    case 1:
      rgb[0] = v - x;
      rgb[1] = v;
      rgb[2] = m;
      break;
    case 2:
      rgb[0] = m;
      rgb[1] = v;
      rgb[2] = m + x;
      break;
    case 3:
      rgb[0] = m;
      rgb[1] = v - x;
      rgb[2] = v;
      break;
    case 4:
      rgb[0] = m + x;
      rgb[1] = m;
      rgb[2] = v;
      break;
    case 5:
      rgb[0] = v;
      rgb[1] = m;
      rgb[2] = v - x;
      break;
    default:
      rgb[0] = rgb[1] = rgb[2] = v;
      break;
  }
  entry.Red = RoundToByte(rgb[0]);
  entry.Green = RoundToByte(rgb[1]);
  entry.Blue = RoundToByte(rgb[2]);
}

void RotateEntryHue(TPaletteEntry& entry, int32_t degrees) {
  THsv hsv = RgbToHsv(entry.Red, entry.Green, entry.Blue);
  // A negative turn is taken modulo a full turn too, so the hue stays a valid sector.
  const double turned = std::nearbyint(static_cast<double>(degrees) + hsv.Hue);
  // Rounding down handles negatives: -20 - 360 x -1 = 340.
  hsv.Hue = turned - 360 * std::floor(turned / 360);
  HsvToRgb(hsv, entry);
}

}  // namespace kestrel
