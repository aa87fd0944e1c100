// Inside the FFmpeg module: what the platform lends it (FfmpegHost).
#pragma once

namespace tesmark::platform::ffmpeg {

// Hands back the pages of FFmpeg's libraries that a step touched only once (FfmpegHost).
void releaseLibraryPages();

}  // namespace tesmark::platform::ffmpeg
