// The save snapshot the run loop takes before every qualifying statement, on a game state of 256
// sprites and 200 string variables: when nothing changed, when one variable changed, and a
// full copy of the saved state as the reference (what a snapshot that copied everything would
// cost). Beside them the run loop with save points on and off, so the snapshot's share of the
// run loop shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/labels.h"
#include "persist/save_image.h"
#include "persist/saves.h"
#include "persist/snapshot.h"
#include "platform/headless/headless_platform.h"

namespace tesmark {
namespace {

void loadText(Engine& e, const std::string& script) {
  e.script.buffer = std::make_unique<uint8_t[]>(kScriptBufferSize + 1);
  std::memcpy(e.script.buffer.get(), script.data(), script.size());
  e.script.length = static_cast<int>(script.size());
  e.script.fileEnd.fill(kMissingFileEnd);
  e.script.fileEnd[0] = e.script.length - 1;
}

// A game in the middle of play: every sprite in use, every local string variable set.
struct BusyGame {
  BusyGame() : platform(platform::createHeadlessPlatform({})), e(*platform, EngineOptions{}) {
    loadText(e, "*define\ngame\n*start\nend\n");
    for (int n = 0; n < kSprites; ++n) {
      e.scene.sprites[n] = {":a/4,100,0;sprites\\character" + std::to_string(n) + ".bmp", n, 2 * n, 1};
    }
    for (int n = 0; n < kLocalVariables; ++n) {
      e.vars.str[n] = "a string variable of a game, number " + std::to_string(n);
      e.vars.num[n] = n;
    }
    takeSaveSnapshot(e);  // the first snapshot copies everything
  }
  std::unique_ptr<platform::Platform> platform;
  Engine e;
};

void BM_SnapshotNothingChanged(benchmark::State& state) {
  BusyGame g;
  for (auto _ : state) {
    takeSaveSnapshot(g.e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotNothingChanged);

void BM_SnapshotOneNumberChanged(benchmark::State& state) {
  BusyGame g;
  for (auto _ : state) {
    noteNumericWrite(*g.e.saveState, 7);
    ++g.e.vars.num[7];
    takeSaveSnapshot(g.e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotOneNumberChanged);

void BM_SnapshotOneStringChanged(benchmark::State& state) {
  BusyGame g;
  int k = 0;
  for (auto _ : state) {
    noteStringWrite(*g.e.saveState, 7);
    g.e.vars.str[7].back() = static_cast<char>('a' + (++k & 15));
    takeSaveSnapshot(g.e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotOneStringChanged);

// The reference: a copy of every saved field, which a snapshot would take if it copied all.
void BM_SnapshotFullCopyReference(benchmark::State& state) {
  BusyGame g;
  for (auto _ : state) {
    SaveImage image;
    captureSaveImage(g.e, image);
    benchmark::DoNotOptimize(image.sprites[255].name.data());
  }
}
BENCHMARK(BM_SnapshotFullCopyReference);

// The run loop's statements (add, inc, mov, if, goto: each changes a variable or the position),
// with every statement a save point, and with save points off.
void runLoopStatements(benchmark::State& state, bool savePoints) {
  auto platform = platform::createHeadlessPlatform({});
  const int passes = 1000000;
  const std::string script = "*define\ngame\n*start\nmov %1,0\n*loop\nadd %0,3\ninc %1\nmov %2,%1\nif %1>=" +
                             std::to_string(passes) + " end\ngoto *loop\n";
  int64_t statements = 0;
  for (auto _ : state) {
    Engine e(*platform, EngineOptions{});
    loadText(e, script);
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

void BM_RunLoopSavePointsOn(benchmark::State& state) { runLoopStatements(state, true); }
void BM_RunLoopSavePointsOff(benchmark::State& state) { runLoopStatements(state, false); }
BENCHMARK(BM_RunLoopSavePointsOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopSavePointsOff)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesmark
