// The run loop on simple statements, and the label scan of a 5 MB script.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_script.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "persist/save_state.h"
#include "platform/headless/headless_platform.h"

namespace tesmark {
namespace {

// Six statements a pass: add, inc, if, mov, goto (and the label line the goto lands after).
// The loop ends after `passes` through `end`, which stops the run. Every statement is a save
// point, as in a game between pages; with `savePoints` off the save snapshot is not taken,
// which shows the snapshot's share of the run loop.
void runLoopStatements(benchmark::State& state, bool savePoints) {
  auto platform = platform::createHeadlessPlatform({});
  const int passes = 1000000;
  std::string script =
      "*define\ngame\n*start\nmov %1,0\n*loop\nadd %0,3\ninc %1\nmov %2,%1\nif %1>=" + std::to_string(passes) +
      " end\ngoto *loop\n";
  int64_t statements = 0;
  for (auto _ : state) {
    Engine e(*platform, EngineOptions{});
    loadBenchScript(e, script);
    scanLabels(e);
    jumpToLabel(e, "start");
    e.saveState->savePointsOn = savePoints;
    try {
      runLoop(e, false);
    } catch (const platform::RunStopped&) {
    }
    statements += 1 + static_cast<int64_t>(passes) * 5;
    benchmark::DoNotOptimize(e.vars.num[0]);
  }
  state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}
void BM_RunLoopSimpleStatements(benchmark::State& state) { runLoopStatements(state, true); }
void BM_RunLoopSavePointsOff(benchmark::State& state) { runLoopStatements(state, false); }
BENCHMARK(BM_RunLoopSimpleStatements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopSavePointsOff)->Unit(benchmark::kMillisecond);

void BM_LabelScan5MB(benchmark::State& state) {
  auto platform = platform::createHeadlessPlatform({});
  std::string script = "*define\ngame\n";
  int n = 0;
  while (script.size() < kScriptBufferSize - 200) {
    if (n % 50 == 0 && n / 50 < 4900) script += "*label" + std::to_string(n / 50) + "\n";
    script += "mov %0,1 : add %1,%0 ; a line of an ordinary script, neither short nor long\n";
    ++n;
  }
  Engine e(*platform, EngineOptions{});
  loadBenchScript(e, script);
  for (auto _ : state) {
    scanLabels(e);
    benchmark::DoNotOptimize(e.labels.labels.size());
  }
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(script.size()) * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelScan5MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesmark
