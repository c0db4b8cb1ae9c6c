/*
 * Computes where a message box's text and buttons go, then paints that layout into an image.
 * LayOutMessageBox splits the message into paragraphs, wraps them with Wrapper, places the buttons
 * from the bottom right and returns plain coordinates. DrawMessageBox and ButtonAt both work from
 * those coordinates, so what is drawn and what is clicked agree. Measuring and drawing must use
 * the same renderer and text styles, or the widths no longer fit.
 */
#include "platform/MessageBoxLayout.h"

#include <algorithm>
#include <utility>

namespace kestrel {

namespace {

// All sizes are in pixels. The layout and the drawing both derive the button strip from these, so
// its height is 2 * 12 + 26 = 50 in each.
constexpr int kTextHeight = 17;     // the font's cell
constexpr int kLineHeight = 20;     // room for descents below the cell
constexpr int kMargin = 18;         // around the text
constexpr int kPreferredTextWidth = 440;
constexpr int kMinWidth = 240;
constexpr int kStripPadding = 12;   // around the buttons
constexpr int kButtonHeight = 26;
constexpr int kMinButtonWidth = 88;
constexpr int kLabelPadding = 12;
constexpr int kButtonGap = 8;

// Used both to fill the board and as the background of the message's text style, so the text cells
// do not stand out.
constexpr uint32_t kTextArea = 0xFFFFFF;
constexpr uint32_t kStrip = 0xF0F0F0;
constexpr uint32_t kFace = 0xE1E1E1;
constexpr uint32_t kPressedFace = 0xCCE4F7;
constexpr uint32_t kBorder = 0xADADAD;
constexpr uint32_t kFocusBorder = 0x0078D7;
constexpr uint32_t kPressedBorder = 0x005499;

// The length of the UTF-8 character at text[at] (text is valid UTF-8).
size_t CharacterLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte alone gives the length: 0x41 is 1 byte, 0xC3 is 2, 0xE2 is 3 and 0xF0 is 4.
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Never reaches past the end of the text, even if the last character is cut short.
  return std::min(length, text.size() - at);
}

// Both views point into the caller's message, which must outlive them.
struct Word {
  std::string_view Gap;  // the spaces before it
  std::string_view Text;
};

std::vector<Word> SplitWords(std::string_view paragraph) {
  std::vector<Word> words;
  size_t at = 0;
  while (at < paragraph.size()) {
    const size_t start = paragraph.find_first_not_of(' ', at);
    // Only spaces are left, and they are dropped: "  a b " gives the gap and word pairs "  ", "a"
    // and " ", "b".
    if (start == std::string_view::npos) break;
    size_t end = paragraph.find(' ', start);
    if (end == std::string_view::npos) end = paragraph.size();
    words.push_back({paragraph.substr(at, start - at), paragraph.substr(start, end - start)});
    at = end;
  }
  return words;
}

std::vector<std::string_view> SplitLines(std::string_view message) {
  std::vector<std::string_view> paragraphs;
  size_t start = 0;
  for (;;) {
    const size_t end = message.find('\n', start);
    // A message always gives at least one paragraph, and a closing "\n" adds an empty one: "a\n"
    // gives "a" and "".
    paragraphs.push_back(message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return paragraphs;
}

// Fills lines greedily, one paragraph at a time. Wrap and BreakWord both append finished lines to
// lines_, while the line still being filled is held locally.
class Wrapper {
public:
  Wrapper(TextRenderer& renderer, int width) : renderer_(renderer), width_(width) {}

  std::vector<std::string> Wrap(std::string_view paragraph) {
    // The last call moved the vector out, so it is emptied before it is used again.
    lines_.clear();
    std::string line;
    bool first = true;
    for (const Word& word : SplitWords(paragraph)) {
      // Spaces that open the paragraph are kept; those where a line breaks are not.
      const std::string gap(first || !line.empty() ? word.Gap : std::string_view());
      first = false;
      // The whole candidate line is measured instead of adding up word widths, so the test uses
      // the width the renderer reports for the joined text.
      if (Fits(line + gap + std::string(word.Text))) {
        line += gap;
        line += word.Text;
        continue;
      }
      if (!line.empty()) lines_.push_back(std::move(line));
      line.clear();
      // The word is tried alone, without its gap. Opening spaces are therefore lost too when they
      // keep the first word from fitting.
      if (Fits(std::string(word.Text))) {
        line = word.Text;
      } else {
        // The last piece stays open, so the next word can follow it on the same line.
        line = BreakWord(word.Text);
      }
    }
    // Also runs for a paragraph without words, which gives one empty line and so keeps blank lines
    // in the message.
    lines_.push_back(std::move(line));
    return std::move(lines_);
  }

private:
  bool Fits(const std::string& text) { return renderer_.TextWidth(text, MessageBoxTextStyle()) <= width_; }

  // Puts out every full piece of the word; answers its last piece.
  std::string BreakWord(std::string_view word) {
    std::string piece;
    for (size_t at = 0; at < word.size();) {
      const size_t length = CharacterLength(word, at);
      const std::string_view character = word.substr(at, length);
      at += length;
      // An empty piece takes its character without a test, so one wider than the box still gets a
      // line of its own and no empty lines are put out.
      if (!piece.empty() && !Fits(piece + std::string(character))) lines_.push_back(std::exchange(piece, {}));
      piece += character;
    }
    return piece;
  }

  TextRenderer& renderer_;
  int width_;
  std::vector<std::string> lines_;
};

// Right and Bottom are exclusive, and the rectangle is clipped to the image, so one that reaches
// outside writes nothing there.
void Fill(SkinImage& image, const TRect& rect, uint32_t colour) {
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, image.Height); ++y) {
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, image.Width); ++x) image.At(x, y) = colour;
  }
}

