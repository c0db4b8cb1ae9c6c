// Battlers: a hero choosing its action under auto battle (200 learned skills rated against a troop of
// 8), and one frame of a side-view battle of four heroes against eight enemies.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "database/BattlerAnimationData.h"
#include "database/Folders.h"
#include "gamestate/LGD_Monster.h"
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

// Times one hero's choice alone; the skills, the troop and the save are built before the loop and
// used again by every iteration.
void BM_ChooseAutoAction(benchmark::State& state) {
  test::TempDir dir;
  // XDG_RUNTIME_DIR points into the temporary folder, so the benchmark does not depend on the
  // machine's own runtime directory.
  std::filesystem::create_directories(dir / "run");
  Files files(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir / "run").string()}}));
  TFolderUnit unit(files);
  test::TFakeGameServices fake;
  TLcfDataBase& db = fake.DataBase;
  db.LcfSkill.Clear();
  for (int32_t id = 1; id <= 200; ++id) {
    TLcfSkillItem& skill = *db.LcfSkill.AddNext();
    // The remainders spread scopes 0 to 4 and costs 0 to 6 over the skills, while the power rises
    // with the id. Skill 7, for example, has scope 2, cost 0 and power 17.
    skill.Scope = static_cast<uint8_t>(id % 5);
    skill.AffectHp = 1;
    skill.SpCost = id % 7;
    skill.BasePower = 10 + id;
  }
  TLcfgSaveData save(fake.Services);
  TLcfgPlayerItem& hero = *save.LcfgPlayer->GetHero(1);
  for (int32_t id = 1; id <= 200; ++id) hero.LearnSkill(id);
  // Filled after the skills are learned and before the first choice, so the hero chooses with full
  // HP and SP.
  hero.Hp = hero.GetMaxHp();
  hero.Sp = hero.GetMaxSp();
  save.LcfgSystem->SceneState = ssBattle;
  test::FakeEnemyRoster roster;
  std::vector<std::unique_ptr<test::TestBattler>> troop;
  for (int32_t i = 0; i < 8; ++i) {
    // HP runs from 50 to 57, so no two targets are equal.
    troop.push_back(std::make_unique<test::TestBattler>(i + 1, save.LcfgPlayer->Context));
    troop.back()->Hp = 50 + i;
    // The roster holds plain pointers while the vector owns the battlers. Each battler has its own
    // allocation, so growing the vector does not move it.
    roster.Enemies.push_back(troop.back().get());
  }
  // The hook gives the hero this roster of test battlers as its enemies, in place of a troop set
  // up from the database.
  save.Hooks.Enemies = &roster;
  for (auto _ : state) {
    hero.ChooseAutoAction();
    benchmark::DoNotOptimize(hero.Action.Kind);
  }
}
BENCHMARK(BM_ChooseAutoAction)->Unit(benchmark::kMicrosecond);

