/*
 * Starts the whole game program inside a harness, on a small game folder in a temporary directory,
 * and checks what comes out: exit status, message boxes, sound calls, presented pictures and scene
 * calls. A test prepares the folder, builds a harness with the program path and command words,
 * installs scenes and timed input, then calls Run(), which returns when the game has ended. Time
 * is counted in waits, so keys, closing and expectations are given as wait numbers. The game
 * object exists during Run(), so its state is read from the OnWait hook or from a scene's step.
 * Scene counters live in the fixture and outlast the scenes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "demo/DemoGame.h"
#include "demo/DemoVillage.h"
#include "graphics/LumenPng.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMain.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

// What the test scenes did, in order, shared by all scenes of a run.
struct Journal {
  // Entries are a verb and a scene id, such as "update 6", in call order. The log is not emptied
  // between runs within one test.
  std::vector<std::string> Events;
  void Add(const std::string& event) { Events.push_back(event); }
  // Counts whole-string matches, so "draw 1" does not also count "draw 10".
  size_t Count(const std::string& event) const {
    return static_cast<size_t>(std::count(Events.begin(), Events.end(), event));
  }
};

// What one scene did; kept by the test, as the scenes die with the game.
struct SceneStats {
  // Make() sets these back to zero for the ids it is given. A reset of the running game leaves
  // them alone, so they add up over all resets of one run.
  int Resets = 0, Updates = 0, Draws = 0;
  bool Forced = false;
};

// A scene that logs its calls and runs a step the test gives it on each update.
class ScriptScene : public TLcfScene {
public:
  // The counters and the flag are bound by reference to the SceneStats passed in, so that object
  // must outlive the scene. A step may be null, and then an update is just counted and logged.
  ScriptScene(TSceneServices& services, int32_t id, Journal& journal, SceneStats& stats,
              std::function<void(ScriptScene&)> step)
      : TLcfScene(services), Id(id), Resets(stats.Resets), Updates(stats.Updates), Draws(stats.Draws),
        Forced(stats.Forced), journal_(journal), step_(std::move(step)) {}

  void Reset() override {
    TLcfScene::Reset();
    ++Resets;
    journal_.Add("reset " + std::to_string(Id));
  }
  // Counts before running the step, so a step sees Updates == 1 on its first pass. A step may
  // throw or change the scene state; the journal already holds the update by then.
  void Update() override {
    ++Updates;
    journal_.Add("update " + std::to_string(Id));
    if (step_) step_(*this);
  }
  void Draw() override {
    ++Draws;
    journal_.Add("draw " + std::to_string(Id));
    // The colour is derived from the id so that a picture tells which scene drew it: id 6 gives
    // red 120. The cast wraps from id 13 on (13 * 20 = 260 becomes 4).
    Screen().FillRect(Rect(0, 0, 320, 240), RGBColor(static_cast<uint8_t>(Id * 20), 40, 90));
  }
  // Read through the reference, so a step that sets Forced in an update affects the draw decision
  // of that same pass.
  bool ForcedDraw() const override { return Forced; }

  // These open the scene's protected services to the steps, which are plain functions outside the
  // class.
  TSceneServices& Services() { return services_; }
  TLcfgSystem& System() { return services_.System; }
  TLumenDraw& GameDraw() { return services_.Game.GameDraw; }

  int32_t Id;
  // References into the test's SceneStats, not copies. This is how counts can still be read after
  // Run() has destroyed the scene.
  int& Resets;
  int& Updates;
  int& Draws;
  bool& Forced;

private:
  Journal& journal_;
  std::function<void(ScriptScene&)> step_;
};

// A game folder holding the smallest game, with "Kestrel" as the program's name in it.
class GameMainTest : public testing::Test {
protected:
  // Folder() can be used here because dir_ is initialised before the constructor body runs.
  GameMainTest() { test::WriteSmallestGame(Folder()); }

  // The last part of this path matters: the game reports it as GameFolderName, which the command
  // line test compares with "Game".
  fs::path Folder() const { return dir_ / "Game"; }
  fs::path Program() const { return Folder() / "Kestrel"; }

  // Scene factories for the ids given, each a ScriptScene with its step, counting into scenes_[id].
  TSceneFactories Make(std::map<int32_t, std::function<void(ScriptScene&)>> steps) {
    // Ids that are not listed keep an empty factory, which is how a test leaves a scene out. The
    // factories capture the fixture, so they must not be used after it is gone.
    TSceneFactories factories;
    for (auto& [id, step] : steps) {
      // Clears the counts of an earlier run of the same test, so loops over several cases start
      // from zero. Entries for ids not listed here stay as they were.
      scenes_[id] = SceneStats();
      // The structured bindings are copied into captures of their own, as the loop's names end
      // with it. The reference to scenes_[id] handed to the scene stays good because a std::map
      // does not move its elements when others are added.
      factories[static_cast<size_t>(id)] = [this, id = id, step = step](TSceneServices& services) {
        return std::make_unique<ScriptScene>(services, id, journal_, scenes_[id], step);
      };
    }
    return factories;
  }

  test::TempDir dir_;
  Journal journal_;
  std::map<int32_t, SceneStats> scenes_;
};

// With neither the ini nor a Satchel folder the program gives up early: status 1 and one box under
// the caption "Loomwright" instead of a game title.
TEST_F(GameMainTest, RefusesToStartWithoutTheRuntimePackage) {
  fs::remove(Folder() / "Kestrel.ini");
  TKestrelHarness run(Program());
  EXPECT_EQ(run.Run(), 1);
  ASSERT_EQ(run.Messages.Shown.size(), 1u);
  EXPECT_EQ(run.Messages.Shown[0].Text, "La Satchel de Loomwright n'est pas présente ou enregistrée");
  EXPECT_EQ(run.Messages.Shown[0].Caption, "Loomwright");
  // No window and an empty sound log show that the check comes before both are set up.
  EXPECT_FALSE(run.Window.Created);
  EXPECT_TRUE(run.SoundLog.empty());
}

// The same folder without its ini starts once a Satchel folder lies beside the program, and the
// path found is written to the current user's part of the registry.
TEST_F(GameMainTest, FindsTheSatchelBesideTheProgramAndRecordsIt) {
  fs::remove(Folder() / "Kestrel.ini");
  fs::create_directories(Folder() / "Satchel");
  TKestrelHarness run(Program());
  run.CloseAt(3);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(run.Messages.Shown.empty());
  // Read back from the harness's registry object after the run, so it shows what the program
  // stored and not just what it used.
  const auto recorded =
      run.GameRegistry.ReadString(RegistryHive::CurrentUser, "Software\\Brightmoor\\Loomwright", "RuntimePackagePath");
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(fs::path(*recorded), Folder() / "Satchel");
}

// The words count by position: the first picks the mode, the second hides the title, the third
// asks for a window. Case and trailing blanks matter, and a word that does not match is ignored.
TEST_F(GameMainTest, CommandLineWordsAreExact) {
  struct Case {
    std::vector<std::string> words;
    bool battleTest, testPlay, showTitle, window;
  };
  // Row three shows the exactness: "testplay" starts no test play, yet "HideTitle" and "Window" in
  // their places still work. Row four shows that a battle test also counts as test play, while the
  // lower-case "window" leaves full screen on.
  const Case cases[] = {
      {{}, false, false, true, false},
      {{"TestPlay"}, false, true, true, false},
      {{"testplay", "HideTitle", "Window"}, false, false, false, true},
      {{"BattleTest", "x", "window"}, true, true, true, false},
      {{"", "", "Window"}, false, false, true, true},
      {{"Play", "hidetitle", "Window "}, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.words.size() << " words, first '" << (c.words.empty() ? "" : c.words[0]) << "'");
    TKestrelHarness run(Program(), c.words);
    bool checked = false;
    // Looks once, at the first wait, while the game object exists. The flag also proves after the
    // run that the hook was reached, since otherwise the expectations inside it would be skipped
    // unnoticed.
    run.OnWait = [&](int64_t) {
      if (checked) return;
      checked = true;
      EXPECT_EQ(run.Game->IsBattleTest, c.battleTest);
      EXPECT_EQ(run.Game->IsTestPlay, c.testPlay);
      EXPECT_EQ(run.Game->LogoPending, !c.testPlay);
      EXPECT_EQ(run.Game->ShowTitle, c.showTitle);
      EXPECT_EQ(run.Game->GameDraw->ScreenMode(), c.window ? smWindow : smFullScreen);
      EXPECT_EQ(run.Game->GameFolderName, "Game");
      EXPECT_FALSE(run.Game->ExeIsReadOnly);
    };
    run.CloseAt(2);
    run.Run();
    EXPECT_TRUE(checked);
  }
}

TEST_F(GameMainTest, TitleComesFromTheIniNamedLikeTheProgramInTheGamesCodePage) {
  // With no title in the ini the caption falls back to "Untitled".
  TKestrelHarness untitled(Program());
  untitled.CloseAt(1);
  untitled.Run();
  EXPECT_EQ(untitled.Window.Caption, "Untitled");

  // The program Quest.bin finds QUEST.INI, so the extension is replaced and case is ignored, in
  // the section name too. Byte E9 is an e with an acute accent in the Western code page and must
  // arrive as the two UTF-8 bytes C3 A9.
  test::WriteFileBytes(Folder() / "QUEST.INI", "[kestrel]\r\nGameTitle = Caf\xE9 Quest\r\n");
  TKestrelHarness run(Folder() / "Quest.bin");
  run.CloseAt(1);
  run.Run();
  EXPECT_EQ(run.Window.Caption, "Caf\xC3\xA9 Quest");
  EXPECT_EQ(run.Application.Title(), "Caf\xC3\xA9 Quest");
}

// The program file is read-only in both rounds; the second round takes the write permission from
// the folder as well.
TEST_F(GameMainTest, ReadOnlyWhenTheProgramOrItsFolderCannotBeWritten) {
  test::WriteFileBytes(Program(), "program");
  for (const bool folderReadOnly : {false, true}) {
    fs::permissions(Program(), fs::perms::owner_read, fs::perm_options::replace);
    // The folder keeps its execute bit, without which the files in it could not be opened and the
    // game could not start.
    fs::permissions(Folder(), folderReadOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all,
                    fs::perm_options::replace);
    TKestrelHarness run(Program());
    bool readOnly = false;
    run.OnWait = [&](int64_t) { readOnly = run.Game->ExeIsReadOnly; };
    run.CloseAt(1);
    run.Run();
    EXPECT_TRUE(readOnly);
  }
  // Gives the write permission back, as the files in the folder could not be deleted without it.
  fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::replace);
}

// The log is compared as a whole, so an extra, lost or moved sound call fails the test. The title
// gets a null step and adds no sounds of its own.
TEST_F(GameMainTest, StartsAndEndsTheSoundLayerInOrder) {
  TKestrelHarness run(Program());
  run.CloseAt(25);
  run.Scenes = Make({{ssTitle, nullptr}});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(run.Messages.Shown.empty());
  const std::vector<std::string> expected = {
      "CantorCreate()", "CantorInitMidi()", "CantorInitWave()",            // shown
      "CantorReserveSound((OFF))", "CantorReserveSound((OFF))", "CantorReserveSound((OFF))",
      "CantorReserveSound((OFF))",                                        // the state created
      "CantorReserveSound((OFF))", "CantorReserveSound((OFF))", "CantorReserveSound((OFF))",
      "CantorReserveSound((OFF))",                                        // and reset
      "CantorStopMusic()", "CantorStopSound()",                           // the game reset
      "CantorReserveSound((OFF))", "CantorReserveSound((OFF))", "CantorReserveSound((OFF))",
      "CantorReserveSound((OFF))",
      "CantorRelease()", "CantorRelease()"};                              // closed, destroyed
  EXPECT_EQ(run.SoundLog, expected);
  // The reset presents black, waits 20 frames, then the title runs its first pass.
  EXPECT_EQ(journal_.Events.front(), "reset 6");
  EXPECT_EQ(scenes_[ssTitle].Updates, 5);  // before waits 21 to 25
  EXPECT_EQ(scenes_[ssTitle].Draws, 5);
}

// Both files are broken in the first round, so the message shown tells which one is checked first.
// The second round repairs the tree and leaves the database to be reported.
TEST_F(GameMainTest, ABrokenMapTreeIsReportedBeforeABrokenDatabase) {
  // A tree whose order names a map without an entry; a database file that is no database.
  test::TGameFolderWriter game(Folder());
  game.AddMap(1);
  game.MapTree.TreeOrder.push_back(9);
  game.SetIni("FullPackageFlag", "1");
  game.SetIni("GameTitle", "Broken");
  game.Write();
  // Has to come after Write(), which would put a valid database in its place. For the same reason
  // the second round rewrites the tree file alone.
  test::WriteFileBytes(Folder() / "Kestrel.ldb", "not a database");
  for (const bool treeBroken : {true, false}) {
    SCOPED_TRACE(treeBroken);
    if (!treeBroken) {
      game.MapTree.TreeOrder.pop_back();
      game.WriteFile("Kestrel.lmt", test::MapTreeBytes(game.MapTree));
    }
    TKestrelHarness run(Program());
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.Messages.Shown.size(), 1u);
    EXPECT_EQ(run.Messages.Shown[0].Text, treeBroken ? "Event script referenced a map that does not exist."
                                                     : "This file is not a valid database file.");
    EXPECT_EQ(run.Messages.Shown[0].Caption, "Broken");
    EXPECT_EQ(run.Messages.Shown[0].Icon, MessageIcon::Error);
    EXPECT_EQ(run.Window.PresentCount, 1);  // the repaint; the game never ran
  }
}

// The title asks for the menu in its third update. The menu's first update must then see the same
// present and wait counts, meaning that the rest of the title's pass was skipped.
TEST_F(GameMainTest, APassThatSwitchesScenesIsNotDrawnPresentedOrWaited) {
  TKestrelHarness run(Program());
  int64_t presentsAtSwitch = -1, waitsAtSwitch = -1;
  auto title = [&](ScriptScene& scene) {
    if (scene.Updates == 3) {
      presentsAtSwitch = run.Window.PresentCount;
      waitsAtSwitch = run.Waits;
      scene.System().SceneState = ssMenu;
    }
  };
  auto menu = [&](ScriptScene& scene) {
    if (scene.Updates == 1) {
      EXPECT_EQ(run.Window.PresentCount, presentsAtSwitch);
      EXPECT_EQ(run.Waits, waitsAtSwitch);
    }
  };
  run.Scenes = Make({{ssTitle, title}, {ssMenu, menu}});
  run.CloseAt(30);
  EXPECT_EQ(run.Run(), 0);
  // The menu's update must follow the title's directly in the journal. The title ran three updates
  // but drew twice, as the third pass was the switching one.
  const auto at = std::find(journal_.Events.begin(), journal_.Events.end(), "update 1");
  ASSERT_NE(at, journal_.Events.end());
  EXPECT_EQ(*(at - 1), "update 6");
  EXPECT_EQ(*(at + 1), "draw 1");
  EXPECT_EQ(journal_.Count("draw 6"), 2u);
}

TEST_F(GameMainTest, FrameCounterAdvancesOnEveryPass) {
  TKestrelHarness run(Program());
  std::vector<int32_t> counts;
  run.Scenes = Make({{ssTitle, [&](ScriptScene& scene) {
                        counts.push_back(scene.System().FrameCount);
                        // Writes the scene's own id back on even updates. The counter must still
                        // grow by one from update to update, starting at 1 in the first.
                        if (scene.Updates % 2 == 0) scene.System().SceneState = ssTitle + 0;
                      }}});
  run.CloseAt(30);
  run.Run();
  ASSERT_GE(counts.size(), 5u);
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int32_t>(i + 1));
}

// Runs the field and the menu, each with and without the forced flag. A pass that lags by 10
// frames or more is drawn just for the field with the flag set; the flag does nothing for the
// menu.
TEST_F(GameMainTest, LaggingPassesDrawOnlyTheForcedField) {
  for (const bool forced : {false, true}) {
    for (const int32_t id : {ssField, ssMenu}) {
      SCOPED_TRACE(testing::Message() << "scene " << id << (forced ? " forced" : ""));
      TKestrelHarness run(Program());
      // Whether a pass drew is known only after its update, so an entry starts as false and the
      // next update fills it in.
      std::vector<std::pair<int32_t, bool>> passes;  // lag seen in the update, whether it drew
      int drawsBefore = 0;
      auto step = [&](ScriptScene& scene) {
        scene.Forced = forced;
        // Draws has grown since the previous update if that pass drew. The newest entry is never
        // settled, which is why the loop below stops one short of the end.
        if (!passes.empty()) passes.back().second = scene.Draws > drawsBefore;
        drawsBefore = scene.Draws;
        passes.emplace_back(scene.GameDraw().GetLagFrames(), false);
      };
      auto title = [&](ScriptScene& scene) { scene.System().SceneState = static_cast<uint8_t>(id); };
      run.Scenes = Make({{ssTitle, title}, {id, step}});
      // Hold the display 9 to 11 frames behind at the draw decision.
      run.OnWait = [&](int64_t wait) {
        // Leaves the waits of the starting reset and the first passes alone, so the title can hand
        // over to the scene under test.
        if (wait < 22) return;
        // The target cycles with the wait number: wait 24 gives 10, wait 25 gives 11 and wait 26
        // gives 12. This puts passes on both sides of the limit.
        const int32_t target = 10 + static_cast<int32_t>(wait % 3);
        // The loop below can only add lag, so the timing is reset first. The clock then moves in
        // steps of one until the target is reached.
        run.Game->GameDraw->ResetTiming();
        while (run.Game->GameDraw->GetLagFrames() < target) run.Clock.Advance(1);
      };
      run.CloseAt(60);
      run.Run();
      int lagging = 0, keeping = 0;
      for (size_t i = 0; i + 1 < passes.size(); ++i) {
        const auto [lag, drew] = passes[i];
        if (lag >= 10) {
          ++lagging;
          EXPECT_EQ(drew, forced && id == ssField) << "lag " << lag;
        } else {
          ++keeping;
          EXPECT_TRUE(drew) << "lag " << lag;
        }
      }
      // Both kinds of pass must occur more than five times, or the expectations above could hold
      // without having tested one of them.
      EXPECT_GT(lagging, 5);
      EXPECT_GT(keeping, 5);
    }
  }
}

TEST_F(GameMainTest, F12HeldThroughTheResetHoldsTheTitleBack) {
  TKestrelHarness run(Program(), {"", "", "Window"});
  // The two lists grow in pairs: a wait notes a new reset, then the title's next update notes when
  // play went on. firstUpdates being the shorter one means a reset is still waiting for its first
  // update.
  std::vector<int64_t> resetsAt, firstUpdates;
  auto title = [&](ScriptScene& scene) {
    if (firstUpdates.size() < resetsAt.size()) firstUpdates.push_back(run.Waits);
    (void)scene;
  };
  run.Scenes = Make({{ssTitle, title}, {ssDebug, nullptr}});
  run.OnWait = [&](int64_t) {
    // A reset is noticed by its count, at the first wait that follows it. The count() check keeps
    // the lookup from adding an empty entry for the title.
    if (scenes_.count(ssTitle) && static_cast<size_t>(scenes_[ssTitle].Resets) > resetsAt.size()) {
      resetsAt.push_back(run.Waits);
    }
  };
  // Holding the key to wait 60 delays the 20 waits of the reset, so play goes on after 60 + 20 =
  // 80. A short press at 100 costs one wait more than the usual 20, giving 121.
  run.KeyDown(30, VK_F12);
  run.KeyUp(60, VK_F12);
  run.Press(100, VK_F12);
  run.CloseAt(160);
  EXPECT_EQ(run.Run(), 0);
  // Reset at start (first update after wait 20), by F12 at wait 30 (held to 60: first update after
  // 80), and by a press at wait 100 let go during the reset's first wait (after 121).
  EXPECT_EQ(firstUpdates, (std::vector<int64_t>{20, 80, 121}));
  // The start and the two F12 resets make three, and each stops the music once.
  EXPECT_EQ(scenes_[ssTitle].Resets, 3);
  EXPECT_EQ(scenes_[ssDebug].Resets, 0);
  EXPECT_EQ(std::count(run.SoundLog.begin(), run.SoundLog.end(), "CantorStopMusic()"), 3);
}

TEST_F(GameMainTest, TheSaveDataReachesTheGameBoxAndTheResetEmptiesPoolAndBox) {
  TKestrelHarness run(Program(), {"", "", "Window"});
  std::vector<bool> shown;
  std::vector<int32_t> pooled;
  // Kept by the test and not cleared by F12, so the page is put up once in the whole run and the
  // box stays empty after the reset.
  int updates = 0;
  auto title = [&](ScriptScene&) {
    TLcfMessageWindow& box = *run.Game->MessageWindow;
    TLcfMessagePool& pool = *run.Game->MessagePool;
    // Taken before the page is put up, so shown[0] is still false and shown[1] is the first to see
    // the box.
    shown.push_back(box.IsVisible());
    pooled.push_back(pool.Count());
    if (++updates == 1) {
      // As the interpreters do: through the save data's hook.
      ASSERT_EQ(&run.Game->SaveData->Hooks.Message(), static_cast<IMessageWindow*>(&box));
      // The empty string ends a page. ShowPoolPage takes "Hello" and the separator and leaves one
      // entry, hence the pool count of 1 later on.
      pool.Add("Hello");
      pool.Add("");
      pool.Add("Left for the next page");
      EXPECT_TRUE(ShowPoolPage(pool, run.Game->SaveData->Hooks.Message()));
      EXPECT_EQ(box.Lines, std::vector<std::string>{"Hello"});
    }
  };
  run.Scenes = Make({{ssTitle, title}});
  run.Press(30, VK_F12);
  run.CloseAt(60);
  EXPECT_EQ(run.Run(), 0);
  // Updates after waits 20-29 with the box up; the reset, then updates from wait 51 without it.
  ASSERT_GE(shown.size(), 12u);
  EXPECT_FALSE(shown[0]);
  EXPECT_TRUE(shown[1]);
  // Index 9 is the tenth update, the last before F12 at wait 30. The values at the back of the
  // lists come from after the reset.
  EXPECT_TRUE(shown[9]);
  EXPECT_EQ(pooled[9], 1);
  EXPECT_FALSE(shown.back());
  EXPECT_EQ(pooled.back(), 0);
}

TEST_F(GameMainTest, AnErrorIsShownWithTheGameTitleAndEndsTheGame) {
  // Replaces the ini as a whole, so FullPackageFlag is written again along with the title that the
  // box must carry.
  test::WriteFileBytes(Folder() / "Kestrel.ini", "[Kestrel]\nFullPackageFlag=1\nGameTitle=Quest\n");
  struct Case {
    std::function<void()> fail;
    std::string text;  // "" no box
    int status;
  };
  // An ordinary exception shows its own text and running out of memory a fixed one, both with
  // status 1. ELumenDrawAbort is a quiet way out: no box and status 0.
  const Case cases[] = {
      {[] { throw Exception("Event script referenced a switch that does not exist."); },
       "Event script referenced a switch that does not exist.", 1},
      {[] { throw std::bad_alloc(); }, "Insufficient memory.", 1},
      {[] { throw ELumenDrawAbort(); }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TKestrelHarness run(Program());
    run.Scenes = Make({{ssTitle, [&](ScriptScene& scene) {
                          // Fails in the fifth update, well after the start, when the game is
                          // already running in full screen.
                          if (scene.Updates == 5) c.fail();
                        }}});
    EXPECT_EQ(run.Run(), c.status);
    // Shows that the error itself ended the run and not the harness's limit on waits.
    EXPECT_FALSE(run.TimedOut);
    if (c.text.empty()) {
      EXPECT_TRUE(run.Messages.Shown.empty());
    } else {
      ASSERT_EQ(run.Messages.Shown.size(), 1u);
      EXPECT_EQ(run.Messages.Shown[0].Text, c.text);
      EXPECT_EQ(run.Messages.Shown[0].Caption, "Quest");
    }
    // Full screen is left before the box.
    ASSERT_FALSE(run.Window.Modes.empty());
    EXPECT_FALSE(run.Window.Modes.back().FullScreen);
    EXPECT_EQ(run.SoundLog.back(), "CantorRelease()");
  }
}

TEST_F(GameMainTest, ClosingTheWindowEndsQuietly) {
  TKestrelHarness run(Program());
  // Brightness is set in the step so that the dumped picture can be compared with the scene's
  // plain colour.
  run.Scenes = Make({{ssTitle, [](ScriptScene& scene) { scene.GameDraw().Board.Brightness = 100; }}});
  run.Window.DumpFolder = dir_ / "frames";
  run.Window.DumpPresents = {5};
  run.CloseAt(40);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_EQ(run.Waits, 40);
  // The close query clears and presents the board twice.
  ASSERT_GE(run.Window.Crcs.size(), 2u);
  // The checksum of a black picture to compare with: 320 by 240 zeroed 16-bit pixels, where 640 is
  // the length of a row in bytes.
  const uint32_t black = test::TRecordingGameWindow::Crc(std::vector<uint16_t>(320 * 240).data(), 320, 240, 640);
  EXPECT_EQ(run.Window.Crcs.back(), black);
  EXPECT_EQ(run.Window.Crcs[run.Window.Crcs.size() - 2], black);
  // A frame asked for as a picture: the title's colour, rgb(120, 40, 90) in 5-6-5 bits.
  TBitmap frame;
  LoadPngFile(frame, dir_ / "frames" / "frame-000005.png");
  ASSERT_EQ(frame.Width(), 320);
  ASSERT_EQ(frame.Height(), 240);
  // Three bytes a pixel, so this is the pixel at x 100 in row 100.
  const uint8_t* pixel = frame.ScanLine(100) + 3 * 100;  // blue, green, red
  // Red 120 keeps its top five bits, 120 / 8 = 15, and spreads back to 15 * 255 / 31 = 123. Green
  // 40 keeps six bits, 10, and gives 40; blue 90 keeps five, 11, and gives 90.
  EXPECT_EQ(pixel[2], 15 * 255 / 31);
  EXPECT_EQ(pixel[1], 10 * 255 / 63);
  EXPECT_EQ(pixel[0], 11 * 255 / 31);
}

// Covers a game without a title scene and a switch to an id that has no scene. Neither is an
// error: the loop goes on presenting until the window is closed, with status 0.
TEST_F(GameMainTest, AMissingSceneShowsTheBoardAndWaits) {
  for (const int32_t id : {static_cast<int32_t>(ssTitle), 200}) {
    SCOPED_TRACE(id);
    TKestrelHarness run(Program());
    if (id != ssTitle) {
      run.Scenes = Make({{ssTitle, [&](ScriptScene& scene) {
                            if (scene.Updates == 2) scene.System().SceneState = static_cast<uint8_t>(id);
                          }}});
    } else {
      // A game without a title scene.
      run.Scenes = Make({});
    }
    run.CloseAt(40);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.Run(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = id == ssTitle ? "the title scene (6) is not built yet" : "there is no scene 200";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // The first and the last match are the same, so the notice is printed once although the scene
    // is asked for on many passes.
    EXPECT_EQ(err.find(line), err.rfind(line));  // once
    EXPECT_GE(run.Window.PresentCount, 15);
    // The game object is gone once Run() returns; tests that need its state copy it during the
    // run.
    EXPECT_EQ(run.Game, nullptr);
  }
}

TEST_F(GameMainTest, ABattleTestEndsWithItsBattle) {
  // Words four to seven are the troop, the formation, the condition and the terrain. A sign is
  // accepted, so "+0" reads as 0 and "-2" as -2.
  TKestrelHarness run(Program(), {"BattleTest", "", "Window", "3", "+0", "-2", "0"});
  TBattleTestSetup setup;
  run.Scenes = Make({{ssBattle, [&](ScriptScene& scene) {
                         // Leaving the battle for the title ends the program here. No close is
                         // scheduled, so a game that went on would run into MaxWaits.
                         if (scene.Updates == 5) scene.System().SceneState = ssTitle;
                       }}});
  // Copied on each wait, as the game's own setup is gone after the run.
  run.OnWait = [&](int64_t) { setup = run.Game->BattleTest; };
  run.MaxWaits = 500;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_EQ(scenes_[ssBattle].Updates, 5);
  EXPECT_EQ(setup.TroopId, 3);
  EXPECT_EQ(setup.Formation, 0);
  EXPECT_EQ(setup.Condition, -2);
  EXPECT_EQ(setup.CanEscape, 1);
}

TEST_F(GameMainTest, BadBattleTestWordsAreReported) {
  // A terrain backdrop: formation 0, computed placement, a terrain id.
  test::TGameFolderWriter game(Folder());
  game.AddMap(1);
  game.SetStart(1, 0, 0);
  game.SetIni("FullPackageFlag", "1");
  game.Database.LcfBattle.AutoPlacement = 1;
  // Leaves terrain ids up to 2, so that 2 can be looked up and 3 is the first one that does not
  // exist.
  game.Database.LcfGround.Reset(2);
  game.Database.LcfGround.Find(2)->Field4 = "Desert";
  game.Database.LcfSystem.TestBackdrop = "Arena";
  game.Write();

  struct Case {
    std::vector<std::string> words;  // 4-7
    std::string backdrop;            // "" for the error
  };
  // A terrain's own backdrop is used when the formation is 0 and the terrain id is not 0;
  // otherwise the system's test backdrop, "Arena", applies. Numbers must be complete and fit 32
  // bits: 2147483648 is one more than the largest, and a leading blank or letter is refused.
  const Case cases[] = {
      {{"1", "0", "0", "2"}, "Desert"},
      {{"1", "1", "0", "2"}, "Arena"},
      {{"1", "0", "0", "0"}, "Arena"},
      {{"1", "0", "0", "3"}, ""},          // no such terrain
      {{"1", "0", "0"}, ""},               // a word missing
      {{"x1", "0", "0", "0"}, ""},
      {{"1", "0", "0", "2147483648"}, ""},  // beyond 32 bits
      {{" 1", "0", "0", "0"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::vector<std::string> words = {"BattleTest", "", "Window"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    TKestrelHarness run(Program(), words);
    std::string backdrop;
    run.Scenes = Make({{ssBattle, [&](ScriptScene& scene) {
                           // Read in the battle's first update, because the game no longer exists
                           // after Run(). It stays empty if the battle is never reached.
                           backdrop = run.Game->BattleTest.BackdropName;
                           scene.System().SceneState = ssTitle;
                         }}});
    run.MaxWaits = 500;
    const int status = run.Run();
    if (c.backdrop.empty()) {
      EXPECT_EQ(status, 1);
      ASSERT_EQ(run.Messages.Shown.size(), 1u);
      EXPECT_EQ(run.Messages.Shown[0].Text, "Event script referenced a monster group that does not exist.");
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(backdrop, c.backdrop);
    }
  }
}

// A scene that moves a block by the input and jumps it by random numbers, and now and then runs a
// transition (a nested frame loop).
void Wander(ScriptScene& scene) {
  // Input and random numbers are both taken from the game's services, so what happens here depends
  // on the scripted run and not on the machine.
  TMultiInput& input = scene.Services().Game.GameInput;
  RandomGenerator& random = scene.Services().Game.Random;
  static int x = 0, y = 0;
  // The position is static and outlives a run. Make() zeroes Updates, so a new run starts again at
  // 0, 0; F12 does not zero it, and the position carries over that reset.
  if (scene.Updates == 1) x = y = 0;
  // The directions are laid out like a numeric keypad: 4 left, 6 right, 8 up, 2 down.
  if (input.Dir4 == 4) x -= 2;
  if (input.Dir4 == 6) x += 2;
  if (input.Dir4 == 8) y -= 2;
  if (input.Dir4 == 2) y += 2;
  if (input.Trigger & ButtonBit(ibDecision)) x = random.Random(300);
  // With both buttons triggered in one update, the transition out runs first and then the one in.
  // Both draw from the generator, so their order is part of what a replay must repeat.
  if (input.Trigger & ButtonBit(ibCancel)) scene.TransitionOut(static_cast<TTransitionType>(random.Random(21)));
  if (input.Trigger & ButtonBit(ibShift)) scene.TransitionIn(static_cast<TTransitionType>(random.Random(21)));
  TLumenBoard& board = scene.GameDraw().Board;
  board.Clear();
  board.Brightness = 100;
  board.FillRect(Bounds(x, y, 20, 20), RGBColor(250, 200, 0));
}

// Plays the same input twice, with an F12 reset at wait 300, and compares the checksums of all
// presented frames in order. A value left over from the first round would show up as a difference.
TEST_F(GameMainTest, AReplayedScenarioPresentsTheSameFrames) {
  std::vector<std::vector<uint32_t>> crcs;
  for (int round = 0; round < 2; ++round) {
    TKestrelHarness run(Program(), {"TestPlay", "", "Window"});
    run.Scenes = Make({{ssTitle, Wander}});
    run.Autoplay(7, 25, 900, false);
    run.Press(300, VK_F12);
    run.CloseAt(1000);
    EXPECT_EQ(run.Run(), 0);
    crcs.push_back(run.Window.Crcs);
  }
  EXPECT_GT(crcs[0].size(), 900u);
  EXPECT_EQ(crcs[0], crcs[1]);
  // Guards against an empty success: two runs showing nothing but one unchanging picture would
  // also be equal.
  EXPECT_GT(std::set<uint32_t>(crcs[0].begin(), crcs[0].end()).size(), 50u);
}

// No F12 is scheduled here, so resets beyond the one at the start come from the autoplay. The run
// must last its 10000 waits without an error box.
TEST_F(GameMainTest, TenThousandFramesOfAutoplayWithResets) {
  TKestrelHarness run(Program(), {"TestPlay", "", "Window"});
  run.Scenes = Make({{ssTitle, Wander}, {ssDebug, nullptr}});
  run.Autoplay(2024, 21, 10000, true);
  run.CloseAt(10000);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_GT(scenes_[ssTitle].Resets, 3);
}

TEST_F(GameMainTest, TheDemoGameStarts) {
  // The demo game the build wrote, with its pictures.
  TKestrelHarness run(fs::path(KESTREL_DEMO_DIR) / "Kestrel", {"Play", "Title", "Window"});
  bool checked = false;
  // Checks once, inside the first wait, as the objects looked at belong to the running game.
  run.OnWait = [&](int64_t) {
    if (checked) return;
    checked = true;
    TFormLcfGameMain& game = *run.Game;
    EXPECT_EQ(game.DataBase->LcfSystem.SystemGraphic, "System");
    EXPECT_EQ(game.LcfgSystem->SystemGraphic->SystemSheet.Width(), 160);
    // Some pixel in this strip must be opaque, which shows that the sheet has real picture data
    // and not just the right size.
    EXPECT_FALSE(game.LcfgSystem->SystemGraphic->SystemSheet.IsRectTransparent(Bounds(0, 48, 160, 32)));
    EXPECT_EQ(game.MapTree->StartPosition.PartyMapID, demo::kVillageId);
    // The map loads its tile set picture through the graphics attached to it.
    game.CurrentMap->LoadMap(demo::kVillageId);
    EXPECT_EQ(game.CurrentMap->ChipSetId, 1);
    EXPECT_EQ(game.ChipSetGraphic->GraphicName, "Meadow");
    EXPECT_TRUE(game.ChipSetGraphic->IsTileOpaque(kFirstLowerTile));
  };
  run.CloseAt(30);
  // Takes what the run writes to stderr out of the test output; the text is not looked at.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.Run(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_EQ(run.Window.Caption, demo::kDemoTitle);
  // The sound must be reserved with its full path below the demo's Sound folder.
  const std::string decision = "CantorReserveSound(" + (fs::path(KESTREL_DEMO_DIR) / "Sound" / "Decision.wav").string() + ")";
  EXPECT_NE(std::find(run.SoundLog.begin(), run.SoundLog.end(), decision), run.SoundLog.end());

  // Its data files are what the demo builder writes.
  demo::WriteDemoGame(dir_ / "Demo");
  // Compares a freshly written demo with the built one byte for byte, so the builder must give the
  // same bytes each time it runs.
  for (const char* file : {"Kestrel.ldb", "Kestrel.lmt", "Map0001.Imu", "Map0003.Imu", "Map0004.Imu", "Kestrel.ini"}) {
    EXPECT_EQ(test::ReadFileBytes(dir_ / "Demo" / file), test::ReadFileBytes(fs::path(KESTREL_DEMO_DIR) / file))
        << file;
  }
}

}  // namespace
}  // namespace kestrel