// Draws a border one pixel thick, inside the rectangle.
void Frame(SkinImage& image, const TRect& rect, uint32_t colour) {
  Fill(image, Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1), colour);
  Fill(image, Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom), colour);
  Fill(image, Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom), colour);
  Fill(image, Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom), colour);
}

}  // namespace

TextStyle MessageBoxTextStyle() { return TextStyle{"Liberation Sans", kTextHeight, 400, kTextArea, 0x000000}; }

// Pressing changes only the background, so the label width measured for the unpressed style holds
// for both.
TextStyle MessageBoxLabelStyle(bool pressed) {
  return TextStyle{"Liberation Sans", kTextHeight, 400, pressed ? kPressedFace : kFace, 0x000000};
}

int MessageBoxLayout::ButtonAt(TPoint at) const {
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const TRect& r = Buttons[i].Rect;
    // Left and top edges belong to the button, right and bottom do not: one from 140 to 228 covers
    // x 140 to 227.
    if (at.X >= r.Left && at.X < r.Right && at.Y >= r.Top && at.Y < r.Bottom) return static_cast<int>(i);
  }
  return -1;
}

MessageBoxLayout LayOutMessageBox(TextRenderer& renderer, std::string_view message,
                                  const std::vector<std::string>& labels, int screenWidth, int screenHeight) {
  const TextStyle style = MessageBoxTextStyle();
  const std::vector<std::string_view> paragraphs = SplitLines(message);
  // The widest text that leaves both margins on the screen: 764 on a screen 800 wide. It stays at
  // least 1 on a tiny screen.
  const int widest = std::max(screenWidth - 2 * kMargin, 1);

  int wordWidth = 0;
  for (const std::string_view paragraph : paragraphs) {
    for (const Word& word : SplitWords(paragraph)) {
      wordWidth = std::max(wordWidth, renderer.TextWidth(word.Text, style));
    }
  }
  const auto wrapAll = [&](int width) {
    Wrapper wrapper(renderer, width);
    std::vector<std::string> lines;
    for (const std::string_view paragraph : paragraphs) {
      for (std::string& line : wrapper.Wrap(paragraph)) lines.push_back(std::move(line));
    }
    return lines;
  };
  const int stripHeight = 2 * kStripPadding + kButtonHeight;
  const auto heightOf = [&](const std::vector<std::string>& lines) {
    // Must agree with layout.Height below. It comes to 86 + 20 per line, so on a screen 600 high
    // 25 lines fit (586) and 26 do not (606).
    return 2 * kMargin + static_cast<int>(lines.size()) * kLineHeight + stripHeight;
  };
  // On a screen 800 wide, a longest word of 300 gives 440, one of 600 gives 600, and one of 900
  // gives 764 and is broken.
  std::vector<std::string> lines = wrapAll(std::min(std::max(kPreferredTextWidth, wordWidth), widest));
  // Wrapping again at full width is the last resort; a text still too tall keeps all its lines and
  // its full height.
  if (heightOf(lines) > screenHeight) lines = wrapAll(widest);

  MessageBoxLayout layout;
  layout.LineHeight = kLineHeight;
  int textWidth = 0;
  int y = kMargin;
  for (std::string& line : lines) {
    // Measured before the string is moved into the layout.
    const int width = renderer.TextWidth(line, style);
    textWidth = std::max(textWidth, width);
    layout.Lines.push_back({std::move(line), TPoint{kMargin, y}, width});
    y += kLineHeight;
  }

  int rowWidth = 0;
  for (const std::string& label : labels) {
    const int labelWidth = renderer.TextWidth(label, MessageBoxLabelStyle(false));
    const int width = std::max(kMinButtonWidth, labelWidth + 2 * kLabelPadding);
    // Positions are relative to the row's start for now, because the box's width depends on the
    // finished row.
    layout.Buttons.push_back({label, Bounds(rowWidth, 0, width, kButtonHeight), {}, labelWidth});
    rowWidth += width + kButtonGap;
  }
  // Takes off the gap after the last button: two buttons of 88 give 192 - 8 = 184. Without buttons
  // the result would be -8, hence the 0.
  rowWidth = std::max(rowWidth - kButtonGap, 0);

  // The widest of minimum, text and button row wins. For a short text and that row of 184, the
  // minimum of 240 beats 184 + 24 = 208.
  layout.Width = std::max({kMinWidth, textWidth + 2 * kMargin, rowWidth + 2 * kStripPadding});
  layout.Height = y + kMargin + stripHeight;
  // The buttons sit at the right of the strip, in their order.
  const int left = layout.Width - kStripPadding - rowWidth;
  const int top = layout.Height - kStripPadding - kButtonHeight;
  // Shifts the row into place. In the box 240 wide the row starts at 240 - 12 - 184 = 44, so the
  // buttons span 44 to 132 and 140 to 228. A label 20 wide starts 34 pixels into its button and 4
  // below its top.
  for (MessageBoxButton& button : layout.Buttons) {
    button.Rect = Bounds(left + button.Rect.Left, top, button.Rect.Width(), kButtonHeight);
    button.LabelAt = TPoint{button.Rect.Left + (button.Rect.Width() - button.LabelWidth) / 2,
                            top + (kButtonHeight - kTextHeight) / 2};
  }
  return layout;
}

