// The interpreter's dispatch and the map events' page choice: one foreground update running its
// 10,000 commands, cheap ones or a loop of a variable add and a branch; a page refresh of 500 events
// with four conditioned pages each, alone and after a switch command.
#include <benchmark/benchmark.h>

#include <memory>

#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "platform/Random.h"
#include "tests/support/ScripterDriver.h"

using namespace kestrel;

namespace {

void BM_ForegroundUpdateOf10000Commands(benchmark::State& state) {
  test::TScripterDriver game;
  game.Begin();
  TLcfgScripter& scripter = game.Scripter();
  // Lines no handler runs; the end line stays for the next frame.
  TLcfgScriptData& frame = game.Push(test::CheapLines(TLcfgBaseScripter::kStepsPerFrame));
  for (auto _ : state) {
    frame.Index = 0;
    scripter.Update();
    if (frame.Index != TLcfgBaseScripter::kStepsPerFrame) state.SkipWithError("the budget was not spent");
  }
  state.SetItemsProcessed(state.iterations() * TLcfgBaseScripter::kStepsPerFrame);
}
BENCHMARK(BM_ForegroundUpdateOf10000Commands)->Unit(benchmark::kMicrosecond);

// The loop's add, branch, block end and loop end, over and over until the budget is spent.
void BM_ForegroundUpdateOfALoopOf10000Commands(benchmark::State& state) {
  test::TScripterDriver game;
  game.Begin();
  TLcfgScripter& scripter = game.Scripter();
  game.Push(
      "Loop\n"
      "  ControlVariables 0 1 1 1 0 1\n"
      "  ConditionalBranch 1 1 0 0 4\n"
      "  22011\n"
      "EndLoop");
  for (auto _ : state) scripter.Update();
  if (game.System().GetVariable(1) == 0) state.SkipWithError("the loop did not run");
  state.SetItemsProcessed(state.iterations() * TLcfgBaseScripter::kStepsPerFrame);
}
BENCHMARK(BM_ForegroundUpdateOfALoopOf10000Commands)->Unit(benchmark::kMicrosecond);

// 500 events on a 100 x 100 map, each with a page without conditions and three pages on a switch, a
// variable and an item.
std::unique_ptr<test::TScripterDriver> EventCrowd() {
  auto game = std::make_unique<test::TScripterDriver>();
  TLcfMap& map = test::DrawMap(game->Driver.Game, 1, {}, 100, 100);
  SeededRandom random(7);
  for (int32_t id = 1; id <= 10; ++id) game->Driver.Game.Database.LcfItem.GetOrCreate(id);
  for (int32_t id = 1; id <= 500; ++id) {
    TLcfEventItem& event = *map.Events.GetOrCreate(id);
    event.X = random.Random(100);
    event.Y = random.Random(100);
    TLcfEventCondition& onSwitch = event.Pages.GetOrCreate(2)->Condition;
    onSwitch.Flags = TLcfEventCondition::kSwitchA;
    onSwitch.SwitchA = id % 50 + 1;
    TLcfEventCondition& onVariable = event.Pages.GetOrCreate(3)->Condition;
    onVariable.Flags = TLcfEventCondition::kVariable;
    onVariable.VariableID = id % 20 + 1;
    onVariable.CompareOperator = id % 6;
    onVariable.VariableValue = 5;
    TLcfEventCondition& onItem = event.Pages.GetOrCreate(4)->Condition;
    onItem.Flags = TLcfEventCondition::kItem;
    onItem.ItemID = id % 10 + 1;
  }
  game->Begin(50, 50);
  for (int32_t id = 1; id <= 50; id += 2) game->System().SetSwitch(id, 1);
  for (int32_t id = 1; id <= 20; ++id) game->System().SetVariable(id, id % 10);
  for (int32_t id = 1; id <= 10; id += 3) game->Save().LcfgPartyInfo->AddItem(id, 1);
  return game;
}

void BM_RefreshPagesOf500Events(benchmark::State& state) {
  auto game = EventCrowd();
  TLcfgEvent& events = game->Driver.Map().Events;
  for (auto _ : state) events.RefreshPages();
  state.SetItemsProcessed(state.iterations() * events.Count());
}
BENCHMARK(BM_RefreshPagesOf500Events)->Unit(benchmark::kMicrosecond);

// The same with a variable changing each time, so that some events take another page.
void BM_RefreshPagesOf500EventsChangingPages(benchmark::State& state) {
  auto game = EventCrowd();
  TLcfgEvent& events = game->Driver.Map().Events;
  int32_t value = 0;
  for (auto _ : state) {
    game->System().SetVariable(1, value++ % 10);
    events.RefreshPages();
  }
}
BENCHMARK(BM_RefreshPagesOf500EventsChangingPages)->Unit(benchmark::kMicrosecond);

// One switch command, toggling a switch ten of the events' pages wait on, with its page refresh.
void BM_ControlSwitchesOn500Events(benchmark::State& state) {
  auto game = EventCrowd();
  TLcfgScripter& scripter = game->Scripter();
  TLcfgScriptData& frame = game->Push("ControlSwitches 0 1 0 2\n22410");
  for (auto _ : state) {
    frame.Index = 0;
    scripter.ExecuteCommand();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControlSwitchesOn500Events)->Unit(benchmark::kMicrosecond);

}  // namespace
