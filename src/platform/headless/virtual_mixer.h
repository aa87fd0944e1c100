// The headless backend's sound device: it plays nothing aloud, but every sound lasts its real
// length on the virtual clock (read from the file, or from the WAVE sound the engine read), so
// "still playing", the voice waits and the CD's completion notice behave as in a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/audio.h"
#include "platform/audio_log.h"

namespace tesmark::platform {

class VirtualMixer final : public Audio {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  // `now` reads the virtual clock; `cdEnded` is called when a CD track plays to its end (the
  // backend turns it into the completion notice). `log` may be null.
  VirtualMixer(std::function<uint64_t()> now, AudioLog* log, std::function<void()> cdEnded = {});

  void open() override {}
  bool playFile(Stream stream, const std::string& path, std::string_view nameUtf8, bool loop) override;
  bool playWave(const WaveSound& sound, std::string_view nameUtf8, bool loop) override;
  bool restart(Stream stream) override;
  void stop(Stream stream) override;
  void fadeOut(Stream stream, uint32_t ms) override;
  bool playing(Stream stream) override;
  bool loadChannel(int channel, const WaveSound& sound, std::string_view nameUtf8) override;
  bool playChannel(int channel, bool loop) override;
  void releaseChannel(int channel) override;
  bool channelPlaying(int channel) override;
  void setVolume(VolumeClass cls, int attenuation) override;
  // A video's sound lasts as long as the video player says; what it is fed is dropped.
  void beginVideoSound(std::string_view nameUtf8) override;
  void feedVideoSound(const int16_t*, size_t) override {}
  void endVideoSound() override;

  // The earliest moment at which a sound ends or a fade finishes; kNever when none will.
  uint64_t nextChange() const;
  // Brings every sound up to the clock `t`: what ended before it is logged (in time order) and
  // stops playing.
  void reach(uint64_t t);

 private:
  struct Voice {
    bool loaded = false;   // a sound is held (restart and playChannel can play it)
    bool active = false;   // it plays
    bool loop = false;
    bool logEnd = true;    // its natural end is logged (not for the engine's looping streams)
    uint32_t lengthMs = 0;
    uint64_t endAt = kNever;  // when it falls silent: its end, or the end of its fade
    bool fading = false;
    std::string name;
  };

  Voice* voice(Stream stream, int channel);
  void begin(Voice& v, bool endless);
  void halt(Voice& v, Stream stream, int channel, bool ended, uint64_t at);
  void catchUp() { reach(now_()); }

  std::function<uint64_t()> now_;
  AudioLog* log_;
  std::function<void()> cdEnded_;
  std::array<Voice, 6> streams_;  // by Stream
  std::array<Voice, kChannels> channels_;
};

}  // namespace tesmark::platform
