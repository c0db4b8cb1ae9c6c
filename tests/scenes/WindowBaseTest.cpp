/*
 * Drives windows directly, without running the game, and checks their state and their pixels. A
 * test sets the scene, constructs a window, calls Setup, fills in the item count, and then steps
 * it with Update, Draw or ComposeContents. Items go to ContentsSheet, the frame and background are
 * kept in BackSheet, FrameSheet holds the composed window, and Draw puts that on the screen.
 * Columns is set before Setup and ItemCount after it. Expected pixels are palette indices computed
 * from the piece or item that should cover the spot, so a wrong source shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/GameWindows.h"
#include "tests/scenes/WindowFixture.h"

namespace kestrel {
namespace {

using test::WindowTest;

// Fills each item's whole cell with an index of its own and records which items were drawn.
class ColourWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;
  // Gives indices from 90 to 139 that repeat after 50 items. The lists here have at most 40 items,
  // so two items of one list never share an index and a row drawn in the wrong place is noticed.
  static uint8_t ItemIndex(int32_t item) { return static_cast<uint8_t>(90 + item % 50); }
  // Fills 4 pixels beyond the cell on both sides. ReferenceFrame uses the same rectangle, so the
  // two must be changed together.
  void DrawItem(int32_t x, int32_t y, int32_t index) override {
    Drawn.push_back(index);
    ContentsSheet.FillRect(Bounds(x - 4, y, CellWidth + 8, CursorHeight), ItemIndex(index));
  }
  std::vector<int32_t> Drawn;
};

class WindowBaseTest : public WindowTest {
protected:
  // The title scene gives the plain layout: 16 pixel rows and an opaque background. Tests of the
  // translucent background or the small battle layout set another scene before they construct
  // their window.
  WindowBaseTest() {
    Begin();
    System().SceneState = ssTitle;
  }
};

// ---- cursor

TEST_F(WindowBaseTest, CursorMovesByTheRepeatingKeyAndScrollsOneRowAtATime) {
  // Names the direction in which the list moves. TopRow changes at once, while ScrollOffset starts
  // a whole row away and runs back to 0: from -16 when scrolling down, from 16 when scrolling up.
  enum Scroll { kNone, kScrollsDown, kScrollsUp };
  struct Case {
    int columns, items, index, top;
    uint32_t key;
    int wantIndex, wantTop;
    Scroll scroll;
  };
  using test::kDown, test::kUp, test::kLeft, test::kRight;
  // 80 pixels high: four visible rows.
  const Case cases[] = {
      // One column, nothing to select: no key moves the cursor, and nothing divides by zero.
      {1, 0, 0, 0, kDown, 0, 0, kNone},
      {1, 0, 0, 0, kUp, 0, 0, kNone},
      {1, 1, 0, 0, kDown, 0, 0, kNone},
      // A list that fits wraps both ways.
      {1, 4, 3, 0, kDown, 0, 0, kNone},
      {1, 4, 0, 0, kUp, 3, 0, kNone},
      {1, 4, 1, 0, kDown, 2, 0, kNone},
      {1, 4, 1, 0, kRight, 1, 0, kNone},
      // One more than fits: no wrap, scrolling instead.
      {1, 5, 3, 0, kDown, 4, 1, kScrollsDown},
      {1, 5, 4, 1, kDown, 4, 1, kNone},
      {1, 5, 0, 0, kUp, 0, 0, kNone},
      {1, 5, 1, 1, kUp, 0, 0, kScrollsUp},
      {1, 20, 10, 8, kDown, 11, 8, kNone},
      {1, 20, 11, 8, kDown, 12, 9, kScrollsDown},
      {1, 20, 19, 16, kDown, 19, 16, kNone},
      // Two columns.
      {2, 0, 0, 0, kRight, 0, 0, kNone},
      {2, 0, 0, 0, kDown, 0, 0, kNone},
      {2, 1, 0, 0, kRight, 0, 0, kNone},
      {2, 8, 6, 0, kDown, 6, 0, kNone},
      {2, 8, 7, 0, kRight, 7, 0, kNone},
      {2, 8, 1, 0, kLeft, 0, 0, kNone},
      {2, 8, 0, 0, kLeft, 0, 0, kNone},
      {2, 8, 2, 0, kUp, 0, 0, kNone},
      {2, 8, 1, 0, kUp, 1, 0, kNone},
      {2, 9, 6, 0, kDown, 8, 1, kScrollsDown},
      // The last full row with one item below: down goes to the last item.
      {2, 9, 7, 0, kDown, 8, 1, kScrollsDown},
      {2, 9, 7, 0, kRight, 8, 1, kScrollsDown},
      {2, 40, 9, 1, kUp, 7, 1, kNone},
      {2, 40, 2, 1, kUp, 0, 0, kScrollsUp},
      {2, 40, 2, 1, kLeft, 1, 0, kScrollsUp},
      {2, 40, 38, 16, kDown, 38, 16, kNone},
      {2, 40, 37, 15, kDown, 39, 16, kScrollsDown},
  };
  // Wrapping needs one column and a list that fits: with 4 items Down goes from 3 to 0, while with
  // 5 it goes to 4 and moves TopRow to 1. Two columns do not wrap even when the list fits, so Down
  // from item 6 of 8 stays there.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.items << " items, index " << c.index
                                    << ", top " << c.top << ", key " << c.key);
    ColourWindow window(Services());
    window.Columns = c.columns;
    window.Setup(0, 0, 160, 80, false);
    window.ItemCount = c.items;
    window.Index = c.index;
    window.TopRow = c.top;
    window.Refresh();
    window.SetActive(true);
    // Empties the sound log after the set up, so the comparison below sees just what the key press
    // caused.
    TakeSounds();
    Keys(c.key);
    window.Update();
    EXPECT_EQ(window.Index, c.wantIndex);
    EXPECT_EQ(window.TopRow, c.wantTop);
    EXPECT_EQ(window.ScrollOffset, c.scroll == kScrollsDown ? -16 : c.scroll == kScrollsUp ? 16 : 0);
    // The cursor sound is tied to a change of index: a key that leads nowhere must stay silent.
    const bool moved = c.wantIndex != c.index;
    EXPECT_EQ(TakeSounds(), moved ? std::vector<std::string>{"Cursor"} : std::vector<std::string>{});
  }
}

TEST_F(WindowBaseTest, CustomInputTakesTheKeysOfAOneColumnWindow) {
  struct Custom : TLcfWindow {
    using TLcfWindow::TLcfWindow;
    // Sets a fixed index so that the check after the update can tell whether the built-in handling
    // of Down also ran and moved it.
    void HandleCustomInput() override {
      ++Calls;
      Index = 2;
    }
    int Calls = 0;
  } window(Services());
  window.Setup(0, 0, 160, 80, false);
  window.CustomInput = true;
  window.SetActive(true);
  Keys(test::kDown);
  window.Update();
  EXPECT_EQ(window.Calls, 1);
  EXPECT_EQ(window.Index, 2);
}

TEST_F(WindowBaseTest, SetIndexHoldsTheIndexToTheListAndNeverDrawsANegativeItem) {
  struct Case {
    int items, value, wantIndex, wantTop;
  };
  // Four visible rows.
  const Case cases[] = {
      {20, 100, 19, 16},  // the last item, with the last visible row at the bottom
      {20, 7, 7, 4},
      {20, -5, 0, 0},
      {20, 2, 2, 0},
      {0, 3, 0, 0},
      {0, -1, 0, 0},
      {3, 9, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, SetIndex " << c.value);
    ColourWindow window(Services());
    window.Setup(0, 0, 160, 80, false);
    window.ItemCount = c.items;
    // Starts the negative cases from further down the list. With 20 items this puts the index at
    // 10 and the list is scrolled, so coming back to 0 has to move TopRow as well.
    if (c.value < 0) window.SetIndex(10);
    // Drops what the preparation drew, so the loop below judges the items drawn by the tested
    // call.
    window.Drawn.clear();
    window.SetIndex(c.value);
    EXPECT_EQ(window.Index, c.wantIndex);
    // With four visible rows the top row is the index less 3 once the index lies below the first
    // page: 19 gives 16 and 7 gives 4, while 2 leaves it at 0.
    EXPECT_EQ(window.TopRow, c.wantTop);
    for (const int32_t item : window.Drawn) {
      EXPECT_GE(item, 0);
      EXPECT_LT(item, c.items);
    }
  }
  ColourWindow window(Services());
  window.Setup(0, 0, 160, 80, false);
  window.ItemCount = 2;
  window.SetTopRow(-3);
  EXPECT_EQ(window.TopRow, 0);
}

// ---- the ring of rows

// FrameSheet as the window should compose it: the frame and background, and every row r of the
// list straight at y = MarginTop + (r - TopRow) x RowHeight - ScrollOffset, cut to the visible band.
std::vector<uint8_t> ReferenceFrame(const ColourWindow& w) {
  std::vector<uint8_t> image = test::SheetPixels(w.BackSheet);
  const int bandTop = w.MarginTop, bandBottom = w.MarginTop + w.VisibleRows * w.RowHeight;
  // Takes one row more at both ends because a scroll shows parts of them. Just after a scroll down
  // the offset is -16, and row TopRow - 1, which is leaving, still lies at MarginTop. After a
  // scroll up the row below the last visible one is the one leaving.
  for (int r = w.TopRow - 1; r <= w.TopRow + w.VisibleRows; ++r) {
    const int y0 = w.MarginTop + (r - w.TopRow) * w.RowHeight - w.ScrollOffset;
    for (int c = 0; c < w.Columns; ++c) {
      const int item = r * w.Columns + c;
      if (r < 0 || item >= w.ItemCount) continue;
      const int x0 = c * w.ColumnWidth + w.MarginLeft - 4;
      // The cut to the band keeps a row that is partly scrolled out from covering the frame above
      // or below the list.
      for (int y = std::max(y0, bandTop); y < std::min(y0 + w.CursorHeight, bandBottom); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + w.CellWidth + 8, w.Width); ++x) {
          image[static_cast<size_t>(y * w.Width + x)] = ColourWindow::ItemIndex(item);
        }
      }
    }
  }
  return image;
}

TEST_F(WindowBaseTest, TheComposedRingShowsEveryRowWhereAListWithoutARingWouldDrawIt) {
  for (const int columns : {1, 2}) {
    for (const int height : {48, 80}) {
      for (int items = 3; items <= 40; ++items) {
        SCOPED_TRACE(testing::Message() << columns << " columns, height " << height << ", " << items << " items");
        ColourWindow window(Services());
        window.Columns = columns;
        window.Setup(0, 0, 96, height, false);
        window.ItemCount = items;
        window.Refresh();
        // Rounds up so that an unfinished last row counts: 9 items in 2 columns make 5 rows, and
        // with 4 visible rows the last top row is 1.
        const int rows = (items + columns - 1) / columns;
        const int lastTop = std::max(0, rows - window.VisibleRows);
        // A failed ASSERT_EQ leaves this lambda but not the test, so the loops go on and may
        // report further mismatches.
        auto check = [&](const char* what) {
          window.ComposeContents();
          ASSERT_EQ(test::SheetPixels(window.FrameSheet), ReferenceFrame(window))
              << what << " at top row " << window.TopRow << ", offset " << window.ScrollOffset;
        };
        // Every frame of a scroll down to the end, then back up, without redrawing the ring.
        check("rest");
        // Makes one row step and composes it at offsets 16, 12, 8 and 4 away from rest, then once
        // more at rest. There is no Refresh in between, so rows drawn earlier must still be right
        // when the ring reuses its space. The loop ends because the 16 pixel row is a multiple of
        // 4.
        auto scroll = [&](bool down) {
          down ? window.ScrollDown() : window.ScrollUp();
          while (window.ScrollOffset != 0) {
            check(down ? "down" : "up");
            window.ScrollOffset += down ? 4 : -4;
          }
          check("rest");
        };
        while (window.TopRow < lastTop) scroll(true);
        while (window.TopRow > 0) scroll(false);
        // And from a fresh ring at every top row.
        for (int top = 0; top <= lastTop; ++top) {
          window.SetTopRow(top);
          check("refreshed");
          if (top < lastTop) scroll(true);
          // The scroll down has left the window at top + 1. Setting the row again makes the scroll
          // up start from the same freshly drawn ring.
          window.SetTopRow(top);
          if (top > 0) scroll(false);
        }
      }
    }
  }
}

TEST_F(WindowBaseTest, TheUpdateScrollsFourPixelsAFrameAndComposesOnceItStops) {
  TLcfWindow window(Services());
  window.Setup(0, 0, 96, 80, false);
  window.ItemCount = 10;
  window.Refresh();
  window.SetActive(true);
  // The last visible row, so that the next Down has to scroll to reach item 4.
  window.Index = 3;
  Keys(test::kDown);
  window.Update();
  ASSERT_EQ(window.ScrollOffset, -16);
  std::vector<int32_t> offsets;
  // Releases the key, so the updates in the loop carry on the scroll without starting a new move.
  Keys(0);
  while (window.ScrollOffset != 0) {
    window.Update();
    offsets.push_back(window.ScrollOffset);
  }
  // The update that took the key only set the offset to -16. The four that follow move it by 4
  // pixels each, and the blink counter is 0 when the list comes to rest.
  EXPECT_EQ(offsets, (std::vector<int32_t>{-12, -8, -4, 0}));
  EXPECT_EQ(window.BlinkCounter, 0);
  // The cursor comes back at the next update.
  window.Update();
  const TRect cursor = window.GetCursorRect(4);
  EXPECT_EQ(window.FrameSheet.GetScanLine(cursor.Top)[cursor.Left], test::CursorPieceIndex(0, 0, 0));
}

// ---- opening, closing, blinking

TEST_F(WindowBaseTest, OpeningAndClosingShrinkTheBoxFromItsCentreLine) {
  const uint16_t back = test::IndexColor(3);
  for (const int height : {32, 80, 240}) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    TLcfWindow window(Services());
    window.Setup(0, 0, 64, height, true);
    // The rows the box covers, at a column of its background.
    auto drawnRows = [&]() -> std::pair<int, int> {
      for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, back);
      window.Draw();
      // These start values make the result {-1, -1} when no row was drawn, since the bottom
      // returned is last + 1 and so lies just past the box.
      int first = -1, last = -2;
      for (int y = 0; y < 240; ++y) {
        if (Screen().GetScanLine(y)[20] != back) {
          if (first < 0) first = y;
          last = y;
        }
      }
      return {first, last + 1};
    };
    auto expectShrink = [&](double f, const char* what, int step) {
      // The number of rows cut off at the top and again at the bottom, rounded toward zero. At
      // height 80, opening step 2 gives 80 x 6/14 = 34.28, so 34 rows go at both ends and the box
      // covers rows 34 to 45.
      const int s = static_cast<int>(std::trunc(height * f));
      const auto [top, bottom] = drawnRows();
      if (height - 2 * s <= 0) {
        EXPECT_EQ(top, -1) << what << " step " << step;
      } else {
        EXPECT_EQ(top, s) << what << " step " << step;
        EXPECT_EQ(bottom, height - s) << what << " step " << step;
      }
    };
    // Step 1 cuts half the height from both ends, so nothing is drawn although the window already
    // counts as visible. Step 8 cuts nothing, and a further update leaves OpenStep at 8.
    for (int step = 1; step <= 8; ++step) {
      EXPECT_EQ(window.OpenStep, step);
      EXPECT_TRUE(window.IsVisible());
      EXPECT_EQ(window.IsOpen(), step == 8);
      expectShrink((1 - (step - 1) / 7.0) * 0.5, "opening", step);
      window.Update();
    }
    EXPECT_EQ(window.OpenStep, 8);
    window.Close();
    // Close sets step 1 at once, which already cuts 80 / 14 = 5 rows at both ends for height 80.
    // Step 7 draws nothing, and the update after it resets CloseStep and hides the window.
    for (int step = 1; step <= 7; ++step) {
      EXPECT_EQ(window.CloseStep, step);
      EXPECT_TRUE(window.IsVisible());
      EXPECT_FALSE(window.IsOpen());
      expectShrink(step / 7.0 * 0.5, "closing", step);
      window.Update();
    }
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.CloseStep, 0);
    EXPECT_EQ(drawnRows().first, -1);
  }
}

TEST_F(WindowBaseTest, SetupDuringAJustBegunCloseCancelsIt) {
  TLcfWindow window(Services());
  window.Setup(0, 0, 64, 64, false);
  window.Close();
  window.Setup(0, 0, 64, 64, false);
  EXPECT_EQ(window.CloseStep, 0);
  EXPECT_TRUE(window.IsOpen());
  // A close two steps on runs to its end, and the window stays: it was set up again.
  window.Close();
  window.Update();
  window.Setup(0, 0, 64, 64, true);
  EXPECT_EQ(window.CloseStep, 2);
  // Six updates take CloseStep from 2 through 7 and then to 0. OpenStep is 1 afterwards, so the
  // updates spent on closing have not advanced the new opening.
  for (int i = 0; i < 6; ++i) window.Update();
  EXPECT_EQ(window.CloseStep, 0);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.OpenStep, 1);
  window.Hide();
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.OpenStep, 0);
  // Closing a hidden window does nothing.
  window.Close();
  EXPECT_EQ(window.CloseStep, 0);
}

TEST_F(WindowBaseTest, ScrollArrowsBlinkTwentyFramesOnAndTwentyOff) {
  ColourWindow window(Services());
  window.Setup(100, 60, 96, 80, false);
  window.ItemCount = 12;
  // With 12 rows and 4 visible, top row 2 leaves rows hidden both above and below, so both arrows
  // are due.
  window.SetTopRow(2);
  const uint8_t upArrow = test::FramePieceIndex(1, 1), downArrow = test::FramePieceIndex(1, 2);
  for (int frame = 0; frame < 100; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame counter " << window.FrameCounter);
    // Clears the screen before drawing, so an arrow left from the previous frame cannot pass for a
    // new one.
    for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, 0);
    window.Draw();
    const bool shown = (window.FrameCounter / 20) % 2 == 0;
    // Arrows at (X + Width div 2 - 8, Y) and (..., Y + Height - 8).
    EXPECT_EQ(Screen().GetScanLine(60)[140], test::IndexColor(shown ? upArrow : test::FramePieceIndex(2, 0)));
    EXPECT_EQ(Screen().GetScanLine(132)[140], test::IndexColor(shown ? downArrow : test::FramePieceIndex(2, 3)));
    window.Update();
  }
  // No up arrow at the top, no down arrow at the end.
  window.FrameCounter = 0;
  window.SetTopRow(0);
  window.Draw();
  EXPECT_EQ(Screen().GetScanLine(60)[140], test::IndexColor(test::FramePieceIndex(2, 0)));
  window.SetTopRow(8);
  window.Draw();
  EXPECT_EQ(Screen().GetScanLine(132)[140], test::IndexColor(test::FramePieceIndex(2, 3)));
}

TEST_F(WindowBaseTest, TheActiveCursorBlinksEveryTenFrames) {
  ColourWindow window(Services());
  window.Setup(0, 0, 96, 80, false);
  window.ItemCount = 4;
  window.SetActive(true);
  const TRect cursor = window.GetCursorRect(0);
  // Tells the two cursor frames apart by the top left corner pixel and gives -1 when neither is
  // there, which fails the comparisons below.
  auto frameShown = [&] {
    const uint8_t corner = window.FrameSheet.GetScanLine(cursor.Top)[cursor.Left];
    return corner == test::CursorPieceIndex(0, 0, 0) ? 0 : corner == test::CursorPieceIndex(1, 0, 0) ? 1 : -1;
  };
  EXPECT_EQ(frameShown(), 0);
  // Updates 1 to 10 show frame 0, 11 to 20 show frame 1, and so on. The count runs from k - 1
  // because the first update still draws the first frame of the cycle.
  for (int k = 1; k <= 45; ++k) {
    window.Update();
    EXPECT_EQ(frameShown(), ((k - 1) / 10) % 2) << "update " << k;
  }
  // Shown but not active: frame 1, steady.
  window.SetActive(false);
  window.SetCursorVisible(true);
  for (int k = 1; k <= 25; ++k) {
    window.Update();
    EXPECT_EQ(frameShown(), 1) << "update " << k;
  }
  // Hidden: the cell without cursor.
  window.SetCursorVisible(false);
  EXPECT_FALSE(window.Active);
  // The list was not refreshed after ItemCount was set, so the uncovered cell is compared with the
  // plain background and not with an item's index.
  EXPECT_EQ(window.FrameSheet.GetScanLine(cursor.Top)[cursor.Left], window.BackSheet.GetScanLine(cursor.Top)[cursor.Left]);
}

// ---- pictures from our own System picture

TEST_F(WindowBaseTest, FrameCornersEdgesAndTheStretchedBackgroundComeFromTheSystemPicture) {
  // Includes 60 x 20, where neither side is a multiple of 8 and the edge pieces do not fit evenly.
  for (const auto& [w, h] : {std::pair{96, 64}, std::pair{320, 80}, std::pair{60, 20}, std::pair{88, 32}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TLcfWindow window(Services());
    window.Setup(0, 0, w, h, false);
    const TLumenSheet& sheet = window.FrameSheet;
    // Which piece of the 4 x 4 frame covers (x, y), or -1 for the background.
    auto piece = [&](int x, int y) -> int {
      // The number of edge pieces between the corners, rounded up. A width of 60 gives 67 / 8 - 2
      // = 6, and the sixth piece covers x from 48 to 55, but the right corner takes over from 52.
      // Corners are therefore tested first.
      const int columns = (w + 7) / 8 - 2, rows = (h + 7) / 8 - 2;
      auto middle = [](int i) { return i % 2 != 0 ? 2 : 1; };
      const bool left = x < 8, right = x >= w - 8, top = y < 8, bottom = y >= h - 8;
      if ((left || right) && (top || bottom)) return test::FramePieceIndex(left ? 0 : 3, top ? 0 : 3);
      if (top || bottom) {
        const int i = x / 8;
        return i >= 1 && i <= columns ? test::FramePieceIndex(middle(i), top ? 0 : 3) : -1;
      }
      if (left || right) {
        const int i = y / 8;
        return i >= 1 && i <= rows ? test::FramePieceIndex(left ? 0 : 3, middle(i)) : -1;
      }
      return -1;
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int p = piece(x, y);
        // The 32 x 32 background is stretched over the whole window by integer division, so at
        // width 96 column 40 takes source column 40 x 32 / 96 = 13.
        const uint8_t want = p >= 0 ? static_cast<uint8_t>(p) : test::BackgroundIndex(x * 32 / w, y * 32 / h);
        ASSERT_EQ(sheet.GetScanLine(y)[x], want) << "at (" << x << ", " << y << ")";
      }
    }
    // Holds because neither an item nor a cursor has been drawn on this window.
    EXPECT_EQ(test::SheetPixels(window.BackSheet), test::SheetPixels(sheet));
    // Drawn onto the screen through the System picture's palette.
    window.X = 10;
    window.Y = 20;
    window.Draw();
    EXPECT_EQ(Screen().GetScanLine(20)[10], test::IndexColor(test::FramePieceIndex(0, 0)));
    EXPECT_EQ(Screen().GetScanLine(20 + h / 2)[10 + w / 2], test::IndexColor(sheet.GetScanLine(h / 2)[w / 2]));
  }
}

TEST_F(WindowBaseTest, CursorPiecesFillTheCursorRectangle) {
  TLcfWindow window(Services());
  window.Columns = 2;
  window.Setup(0, 0, 160, 80, false);
  window.SetActive(true);
  window.SetIndex(3);
  window.BlinkCounter = 0;
  // Draws the cell directly instead of through Update, so the blink counter set above decides the
  // cursor frame and no update can advance it first.
  window.DrawCell(3, true);
  const TRect r = window.GetCursorRect(3);
  // Item 3: column 1 of row 1; the cell is 80 - 16 + 8 wide and 16 high.
  EXPECT_EQ(r, Rect(84, 24, 156, 40));
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      // The outer 8 pixels on both sides are the end pieces 0 and 3. Between them pieces 2 and 1
      // alternate, starting with 2 at offset 8.
      const int column = x - r.Left < 8 ? 0 : x >= r.Right - 8 ? 3 : ((x - r.Left) / 8) % 2 != 0 ? 2 : 1;
      // The cursor is 16 pixels high, just enough for a top and a bottom row of pieces.
      const int row = y - r.Top < 8 ? 0 : 3;
      ASSERT_EQ(window.FrameSheet.GetScanLine(y)[x], test::CursorPieceIndex(0, column, row))
          << "at (" << x << ", " << y << ")";
    }
  }
  // The old cell is restored when the cursor moves on.
  window.SetIndex(0);
  window.DrawCell(3, false);
  EXPECT_EQ(window.FrameSheet.GetScanLine(r.Top)[r.Left], window.BackSheet.GetScanLine(r.Top)[r.Left]);
}

TEST_F(WindowBaseTest, TranslucentWindowsLayTheirBackgroundAtOpacity160OnMapAndBattle) {
  DataBase().LcfBattle.Field24 = 1;
  const uint16_t back = test::IndexColor(200);
  struct Case {
    uint8_t scene;
    bool translucent;
  };
  // The same setting is on for the four scenes, so the scene alone decides between blending and an
  // opaque background.
  for (const Case c : {Case{ssField, true}, Case{ssBattle, true}, Case{ssMenu, false}, Case{ssTitle, false}}) {
    SCOPED_TRACE(testing::Message() << "scene " << int{c.scene});
    System().SceneState = c.scene;
    TLcfWindow window(Services());
    window.Setup(0, 0, 96, 64, false);
    for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, back);
    window.Draw();
    for (const auto& [x, y] : {std::pair{40, 30}, std::pair{9, 9}, std::pair{80, 50}}) {
      // The points lie inside the 8 pixel frame, (9, 9) just barely, so the background is what is
      // expected there and not a frame piece.
      const uint16_t source = test::IndexColor(test::BackgroundIndex(x * 32 / 96, y * 32 / 64));
      EXPECT_EQ(Screen().GetScanLine(y)[x], c.translucent ? test::Blend(source, back, 160) : source)
          << "at (" << x << ", " << y << ")";
    }
    // The frame stays opaque.
    EXPECT_EQ(Screen().GetScanLine(0)[0], test::IndexColor(test::FramePieceIndex(0, 0)));
    // A translucent window keeps index 0 in FrameSheet where the background would be, and the
    // background reaches the screen when the window is drawn. An opaque one holds it in the sheet
    // itself: 40 x 32 / 96 = 13 and 30 x 32 / 64 = 15.
    EXPECT_EQ(window.FrameSheet.GetScanLine(30)[40], c.translucent ? 0 : test::BackgroundIndex(13, 15));
  }
}

TEST_F(WindowBaseTest, TheSmallBattleLayoutTightensRowsOnlyInBattle) {
  DataBase().LcfBattle.Field20 = 1;
  for (const uint8_t scene : {ssBattle, ssMenu}) {
    // Set before the window is constructed and set up, since the margins and row height are
    // expected to follow the scene.
    System().SceneState = scene;
    TLcfWindow window(Services());
    window.Setup(0, 172, 320, 68, false);
    const bool small = scene == ssBattle;
    EXPECT_EQ(window.RowHeight, small ? 15 : 16);
    EXPECT_EQ(window.MarginTop, small ? 3 : 8);
    EXPECT_EQ(window.CursorHeight, small ? 14 : 16);
    EXPECT_EQ(window.VisibleRows, 3);
    // The contents are one row higher than the window, 83 or 84 pixels here, which gives the ring
    // room for the row that is scrolling in or out.
    EXPECT_EQ(window.ContentsSheet.Height(), 68 + window.RowHeight);
  }
}

TEST_F(WindowBaseTest, ImmediateTextIsCopiedToTheFrameAndClippedToBothSheets) {
  TLcfWindow window(Services());
  window.Setup(0, 0, 64, 32, false);
  window.DrawText(8, 8, true, 2, "Abc");
  // The glyphs' ink in colour 2, with the shadow one pixel right and down.
  int ink = 0;
  for (int y = 10; y < 22; ++y) {
    for (int x = 8; x < 26; ++x) {
      const uint8_t pixel = window.FrameSheet.GetScanLine(y)[x];
      if (pixel == test::TextColorIndex(2)) ++ink;
      // Compares the sheets pixel by pixel, so the copy must have neither lost nor shifted the
      // ink.
      EXPECT_EQ(pixel == test::TextColorIndex(2), window.ContentsSheet.GetScanLine(y)[x] == test::TextColorIndex(2));
    }
  }
  // Guards the comparison above, which two empty sheets would also pass.
  EXPECT_GT(ink, 10);
  // Not immediate: only the contents.
  const std::vector<uint8_t> before = test::SheetPixels(window.FrameSheet);
  // Text that is not immediate waits in ContentsSheet, so the frame must keep the pixels it had.
  window.DrawText(8, 8, false, 4, "xyz");
  EXPECT_EQ(test::SheetPixels(window.FrameSheet), before);
  // Text far wider than the window, and places outside it: nothing outside is touched.
  window.DrawText(-30, 20, true, 0, std::string(5000, 'W'));
  window.DrawText(40, -9, true, 0, "W");
  window.DrawText(2000000000, 2000000000, true, 0, "W");
  window.DrawCell(100, true);
  window.DrawCell(-100, true);
}

}  // namespace
}  // namespace kestrel
