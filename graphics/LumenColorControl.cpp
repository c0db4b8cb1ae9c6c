/*
 * Keeps tone, saturation and flash settings for a sheet and turns a 256-colour palette into RGB565
 * values. SetTone and SetFlash both go through SetColors, passing on the current values of the
 * half they leave alone, and a real change makes the owner rebuild its palette if the caller asks
 * for it. BuildPalette16 works in 5/6/5 channel units and applies saturation, tone, the two
 * flashes and brightness in that order.
 */
#include "graphics/LumenColorControl.h"

#include <algorithm>

#include "graphics/LumenSheet.h"

namespace kestrel {

TLumenColorControl::TLumenColorControl(TLumenSheet* owner) : Owner(owner) {}

void TLumenColorControl::Reset(bool update) { SetColors(100, 100, 100, 100, 0, 0, 0, 0, update); }

void TLumenColorControl::SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, bool update) {
  SetColors(red, green, blue, saturation, FlashRed, FlashGreen, FlashBlue, FlashLevel, update);
}

void TLumenColorControl::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, bool update) {
  SetColors(ToneRed, ToneGreen, ToneBlue, Saturation, red, green, blue, level, update);
}

void TLumenColorControl::SetColors(int32_t toneRed, int32_t toneGreen, int32_t toneBlue, int32_t saturation,
                                   int32_t flashRed, int32_t flashGreen, int32_t flashBlue, int32_t flashLevel,
                                   bool update) {
  // Values stored earlier with update off no longer count as a change, so repeating them with
  // update on rebuilds nothing.
  if (toneRed == ToneRed && toneGreen == ToneGreen && toneBlue == ToneBlue && saturation == Saturation &&
      flashRed == FlashRed && flashGreen == FlashGreen && flashBlue == FlashBlue && flashLevel == FlashLevel) {
    return;
  }
  ToneRed = toneRed;
  ToneGreen = toneGreen;
  ToneBlue = toneBlue;
  Saturation = saturation;
  FlashRed = flashRed;
  FlashGreen = flashGreen;
  FlashBlue = flashBlue;
  FlashLevel = flashLevel;
  if (update && Owner != nullptr) Owner->UpdatePalette();
}

namespace {

// Two percentages added up around 100, held to 0..200.
int32_t Combined(int32_t a, int32_t b) {
  // 150 and 130 give 180; the sum is taken in 64 bits so that extreme settings clamp instead of
  // overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b - 100, 0, 200));
}

struct Channels {
  int32_t c[3];  // red, green, blue in 5/6/5 units
};

constexpr int32_t kMax[3] = {31, 63, 31};

void Flash(Channels& ch, const TLumenColorControl& control) {
  const int32_t level = std::clamp(control.FlashLevel, 0, 32);
  if (level == 0) return;
  // Flash green is a 5-bit setting, doubled to the 6-bit channel scale, so it peaks at 62.
  const int32_t flash[3] = {std::clamp(control.FlashRed, 0, 31), 2 * std::clamp(control.FlashGreen, 0, 31),
                            std::clamp(control.FlashBlue, 0, 31)};
  for (int k = 0; k < 3; ++k) ch.c[k] = (level * flash[k] + (32 - level) * ch.c[k]) / 32;
}

}  // namespace

void BuildPalette16(const TPalette& palette, const TLumenColorControl& control1, const TLumenColorControl& control2,
                    int32_t brightness, std::array<uint16_t, 256>& palette16) {
  const int32_t tone[3] = {Combined(control1.ToneRed, control2.ToneRed),
                           Combined(control1.ToneGreen, control2.ToneGreen),
                           Combined(control1.ToneBlue, control2.ToneBlue)};
  const int32_t s = Combined(control1.Saturation, control2.Saturation);
  const int32_t v = std::clamp(brightness, 0, 200);

  for (size_t i = 0; i < 256; ++i) {
    Channels ch{{palette[i].Red >> 3, palette[i].Green >> 2, palette[i].Blue >> 3}};
    // Saturation about the gray E; green, being 6-bit, moves about 2E.
    const int32_t e = (3 * ch.c[0] + 3 * ch.c[1] + ch.c[2]) / 10;
    const int32_t gray[3] = {e, 2 * e, e};
    if (s < 100) {
      for (int k = 0; k < 3; ++k) ch.c[k] = (gray[k] * (100 - s) + ch.c[k] * s) / 100;
    } else if (s > 100) {
      for (int k = 0; k < 3; ++k) {
        // At 200 a channel ends up three times as far from gray: 20 against gray 15 becomes 30,
        // and at 150 it goes half of that way, to 25. The result can leave the channel's range,
        // hence the clamp.
        const int32_t over = ch.c[k] + 2 * (ch.c[k] - gray[k]);
        ch.c[k] = std::clamp(((200 - s) * ch.c[k] + (s - 100) * over) / 100, 0, kMax[k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (tone[k] > 100) {
        // Above 100 the gap to the maximum shrinks: red 11 at tone 150 gains 20 x 50 / 100 and
        // becomes 21.
        ch.c[k] += (kMax[k] - ch.c[k]) * (tone[k] - 100) / 100;
      } else if (tone[k] < 100) {
        ch.c[k] = ch.c[k] * tone[k] / 100;
      }
    }
    // Flashes come after tone, so tone does not tint them; the second is laid over the first.
    Flash(ch, control1);
    Flash(ch, control2);
    for (int k = 0; k < 3; ++k) {
      if (v < 100) {
        ch.c[k] = ch.c[k] * v / 100;
      } else if (v > 100) {
        ch.c[k] += (kMax[k] - ch.c[k]) * (v - 100) / 100;
      }
    }
    palette16[i] = static_cast<uint16_t>(ch.c[0] * 2048 + ch.c[1] * 32 + ch.c[2]);
  }
}

}  // namespace kestrel
