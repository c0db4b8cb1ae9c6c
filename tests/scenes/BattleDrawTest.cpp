// The battle's picture and its windows' geometry: the draw order, the window places by layout and
// size, the status text and gauges, the marker, and the faults the picture must not show (a side-wide
// animation, a marker row outside the party, a gauge past its end).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "database/BattleSettingNames.h"
#include "database/BattlerAnimationData.h"
#include "gamestate/LGD_Screen.h"
#include "graphics/LumenPng.h"
#include "platform/Stream.h"
#include "tests/scenes/BattleFixture.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/RecordingGameWindow.h"

namespace kestrel {
namespace {

// The second system picture: every 16 x 16 cell one index, 100 + column + 5 row.
uint8_t GaugeCellIndex(int32_t column, int32_t row) { return static_cast<uint8_t>(100 + column + 5 * row); }
// Index of the cell in column 1, row 4 of the second system picture: 100 + 1 + 5 * 4 = 121. The
// unfilled part of a time gauge shows it.
constexpr uint8_t kTimeBody = 121;   // (16, 64)
// Column 4 of the same row, 100 + 4 + 20 = 124: the fill of a full time gauge. Column 3, index
// 123, is the fill of one that is still charging.
constexpr uint8_t kTimeFull = 124;   // (64, 64)
// Row 2 holds the HP gauge: 100 + 1 + 10 = 111 for the empty body, and 114 in column 4 for the
// full fill.
constexpr uint8_t kHpBody = 111;     // (16, 32)
constexpr uint8_t kHpFull = 114;     // (64, 32)
// The cell in column 0, row 0; the actor marker is the one below it, 100 + 5 * 1 = 105.
constexpr uint8_t kTargetMarker = 100;
constexpr uint8_t kActorMarker = 105;

// Builds an 8-bit PNG in memory by asking index(x, y) for every pixel. The palette is made from
// test::IndexColor, so a pixel drawn opaquely can be traced back to its index by comparing
// colours.
std::vector<uint8_t> Picture(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = test::IndexColor(static_cast<uint8_t>(i));
    // IndexColor packs 5 bits of red, 6 of green and 5 of blue. Each channel is shifted up to the
    // top of its byte (3, 2 and 3 places), so cutting it back to 16 bits gives the same colour
    // again.
    bitmap.Palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>((c >> 11) << 3), static_cast<uint8_t>(((c >> 5) & 63) << 2),
                      static_cast<uint8_t>((c & 31) << 3), 0};
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = index(x, y);
  }
  TMemoryStream stream;
  WritePngImage(bitmap, stream);
  return stream.Bytes();
}

// Fixture of the picture tests: the battle fixture plus a gauge sheet with a distinct index in
// each cell, and three short vocabulary terms that the status text is searched for.
class BattleDrawTest : public test::BattleTest {
protected:
  BattleDrawTest() {
    // 80 x 96 pixels make 5 columns and 6 rows of 16 x 16 cells, with indices 100 to 129. Since no
    // two cells share an index, one pixel tells which cell was drawn.
    game_.WriteFile("System2/Gauges.png", Picture(80, 96, [](int32_t x, int32_t y) { return GaugeCellIndex(x / 16, y / 16); }));
    DataBase().LcfSystem.System2Graphic = "Gauges";
    DataBase().LcfVocabulary.Term126 = "Fine";
    DataBase().LcfVocabulary.Term129 = "H";
    DataBase().LcfVocabulary.Term130 = "S";
  }

  // Changes the database only. A window that was already laid out keeps its old place and sheet
  // until its SetupLayout or SetupFor runs, so the tests lay windows out after calling this.
  void Settings(int32_t layout, bool small, bool transparent = false) {
    TLcfBattle& battle = DataBase().LcfBattle;
    battle.Field7 = layout;
    battle.Field20 = small ? 1 : 0;
    battle.Field24 = transparent ? 1 : 0;
  }
  // A solid monster picture of one index.
  void SolidMonster(TLcfMonsterItem& monster, const std::string& name, uint8_t index, int32_t size = 16) {
    // Both the file and the monster's Graphic must be in place before the battle is formed; the
    // tests call this ahead of Form.
    game_.WriteFile("Monster/" + name + ".png", Picture(size, size, [index](int32_t, int32_t) { return index; }));
    monster.Graphic = name;
  }
  // Reads the board as it stands, so something must have been drawn since the last change.
  uint16_t At(int32_t x, int32_t y) { return test::BoardPixel(Screen(), x, y); }
  static uint16_t Color(uint8_t index) { return test::IndexColor(index); }

  // Three heroes and two monsters, formed.
  void FormThree() {
    Hero("Wren");
    Hero("Tam");
    Hero("Oda");
    Monster("Ogre");
    Monster("Imp");
    Troop({1, 2});
    Form({1, 2, 3});
  }
};

using Order = TLcfBattleScene::TOrder;

