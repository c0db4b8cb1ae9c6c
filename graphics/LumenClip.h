#pragma once
// The rectangle clipping rules shared by sheets and boards. Positions and lengths are 64-bit so that
// no rectangle made of 32-bit coordinates can overflow them.
#include <cstdint>

#include "platform/Rect.h"

namespace kestrel {

// Cuts (pos, len) to [0, limit). The length may end up <= 0.
void ClipOneSided(int64_t& pos, int64_t& len, int64_t limit);

// A copy of a width x height block from (SourceX, SourceY) to (DestX, DestY).
struct TClippedCopy {
  int64_t SourceX = 0;
  int64_t SourceY = 0;
  int64_t DestX = 0;
  int64_t DestY = 0;
  int64_t Width = 0;
  int64_t Height = 0;
};

// Paired clip of a copy of the source rectangle to (destX, destY): the source against
// sourceWidth x sourceHeight, then the destination against destWidth x destHeight, each cut moving
// the other side along. False when nothing is left.
bool ClipCopy(const TRect& source, int64_t destX, int64_t destY, int64_t sourceWidth, int64_t sourceHeight,
              int64_t destWidth, int64_t destHeight, TClippedCopy& clipped);

// Proportional clip of (pos, len) against [0, limit), scaling the partner (partnerPos, partnerLen)
// along; a partner cut to 0 keeps 1. Results are saturated far beyond any real picture size.
void ClipProportional(int64_t& pos, int64_t& len, int64_t limit, int64_t& partnerPos, int64_t& partnerLen);

// Width and height of a rectangle without 32-bit overflow.
inline int64_t RectWidth(const TRect& r) { return static_cast<int64_t>(r.Right) - r.Left; }
inline int64_t RectHeight(const TRect& r) { return static_cast<int64_t>(r.Bottom) - r.Top; }

}  // namespace kestrel
