// The archive decoders on a 640 x 480 picture like those games pack: smooth gradients with
// some noise. Each benchmark reports output bytes per second and `vs_memcpy`, the time of one
// decode over the time of a memcpy of the same output bytes measured in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

#include "resources/archive_writer.h"
#include "resources/bitmap_delta.h"
#include "resources/lzss.h"

namespace tesmark {
namespace {

using Clock = std::chrono::steady_clock;

const Picture24& picture() {
  static const Picture24 p = [] {
    Picture24 q = Picture24::blank(640, 480);
    std::mt19937 random(5);
    for (int y = 0; y < q.height; ++y) {
      uint8_t* row = q.row(y);
      for (int x = 0; x < q.width; ++x) {
        const int n = static_cast<int>(random() % 5) - 2;
        row[x * 3 + 0] = static_cast<uint8_t>(x / 3 + n);
        row[x * 3 + 1] = static_cast<uint8_t>(y / 2 + ((x / 40 + y / 40) % 2) * 60);
        row[x * 3 + 2] = static_cast<uint8_t>(200 - y / 4 + n);
      }
    }
    return q;
  }();
  return p;
}

// Runs `decode` (which returns the output it produced) and a memcpy of that output per
// iteration; only the decode counts as the iteration's time.
template <typename Decode>
void runAgainstMemcpy(benchmark::State& state, Decode decode) {
  std::vector<uint8_t> copy;
  double decodeSeconds = 0;
  double memcpySeconds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::span<const uint8_t> out = decode();
    const auto t1 = Clock::now();
    copy.resize(out.size());
    const auto t2 = Clock::now();
    std::memcpy(copy.data(), out.data(), out.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    decodeSeconds += d;
    memcpySeconds += std::chrono::duration<double>(t3 - t2).count();
    bytes = out.size();
    state.SetIterationTime(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["vs_memcpy"] = memcpySeconds > 0 ? decodeSeconds / memcpySeconds : 0;
}

void BM_LzssDecodeMemory(benchmark::State& state) {
  const std::vector<uint8_t>& raw = picture().pixels;
  const std::vector<uint8_t> stream = lzssEncode(raw);
  std::vector<uint8_t> out(raw.size());
  runAgainstMemcpy(state, [&] {
    const size_t n = lzssDecode(stream, out);
    return std::span<const uint8_t>(out.data(), n);
  });
  state.counters["ratio"] = static_cast<double>(stream.size()) / raw.size();
}
BENCHMARK(BM_LzssDecodeMemory)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BitmapDeltaDecode(benchmark::State& state) {
  const std::vector<uint8_t> stream = encodeBitmapDelta(picture());
  std::optional<Picture24> decoded;
  runAgainstMemcpy(state, [&] {
    decoded = decodeBitmapDelta(stream);
    return std::span<const uint8_t>(decoded->pixels);
  });
  state.counters["ratio"] = static_cast<double>(stream.size()) / picture().pixels.size();
}
BENCHMARK(BM_BitmapDeltaDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tesmark
