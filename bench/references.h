// The references the benchmarks divide by, measured in the same run so the ratios hold on a
// noisy machine: the fastest of many warm memcpys of the same bytes, and for pixel work also
// the fastest of several pixman OVERs of one 800 x 600 screen (a8r8g8b8 onto a8r8g8b8, the
// compositor a user would otherwise reach for). Benchmarks compare their own fastest
// iteration with these, so a run that other programs slow down shifts both sides alike.
#pragma once

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tesmark {

// The fastest of a series of durations.
struct Fastest {
  double seconds = 1e9;
  void add(double s) { seconds = std::min(seconds, s); }
};

inline double fastestMemcpySeconds(size_t bytes, int repetitions = 200) {
  std::vector<uint8_t> src(bytes, 1), dst(bytes);
  Fastest best;
  for (int rep = 0; rep < repetitions; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    best.add(std::chrono::duration<double>(t1 - t0).count());
  }
  return best.seconds;
}

// pixman's OVER of a w x h picture with varied colours and opacities onto another.
inline double fastestPixmanOverSeconds(int w = 800, int h = 600, int repetitions = 50) {
  std::vector<uint32_t> src(static_cast<size_t>(w) * h), dst(src.size(), 0xFF336699u);
  uint32_t seed = 99;
  for (uint32_t& p : src) {
    seed = seed * 1103515245 + 12345;
    const uint32_t a = (seed >> 24) & 0xFF, c = (seed >> 8) & 0xFFFFFF;
    // Premultiplied: no channel above the alpha.
    const uint32_t r = std::min((c >> 16) & 0xFF, a), g = std::min((c >> 8) & 0xFF, a), b = std::min(c & 0xFF, a);
    p = a << 24 | r << 16 | g << 8 | b;
  }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, src.data(), w * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);
  Fastest best;
  for (int rep = 0; rep < repetitions; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    best.add(std::chrono::duration<double>(t1 - t0).count());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  return best.seconds;
}

// Sets x_memcpy (the fastest warm memcpy of `bytes`) and x_pixman_over (pixman's OVER of one
// 800 x 600 screen) for work whose fastest run took `seconds`, and reports both in µs.
inline void reportAgainstScreenReferences(benchmark::State& state, double seconds, size_t bytes) {
  const double copy = fastestMemcpySeconds(bytes), over = fastestPixmanOverSeconds();
  state.counters["fastest_us"] = seconds * 1e6;
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["pixman_over_us"] = over * 1e6;
  state.counters["x_memcpy"] = seconds / copy;
  state.counters["x_pixman_over"] = seconds / over;
}

}  // namespace tesmark