// std::sort needs a strict order: an entry must not come before itself, and two different entries
// must not tie, or the picture would depend on the order in which battlers were gathered.
TEST_F(BattleDrawTest, CompareOrderIsATotalOrderSoAnySortGivesOnePicture) {
  struct Case {
    Order a, b;
    bool aFirst;
  };
  // An Order is written index, key, actor flag, so {5, 100, false} is enemy 5 at depth 100. It
  // precedes {1, 120, false} because the key is compared before the index.
  const std::vector<Case> cases = {
      {{5, 100, false}, {1, 120, false}, true},  // lower key first
      {{1, 120, true}, {5, 100, false}, false},
      {{3, 100, false}, {1, 100, false}, true},  // equal key: larger index first
      {{1, 100, true}, {3, 100, true}, false},
      {{2, 100, false}, {2, 100, true}, true},   // equal key and index: the enemy first
      {{2, 100, true}, {2, 100, false}, false},
      {{2, 100, true}, {2, 100, true}, false},   // not before itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.Index << "," << c.a.Key << "," << c.a.IsActor << ") vs (" << c.b.Index
                                    << "," << c.b.Key << "," << c.b.IsActor << ")");
    EXPECT_EQ(TLcfBattleScene::CompareOrder(c.a, c.b), c.aFirst);
  }

  // Every permutation of a list with ties sorts to the same sequence.
  std::vector<Order> list = {{1, 100, false}, {1, 100, true}, {2, 100, true}, {0, 90, false}, {3, 1100, false}};
  std::vector<Order> expected = list;
  // The expected list is sorted with CompareOrder too, but then pinned by hand below, so the
  // permutations are not merely compared with themselves.
  std::sort(expected.begin(), expected.end(), TLcfBattleScene::CompareOrder);
  // Turns an entry into a tuple, which can be compared and printed. Its plain ascending order
  // differs from CompareOrder, where the larger index goes first.
  const auto key = [](const Order& o) { return std::make_tuple(o.Key, o.Index, o.IsActor); };
  std::vector<std::tuple<int32_t, int32_t, bool>> want;
  for (const Order& o : expected) want.push_back(key(o));
  // At key 100, index 2 comes first; the two entries with index 1 follow, enemy before actor. Key
  // 1100 puts the last entry behind everything else in the list, hence in front in the picture.
  EXPECT_EQ(want, (std::vector<std::tuple<int32_t, int32_t, bool>>{
                      {90, 0, false}, {100, 2, true}, {100, 1, false}, {100, 1, true}, {1100, 3, false}}));
  // next_permutation reaches all 5! = 120 orders only when it starts from the lowest one, so the
  // list is first sorted by the same comparison that the loop uses.
  std::sort(list.begin(), list.end(), [&](const Order& a, const Order& b) { return key(a) < key(b); });
  do {
    std::vector<Order> sorted = list;
    std::sort(sorted.begin(), sorted.end(), TLcfBattleScene::CompareOrder);
    std::vector<std::tuple<int32_t, int32_t, bool>> got;
    for (const Order& o : sorted) got.push_back(key(o));
    ASSERT_EQ(got, want);
  } while (std::next_permutation(list.begin(), list.end(), [&](const Order& a, const Order& b) { return key(a) < key(b); }));
}

TEST_F(BattleDrawTest, DrawListPutsEqualDepthsByIndexAndABurstInFrontOfAll) {
  Hero("Wren");
  Monster("Ogre");
  Monster("Imp");
  Troop({1, 2});
  Form({1});
  TLcfgPlayerItem& wren = HeroAt(0);
  TLcfgMonsterItem& ogre = EnemyAt(0);
  TLcfgMonsterItem& imp = EnemyAt(1);
  // Both monsters get the same depth, leaving only the index and the actor flag to decide.
  ogre.Y = imp.Y = 120;
  // With Y at 0, GetBattleBottomY gives the distance from the hero's Y to the feet. Taking that
  // from 120 sets the feet at 120, level with the monsters, whatever the size of the hero's
  // picture.
  wren.Y = 0;
  wren.Y = 120 - wren.GetBattleBottomY();
  ASSERT_EQ(wren.GetBattleBottomY(), 120);

  // Hero id 1 equals the imp's index 1 at the same depth: the imp is drawn first (behind).
  std::vector<std::tuple<int32_t, bool>> drawn;
  // The list runs from back to front, so the ogre with index 0 comes last and covers the others.
  for (const Order& o : scene->BuildDrawList()) drawn.emplace_back(o.Index, o.IsActor);
  EXPECT_EQ(drawn, (std::vector<std::tuple<int32_t, bool>>{{1, false}, {1, true}, {0, false}}));

  // A bursting ogre comes last; a dead one that no longer shows is left out.
  ogre.StartExplode();
  // A dead monster stays in the list only while it still shows something, such as a burst. The imp
  // has none and drops out, while the ogre stays.
  imp.Hp = 0;
  drawn.clear();
  for (const Order& o : scene->BuildDrawList()) drawn.emplace_back(o.Index, o.IsActor);
  EXPECT_EQ(drawn, (std::vector<std::tuple<int32_t, bool>>{{1, true}, {0, false}}));
}

TEST_F(BattleDrawTest, EqualDepthsDrawTheSmallerIndexOnTop) {
  Hero("Wren");
  SolidMonster(Monster("Ogre"), "Ogre", 50);
  SolidMonster(Monster("Imp"), "Imp", 51);
  Troop({1, 2});
  Form({1});
  HeroAt(0).Y = 300;  // out of sight
  // The two solid pictures lie exactly on top of each other, so the pixel at their shared position
  // tells which was drawn last.
  for (int32_t i = 0; i < 2; ++i) {
    EnemyAt(i).X = 100;
    EnemyAt(i).Y = 60;
  }
  scene->Draw();
  EXPECT_EQ(At(100, 60), Color(50));
  // The imp moved one pixel lower is in front.
  EnemyAt(1).Y = 61;
  // Depth 61 now beats 60, and the key counts before the index: the imp covers the ogre although
  // its index is larger.
  scene->Draw();
  EXPECT_EQ(At(100, 60), Color(51));
}

