// The video player both backends use: FFmpeg demuxes and decodes, swscale scales each frame
// into the window's picture (BGR, bottom-up) and swresample turns the sound into what the
// mixer takes. Decoding runs on the engine's thread, one frame ahead of the clock. FFmpeg is
// loaded with the first video and unloaded after the last (platform/ffmpeg_module.h).
#pragma once

#include "platform/audio.h"
#include "platform/video.h"

namespace tesmark::platform {

class FfmpegVideo final : public Video {
 public:
  // The sound goes to `audio` (which also writes the log).
  explicit FfmpegVideo(Audio& audio) : audio_(audio) {}
  std::unique_ptr<VideoPlayback> open(const std::string& path, std::string_view nameUtf8, int width, int height,
                                      std::string& error) override;

 private:
  Audio& audio_;
};

}  // namespace tesmark::platform
