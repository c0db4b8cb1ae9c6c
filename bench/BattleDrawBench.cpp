// The battle's picture.
//
// BattleDraw: one Draw of a layout-1 battle of four heroes against eight enemies of 64 x 64, over a
// two-layer frame backdrop, a troop animation on every enemy, a pop-up on every battler and every
// layout-1 window open (status with gauges, party and hero commands, message box).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "platform/Random.h"
#include "scenes/LS_Battle.h"
#include "bench/BenchPictures.h"
#include "tests/support/BattleGame.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

using bench::WritePicture;

// Builds the whole scene once, in the order it depends on: the pictures on disk, the database that
// names them, the save, the scene, then the state the battle has on screen. The Random fallback
// captures this, so an instance has to stay where it was constructed.
struct TDrawBattle {
  TDrawBattle() : random(3) {
    const std::filesystem::path folder = base.folder.Path();
    // A disc of radius 30 around (32, 32), with index 0 outside it. Inside, 1 + (x + y) % 200
    // stays between 1 and 200, so the disc has no holes; the middle pixel gets 65.
    WritePicture(folder / "Monster" / "Blob.png", 64, 64, [](int32_t x, int32_t y) {
      return static_cast<uint8_t>((x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 1 + (x + y) % 200 : 0);
    });
    WritePicture(folder / "Frame" / "Sky.png", 320, 240, [](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x ^ y) % 250); });
    // Index 9 on every third diagonal and 0 on the two between, so a third of the layer is filled.
    WritePicture(folder / "Frame" / "Cloud.png", 160, 120, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + y) % 3 ? 0 : 9); });
    // x * y is a multiple of 5 when either factor is, so 9 of 25 pixels carry index 30.
    WritePicture(folder / "Battle" / "Spark.png", 480, 480, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * y) % 5 ? 0 : 30); });

    test::TBattleGameShape shape;
    shape.Seed = 11;
    shape.Enemies = 8;
    shape.Heroes = 4;
    shape.Layout = 1;
    shape.Auto = true;
    TLcfDataBase& db = base.fake.DataBase;
    test::MakeBattleDatabase(db, shape);
    db.LcfBattle.Field20 = 0;
    // Every monster takes the one picture written above, whatever graphic the generated database
    // gave it.
    for (int32_t i = 0; i < db.LcfMonster.Count(); ++i) db.LcfMonster.Items(i)->Graphic = "Blob";
    TLcfGroundItem& terrain = *db.LcfGround.AddNext();
    terrain.Field17 = 1;  // a frame backdrop
    terrain.Field21 = "Sky";
    terrain.Field30 = 1;
    terrain.Field31 = "Cloud";
    TLcfAnimationItem& spark = *db.LcfAnimation.AddNext();
    spark.Graphic = "Spark";
    spark.Field10 = 1;
    for (int32_t f = 0; f < 4; ++f) {
      TLcfAnimationPatternItem& frame = *spark.Frames.AddNext();
      for (int32_t c = 0; c < 3; ++c) {
        TLcfAnimationCellItem& cell = *frame.Cells.AddNext();
        cell.Visible = 1;
        cell.Pattern = c;
        // The three cells sit side by side at -10, 0 and 10.
        cell.X = 10 * c - 10;
        cell.Zoom = 100;
      }
    }

    base.fake.Random.Fallback = [this](int32_t range) { return random.Random(range); };
    save = std::make_unique<TLcfgSaveData>(base.fake.Services);
    save->Reset();
    save->LcfgSystem->SceneState = ssBattle;
    services = std::make_unique<TSceneServices>(TSceneServices{base.fake.Services, *save->LcfgSystem, nullptr});
    services->SaveData = save.get();
    scene = std::make_unique<TLcfBattleScene>(*services);
    for (int32_t id = 1; id <= 4; ++id) {
      save->LcfgPartyInfo->AddMember(id);
      save->LcfgPlayer->GetHero(id)->FullRecovery();
    }
    TBattleSetup setup;
    setup.TroopId = 1;
    setup.TerrainId = terrain.ID;
    scene->SetupBattle(setup);
    // The loop below calls Draw but never Update, so the troop, the heroes and the backdrop are
    // set up by hand here.
    save->LcfgMonster->Setup(1);
    save->LcfgPlayer->PrepareBattle();
    scene->SetupBackdrop();

    TLcfgMonster& troop = *save->LcfgMonster;
    for (int32_t i = 0; i < troop.Count(); ++i) {
      TLcfgMonsterItem& enemy = *troop.Items(i);
      enemy.Present = 1;
      enemy.Hp = enemy.GetMaxHp();
      // X runs from 40 to 250 and Y cycles through 60, 70 and 80. At 30 pixels apart the 64-pixel
      // enemies overlap.
      enemy.X = 40 + 30 * i;
      enemy.Y = 60 + 10 * (i % 3);
      enemy.ShowPopupNumber(123, 0);
    }
    for (int32_t i = 0; i < 4; ++i) {
      TLcfgPlayerItem& hero = *save->LcfgPlayer->Member(i);
      hero.ShowPopupNumber(45, 0);
      // Gauges of 0, 100000, 200000 and 300000, so that the four status rows differ.
      hero.ActionGauge = 100000 * i;
    }
    troop.ShowBattleAnimation(spark.ID, false, -1);
    troop.BattleAnimationFrame = 2;

    scene->StatusWindow.SetupLayout();
    scene->PartyCommandWindow.SetupAndRefresh(0, 160, 76, 80, false);
    // The count is set after the window's setup, and the second Refresh runs with it.
    scene->PartyCommandWindow.ItemCount = 3;
    scene->PartyCommandWindow.Refresh();
    scene->CommandWindow.SetupFor(save->LcfgPlayer->Member(0)->ID, 244, 160);
    scene->BattleMessageWindow.Reset();
    scene->BattleMessageWindow.SetLine(0, "The troop draws near!");
  }

  // Members are destroyed in reverse order: the scene goes before the services and the save it was
  // built on, and those before the fakes.
  SeededRandom random;
  test::TWindowServices base;
  std::unique_ptr<TLcfgSaveData> save;
  std::unique_ptr<TSceneServices> services;
  std::unique_ptr<TLcfBattleScene> scene;
};

void BM_BattleDraw(benchmark::State& state) {
  TDrawBattle battle;
  TLcfgMonster& troop = *battle.save->LcfgMonster;
  for (auto _ : state) {
    // Set again before each Draw, so the enemies' pop-ups have the same time left in every
    // iteration.
    for (int32_t i = 0; i < troop.Count(); ++i) troop.Items(i)->PopupTimer = 100;
    battle.scene->Draw();
    // Stepped by hand, because no Update runs between the draws.
    ++battle.scene->StatusWindow.FrameCounter;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BattleDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
