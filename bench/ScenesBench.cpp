// The scenes of the game's edges.
//
// ShopFrame: one frame (Update and Draw) of the buy list on a weapon, with four party members walking
// or standing grey and each one's equipment icon worked out by trying the weapon on.
//
// AutoplayAcrossScenes: the demo game in test play played by the seeded tourist (random keys and trips
// to the demo's people, the menu, F9 and F12), headless on the virtual clock; reports the frames per
// second of the whole program and the frames each scene had.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Shop.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/SceneTourist.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

using WallClock = std::chrono::steady_clock;

void Pattern(TLumenSheet& sheet, int32_t width, int32_t height) {
  sheet.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 254);
  }
  for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 90);
  sheet.UpdatePalette();
}

void BM_ShopFrame(benchmark::State& state) {
  test::TWindowServices base;
  TLcfDataBase& db = base.fake.DataBase;
  for (int32_t id = 1; id <= 5; ++id) {
    TLcfItemItem& item = *db.LcfItem.AddNext();
    item.Name = "Blade " + std::to_string(id);
    item.Type = 1;
    item.Price = 100 * id;
    item.AttackBonus = 5 * id;
  }
  for (int32_t id = 1; id <= 4; ++id) {
    TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
    hero.Name = "Hero";
    hero.SpriteName = "Walk";
    hero.SpriteIndex = id - 1;
    hero.TwoWeapons = id == 2 ? 1 : 0;
    InitStatCurves(hero.StatCurves);
  }
  db.LcfItem.Find(3)->HeroFlagCount = 4;
  db.LcfItem.Find(3)->HeroFlags = {1, 1, 0, 1};
  TLcfCharSetGraphic& sprites = base.fake.CharSetGraphic;
  sprites.Names.push_back("Walk");
  sprites.Sheets.push_back(std::make_unique<TLumenSheet>());
  Pattern(*sprites.Sheets.back(), 288, 256);
  sprites.Marks.push_back(1);

  TLcfgSaveData save(base.fake.Services);
  save.Reset();
  save.LcfgSystem->SceneState = ssShop;
  Pattern(save.LcfgSystem->SystemGraphic->SystemSheet, 160, 80);
  for (int32_t id = 1; id <= 4; ++id) {
    save.LcfgPartyInfo->AddMember(id);
    save.LcfgPlayer->GetHero(id)->Equipment = {static_cast<uint16_t>(id), 0, 0, 0, 0};
  }
  save.LcfgPartyInfo->Gold = 5000;
  TSceneServices services{base.fake.Services, *save.LcfgSystem, nullptr};
  services.SaveData = &save;
  TLcfShopScene scene(services);
  save.Hooks.SetupShop({skBuyOnly, 0, {1, 2, 3, 4, 5}, {}});
  scene.Update();
  // The cursor on the third blade: one hero may not hold it, one holds two.
  scene.BuyWindow.SetIndex(2);
  for (auto _ : state) {
    ++save.LcfgSystem->FrameCount;
    scene.Update();
    scene.Draw();
    benchmark::DoNotOptimize(base.fake.Draw.Board.GetBits());
  }
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

void BM_AutoplayAcrossScenes(benchmark::State& state) {
  constexpr int64_t kFirst = 200, kFrames = 60000;
  std::array<int64_t, kSceneCount> frames{};
  for (auto _ : state) {
    // A copy of the demo, so that the saves the tourist makes stay out of the build's game folder.
    test::TempDir dir;
    std::filesystem::copy(KESTREL_DEMO_DIR, dir / "Game",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    test::TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
    run.Window.KeepCrcs = false;
    test::TSceneTourist tourist(run, 1234);
    WallClock::time_point from, to;
    run.OnWait = [&](int64_t wait) {
      if (wait == kFirst) from = WallClock::now();
      if (wait == kFirst + kFrames) to = WallClock::now();
      tourist.AtWait(wait);
    };
    run.CloseAt(kFirst + kFrames);
    run.Run();
    const double seconds = std::chrono::duration<double>(to - from).count();
    state.SetIterationTime(seconds);
    state.counters["frames_per_second"] = static_cast<double>(kFrames) / seconds;
    frames = tourist.Frames;
  }
  // Where the frames went (the last run).
  for (int32_t scene = 0; scene < kSceneCount; ++scene) {
    state.counters[SceneName(scene)] = static_cast<double>(frames[static_cast<size_t>(scene)]);
  }
}
BENCHMARK(BM_AutoplayAcrossScenes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
