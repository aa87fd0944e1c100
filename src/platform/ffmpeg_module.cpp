#include "platform/ffmpeg_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/data_files.h"
#include "platform/ffmpeg_load_order.h"
#include "platform/ffmpeg_video.h"
#include "platform/library_pages.h"

namespace tesmark::platform {
namespace {

// Everything loaded from the first of FFmpeg's libraries on.
const LibraryPages* ffmpegPages = nullptr;

void releaseFfmpegPages() {
  if (ffmpegPages) ffmpegPages->release();
}

const FfmpegHost host{.releaseLibraryPages = releaseFfmpegPages};

// Loads the module after its libraries, one at a time: binding them all at once would leave
// ~20 MB of their pages resident, one at a time each stage's pages go back before the next.
void* openInStages(const std::filesystem::path& path) {
  static const LibraryPages pages;
  ffmpegPages = &pages;
  std::vector<void*> stages;
  // A library that cannot be loaded by itself (one that leans on a sibling it does not name)
  // comes in with one that needs it.
  for (const char* name : kFfmpegLoadOrder) {
    if (void* stage = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      stages.push_back(stage);
      pages.release();
    }
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  pages.release();
  for (void* stage : stages) dlclose(stage);  // the module holds those it needs
  return module;
}

const FfmpegModule* loadModule() {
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
    if (module && module->version == FfmpegModule::kVersion) return module;  // stays loaded
    reason = candidate.string() + " is not this program's FFmpeg module";
    dlclose(handle);
  }
  std::fprintf(stderr, "tesmark: FFmpeg is not available (%s)\n", reason.c_str());
  return nullptr;
}

}  // namespace

const FfmpegModule* ffmpegModule() {
  static const FfmpegModule* const module = loadModule();
  return module;
}

std::optional<DecodedPicture> decodePictureWithFfmpeg(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes) {
  const FfmpegModule* module = ffmpegModule();
  if (!module) return std::nullopt;
  return module->decodePicture(bytes, maxSide, maxBytes);
}

std::unique_ptr<VideoPlayback> FfmpegVideo::open(const std::string& path, std::string_view nameUtf8, int width,
                                                 int height, std::string& error) {
  const FfmpegModule* module = ffmpegModule();
  if (!module) {
    error = "FFmpeg is not available";
    return nullptr;
  }
  return module->openVideo(audio_, path, nameUtf8, width, height, error);
}

}  // namespace tesmark::platform
