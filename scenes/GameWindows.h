#pragma once
// The base of every window: a box drawn from the system graphic that holds a grid of items in rows
// and columns, a blinking cursor moved by the arrow keys, smooth scrolling of rows, and an opening
// and closing animation in which the box grows from and shrinks to its horizontal centre line.
// Items are drawn once into a ring of rows (ContentsSheet) and composed into the window image
// (FrameSheet), which is stretched onto the screen every frame.
#include <cstdint>
#include <string_view>

#include "gamestate/LGD_System.h"
#include "graphics/LumenSheet.h"
#include "platform/Rect.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfWindow {
public:
  // Text colours the windows use.
  static constexpr int32_t kNormalColor = 0;
  static constexpr int32_t kSystemColor = 1;
  static constexpr int32_t kDisabledColor = 3;
  // Opacity of the background of translucent windows.
  static constexpr int32_t kTranslucentOpacity = 160;

  // Creates the four sheets (no image yet) with one column.
  explicit TLcfWindow(TSceneServices& services);
  virtual ~TLcfWindow();
  TLcfWindow(const TLcfWindow&) = delete;
  TLcfWindow& operator=(const TLcfWindow&) = delete;

  // The overridable operations, in the order of the window's table; the table's ninth entry,
  // Create, is the constructor.
  // The cursor rectangle of an item in FrameSheet.
  virtual TRect GetCursorRect(int32_t index) const;
  // The item's cell in the ring of ContentsSheet.
  virtual TRect GetItemRect(int32_t index) const;
  // Draws item index at (x, y) of ContentsSheet; nothing in the base.
  virtual void DrawItem(int32_t x, int32_t y, int32_t index);
  virtual void ScrollDown();
  virtual void ScrollUp();
  // Moves Index by the repeating direction key; scrolls it into view by one row.
  virtual void MoveCursor();
  // FrameSheet := BackSheet with the ring unrolled over it, shifted by ScrollOffset.
  virtual void ComposeContents();
  // The cursor keys of a one-column window with CustomInput; nothing in the base.
  virtual void HandleCustomInput();
  // Redraws every visible item.
  virtual void Refresh();
  // Invisible at once.
  virtual void Hide();
  // Starts the closing animation.
  virtual void Close();
  // Once a frame while the window is in use: the animation, the cursor and the scrolling.
  virtual void Update();
  // Onto the screen board, while visible.
  virtual void Draw();
  // Text into ContentsSheet; Immediate also copies it to FrameSheet while the top row is 0.
  virtual void DrawText(int32_t x, int32_t y, bool immediate, int32_t color, std::string_view text);

  // Places and sizes the window and draws its frame; animate starts the opening. Cancels a close
  // that has just begun.
  void Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);
  void SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);
  // FrameSheet holds an image: opening, open or closing.
  bool IsVisible() const;
  bool IsOpen() const;
  // Restores item index's cursor rectangle, draws the cursor when asked and shown, then the item.
  void DrawCell(int32_t index, bool withCursor);
  // Held to 0..ItemCount - 1 (0 for an empty list), scrolled into view.
  void SetIndex(int32_t value);
  // Never below 0; redraws.
  void SetTopRow(int32_t value);
  void SetCursorVisible(bool value);
  void SetActive(bool value);

  int32_t Columns = 1;
  TLumenSheet FrameSheet;
  TLumenSheet BackSheet;
  TLumenSheet ContentsSheet;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t ColumnWidth = 0;
  int32_t RowHeight = 16;
  int32_t VisibleRows = 0;
  int32_t MarginLeft = 8;
  int32_t MarginTop = 8;
  int32_t CellWidth = 0;
  int32_t CursorHeight = 16;
  int32_t ItemCount = 0;
  int32_t Index = 0;
  int32_t TopRow = 0;
  int32_t ScrollOffset = 0;
  bool CursorVisible = false;
  bool Active = false;
  int32_t BlinkCounter = 0;
  int32_t OpenStep = 0;   // 0 hidden, 1-7 opening, 8 open
  int32_t CloseStep = 0;  // 0 not closing, 1-8 closing
  int32_t FrameCounter = 0;
  TLumenSheet TranslucentSheet;
  int32_t TextTop = 8;
  int32_t LineSpacing = 16;
  int32_t NoBackground = 0;
  bool CustomInput = false;

protected:
  TLcfgSystem& System() const { return services_.System; }
  TLcfSystemGraphic& Graphic() const { return *services_.System.SystemGraphic; }
  TMultiInput& Input() const { return services_.Game.GameInput; }
  TLumenBoard& Screen() const { return services_.Game.GameDraw.Board; }
  const TLcfDataBase& DataBase() const { return services_.Game.DataBase; }
  // The battle scene with the battle settings' small windows.
  bool SmallLayout() const;
  // The destination shrink of the opening and closing animation, at the top and at the bottom.
  int32_t Shrink() const;
  // Items per row, never below 1.
  int32_t ColumnCount() const { return Columns > 0 ? Columns : 1; }

  TSceneServices& services_;

private:
  // Clears the cells of a row in the ring and draws its items.
  void DrawRow(int32_t row);
  void DrawScrollArrows();
};

}  // namespace kestrel