TEST_F(BattleDrawTest, WindowsArePlacedByLayoutAndSize) {
  struct Case {
    int32_t layout;
    bool small;
    TRect status, enemies;
    int32_t commandX, commandY;
    TRect command;
  };
  // The small size takes 12 rows off the top and keeps the bottom edge: 160 becomes 172, and 80
  // becomes 92 in layout 2. In layouts 1 and 2 the enemy list starts at row 256, below the 240
  // rows of the screen, so it is never seen there but can still hold the choice.
  const std::vector<Case> cases = {
      {0, false, Rect(104, 160, 320, 240), Rect(0, 160, 104, 240), 28, 160, Rect(28, 160, 104, 240)},
      {0, true, Rect(104, 172, 320, 240), Rect(0, 172, 104, 240), 28, 160, Rect(28, 172, 104, 240)},
      {1, false, Rect(76, 160, 320, 240), Rect(0, 256, 32, 336), 244, 160, Rect(244, 160, 320, 240)},
      {1, true, Rect(76, 172, 320, 240), Rect(0, 256, 32, 336), 244, 160, Rect(244, 172, 320, 240)},
      {2, false, Rect(76, 160, 320, 240), Rect(0, 256, 32, 336), 0, 80, Rect(0, 80, 76, 160)},
      {2, true, Rect(76, 172, 320, 240), Rect(0, 256, 32, 336), 0, 80, Rect(0, 92, 76, 160)},
  };
  FormThree();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " small " << c.small);
    Settings(c.layout, c.small);
    // Windows store a place and a size, while the table holds left, top, right and bottom edges.
    const auto rect = [](const TLcfWindow& w) { return Rect(w.X, w.Y, w.X + w.Width, w.Y + w.Height); };
    scene->StatusWindow.SetupLayout();
    EXPECT_EQ(rect(scene->StatusWindow), c.status);
    EXPECT_EQ(scene->StatusWindow.RowHeight, c.small ? 15 : 16);
    EXPECT_EQ(scene->StatusWindow.MarginTop, c.small ? 2 : 8);
    // One row for each hero formed, not for the four that the window has room for.
    EXPECT_EQ(scene->StatusWindow.ItemCount, 3);
    scene->EnemyTargetWindow.SetupLayout();
    EXPECT_EQ(rect(scene->EnemyTargetWindow), c.enemies);
    scene->BattleMessageWindow.Reset();
    EXPECT_EQ(rect(scene->BattleMessageWindow), Rect(0, 0, 320, 80));
    // The command window is made inactive before each opening and again after the check, so no
    // case starts with the window still open from the one before.
    scene->CommandWindow.SetActive(false);
    scene->OpenCommandWindow(0);
    EXPECT_EQ(rect(scene->CommandWindow), c.command);
    scene->CommandWindow.SetActive(false);
  }
}

TEST_F(BattleDrawTest, StatusTextStandsPerMemberByLayout) {
  FormThree();
  // Set before SetupLayout, which draws the text at once. A change made after it would have to
  // wait for the window's own refresh.
  HeroAt(1).Hp = 77;
  HeroAt(1).Sp = 9;
  struct Case {
    int32_t layout;
    bool small;
  };
  for (const Case& c : std::vector<Case>{{0, false}, {0, true}, {1, false}, {1, true}}) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " small " << c.small);
    Settings(c.layout, c.small);
    scene->StatusWindow.SetupLayout();
    const TLumenSheet& sheet = scene->StatusWindow.FrameSheet;
    // Top margin plus one row: 8 + 16 = 24 in the normal size, 2 + 15 = 17 in the small one.
    const int32_t y = (c.small ? 2 : 8) + (c.small ? 15 : 16);  // the second member
    // The text is looked for on the window's own sheet, so x and y count from the window's corner
    // and not from the screen's.
    EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 8, y, 0, "Tam"));
    EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 84, y, 0, "Fine"));
    // Layout 0 has room for the current HP only. Layout 1 adds the labels, the maximum and the SP.
    // Numbers are padded on the left, HP to four places and SP to three, so 77 is searched for as
    // "  77".
    if (c.layout == 0) {
      EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 140, y, HeroAt(1).GetHpColor(), "  77"));
    } else {
      EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 140, y, 1, "H"));
      EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 152, y, HeroAt(1).GetHpColor(), "  77"));
      EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 218, y, HeroAt(1).GetSpColor(), "  9"));
      EXPECT_TRUE(test::ShowsText(Graphic(), sheet, 176, y, 0, "/ 500"));
    }
  }
}

TEST_F(BattleDrawTest, AnHpChangeShowsAtTheNextEighthFrame) {
  FormThree();
  Settings(0, false);
  scene->StatusWindow.SetupLayout();
  // Changed after the layout was drawn, so the sheet still holds the old number until the window
  // redraws its text.
  HeroAt(0).Hp = 321;
  // The text is redrawn when the counter is a multiple of 8. Frames 1 and 7 check both ends of the
  // wait; at 8 the new number must be there.
  for (int32_t frame : {1, 7}) {
    scene->StatusWindow.FrameCounter = frame;
    scene->StatusWindow.Draw();
    EXPECT_FALSE(test::ShowsText(Graphic(), scene->StatusWindow.FrameSheet, 140, 8, 0, " 321")) << "frame " << frame;
  }
  scene->StatusWindow.FrameCounter = 8;
  scene->StatusWindow.Draw();
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->StatusWindow.FrameSheet, 140, 8, 0, " 321"));
}

