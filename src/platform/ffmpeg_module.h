// FFmpeg and the ~130 libraries it pulls in cost ~25 MB resident in every process that merely
// links them, and the engine needs them only for videos and for pictures its own decoders do
// not read. They live in a module of their own (libtesmark_ffmpeg.so, built from
// platform/ffmpeg/), loaded on first use from beside the program or from ../lib/tesmark when
// installed: its libraries one at a time, each after those it needs, with the pages that binding
// them touched handed back after each (platform/library_pages.h). The module is unloaded when
// the last video closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "platform/ffmpeg_picture.h"
#include "platform/video.h"

namespace tesmark::platform {

// What the platform lends the module.
struct FfmpegHost {
  // Hands back the pages of FFmpeg's libraries that a step touched once: loading them, the look
  // through every demuxer and codec when a file is opened, a playback.
  void (*releaseLibraryPages)() = nullptr;
};

// What the module hands out; the version changes with the tables.
struct FfmpegModule {
  static constexpr int kVersion = 3;
  int version = kVersion;
  std::optional<DecodedPicture> (*decodePicture)(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes) = nullptr;
  std::unique_ptr<VideoPlayback> (*openVideo)(Audio& audio, const std::string& path, std::string_view nameUtf8,
                                              int width, int height, std::string& error) = nullptr;
};

// The name of the module's one exported function, which takes the host (kept for the life of
// the process) and returns the module's FfmpegModule.
inline constexpr const char* kFfmpegModuleEntry = "tesmarkFfmpegModule";

}  // namespace tesmark::platform
