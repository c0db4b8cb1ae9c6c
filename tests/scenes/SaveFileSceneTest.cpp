#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/LS_SaveFile.h"
#include "tests/scenes/SceneFixture.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kUp;

class SaveFileSceneTest : public test::SceneTest {
protected:
  SaveFileSceneTest() {
    TLcfVocabulary& terms = DataBase().LcfVocabulary;
    terms.Term146 = "Save where?";
    terms.Term147 = "Load which?";
    terms.Term148 = "File";
    terms.Term128 = "L";
    terms.Term129 = "HP";
  }

  // The scene in that mode, started.
  std::unique_ptr<TLcfSaveFileScene> Open(bool saveMode, bool fromMenu = false, int32_t lastSlot = 1) {
    MakeSave(ssSaveFile);
    State().LastSaveSlot = lastSlot;
    auto scene = std::make_unique<TLcfSaveFileScene>(Scene());
    save_->Hooks.SetupSave(TSaveSetup{saveMode, fromMenu});
    Frame(*scene);
    TakeSounds();
    return scene;
  }
};

TEST_F(SaveFileSceneTest, TheCursorStartsOnTheLastSlotSavedHeldToTheList) {
  struct Case {
    int32_t lastSlot;
    int32_t cursor;
    int32_t top;
  };
  // A save can carry any number: outside 1-15 it is slot 1.
  const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {7, 7, 5}, {15, 15, 13},
                        {0, 1, 1}, {16, 1, 1}, {-3, 1, 1}, {1000000, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastSlot);
    auto scene = Open(true, false, c.lastSlot);
    EXPECT_EQ(scene->Cursor, c.cursor);
    EXPECT_EQ(scene->TopSlot, c.top);
    for (int32_t slot = 1; slot <= 15; ++slot) {
      EXPECT_EQ(scene->SlotWindow(slot).Active, slot == c.cursor) << slot;
    }
  }
}

TEST_F(SaveFileSceneTest, WithTheCursorOnSlot15TheLastThreeSlotsAreInView) {
  auto scene = Open(true, false, 15);
  scene->Draw();
  EXPECT_EQ(scene->TopSlot, 13);
  EXPECT_EQ(scene->SlotWindow(13).Y, 40);
  EXPECT_EQ(scene->SlotWindow(14).Y, 104);
  EXPECT_EQ(scene->SlotWindow(15).Y, 168);
  EXPECT_LT(scene->SlotWindow(12).Y + 64, 40 + 1);
}

TEST_F(SaveFileSceneTest, MovesWaitForTheEightFrameScrollToEnd) {
  auto scene = Open(true, false, 3);
  ASSERT_EQ(scene->TopSlot, 1);
  Frame(*scene, kDown);
  EXPECT_EQ(scene->Cursor, 4);
  EXPECT_EQ(scene->TopSlot, 2);
  EXPECT_EQ(scene->ScrollOffset, -64);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cursor"});
  // Seven more frames of scrolling ignore the key; the eighth ends the scroll and takes it.
  for (int i = 1; i <= 7; ++i) {
    Frame(*scene, kDown);
    EXPECT_EQ(scene->ScrollOffset, -64 + 8 * i);
    EXPECT_EQ(scene->Cursor, 4);
  }
  EXPECT_TRUE(TakeSounds().empty());
  Frame(*scene, kDown);
  EXPECT_EQ(scene->Cursor, 5);
  EXPECT_EQ(scene->TopSlot, 3);
  EXPECT_FALSE(scene->SlotWindow(4).CursorVisible);
  EXPECT_TRUE(scene->SlotWindow(5).Active);
  // Up within the view moves without a scroll; up past the top scrolls the other way.
  for (int i = 0; i < 8; ++i) Frame(*scene);
  Frame(*scene, kUp);
  Frame(*scene, kUp);
  EXPECT_EQ(scene->Cursor, 3);
  EXPECT_EQ(scene->TopSlot, 3);
  EXPECT_EQ(scene->ScrollOffset, 0);
  Frame(*scene, kUp);
  EXPECT_EQ(scene->Cursor, 2);
  EXPECT_EQ(scene->TopSlot, 2);
  EXPECT_EQ(scene->ScrollOffset, 64);
}