TEST_F(BattleDrawTest, TimeGaugesFillByTwentyFifthsAtTheirPlace) {
  FormThree();
  struct Case {
    int32_t layout;
    bool transparent;
    int32_t gauge;
    bool full;   // 25 segments
    bool empty;  // none
  };
  // A full gauge is 300000 in 25 segments, so one segment is worth 12000. 11999 / 12000 is 0 and
  // shows nothing, 12000 gives the first segment, and 300000 gives all 25.
  const std::vector<Case> cases = {
      {0, false, 300000, true, false}, {0, false, 11999, false, true}, {0, false, 12000, false, false},
      {1, true, 300000, true, false},  {1, true, 11999, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " gauge " << c.gauge);
    Settings(c.layout, false, c.transparent);
    scene->StatusWindow.SetupLayout();
    HeroAt(2).ActionGauge = c.gauge;
    // Only the status window is drawn here, not the whole scene, so the pixels of the case before
    // must be wiped first.
    Screen().Clear();
    scene->StatusWindow.Draw();
    // The gauge stands 176 pixels into the window in layout 0 and 212 in layout 1, that is at
    // screen column 104 + 176 = 280 or 76 + 212 = 288.
    const int32_t x = scene->StatusWindow.X + (c.layout == 0 ? 176 : 212);
    const int32_t y = 160 + 8 + 2 * 16 + 15;  // the third line's bottom row, under the text
    if (c.full) {
      EXPECT_EQ(At(x, y), Color(kTimeFull));
      EXPECT_EQ(At(x + 19, y), Color(kTimeFull));
    }
    if (c.empty) {
      EXPECT_EQ(At(x, y), Color(kTimeBody));
      EXPECT_EQ(At(x + 19, y), Color(kTimeBody));
    }
    if (!c.full && !c.empty) {
      // One segment is one pixel wide: the first pixel has the charging fill from column 3, and
      // the next already shows the empty body.
      EXPECT_EQ(At(x, y), Color(GaugeCellIndex(3, 4)));
      EXPECT_EQ(At(x + 1, y), Color(kTimeBody));
    }
  }
  // Without the transparent flag, layout 1 lays a translucent gauge over the text.
  Settings(1, false, false);
  scene->StatusWindow.SetupLayout();
  HeroAt(2).ActionGauge = 300000;
  Screen().Clear();
  scene->StatusWindow.Draw();
  // Column 298 is inside the third hero's gauge and row 215 is the bottom row of that line. A
  // blended pixel matches neither the plain fill colour nor the cleared screen.
  const uint16_t over = At(76 + 212 + 10, 160 + 8 + 32 + 15);
  EXPECT_NE(over, Color(kTimeFull));
  EXPECT_NE(over, 0);
}

TEST_F(BattleDrawTest, LayoutTwoGaugesStopAtTheirEnd) {
  FormThree();
  Settings(2, false);
  scene->StatusWindow.SetupLayout();
  HeroAt(0).Hp = 5000;  // beyond the maximum: no fill past the gauge
  // The second hero covers the other end of the range: with 0 HP not even the first pixel may be
  // filled.
  HeroAt(1).Hp = 0;
  Screen().Clear();
  scene->StatusWindow.Draw();
  // The HP gauge begins at the second text row of the window: 160 + 8 + 16 = 184.
  const int32_t line = 160 + 8 + 16;
  const int32_t x0 = 76;
  // The fill covers offsets 0 to 24 from its start at 48. Offset 24 is therefore its last pixel,
  // and 25 belongs to the cap, index 100 + 2 + 10 = 112. Each hero's gauges stand 80 pixels to the
  // right of the previous hero's.
  EXPECT_EQ(At(x0 + 48 + 24, line + 8), Color(kHpFull));
  EXPECT_EQ(At(x0 + 48 + 25, line + 8), Color(GaugeCellIndex(2, 2)));  // the right cap
  EXPECT_EQ(At(x0 + 80 + 48, line + 15), Color(kHpBody));              // 0 HP: no fill
}

