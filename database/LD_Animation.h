#pragma once
// Battle animations: frames of positioned cells, with timed sounds and flashes.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "database/LD_SystemSound.h"

namespace kestrel {

// One timed effect: a sound and a screen or target flash at a frame.
class TLcfAnimationTimingItem : public TCatalogItem {
public:
  explicit TLcfAnimationTimingItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Frame = 0;          // 1
  TLcfSound Sound;            // 2
  uint8_t FlashScope = 0;     // 3
  int32_t FlashRed = 0;       // 4
  int32_t FlashGreen = 0;     // 5
  int32_t FlashBlue = 0;      // 6
  int32_t FlashStrength = 0;  // 7
  int32_t Field8 = 0;
};

class TLcfAnimationTiming : public TCatalogOf<TLcfAnimationTimingItem> {};

// One cell drawn in a frame.
class TLcfAnimationCellItem : public TCatalogItem {
public:
  explicit TLcfAnimationCellItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  uint8_t Visible = 0;  // 1
  int32_t Pattern = 0;  // 2: cell of the animation sheet
  int32_t X = 0;        // 3
  int32_t Y = 0;        // 4
  int32_t Zoom = 0;     // 5: percent
  int32_t Field6 = 0;
  int32_t Field7 = 0;
  int32_t Field8 = 0;
  int32_t Field9 = 0;
  int32_t Field10 = 0;
};

class TLcfAnimationCell : public TCatalogOf<TLcfAnimationCellItem> {};

// One frame.
class TLcfAnimationPatternItem : public TCatalogItem {
public:
  explicit TLcfAnimationPatternItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  TLcfAnimationCell Cells;  // 1
};

class TLcfAnimationPattern : public TCatalogOf<TLcfAnimationPatternItem> {};

class TLcfAnimationItem : public TCatalogItem {
public:
  explicit TLcfAnimationItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  int32_t FrameCount() const { return Frames.Count(); }

  std::string Graphic;  // 2: animation sheet
  uint8_t Field3 = 0;
  TLcfAnimationTiming Timings;  // 6
  uint8_t Field9 = 0;
  uint8_t Field10 = 0;
  TLcfAnimationPattern Frames;  // 12
};

class TLcfAnimation : public TCatalogOf<TLcfAnimationItem> {
public:
  TLcfAnimationItem* GetByIndex(int32_t index) const;
  TLcfAnimationItem* GetByID(int32_t id) const;
};

}  // namespace kestrel
