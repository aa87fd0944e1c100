// The archive decoders on a 640 x 480 picture like those games pack (smooth gradients with
// some noise) and, for LZSS, on a script-like text. Each benchmark reports output bytes per
// second and `vs_memcpy`: the fastest decode over the fastest warm memcpy of the same output
// bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

#include "resources/archive_writer.h"
#include "resources/bitmap_delta.h"
#include "resources/lzss.h"
#include "references.h"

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

// About 1 MB of Shift-JIS-free script text with the repeats of real scripts.
const std::vector<uint8_t>& scriptText() {
  static const std::vector<uint8_t> t = [] {
    std::mt19937 random(9);
    const char* words[] = {"bg ", "\"black.bmp\",", "1\n", "ld c,", "\":a;face", ".bmp\",",
                           "wait 500\n", "*label", "gosub *sub\n", "mov %", "if %0 == 1 ", "@\n",
                           "select \"yes\",*yes,\"no\",*no\n", "play \"*", "\"\n", "cl a,1\n"};
    std::vector<uint8_t> v;
    while (v.size() < (1 << 20)) {
      const std::string w = words[random() % std::size(words)];
      v.insert(v.end(), w.begin(), w.end());
      if (random() % 4 == 0) {
        const std::string n = std::to_string(random() % 100);
        v.insert(v.end(), n.begin(), n.end());
      }
    }
    return v;
  }();
  return t;
}

// Runs `decode` (which returns the output it produced); vs_memcpy is the fastest decode over the
// fastest warm memcpy of the same output bytes.
template <typename Decode>
void runAgainstMemcpy(benchmark::State& state, Decode decode) {
  Fastest fastest;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::span<const uint8_t> out = decode();
    const double d = std::chrono::duration<double>(Clock::now() - t0).count();
    fastest.add(d);
    bytes = out.size();
    state.SetIterationTime(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["vs_memcpy"] = fastest.seconds / fastestMemcpySeconds(bytes);
}

void BM_LzssDecodeMemory(benchmark::State& state) {
  const std::vector<uint8_t>& raw = state.range(0) == 0 ? picture().pixels : scriptText();
  const std::vector<uint8_t> stream = lzssEncode(raw);
  std::vector<uint8_t> out(raw.size());
  runAgainstMemcpy(state, [&] {
    const size_t n = lzssDecode(stream, out);
    return std::span<const uint8_t>(out.data(), n);
  });
  state.counters["ratio"] = static_cast<double>(stream.size()) / raw.size();
}
BENCHMARK(BM_LzssDecodeMemory)->ArgName("text")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BitmapDeltaDecode(benchmark::State& state) {
  const std::vector<uint8_t> stream = encodeBitmapDelta(picture());
  Picture24 decoded;
  runAgainstMemcpy(state, [&] {
    decoded = decodeBitmapDelta(stream).value();
    return std::span<const uint8_t>(decoded.pixels);
  });
  state.counters["ratio"] = static_cast<double>(stream.size()) / picture().pixels.size();
}
BENCHMARK(BM_BitmapDeltaDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tesmark