TEST_F(BattleDrawTest, TheTargetMarkerPointsAtTheRowsBattlerAndNothingOutsideTheParty) {
  Hero("Wren");
  SolidMonster(Monster("Ogre"), "Ogre", 50, 32);
  Troop({1});
  Form({1});
  Settings(1, false);
  TLcfgMonsterItem& ogre = EnemyAt(0);
  ogre.X = 100;
  ogre.Y = 50;
  TLcfgPlayerItem& wren = HeroAt(0);
  wren.X = 250;
  wren.Y = 120;
  scene->EnemyTargetWindow.SetupLayout();
  // The marker is part of choosing a target; without this flag the scene has no choice to mark.
  scene->ChoosingEnemy = true;
  struct Case {
    int32_t row;
    bool shown;
    int32_t x, y;
  };
  // Rows count the enemies first and then the heroes. Row 0 is the ogre: 100 + 32 / 2 = 116, the
  // right edge of its picture. Row 1 is Wren: 250 - 24 = 226. With one of each, rows 2 and -1 name
  // nobody.
  for (const Case& c : std::vector<Case>{{0, true, 116, 50}, {1, true, 226, 120}, {2, false, 0, 0}, {-1, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    scene->EnemyTargetWindow.Index = c.row;
    scene->EnemyTargetWindow.FrameCounter = 0;
    // Cleared for each row, so a marker place left by an earlier row cannot pass for a new one,
    // and 0 proves that nothing was placed.
    scene->MarkerX = scene->MarkerY = 0;
    scene->Draw();
    if (c.shown) {
      EXPECT_EQ(scene->MarkerX, c.x);
      EXPECT_EQ(scene->MarkerY, c.y);
      // Eight pixels in from the corner is the middle of the 16 x 16 marker cell.
      EXPECT_EQ(At(c.x + 8, c.y + 8), Color(kTargetMarker));
    } else {
      EXPECT_EQ(scene->MarkerX, 0);
    }
  }
}

TEST_F(BattleDrawTest, TheActorMarkerStandsAboveTheCursorHero) {
  FormThree();
  Settings(1, false);
  scene->StatusWindow.SetupLayout();
  HeroAt(1).X = 200;
  HeroAt(1).Y = 100;
  // Index, visible cursor and active window are all set for the marker. The second half of the
  // test takes away only the activity, and the marker must vanish.
  scene->StatusWindow.SetIndex(1);
  scene->StatusWindow.SetCursorVisible(true);
  scene->StatusWindow.SetActive(true);
  Screen().Clear();
  scene->StatusWindow.Draw();
  // 8 pixels right of the hero's X and 32 above the hero's Y: 200 + 8 and 100 - 32.
  EXPECT_EQ(At(208, 68), Color(kActorMarker));
  scene->StatusWindow.SetActive(false);
  Screen().Clear();
  scene->StatusWindow.Draw();
  EXPECT_NE(At(208, 68), Color(kActorMarker));
}

TEST_F(BattleDrawTest, AnimationsCoverTheirTargetsAndASideAtOnceIsDrawnOnceCentred) {
  constexpr uint8_t kSpark = 60;
  // Every pixel of the sheet has the same index, so it does not matter which part of a cell falls
  // on a tested point.
  game_.WriteFile("Battle/Spark.png", Picture(480, 480, [](int32_t, int32_t) { return kSpark; }));
  TLcfAnimationItem& spark = *DataBase().LcfAnimation.AddNext();
  spark.Graphic = "Spark";
  spark.Field10 = apMiddle;
  TLcfAnimationCellItem& cell = *spark.Frames.AddNext()->Cells.AddNext();
  cell.Visible = 1;
  cell.Zoom = 100;
  Hero("Wren");
  Hero("Tam");
  Monster("Ogre");
  Monster("Imp");
  Troop({1, 2});
  Form({1, 2});
  // The places lie 120 pixels to either side of the centre column 160, far enough apart that a
  // drawing at one tested point does not reach another. The expectations of false depend on that
  // distance.
  const TPoint enemies[2] = {{40, 60}, {280, 60}};
  const TPoint heroes[2] = {{40, 200}, {280, 200}};
  for (int32_t i = 0; i < 2; ++i) {
    EnemyAt(i).X = enemies[i].X;
    EnemyAt(i).Y = enemies[i].Y;
    HeroAt(i).X = heroes[i].X;
    HeroAt(i).Y = heroes[i].Y;
  }
  struct Case {
    bool party;
    int32_t target;
    bool screen;
    bool first, second, centre;
  };
  // A target from 0 up is one battler, -1 is each battler of the side, and -2 is a single drawing
  // in the centre of the screen. The screen flag of the animation overrides the target, and target
  // 5, which names nobody, draws nothing.
  const std::vector<Case> cases = {
      {false, 0, false, true, false, false},  {false, 1, false, false, true, false},
      {false, -1, false, true, true, false},  {false, -2, false, false, false, true},
      {false, 0, true, false, false, true},   {false, 5, false, false, false, false},
      {true, 1, false, false, true, false},   {true, -1, false, true, true, false},
      {true, -2, false, false, false, true},  {true, -1, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.party ? "party" : "troop") << " target " << c.target << " screen " << c.screen);
    spark.Field9 = c.screen ? 1 : 0;
    // Stopped on both sides, since the cases switch from troop to party and an animation still
    // running from an earlier case would light points that must stay dark.
    save_->LcfgMonster->BattleAnimationRunning = false;
    save_->LcfgPlayer->BattleAnimationRunning = false;
    if (c.party) {
      save_->LcfgPlayer->ShowBattleAnimation(spark.ID, false, c.target);
    } else {
      save_->LcfgMonster->ShowBattleAnimation(spark.ID, false, c.target);
    }
    scene->Draw();
    const TPoint* spots = c.party ? heroes : enemies;
    // Comparing the truth of the match with the table checks both that the spark is there and that
    // it is absent.
    EXPECT_EQ(At(spots[0].X, spots[0].Y) == Color(kSpark), c.first);
    EXPECT_EQ(At(spots[1].X, spots[1].Y) == Color(kSpark), c.second);
    EXPECT_EQ(At(160, 80) == Color(kSpark), c.centre);
  }
}

TEST_F(BattleDrawTest, BackdropsFollowTheScreenShake) {
  // Pixel (x, y) of a picture holds 1 + x + 16 y.
  game_.WriteFile("Frame/Sky.png", Picture(16, 14, [](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + x + 16 * y); }));
  // 20 x 10 blocks of 16 pixels, numbered 1 to 200 from left to right and top to bottom, so a
  // block number still fits in a byte.
  game_.WriteFile("Backdrop/Field.png",
                  Picture(320, 160, [](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + x / 16 + 20 * (y / 16)); }));
  TLcfGroundItem& sky = *DataBase().LcfGround.AddNext();
  sky.Field17 = 1;  // a frame backdrop
  sky.Field21 = "Sky";
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  // Below the screen, so the hero does not cover a tested point.
  HeroAt(0).Y = 400;
  TLcfgScreen& effects = *save_->LcfgScreen;
  // In C++ the remainder of a negative number is negative: -7 % 16 is -7. Adding the divisor and
  // taking the remainder again gives 9, the matching column of the repeated tile.
  const auto floorMod = [](int32_t a, int32_t b) { return ((a % b) + b) % b; };
  struct Case {
    int32_t shakeX, shakeY;
  };
  // Both signs are covered, and shakes larger than a tile (-21 and -17, 18 and 30) check that the
  // tiling wraps more than once.
  for (const Case& c : std::vector<Case>{{0, 0}, {-5, 3}, {7, -9}, {-21, -17}, {18, 30}}) {
    SCOPED_TRACE(testing::Message() << "shake " << c.shakeX << ", " << c.shakeY);
    effects.ShakeX = c.shakeX;
    effects.ShakeY = c.shakeY;
    // With an empty name the backdrop comes from the terrain; further down a name is given and the
    // terrain id is 0.
    scene->SetupBackdrop("", sky.ID);
    scene->Draw();
    // The corners are included because a shifted tiling must still cover the screen to its edges,
    // without a gap.
    for (const TPoint p : {TPoint{0, 0}, TPoint{319, 239}, TPoint{100, 50}, TPoint{15, 16}, TPoint{304, 225}}) {
      // With shake (-5, 3) the point (0, 0) shows tile column 5 and row -3, which wraps to 11: 1 +
      // 5 + 16 * 11 = 182.
      const int32_t index = 1 + floorMod(p.X - c.shakeX, 16) + 16 * floorMod(p.Y - c.shakeY, 14);
      EXPECT_EQ(At(p.X, p.Y), Color(static_cast<uint8_t>(index))) << "at " << p.X << ", " << p.Y;
    }
    // The picture backdrop moves whole.
    scene->SetupBackdrop("Field", 0);
    scene->Draw();
    const TPoint p{100, 50};
    // With shake (-5, 3) this is column 105 / 16 = 6 and row 47 / 16 = 2, index 1 + 6 + 40 = 47.
    // For every shake in the list the point stays inside the picture, so no wrapping is needed
    // here.
    const int32_t index = 1 + (p.X - c.shakeX) / 16 + 20 * ((p.Y - c.shakeY) / 16);
    EXPECT_EQ(At(p.X, p.Y), Color(static_cast<uint8_t>(index)));
  }
}

