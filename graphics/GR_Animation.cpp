/*
 * Turns an animation record into drawable frames. SetAnimation stores the record, loads its
 * picture into a normal and a mirrored sheet and spreads the timings over arrays with one entry
 * per frame. The drawing methods look up a frame's cells and pass them to Draw, which takes the
 * screen flash from those arrays. Cells share the two sheets, so Draw sets colours and opacity
 * anew each time. Frame numbers passed in count from 0, those in the timings from 1. The record is
 * read again on later calls and must stay alive until it is replaced.
 */
#include "graphics/GR_Animation.h"

#include <algorithm>
#include <limits>

#include "database/RuntimeData.h"
#include "graphics/MaterialSheet.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

constexpr int32_t kGridCells = 5;
constexpr int32_t kPatternCount = kGridCells * kGridCells;
constexpr int32_t kExtraFrames = 10;

template <typename T>
T EntryOr(const std::vector<T>& entries, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return T{};
  return entries[static_cast<size_t>(index)];
}

}  // namespace

TLcfAnimationGraphic::TLcfAnimationGraphic() {
  Sheet.Transparent = true;
  MirrorSheet.Transparent = true;
}

// Decides the picture's folder and side as well, 480 or 640 pixels; without an animation it is 96.
int32_t TLcfAnimationGraphic::CellSize() const { return Animation && Animation->Field3 != 0 ? 128 : 96; }

void TLcfAnimationGraphic::SetAnimation(const TLcfAnimationItem* item, bool mirrored, bool noEffects) {
  // Set first, because LoadGraphic and BuildTimings read the cell size and the timings through it.
  Animation = item;
  Mirrored = mirrored;
  LoadGraphic(item ? item->Graphic : std::string());
  BuildTimings(noEffects);
}

void TLcfAnimationGraphic::LoadGraphic(const std::string& name) {
  const int32_t side = kGridCells * CellSize();
  // The same name in the other folder is another picture.
  if (name == GraphicName && Sheet.Width() == side) return;
  // Forgotten until the load has succeeded, so that a failure cannot make the next call with this
  // name return early.
  GraphicName.clear();
  Sheet.SetSize(side, side);
  MirrorSheet.SetSize(side, side);
  MirrorSheet.Clear();
  LoadMaterialSheet(Sheet, CellSize() == 128 ? "Battle2" : "Battle", name);
  const int32_t cell = CellSize();
  for (int32_t i = 0; i < kGridCells; ++i) {
    // Mirroring the whole sheet also reverses the order of the columns, so they are laid out
    // reversed first: column 4 goes to place 0 and comes back to place 4 flipped.
    MirrorSheet.Draw(cell * i, 0, Bounds(cell * (kGridCells - 1 - i), 0, cell, side), Sheet);
  }
  MirrorSheet.Mirror();
  MirrorSheet.Palette = Sheet.Palette;
  MirrorSheet.UpdatePalette();
  GraphicName = name;
}

void TLcfAnimationGraphic::Clear() {
  GraphicName.clear();
  Sheet.Clear();
  MirrorSheet.Clear();
  Mirrored = false;
}

