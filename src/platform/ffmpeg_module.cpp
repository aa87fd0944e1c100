#include "platform/ffmpeg_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/data_files.h"
#include "platform/ffmpeg_load_order.h"
#include "platform/ffmpeg_video.h"
#include "platform/library_pages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESMARK_LEAK_CHECKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TESMARK_LEAK_CHECKS 1
#endif
#ifdef TESMARK_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace tesmark::platform {
namespace {

// The module while it is loaded, and the videos open through it.
struct Loaded {
  std::mutex mutex;
  void* handle = nullptr;
  const FfmpegModule* module = nullptr;
  std::optional<LibraryPages> pages;  // everything loaded from FFmpeg's first library on
  int videos = 0;
  bool failed = false;  // said once, not tried again
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

void releaseFfmpegPages() {
  if (loaded().pages) loaded().pages->release();
}

const FfmpegHost host{.releaseLibraryPages = releaseFfmpegPages};

// Loads the module after its libraries, one at a time: bound all at once they would leave
// ~20 MB of their pages resident, one at a time each stage's pages go back before the next.
void* openInStages(const std::filesystem::path& path) {
#ifdef TESMARK_LEAK_CHECKS
  // Some of the libraries keep what their constructors allocate when they are unloaded (libssh,
  // pixman): theirs, not the engine's, to be found by the leak checker.
  __lsan::ScopedDisabler outsideTheLeakCheck;
#endif
  const LibraryPages& pages = loaded().pages.emplace();
  std::vector<void*> stages;
  // A library that cannot be loaded by itself (one that leans on a sibling it does not name)
  // comes in with one that needs it.
  for (const char* const* name = kFfmpegLoadOrder; *name; ++name) {
    if (void* stage = dlopen(*name, RTLD_NOW | RTLD_LOCAL)) {
      stages.push_back(stage);
      pages.release();
    }
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  pages.release();
  for (void* stage : stages) dlclose(stage);  // the module holds those it needs
  return module;
}

// Loads the module into `l`; false (said on stderr) when it cannot be.
bool load(Loaded& l) {
  namespace fs = std::filesystem;
  const fs::path program = programFolder();
  std::string reason = "the program's folder is unknown";
  const std::vector<fs::path> candidates =
      program.empty() ? std::vector<fs::path>{}
                      : std::vector<fs::path>{program / "libtesmark_ffmpeg.so", program / "../lib/tesmark/libtesmark_ffmpeg.so"};
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) {
      reason = candidate.lexically_normal().string() + " is missing";
      continue;
    }
    void* handle = openInStages(candidate.lexically_normal());
    if (!handle) {
      reason = dlerror();
      continue;
    }
    using Entry = const FfmpegModule* (*)(const FfmpegHost*);
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kFfmpegModuleEntry));
    const FfmpegModule* module = entry ? entry(&host) : nullptr;
    if (module && module->version == FfmpegModule::kVersion) {
      l.handle = handle;
      l.module = module;
      return true;
    }
    reason = candidate.string() + " is not this program's FFmpeg module";
    dlclose(handle);
  }
  std::fprintf(stderr, "tesmark: FFmpeg is not available (%s)\n", reason.c_str());
  l.pages.reset();
  return false;
}

// The module, loaded if it is not; nullptr when it cannot be. `l.mutex` is held.
const FfmpegModule* module(Loaded& l) {
  if (!l.module && !l.failed) l.failed = !load(l);
  return l.module;
}

// After the last video the module goes with its libraries (those the system lets go: some
// stay for the life of the process), and the next use loads it again.
void unloadWithoutVideos(Loaded& l) {
  if (l.videos > 0 || !l.handle) return;
  dlclose(l.handle);
  l.handle = nullptr;
  l.module = nullptr;
  l.pages.reset();
}

// A video played through the module: while one is open, the module stays loaded.
class ModuleVideo final : public VideoPlayback {
 public:
  explicit ModuleVideo(std::unique_ptr<VideoPlayback> playback) : playback_(std::move(playback)) {}
  ~ModuleVideo() override {
    playback_.reset();
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    --l.videos;
    unloadWithoutVideos(l);
  }
  bool advance(uint32_t elapsedMs) override { return playback_->advance(elapsedMs); }
  void draw(const PixelTarget& target) const override { playback_->draw(target); }
  std::optional<uint32_t> nextChangeMs() const override { return playback_->nextChangeMs(); }
  bool ended() const override { return playback_->ended(); }

 private:
  std::unique_ptr<VideoPlayback> playback_;
};

}  // namespace

std::optional<DecodedPicture> decodePictureWithFfmpeg(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes) {
  Loaded& l = loaded();
  std::lock_guard lock(l.mutex);
  const FfmpegModule* m = module(l);
  if (!m) return std::nullopt;
  return m->decodePicture(bytes, maxSide, maxBytes);
}

std::unique_ptr<VideoPlayback> FfmpegVideo::open(const std::string& path, std::string_view nameUtf8, int width,
                                                 int height, std::string& error) {
  Loaded& l = loaded();
  std::lock_guard lock(l.mutex);
  const FfmpegModule* m = module(l);
  if (!m) {
    error = "FFmpeg is not available";
    return nullptr;
  }
  std::unique_ptr<VideoPlayback> playback = m->openVideo(audio_, path, nameUtf8, width, height, error);
  if (!playback) {
    unloadWithoutVideos(l);
    return nullptr;
  }
  ++l.videos;
  return std::make_unique<ModuleVideo>(std::move(playback));
}

}  // namespace tesmark::platform
