/*
 * Runs the save and load scene on fake services and real files, checking slot choice, scrolling,
 * drawing and what happens when a file cannot be written or read. The first fixture's Open makes
 * new save data and starts the scene in one step, which suits tests without files. The second
 * fixture splits this into Begin and Start, so that a test can write slots and set counters in
 * between. Begin has to come first, since the other helpers work on the save data it makes. Both
 * ways run one frame to start the scene and discard its sounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>
#include <utility>

#include "gamestate/LGD_PartyInfo.h"
#include "scenes/LS_SaveFile.h"
#include "tests/support/BoardPixels.h"
#include "tests/support/MapText.h"
#include "tests/support/TempDir.h"
#include "tests/scenes/SceneFixture.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kUp;

class SaveFileSceneTest : public test::SceneTest {
protected:
  // These texts are made distinct so that the tests can find each one in the windows' pixels or
  // the help line.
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
    // The last slot is set before the first frame, because the scene picks its cursor when it
    // starts.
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
    // The cursor starts at the bottom of the three visible slots where it can: slot 7 gives top 5
    // and slot 15 gives 13, while slots 1 to 3 keep the top at 1.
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
  // Windows are 64 pixels high and the top one sits at 40, so slot 15 lies at 40 + 2 * 64 = 168.
  // Slot 12 must end at or above 40, out of the list area.
  EXPECT_EQ(scene->SlotWindow(13).Y, 40);
  EXPECT_EQ(scene->SlotWindow(14).Y, 104);
  EXPECT_EQ(scene->SlotWindow(15).Y, 168);
  EXPECT_LT(scene->SlotWindow(12).Y + 64, 40 + 1);
}

TEST_F(SaveFileSceneTest, MovesWaitForTheEightFrameScrollToEnd) {
  auto scene = Open(true, false, 3);
  ASSERT_EQ(scene->TopSlot, 1);
  // Cursor and top slot change at once; the scroll only moves the picture after them. It starts
  // one window height off, at -64, and closes by 8 pixels a frame.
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
  // On this frame the offset reaches 0 and the held key is read again, so the next move starts
  // straight away.
  Frame(*scene, kDown);
  EXPECT_EQ(scene->Cursor, 5);
  EXPECT_EQ(scene->TopSlot, 3);
  EXPECT_FALSE(scene->SlotWindow(4).CursorVisible);
  EXPECT_TRUE(scene->SlotWindow(5).Active);
  // Up within the view moves without a scroll; up past the top scrolls the other way.
  for (int i = 0; i < 8; ++i) Frame(*scene);
  // The idle frames above have ended the scroll, so both presses are taken on consecutive frames:
  // 5 to 4 to 3, with the top still at 3.
  Frame(*scene, kUp);
  Frame(*scene, kUp);
  EXPECT_EQ(scene->Cursor, 3);
  EXPECT_EQ(scene->TopSlot, 3);
  EXPECT_EQ(scene->ScrollOffset, 0);
  // The cursor now stands on the top slot, so this move scrolls, and the offset starts at +64
  // instead of -64.
  Frame(*scene, kUp);
  EXPECT_EQ(scene->Cursor, 2);
  EXPECT_EQ(scene->TopSlot, 2);
  EXPECT_EQ(scene->ScrollOffset, 64);
}

TEST_F(SaveFileSceneTest, TheEndsOfTheListStayPut) {
  auto top = Open(true, false, 1);
  // The list does not wrap, and a move that goes nowhere makes no sound.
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
    // The number is padded to two characters, so slots below 10 have an extra plain space after
    // the HalfSpace.
    const std::string title = std::string("File") + HalfSpace + (slot < 10 ? " " : "") + std::to_string(slot);
    EXPECT_TRUE(test::ShowsText(Graphic(), scene->SlotWindow(slot).FrameSheet, 8, 8, 3, title)) << slot;
    EXPECT_EQ(scene->SlotWindow(slot).SaveTime, 0);
  }
  // No save anywhere: the cursor on slot 1.
  EXPECT_EQ(scene->Cursor, 1);
  // The plain space in the term is shown as HalfSpace in the help line.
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
  // When loading, the menu flag makes no difference: both cases go back to the title.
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
    // The counter is set by hand because Open has already run a frame, and the arrows show or hide
    // by its value.
    scene->FrameCounter = 0;
    scene->Draw();
    // The strips are filled with the background colour; an arrow shows as other pixels on them.
    auto differs = [&](int32_t y) {
      // Column 0 lies outside the arrow, so its pixel gives the strip's background to compare the
      // 16 x 8 arrow area with.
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

// ---- with save files

class SaveFileSlotsTest : public SaveFileSceneTest {
protected:
  // The running game written to slot at that moment.
  void WriteSlot(int32_t slot, double time) {
    // The fake clock's value becomes the slot's SaveTime, so tests can put saves in any order of
    // age.
    fake_.Dates.Value = time;
    save_->SaveSlot(slot);
  }
  // The save data, its program links recording errors.
  void Begin() {
    MakeSave(ssSaveFile);
    // Errors are collected instead of shown. The list is not cleared here, so a test that calls
    // Begin in a loop has to clear it itself.
    program_.ShowError = [this](const std::string& text) { errors_.push_back(text); };
    Scene().Program = &program_;
  }
  // Unlike Open, this does not make new save data, so slots and counters set after Begin are still
  // there when the scene starts.
  std::unique_ptr<TLcfSaveFileScene> Start(bool saveMode) {
    auto scene = std::make_unique<TLcfSaveFileScene>(Scene());
    save_->Hooks.SetupSave(TSaveSetup{saveMode, false});
    Frame(*scene);
    TakeSounds();
    return scene;
  }

  TProgramLinks program_;
  std::vector<std::string> errors_;
};

TEST_F(SaveFileSlotsTest, LoadingStartsOnTheNewestSaveNotTheLastSaved) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, double>> saves;
    int32_t cursor;
    int32_t top;
  };
  // The highest time wins whatever the order of writing. On a tie the lowest slot is taken: slots
  // 5 and 7 both hold 50.0, and the cursor goes to 5 although 7 was written first.
  const Case cases[] = {
      {"newest in the middle", {{2, 100.5}, {9, 300.25}, {4, 200.0}}, 9, 7},
      {"equal times: the first", {{7, 50.0}, {5, 50.0}, {3, 10.0}}, 5, 3},
      {"slot 15 alone", {{15, 1.0}}, 15, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    // The cases share one folder, so the saves of the case before must go; removing a file that is
    // not there is no error.
    for (int32_t slot = 1; slot <= 15; ++slot) std::filesystem::remove(save_->SaveFileName(slot));
    for (const auto& [slot, time] : c.saves) WriteSlot(slot, time);
    // Slot 2 is not the expected cursor in any case, so a scene that used the last saved slot
    // would fail.
    State().LastSaveSlot = 2;
    auto scene = Start(false);
    EXPECT_EQ(scene->Cursor, c.cursor);
    EXPECT_EQ(scene->TopSlot, c.top);
    for (const auto& [slot, time] : c.saves) {
      EXPECT_EQ(scene->SlotWindow(slot).SaveTime, time);
      EXPECT_TRUE(test::ShowsText(Graphic(), scene->SlotWindow(slot).FrameSheet, 8, 8, 0,
                                  std::string("File") + HalfSpace + (slot < 10 ? " " : "") + std::to_string(slot)));
    }
  }
}

TEST_F(SaveFileSlotsTest, ASlotShowsItsLeaderAndTheFacesOfItsMembers) {
  TLcfDataBase& db = DataBase();
  for (int32_t id : {1, 2}) {
    TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
    hero.Name = id == 1 ? "Wren" : "Ash";
    hero.FaceName = "Faces";
    // Hero 2's cell lies past the 192 x 96 picture.
    hero.FaceIndex = id == 1 ? 5 : 40;
  }
  game_.WriteFile("FaceSet/Faces.png", test::SolidPicture(192, 96, 3));
  Begin();
  // The members join before the slot is written, because the window shows what the file holds.
  save_->LcfgPartyInfo->AddMember(1);
  save_->LcfgPartyInfo->AddMember(2);
  WriteSlot(1, 1000.0);
  auto scene = Start(false);
  TLcfSaveFileWindow& window = scene->SlotWindow(1);
  EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 8, 24, 0, "Wren"));
  EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 8, 40, 1, "L"));
  EXPECT_TRUE(test::ShowsText(Graphic(), window.FrameSheet, 50, 40, 1, "HP"));
  EXPECT_FALSE(window.Faces[0].IsRectTransparent(window.Faces[0].GetBounds()));
  // Hero 2 has no picture at that cell and the third place has no member; both must stay
  // transparent.
  EXPECT_TRUE(window.Faces[1].IsRectTransparent(window.Faces[1].GetBounds()));
  EXPECT_TRUE(window.Faces[2].IsRectTransparent(window.Faces[2].GetBounds()));
  scene->Draw();
  // The first face is drawn at x 96, 8 pixels below the window's top at 40; the sample is taken 10
  // pixels inside it.
  EXPECT_EQ(test::BoardPixel(Screen(), 96 + 10, 40 + 8 + 10), 0xFFFF);
}

TEST_F(SaveFileSlotsTest, AFailedSaveBuzzesReportsAndKeepsTheCountersAndTheScene) {
  struct Case {
    const char* name;
    bool readOnly;  // else a folder stands where the file should go
  };
  for (const Case& c : {Case{"a folder in the way", false}, Case{"a save made read-only", true}}) {
    SCOPED_TRACE(c.name);
    Begin();
    errors_.clear();
    const std::string file = save_->SaveFileName(5);
    // The first case leaves a folder at slot 5 and a save at slot 6. remove_all takes away either
    // kind, and a missing path is fine.
    std::filesystem::remove_all(file);
    std::filesystem::remove_all(save_->SaveFileName(6));
    if (c.readOnly) {
      test::WriteFileBytes(file, "kept");
      std::filesystem::permissions(file, std::filesystem::perms(0444));
    } else {
      std::filesystem::create_directories(file);
    }
    State().LastSaveSlot = 5;
    State().SaveCount = 7;
    auto scene = Start(true);
    Frame(*scene, kDecision);
    // Choosing the slot sounds first and the failure after it, so both are expected in this order.
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"Decision", "Buzzer"}));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_FALSE(errors_[0].empty());
    EXPECT_EQ(State().LastSaveSlot, 5);
    EXPECT_EQ(State().SaveCount, 7);
    EXPECT_EQ(State().SceneState, ssSaveFile);
    EXPECT_TRUE(scene->Started);
    if (c.readOnly) {
      // The old save must keep its bytes: a failed write may not truncate it.
      EXPECT_EQ(test::ReadFileBytes(file), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    }
    // Another slot still saves.
    Frame(*scene, kDown);
    // The step down to slot 6 has just begun a scroll. Unlike a move, Decision is taken while it
    // runs, and the count goes from the kept 7 to 8.
    Frame(*scene, kDecision);
    EXPECT_TRUE(std::filesystem::is_regular_file(save_->SaveFileName(6)));
    EXPECT_EQ(State().LastSaveSlot, 6);
    EXPECT_EQ(State().SaveCount, 8);
    EXPECT_EQ(State().SceneState, ssField);
  }
}

// A save slot that is a link to a file elsewhere stays a link; the file it names takes the save.
TEST_F(SaveFileSlotsTest, ASaveThroughALinkWritesTheFileItNames) {
  Begin();
  const test::TempDir elsewhere;
  const std::filesystem::path slot = save_->SaveFileName(3);
  const std::filesystem::path kept = elsewhere / "Kept" / "Save03.lsd";
  test::WriteFileBytes(kept, "old");
  std::filesystem::remove(slot);
  std::filesystem::create_symlink(kept, slot);
  WriteSlot(3, 300.0);
  // Replacing the path with a new file would turn the link into a plain file, which this catches.
  EXPECT_TRUE(std::filesystem::is_symlink(slot));
  EXPECT_TRUE(save_->LoadSlotHeader(3));
  EXPECT_EQ(save_->LcfgSaveHeader->SaveTime, 300.0);
  // The old content "old" is three bytes long, so a larger file shows that the save went to the
  // link's target.
  EXPECT_GT(std::filesystem::file_size(kept), 3u);
}

TEST_F(SaveFileSlotsTest, AFailedLoadGoesBackToTheTitleWithTheGameAsItWas) {
  struct Case {
    const char* name;
    bool damaged;  // else the file vanishes
  };
  for (const Case& c : {Case{"damaged", true}, Case{"vanished", false}}) {
    SCOPED_TRACE(c.name);
    Begin();
    errors_.clear();
    WriteSlot(2, 500.0);
    const std::string file = save_->SaveFileName(2);
    if (c.damaged) {
      // The header stays readable; the chunks after it are cut.
      std::vector<uint8_t> bytes = test::ReadFileBytes(file);
      bytes.resize(bytes.size() / 2);
      test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    }
    // Set after the slot was written, so the running game differs from the file, and 42 at the end
    // shows that nothing of the failed load was kept.
    State().SaveCount = 42;
    auto scene = Start(false);
    ASSERT_EQ(scene->Cursor, 2);
    // The file goes away after the scene has started, so slot 2 was still listed and chosen as the
    // newest save.
    if (!c.damaged) std::filesystem::remove(file);
    Frame(*scene, kDecision);
    const std::vector<std::string> sounds = TakeSounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "Decision");
    EXPECT_EQ(sounds.back(), "Buzzer");
    // A damaged file reports one error, while a missing one just buzzes. Both end at the title.
    EXPECT_EQ(errors_.size(), c.damaged ? 1u : 0u);
    EXPECT_EQ(State().SceneState, ssTitle);
    EXPECT_EQ(State().SaveCount, 42);
    EXPECT_FALSE(scene->Started);
  }
}

}  // namespace
}  // namespace kestrel
