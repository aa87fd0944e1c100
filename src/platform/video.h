// Video files played over the window: decoded and scaled to the window picture by the platform,
// paced and shown by the engine. Nothing here blocks: the engine's own wait loop asks for the
// frames that are due, presents them through the window (Window::present) and goes on pumping
// messages and serving timers between them.
//
// Both backends decode with FFmpeg (platform/ffmpeg_video.h): a window plays the sound through
// its mixer at the music volume; headless, the sound is decoded and dropped, and a video lasts
// its length on the virtual clock. Starts and ends are written to the audio log as the stream
// "video".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace tesmark::platform {

// One open video. Time is counted in milliseconds from the moment the engine started it.
class VideoPlayback {
 public:
  virtual ~VideoPlayback() = default;

  // Decodes everything due by `elapsedMs`: the sound goes to the mixer, and the last frame due
  // becomes the one shown. True when that changed.
  virtual bool advance(uint32_t elapsedMs) = 0;
  // Scales the frame shown last into the whole of `target` (the window picture); nothing
  // before the first.
  virtual void draw(const PixelTarget& target) const = 0;
  // When advance has something new to do: the next frame, or the end after the last one.
  // nullopt once ended.
  virtual std::optional<uint32_t> nextChangeMs() const = 0;
  // The last frame has been shown for its whole length (and the sound has run out); the end
  // is then in the audio log.
  virtual bool ended() const = 0;
};

class Video {
 public:
  virtual ~Video() = default;

  // Opens `path` to be shown at width x height, and logs its start as `nameUtf8`. nullptr when
  // it cannot be played (no such file, no video stream, no decoder), with the reason in `error`.
  // Closing the playback before its end stops its sound, logged as stopped by command.
  virtual std::unique_ptr<VideoPlayback> open(const std::string& path, std::string_view nameUtf8, int width,
                                              int height, std::string& error) = 0;
};

}  // namespace tesmark::platform
