// The FFmpeg module's entry: the table the platform finds by name after loading it.
#include "platform/ffmpeg/host.h"
#include "platform/ffmpeg/picture_decoder.h"
#include "platform/ffmpeg/video_player.h"
#include "platform/ffmpeg_module.h"

namespace tesmark::platform::ffmpeg {
namespace {

const FfmpegHost* host = nullptr;

}  // namespace

void releaseLibraryPages() {
  if (host && host->releaseLibraryPages) host->releaseLibraryPages();
}

}  // namespace tesmark::platform::ffmpeg

extern "C" __attribute__((visibility("default"))) const tesmark::platform::FfmpegModule* tesmarkFfmpegModule(
    const tesmark::platform::FfmpegHost* host) {
  tesmark::platform::ffmpeg::host = host;
  static const tesmark::platform::FfmpegModule module{
      .decodePicture = tesmark::platform::ffmpeg::decodePicture,
      .openVideo = tesmark::platform::ffmpeg::openVideo,
  };
  return &module;
}
