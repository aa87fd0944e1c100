// The FFmpeg module's entry: the table the platform finds by name after loading it.
#include "platform/ffmpeg/picture_decoder.h"
#include "platform/ffmpeg/video_player.h"
#include "platform/ffmpeg_module.h"

extern "C" __attribute__((visibility("default"))) const tesmark::platform::FfmpegModule* tesmarkFfmpegModule() {
  static const tesmark::platform::FfmpegModule module{
      .decodePicture = tesmark::platform::ffmpeg::decodePicture,
      .openVideo = tesmark::platform::ffmpeg::openVideo,
  };
  return &module;
}