TEST_F(SaveFileSceneTest, TheEndsOfTheListStayPut) {
  auto top = Open(true, false, 1);
  Frame(*top, kUp);
  EXPECT_EQ(top->Cursor, 1);
  EXPECT_TRUE(TakeSounds().empty());
  top.reset();
  auto bottom = Open(true, false, 15);
  Frame(*bottom, kDown);
  EXPECT_EQ(bottom->Cursor, 15);
  EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(SaveFileSceneTest, EmptySlotsAreGreyAndOnlyBuzzWhenLoading) {
  auto scene = Open(false);
  for (int32_t slot : {1, 9, 15}) {
    const std::string title = std::string("File") + HalfSpace + (slot < 10 ? " " : "") + std::to_string(slot);
    EXPECT_TRUE(test::ShowsText(Graphic(), scene->SlotWindow(slot).FrameSheet, 8, 8, 3, title)) << slot;
    EXPECT_EQ(scene->SlotWindow(slot).SaveTime, 0);
  }
  // No save anywhere: the cursor on slot 1.
  EXPECT_EQ(scene->Cursor, 1);
  EXPECT_EQ(scene->Help().Text, "Load" + std::string(1, HalfSpace) + "which?");
  Frame(*scene, kDecision);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Buzzer"});
  EXPECT_EQ(State().SceneState, ssSaveFile);
  EXPECT_TRUE(scene->Started);

  // Saving: every slot is there to choose, in the normal colour.
  scene.reset();
  auto saving = Open(true);
  EXPECT_TRUE(test::ShowsText(Graphic(), saving->SlotWindow(2).FrameSheet, 8, 8, 0, std::string("File") + HalfSpace + " 2"));
  EXPECT_EQ(saving->Help().Text, "Save" + std::string(1, HalfSpace) + "where?");
}

TEST_F(SaveFileSceneTest, CancelGoesBackToWhoeverOpenedTheScene) {
  struct Case {
    bool saveMode;
    bool fromMenu;
    uint8_t scene;
  };
  const Case cases[] = {{true, true, ssMenu}, {true, false, ssField}, {false, false, ssTitle}, {false, true, ssTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.saveMode << c.fromMenu);
    auto scene = Open(c.saveMode, c.fromMenu);
    Frame(*scene, kCancel);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cancel"});
    EXPECT_EQ(State().SceneState, c.scene);
    EXPECT_FALSE(scene->Started);
    EXPECT_EQ(Screen().Brightness, 0);
  }
}

TEST_F(SaveFileSceneTest, ArrowsBlinkAtTheEdgesThatHaveMoreSlots) {
  struct Case {
    int32_t lastSlot;
    bool up, down;
  };
  const Case cases[] = {{1, false, true}, {7, true, true}, {15, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastSlot);
    auto scene = Open(true, false, c.lastSlot);
    scene->FrameCounter = 0;
    scene->Draw();
    // The strips are filled with the background colour; an arrow shows as other pixels on them.
    auto differs = [&](int32_t y) {
      const uint16_t background = Screen().GetScanLine(y)[0];
      for (int32_t x = 152; x < 168; ++x) {
        for (int32_t dy = 0; dy < 8; ++dy) {
          if (Screen().GetScanLine(y + dy)[x] != background) return true;
        }
      }
      return false;
    };
    EXPECT_EQ(differs(32), c.up);
    EXPECT_EQ(differs(232), c.down);
    // The dark half of the blink: only the strips.
    scene->FrameCounter = 20;
    scene->Draw();
    EXPECT_FALSE(differs(32));
    EXPECT_FALSE(differs(232));
  }
}

}  // namespace
}  // namespace kestrel
