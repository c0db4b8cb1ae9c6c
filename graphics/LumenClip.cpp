/*
 * Cuts positions and lengths to a limit and carries each cut over to the matching side of a copy.
 * ClipCopy shifts the partner by the same amount, while ClipProportional scales it, as stretched
 * drawing needs. Values are changed in place through references, and lengths can end at zero or
 * below, which callers must test for.
 */
#include "graphics/LumenClip.h"

#include <algorithm>

namespace kestrel {

namespace {

constexpr int64_t kSaturation = int64_t{1} << 50;

int64_t Saturate(__int128 v) { return static_cast<int64_t>(std::clamp<__int128>(v, -kSaturation, kSaturation)); }

// a * b div c, truncating toward zero; c is not 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return Saturate(static_cast<__int128>(a) * b / c); }

}  // namespace

void ClipOneSided(int64_t& pos, int64_t& len, int64_t limit) {
  if (pos < 0) {
    len += pos;
    pos = 0;
  }
  if (pos + len > limit) len = limit - pos;
}

bool ClipCopy(const TRect& source, int64_t destX, int64_t destY, int64_t sourceWidth, int64_t sourceHeight,
              int64_t destWidth, int64_t destHeight, TClippedCopy& c) {
  c = TClippedCopy{source.Left, source.Top, destX, destY, RectWidth(source), RectHeight(source)};
  auto clip = [](int64_t& pos, int64_t& partner, int64_t& len, int64_t limit) {
    if (pos < 0) {
      len += pos;
      partner -= pos;
      pos = 0;
    }
    if (pos + len > limit) len = limit - pos;
  };
  // Source first: the later destination cuts only move the source start forward and shorten the
  // block, so it stays within the source.
  clip(c.SourceX, c.DestX, c.Width, sourceWidth);
  clip(c.SourceY, c.DestY, c.Height, sourceHeight);
  clip(c.DestX, c.SourceX, c.Width, destWidth);
  clip(c.DestY, c.SourceY, c.Height, destHeight);
  return c.Width > 0 && c.Height > 0;
}

void ClipProportional(int64_t& pos, int64_t& len, int64_t limit, int64_t& partnerPos, int64_t& partnerLen) {
  if (pos < 0) {
    const int64_t oldLen = len;
    len += pos;
    if (len > 0) {
      partnerLen = MulDiv(partnerLen, len, oldLen);
      // Uses the lengths already cut and the old pos, so pos is reset last: pos -4, len 10 with
      // partner 0, 20 becomes 0, 6 with partner 8, 12.
      partnerPos = Saturate(static_cast<__int128>(partnerPos) - MulDiv(pos, partnerLen, len));
      pos = 0;
    }
  }
  // A length that is not positive is left alone: the caller draws nothing, and dividing by it
  // would fail.
  if (len > 0 && pos + len > limit) {
    const int64_t oldLen = len;
    len = limit - pos;
    partnerLen = MulDiv(partnerLen, len, oldLen);
    if (partnerLen == 0) partnerLen = 1;
  }
}

}  // namespace kestrel
