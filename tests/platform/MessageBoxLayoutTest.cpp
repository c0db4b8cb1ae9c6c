#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/MessageBoxLayout.h"

namespace kestrel {
namespace {

// What the renderer draws for one text alone, on a background of its style's colour.
SkinImage Alone(TextRenderer& renderer, const std::string& text, const TextStyle& style, int width, int height) {
  SkinImage image(width, height, style.Background);
  renderer.DrawText(image, Rect(0, 0, width, height), text, style);
  return image;
}

// The first pixel where the board, at this place, differs from the picture; empty when none does.
std::string Difference(const SkinImage& board, TPoint at, const SkinImage& picture) {
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      if (!board.Contains(at.X + x, at.Y + y)) return "outside the board at " + std::to_string(x) + "," + std::to_string(y);
      if (board.At(at.X + x, at.Y + y) != picture.At(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

int InkOf(const SkinImage& image, uint32_t background) {
  return static_cast<int>(std::count_if(image.Pixels.begin(), image.Pixels.end(), [&](uint32_t c) { return c != background; }));
}

// Every line and every label of the box, each compared with the renderer's drawing of it alone.
void ExpectDrawnWhole(TextRenderer& renderer, const MessageBoxLayout& layout, const SkinImage& board) {
  ASSERT_EQ(board.Width, layout.Width);
  ASSERT_EQ(board.Height, layout.Height);
  const TextStyle text = MessageBoxTextStyle();
  for (const MessageBoxLine& line : layout.Lines) {
    // A margin on the right keeps any ink past the last advance.
    const SkinImage alone = Alone(renderer, line.Text, text, line.Width + 4, layout.LineHeight);
    EXPECT_EQ(Difference(board, line.At, alone), "") << line.Text;
    if (!line.Text.empty()) {
      EXPECT_GT(InkOf(alone, text.Background), 10) << line.Text;
    }
  }
  for (const MessageBoxButton& button : layout.Buttons) {
    const TextStyle label = MessageBoxLabelStyle(false);
    const SkinImage alone = Alone(renderer, button.Label, label, button.LabelWidth, label.Height);
    EXPECT_EQ(Difference(board, button.LabelAt, alone), "") << button.Label;
    EXPECT_GT(InkOf(alone, label.Background), 10) << button.Label;
    EXPECT_GE(button.LabelAt.X, button.Rect.Left + 2);
    EXPECT_LE(button.LabelAt.X + button.LabelWidth, button.Rect.Right - 2);
    EXPECT_LE(button.Rect.Right, layout.Width);
    EXPECT_LE(button.Rect.Bottom, layout.Height);
  }
}

std::vector<std::string> TextsOf(const MessageBoxLayout& layout) {
  std::vector<std::string> texts;
  for (const MessageBoxLine& line : layout.Lines) texts.push_back(line.Text);
  return texts;
}

TEST(MessageBoxLayout, BoardHoldsEachLineAndLabelAsTheRendererDrawsThemAlone) {
  FreeTypeTextRenderer renderer;
  struct Case {
    const char* message;
    std::vector<std::string> labels;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Ce programme n'a pas terminé l'installation.\nÊtes-vous sûr de vouloir arrêter ?",
       {"Oui", "Non"},
       {"Ce programme n'a pas terminé l'installation.", "Êtes-vous sûr de vouloir arrêter ?"}},
      {"Afin que la mise à jour prenne effet,\nle programme va se relancer.",
       {"OK"},
       {"Afin que la mise à jour prenne effet,", "le programme va se relancer."}},
      {"DirectDraw Error\n(DDERR_GENERIC)\n\nInsufficient memory.",
       {"Yes", "No"},
       {"DirectDraw Error", "(DDERR_GENERIC)", "", "Insufficient memory."}},
      {"Cannot open file \"セーブ\". No such file or directory", {"OK"},
       {"Cannot open file \"セーブ\". No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const MessageBoxLayout layout = LayOutMessageBox(renderer, c.message, c.labels, 1024, 768);
    EXPECT_EQ(TextsOf(layout), c.lines);
    ASSERT_EQ(layout.Buttons.size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(layout.Buttons[i].Label, c.labels[i]);
    for (int focused = 0; focused < static_cast<int>(c.labels.size()); ++focused) {
      ExpectDrawnWhole(renderer, layout, DrawMessageBox(renderer, layout, focused, -1));
    }
  }
}

TEST(MessageBoxLayout, ButtonsAreFoundWhereTheyAreDrawnAndShowFocusAndPress) {
  RecordingTextRenderer renderer;
  const MessageBoxLayout layout = LayOutMessageBox(renderer, "Souhaitez-vous conserver vos sauvegardes ?", {"Oui", "Non"}, 1024, 768);
  ASSERT_EQ(layout.Buttons.size(), 2u);
  const TRect yes = layout.Buttons[0].Rect, no = layout.Buttons[1].Rect;
  EXPECT_LT(yes.Right, no.Left);  // in their order, apart
  EXPECT_EQ(yes.Top, no.Top);
  // Below the text.
  EXPECT_GE(yes.Top, layout.Lines.back().At.Y + layout.LineHeight);
  struct Probe {
    TPoint at;
    int button;
  };
  for (const Probe& p : {Probe{{yes.Left, yes.Top}, 0}, Probe{{yes.Right - 1, yes.Bottom - 1}, 0}, Probe{{yes.Right, yes.Top}, -1},
                         Probe{{no.Left, no.Top + 3}, 1}, Probe{{no.Right - 1, no.Top}, 1}, Probe{{no.Left, no.Top - 1}, -1},
                         Probe{{5, 5}, -1}}) {
    EXPECT_EQ(layout.ButtonAt(p.at), p.button) << p.at.X << "," << p.at.Y;
  }
  // The focus and the press change the buttons' pixels and nothing else.
  const SkinImage plain = DrawMessageBox(renderer, layout, 0, -1);
  for (const auto& [focused, pressed] : {std::pair{1, -1}, std::pair{0, 0}, std::pair{1, 1}}) {
    const SkinImage other = DrawMessageBox(renderer, layout, focused, pressed);
    bool changed = false;
    for (int y = 0; y < plain.Height; ++y) {
      for (int x = 0; x < plain.Width; ++x) {
        if (plain.At(x, y) == other.At(x, y)) continue;
        changed = true;
        EXPECT_NE(layout.ButtonAt({x, y}), -1) << x << "," << y;
      }
    }
    EXPECT_TRUE(changed) << focused << " " << pressed;
  }
}

// The message without any space, for comparing what was laid out with what was given.
std::string Unspaced(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n') out += c;
  }
  return out;
}

TEST(MessageBoxLayout, LongTextsWrapAndGrowToTheScreenButAreNeverCut) {
  FreeTypeTextRenderer renderer;
  const TextStyle style = MessageBoxTextStyle();
  std::string sentences;
  for (int i = 0; i < 6; ++i) sentences += "Échec de l'installation : le répertoire choisi est plein ou protégé. ";
  std::string path = "/home/joueuse";
  for (int i = 0; i < 30; ++i) path += "/dossier-très-long-" + std::to_string(i);
  struct Case {
    std::string message;
    int screenWidth;
    int screenHeight;
  };
  const Case cases[] = {
      {sentences, 1024, 768},                          // wraps at about 440 pixels
      {"Cannot open file \"" + path + "\". No such file or directory", 1024, 768},  // a word wider than the screen
      {"Le chemin " + path.substr(0, 120) + " est introuvable.", 1024, 768},      // a word that widens the box
      {sentences + "\n" + sentences + sentences + sentences + sentences, 640, 480},  // taller than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 40));
    const MessageBoxLayout layout = LayOutMessageBox(renderer, c.message, {"OK"}, c.screenWidth, c.screenHeight);
    // Every character is there, in order, and only spaces were taken out where lines break.
    std::string laidOut;
    for (const MessageBoxLine& line : layout.Lines) laidOut += line.Text;
    EXPECT_EQ(Unspaced(laidOut), Unspaced(c.message));
    EXPECT_GT(layout.Lines.size(), 2u);
    EXPECT_LE(layout.Width, c.screenWidth);
    for (const MessageBoxLine& line : layout.Lines) {
      EXPECT_EQ(line.Width, renderer.TextWidth(line.Text, style));
      EXPECT_LE(line.At.X + line.Width, layout.Width - 10) << line.Text;
    }
    ExpectDrawnWhole(renderer, layout, DrawMessageBox(renderer, layout, 0, -1));
  }
  // Short words wrap near 440 pixels; a text too tall for the screen takes its whole width.
  const MessageBoxLayout narrow = LayOutMessageBox(renderer, sentences, {"OK"}, 1024, 768);
  EXPECT_LE(narrow.Width, 440 + 2 * 18);
  EXPECT_GT(narrow.Width, 400);
  const MessageBoxLayout tall = LayOutMessageBox(renderer, cases[3].message, {"OK"}, 640, 480);
  EXPECT_GT(tall.Width, 560);
  // A word wider than the box is broken between characters, the box as wide as the screen.
  const MessageBoxLayout broken = LayOutMessageBox(renderer, cases[1].message, {"OK"}, 1024, 768);
  EXPECT_GT(broken.Width, 960);
}

TEST(MessageBoxLayout, KeepsTheLinesItIsGiven) {
  RecordingTextRenderer renderer;  // 8 pixels a character
  struct Case {
    const char* message;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\n\nb", {"a", "", "b"}},
      {"  indented\nnext", {"  indented", "next"}},
      {"", {""}},
      {"trailing  ", {"trailing"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextsOf(LayOutMessageBox(renderer, c.message, {"OK"}, 1024, 768)), c.lines) << c.message;
  }
  // 440 pixels hold 55 characters: words move to the next line whole, without their space.
  const std::string words = std::string(50, 'x') + " " + std::string(10, 'y') + " z";
  EXPECT_EQ(TextsOf(LayOutMessageBox(renderer, words, {"OK"}, 1024, 768)),
            (std::vector<std::string>{std::string(50, 'x'), std::string(10, 'y') + " z"}));
}

}  // namespace
}  // namespace kestrel
