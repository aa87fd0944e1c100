// The save snapshot the run loop takes before every qualifying statement, on a game state of 256
// sprites and 200 string variables: when nothing changed, when one variable changed, and a
// full copy of the saved state as the reference (what a snapshot that copied everything would
// cost). The snapshot's share of the run loop is BM_RunLoopSimpleStatements (save points on)
// beside BM_RunLoopSavePointsOff in run_loop_bench.cpp.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_script.h"
#include "engine/engine.h"
#include "persist/save_image.h"
#include "persist/saves.h"
#include "persist/snapshot.h"
#include "platform/headless/headless_platform.h"

namespace tesmark {
namespace {

// A game in the middle of play: every sprite in use, every local string variable set.
struct BusyGame {
  BusyGame() : platform(platform::createHeadlessPlatform({})), e(*platform, EngineOptions{}) {
    loadBenchScript(e, "*define\ngame\n*start\nend\n");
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

}  // namespace
}  // namespace tesmark
