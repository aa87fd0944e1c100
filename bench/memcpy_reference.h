// The reference the benchmarks divide by: the fastest of many memcpys of the same bytes,
// measured in the same run so the ratio holds on a noisy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tesmark {

inline double fastestMemcpySeconds(size_t bytes, int repetitions = 200) {
  std::vector<uint8_t> src(bytes, 1), dst(bytes);
  double best = 1e9;
  for (int rep = 0; rep < repetitions; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace tesmark
