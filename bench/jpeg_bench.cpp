// JPEG decoding of an 800 x 600 picture like a game's background (gradients, blocks and some
// noise), from memory as the loader decodes files and archive entries. Reports output bytes per
// second and `vs_memcpy`: the fastest decode over the fastest warm memcpy of the same output
// bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/jpeg.h"
#include "resources/bitmap_delta.h"
#include "references.h"

namespace tesmark {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> encodedPicture(int width, int height, int quality) {
  Picture24 picture = Picture24::blank(width, height);
  std::mt19937 random(3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.row(y) + x * 3;
      const int n = static_cast<int>(random() % 7) - 3;
      p[0] = static_cast<uint8_t>(x * 255 / width + n);
      p[1] = static_cast<uint8_t>(((x / 50 + y / 50) % 2) * 90 + y / 6);
      p[2] = static_cast<uint8_t>(220 - y / 3 + n);
    }
  }
  return encodeJpeg(picture.view(), quality, true);
}

void BM_JpegDecode800x600(benchmark::State& state) {
  const std::vector<uint8_t> file = encodedPicture(800, 600, static_cast<int>(state.range(0)));
  DibPicture picture;
  Fastest fastest;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!decodeJpeg(file, picture)) state.SkipWithError("decode failed");
    const double d = std::chrono::duration<double>(Clock::now() - t0).count();
    fastest.add(d);
    state.SetIterationTime(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.bits.size()));
  state.counters["vs_memcpy"] = fastest.seconds / fastestMemcpySeconds(picture.bits.size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_JpegDecode800x600)
    ->ArgName("quality")
    ->Arg(75)
    ->Arg(95)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tesmark
