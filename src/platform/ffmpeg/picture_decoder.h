// Inside the FFmpeg module: still pictures through FFmpeg (decodePictureWithFfmpeg's work).
#pragma once

#include "platform/ffmpeg_picture.h"

namespace tesmark::platform::ffmpeg {

std::optional<DecodedPicture> decodePicture(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes);

}  // namespace tesmark::platform::ffmpeg
