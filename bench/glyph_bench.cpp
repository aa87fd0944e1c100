// One full message-window page (23 x 16 cells of 24-pixel kanji) drawn into a 640 x 480
// picture: cold (every glyph rendered by FreeType, reduced and cached) and warm (every glyph
// from the cache). Each reports the time per glyph and the ratio to a memcpy of the pixel bytes
// the page covers (23 x 16 x 24 x 24 x 3), measured in the same run.
#include <benchmark/benchmark.h>

#include "references.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/glyph.h"
#include "platform/fonts.h"

namespace {

using namespace tesmark;

constexpr int kColumns = 23;
constexpr int kRows = 16;
constexpr int kCells = kColumns * kRows;
constexpr int kSize = 24;
constexpr int kPitchX = 24;
constexpr int kPitchY = 26;

// The first kCells kanji of the first level (from 0x889F), every one different.
std::vector<std::string> pageCharacters() {
  std::vector<std::string> chars;
  for (int lead = 0x88; chars.size() < kCells; ++lead) {
    for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && chars.size() < kCells; ++trail) {
      if (trail == 0x7F) continue;
      chars.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return chars;
}

struct Page {
  std::vector<std::string> chars = pageCharacters();
  int width = 640, height = 480, stride = 640 * 3;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(stride) * height, 0x80);
  GlyphFont font{std::string(platform::kDefaultFaceSjis), kSize, kSize, true, true};

  void draw(GlyphCache& cache) {
    PixelTarget target{pixels.data(), width, height, stride};
    for (int i = 0; i < kCells; ++i) {
      const CellGlyph& g = cache.get(font, chars[i]);
      blendGlyph(target, 8 + (i % kColumns) * kPitchX, 16 + (i / kColumns) * kPitchY, g,
                 {255, 255, 255}, true);
    }
  }
};

GlyphRasterizer sharedRenderer() {
  return [](std::string_view face, int w, int h, bool heavy, std::string_view c) {
    return platform::FontRenderer::shared().render(face, w, h, heavy, c);
  };
}

void report(benchmark::State& state, double seconds) {
  const double perPage = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_glyph"] = perPage / kCells * 1e6;
  state.counters["x_memcpy"] = perPage / fastestMemcpySeconds(static_cast<size_t>(kCells) * kSize * kSize * 3);
}

void BM_GlyphPageCold(benchmark::State& state) {
  Page page;
  GlyphCache(sharedRenderer()).get(page.font, page.chars[0]);  // face opened, sizes set
  double seconds = 0;
  for (auto _ : state) {
    GlyphCache cache(sharedRenderer());
    auto t0 = std::chrono::steady_clock::now();
    page.draw(cache);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, seconds);
}
BENCHMARK(BM_GlyphPageCold)->Unit(benchmark::kMillisecond);

void BM_GlyphPageWarm(benchmark::State& state) {
  Page page;
  GlyphCache cache(sharedRenderer());
  page.draw(cache);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    page.draw(cache);
    benchmark::DoNotOptimize(page.pixels.data());
  }
  report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_GlyphPageWarm)->Unit(benchmark::kMicrosecond);

// The cache alone: a page of lookups without drawing.
void BM_GlyphPageWarmLookup(benchmark::State& state) {
  Page page;
  GlyphCache cache(sharedRenderer());
  page.draw(cache);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const std::string& c : page.chars) benchmark::DoNotOptimize(&cache.get(page.font, c));
  }
  report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_GlyphPageWarmLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
