// The battle without its picture.
//
// BattleFrame: frames of a battle of four heroes against eight enemies in the middle of the fight
// (the frame update, the time gauges, the action queue and the actions it starts, with their nested
// frames), everybody kept alive; reports microseconds per frame.
//
// AutoBattle: whole battles on automatic from the first frame to the end; reports frames per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "platform/Random.h"
#include "scenes/LS_Battle.h"
#include "tests/support/BattleGame.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

using WallClock = std::chrono::steady_clock;

// A battle of the generated game over fakes, ready to start.
struct TBenchBattle {
  explicit TBenchBattle(uint32_t seed) : random(seed) {
    test::TBattleGameShape shape;
    shape.Seed = seed;
    shape.Enemies = 8;
    shape.Heroes = 4;
    shape.Layout = 0;
    shape.Auto = true;
    test::MakeBattleDatabase(base.fake.DataBase, shape);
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
    scene->SetupBattle(setup);
  }
  // One frame as the frame loop runs it, without the picture.
  void Frame() {
    scene->Update();
    base.fake.Draw.WaitFrame();
  }
  int64_t FramesSoFar() { return base.fake.Clock.NowMs() * 60 / 1000; }

  SeededRandom random;
  test::TWindowServices base;
  std::unique_ptr<TLcfgSaveData> save;
  std::unique_ptr<TSceneServices> services;
  std::unique_ptr<TLcfBattleScene> scene;
};

void BM_BattleFrame(benchmark::State& state) {
  TBenchBattle battle(7);
  for (int i = 0; i < 300; ++i) battle.Frame();
  TLcfgMonster& troop = *battle.save->LcfgMonster;
  const int64_t first = battle.FramesSoFar();
  const WallClock::time_point from = WallClock::now();
  for (auto _ : state) {
    for (int32_t i = 0; i < troop.Count(); ++i) troop.Items(i)->Hp = troop.Items(i)->GetMaxHp();
    for (int32_t i = 0; i < 4; ++i) {
      if (TLcfgPlayerItem* hero = battle.save->LcfgPlayer->Member(i); hero && hero->Hp > 0) hero->Hp = hero->GetMaxHp();
    }
    battle.Frame();
  }
  const double seconds = std::chrono::duration<double>(WallClock::now() - from).count();
  const int64_t frames = std::max<int64_t>(1, battle.FramesSoFar() - first);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(frames);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

void BM_AutoBattle(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    TBenchBattle battle(seed++);
    const WallClock::time_point from = WallClock::now();
    for (int i = 0; i < 100000 && battle.save->LcfgSystem->SceneState == ssBattle; ++i) battle.Frame();
    const double seconds = std::chrono::duration<double>(WallClock::now() - from).count();
    state.SetIterationTime(seconds);
    state.counters["frames_per_second"] = static_cast<double>(battle.FramesSoFar()) / seconds;
    state.counters["frames"] = static_cast<double>(battle.FramesSoFar());
  }
}
BENCHMARK(BM_AutoBattle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
