// Many generated battles under the sanitizers with random keys, battle pages that use the battle
// commands, and every frame drawn: every battle ends, HP and gauges stay in range and nobody waits
// twice in the queue. KESTREL_SOAK_BATTLES sets the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "platform/Random.h"
#include "scenes/LS_Battle.h"
#include "tests/support/BattleGame.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// Serves both as the length handed to Autoplay and as MaxWaits, so a battle still running at this
// many frames ends the run with TimedOut set.
constexpr int64_t kMaxBattleFrames = 30000;

// KESTREL_SOAK_FIRST: the first seed (1 by default), to share a long soak between processes.
uint32_t FirstSeed() {
  // atoi gives 0 for text that is not a number, and max lifts that and any negative value to 1
  // before the cast, so the seed cannot wrap to a huge unsigned value. With the first seed at 201
  // and 200 battles, a process covers seeds 201 to 400.
  const char* text = std::getenv("KESTREL_SOAK_FIRST");
  return text ? static_cast<uint32_t>(std::max(1, std::atoi(text))) : 1u;
}

// Zero, negative or unreadable text becomes one battle, so the loop in the test cannot pass by
// running nothing.
int32_t SoakBattles() {
  const char* text = std::getenv("KESTREL_SOAK_BATTLES");
  return text ? std::max(1, std::atoi(text)) : 200;
}

// Why a frame of the battle is out of range; empty when it is not.
std::string CheckFrame(const TLcfBattleScene& scene, const TLcfgSaveData& save) {
  const TLcfgMonster& troop = *save.LcfgMonster;
  for (int32_t i = 0; i < troop.Count(); ++i) {
    const TLcfgMonsterItem& enemy = *troop.Items(i);
    if (enemy.Hp < 0 || enemy.Hp > enemy.GetMaxHp()) return "enemy HP " + std::to_string(enemy.Hp);
    // An enemy's gauge may run to twice kFullGauge, while a hero's below must stop at kFullGauge
    // itself.
    if (enemy.ActionGauge < 0 || enemy.ActionGauge > 2 * kFullGauge) {
      return "enemy gauge " + std::to_string(enemy.ActionGauge);
    }
  }
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    const TLcfgPlayerItem* hero = save.LcfgPlayer->Member(i);
    // Member may give null for a slot, and such a slot has nothing to check.
    if (!hero) continue;
    if (hero->Hp < 0 || hero->Hp > hero->GetMaxHp()) return "hero HP " + std::to_string(hero->Hp);
    if (hero->Sp < 0 || hero->Sp > hero->GetMaxSp()) return "hero SP " + std::to_string(hero->Sp);
    if (hero->ActionGauge < 0 || hero->ActionGauge > kFullGauge) return "hero gauge";
  }
  // Compares the queue's pointers pair by pair, so two different battlers with equal values do not
  // count as a repeat. A queue of none or one is never compared.
  for (size_t i = 0; i < scene.ActionQueue.size(); ++i) {
    for (size_t j = i + 1; j < scene.ActionQueue.size(); ++j) {
      if (scene.ActionQueue[i] == scene.ActionQueue[j]) return "a battler twice in the queue";
    }
  }
  return {};
}

