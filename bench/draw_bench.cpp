// drawOnto of a full 800 x 600 picture in each transparency mode, with and without alpha. The
// fastest draw is reported against the fastest warm memcpy of the same bytes (800 x 600 x 3),
// x_memcpy, and against pixman's OVER of one 800 x 600 screen, x_pixman_over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "graphics/surface.h"
#include "references.h"

namespace {

using tesmark::ScreenSize;
using tesmark::Surface;
using tesmark::Transparency;

constexpr int kW = 800, kH = 600;

// A picture with detail everywhere and a key-coloured area of about a third of the pixels in
// runs, as a sprite with a transparent background has.
Surface makeSource(Transparency mode, int bits) {
  Surface s;
  const int cells = mode == Transparency::Alpha ? 2 : 1;
  s.createPicture(kW * cells, kH, bits);
  s.transparency = mode;
  s.keyRed = 0;
  s.keyGreen = 255;
  s.keyBlue = 0;
  s.keyIndex = 7;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 16; };
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      uint8_t* c = s.picture.colors.data() + 4 * i;
      c[0] = static_cast<uint8_t>(i), c[1] = static_cast<uint8_t>(255 - i), c[2] = static_cast<uint8_t>(i * 7);
    }
  }
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = s.picture.row(y);
    for (int x = 0; x < kW; ++x) {
      const bool transparent = (x == 0 && y == 0) || (x / 37 + y / 23) % 3 == 0;
      if (bits == 8) {
        row[x] = transparent ? 7 : static_cast<uint8_t>(next());
      } else {
        uint8_t* p = row + 3 * x;
        if (transparent) {
          p[0] = 0, p[1] = 255, p[2] = 0;
        } else {
          p[0] = static_cast<uint8_t>(next()), p[1] = static_cast<uint8_t>(next()), p[2] = static_cast<uint8_t>(next());
        }
        if (mode == Transparency::Alpha) {
          uint8_t* m = row + 3 * (kW + x);
          m[0] = m[1] = m[2] = static_cast<uint8_t>((x + y) & 0xFF);
        }
      }
    }
  }
  return s;
}

void drawBench(benchmark::State& state, Transparency mode, int alpha, int bits) {
  Surface source = makeSource(mode, bits);
  source.alpha = alpha;
  Surface dest;
  dest.createPicture(kW, kH, 24);
  dest.fillRect(0, 0, kW, kH, 0x336699);
  const size_t bytes = static_cast<size_t>(kW) * kH * 3;
  tesmark::Fastest fastest;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    source.drawOnto(dest, std::nullopt, 0, 0, ScreenSize{kW, kH});
    benchmark::ClobberMemory();
    const double draw = std::chrono::duration<double>(Clock::now() - t0).count();
    fastest.add(draw);
    state.SetIterationTime(draw);
  }
  tesmark::reportAgainstScreenReferences(state, fastest.seconds, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

#define DRAW_BENCH(name, mode, alpha, bits)                                        \
  BENCHMARK_CAPTURE(drawBench, name, Transparency::mode, alpha, bits)              \
      ->UseManualTime()                                                            \
      ->Unit(benchmark::kMicrosecond)

DRAW_BENCH(leftup, LeftUp, -1, 24);
DRAW_BENCH(leftup_alpha128, LeftUp, 128, 24);
DRAW_BENCH(alpha_mask, Alpha, -1, 24);
DRAW_BENCH(alpha_mask_alpha128, Alpha, 128, 24);
DRAW_BENCH(keyed, Keyed, -1, 24);
DRAW_BENCH(keyed_alpha128, Keyed, 128, 24);
DRAW_BENCH(copy, Copy, -1, 24);
DRAW_BENCH(copy_alpha128, Copy, 128, 24);
DRAW_BENCH(rightup, RightUp, -1, 24);
DRAW_BENCH(leftup_8bit, LeftUp, -1, 8);
DRAW_BENCH(copy_8bit, Copy, -1, 8);
DRAW_BENCH(copy_8bit_alpha128, Copy, 128, 8);

}  // namespace
