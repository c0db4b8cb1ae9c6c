#pragma once
// The picture of a message box, composed in memory: the text, wrapped to the box's width, over a
// white area, and a row of buttons in a grey strip below it. Needs no window and no display.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Rect.h"
#include "platform/SkinImage.h"

namespace kestrel {

// The message's lines: black over white.
TextStyle MessageBoxTextStyle();
// A button's label over the button's face.
TextStyle MessageBoxLabelStyle(bool pressed);

struct MessageBoxLine {
  std::string Text;
  TPoint At;      // top-left corner of its text cell
  int Width = 0;  // the renderer's width of the text
};

struct MessageBoxButton {
  std::string Label;
  TRect Rect;
  TPoint LabelAt;
  int LabelWidth = 0;
};

struct MessageBoxLayout {
  int Width = 0;
  int Height = 0;
  int LineHeight = 0;
  std::vector<MessageBoxLine> Lines;
  std::vector<MessageBoxButton> Buttons;

  // The button at a point of the box (edges of its rectangle included), or -1.
  int ButtonAt(TPoint at) const;
};

// Lays out a message (UTF-8, lines separated by "\n") and its buttons, in this order, for a screen
// of this size. Lines wrap between words at the box's width: a box is about 440 pixels of text
// wide, wider for a word that needs it, and as wide as the screen when its text would otherwise be
// taller than the screen; a word wider than that is broken between characters. No character is
// ever left out.
MessageBoxLayout LayOutMessageBox(TextRenderer& renderer, std::string_view message,
                                  const std::vector<std::string>& labels, int screenWidth, int screenHeight);

// The box's picture. focused: the button with the focus ring; pressed: the button held down by the
// mouse, or -1.
SkinImage DrawMessageBox(TextRenderer& renderer, const MessageBoxLayout& layout, int focused, int pressed);

}  // namespace kestrel