// Four heroes mid-attack with weapons and afterimages against eight flying enemies of 96 x 96 with
// eight action patterns each, skills among them, under a troop animation on all of them.
class TBattleFrame {
public:
  // files_ is built from dir_, and unit_ from files_, so the three must stay declared in that
  // order.
  TBattleFrame() : files_(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir_ / "run").string()}})), unit_(files_) {
    std::filesystem::create_directories(dir_ / "run");
    // GameFolder is global state, so only one TBattleFrame may exist at a time. It is set before
    // the pictures are used and cleared again in the destructor.
    GameFolder = dir_.Path().string() + "/";
    Picture("Monster", "Beast", 96, 96, [](int32_t x, int32_t y) { return uint8_t(1 + (x * 7 + y * 3) % 200); });
    // Diagonal stripes: 30 of every 48 diagonals are filled with indices 1 to 9, the rest is index
    // 0.
    Picture("BattleCharSet", "Hero", 144, 48, [](int32_t x, int32_t y) { return uint8_t((x + y) % 48 < 30 ? 1 + x % 9 : 0); });
    // In each 64-pixel column of cells, x from 41 to 63 is filled and the rest is index 0.
    Picture("BattleWeapon", "Blade", 192, 64, [](int32_t x, int32_t) { return uint8_t(x % 64 > 40 ? 5 : 0); });

    TLcfDataBase& db = fake_.DataBase;
    db.LcfPlayer.Clear();
    for (int32_t i = 0; i < 4; ++i) db.LcfPlayer.AddNext()->Name = "Hero";
    db.LcfSkill.Clear();
    // One skill for each scope from 0 to 4. The enemies' patterns below refer to them as skills 1
    // to 5.
    for (int32_t scope = 0; scope <= 4; ++scope) {
      TLcfSkillItem& skill = *db.LcfSkill.AddNext();
      skill.Scope = static_cast<uint8_t>(scope);
      skill.AffectHp = 1;
      skill.SpCost = 2;
    }
    TLcfAnimation2Item& set = *db.LcfAnimation2.AddNext();
    for (int32_t i = 0; i < set.Poses.Count(); ++i) set.Poses.Items(i)->Graphic = "Hero";
    set.Weapons.Items(0)->Graphic = "Blade";
    TLcfItemItem& sword = *db.LcfItem.AddNext();
    sword.Type = 1;
    // The sword's data is filed under the ID of the animation set, so the set has to be added
    // first.
    TLcfCBADataItem& data = *sword.BattlerAnimations.GetOrCreate(set.ID);
    data.Field4 = 1;  // steps forward
    data.Field8 = 1;  // with afterimages
    TLcfAnimationItem& animation = *db.LcfAnimation.AddNext();
    for (int32_t i = 0; i < 10; ++i) animation.Frames.AddNext();
    // Timings fall on frames 1, 4, 7 and 10, and 1 + frame % 2 makes their flash scopes 2, 1, 2
    // and 1.
    for (int32_t frame = 1; frame <= 10; frame += 3) {
      TLcfAnimationTimingItem& timing = *animation.Timings.AddNext();
      timing.Frame = frame;
      timing.FlashScope = static_cast<uint8_t>(1 + frame % 2);
      timing.FlashStrength = 20;
    }
    animation_ = animation.ID;

    TLcfMonsterItem& beast = *db.LcfMonster.AddNext();
    beast.Graphic = "Beast";
    beast.MaxHp = beast.MaxSp = 500;
    beast.Field28 = 1;  // flies
    beast.Actions.Clear();
    // Patterns 0 to 4 are of kind 1 and take skills 1 to 5; patterns 5 to 7 are of kind 0.
    // Patterns 3 and 7 carry condition type 4, the others 0. Ratings climb from 45 to 52, so all
    // eight lie close together.
    for (int32_t i = 0; i < 8; ++i) {
      TLcfMonsterActItem& pattern = *beast.Actions.AddNext();
      pattern.Kind = static_cast<uint8_t>(i < 5 ? 1 : 0);
      pattern.SkillID = 1 + i % 5;
      pattern.ConditionType = static_cast<uint8_t>(i % 4 == 3 ? 4 : 0);
      pattern.ConditionHigh = 100;
      pattern.Rating = 45 + i;
    }
    TLcfMonGroupItem& group = *db.LcfMonGroup.AddNext();
    group.Field3 = 1;
    for (int32_t i = 0; i < 8; ++i) group.Members.AddNext()->MonsterID = beast.ID;
    // The database's starting party is emptied before Initialize, so the party consists of the
    // four heroes added below.
    db.LcfSystem.PartyCount = 0;
    db.LcfSystem.Party.clear();

    save_ = std::make_unique<TLcfgSaveData>(fake_.Services);
    save_->LcfgSystem->SceneState = ssBattle;
    save_->Hooks.BattleScene = &battle_;
    TLcfgPartyInfo& party = *save_->LcfgPartyInfo;
    party.Initialize();
    for (int32_t id = 1; id <= 4; ++id) {
      save_->LcfgPlayer->GetHero(id)->SetEquipmentSlot(0, sword.ID);
      party.AddMember(id);
    }
    // Comes after the party is complete and armed, so that the battle is prepared with all four
    // heroes and their swords.
    Troop().Setup(group.ID);
    save_->LcfgPlayer->PrepareBattle();
    board_.SetSize(320, 240);
  }
  // Runs before dir_ is destroyed, so the global path does not outlive the folder it names.
  ~TBattleFrame() { GameFolder.clear(); }

  TLcfgMonster& Troop() { return *save_->LcfgMonster; }
  TLcfgPlayer& Heroes() { return *save_->LcfgPlayer; }

  void ChooseActions() {
    for (int32_t i = 0; i < Troop().Count(); ++i) Troop().Items(i)->ChooseAction();
  }

  // Everyone back in the middle of the scene that the frame shows.
  void Stage() {
    // Started again only when it is no longer running, so an animation under way is not cut back
    // to its beginning by every iteration.
    if (!Troop().BattleAnimationRunning) Troop().ShowBattleAnimation(animation_, false, -1);
    for (int32_t i = 0; i < Troop().Count(); ++i) {
      TLcfgMonsterItem& enemy = *Troop().Items(i);
      enemy.StartFlash(31, 10, 10, 16, 8);
      // Only the fourth enemy is given a burst; the others are reset to none.
      enemy.BurstCounter = i == 3 ? 10 : 0;
    }
    for (int32_t k = 0; k < 4; ++k) {
      TLcfgPlayerItem& hero = *Heroes().Member(k);
      // The motion is set back by hand before each frame, so the heroes are measured in the same
      // stage of the attack however far the last update took them.
      hero.MotionState = hmFirstHand;
      hero.MotionCounter = 20;
      hero.AttackMovement = 1;
      hero.AttackAfterimages = 1;
      hero.Action.Kind = akBasic;
      hero.Action.Scope = tsOneEnemy;
      // Three earlier positions trail at 4, 8 and 12 pixels to the right. A hero at X 200 leaves
      // them at 204, 208 and 212.
      hero.PastPositions = {TPoint{hero.X + 4, hero.Y}, TPoint{hero.X + 8, hero.Y}, TPoint{hero.X + 12, hero.Y}};
    }
  }

  // One frame in order: the enemies choose, both sides update, then the troop is drawn and the
  // heroes after it on the same board. Stage has to come first to put the battlers in mid-action.
  void Frame() {
    ChooseActions();
    Troop().UpdateBattle();
    Heroes().UpdateBattle();
    for (int32_t i = 0; i < Troop().Count(); ++i) Troop().Items(i)->DrawBattler(board_);
    for (int32_t k = 0; k < 4; ++k) Heroes().Member(k)->DrawBattler(board_);
  }

  TLumenBoard& Board() { return board_; }

