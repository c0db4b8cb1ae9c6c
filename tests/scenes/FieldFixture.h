#pragma once
// The field scene in the running game: a small game folder from the writer, the headless harness, and
// a probe that acts before chosen field frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "database/TileIds.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/SaveData.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Field.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/MapText.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

constexpr uint8_t kWhite = 1;
constexpr uint8_t kRed = 2;
constexpr uint8_t kBlue = 3;
constexpr uint8_t kGreen = 4;
constexpr uint8_t kYellow = 5;
// A floor tile, and one whose passage flags draw it above the characters.
constexpr int32_t kFloor = kFirstLowerTile;
constexpr int32_t kRoof = kFirstLowerTile + 1;
// A lower tile with no ink: the panorama shows through.
constexpr int32_t kGlass = kFirstLowerTile + 2;

// An 8-bit picture filled with one index; index 1 white, 2 red, 3 blue, 4 green, 5 yellow. A tile
// set keeps its empty upper tile (at 288, 128) and the glass tile (at 224, 0) see-through.
std::vector<uint8_t> Picture(int32_t width, int32_t height, uint8_t index, bool tileSet = false);

// The field as the game makes it, with the test's step run before each of its updates.
class TProbeField : public TLcfFieldScene {
public:
  TProbeField(TSceneServices& services, std::function<void(TProbeField&)>& step)
      : TLcfFieldScene(services), step_(step) {}

  void Update() override {
    ++Frames;
    MaxDepth = std::max(MaxDepth, ++depth_);
    if (step_) step_(*this);
    TLcfFieldScene::Update();
    --depth_;
    if (ForcedDraw()) ForcedFrames.push_back(Frames);
  }

  TLcfgSaveData& Save() { return *services_.SaveData; }
  TLcfgParty& Party() { return *Save().LcfgParty; }
  TLcfgSystem& System() { return services_.System; }
  TLumenBoard& Board() { return services_.Game.GameDraw.Board; }
  TLcfMessageWindow* Box() { return dynamic_cast<TLcfMessageWindow*>(Save().Hooks.MessageWindow); }

  int32_t Frames = 0;
  // 2 once an update ran inside another.
  int32_t MaxDepth = 0;
  // The frames whose update asked for the draw under lag.
  std::vector<int32_t> ForcedFrames;

private:
  std::function<void(TProbeField&)>& step_;
  int32_t depth_ = 0;
};

// In place of the title: the party onto the start square, then the map.
class TStartScene : public TLcfScene {
public:
  TStartScene(TSceneServices& services, int32_t mapId, int32_t x, int32_t y)
      : TLcfScene(services), mapId_(mapId), x_(x), y_(y) {}
  void Update() override {
    services_.SaveData->LcfgParty->MoveTo(mapId_, x_, y_);
    services_.System.SceneState = ssField;
  }
  void Draw() override {}

private:
  int32_t mapId_, x_, y_;
};

// Map 1: 20 x 15 of floor with a roof square at (12, 5); map 2 the same size, empty floor. One hero,
// "Blue" on the map, in the starting party.
class FieldSceneTest : public testing::Test {
protected:
  FieldSceneTest() : game_(dir_ / "Game") {
    game_.SetIni("FullPackageFlag", "1");
    TLcfDataBase& db = game_.Database;
    TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(1);
    hero.Name = "Wren";
    hero.SpriteName = "Blue";
    InitStatCurves(hero.StatCurves);
    db.LcfSystem.PartyCount = 1;
    db.LcfSystem.Party = {1};
    for (int32_t id : {1, 2}) {
      TLcfMap& map = test::DrawMap(game_, id, {}, 20, 15);
      map.ChipSetId = 1;
      for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 20; ++x) map.LowerLayer.SetTile(x, y, kFloor);
      }
    }
    game_.Map(1).LowerLayer.SetTile(12, 5, kRoof);
    TLcfChipSetItem& chipSet = *db.LcfChipSet.GetOrCreate(1);
    chipSet.Graphic = "Tiles";
    chipSet.LowerPassage[static_cast<size_t>(TLcfChipSetItem::TileGroup(kRoof))] = 0x10 | 0x0F;
    game_.AddFile("ChipSet/Tiles.png", Picture(480, 256, kWhite, true));
    game_.AddFile("CharSet/Blue.png", Picture(288, 256, kBlue));
    game_.AddFile("CharSet/Red.png", Picture(288, 256, kRed));
  }

  // A map event with one page on the square.
  TLcfEventPageItem& AddEvent(int32_t mapId, int32_t id, int32_t x, int32_t y) {
    TLcfEventItem& event = *game_.Map(mapId).Events.GetOrCreate(id);
    event.X = x;
    event.Y = y;
    TLcfEventPageItem& page = *event.Pages.GetOrCreate(1);
    page.Priority = 1;
    return page;
  }

  // Runs the game with the party started on (x, y) of map 1; step runs before each field update.
  // The run ends at waits, or when the step closes it; unless failing, without an error.
  void Run(int32_t x, int32_t y, int64_t waits, std::vector<std::string> words = {"", "", "Window"},
           bool failing = false) {
    game_.Write();
    run_ = std::make_unique<TKestrelHarness>(game_.Folder() / "Kestrel", std::move(words));
    TSceneFactories scenes = GameSceneFactories();
    scenes[ssTitle] = [x, y](TSceneServices& services) { return std::make_unique<TStartScene>(services, 1, x, y); };
    scenes[ssField] = [this](TSceneServices& services) { return std::make_unique<TProbeField>(services, step_); };
    run_->Scenes = scenes;
    if (random_) run_->Random = random_;
    run_->Window.DumpAllWhenAsked(testing::UnitTest::GetInstance()->current_test_info()->name());
    run_->CloseAt(waits);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_->Run(), failing ? 1 : 0);
    testing::internal::GetCapturedStderr();
    if (!failing) {
      EXPECT_TRUE(run_->Messages.Shown.empty());
    }
  }
  void Close(TProbeField&) { run_->Application.QueueClose(); }

  test::TempDir dir_;
  test::TGameFolderWriter game_;
  std::function<void(TProbeField&)> step_;
  std::unique_ptr<TKestrelHarness> run_;
  RandomGenerator* random_ = nullptr;
};

}  // namespace kestrel::test
