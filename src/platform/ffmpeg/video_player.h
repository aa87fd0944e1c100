// Inside the FFmpeg module: video playback through FFmpeg (FfmpegVideo::open's work).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "platform/video.h"

namespace tesmark::platform::ffmpeg {

std::unique_ptr<VideoPlayback> openVideo(Audio& audio, const std::string& path, std::string_view nameUtf8, int width,
                                         int height, std::string& error);

}  // namespace tesmark::platform::ffmpeg
