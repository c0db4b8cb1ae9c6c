// A hero choosing its action under auto battle: 200 learned skills rated against a troop of 8.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "database/Folders.h"
#include "gamestate/LGD_PartyInfo.h"
#include "platform/Files.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/TempDir.h"

using namespace kestrel;

namespace {

void BM_ChooseAutoAction(benchmark::State& state) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "run");
  Files files(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir / "run").string()}}));
  TFolderUnit unit(files);
  test::TFakeGameServices fake;
  TLcfDataBase& db = fake.DataBase;
  db.LcfSkill.Clear();
  for (int32_t id = 1; id <= 200; ++id) {
    TLcfSkillItem& skill = *db.LcfSkill.AddNext();
    skill.Scope = static_cast<uint8_t>(id % 5);
    skill.AffectHp = 1;
    skill.SpCost = id % 7;
    skill.BasePower = 10 + id;
  }
  TLcfgSaveData save(fake.Services);
  TLcfgPlayerItem& hero = *save.LcfgPlayer->GetHero(1);
  for (int32_t id = 1; id <= 200; ++id) hero.LearnSkill(id);
  hero.Hp = hero.GetMaxHp();
  hero.Sp = hero.GetMaxSp();
  save.LcfgSystem->SceneState = ssBattle;
  test::FakeEnemyRoster roster;
  std::vector<std::unique_ptr<test::TestBattler>> troop;
  for (int32_t i = 0; i < 8; ++i) {
    troop.push_back(std::make_unique<test::TestBattler>(i + 1, save.LcfgPlayer->Context));
    troop.back()->Hp = 50 + i;
    roster.Enemies.push_back(troop.back().get());
  }
  save.Hooks.Enemies = &roster;
  for (auto _ : state) {
    hero.ChooseAutoAction();
    benchmark::DoNotOptimize(hero.Action.Kind);
  }
}
BENCHMARK(BM_ChooseAutoAction)->Unit(benchmark::kMicrosecond);

}  // namespace
