/*
 * Loads the FFmpeg library with dlopen and passes picture and video requests on through the table
 * of function pointers it returns. Both entry points get that table from ffmpegModule(), which
 * keeps the outcome of the first load, and both report failure to their caller when there is no
 * table.
 */
#include "platform/ffmpeg_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_files.h"
#include "platform/ffmpeg_video.h"

namespace tesmark::platform {
namespace {

const FfmpegModule* loadModule() {
  namespace fs = std::filesystem;
  const fs::path program = programFolder();
  std::string reason = "the program's folder is unknown";
  const std::vector<fs::path> candidates =
      program.empty() ? std::vector<fs::path>{}
                      : std::vector<fs::path>{program / "libtesmark_ffmpeg.so", program / "../lib/tesmark/libtesmark_ffmpeg.so"};
  for (const fs::path& candidate : candidates) {
    // RTLD_NOW makes an unresolved symbol fail here, where the next candidate can still be tried,
    // rather than in the middle of a later call.
    void* handle = dlopen(candidate.lexically_normal().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      reason = dlerror();
      continue;
    }
    using Entry = const FfmpegModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kFfmpegModuleEntry));
    const FfmpegModule* module = entry ? entry() : nullptr;
    // The version is compared before either function pointer is used, since another version may
    // lay the table out differently.
    if (module && module->version == FfmpegModule::kVersion) return module;  // stays loaded
    reason = candidate.string() + " is not this program's FFmpeg module";
    dlclose(handle);
  }
  std::fprintf(stderr, "tesmark: FFmpeg is not available (%s)\n", reason.c_str());
  return nullptr;
}

}  // namespace

const FfmpegModule* ffmpegModule() {
  // A null result is kept too, so a failed load is neither retried nor reported again.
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
