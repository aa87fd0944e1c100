// The audio log (--audio-log): one JSON object a line, written as things happen, on the clock of
// the backend that plays (real in a window, virtual headless).
//   {"t": T, "op": "start", "stream": S, "channel": C, "file": "NAME", "loop": true|false}
//   {"t": T, "op": "stop", "stream": S, "channel": C, "why": "command"|"end"}
//   {"t": T, "op": "volume", "stream": S, "value": V}
// "channel" appears for the sound channels only. Video playback logs through the same calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/audio.h"

namespace tesmark::platform {

class AudioLog {
 public:
  AudioLog() = default;
  ~AudioLog();
  AudioLog(const AudioLog&) = delete;
  AudioLog& operator=(const AudioLog&) = delete;

  // Opens (truncates) the log file; false when it cannot be written.
  bool open(const std::string& path);
  bool active() const { return file_ != nullptr; }

  // `channel` is -1 for the streams other than Channel.
  void start(uint32_t t, Stream stream, int channel, std::string_view nameUtf8, bool loop);
  void stop(uint32_t t, Stream stream, int channel, bool ended);
  // A class's new volume, logged as 100 - attenuation: the voice class as channel 0, the
  // sound-effect class as the stream "channel" without a number (channels 1..49).
  void volume(uint32_t t, VolumeClass cls, int attenuation);

 private:
  void line(const std::string& text);
  std::FILE* file_ = nullptr;
};

}  // namespace tesmark::platform