// The same fixture under a second suite name, for the tests about what the windows say and how
// they answer.
class BattleWindowsTest : public BattleDrawTest {};

TEST_F(BattleWindowsTest, TheConditionStripShowsTheChosenEnemysConditionsAndHidesTheBox) {
  TLcfStatusItem& sleep = Condition("Sleep", 60);
  // Field3 is the colour in which the condition's name is written; the searches below expect 4 for
  // Sleep and 2 for Venom.
  sleep.Field3 = 4;
  TLcfStatusItem& venom = Condition("Venom", 40);
  venom.Field3 = 2;
  Hero("Wren");
  Monster("Ogre");
  Monster("Imp");
  Troop({1, 2});
  Form({1});
  Settings(0, false);
  // Only the second enemy has conditions, so moving the cursor between the rows must make the
  // strip come and go.
  EnemyAt(1).SetCondition(sleep.ID, 1);
  EnemyAt(1).SetCondition(venom.ID, 1);
  scene->BattleMessageWindow.Reset();
  scene->BattleMessageWindow.SetLine(0, "Ogre appears");
  scene->EnemyTargetWindow.SetupLayout();
  scene->ChoosingEnemy = true;
  struct Case {
    int32_t row;
    bool strip;
  };
  // Row 1 is visited twice, to show that the strip returns after it was hidden and not only on its
  // first use.
  for (const Case& c : std::vector<Case>{{1, true}, {0, false}, {1, true}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    scene->EnemyTargetWindow.SetIndex(c.row);
    scene->Draw();
    TLcfWindow& strip = scene->EnemyTargetWindow.ConditionStrip;
    EXPECT_EQ(scene->EnemyTargetWindow.HasShownConditions(), c.strip);
    // The strip's top-left frame piece, or the box's: both lie at (0, 0).
    EXPECT_EQ(At(1, 1), Color(test::FramePieceIndex(0, 0)));
    if (c.strip) {
      EXPECT_TRUE(test::ShowsText(Graphic(), strip.FrameSheet, 8, 8, 4, "Sleep"));
      EXPECT_TRUE(test::ShowsText(Graphic(), strip.FrameSheet, 8 + 54, 8, 2, "Venom"));
    } else {
      EXPECT_TRUE(test::ShowsText(Graphic(), scene->BattleMessageWindow.FrameSheet, 8, 8, 0, "Ogre appears"));
    }
  }
  // Hiding the list hides the strip.
  scene->EnemyTargetWindow.Hide();
  EXPECT_FALSE(scene->EnemyTargetWindow.ConditionStrip.IsVisible());
}

TEST_F(BattleWindowsTest, MessageBoxHoldsFourLinesAndDrawsThemFromTheTop) {
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  TLcfBattleMessageWindow& box = scene->BattleMessageWindow;
  box.Reset();
  // Four lines of 16 pixels plus a margin of 8 at the top and bottom fill the box's 80 rows
  // exactly; the last line starts at 8 + 3 * 16 = 56.
  for (int32_t i = 0; i < 4; ++i) box.SetLine(i, "Line " + std::to_string(i));
  EXPECT_EQ(box.Lines[3], "Line 3");
  // The box is as high as its four lines need: every one shows whole.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(test::ShowsText(Graphic(), box.FrameSheet, 8, 8 + 16 * i, 0, "Line " + std::to_string(i))) << i;
  }
  // Emptying one line must erase its old text from the sheet and leave the other lines as they
  // are.
  box.SetLine(0, "");
  EXPECT_FALSE(test::ShowsText(Graphic(), box.FrameSheet, 8, 8, 0, "Line 0"));
  EXPECT_TRUE(test::ShowsText(Graphic(), box.FrameSheet, 8, 56, 0, "Line 3"));
  // The first index on either side of the valid range 0 to 3 must be refused with an exception.
  for (int32_t bad : {-1, 4}) EXPECT_ANY_THROW(box.SetLine(bad, "x")) << bad;
}