void TLcfAnimationGraphic::BuildTimings(bool noEffects) {
  // A flash lasts 6 frames, so one begun in the last frame still fits in the extra entries.
  const size_t length = static_cast<size_t>((Animation ? Animation->FrameCount() : 0) + kExtraFrames);
  TargetFlash.assign(length, TAnimationFlash{});
  ScreenFlash.assign(length, TAnimationFlash{});
  Shake.assign(length, 0);
  if (noEffects || !Animation) return;
  const TLcfAnimationTiming& timings = Animation->Timings;
  // Where timings overlap, the later one in the list wins; its shake replaces the earlier value
  // whatever the flash scope, even with 0.
  for (int32_t t = 0; t < timings.Count(); ++t) {
    const TLcfAnimationTimingItem& timing = *timings.Items(t);
    const int64_t first = int64_t{timing.Frame} - 1;
    const int32_t strength = std::clamp(timing.FlashStrength, 0, 31);
    const auto shake = static_cast<int16_t>(
        std::clamp<int32_t>(timing.Field8, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    for (int64_t j = std::max<int64_t>(first, 0); j <= first + 5 && j < static_cast<int64_t>(length); ++j) {
      // Fades over six frames, starting above the given strength: 12 gives 14, 12, 10, 8, 6, 4,
      // and 31 gives 31, 31, 25, 20, 15, 10 because of the cap.
      const int32_t level = std::min<int32_t>(31, static_cast<int32_t>(strength * (first + 1 - j + 6) / 6));
      const TAnimationFlash flash{timing.FlashRed, timing.FlashGreen, timing.FlashBlue, level};
      if (timing.FlashScope == 1) TargetFlash[static_cast<size_t>(j)] = flash;
      if (timing.FlashScope == 2) ScreenFlash[static_cast<size_t>(j)] = flash;
      Shake[static_cast<size_t>(j)] = shake;
    }
  }
}

const TLcfAnimationCellItem* TLcfAnimationGraphic::CellOf(int32_t frame, int32_t cell) const {
  if (!Animation || frame < 0 || frame >= Animation->FrameCount()) return nullptr;
  const TLcfAnimationCell& cells = Animation->Frames.Items(frame)->Cells;
  if (cell < 0 || cell >= cells.Count()) return nullptr;
  return cells.Items(cell);
}

void TLcfAnimationGraphic::Draw(TLumenBoard& board, int32_t x, int32_t y, int32_t frame,
                                const TLcfAnimationCellItem& cell, bool applyFlash, const TAnimationFlash& tint) {
  if (cell.Pattern < 0 || cell.Pattern >= kPatternCount) return;
  const int32_t size = CellSize();
  // Cell offsets are mirrored about x here, the pixels by the choice of sheet. The sums are 64-bit
  // so that far-off cells are dropped below instead of wrapping round.
  const int64_t px = Mirrored ? int64_t{x} - cell.X : int64_t{x} + cell.X;
  const int64_t py = int64_t{y} + cell.Y;
  if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return;
  TLumenSheet& source = Mirrored ? MirrorSheet : Sheet;
  const TAnimationFlash flash = applyFlash ? GetScreenFlash(frame) : TAnimationFlash{};
  source.ColorControl1.SetFlash(flash.Red, flash.Green, flash.Blue, flash.Level, false);
  source.ColorControl2.SetColors(cell.Field6, cell.Field7, cell.Field8, cell.Field9, tint.Red, tint.Green, tint.Blue,
                                 tint.Level, false);
  source.UpdatePalette();
  // Field10 works as a transparency in percent: 0 gives 255, 50 gives 127 and 100 gives 0.
  source.Opacity = static_cast<int32_t>((100 - int64_t{std::clamp(cell.Field10, -100, 200)}) * 255 / 100);
  // Pattern 7 is column 2, row 1, so with 96-pixel cells the piece starts at (192, 96).
  const TRect piece = Bounds(size * (cell.Pattern % kGridCells), size * (cell.Pattern / kGridCells), size, size);
  board.ZoomDraw(static_cast<int32_t>(px), static_cast<int32_t>(py), source, piece, size / 2, size / 2,
                 cell.Zoom / 100.0);
}

void TLcfAnimationGraphic::DrawCell(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, int32_t cell,
                                    bool applyFlash) {
  DrawCellTinted(board, x, y, frame, cell, applyFlash, TAnimationFlash{});
}

// Does not look at Visible, unlike DrawCellsTinted, so a hidden cell can be drawn by its index.
void TLcfAnimationGraphic::DrawCellTinted(TLumenBoard& board, int32_t x, int32_t y, int32_t frame, int32_t cell,
                                          bool applyFlash, const TAnimationFlash& tint) {
  if (const TLcfAnimationCellItem* item = CellOf(frame, cell)) Draw(board, x, y, frame, *item, applyFlash, tint);
}

void TLcfAnimationGraphic::DrawCells(TLumenBoard& board, int32_t x, int32_t y, int32_t frame) {
  DrawCellsTinted(board, x, y, frame, TAnimationFlash{});
}

void TLcfAnimationGraphic::DrawCellsTinted(TLumenBoard& board, int32_t x, int32_t y, int32_t frame,
                                           const TAnimationFlash& tint) {
  if (!Animation || frame < 0 || frame >= Animation->FrameCount()) return;
  const TLcfAnimationCell& cells = Animation->Frames.Items(frame)->Cells;
  for (int32_t i = 0; i < cells.Count(); ++i) {
    const TLcfAnimationCellItem& cell = *cells.Items(i);
    if (cell.Visible != 0) Draw(board, x, y, frame, cell, true, tint);
  }
}

void TLcfAnimationGraphic::PlayTimingSounds(int32_t frame) {
  if (!Animation) return;
  const TLcfAnimationTiming& timings = Animation->Timings;
  for (int32_t t = 0; t < timings.Count(); ++t) {
    const TLcfAnimationTimingItem& timing = *timings.Items(t);
    // Widened so that the largest frame number plus 1 does not overflow.
    if (int64_t{timing.Frame} != int64_t{frame} + 1) continue;
    const TLcfSound& sound = timing.Sound;
    if (sound.Name.empty() || sound.Name == "(OFF)") continue;
    const std::string path = FindGameFile(sound.Name, "Sound", SoundExtensions);
    CantorPlaySoundEx(path.c_str(), sound.Volume, sound.Tempo, sound.Balance);
  }
}

TAnimationFlash TLcfAnimationGraphic::GetTargetFlash(int32_t frame) const { return EntryOr(TargetFlash, frame); }

TAnimationFlash TLcfAnimationGraphic::GetScreenFlash(int32_t frame) const { return EntryOr(ScreenFlash, frame); }

int32_t TLcfAnimationGraphic::GetShake(int32_t frame) const { return EntryOr(Shake, frame); }

int32_t TLcfAnimationGraphic::GetTimingLength() const {
  if (!Animation || Animation->Timings.Count() == 0) return 0;
  const TLcfAnimationTiming& timings = Animation->Timings;
  // Takes the last timing in list order, which is the latest frame only when the list is sorted.
  return std::min(20, timings.Items(timings.Count() - 1)->Frame);
}

}  // namespace kestrel
