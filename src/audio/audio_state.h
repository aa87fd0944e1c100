// The state of the sound subsystem: the music player (MIDI, the wave player, the CD track),
// the CD-track "drive", the sound channel store and compressed music. The attenuations and the
// define block's sound settings are in audio/audio_settings.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/video.h"
#include "resources/resolve.h"

namespace tesmark {

inline constexpr int kSoundChannels = platform::Audio::kChannels;
inline constexpr int kInterfaceSoundChannel = 10;

struct MusicPlayerState {
  bool midiOpen = false;
  bool midiLoops = false;
  std::string midiName;                 // as the script gave it; empty when none plays
  std::optional<ResourceFile> midiFile;  // deleted on stop when temporary

  bool waveLoops = false;
  int32_t waveLoopRequest = 0;
  std::string waveName;
  bool waveIsVoice = false;

  int32_t cdTrack = -1;  // the current track; -1 when none
  bool cdLoops = false;
};

// CD tracks are files: track n is "cd\trackNN" (two digits) with any extension the mixer
// reads, in the chosen folder ("cd" in the game folder by default).
struct CdState {
  bool open = false;
  bool playing = false;
  bool openFailed = false;
  int trackCount = 0;
  std::string drive;  // the chosen folder, Shift-JIS, relative to the game folder; empty: "cd"
  bool useOn = true;
  uint32_t fadeOutMs = 1000;
  int missedEnds = 0;
  int32_t volume = 65535;  // the CD line's volume, 0..65535
  int32_t restoreVolume = -1;
};

struct SoundChannel {
  bool loaded = false;
  bool loops = false;
  bool started = false;
  int attenuation = 0;  // the volume of its last play
};

struct ChannelStore {
  bool created = false;  // the sound device has been opened
  std::array<SoundChannel, kSoundChannels> channels{};
};

struct CompressedMusic {
  bool playing = false;
  bool loops = false;
  bool saved = false;  // the name goes into save files
  std::string name;
  std::optional<ResourceFile> file;
  uint32_t fadeOutMs = 0;
};

// A video while it plays (audio/video.cpp).
struct VideoState {
  std::unique_ptr<platform::VideoPlayback> playback;
  std::optional<ResourceFile> file;  // deleted when the video ends, when extracted
};

struct AudioState {
  MusicPlayerState player;
  CdState cd;
  ChannelStore channels;
  CompressedMusic music;
  VideoState video;
  bool waveOutputOn = true;  // the menu's wave output switch
};

}  // namespace tesmark