TEST(BattleSoak, GeneratedBattlesWithRandomKeysAllEndWithinRange) {
  const int32_t battles = SoakBattles();
  int64_t frames = 0;
  int64_t actions = 0;
  for (int32_t n = 0; n < battles; ++n) {
    const uint32_t seed = FirstSeed() + static_cast<uint32_t>(n);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    test::TempDir dir;
    test::TBattleGameShape shape;
    shape.Seed = seed;
    // Auto follows the seed's parity and Timer its remainder by 4, so four seeds in a row cover
    // all four pairs: 1 is timer only, 2 auto only, 3 neither, 4 both. The test words below turn
    // with the remainder by 5, so 20 seeds in a row meet every combination.
    shape.Auto = seed % 2 == 0;
    shape.Timer = seed % 4 < 2;
    shape.BattleCommands = true;
    test::WriteBattleGame(dir.Path() / "Game", shape);
    // Declared before the harness, which keeps a pointer to it, so it is destroyed after the
    // harness.
    SeededRandom random(seed);
    test::TKestrelHarness run(dir.Path() / "Game" / "Kestrel", test::BattleTestWords(static_cast<int32_t>(seed % 5)));
    run.Random = &random;
    // Every frame is drawn; only the count is kept.
    run.Window.KeepCrcs = false;
    run.Autoplay(seed, 30, kMaxBattleFrames, false);
    run.MaxWaits = kMaxBattleFrames;
    std::string fault;
    run.OnWait = [&](int64_t) {
      // Keeps the first fault: once one is set, later frames are not checked, and the battle plays
      // on until the run ends.
      if (!fault.empty() || !run.Game || !run.Game->SaveData) return;
      auto* scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
      if (!scene) return;
      // The scene exists only once the game is running, so the trace is hooked from here, and just
      // once for each scene object.
      if (!scene->OnTrace) {
        scene->OnTrace = [&](const TBattleTraceEntry& e) {
          // Adds 1 for an entry named "act" and 0 for the rest.
          actions += e.What == "act";
          if (std::getenv("KESTREL_SOAK_DEBUG")) {
            std::printf("w%lld %s%d %s %s%d %d\n", (long long)run.Waits, e.Hero ? "h" : "e", e.Actor, e.What.c_str(),
                        e.Target ? "h" : "e", e.TargetActor, e.Amount);
          }
        };
      }
      fault = CheckFrame(*scene, *run.Game->SaveData);
      if (std::getenv("KESTREL_SOAK_DEBUG") && run.Waits % 1000 == 0) {
        const TLcfgSaveData& save = *run.Game->SaveData;
        std::printf("w%lld phase %d end %d pend %d/%d queue %zu order %d %d %d %d events %d run %d layout %d started %d\n",
                    (long long)run.Waits, scene->Phase, scene->EndStateValue, scene->DefeatPending, scene->VictoryPending,
                    scene->ActionQueue.size(), scene->CommandOrder[0], scene->CommandOrder[1], scene->CommandOrder[2],
                    scene->CommandOrder[3], scene->EventsEnabled, (int)save.LcfgBattleScripter->IsRunning(), scene->Layout(), scene->Started);
        for (int32_t i = 0; i < save.LcfgPartyInfo->MemberCount; ++i) {
          const TLcfgPlayerItem* h = save.LcfgPlayer->Member(i);
          std::printf("  hero %d hp %d gauge %d mark %d kind %d motion %d canact %d row %d conditions", h->ID, h->Hp,
                      h->ActionGauge, h->WaitingMark, h->Action.Kind, h->MotionState, h->CanAct(), h->Row);
          // Condition ids count from 1, so the loop includes ConditionCount.
          for (int32_t c = 1; c <= h->ConditionCount; ++c) std::printf(" %d", h->GetCondition(c));
          std::printf("\n");
        }
        for (int32_t i = 0; i < save.LcfgMonster->Count(); ++i) {
          const TLcfgMonsterItem* e = save.LcfgMonster->Items(i);
          std::printf("  enemy %d hp %d present %d gauge %d mark %d kind %d\n", i, e->Hp, e->Present, e->ActionGauge, e->WaitingMark, e->Action.Kind);
        }
        if (!scene->ActionQueue.empty()) std::printf("  head hero %d id %d\n", scene->ActionQueue[0]->IsHero(), scene->ActionQueue[0]->ID);
      }
    };
    EXPECT_EQ(run.Run(), 0);
    // A timeout or a fault stops the whole test, leaving the later seeds unplayed; the scoped
    // trace names the seed to replay through KESTREL_SOAK_FIRST.
    ASSERT_FALSE(run.TimedOut) << "the battle of seed " << seed << " ran past " << kMaxBattleFrames << " frames";
    ASSERT_EQ(fault, "");
    // Only the frames of the program's reset go by undrawn.
    EXPECT_GE(run.Window.PresentCount, run.Waits - 40);
    frames += run.Waits;
  }
  std::printf("%d battles, %lld frames, %lld actions\n", battles, static_cast<long long>(frames),
              static_cast<long long>(actions));
}

}  // namespace
}  // namespace kestrel
