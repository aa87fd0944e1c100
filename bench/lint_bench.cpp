// tesmlint on a 5 MB game: a script of labels, jumps, calls, pictures, voices and Japanese text
// over 20 files, with 200 pictures and 200 voices in its folder, and no mistakes in it. The reference, measured in
// the same run, is what the engine itself does before its first statement: load the script
// and scan its labels. `ratio` is the checker's time over that.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/labels.h"
#include "lint/checker.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

struct Game {
  fs::path dir;
  size_t bytes = 0;
  // `tmaForgotten`: the pictures are named in a letter case of their own and the background
  // folder is missing, as in a game whose archives were never switched on: every name misses.
  explicit Game(bool tmaForgotten = false) {
    dir = fs::temp_directory_path() / ("tesmlint-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bg");
    fs::create_directories(dir / "voice");
    for (int i = 0; i < 200; ++i) {
      std::ofstream(dir / "bg" / ("Scene" + std::to_string(i) + ".BMP")) << "BM";
      std::ofstream(dir / "voice" / (std::to_string(i) + ".wav")) << "RIFF";
    }
    const std::string text = platform::utf8ToSjis("「今夜はね、百年に一度の流れ星の夜なんだよ」@");
    const int files = 20;
    const size_t perFile = (kScriptBufferSize - 4096) / files;
    int label = 0;
    for (int f = 0; f < files; ++f) {
      std::string s = f == 0 ? "*define\nnumalias scene,1\ngame\n*start\ngoto *l0\n" : "";
      while (s.size() < perFile) {
        if (label < 4900 && s.size() % 1000 < 60) {
          s += "*l" + std::to_string(label) + "\n";
          ++label;
        }
        const int n = static_cast<int>(s.size() % 200);
        const std::string picture =
            tmaForgotten ? "BG2\\Scene" + std::to_string(s.size()) : "bg\\scene" + std::to_string(n);
        s += "bg \"" + picture + ".bmp\",2\n" + text + "\nv" + std::to_string(n) + "\n";
        s += "if %scene==" + std::to_string(n) + " gosub *l" + std::to_string(label - 1) + "\n";
        s += "mov %0,1 : add %1,%0 ; an ordinary line\n";
      }
      s += "goto *l" + std::to_string(label - 1) + "\n";
      bytes += s.size() + 1;
      std::ofstream(dir / (std::to_string(f) + ".txt"), std::ios::binary) << s;
    }
  }
  ~Game() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

double engineLoadSeconds(const fs::path& dir) {
  auto platform = platform::createHeadlessPlatform({});
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    EngineOptions options;
    options.gameDir = dir;
    Engine e(*platform, options);
    loadScript(e);
    scanLabels(e);
    benchmark::DoNotOptimize(e.labels.labels.size());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Checks the game once an iteration; the counters give the fastest run.
void checkEveryIteration(benchmark::State& state, const Game& game, double reference) {
  double best = 1e9;
  size_t findings = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::string problem;
    const std::optional<lint::CheckResult> result = lint::checkGame(game.dir, problem);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    findings = result ? result->findings.size() : 0;
  }
  state.counters["MB"] = static_cast<double>(game.bytes) / 1e6;
  state.counters["seconds"] = best;
  state.counters["ratio"] = best / reference;
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_Tesmlint5MBGame(benchmark::State& state) {
  Game game;
  checkEveryIteration(state, game, engineLoadSeconds(game.dir));
}
BENCHMARK(BM_Tesmlint5MBGame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every picture missing, each name once: the folder is read once, not once a name.
void BM_Tesmlint5MBGameMissingPictures(benchmark::State& state) {
  Game game(true);
  checkEveryIteration(state, game, engineLoadSeconds(game.dir));
}
BENCHMARK(BM_Tesmlint5MBGameMissingPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tesmark
