/*
 * Runs a framed list window from opening to closing, with its cursor, scrolling and drawing. Setup
 * comes first: it sets the layout numbers and builds four sheets. BackSheet keeps the bare frame,
 * ContentsSheet holds the item rows as a ring with one spare row, FrameSheet is the picture put
 * together from these two, and TranslucentSheet goes behind it. Update advances the opening,
 * closing, cursor and scroll, and Draw stretches the result onto the screen.
 */
#include "scenes/GameWindows.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gamestate/GameMath.h"

namespace kestrel {

namespace {

constexpr int32_t kOpenSteps = 8;
constexpr int32_t kBlinkFrames = 10;
constexpr int32_t kArrowFrames = 20;
constexpr int32_t kScrollStep = 4;

// Rounds towards minus infinity, where C++ division rounds towards zero: item -1 in 2 columns is
// in row -1, not row 0.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t q = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? q - 1 : q;
}

// A rectangle from 64-bit corners, held to the 32-bit range (the sheets clip it further).
TRect ClampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return Rect(Saturate32(left), Saturate32(top), Saturate32(right), Saturate32(bottom));
}

// An exact copy of every pixel, index 0 included, between sheets of one size.
void CopyPixels(TLumenSheet& to, const TLumenSheet& from) {
  // Sheets of different sizes or an empty source leave the target as it was. The single memcpy
  // relies on one byte a pixel and no padding between rows.
  if (to.Width() != from.Width() || to.Height() != from.Height() || from.Pixels() == nullptr) return;
  std::memcpy(to.Pixels(), from.Pixels(), static_cast<size_t>(from.Width()) * static_cast<size_t>(from.Height()));
}

void ClearPixels(TLumenSheet& sheet) { sheet.FillRect(sheet.GetBounds(), 0); }

void TakePalette(TLumenSheet& sheet, const TLumenSheet& from) {
  sheet.Palette = from.Palette;
  sheet.UpdatePalette();
}

}  // namespace

TLcfWindow::TLcfWindow(TSceneServices& services) : services_(services) {
  FrameSheet.Transparent = true;
  ContentsSheet.Transparent = true;
}

TLcfWindow::~TLcfWindow() = default;

bool TLcfWindow::SmallLayout() const {
  return System().SceneState == ssBattle && DataBase().LcfBattle.Field20 != 0;
}

// ---- geometry

TRect TLcfWindow::GetCursorRect(int32_t index) const {
  const int64_t columns = ColumnCount();
  const int64_t c = FloorMod(index, columns);
  const int64_t r = FloorDiv(index, columns);
  const int64_t left = c * ColumnWidth + MarginLeft - 4;
  const int64_t top = (r - TopRow) * RowHeight + MarginTop;
  return ClampedRect(left, top, left + CellWidth + 8, top + CursorHeight);
}

TRect TLcfWindow::GetItemRect(int32_t index) const {
  const int64_t columns = ColumnCount();
  const int64_t c = FloorMod(index, columns);
  const int64_t r = FloorDiv(index, columns);
  const int64_t left = c * ColumnWidth + MarginLeft - 4;
  // The place in the ring of VisibleRows + 1 rows, which does not depend on TopRow. With 4 visible
  // rows of 16 pixels, row 6 lies in slot 1, at 16 + 8 = 24.
  const int64_t top = FloorMod(r, int64_t{VisibleRows} + 1) * RowHeight + MarginTop;
  return ClampedRect(left, top, left + CellWidth + 8, top + CursorHeight);
}

// The default leaves items blank. Refresh and DrawRow pass the text's x and y on ContentsSheet and
// an index from 0 to ItemCount - 1.
void TLcfWindow::DrawItem(int32_t, int32_t, int32_t) {}

// MoveCursor calls it for a one-column window with CustomInput set. It may change Index;
// MoveCursor then lifts a negative one to 0 but does not check the upper end.
void TLcfWindow::HandleCustomInput() {}

// ---- set-up and state

