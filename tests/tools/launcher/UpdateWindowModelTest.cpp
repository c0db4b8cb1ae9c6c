/*
 * Tests the progress window's model without a real window. The fixture shares one UpdateProgress
 * and one text recorder with the model: a test sets progress fields, calls Compose, then reads
 * pixels from the picture or texts from the recorder. The solid skin gives items known colours, so
 * a pixel tells which item was drawn there, and for the bar pieces which column of them.
 */
#include <gtest/gtest.h>

#include "tests/tools/launcher/SkinFixtures.h"
#include "tools/launcher/UpdateWindowModel.h"

namespace kestrel {
namespace {

using test::BarColour;
using test::SolidColour;

// The full bar is 440 + 16 = 456 columns, from x = 12 to 467.
constexpr int kBarX = 12, kBarY = 34, kBody = 440, kEnd = 16, kSpan = kBody + kEnd;

struct UpdateWindowTest : testing::Test {
  LauncherSkin skin = test::SolidSkin();
  UpdateProgress progress;
  RecordingTextRenderer text;
  // Declared last because it is built from the members above, and its constructor already draws a
  // text.
  UpdateWindowModel model{skin, progress, text, "3.5.5"};
};

TEST_F(UpdateWindowTest, StartsWithTheInitialisationText) {
  EXPECT_EQ(model.Width(), 480);
  EXPECT_EQ(model.Height(), 120);
  ASSERT_EQ(text.Drawn.size(), 1u);
  EXPECT_EQ(text.Drawn[0].Text, "Initialisation en cours...");
  EXPECT_EQ(text.Drawn[0].Rect, Rect(15, 10, 215, 35));
  EXPECT_EQ(text.Drawn[0].Style, (TextStyle{"Arial", 15, 400, 0x333333, 0xE7E7E7}));
}

TEST_F(UpdateWindowTest, TheBarGrowsFromTheEndPieceThenTheBody) {
  struct Case {
    float percent;
    int filled;
  };
  const Case cases[] = {
      {0, 0},
      {-5, 0},
      {0.1f, 1},  // rounded up
      {3.5f, kEnd},  // 15.96 columns
      {50, kSpan / 2},
      {96.49f, kBody},
      {98.9f, kSpan - 5},
      {100, kSpan},
      {250, kSpan},  // a server that sends more than it announced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(model.FilledColumns(c.percent), c.filled);
    progress.Percent = c.percent;
    const SkinImage picture = model.Compose();
    const int f = c.filled;
    for (int x = 0; x < model.Width(); ++x) {
      uint32_t want = SolidColour(SkinUpdater);
      // A short bar shows only the end piece, sliding in from the left: with f = 1, column 12
      // holds the piece's last column, 15.
      if (f <= kEnd) {
        // The end piece's rightmost f columns, at its own place.
        if (x >= kBarX && x < kBarX + f) want = BarColour(SkinUpdateBarEnd, kEnd - f + (x - kBarX));
      } else if (x >= kBarX && x < kBarX + f - kEnd) {
        // At 50 percent f is 228: the body covers x = 12 to 223 and the end piece follows from 224
        // to 239.
        want = BarColour(SkinUpdateBar, x - kBarX);
      } else if (x >= kBarX + f - kEnd && x < kBarX + f - kEnd + std::min(kEnd, kSpan - f)) {
        // Past 440 filled columns the end piece is cut to what remains, for example five columns
        // at f = 451.
        want = BarColour(SkinUpdateBarEnd, x - (kBarX + f - kEnd));
      }
      ASSERT_EQ(picture.At(x, kBarY + 3), want) << "column " << x;
    }
    EXPECT_EQ(picture.At(kBarX + 1, kBarY - 1), SolidColour(SkinUpdater));
    EXPECT_EQ(picture.At(kBarX + 1, kBarY + 20), SolidColour(SkinUpdater));
  }
}

TEST_F(UpdateWindowTest, EachPhaseDrawsItsTextsForTheNextPicture) {
  struct Case {
    int phase;
    std::vector<std::pair<std::string, TRect>> texts;
  };
  const Case cases[] = {
      {PhaseDownload,
       {{"12.3 Ko/s", Rect(350, 10, 450, 35)},
        {"45.68%", Rect(360, 64, 460, 89)},
        {"Téléchargement de la version: 3.5.5", Rect(15, 10, 215, 35)},
        {"Avancement: 1234 Ko / 56789 Ko", Rect(15, 65, 265, 90)}}},
      {PhasePreparation, {{"Préparation de l'installation", Rect(15, 10, 215, 35)}, {"45.68%", Rect(360, 10, 460, 35)}}},
      {PhaseInstallation, {{"Installation en cours", Rect(15, 10, 215, 35)}, {"45.68%", Rect(360, 10, 460, 35)}}},
  };
  // The values show the rounding: the speed keeps one decimal and the percentage two, while bytes
  // are divided by 1,000 and cut, so 56,789,999 reads 56789 and not 56790.
  progress.Speed = 12.34f;
  progress.Percent = 45.678f;
  progress.BytesDone = 1234567;
  progress.BytesTotal = 56789999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    progress.Phase = c.phase;
    // Drops the text from construction and those of the case before, so the comparison sees this
    // phase alone.
    text.Drawn.clear();
    model.Compose();
    std::vector<std::pair<std::string, TRect>> drawn;
    for (const auto& entry : text.Drawn) {
      drawn.emplace_back(entry.Text, entry.Rect);
      EXPECT_EQ(entry.Style, UpdateWindowModel::kTextStyle);
    }
    EXPECT_EQ(drawn, c.texts);
  }
}

TEST_F(UpdateWindowTest, TheCancelButtonLightsUpAndAsksExceptWhileInstalling) {
  // The button starts at (150, 86) and its far edges count as inside, so x = 330 still hits and x
  // = 331 does not.
  const TPoint inside{200, 90}, corner{150 + 180, 86 + 26}, outside{150 + 181, 90};
  const auto cancelShown = [&] { return model.Compose().At(200, 90) == SolidColour(SkinUpdaterCancel); };
  EXPECT_FALSE(cancelShown());
  // MouseMove returns true only when the highlight changes, which is when a new picture is needed.
  EXPECT_TRUE(model.MouseMove(inside));
  EXPECT_TRUE(cancelShown());
  EXPECT_FALSE(model.MouseMove(corner));  // edges included: still on
  EXPECT_TRUE(model.LeftDown(corner).AskCancel);
  EXPECT_FALSE(model.Draggable(corner));
  EXPECT_TRUE(model.MouseMove(outside));
  EXPECT_FALSE(cancelShown());
  const UpdatePress press = model.LeftDown(outside);
  EXPECT_FALSE(press.AskCancel);
  EXPECT_TRUE(press.Drag);

  progress.Phase = PhasePreparation;
  EXPECT_TRUE(model.MouseMove(inside));
  progress.Phase = PhaseInstallation;  // from now on the update cannot be stopped
  EXPECT_FALSE(cancelShown());
  EXPECT_FALSE(model.LeftDown(inside).AskCancel);
  EXPECT_TRUE(model.Draggable(inside));
  // The phase change hid the highlight from the picture but left it set; this move clears it,
  // though the pointer is still over the button.
  EXPECT_TRUE(model.MouseMove({201, 90}));  // the highlight goes off
  EXPECT_FALSE(model.CancelHighlight());
}

}  // namespace
}  // namespace kestrel
