// Starting a game with a large script against starting one with a 4-line script, side by side in
// one run: the large one is 15 numbered files of 4.8 MB in all with CR LF line ends, about 600
// labels and a define block of aliases and effects, as a long game has. Both run from the
// engine's start to `end` right after *start, so the difference is the loading: reading, the
// text-mode conversion, the file end table, the label scan and the define block.
// above_4_line_ms is the fastest large start less the fastest small one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "shell/run_game.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

fs::path makeDir() {
  std::string tmpl = (fs::temp_directory_path() / "tesmark-loader-bench-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The large game: lines of commands with comments, lines of Shift-JIS text, a label every 148
// lines, 4.8 MB over 15 files.
void writeLargeGame(const fs::path& dir) {
  constexpr size_t kTotal = 4800000, kFiles = 15;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "\x82\xa0\x82\xa2";
  text += "@\r\n";
  int labels = 0;
  for (size_t n = 0; n < kFiles; ++n) {
    std::string file;
    if (n == 0) {
      file = ";mode800\r\n*define\r\ncaption \"bench\"\r\n";
      for (int i = 0; i < 200; ++i) file += "numalias name" + std::to_string(i) + "," + std::to_string(i + 10) + "\r\n";
      for (int i = 2; i < 60; ++i) file += "effect " + std::to_string(i) + ",10," + std::to_string(100 + i) + "\r\n";
      file += "game\r\n*start\r\nend\r\n";
    }
    for (int k = 0; file.size() < kTotal / kFiles; ++k) {
      if (k % 148 == 0 && labels < 600) {
        file += "*label" + std::to_string(labels++) + "\r\n";
      } else if (k % 3 == 0) {
        file += text;
      } else {
        file += "mov %" + std::to_string(k % 100) + "," + std::to_string(k) + " : add %1,%0 ; a comment\r\n";
      }
    }
    writeFile(dir / (std::to_string(n) + ".txt"), file);
  }
}

double startSeconds(const fs::path& dir) {
  auto platform = platform::createHeadlessPlatform({});
  EngineOptions options;
  options.gameDir = dir;
  const auto t0 = std::chrono::steady_clock::now();
  const int status = runGame(*platform, options, RunOutputs{});
  const auto t1 = std::chrono::steady_clock::now();
  if (status != 0) std::abort();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_LoadLargeScript(benchmark::State& state) {
  const fs::path small = makeDir(), large = makeDir();
  writeFile(small / "0.txt", "*define\r\ngame\r\n*start\r\nend\r\n");
  writeLargeGame(large);
  double bestSmall = 1e9, bestLarge = 1e9;
  for (auto _ : state) {
    bestSmall = std::min(bestSmall, startSeconds(small));
    const double t = startSeconds(large);
    bestLarge = std::min(bestLarge, t);
    state.SetIterationTime(t);
  }
  state.counters["four_line_ms"] = bestSmall * 1e3;
  state.counters["large_ms"] = bestLarge * 1e3;
  state.counters["above_4_line_ms"] = (bestLarge - bestSmall) * 1e3;
  std::error_code ec;
  fs::remove_all(small, ec);
  fs::remove_all(large, ec);
}
BENCHMARK(BM_LoadLargeScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tesmark