void TLcfWindow::Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate) {
  X = x;
  Y = y;
  Width = std::max(0, width);
  Height = std::max(0, height);
  const bool small = SmallLayout();
  RowHeight = small ? 15 : 16;
  MarginTop = small ? 3 : 8;
  CursorHeight = small ? 14 : 16;
  ColumnWidth = Width / ColumnCount();
  VisibleRows = std::max(0, (Height - 16) / RowHeight);
  MarginLeft = 8;
  CellWidth = ColumnWidth - 16;
  ItemCount = VisibleRows;
  Index = 0;
  TopRow = 0;
  ScrollOffset = 0;
  CursorVisible = false;
  Active = false;
  BlinkCounter = 0;
  FrameCounter = 0;
  TextTop = 8;
  LineSpacing = 16;
  NoBackground = System().MessageTransparent;

  FrameSheet.SetSize(Width, Height);
  BackSheet.SetSize(Width, Height);
  TranslucentSheet.SetSize(Width, Height);
  ContentsSheet.SetSize(Width, Height + RowHeight);
  ClearPixels(FrameSheet);
  ClearPixels(TranslucentSheet);
  const TLumenSheet& system = Graphic().SystemSheet;
  TakePalette(FrameSheet, system);
  // The translucent background is drawn onto the screen too, so it needs the palette as well.
  TakePalette(TranslucentSheet, system);

  const bool translucent =
      DataBase().LcfBattle.Field24 != 0 && (System().SceneState == ssField || System().SceneState == ssBattle);
  if (translucent) {
    Graphic().DrawWindowFrame(FrameSheet, 0, 0, Width, Height);
    Graphic().DrawWindowBackground(TranslucentSheet, 0, 0, Width, Height);
    TranslucentSheet.Opacity = kTranslucentOpacity;
  } else {
    Graphic().DrawWindow(FrameSheet, 0, 0, Width, Height);
    // Unused: draws nothing.
    TranslucentSheet.Opacity = 0;
  }
  // Taken while FrameSheet holds nothing but the frame, because cells are later wiped by copying
  // from here.
  CopyPixels(BackSheet, FrameSheet);
  ClearPixels(ContentsSheet);

  OpenStep = animate ? 1 : kOpenSteps;
  // A Close with no Update since is cancelled. One further on runs to its end, where the non-zero
  // OpenStep keeps Update from hiding the window.
  if (CloseStep == 1) CloseStep = 0;
}

void TLcfWindow::SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height, bool animate) {
  Setup(x, y, width, height, animate);
  Refresh();
}

bool TLcfWindow::IsVisible() const { return FrameSheet.Pixels() != nullptr; }

bool TLcfWindow::IsOpen() const { return IsVisible() && OpenStep == kOpenSteps && CloseStep == 0; }

void TLcfWindow::Hide() {
  CursorVisible = false;
  Active = false;
  OpenStep = 0;
  CloseStep = 0;
  FrameSheet.FreeImage();
  BackSheet.FreeImage();
  ContentsSheet.FreeImage();
  TranslucentSheet.FreeImage();
}

void TLcfWindow::Close() {
  if (!IsVisible()) return;
  Refresh();
  CursorVisible = false;
  Active = false;
  // With OpenStep at 0, Update hides the window once CloseStep reaches 8, seven updates from here.
  OpenStep = 0;
  CloseStep = 1;
}

// ---- items and the ring

void TLcfWindow::DrawCell(int32_t index, bool withCursor) {
  const TRect cursor = GetCursorRect(index);
  FrameSheet.Draw(cursor.Left, cursor.Top, cursor, BackSheet);
  if (CursorVisible && withCursor) {
    Graphic().DrawCursor(FrameSheet, cursor, Active ? (BlinkCounter / kBlinkFrames) % 2 : 1);
  }
  FrameSheet.Draw(cursor.Left, cursor.Top, GetItemRect(index), ContentsSheet);
}

void TLcfWindow::Refresh() {
  CopyPixels(FrameSheet, BackSheet);
  ClearPixels(ContentsSheet);
  const int64_t columns = ColumnCount();
  const int64_t first = int64_t{TopRow} * columns;
  const int64_t cells = int64_t{VisibleRows} * columns;
  for (int64_t k = 0; k < cells; ++k) {
    const int64_t item = first + k;
    if (item < 0) continue;
    if (item > std::numeric_limits<int32_t>::max()) break;
    const auto i = static_cast<int32_t>(item);
    if (i < ItemCount) {
      const TRect cell = GetItemRect(i);
      DrawItem(cell.Left + 4, cell.Top, i);
    }
    DrawCell(i, false);
  }
}

void TLcfWindow::DrawRow(int32_t row) {
  const int64_t columns = ColumnCount();
  for (int64_t c = 0; c < columns; ++c) {
    const int64_t item = int64_t{row} * columns + c;
    if (item < std::numeric_limits<int32_t>::min() || item > std::numeric_limits<int32_t>::max()) continue;
    const auto i = static_cast<int32_t>(item);
    const TRect cell = GetItemRect(i);
    // The slot may still hold the row that used it before, so it is cleared even when no item
    // follows.
    ContentsSheet.FillRect(cell, 0);
    if (i >= 0 && i < ItemCount) DrawItem(cell.Left + 4, cell.Top, i);
  }
}

