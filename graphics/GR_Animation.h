#pragma once
// The player of one battle animation: per frame the frame's cells (zoomed, tinted, partly
// transparent pieces of the "Battle" or "Battle2" picture) and, from the timings, a target flash, a
// screen flash, a shake and the timing sounds.
#include <cstdint>
#include <string>
#include <vector>

#include "database/LD_Animation.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

struct TAnimationFlash {
  int32_t Red = 0;
  int32_t Green = 0;
  int32_t Blue = 0;
  int32_t Level = 0;  // 0 no flash
  friend bool operator==(const TAnimationFlash&, const TAnimationFlash&) = default;
};

class TLcfAnimationGraphic {
 public:
  TLcfAnimationGraphic();
  TLcfAnimationGraphic(const TLcfAnimationGraphic&) = delete;
  TLcfAnimationGraphic& operator=(const TLcfAnimationGraphic&) = delete;

  // Takes the animation (not owned), loads its picture and builds its timings.
  void SetAnimation(const TLcfAnimationItem* item, bool mirrored, bool noEffects);
  // Nothing when the picture and its cell size are loaded already. Else the picture of folder
  // "Battle2" for large cells, else "Battle", into both sheets (5 x 5 cells at (0, 0)), the mirror
  // sheet with every cell mirrored in its place. A failed load raises with both sheets cleared and
  // no picture name.
  void LoadGraphic(const std::string& name);
  // Forgets the picture, clears both sheets, not mirrored.
  void Clear();
  // Frame count + 10 entries of flashes and shake from the timings (none with noEffects).
  void BuildTimings(bool noEffects);

  // The visible cells of a frame (0-based) centred on (x, y) with the frame's screen flash; frames
  // outside the animation draw nothing.
  void DrawCells(TLumenBoard& board, int32_t x, int32_t y, int32_t frame);
  // One cell (by its index in the frame); patterns outside 0-24 draw nothing.
  void DrawCell(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, int32_t cell, bool applyFlash);
  // The same with a further flash colour (0-31 each, level 0-32) on the cells.
  void DrawCellsTinted(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, const TAnimationFlash& tint);
  void DrawCellTinted(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, int32_t cell, bool applyFlash,
                      const TAnimationFlash& tint);

  // Plays the sounds of the timings of frame + 1 (not "(OFF)") through the flat sound interface.
  void PlayTimingSounds(int32_t frame);

  // No flash and 0 outside the arrays.
  TAnimationFlash GetTargetFlash(int32_t frame) const;
  TAnimationFlash GetScreenFlash(int32_t frame) const;
  int32_t GetShake(int32_t frame) const;
  // 0 without timings, else the last timing's frame, at most 20.
  int32_t GetTimingLength() const;

  // 128 for large cells, else 96.
  int32_t CellSize() const;

  const TLcfAnimationItem* Animation = nullptr;
  std::string GraphicName;
  TLumenSheet Sheet;
  TLumenSheet MirrorSheet;
  std::vector<TAnimationFlash> TargetFlash;
  std::vector<TAnimationFlash> ScreenFlash;
  std::vector<int16_t> Shake;
  bool Mirrored = false;

 private:
  const TLcfAnimationCellItem* CellOf(int32_t frame, int32_t cell) const;
  void Draw(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, const TLcfAnimationCellItem& cell, bool applyFlash,
            const TAnimationFlash& tint);
};

}  // namespace kestrel
