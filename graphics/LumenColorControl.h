#pragma once
// Tone, saturation and flash of a sheet's palette. A sheet holds two controls whose effects add up.
#include <array>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace kestrel {

class TLumenSheet;

class TLumenColorControl {
public:
  // Starts reset, without rebuilding the owner's palette.
  explicit TLumenColorControl(TLumenSheet* owner);
  TLumenColorControl(const TLumenColorControl&) = delete;
  TLumenColorControl& operator=(const TLumenColorControl&) = delete;

  void Reset(bool update);
  void SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, bool update);
  void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, bool update);
  // Stores the values; when any changed and update is set, rebuilds the owner's palette.
  void SetColors(int32_t toneRed, int32_t toneGreen, int32_t toneBlue, int32_t saturation, int32_t flashRed,
                 int32_t flashGreen, int32_t flashBlue, int32_t flashLevel, bool update);

  TLumenSheet* Owner;
  // Percent, 100 neutral.
  int32_t ToneRed = 100;
  int32_t ToneGreen = 100;
  int32_t ToneBlue = 100;
  int32_t Saturation = 100;
  // 5-bit intensities 0..31 (green too).
  int32_t FlashRed = 0;
  int32_t FlashGreen = 0;
  int32_t FlashBlue = 0;
  // 0 no flash .. 32 flash colour only.
  int32_t FlashLevel = 0;
};

// The RGB565 colours of a palette after both controls and a brightness (percent, 100 neutral).
// Flash colours, flash levels and the brightness are held to their ranges, so no channel can
// spill into the next.
void BuildPalette16(const TPalette& palette, const TLumenColorControl& control1, const TLumenColorControl& control2,
                    int32_t brightness, std::array<uint16_t, 256>& palette16);

}  // namespace kestrel
