/*
 * Drives the name-entry scene one frame at a time with chosen keys, then checks the name, cursor,
 * page, sounds, game state and drawn pixels. The fixture's constructor fills the database and
 * writes the face picture. Open then makes the save data, hands over the setup and runs one frame,
 * which starts the scene. Most tests place the cursor or name directly through the scene's two
 * windows and run a single frame with a key, so each check covers one key press. The sound log is
 * emptied whenever it is read, so a read covers just the frames since the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/LGD_Player.h"
#include "platform/Exception.h"
#include "scenes/LS_Name.h"
#include "tests/scenes/SceneFixture.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kLeft;
using test::kRight;
using test::kUp;

// Two heroes: Wren (id 1) with a face in cell 5 of "Faces", and Ash.
class NameSceneTest : public test::SceneTest {
protected:
  // Items(0) is hero id 1. The picture holds four 48-pixel cells across and two down, so face
  // index 5 is column 1 of the second row.
  NameSceneTest() {
    TLcfDataBase& db = DataBase();
    db.LcfPlayer.Clear();
    for (const char* name : {"Wren", "Ash"}) {
      TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
      hero.Name = name;
      InitStatCurves(hero.StatCurves);
    }
    db.LcfPlayer.Items(0)->FaceName = "Faces";
    db.LcfPlayer.Items(0)->FaceIndex = 5;
    // 192 x 96, cells 0-7, all index 3 (white).
    std::vector<uint8_t> faces = test::SolidPicture(192, 96, 3);
    game_.WriteFile("FaceSet/Faces.png", faces);
  }

  // The scene, set up for hero, page and current name, started.
  std::unique_ptr<TLcfNameScene> Open(int codePage = 1252, int32_t heroId = 1, int32_t page = 0, bool shown = false) {
    // The save data must exist before SetupName, which reaches the scene through save_->Hooks. The
    // first frame is what starts the scene, and the sounds taken after it are thrown away so that
    // tests see just those of their own keys.
    MakeSave(ssName, codePage);
    auto scene = std::make_unique<TLcfNameScene>(Scene());
    save_->Hooks.SetupName({heroId, page, shown});
    Frame(*scene);
    TakeSounds();
    return scene;
  }
  // This is the hero of the running game, not the database entry, so a test can see whether the
  // scene has written a name yet.
  TLcfgPlayerItem& Hero(int32_t id = 1) { return *save_->LcfgPlayer->GetHero(id); }
};

// Equality lets EXPECT_EQ compare cursor positions in one check, and the stream operator makes a
// failure print them as (column, row).
struct Cell {
  int32_t column, row;
  friend bool operator==(const Cell&, const Cell&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << "(" << c.column << ", " << c.row << ")";
  }
};

TEST_F(NameSceneTest, TheTableHoldsLettersSymbolsAndTheTwoLabels) {
  EXPECT_EQ(NameTableEntry(0, 0, 0), "A");
  EXPECT_EQ(NameTableEntry(0, 5, 5), "z");
  EXPECT_EQ(NameTableEntry(0, 6, 9), "9");
  EXPECT_EQ(NameTableEntry(0, 8, 6), "<Symbol>");
  EXPECT_EQ(NameTableEntry(1, 8, 6), "<Letter>");
  // An entry can be longer than one byte: "$F" fills one cell but adds two bytes to the name.
  EXPECT_EQ(NameTableEntry(1, 0, 5), "$F");
  EXPECT_EQ(NameTableEntry(1, 5, 3), "\\");
  EXPECT_EQ(NameTableEntry(1, 7, 3), "$z");
  for (int32_t page = 0; page < 2; ++page) {
    EXPECT_EQ(NameTableEntry(page, 8, 8), "<Done>");
    EXPECT_EQ(NameTableEntry(page, 8, 7), "");
    EXPECT_EQ(NameTableEntry(page, 8, 9), "");
  }
  int empty = 0;
  // The index unpacks to page i / 90, row i / 10 % 9 and column i % 10, so 89 is the last cell of
  // page 0 and 90 the first of page 1. The four empty cells are columns 7 and 9 of row 8 on both
  // pages, the second halves of the labels. A blank such as row 5, column 1 is a real entry
  // holding a space and is not counted.
  for (int32_t i = 0; i < 180; ++i) empty += NameTableEntry(i / 90, i / 10 % 9, i % 10).empty() ? 1 : 0;
  EXPECT_EQ(empty, 4);
  // A page, row or column outside the table gives an empty entry, not an error.
  EXPECT_EQ(NameTableEntry(2, 0, 0), "");
  EXPECT_EQ(NameTableEntry(0, 9, 0), "");
  EXPECT_EQ(NameTableEntry(0, 0, -1), "");
}

TEST_F(NameSceneTest, CursorMovesWrapAndStepOverTheLabelsEmptyCells) {
  struct Case {
    Cell from;
    uint32_t keys;
    Cell to;
  };
  const Case cases[] = {
      {{0, 8}, kDown, {0, 0}},  {{0, 0}, kUp, {0, 8}},   {{9, 0}, kRight, {0, 0}}, {{0, 0}, kLeft, {9, 0}},
      {{3, 4}, kRight, {4, 4}}, {{3, 4}, kDown, {3, 5}},
      // Right onto a label's second cell goes on to the next column; left onto it lands on the label.
      {{6, 8}, kRight, {8, 8}}, {{8, 8}, kRight, {0, 8}}, {{8, 8}, kLeft, {6, 8}}, {{0, 8}, kLeft, {8, 8}},
      // Up or down onto it: one column left, on the label.
      {{7, 7}, kDown, {6, 8}},  {{9, 0}, kUp, {8, 8}},   {{8, 8}, kDown, {8, 0}},  {{9, 7}, kDown, {8, 8}},
  };
  auto scene = Open();
  TLcfNameInputWindow& input = scene->NameInput;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " keys " << c.keys);
    // MoveTo places the cursor without a sound, so the single "Cursor" expected below comes from
    // the key.
    input.MoveTo(c.from.column, c.from.row);
    Frame(*scene, c.keys);
    EXPECT_EQ((Cell{input.Column, input.Row}), c.to);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cursor"});
    const bool label = c.to.row == 8 && (c.to.column == 6 || c.to.column == 8);
    // The right half of the table is shifted by 6 pixels: column 4 starts at 24 * 4 + 8 = 104,
    // column 5 at 24 * 5 + 14 = 134. On a label the cursor widens from 12 to 36 pixels, because
    // the label spans two columns.
    EXPECT_EQ(input.MarginLeft, 24 * c.to.column + (c.to.column < 5 ? 8 : 14));
    EXPECT_EQ(input.MarginTop, 16 * c.to.row + 8);
    EXPECT_EQ(input.CellWidth, label ? 36 : 12);
  }
  // No key: nothing moves, nothing sounds.
  Frame(*scene);
  EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(NameSceneTest, DecisionsAppendSwitchPagesRefuseLongNamesAndJumpToDone) {
  struct Case {
    const char* name;
    int32_t page;
    Cell at;
    const char* after;
    int32_t pageAfter;
    Cell cursorAfter;
    const char* sound;
  };
  const std::string ten = "ABCDEFGHIJ";
  // Lengths count bytes. Ten bytes still take a two-byte piece, while eleven refuse even the
  // one-byte "A", although the result would be twelve. A refused piece leaves both name and cursor
  // alone.
  const Case cases[] = {
      {"", 0, {0, 0}, "A", 0, {0, 0}, "Decision"},
      {"Wr", 0, {1, 5}, "Wr ", 0, {1, 5}, "Decision"},
      {"", 1, {5, 0}, "$F", 1, {5, 0}, "Decision"},
      {"Ab", 0, {6, 8}, "Ab", 1, {6, 8}, "Decision"},
      {"Ab", 1, {6, 8}, "Ab", 0, {6, 8}, "Decision"},
      // Ten bytes take one more; reaching exactly twelve jumps to "<Done>".
      {"ABCDEFGHIJ", 0, {0, 0}, "ABCDEFGHIJA", 0, {0, 0}, "Decision"},
      {"ABCDEFGHIJ", 1, {5, 0}, "ABCDEFGHIJ$F", 1, {8, 8}, "Decision"},
      {"ABCDEFGHI", 1, {5, 0}, "ABCDEFGHI$F", 1, {5, 0}, "Decision"},
      {"ABCDEFGHIJK", 0, {0, 0}, "ABCDEFGHIJK", 0, {0, 0}, "Buzzer"},
      {"ABCDEFGHIJKL", 1, {5, 0}, "ABCDEFGHIJKL", 1, {5, 0}, "Buzzer"},
      // The page switch and "<Done>" are not characters: they work on a full name.
      {"ABCDEFGHIJKL", 0, {6, 8}, "ABCDEFGHIJKL", 1, {6, 8}, "Decision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " page " << c.page << " at " << c.at);
    // A new scene for each case keeps the name and page of the last one from leaking in.
    auto scene = Open(1252, 1, c.page);
    scene->NameView.SetName(c.name);
    scene->NameInput.MoveTo(c.at.column, c.at.row);
    Frame(*scene, kDecision);
    EXPECT_EQ(scene->NameView.Name, c.after);
    EXPECT_EQ(scene->Page, c.pageAfter);
    // The page is held both by the scene and by the input window, and a switch has to change the
    // two together.
    EXPECT_EQ(scene->NameInput.Page, c.pageAfter);
    EXPECT_EQ((Cell{scene->NameInput.Column, scene->NameInput.Row}), c.cursorAfter);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{c.sound});
    // Typing stays inside the scene: the hero keeps the old name until "<Done>" is chosen.
    EXPECT_EQ(State().SceneState, ssName);
    EXPECT_EQ(Hero().GetName(), "Wren");
    // The view's cursor stands on the cell after the name.
    EXPECT_EQ(scene->NameView.MarginLeft, 48 + 16 * static_cast<int32_t>(std::string(c.after).size() / 2));
  }
}

TEST_F(NameSceneTest, DoneGivesTheNameOrRestoresTheCurrentOne) {
  auto scene = Open(1252, 2);
  // Open was called with shown false, so the name is empty here. "<Done>" on an empty name fills
  // in the hero's current one and stays in the scene; a second press is needed to leave.
  scene->NameInput.MoveTo(8, 8);
  Frame(*scene, kDecision);
  EXPECT_EQ(scene->NameView.Name, "Ash");
  EXPECT_EQ(State().SceneState, ssName);
  EXPECT_TRUE(scene->Started);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Decision"});

  scene->NameView.SetName("A$Fz");
  // The cursor still stands on "<Done>", so this press accepts the name, hides the window, clears
  // HeroId and leaves the screen dark for the field.
  Frame(*scene, kDecision);
  EXPECT_EQ(Hero(2).GetName(), "A$Fz");
  EXPECT_EQ(Hero(1).GetName(), "Wren");
  EXPECT_EQ(State().SceneState, ssField);
  EXPECT_FALSE(scene->Started);
  EXPECT_FALSE(scene->NameInput.IsVisible());
  EXPECT_EQ(scene->HeroId, 0);
  EXPECT_EQ(Screen().Brightness, 0);

  // The database's own name is kept as the database's.
  scene.reset();
  auto again = Open(1252, 2);
  again->NameView.SetName("Ash");
  again->NameInput.MoveTo(8, 8);
  Frame(*again, kDecision);
  // A typed name equal to the database's is stored as the single byte 1, not as a copy of the
  // text, so the raw Name field is checked here instead of GetName.
  EXPECT_EQ(Hero(2).Name, std::string(1, '\001'));
}

TEST_F(NameSceneTest, CancelRemovesTheLastPieceWhole) {
  struct Case {
    int codePage;
    std::string name, after;
  };
  // The code page decides what one piece is. 0x82 0xA0 is two characters in 1252 but one in 932,
  // where 0x82 is a lead byte, so the last byte alone does not tell how much to remove. A "$" with
  // nothing after it counts as a piece of its own.
  const Case cases[] = {
      {1252, "Wren", "Wre"},
      {1252, "W", ""},
      {1252, "", ""},
      {1252, "A$F", "A"},
      {1252, "$F$G", "$F"},
      {1252, "A$", "A"},
      {1252, "A\x82\xA0", "A\x82"},
      {932, "A\x82\xA0", "A"},
      {932, "\x82\xA0\x82\xA1", "\x82\xA0"},
      {932, "\x82\xA0z", "\x82\xA0"},
      // A lead byte that ends the name stands alone.
      {932, "z\x82", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ": " << testing::PrintToString(c.name));
    auto scene = Open(c.codePage);
    scene->NameView.SetName(c.name);
    Frame(*scene, kCancel);
    EXPECT_EQ(scene->NameView.Name, c.after);
    // The sound plays even when the name was already empty and nothing is removed.
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cancel"});
  }
}

TEST_F(NameSceneTest, PiecesAreDrawnWholeAtTheirFirstBytesPlace) {
  auto scene = Open(932);
  // "A" at byte 0, "$F" at 1, a double-byte character at 3, "b" at 5.
  const std::string name = "A$F\x82\xA0" "b";
  // The "b" in the literal above is split off because it is a hex digit and would otherwise be
  // read as part of the \xA0 escape.
  EXPECT_EQ(NamePieces(name, CodePage(932)), (std::vector<size_t>{0, 1, 3, 5}));
  scene->NameView.SetName(name);
  const TLumenSheet& view = scene->NameView.FrameSheet;
  // Each x follows from the piece's first byte: 16 pixels for every full pair of bytes before it,
  // plus 6 when the byte is odd. Byte 3 gives 48 + 16 + 6 = 70 and byte 5 gives 48 + 32 + 6 = 86.
  EXPECT_TRUE(test::ShowsText(Graphic(), view, 48, 8, 0, "A"));
  // "$F" is an extra glyph, which the fake services have no font for; the pieces after it show its width.
  EXPECT_TRUE(test::ShowsText(Graphic(), view, 70, 8, 0, "\x82\xA0"));
  EXPECT_TRUE(test::ShowsText(Graphic(), view, 86, 8, 0, "b"));
  EXPECT_EQ(scene->NameView.MarginLeft, 48 + 16 * 3);
  // The table's cells: columns 0-4 at 24 c + 8, 5-9 at 24 c + 14, rows at 16 r + 8.
  const TLumenSheet& input = scene->NameInput.FrameSheet;
  EXPECT_TRUE(test::ShowsText(Graphic(), input, 8, 8, 0, "A"));
  EXPECT_TRUE(test::ShowsText(Graphic(), input, 134, 8, 0, "a"));
  EXPECT_TRUE(test::ShowsText(Graphic(), input, 158, 136, 0, "<Symbol>"));
  // SetPage repaints the same sheet, so the reference taken above shows the new page.
  scene->NameInput.SetPage(1);
  EXPECT_TRUE(test::ShowsText(Graphic(), input, 8, 8, 0, "!"));
  EXPECT_TRUE(test::ShowsText(Graphic(), input, 158, 136, 0, "<Letter>"));
}

TEST_F(NameSceneTest, StartShowsTheFaceTheCurrentNameAndThePageGiven) {
  struct Case {
    int32_t page;
    bool shown;
    int32_t pageShown;
    const char* name;
  };
  // Pages other than 0 and 1 fall back to 0, and the flag alone decides whether the current name
  // is filled in.
  const Case cases[] = {{0, false, 0, ""}, {1, true, 1, "Wren"}, {2, false, 0, ""}, {-1, true, 0, "Wren"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    auto scene = Open(1252, 1, c.page, c.shown);
    EXPECT_TRUE(scene->Started);
    EXPECT_EQ(scene->NameInput.Page, c.pageShown);
    EXPECT_EQ(scene->NameView.Name, c.name);
    EXPECT_EQ(Screen().Brightness, 100);
    EXPECT_TRUE(scene->NameInput.Active);
    EXPECT_EQ(scene->FaceSheet.GetScanLine(10)[10], 3);
  }
  // The face on the screen at (40, 16), white where the picture is.
  auto scene = Open();
  scene->Draw();
  // Screen pixel (50, 20) is pixel (10, 4) of the face.
  EXPECT_EQ(Screen().GetScanLine(20)[50], 0xFFFF);
  // A face cell past the picture leaves the face empty.
  scene.reset();
  // The index is changed before the next Open because the face is loaded when the scene starts.
  // The sheet keeps its 48-pixel width and stays at index 0.
  DataBase().LcfPlayer.Items(0)->FaceIndex = 40;
  auto past = Open();
  ASSERT_EQ(past->FaceSheet.Width(), 48);
  EXPECT_EQ(past->FaceSheet.GetScanLine(10)[10], 0);
}

TEST_F(NameSceneTest, AHeroTheDatabaseLacksIsReportedBeforeAnythingChanges) {
  // Open is not used here, since its first frame would throw before the scene could be returned.
  MakeSave(ssName);
  TLcfNameScene scene(Scene());
  save_->Hooks.SetupName({7, 0, true});
  // The fill gives the screen a known colour, so a fade or any drawing before the error would
  // change the sampled pixel.
  Screen().FillRect(Rect(0, 0, 320, 240), RGBColor(10, 200, 30));
  const uint16_t before = Screen().GetScanLine(100)[100];
  try {
    Frame(scene);
    // FAIL leaves the test at once, so the checks after the catch run just when the error was
    // thrown.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Event script referenced a hero that does not exist.");
  }
  EXPECT_FALSE(scene.Started);
  EXPECT_EQ(Screen().GetScanLine(100)[100], before);
  EXPECT_FALSE(scene.NameInput.IsVisible());
  EXPECT_EQ(State().SceneState, ssName);
}

}  // namespace
}  // namespace kestrel
