// A 640 x 480 MPEG-1 video from decode to present: each iteration decodes the next frame,
// scales it into the window picture and presents it through the headless window (a copy into
// the picture shots are taken from). `vs_memcpy` is the mean time per frame (over whole runs of
// the video: its I-, P- and B-frames cost differently, so no single fastest frame stands for
// them) over the fastest memcpy of one frame's bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "references.h"
#include "platform/headless/headless_platform.h"
#include "platform/temp_folder.h"
#include "support/video_files.h"

namespace tesmark {
namespace {

constexpr int kW = 640, kH = 480;

void BM_VideoFrameDecodeToPresent(benchmark::State& state) {
  const std::optional<std::filesystem::path> folder = platform::makePrivateFolder("tesmark_video_bench");
  if (!folder) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path file = *folder / "bench.mpg";
  std::string error;
  if (!testing::writeTestVideo(file.string(), testing::windowSizedMpeg(4), error)) {
    std::filesystem::remove_all(*folder);
    state.SkipWithError(error.c_str());
    return;
  }
  platform::HeadlessPlatform headless({}, UINT32_MAX);
  headless.setScreenSize(kW, kH);
  const double copy = fastestMemcpySeconds(static_cast<size_t>(kW) * kH * 3);

  std::unique_ptr<platform::VideoPlayback> video;
  uint32_t elapsed = 0;
  double seconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (!video || video->ended()) {
      state.PauseTiming();
      video = headless.video().open(file.string(), "bench.mpg", kW, kH, error);
      elapsed = 0;
      state.ResumeTiming();
      if (!video) {
        state.SkipWithError(error.c_str());
        break;
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    elapsed = video->nextChangeMs().value_or(elapsed);
    if (video->advance(elapsed)) {
      headless.presentDrawn([&](const platform::PixelTarget& target) { video->draw(target); });
      ++frames;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  video.reset();
  std::filesystem::remove_all(*folder);
  if (frames > 0) {
    state.counters["ms_per_frame"] = 1000 * seconds / frames;
    state.counters["vs_memcpy"] = seconds / frames / copy;
  }
}
BENCHMARK(BM_VideoFrameDecodeToPresent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tesmark
