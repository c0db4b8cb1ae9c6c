/*
 * Keeps character sheets in three parallel vectors (name, sheet, mark), where one index means the
 * same entry. Calling UnmarkAll, then Use for the names still needed, then FreeUnused drops old
 * sheets; a removal shifts later entries, so indexes must be asked for again afterwards.
 * DrawCharacter writes the current transparency and tone into the cached sheet before it draws.
 */
#include "graphics/GR_CharSet.h"

#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

constexpr int32_t kFrameWidth = 24;
constexpr int32_t kFrameHeight = 32;

}  // namespace

int32_t TLcfCharSetGraphic::Use(const std::string& name) {
  const int32_t index = IndexOf(name);
  if (index >= 0) {
    Marks[static_cast<size_t>(index)] = 1;
    return index;
  }
  auto sheet = std::make_unique<TLumenSheet>();
  sheet->SetSize(kCharSetSheetWidth, kCharSetSheetHeight);
  LoadMaterialSheet(*sheet, "CharSet", name);
  Names.push_back(name);
  Sheets.push_back(std::move(sheet));
  Marks.push_back(1);
  return Count() - 1;
}

int32_t TLcfCharSetGraphic::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < Names.size(); ++i) {
    if (Names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

TLumenSheet* TLcfCharSetGraphic::GetSheet(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Sheets[static_cast<size_t>(index)].get();
}

void TLcfCharSetGraphic::UnmarkAll() { std::fill(Marks.begin(), Marks.end(), uint8_t{0}); }

void TLcfCharSetGraphic::FreeUnused() {
  size_t i = 0;
  while (i + 1 < Names.size()) {
    if (Marks[i] != 0) {
      ++i;
    } else if (Count() >= kCharSetKeep) {
      // The next entry moves into place i, so i stays. With 22 unmarked names three go, then 19
      // are left and the loop stops.
      Names.erase(Names.begin() + static_cast<ptrdiff_t>(i));
      Sheets.erase(Sheets.begin() + static_cast<ptrdiff_t>(i));
      Marks.erase(Marks.begin() + static_cast<ptrdiff_t>(i));
    } else {
      break;
    }
  }
}

void TLcfCharSetGraphic::Clear() {
  Names.clear();
  Sheets.clear();
  Marks.clear();
  Transparent = false;
  TransparencyLevel = 0;
  Gray = false;
}

void TLcfCharSetGraphic::DrawCharacter(TLumenBoard& board, int32_t x, int32_t y, int32_t mode, int32_t frame,
                                       int32_t direction, int32_t character, int32_t index) {
  TLumenSheet* sheet = GetSheet(index);
  if (!sheet || mode < 0 || mode > 3) return;
  const int32_t column = frame == 3 ? 1 : frame;
  // Each character takes 72 x 128 pixels: character 5, direction 1, frame 2 starts at (72 + 48,
  // 128 + 32) = (120, 160).
  const int32_t left = 72 * (character % 4) + kFrameWidth * column;
  const int32_t top = 128 * (character / 4) + kFrameHeight * direction;
  sheet->Transparent = Transparent;
  sheet->ColorControl2.SetTone(100, 100, 100, Gray ? 0 : 100, true);
  // Level 8 leaves 15, and its half is 7.
  const int32_t full = 255 - 30 * TransparencyLevel;
  const int32_t half = full / 2;

  // Rows 0 to split at full opacity, the rest at half.
  const int32_t split = mode == 0 ? kFrameHeight : mode == 1 ? 21 : mode == 2 ? 16 : 0;
  // Opacity belongs to the sheet, so the two parts need separate draws; split 32 skips the second
  // and 0 the first.
  if (split > 0) {
    sheet->Opacity = full;
    board.Draw(x - 12, y - kFrameHeight, *sheet, Bounds(left, top, kFrameWidth, split));
  }
  if (split < kFrameHeight) {
    sheet->Opacity = half;
    board.Draw(x - 12, y - kFrameHeight + split, *sheet, Bounds(left, top + split, kFrameWidth, kFrameHeight - split));
  }
}

}  // namespace kestrel