// The incoming row goes into the spare slot. TopRow moves at once, and the negative ScrollOffset
// holds the picture at its old place until Update has brought it to 0: -16, -12, -8, -4, 0.
void TLcfWindow::ScrollDown() {
  DrawRow(TopRow + VisibleRows);
  TopRow += 1;
  ScrollOffset = -RowHeight;
}

void TLcfWindow::ScrollUp() {
  DrawRow(TopRow - 1);
  TopRow -= 1;
  ScrollOffset = RowHeight;
}

void TLcfWindow::ComposeContents() {
  CopyPixels(FrameSheet, BackSheet);
  // Ring offset of the top of the visible band, taken modulo the ring so that it never points
  // above it (a scroll down onto a top row at the ring's start has a negative offset).
  const int64_t ring = int64_t{RowHeight} * (int64_t{VisibleRows} + 1);
  const int64_t visible = int64_t{RowHeight} * VisibleRows;
  if (ring <= 0 || visible <= 0) return;
  // With 4 visible rows of 16 pixels the ring is 80 high. At TopRow 5 and ScrollOffset -12, d is 0
  // and c is 68, so the first piece is the last 12 pixels of the ring and the second the 52 from
  // its start.
  const int64_t d = FloorMod(TopRow, int64_t{VisibleRows} + 1);
  const int64_t c = FloorMod(ScrollOffset + d * RowHeight, ring);
  const int64_t e = std::min(ring - c, visible);
  FrameSheet.Draw(0, MarginTop, ClampedRect(0, c + MarginTop, Width, c + MarginTop + e), ContentsSheet);
  if (visible > e) {
    FrameSheet.Draw(0, Saturate32(MarginTop + e), ClampedRect(0, MarginTop, Width, MarginTop + visible - e),
                    ContentsSheet);
  }
}

// ---- cursor

void TLcfWindow::MoveCursor() {
  const uint32_t keys = Input().Repeat;
  auto pressed = [keys](TInputButton button) { return (keys & ButtonBit(button)) != 0; };
  const int32_t columns = ColumnCount();
  if (Columns > 1) {
    // Down works if an item lies directly below or rows remain under the visible ones. With 7
    // items in 2 columns and 3 visible rows, item 5 has none below, but 6 < 7 lets it go to the
    // last item, 6.
    if (pressed(ibDown) &&
        (Index < ItemCount - columns || int64_t{columns} * (int64_t{TopRow} + VisibleRows) < ItemCount)) {
      Index = Saturate32(std::min<int64_t>(int64_t{ItemCount} - 1, int64_t{Index} + columns));
    }
    if (pressed(ibUp) && Index >= columns) Index = std::max(0, Index - columns);
    if (pressed(ibRight)) Index = Saturate32(std::min<int64_t>(int64_t{ItemCount} - 1, int64_t{Index} + 1));
    if (pressed(ibLeft)) Index = std::max(0, Index - 1);
  } else if (CustomInput) {
    HandleCustomInput();
  } else if (ItemCount > VisibleRows) {
    if (pressed(ibDown)) Index = std::min(ItemCount - 1, Index + 1);
    if (pressed(ibUp)) Index = std::max(0, Index - 1);
  } else if (ItemCount > 0) {
    // Everything is visible: the cursor wraps. An empty list has nothing to select.
    if (pressed(ibDown)) Index = static_cast<int32_t>(FloorMod(int64_t{Index} + 1, ItemCount));
    if (pressed(ibUp)) Index = static_cast<int32_t>(FloorMod(int64_t{Index} + ItemCount - 1, ItemCount));
  }
  Index = std::max(Index, 0);
  // Slides by a single row a call, while SetIndex goes straight to the top row it needs.
  if (int64_t{Index} < int64_t{TopRow} * columns) {
    ScrollUp();
  } else if (int64_t{Index} >= (int64_t{TopRow} + VisibleRows) * columns) {
    ScrollDown();
  }
}

void TLcfWindow::SetIndex(int32_t value) {
  DrawCell(Index, false);
  Index = std::clamp(value, 0, std::max(0, ItemCount - 1));
  const int32_t columns = ColumnCount();
  if (int64_t{Index} < int64_t{TopRow} * columns) {
    SetTopRow(Index / columns);
  } else if (int64_t{Index} >= (int64_t{TopRow} + VisibleRows) * columns) {
    // Makes the chosen row the last one in view: with one column, 4 visible rows and Index 9,
    // TopRow becomes 6.
    SetTopRow(Index / columns - VisibleRows + 1);
  }
}

void TLcfWindow::SetTopRow(int32_t value) {
  TopRow = std::max(0, value);
  Refresh();
}