SkinImage DrawMessageBox(TextRenderer& renderer, const MessageBoxLayout& layout, int focused, int pressed) {
  SkinImage board(layout.Width, layout.Height, kTextArea);
  const int stripTop = layout.Height - 2 * kStripPadding - kButtonHeight;
  Fill(board, Rect(0, stripTop, layout.Width, layout.Height), kStrip);
  const TextStyle style = MessageBoxTextStyle();
  for (const MessageBoxLine& line : layout.Lines) {
    // The rectangle runs to the box's right edge, not just to the measured width of the line.
    renderer.DrawText(board, Rect(line.At.X, line.At.Y, layout.Width, line.At.Y + layout.LineHeight), line.Text, style);
  }
  for (size_t i = 0; i < layout.Buttons.size(); ++i) {
    const MessageBoxButton& button = layout.Buttons[i];
    const bool down = static_cast<int>(i) == pressed;
    const TextStyle label = MessageBoxLabelStyle(down);
    // The face takes the label style's own background, so the two match in either state.
    Fill(board, button.Rect, label.Background);
    if (static_cast<int>(i) == focused) {
      const uint32_t ring = down ? kPressedBorder : kFocusBorder;
      Frame(board, button.Rect, ring);
      // A second frame one pixel further in makes the focus ring two pixels thick; other buttons
      // get one.
      Frame(board, Rect(button.Rect.Left + 1, button.Rect.Top + 1, button.Rect.Right - 1, button.Rect.Bottom - 1), ring);
    } else {
      Frame(board, button.Rect, down ? kPressedBorder : kBorder);
    }
    // Ends two pixels short of the right and bottom edges, the thickness of the focus ring.
    renderer.DrawText(board, Rect(button.LabelAt.X, button.LabelAt.Y, button.Rect.Right - 2, button.Rect.Bottom - 2),
                      button.Label, label);
  }
  return board;
}

}  // namespace kestrel
