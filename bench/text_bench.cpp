// Typing a full page of Japanese through displayText at speed 0 into an 800 x 600 screen:
// 16 lines of 23 kanji, each cell rendered (cold: a fresh glyph cache every page) or taken from
// the cache (warm), filtered into the text layer, blended into the screen and presented as
// its own rectangle. Reports microseconds per cell and the ratio to a memcpy of the pixel
// bytes the page covers (23 x 16 x 26 x 26 x 3), measured in the same run.
#include <benchmark/benchmark.h>

#include "references.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace {

using namespace tesmark;

constexpr int kColumns = 23;
constexpr int kRows = 16;
constexpr int kCells = kColumns * kRows;
constexpr int kCellSize = 26;

// kRows lines of kColumns different kanji of the first level (from 0x889F).
std::vector<std::string> pageLines() {
  std::vector<std::string> lines(kRows);
  int n = 0;
  for (int lead = 0x88; n < kCells; ++lead) {
    for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && n < kCells; ++trail) {
      if (trail == 0x7F) continue;
      lines[n / kColumns] += std::string{static_cast<char>(lead), static_cast<char>(trail)};
      ++n;
    }
  }
  return lines;
}

struct Typist {
  platform::HeadlessPlatform platform{{}, 0xFFFFFFF0u};
  Engine e{platform, EngineOptions{}};
  std::vector<std::string> lines = pageLines();

  Typist() {
    e.screenWidth = 800;
    e.screenHeight = 600;
    platform.window().setScreenSize(800, 600);
    createScreen(e);
    resetTextCycleSettings(e);
    resetTextStartState(e);
    MessageWindow& w = e.text.window;
    w.rows = kRows + 1;  // the break after the last full line moves to a row of its own
    w.textSpeed = 0;
    w.windowRight = 799;
    w.windowBottom = 599;
  }

  void typePage() {
    for (const std::string& line : lines) displayText(e, line);
    lookbackPageBreak(e);
    clearPage(e);
  }
};

void report(benchmark::State& state, double seconds) {
  const double perPage = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_cell"] = perPage / kCells * 1e6;
  state.counters["x_memcpy"] = perPage / fastestMemcpySeconds(static_cast<size_t>(kCells) * kCellSize * kCellSize * 3);
}

void BM_TypePageCold(benchmark::State& state) {
  Typist t;
  t.typePage();  // the face opened once
  double seconds = 0;
  for (auto _ : state) {
    t.e.text.glyphs.reset();
    auto t0 = std::chrono::steady_clock::now();
    t.typePage();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, seconds);
}
BENCHMARK(BM_TypePageCold)->Unit(benchmark::kMillisecond);

void BM_TypePageWarm(benchmark::State& state) {
  Typist t;
  t.typePage();
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) t.typePage();
  report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_TypePageWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
