// One command at a time through the interpreter's dispatch: the event id on a square of a map of 500
// events, a forced route of 100 move commands, and an HP change (each hero draws its pop-up number)
// and an SP change over a party of four.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "platform/Random.h"
#include "tests/support/ScripterDriver.h"

using namespace kestrel;

namespace {

// Runs the script's first line once an iteration.
void RunFirstLine(benchmark::State& state, test::TScripterDriver& game, const std::string& script) {
  TLcfgScripter& scripter = game.Scripter();
  TLcfgScriptData& frame = game.Push(script + "\n22410", 1);
  for (auto _ : state) {
    frame.Index = 0;
    scripter.ExecuteCommand();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GetEventIdAtOn500Events(benchmark::State& state) {
  test::TScripterDriver game;
  TLcfMap& map = test::DrawMap(game.Driver.Game, 1, {}, 100, 100);
  SeededRandom random(11);
  for (int32_t id = 1; id <= 500; ++id) {
    TLcfEventItem& event = *map.Events.GetOrCreate(id);
    event.X = random.Random(100);
    event.Y = random.Random(100);
  }
  // Two of them on the square asked about.
  map.Events.Find(7)->X = map.Events.Find(8)->X = 50;
  map.Events.Find(7)->Y = map.Events.Find(8)->Y = 50;
  game.Begin(0, 0);
  RunFirstLine(state, game, "GetEventIdAt 0 50 50 8");
  if (game.System().GetVariable(8) == 0) state.SkipWithError("no event found");
}
BENCHMARK(BM_GetEventIdAtOn500Events);

void BM_SetMoveRouteOf100Commands(benchmark::State& state) {
  test::TScripterDriver game;
  game.Draw({"1...."});
  game.Begin();
  std::string script = "SetMoveRoute 1 3 1 0";
  for (int32_t i = 0; i < 100; ++i) {
    const int32_t code = i % 38;
    if (code < 32) {
      script += " " + std::to_string(code);
    } else if (code < 34) {
      script += " " + std::to_string(code) + " 5";
    } else {
      script += " " + std::to_string(code + 2);
    }
  }
  RunFirstLine(state, game, script);
  if (game.Event(1).MoveRoute.Count() != 100) state.SkipWithError("the route was not set");
}
BENCHMARK(BM_SetMoveRouteOf100Commands);

void BM_ChangeHpOfAPartyOfFour(benchmark::State& state) {
  test::TScripterDriver game;
  TLcfDataBase& db = game.Driver.Game.Database;
  for (int32_t id = 1; id <= 4; ++id) db.LcfPlayer.GetOrCreate(id)->InitialLevel = 5;
  db.LcfSystem.Party = {1, 2, 3, 4};
  db.LcfSystem.PartyCount = 4;
  game.Begin();
  RunFirstLine(state, game, "ChangeHp 0 0 0 0 1 0");
}
BENCHMARK(BM_ChangeHpOfAPartyOfFour);

// The same target loop without the HP pop-up each hero draws.
void BM_ChangeSpOfAPartyOfFour(benchmark::State& state) {
  test::TScripterDriver game;
  TLcfDataBase& db = game.Driver.Game.Database;
  for (int32_t id = 1; id <= 4; ++id) db.LcfPlayer.GetOrCreate(id)->InitialLevel = 5;
  db.LcfSystem.Party = {1, 2, 3, 4};
  db.LcfSystem.PartyCount = 4;
  game.Begin();
  RunFirstLine(state, game, "ChangeSp 0 0 0 0 1");
}
BENCHMARK(BM_ChangeSpOfAPartyOfFour);

}  // namespace
