#include <gtest/gtest.h>

#include <string>

#include "scenes/GameWindowsSimple.h"
#include "tests/scenes/WindowFixture.h"

namespace kestrel {
namespace {

using test::ShowsText;
using test::WindowTest;

class SimpleWindowsTest : public WindowTest {};

TEST_F(SimpleWindowsTest, GoldShowsOnceTheWindowHasOpened) {
  Begin();
  System().SceneState = ssField;
  DataBase().LcfVocabulary.Term95 = "Gold";
  int32_t gold = 4321;
  TLcfGoldWindow window(Services(), [&] { return gold; });
  window.SetupAndRefresh(232, 0, 88, 32, true);
  const std::vector<uint8_t> empty = test::SheetPixels(window.FrameSheet);
  for (int step = 1; step < 7; ++step) {
    window.Update();
    EXPECT_EQ(test::SheetPixels(window.FrameSheet), empty) << "step " << step;
  }
  window.Update();
  ASSERT_TRUE(window.IsOpen());
  TLcfSystemGraphic& graphic = *System().SystemGraphic;
  // "%6d" at Width - 6 L - 44, the term at Width - 6 L - 8 (L = 4).
  EXPECT_TRUE(ShowsText(graphic, window.FrameSheet, 20, 8, 0, "  4321"));
  EXPECT_TRUE(ShowsText(graphic, window.FrameSheet, 56, 8, 1, "Gold"));
  // Set up without animation, the amount is there at once.
  gold = 999999;
  DataBase().LcfVocabulary.Term95 = "G";
  window.SetupAndRefresh(232, 0, 88, 32, false);
  EXPECT_TRUE(ShowsText(graphic, window.FrameSheet, 38, 8, 0, "999999"));
  EXPECT_TRUE(ShowsText(graphic, window.FrameSheet, 74, 8, 1, "G"));
}

TEST_F(SimpleWindowsTest, HelpTextSpacesBecomeHalfSpacesOnlyInSingleByteText) {
  struct Case {
    int codePage;
    std::string in, out;
  };
  const Case cases[] = {
      {1252, "Heals 50 HP", "Heals\00150\001HP"},
      {1252, " \x81 ", "\001\x81\001"},  // nothing is double-byte in 1252
      {932, "a b", "a\001b"},
      // The second byte of a double-byte character is never looked at; 0x81 0x40 is the wide space.
      {932, "\x81\x40 \x82\x20", "\x81\x40\001\x82\x20"},
      // A lead byte at the end stands alone.
      {932, "a \x82", "a\001\x82"},
      {932, "\x82", "\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ": " << testing::PrintToString(c.in));
    EXPECT_EQ(HalfSpaced(c.in, CodePage(c.codePage)), c.out);
  }

  Begin();
  TLcfHelpWindow help(Services());
  help.Setup(0, 0, 320, 32, false);
  help.SetText("Aa b");
  EXPECT_EQ(help.Text, "Aa\001b");
  TLcfSystemGraphic& graphic = *System().SystemGraphic;
  // The "b" after a half space is 3 pixels closer.
  EXPECT_TRUE(ShowsText(graphic, help.FrameSheet, 8, 8, 0, "Aa\001b"));
  EXPECT_TRUE(ShowsText(graphic, help.FrameSheet, 23, 8, 0, "b"));
  // The same text again draws nothing new; another text replaces it.
  help.FrameSheet.FillRect(Rect(0, 0, 4, 4), 250);
  help.SetText("Aa b");
  EXPECT_EQ(help.FrameSheet.GetScanLine(0)[0], 250);
  help.SetText("Zz");
  EXPECT_NE(help.FrameSheet.GetScanLine(0)[0], 250);
  EXPECT_TRUE(ShowsText(graphic, help.FrameSheet, 8, 8, 0, "Zz"));
  help.Hide();
  EXPECT_EQ(help.Text, "");
  EXPECT_FALSE(help.IsVisible());
}

}  // namespace
}  // namespace kestrel
