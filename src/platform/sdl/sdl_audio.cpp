#include "platform/sdl/sdl_audio.h"

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/data_files.h"

namespace tesmark::platform::sdl {
namespace {

// Set when a sound starts on a mixer channel and cleared by the mixer when it ends. The mixer's
// end callback carries no user data and the mixer is one per process, so the flags are too.
std::array<std::atomic<bool>, Platform::kChannels + 1> channelBusy;

void SDLCALL onChannelFinished(int channel) {
  if (channel >= 0 && channel < static_cast<int>(channelBusy.size())) channelBusy[channel] = false;
}

}  // namespace

int Audio::mixVolume(int attenuation) {
  if (attenuation >= 100) return 0;
  if (attenuation <= 0) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lround(MIX_MAX_VOLUME * std::pow(10.0, -attenuation / 80.0)));
}

bool Audio::open() {
  if (device_ != Device::Closed) return device_ == Device::Open;
  device_ = Device::Failed;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_MID | MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_OPUS);
  // FluidSynth finds no soundfont by itself.
  if (const auto soundFont = findSoundFont(programFolder())) Mix_SetSoundFonts(soundFont->c_str());
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kMixChannels);
  for (auto& busy : channelBusy) busy = false;
  Mix_ChannelFinished(onChannelFinished);
  device_ = Device::Open;
  return true;
}

Audio::~Audio() {
  if (device_ != Device::Open) return;
  Mix_ChannelFinished(nullptr);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (Mix_Chunk*& chunk : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  if (music_) Mix_FreeMusic(music_);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::musicPlay(const std::string& path, bool loop) {
  if (!open()) return false;
  musicStop();
  music_ = Mix_LoadMUS(path.c_str());
  if (!music_) return false;
  Mix_VolumeMusic(musicVolume_);
  return Mix_PlayMusic(music_, loop ? -1 : 1) == 0;
}

void Audio::musicStop() {
  if (device_ != Device::Open || !music_) return;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
}

bool Audio::musicPlaying() { return music_ && Mix_PlayingMusic(); }

void Audio::setMusicVolume(int attenuation) {
  musicVolume_ = mixVolume(attenuation);
  if (device_ == Device::Open) Mix_VolumeMusic(musicVolume_);
}

bool Audio::play(int channel, const std::string& path, bool loop) {
  if (!open()) return false;
  stop(channel);  // the end of the old sound is signalled now, before the new one is marked
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return false;
  chunks_[channel] = chunk;
  Mix_Volume(channel, volumes_[channel]);
  channelBusy[channel] = true;
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    channelBusy[channel] = false;
    return false;
  }
  return true;
}

void Audio::stop(int channel) {
  if (device_ != Device::Open) return;
  Mix_HaltChannel(channel);
  if (chunks_[channel]) Mix_FreeChunk(chunks_[channel]);
  chunks_[channel] = nullptr;
}

bool Audio::playing(int channel) const { return device_ == Device::Open && channelBusy[channel]; }

bool Audio::channelPlay(int channel, const std::string& path, bool loop) {
  return channel >= 0 && channel < Platform::kChannels && play(channel, path, loop);
}

void Audio::channelStop(int channel) {
  if (channel >= 0 && channel < Platform::kChannels) stop(channel);
}

bool Audio::channelPlaying(int channel) {
  return channel >= 0 && channel < Platform::kChannels && playing(channel);
}

void Audio::setChannelVolume(int channel, int attenuation) {
  if (channel < 0 || channel >= Platform::kChannels) return;
  volumes_[channel] = mixVolume(attenuation);
  if (device_ == Device::Open) Mix_Volume(channel, volumes_[channel]);
}

}  // namespace tesmark::platform::sdl