void TLcfWindow::SetCursorVisible(bool value) {
  CursorVisible = value;
  if (!value) Active = false;
  BlinkCounter = 0;
  DrawCell(Index, true);
}

// Switching off leaves the cursor in view with its steady picture; switching on also shows it.
void TLcfWindow::SetActive(bool value) {
  Active = value;
  if (value) CursorVisible = true;
  BlinkCounter = 0;
  DrawCell(Index, true);
}

// ---- frames

void TLcfWindow::Update() {
  ++FrameCounter;
  if (CloseStep < 1 || CloseStep > kOpenSteps) {
    if (OpenStep >= 1 && OpenStep < kOpenSteps) ++OpenStep;
  } else {
    ++CloseStep;
    if (CloseStep >= kOpenSteps) {
      if (OpenStep == 0) Hide();
      CloseStep = 0;
    }
  }
  if (!IsOpen() || !CursorVisible) return;

  // Keys wait until a scroll has ended, since the ring has just one spare row for an incoming one.
  if (ScrollOffset == 0) {
    if (Active) {
      const int32_t before = Index;
      MoveCursor();
      if (Index != before) {
        System().PlaySound(System().GetCursorSound());
        DrawCell(before, false);
        BlinkCounter = 0;
      }
    }
    if (BlinkCounter % kBlinkFrames == 0) DrawCell(Index, true);
    ++BlinkCounter;
  } else {
    ScrollOffset = ScrollOffset > 0 ? std::max(0, ScrollOffset - kScrollStep) : std::min(0, ScrollOffset + kScrollStep);
    if (ScrollOffset == 0) {
      // Draw composes only while the offset is not 0, so the resting position has to be composed
      // here. The zero blink count brings the cursor back on the next update.
      ComposeContents();
      BlinkCounter = 0;
      DrawCell(Index, false);
    }
  }
}

int32_t TLcfWindow::Shrink() const {
  // S = Height x F with F = n / 14: closing F = CloseStep / 7 x 0.5, opening (1 - (OpenStep - 1) / 7) x 0.5.
  int64_t n;
  if (CloseStep >= 1 && CloseStep <= kOpenSteps) {
    n = std::min(CloseStep, 7);
  } else if (OpenStep < 1) {
    n = 7;
  } else {
    n = kOpenSteps - std::min(OpenStep, kOpenSteps);
  }
  // For a height of 80, OpenStep 4 gives n = 4 and 320 / 14 = 22, taken off top and bottom alike,
  // which leaves 36. At n = 7 it is 40 and the window has no height.
  return static_cast<int32_t>(int64_t{Height} * n / 14);
}

void TLcfWindow::Draw() {
  if (!IsVisible()) return;
  if (ScrollOffset != 0) ComposeContents();
  const int32_t shrink = Shrink();
  const TRect dest = ClampedRect(X, int64_t{Y} + shrink, int64_t{X} + Width, int64_t{Y} + Height - shrink);
  const TRect source = Rect(0, 0, Width, Height);
  if (NoBackground == 0) Screen().StretchDraw(dest, TranslucentSheet, source);
  Screen().StretchDraw(dest, FrameSheet, source);
  DrawScrollArrows();
}

void TLcfWindow::DrawScrollArrows() {
  if ((FrameCounter / kArrowFrames) % 2 != 0) return;
  const int32_t x = Saturate32(int64_t{X} + Width / 2 - 8);
  if (TopRow > 0) Graphic().DrawUpArrow(x, Y);
  // With 4 visible rows and 5 items in one column, 4 < 5 shows the arrow; at TopRow 1 it is 5 < 5
  // and the arrow goes.
  if ((int64_t{TopRow} + VisibleRows) * ColumnCount() < ItemCount) {
    Graphic().DrawDownArrow(x, Saturate32(int64_t{Y} + Height - 8));
  }
}

void TLcfWindow::DrawText(int32_t x, int32_t y, bool immediate, int32_t color, std::string_view text) {
  Graphic().DrawText(ContentsSheet, x, y, color, text);
  // The copy uses the same coordinates on both sheets, which agree at TopRow 0, where each visible
  // row lies in the slot of its own number. Without it the text shows when its cell is next
  // copied.
  if (immediate && TopRow == 0) {
    // Text is 6 pixels a byte; its glyph rows are y + 2 to y + 14.
    const int64_t width = 6 * static_cast<int64_t>(std::min<size_t>(text.size(), 1u << 28)) + 1;
    const TRect band = ClampedRect(x, int64_t{y} + 2, int64_t{x} + width, int64_t{y} + 15);
    FrameSheet.Draw(band.Left, band.Top, band, ContentsSheet);
  }
}

}  // namespace kestrel