// The last of the four lines reaches the screen: its band differs with and without its text.
TEST_F(BattleWindowsTest, TheMessageBoxsLastLineIsOnTheScreen) {
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  HeroAt(0).Y = 400;
  TLcfBattleMessageWindow& box = scene->BattleMessageWindow;
  const auto band = [this] {
    std::vector<uint16_t> pixels;
    for (int32_t y = 56 + 2; y < 56 + 15; ++y) {
      for (int32_t x = 8; x < 8 + 6 * 6; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  };
  box.Reset();
  box.SetLine(0, "Line 0");
  scene->Draw();
  const std::vector<uint16_t> without = band();
  // The only change between the two drawings, so any difference in the band comes from this text.
  box.SetLine(3, "Line 3");
  scene->Draw();
  EXPECT_NE(band(), without);
  // Below the box, the backdrop.
  box.Hide();
  scene->Draw();
  // Row 84 is just below the box, which ends at row 80. It must look the same with and without the
  // box, while row 76 lies on the frame.
  const uint16_t backdrop = At(4, 84);
  box.Reset();
  scene->Draw();
  EXPECT_EQ(At(4, 84), backdrop);
  EXPECT_NE(At(4, 76), backdrop) << "the box's frame";
}

TEST_F(BattleWindowsTest, HeroCommandRowsNameTheCommandsAndAMissingOneIsAnEmptyRefusedRow) {
  TLcfBattleCMD& commands = DataBase().LcfBattle.Commands;
  // Emptied first so that the two commands added next get the ids 1 and 2, which the hero's list
  // refers to.
  commands.Clear();
  TLcfBattleCMDItem& attack = *commands.AddNext();
  attack.Name = "Strike";
  attack.Type = 0;
  TLcfBattleCMDItem& flee = *commands.AddNext();
  flee.Name = "Flee";
  flee.Type = 5;
  DataBase().LcfVocabulary.Term119 = "Row";
  TLcfPlayerItem& wren = Hero("Wren");
  // The -1 entries make no rows. Three commands and the closing "Row" entry give the four rows
  // expected below, with the unknown id 9 keeping its place as the second one.
  wren.BattleCommands = {1, 9, 2, -1, -1, -1, -1};  // 9: deleted from the catalog
  Monster("Ogre");
  Troop({1});
  Form({1});
  Settings(0, false);
  for (const bool canEscape : {true, false}) {
    SCOPED_TRACE(testing::Message() << "escape " << canEscape);
    // Set before SetupFor draws the rows: the escape command, type 5, is written in colour 3
    // instead of 0 when escape is not allowed.
    scene->CanEscapeFlag = canEscape;
    TLcfCommandWindow2& window = scene->CommandWindow;
    window.SetupFor(1, 28, 160);
    ASSERT_EQ(window.ItemCount, 4);
    EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 8, 8, 0, "Strike"));
    EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 8, 40, canEscape ? 0 : 3, "Flee"));
    EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 8, 56, 0, "Row"));
    // The missing command's row is empty.
    bool ink = false;
    for (int32_t y = 24; y < 40; ++y) {
      for (int32_t x = 8; x < 68; ++x) ink = ink || test::ShowsText(Graphic(), window.FrameSheet, x, y, 0, "x");
    }
    EXPECT_FALSE(ink);
  }
  // Decision on the empty row: the buzzer, and the window stays for another choice.
  scene->Phase = bpActorCommand;
  scene->ActorIndex = 0;
  scene->Actor = &HeroAt(0);
  scene->CommandOrder[0] = 0;
  TLcfCommandWindow2& window = scene->CommandWindow;
  window.SetupFor(1, 28, 160);
  // Row 1 is the one whose command id 9 is not in the catalog.
  window.SetIndex(1);
  window.SetActive(true);
  // Empties the sound log, so the check below sees only what the key press caused.
  TakeSounds();
  Frame(window, test::kDecision);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Buzzer"});
  EXPECT_TRUE(window.Active);
  EXPECT_EQ(scene->Phase, bpActorCommand);
  // A refused choice must leave no action behind, or the hero would act without having chosen.
  EXPECT_TRUE(scene->ActionQueue.empty());
}

