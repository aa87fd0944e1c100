// Sound through SDL2_mixer: one music stream (MIDI through FluidSynth, compressed music), the
// wave player and the 50 sound channels. The device opens on first use; when it cannot open,
// every call fails silently.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <string>

#include "platform/platform.h"

namespace tesmark::platform::sdl {

class Audio {
 public:
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool musicPlay(const std::string& path, bool loop);
  void musicStop();
  bool musicPlaying();
  void setMusicVolume(int attenuation);

  bool wavePlay(const std::string& path, bool loop) { return play(kWaveChannel, path, loop); }
  void waveStop() { stop(kWaveChannel); }
  bool wavePlaying() { return playing(kWaveChannel); }

  bool channelPlay(int channel, const std::string& path, bool loop);
  void channelStop(int channel);
  bool channelPlaying(int channel);
  void setChannelVolume(int channel, int attenuation);

  // Mixer volume (0..MIX_MAX_VOLUME) for an attenuation of 0.25 dB steps, 100 = silence.
  static int mixVolume(int attenuation);

 private:
  // The wave player has a mixer channel of its own after the engine's channels.
  static constexpr int kWaveChannel = Platform::kChannels;
  static constexpr int kMixChannels = Platform::kChannels + 1;

  bool open();
  bool play(int channel, const std::string& path, bool loop);
  void stop(int channel);
  bool playing(int channel) const;

  enum class Device { Closed, Open, Failed };
  Device device_ = Device::Closed;
  Mix_Music* music_ = nullptr;
  int musicVolume_ = MIX_MAX_VOLUME;
  std::array<Mix_Chunk*, kMixChannels> chunks_{};
  std::array<int, kMixChannels> volumes_ = [] {
    std::array<int, kMixChannels> v{};
    v.fill(MIX_MAX_VOLUME);
    return v;
  }();
};

}  // namespace tesmark::platform::sdl
