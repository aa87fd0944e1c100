// The run loop on simple statements against Lua 5.4 running the same five statements with
// global variables, and the label scan of a 5 MB script.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_script.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "persist/save_state.h"
#include "platform/headless/headless_platform.h"

namespace tesmark {
namespace {

constexpr int kPasses = 1000000;

// The same loop in Lua with globals: add, inc, mov, if and goto, five statements a pass.
double luaStatementSeconds() {
  const std::string chunk =
      "v0 = 0 v1 = 0 v2 = 0\n"
      "::loop::\n"
      "v0 = v0 + 3\n"
      "v1 = v1 + 1\n"
      "v2 = v1\n"
      "if v1 >= " + std::to_string(kPasses) + " then return end\n"
      "goto loop\n";
  lua_State* L = luaL_newstate();
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) std::abort();
  const auto t0 = std::chrono::steady_clock::now();
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) std::abort();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  lua_close(L);
  return seconds / (static_cast<double>(kPasses) * 5);
}

// Five statements a pass (add, inc, mov, if, goto) and the label line the goto lands after;
// the loop ends after `kPasses` through `end`, which stops the run. x_lua is the engine's
// fastest statement rate over Lua's fastest, both measured in this run. Every statement is a
// save point, as in a game between pages; with `savePoints` off no save snapshot is taken, so
// the two figures side by side show the snapshot's share of the run loop.
void runLoopStatements(benchmark::State& state, bool savePoints) {
  auto platform = platform::createHeadlessPlatform({});
  std::string script =
      "*define\ngame\n*start\nmov %1,0\n*loop\nadd %0,3\ninc %1\nmov %2,%1\nif %1>=" + std::to_string(kPasses) +
      " end\ngoto *loop\n";
  int64_t statements = 0;
  double fastest = 1e9, fastestLua = 1e9;
  for (auto _ : state) {
    Engine e(*platform, EngineOptions{});
    loadBenchScript(e, script);
    scanLabels(e);
    jumpToLabel(e, "start");
    e.saveState->savePointsOn = savePoints;
    const auto t0 = std::chrono::steady_clock::now();
    try {
      runLoop(e, false);
    } catch (const platform::RunStopped&) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fastest = std::min(fastest, seconds / (1 + static_cast<double>(kPasses) * 5));
    statements += 1 + static_cast<int64_t>(kPasses) * 5;
    benchmark::DoNotOptimize(e.vars.num[0]);
    state.PauseTiming();
    fastestLua = std::min(fastestLua, luaStatementSeconds());
    state.ResumeTiming();
  }
  state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
  state.counters["fastest_M_per_s"] = 1e-6 / fastest;
  state.counters["lua_M_per_s"] = 1e-6 / fastestLua;
  state.counters["x_lua"] = fastestLua / fastest;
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
