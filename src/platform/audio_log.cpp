/*
 * Turns playback events into lines of JSON text and converts attenuation steps to mixer gain. The
 * event methods build a line from a shared opening part, add their own fields and pass it on to be
 * written. They share one file handle: until a log has been opened successfully, events are
 * dropped silently.
 */
#include "platform/audio_log.h"

#include <cmath>

#include "platform/json_text.h"

namespace tesmark::platform {
namespace {

// Leaves the JSON object unclosed, so each caller must append its last field and the brace. A
// negative channel omits the key.
std::string head(uint32_t t, std::string_view op, Stream stream, int channel) {
  std::string out = "{\"t\": " + std::to_string(t) + ", \"op\": \"" + std::string(op) +
                    "\", \"stream\": \"" + std::string(streamName(stream)) + "\"";
  if (channel >= 0) out += ", \"channel\": " + std::to_string(channel);
  return out;
}

}  // namespace

std::string_view streamName(Stream s) {
  switch (s) {
    case Stream::Midi: return "midi";
    case Stream::Wave: return "wave";
    case Stream::Music: return "music";
    case Stream::Cd: return "cd";
    case Stream::Channel: return "channel";
    case Stream::Video: return "video";
  }
  return "";
}

double attenuationGain(int attenuation) {
  if (attenuation >= 100) return 0.0;
  if (attenuation <= 0) return 1.0;
  // Amplitude falls tenfold per 20 dB, hence the 80: attenuation 40 is 10 dB, giving 10^-0.5,
  // about 0.316.
  return std::pow(10.0, -attenuation / 80.0);  // -25 a hundredths of a decibel = -a/4 dB
}

AudioLog::~AudioLog() {
  if (file_) std::fclose(file_);
}

bool AudioLog::open(const std::string& path) {
  // Reopening closes the earlier log first; if the new file then fails to open, logging is off.
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void AudioLog::line(const std::string& text) {
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);  // a run that is killed keeps what it played
}

void AudioLog::start(uint32_t t, Stream stream, int channel, std::string_view nameUtf8, bool loop) {
  if (!file_) return;
  std::string out = head(t, "start", stream, channel) + ", \"file\": ";
  appendJsonString(out, nameUtf8);
  out += loop ? ", \"loop\": true}" : ", \"loop\": false}";
  line(out);
}

void AudioLog::stop(uint32_t t, Stream stream, int channel, bool ended) {
  if (!file_) return;
  line(head(t, "stop", stream, channel) + (ended ? ", \"why\": \"end\"}" : ", \"why\": \"command\"}"));
}

void AudioLog::volume(uint32_t t, VolumeClass cls, int attenuation) {
  if (!file_) return;
  Stream stream = Stream::Channel;
  // Stays -1 for all but the voice class, so sound effects are logged without a channel number.
  int channel = -1;
  switch (cls) {
    case VolumeClass::Voice: channel = 0; break;
    case VolumeClass::SoundEffect: break;
    case VolumeClass::Music: stream = Stream::Music; break;
    case VolumeClass::Cd: stream = Stream::Cd; break;
  }
  line(head(t, "volume", stream, channel) + ", \"value\": " + std::to_string(100 - attenuation) + "}");
}

}  // namespace tesmark::platform
