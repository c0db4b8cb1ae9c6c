/*
 * Drives the debug scene for switches and variables with key presses and checks its cursors, drawn
 * text, sounds and stored values. The left window picks a block of ten ids, the right window one
 * id of that block, and the value window edits a variable digit by digit. The fixture tests run
 * the scene alone, one frame for each key, on a database and save built in the constructor. The
 * last test runs a whole game through the harness, with small forwarding scenes for the title and
 * the field, to see the cursors survive a reset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gamestate/LGD_Player.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Debug.h"
#include "tests/scenes/SceneFixture.h"
#include "tests/support/FakeScenes.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kLeft;
using test::kRight;
using test::kUp;

// 150 switches and 230 variables, each named after its id.
class DebugSceneTest : public test::SceneTest {
protected:
  // The first frame starts the scene, and its sounds are dropped so that a test hears only what
  // its own keys cause.
  DebugSceneTest() {
    TLcfDataBase& db = DataBase();
    for (int32_t id = 1; id <= 150; ++id) db.LcfSwitch.GetOrCreate(id)->Name = "Sw" + std::to_string(id);
    for (int32_t id = 1; id <= 230; ++id) db.LcfVariable.GetOrCreate(id)->Name = "Var" + std::to_string(id);
    TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
    hero.Name = "Wren";
    InitStatCurves(hero.StatCurves);
    MakeSave(ssDebug);
    scene_ = std::make_unique<TLcfDebugScene>(Scene());
    Frame(*scene_);
    TakeSounds();
  }
  ~DebugSceneTest() override { scene_.reset(); }

  // Each press is one whole frame, so the scene has handled a key before the next arrives; zero
  // times runs no frame.
  void Press(uint32_t keys, int times = 1) {
    for (int i = 0; i < times; ++i) Frame(*scene_, keys);
  }
  // Into the right window on row, from the left window.
  void IntoRow(int32_t row) {
    // Moves down from wherever the right cursor stands, so row is the row reached only when that
    // cursor starts at the top, as in a fresh scene.
    Press(kDecision);
    Press(kDown, row);
  }

  std::unique_ptr<TLcfDebugScene> scene_;
};

TEST_F(DebugSceneTest, PagesRunThroughBothKindsWithTheRowKept) {
  TLcfDebugScene& scene = *scene_;
  Press(kDown, 3);
  // The cursor counts blocks over all pages of a kind: page times 10 plus the row. Row 3 of the
  // second page is 13, which is block 131-140. 150 switches need two pages and 230 variables
  // three, so the variable cursor runs 3, 13, 23.
  EXPECT_EQ(scene.DebugSwitchCursor, 3);
  TakeSounds();
  struct Step {
    uint32_t key;
    int32_t page, switchCursor, variableCursor;
  };
  const Step steps[] = {
      {kRight, 0, 13, 0},  // switches 101-200
      {kRight, 1, 13, 3},  // past the last switch page: variables, page 0
      {kRight, 1, 13, 13}, {kRight, 1, 13, 23},
      {kRight, 0, 3, 23},  // past the last variable page: switches, page 0
      {kLeft, 1, 3, 23},   // before page 0: the variables' last page
      {kLeft, 1, 3, 13},   {kLeft, 1, 3, 3},
      {kLeft, 0, 13, 3},  // the switches' last page
  };
  // Each step starts from the state the one before it left, so the order of the table matters.
  for (const Step& s : steps) {
    Press(s.key);
    SCOPED_TRACE(testing::Message() << "page " << s.page << " " << s.switchCursor << " " << s.variableCursor);
    EXPECT_EQ(scene.DebugPage, s.page);
    EXPECT_EQ(scene.DebugSwitchCursor, s.switchCursor);
    EXPECT_EQ(scene.DebugVariableCursor, s.variableCursor);
    EXPECT_EQ(scene.LeftWindow.Index, 3);
    EXPECT_TRUE(scene.LeftWindow.Active);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cursor"});
  }
  // Switches 101-200, block 131-140 at row 3 of the left and in the right.
  TLcfSystemGraphic& graphic = Graphic();
  // An octal escape takes at most three digits, so \001 ends before 0101 and the range reads
  // 0101-0110. Rows are 16 pixels apart from y 8, which puts row 3 at 56 and the tenth row at 152.
  EXPECT_TRUE(test::ShowsText(graphic, scene.LeftWindow.FrameSheet, 8, 8, 0, "S\001[\0010101-0110\001]"));
  EXPECT_TRUE(test::ShowsText(graphic, scene.LeftWindow.FrameSheet, 8, 56, 0, "S\001[\0010131-0140\001]"));
  EXPECT_TRUE(test::ShowsText(graphic, scene.RightWindow.FrameSheet, 8, 8, 0, "0131:Sw131"));
  EXPECT_TRUE(test::ShowsText(graphic, scene.RightWindow.FrameSheet, 180, 8, 0, "[\001OFF\001]"));
  EXPECT_TRUE(test::ShowsText(graphic, scene.RightWindow.FrameSheet, 8, 152, 0, "0140:Sw140"));
}

TEST_F(DebugSceneTest, SwitchesToggleAndRowsPastTheCatalogAreBlankAndDeaf) {
  TLcfDebugScene& scene = *scene_;
  // Right moves the cursor from 0 to 10 and four downs make it 14, block 141-150; row 9 there is
  // switch 150, the last one named.
  Press(kRight);
  Press(kDown, 4);  // switches 141-150
  IntoRow(9);
  EXPECT_TRUE(scene.RightWindow.Active);
  EXPECT_FALSE(scene.LeftWindow.Active);
  TakeSounds();
  Press(kDecision);
  EXPECT_EQ(State().GetSwitch(150), 1);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Decision"});
  EXPECT_TRUE(test::ShowsText(Graphic(), scene.RightWindow.FrameSheet, 180, 152, 0, "[ ON ]"));
  Press(kDecision);
  EXPECT_EQ(State().GetSwitch(150), 0);
  EXPECT_TRUE(scene.RightWindow.Active);

  // Block 151-160: nothing drawn, decision ignored.
  Press(kCancel);
  EXPECT_TRUE(scene.LeftWindow.Active);
  EXPECT_FALSE(scene.RightWindow.CursorVisible);
  Press(kDown);
  EXPECT_EQ(scene.DebugSwitchCursor, 15);
  // The frame sheet equals the back sheet only when no text was drawn over the background.
  const std::vector<uint8_t> blank = test::SheetPixels(scene.RightWindow.BackSheet);
  std::vector<uint8_t> right = test::SheetPixels(scene.RightWindow.FrameSheet);
  EXPECT_EQ(right, blank);
  IntoRow(0);
  TakeSounds();
  Press(kDecision);
  EXPECT_TRUE(TakeSounds().empty());
  EXPECT_EQ(State().GetSwitch(151), 0);
  EXPECT_TRUE(scene.RightWindow.Active);
}

TEST_F(DebugSceneTest, TheEditorTypesSignAndDigitsAndStoresOnlyOnDecision) {
  // shown is the text when the editor opens, typed the text after the keys, and stored the
  // variable after decision or cancel.
  struct Case {
    int32_t value;
    std::string shown;
    std::vector<uint32_t> keys;  // in the value window, cursor on the last digit first
    std::string typed;
    bool decide;
    int32_t stored;
  };
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  // The text is a sign and seven digits, indexes 0 to 7, so seven lefts take the cursor from the
  // last digit to the sign.
  const std::vector<uint32_t> toSign(7, kLeft);
  auto then = [](std::vector<uint32_t> a, std::vector<uint32_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Digits turn without carry or borrow: down on the last 0 gives 9, up on 9 gives 0. For 1234,
  // three lefts reach the thousands at index 4, then the ups set 1, 2, 3 and 4 with a right
  // between them. Values beyond seven digits show as 9999999 with their sign; decision stores what
  // is shown, so kMin becomes -9999999, while cancel leaves kMin as it was.
  const Case cases[] = {
      {0, "+0000000", then(toSign, {kUp}), "+0000000", true, 0},
      {0, "+0000000", {kLeft, kLeft, kLeft, kUp, kRight, kUp, kUp, kRight, kUp, kUp, kUp, kRight, kUp, kUp, kUp, kUp},
       "+0001234", true, 1234},
      {1234, "+0001234", then(toSign, {kDown}), "-0001234", true, -1234},
      {0, "+0000000", {kDown}, "+0000009", true, 9},
      {9, "+0000009", {kUp}, "+0000000", true, 0},
      {-5, "-0000005", {kUp, kUp}, "-0000007", true, -7},
      {kMax, "+9999999", {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kUp}, "+0999999", true, 999999},
      {kMin, "-9999999", {}, "-9999999", true, -9999999},
      {kMin, "-9999999", {kUp}, "-9999990", false, kMin},
  };
  // Every case has its own variable, and its row is id - 1. That holds only while the cases fit
  // the first block of ten.
  int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " to " << c.typed);
    ++id;
    State().SetVariable(id, c.value);
    scene_ = std::make_unique<TLcfDebugScene>(Scene());
    // Set before the first frame, so the scene opens on the variables.
    scene_->DebugPage = 1;
    Frame(*scene_);
    IntoRow(id - 1);
    Press(kDecision);
    TLcfDebugValueWindow& editor = scene_->ValueWindow;
    ASSERT_TRUE(editor.Active);
    EXPECT_EQ(editor.Text(), c.shown);
    EXPECT_EQ(editor.Index, 7);
    EXPECT_TRUE(test::ShowsText(Graphic(), editor.FrameSheet, 8, 8, 0, c.shown.substr(0, 1)));
    for (const uint32_t key : c.keys) Press(key);
    EXPECT_EQ(editor.Text(), c.typed);
    // Characters are 12 pixels apart from x 8, so the last digit, index 7, is at 92.
    EXPECT_TRUE(test::ShowsText(Graphic(), editor.FrameSheet, 8 + 12 * 7, 8, 0, c.typed.substr(7, 1)));
    // Nothing is written while typing.
    EXPECT_EQ(State().GetVariable(id), c.value);
    Press(c.decide ? kDecision : kCancel);
    EXPECT_FALSE(editor.IsVisible());
    EXPECT_TRUE(scene_->RightWindow.Active);
    EXPECT_EQ(State().GetVariable(id), c.stored);
  }
}

TEST_F(DebugSceneTest, LeavingReturnsToTheBattleOrTheFieldAndKeepsTheCursors) {
  struct Case {
    int enemies;
    uint8_t back;
  };
  for (const Case c : {Case{0, ssField}, Case{1, ssBattle}}) {
    SCOPED_TRACE(testing::Message() << c.enemies << " enemies");
    test::FakeEnemyRoster roster;
    // A single roster entry is enough to turn the return from the field to the battle; here it is
    // hero 1.
    for (int i = 0; i < c.enemies; ++i) roster.Enemies.push_back(save_->LcfgPlayer->GetHero(1));
    save_->Hooks.Enemies = &roster;
    // The pass before left SceneState at the scene it returned to.
    State().SceneState = ssDebug;
    scene_ = std::make_unique<TLcfDebugScene>(Scene());
    Frame(*scene_);
    Press(kRight, 2);  // variables, page 0
    Press(kDown, 2);
    IntoRow(4);
    Press(kCancel);
    // The first cancel goes back to the left window, the second leaves the scene.
    Press(kCancel);
    EXPECT_EQ(State().SceneState, c.back);
    EXPECT_FALSE(scene_->Started);
    EXPECT_FALSE(scene_->LeftWindow.IsVisible());
    // The next visit starts where this one was left, also after a reset.
    scene_->Reset();
    State().SceneState = ssDebug;
    Frame(*scene_);
    EXPECT_EQ(scene_->DebugPage, 1);
    EXPECT_EQ(scene_->DebugVariableCursor, 2);
    EXPECT_EQ(scene_->LeftWindow.Index, 2);
    EXPECT_EQ(scene_->RightWindow.Index, 4);
    EXPECT_EQ(scene_->DebugRightIndex, 4);
    // The roster is local to this pass, so the hook must not outlive it.
    save_->Hooks.Enemies = nullptr;
  }
}

// A scene that sends the game on to another scene at every visit.
class Forward : public TLcfScene {
public:
  // The count lives with the caller, so it goes on when the game builds its scenes anew. Given its
  // own scene as the target, a Forward stays where it is.
  Forward(TSceneServices& services, uint8_t to, int& visits) : TLcfScene(services), to_(to), visits_(visits) {}
  void Update() override {
    ++visits_;
    services_.System.SceneState = to_;
  }
  void Draw() override {}

private:
  uint8_t to_;
  int& visits_;
};

TEST(DebugSceneRunTest, TheGamesDebugSceneKeepsItsCursorsAcrossTheResetKey) {
  test::TempDir dir;
  test::WriteSmallestGame(dir / "Game");
  test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
  int titles = 0, fields = 0;
  TSceneFactories scenes;
  scenes[ssTitle] = [&](TSceneServices& services) { return std::make_unique<Forward>(services, ssDebug, titles); };
  // The field stays.
  scenes[ssField] = [&](TSceneServices& services) { return std::make_unique<Forward>(services, ssField, fields); };
  scenes[ssDebug] = GameSceneFactories()[ssDebug];
  run.Scenes = scenes;
  std::vector<int32_t> rows;
  run.OnWait = [&](int64_t wait) {
    // Late enough for the reset at 80 to have led through the title into the debug scene again,
    // and before the close at 220. If the scene is not found, rows stays empty and the last check
    // fails too.
    if (wait == 200) {
      auto* debug = dynamic_cast<TLcfDebugScene*>(run.Game->SceneOf(ssDebug));
      ASSERT_NE(debug, nullptr);
      rows = {run.Game->LcfgSystem->SceneState, debug->DebugSwitchCursor, debug->LeftWindow.Index};
    }
  };
  // Two downs put the cursor on row 2, escape leaves for the field, and F12 resets the game from
  // there.
  run.Press(40, VK_DOWN);
  run.Press(45, VK_DOWN);
  run.Press(60, VK_ESCAPE);
  run.Press(80, VK_F12);
  run.CloseAt(220);
  EXPECT_EQ(run.Run(), 0);
  // One visit at the start and one after the reset; a single visit would mean that F12 did
  // nothing.
  EXPECT_EQ(titles, 2);
  EXPECT_GT(fields, 0);
  // Back in the debug scene after the reset, on the row left before it.
  EXPECT_EQ(rows, (std::vector<int32_t>{ssDebug, 2, 2}));
}

}  // namespace
}  // namespace kestrel
