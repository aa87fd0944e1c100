// Sound through SDL2_mixer: the 50 sound channels, the wave player and the CD-track stream as
// mixer channels, compressed music as the mixer's music stream, and MIDI through FluidSynth
// (with the General MIDI soundfont) mixed in after the mixer, so all of them sound at once.
// The device opens on first use; when there is none, the virtual mixer of the headless backend
// stands in on the real clock, so sounds still last their length and the log is still written.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_log.h"
#include "platform/headless/virtual_mixer.h"

namespace tesmark::platform::sdl {

class Audio final : public platform::Audio {
 public:
  // `cdEnded` runs (on the engine's thread, from poll) when a CD track plays to its end.
  explicit Audio(std::function<void()> cdEnded = {});
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool openLog(const std::string& path) { return log_.open(path); }
  // The audio log, for the backend's other players (video) to write their starts and stops.
  AudioLog& log() { return log_; }

  void open() override { ready(); }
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
  // A video's sound plays on a mixer channel of its own: a looping silent chunk whose effect
  // fills it from the queue the video player feeds.
  void beginVideoSound(std::string_view nameUtf8) override;
  void feedVideoSound(const int16_t* samples, size_t frames) override;
  void endVideoSound() override;

  // Takes the ends the mixer signalled since the last call: logs them and runs `cdEnded`.
  void poll();

  // The SDL event type the mixer pushes when a sound ends, so that a blocked wait wakes up.
  static uint32_t endEventType();

  // Mixer volume (0..MIX_MAX_VOLUME) for an attenuation.
  static int mixVolume(int attenuation);

 private:
  // Mixer channels: the engine's 0..49, then the wave player, the CD-track stream and a video's
  // sound.
  static constexpr int kWaveChannel = kChannels;
  static constexpr int kCdChannel = kChannels + 1;
  static constexpr int kVideoChannel = kChannels + 2;
  static constexpr int kMixChannels = kChannels + 3;

  struct Slot {
    Mix_Chunk* chunk = nullptr;
    bool active = false;   // it plays, as far as the engine's thread has seen
    bool logEnd = true;
    bool fading = false;
    std::string name;
  };

  // Opens the device (or the silent stand-in) on first use; true once either is there.
  bool ready();
  static int mixChannel(Stream stream);
  Slot* slot(Stream stream, int channel);
  bool startChunk(int mixChannel, Slot& s, int loops);
  void haltChunk(int mixChannel, Stream stream, int channel);
  void logEnd(Slot& s, Stream stream, int channel);
  void haltMusic();
  bool startMidi();
  void haltMidi();
  void releaseSynth();
  uint32_t now() const { return SDL_GetTicks(); }

  static void SDLCALL onChannelFinished(int channel);
  static void SDLCALL onMusicFinished();
  static void SDLCALL mixMidi(void* self, Uint8* stream, int len);
  static void SDLCALL mixVideoSound(int channel, void* stream, int len, void* self);
  void haltVideoSound(bool ended);

  enum class Device { Closed, Open, Failed };
  Device device_ = Device::Closed;
  std::unique_ptr<VirtualMixer> silent_;  // when no device opens
  std::function<void()> cdEnded_;
  AudioLog log_;
  std::array<Slot, kMixChannels> slots_;
  int volumes_[kMixChannels];

  Mix_Music* music_ = nullptr;
  Slot musicSlot_;
  int musicVolume_ = MIX_MAX_VOLUME;
  std::string musicPath_;

  fluid_settings_t* fluidSettings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::mutex midiMutex_;              // guards player_ and midiSignalled_ against the mixer
  fluid_player_t* player_ = nullptr;
  bool midiSignalled_ = false;        // the player's end has been signalled
  uint64_t midiFrames_ = 0;           // frames rendered since the piece started
  uint64_t midiEndFrame_ = 0;         // where the piece ends
  Slot midiSlot_;
  std::string midiPath_;
  std::vector<int16_t> midiBuffer_;
  std::atomic<bool> midiDone_{false};

  std::vector<uint8_t> videoSilence_;  // the chunk the video channel loops
  Mix_Chunk* videoChunk_ = nullptr;
  std::mutex videoMutex_;              // guards videoQueue_ against the mixer
  std::deque<int16_t> videoQueue_;
  bool videoAudible_ = false;          // the channel plays what is fed
};

}  // namespace tesmark::platform::sdl