TEST_F(BattleDrawTest, TimersInBattleAndTheFrameAreDrawnLast) {
  game_.WriteFile("Frame/Border.png", Picture(320, 240, [](int32_t x, int32_t y) {
                    return static_cast<uint8_t>(x < 2 || y < 2 ? 90 : 0);
                  }));
  DataBase().LcfSystem.FramePicture = "Border";
  Hero("Wren");
  Monster("Ogre");
  Troop({1});
  Form({1});
  TLcfgPartyInfo& party = Party();
  // Both timers run and are visible in every case, so only the in-battle flag decides whether each
  // is drawn during the battle.
  party.Timer1Frames = 600;
  party.Timer1Running = party.Timer1Visible = 1;
  party.Timer2Frames = 600;
  party.Timer2Running = party.Timer2Visible = 1;
  struct Case {
    uint8_t firstInBattle, secondInBattle;
    int32_t frame;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 0}, {0, 1, 1}, {1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << int{c.firstInBattle} << int{c.secondInBattle} << " frame " << c.frame);
    party.Timer1InBattle = c.firstInBattle;
    party.Timer2InBattle = c.secondInBattle;
    DataBase().LcfSystem.ShowFrame = c.frame;
    // Loaded again for each case, because the frame picture belongs to the loaded graphics and
    // changes with the case.
    Graphic().LoadGraphics("Panes", "Gauges", c.frame ? "Border" : "");
    // The expected band is made by drawing just the wanted timers on an empty screen. The first
    // stands at column 4 and the second at 276, and rows 130 to 169 take in both.
    Screen().Clear();
    if (c.firstInBattle) Graphic().DrawTimer(600, 4, 140);
    if (c.secondInBattle) Graphic().DrawTimer(600, 276, 140);
    std::vector<uint16_t> want;
    for (int32_t y = 130; y < 170; ++y) {
      for (int32_t x = 0; x < 320; ++x) want.push_back(At(x, y));
    }
    scene->Draw();
    std::vector<uint16_t> got;
    for (int32_t y = 130; y < 170; ++y) {
      for (int32_t x = 0; x < 320; ++x) got.push_back(At(x, y));
    }
    // With the frame shown, its border covers the left two columns of the band, so the band cannot
    // equal the bare timers; the border pixel itself is checked instead.
    if (c.frame) {
      EXPECT_EQ(At(0, 150), Color(90));
    } else {
      EXPECT_EQ(got, want);
    }
  }
}

// One composed frame per layout, pinned on purpose: any change to the battle's picture shows here
// (the screen is written as PNG on a mismatch).
TEST_F(BattleDrawTest, AComposedFramePerLayoutKeepsItsPicture) {
  SolidMonster(Monster("Ogre"), "Ogre", 50, 32);
  SolidMonster(Monster("Imp"), "Imp", 51, 24);
  Hero("Wren");
  Hero("Tam");
  Troop({1, 2});
  Form({1, 2});
  HeroAt(0).X = 250;
  HeroAt(0).Y = 90;
  HeroAt(1).X = 270;
  HeroAt(1).Y = 120;
  // A full gauge beside a half one: 150000 / 12000 gives 12 of the 25 segments, so both the full
  // and the charging fill are in the picture.
  HeroAt(0).ActionGauge = 300000;
  HeroAt(1).ActionGauge = 150000;
  // One checksum of the whole screen per layout. They depend on everything set up in this test, so
  // a change to a place, a text or a number here changes them as well.
  const uint32_t golden[3] = {3766618806u, 2001592290u, 1098025641u};
  for (int32_t layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    Settings(layout, false);
    scene->Reset();
    // Every random answer is 0 while the troop is set up again, so nothing in the picture depends
    // on chance.
    Random().Fallback = [](int32_t) { return 0; };
    save_->LcfgMonster->Setup(1);
    EnemyAt(0).ShowPopupNumber(42, 0);
    // The popup's timer is fixed after ShowPopupNumber has started it, so the number is always
    // drawn at the same stage of its movement.
    EnemyAt(0).PopupTimer = 100;
    scene->StatusWindow.SetupLayout();
    scene->OpenCommandWindow(0);
    scene->BattleMessageWindow.Reset();
    scene->BattleMessageWindow.SetLine(0, "Choose a foe");
    scene->EnemyTargetWindow.SetupLayout();
    scene->EnemyTargetWindow.SetIndex(1);
    scene->ChoosingEnemy = true;
    scene->Draw();
    const TLumenBoard& board = Screen();
    // The pitch is passed along because a row of the board may take more bytes than its visible
    // pixels.
    const uint32_t crc = test::TRecordingGameWindow::Crc(board.GetBits(), board.Width(), board.Height(), board.Pitch());
    EXPECT_EQ(crc, golden[layout]) << std::hex << crc;
    // A mismatch does not stop the loop, so the remaining layouts are still compared and each
    // differing one leaves its own picture.
    if (crc != golden[layout]) DumpScreen("battle_layout_" + std::to_string(layout));
    scene->CommandWindow.SetActive(false);
  }
}

}  // namespace
}  // namespace kestrel