private:
  void Picture(const std::string& folder, const std::string& name, int32_t width, int32_t height,
               const std::function<uint8_t(int32_t, int32_t)>& index) {
    bench::WritePicture(dir_ / folder / (name + ".png"), width, height, index);
  }

  // dir_ comes first because files_ needs its path, and is therefore removed last. save_ stands
  // after fake_ and battle_, which it refers to, and so is destroyed before them.
  test::TempDir dir_;
  Files files_;
  TFolderUnit unit_;
  test::TFakeGameServices fake_;
  test::FakeBattleScene battle_;
  std::unique_ptr<TLcfgSaveData> save_;
  TLumenBoard board_;
  int32_t animation_ = 0;
};

// Stage runs inside the timed loop, so its small cost is part of the reported time.
void BM_BattleFrame(benchmark::State& state) {
  TBattleFrame battle;
  for (auto _ : state) {
    battle.Stage();
    battle.Frame();
    benchmark::DoNotOptimize(battle.Board().GetBits());
  }
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

// The choosing part of BM_BattleFrame by itself, without staging, updates or drawing. The time is
// for all eight enemies, not for one.
void BM_EightEnemiesChoose(benchmark::State& state) {
  TBattleFrame battle;
  for (auto _ : state) {
    battle.ChooseActions();
    benchmark::DoNotOptimize(battle.Troop().Items(0)->Action.Kind);
  }
}
BENCHMARK(BM_EightEnemiesChoose)->Unit(benchmark::kMicrosecond);

}  // namespace
