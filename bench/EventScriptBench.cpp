// Event scripts: decoding and encoding a 1,000-line script, and the copy the interpreter takes
// when it starts one.
#include <benchmark/benchmark.h>

#include <random>

#include "database/LD_CmnEvent.h"
#include "database/LD_EventScript.h"
#include "database/LD_MoveRoute.h"

using namespace kestrel;

namespace {

// A mix like that of a game's scripts: messages, switch and variable operations, branches,
// move routes, waits; then the end line.
TLcfEventScriptList MakeScript(int lines) {
  // The fixed seed makes each run build the same script, so timings from different runs measure
  // the same work.
  std::mt19937 random(11);
  TLcfEventScriptList list;
  int indent = 0;
  for (int i = 0; i < lines - 1; ++i) {
    TLcfEventScriptLine line;
    // Twenty equal chances split by the limits below: 0 to 7 gives code 10110 (40%), 8 to 13 gives
    // 10220 (30%), 14 to 16 gives 12010 (15%), 17 and 18 give 11330 (10%), and 19 gives 11410
    // (5%).
    const unsigned kind = random() % 20;
    line.Indent = indent;
    if (kind < 8) {
      line.Code = 10110;
      line.Text = "The innkeeper looks up from his ledger.";
      // The length is 20 to 49 bytes, so the 39-byte sentence is either cut or padded with dots. A
      // draw of 5 cuts it to 25 bytes, and a draw of 25 pads it to 45.
      line.Text.resize(20 + random() % 30, '.');
    } else if (kind < 14) {
      line.Code = 10220;
      line.SetParamCount(7);
      for (int p = 0; p < 7; ++p) line.SetParam(p, static_cast<int32_t>(random() % 5000));
    } else if (kind < 17) {
      line.Code = 12010;
      line.SetParamCount(6);
      for (int p = 0; p < 6; ++p) line.SetParam(p, static_cast<int32_t>(random() % 200));
      // The line has already taken its own indent, so only the lines after it move. The depth runs
      // 0, 1, 2, 3 and then drops back to 0, which keeps it small however long the script is.
      indent = (indent + 1) % 4;
    } else if (kind < 19) {
      line.Code = 11330;
      line.SetParamCount(16);
      for (int p = 0; p < 16; ++p) line.SetParam(p, static_cast<int32_t>(random() % 40));
    } else {
      line.Code = 11410;
      line.SetParamCount(1);
      line.SetParam(0, 20);
    }
    list.Add(std::move(line));
  }
  // The loop added one line fewer than asked for, so this default line brings the total to exactly
  // the requested count: 999 + 1 for an argument of 1000.
  list.Add(TLcfEventScriptLine());
  return list;
}

void BM_ScriptDecode(benchmark::State& state) {
  std::vector<uint8_t> blob;
  MakeScript(static_cast<int>(state.range(0))).Encode(blob);
  TLcfEventScriptList list;
  for (auto _ : state) {
    list.Decode(blob);
    benchmark::DoNotOptimize(list.Count());
  }
  state.counters["bytes"] = static_cast<double>(blob.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(blob.size()));
}
BENCHMARK(BM_ScriptDecode)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ScriptEncode(benchmark::State& state) {
  const TLcfEventScriptList list = MakeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new vector in each pass keeps one pass's bytes out of the next, and puts the growth of the
    // buffer into the measured time.
    std::vector<uint8_t> blob;
    list.Encode(blob);
    benchmark::DoNotOptimize(blob.data());
  }
}
BENCHMARK(BM_ScriptEncode)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The page forms: decode after load and encode before save, through the blob fields.
void BM_PageDecodeScript(benchmark::State& state) {
  TLcfCommonEventItem page(1);
  page.Lines.Assign(MakeScript(static_cast<int>(state.range(0))));
  // The page was filled through Lines alone, so it has to be encoded once before the loop has
  // anything to decode.
  page.EncodeScript();
  for (auto _ : state) {
    page.DecodeScript();
    benchmark::DoNotOptimize(page.Lines.Count());
  }
}
BENCHMARK(BM_PageDecodeScript)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PageEncodeScript(benchmark::State& state) {
  TLcfCommonEventItem page(1);
  page.Lines.Assign(MakeScript(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    page.EncodeScript();
    benchmark::DoNotOptimize(page.Script.data());
  }
}
BENCHMARK(BM_PageEncodeScript)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ScriptAssign(benchmark::State& state) {
  const TLcfEventScriptList source = MakeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TLcfEventScriptList copy;  // a fresh frame's list, as the interpreter starts a script
    copy.Assign(source);
    benchmark::DoNotOptimize(copy.Count());
  }
}
// The two sizes tell the fixed cost of a copy from the cost per line.
BENCHMARK(BM_ScriptAssign)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MoveRouteSetData(benchmark::State& state) {
  TLcfMoveRoute route;
  for (int i = 0; i < 40; ++i) {
    TLcfMoveRouteItem command;
    // Commands 0, 12, 24 and 36 get code 34, and the others get their number modulo 30, so command
    // 31 gets code 1.
    command.Code = i % 12 == 0 ? 34 : i % 30;
    command.SpriteName = "Hero";
    command.SwitchID = i;
    route.Add(command);
  }
  route.Encode();
  // A copy, so that the input bytes lie outside the route that SetData refills.
  const std::vector<uint8_t> blob = route.Blob;
  for (auto _ : state) {
    route.SetData(blob.data(), blob.size());
    benchmark::DoNotOptimize(route.Count());
  }
}
BENCHMARK(BM_MoveRouteSetData)->Unit(benchmark::kMicrosecond);

}  // namespace
