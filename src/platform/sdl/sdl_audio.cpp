/*
 * Plays the engine's sound streams through SDL_mixer, with FluidSynth rendering MIDI into the
 * mixed output and a video's samples fed in through a channel effect. The device opens on first
 * use in ready(); if that fails, a VirtualMixer in silent_ takes over the calls. Ends are noticed
 * on the audio thread, which only sets atomic flags and pushes a wake-up event. poll() on the
 * engine's thread turns those flags into log entries, slot changes and the CD callback. Starting,
 * halting and fading therefore poll or clear flags first, so that an old end is never taken for
 * the end of a new sound.
 */
#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <malloc.h>

#include "platform/sound_length.h"
#include "platform/data_files.h"

namespace tesmark::platform::sdl {
namespace {

// Set by the mixer's thread when a mixer channel or the music stream ends, taken by poll on the
// engine's thread. The mixer's end callbacks carry no user data and the mixer is one per
// process, so the flags are too.
std::array<std::atomic<bool>, Audio::kChannels + 3> channelEnded;
std::atomic<bool> musicEnded{false};

// The mixer converts a sound to the device's format in a buffer sized for the largest step of
// the conversion and keeps that buffer: two to three times the converted sound, all of it
// resident. The sound is kept in a buffer of its own size.
Mix_Chunk* fitted(Mix_Chunk* chunk) {
  // Only a buffer the mixer allocated itself may be resized. If the reallocation fails the old,
  // larger buffer is still valid and stays in use.
  if (chunk && chunk->allocated && chunk->alen > 0) {
    if (void* fit = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fit);
  }
  return chunk;
}

// Called from the audio callbacks so that an engine waiting for events wakes up and polls. The
// event carries no details; the flags do.
void wakeEngine() {
  SDL_Event event{};
  event.type = Audio::endEventType();
  SDL_PushEvent(&event);
}

}  // namespace

uint32_t Audio::endEventType() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

// Scales the gain to the mixer's range of 0 to 128: a gain of 0.5 gives 64.
int Audio::mixVolume(int attenuation) {
  return static_cast<int>(std::lround(MIX_MAX_VOLUME * attenuationGain(attenuation)));
}

// The mixer also calls this from within Mix_HaltChannel, so a deliberate halt raises the flag just
// as a natural end does; haltChunk and haltVideoSound clear it afterwards.
void SDLCALL Audio::onChannelFinished(int channel) {
  if (channel >= 0 && channel < static_cast<int>(channelEnded.size())) channelEnded[channel] = true;
  wakeEngine();
}

void SDLCALL Audio::onMusicFinished() {
  musicEnded = true;
  wakeEngine();
}

// Opens no device; volumes set before ready() runs are kept in volumes_ and applied there.
Audio::Audio(std::function<void()> cdEnded) : cdEnded_(std::move(cdEnded)) {
  std::fill(std::begin(volumes_), std::end(volumes_), MIX_MAX_VOLUME);
}

// Returns true even without a device, because silent_ then answers; callers must test silent_
// right after it. device_ is set to Failed before the attempt, so a failed opening is not tried
// again on the next call.
bool Audio::ready() {
  if (device_ != Device::Closed) return true;
  device_ = Device::Failed;
  const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (opened) Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_OPUS);
  if (!opened || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    if (opened) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    silent_ = std::make_unique<VirtualMixer>([] { return uint64_t{SDL_GetTicks()}; }, &log_, cdEnded_);
    return true;
  }
  Mix_AllocateChannels(kMixChannels);
  // The flags belong to the process, not to this object, so ends left over from before must be
  // cleared before the callbacks are hooked up.
  for (auto& ended : channelEnded) ended = false;
  musicEnded = false;
  Mix_ChannelFinished(onChannelFinished);
  Mix_HookMusicFinished(onMusicFinished);
  for (int c = 0; c < kMixChannels; ++c) Mix_Volume(c, volumes_[c]);
  Mix_VolumeMusic(musicVolume_);
  device_ = Device::Open;
  return true;
}

// The callbacks are unhooked before anything is halted, so tearing down raises no more ends. The
// MIDI player goes before the synthesizer it plays on, and chunks and music are freed while the
// mixer is still open.
Audio::~Audio() {
  if (device_ != Device::Open) return;
  haltVideoSound(false);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_ChannelFinished(nullptr);
  Mix_HookMusicFinished(nullptr);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (Slot& s : slots_) {
    if (s.chunk) Mix_FreeChunk(s.chunk);
    s.chunk = nullptr;
  }
  if (videoChunk_) Mix_FreeChunk(videoChunk_);
  if (music_) Mix_FreeMusic(music_);
  if (player_) delete_fluid_player(player_);
  releaseSynth();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- Ends ----

void Audio::logEnd(Slot& s, Stream stream, int channel) {
  // An inactive slot has already had its end or stop logged, so a second report is ignored.
  if (!s.active) return;
  s.active = false;
  const bool faded = s.fading;
  s.fading = false;
  // A fade is logged as a stop (last argument false), a natural end as an end (true). The natural
  // end of a looped piece is left out, since logEnd is false for it.
  if (faded || s.logEnd) log_.stop(now(), stream, channel, !faded);
  // The CD callback runs for looped tracks too, but not after a fade.
  if (stream == Stream::Cd && !faded && cdEnded_) cdEnded_();
}

// Must run on the engine's thread, since it changes slots and may call cdEnded_. With the silent
// mixer it advances that mixer to the present instead.
void Audio::poll() {
  if (silent_) return silent_->reach(now());
  if (device_ != Device::Open) return;
  for (int c = 0; c < kMixChannels; ++c) {
    // The exchange comes first so that the video channel's flag is cleared as well; the end of a
    // video is reported by endVideoSound, not by the mixer.
    if (!channelEnded[c].exchange(false) || c == kVideoChannel) continue;
    if (c < kChannels) {
      logEnd(slots_[c], Stream::Channel, c);
    } else {
      logEnd(slots_[c], c == kWaveChannel ? Stream::Wave : Stream::Cd, -1);
    }
  }
  if (musicEnded.exchange(false)) logEnd(musicSlot_, Stream::Music, -1);
  if (midiDone_.exchange(false)) logEnd(midiSlot_, Stream::Midi, -1);
}

// ---- Mixer channels ----

int Audio::mixChannel(Stream stream) { return stream == Stream::Wave ? kWaveChannel : kCdChannel; }

// The channel number counts only for Stream::Channel, where one out of range gives null; the other
// streams have one slot each and callers pass -1.
Audio::Slot* Audio::slot(Stream stream, int channel) {
  switch (stream) {
    case Stream::Channel: return channel >= 0 && channel < kChannels ? &slots_[channel] : nullptr;
    case Stream::Wave: return &slots_[kWaveChannel];
    case Stream::Cd: return &slots_[kCdChannel];
    case Stream::Music: return &musicSlot_;
    case Stream::Midi: return &midiSlot_;
    case Stream::Video: return &slots_[kVideoChannel];
  }
  return nullptr;
}

// Expects the channel to be halted already: playing on a busy channel would make the mixer report
// the old sound's end after the flag was cleared. A null chunk, from a failed load, returns false.
bool Audio::startChunk(int mixChannel, Slot& s, int loops) {
  channelEnded[mixChannel] = false;
  Mix_Volume(mixChannel, volumes_[mixChannel]);
  if (!s.chunk || Mix_PlayChannel(mixChannel, s.chunk, loops) < 0) return false;
  s.active = true;
  s.fading = false;
  return true;
}

// Stops the sound but keeps its chunk, so the channel can be played again; freeing is up to the
// caller.
void Audio::haltChunk(int mixChannel, Stream stream, int channel) {
  poll();  // an end that came first is logged as an end
  Slot& s = slots_[mixChannel];
  Mix_HaltChannel(mixChannel);
  // Cleared after the halt, because the halt itself has just set it. Otherwise the next poll would
  // end whatever starts next on this channel.
  channelEnded[mixChannel] = false;
  if (s.active) log_.stop(now(), stream, channel, false);
  s.active = false;
  s.fading = false;
}

// Plays the piece once even when loop is set: loop only goes to the log and turns off the logging
// of natural ends, and restart() plays the piece again. Stream::Channel has no slot for -1 and
// returns false.
bool Audio::playFile(Stream stream, const std::string& path, std::string_view nameUtf8, bool loop) {
  if (!ready()) return false;
  if (silent_) return silent_->playFile(stream, path, nameUtf8, loop);
  // Comes before the new path and chunk are stored, since stopping clears midiPath_ and frees the
  // old chunk or music.
  stop(stream);
  Slot* s = slot(stream, -1);
  if (!s) return false;
  s->logEnd = !loop;
  s->name = std::string(nameUtf8);
  bool started = false;
  if (stream == Stream::Midi) {
    midiPath_ = path;
    started = startMidi();
  } else if (stream == Stream::Music) {
    music_ = Mix_LoadMUS(path.c_str());
    musicEnded = false;
    started = music_ && Mix_PlayMusic(music_, 1) == 0;
    if (started) {
      Mix_VolumeMusic(musicVolume_);
      musicSlot_.active = true;
    }
  } else if (stream == Stream::Cd) {
    s->chunk = fitted(Mix_LoadWAV(path.c_str()));
    started = startChunk(kCdChannel, *s, 0);
  }
  if (started) log_.start(now(), stream, -1, nameUtf8, loop);
  return started;
}

bool Audio::playWave(const WaveSound& sound, std::string_view nameUtf8, bool loop) {
  if (!ready()) return false;
  if (silent_) return silent_->playWave(sound, nameUtf8, loop);
  stop(Stream::Wave);
  Slot& s = slots_[kWaveChannel];
  // The final 1 lets the mixer close the memory reader. The samples are converted into the chunk's
  // own buffer, so sound.riff need only last for this call.
  s.chunk = fitted(Mix_LoadWAV_RW(SDL_RWFromConstMem(sound.riff.data(), static_cast<int>(sound.riff.size())), 1));
  s.logEnd = !loop;
  s.name = std::string(nameUtf8);
  if (!startChunk(kWaveChannel, s, 0)) return false;
  log_.start(now(), Stream::Wave, -1, nameUtf8, loop);
  return true;
}

// Plays again what the stream still has loaded, without a log entry for the new start. After
// stop() there is nothing left to play and it returns false.
bool Audio::restart(Stream stream) {
  if (silent_) return silent_->restart(stream);
  if (device_ != Device::Open) return false;
  poll();
  switch (stream) {
    case Stream::Wave:
    case Stream::Cd: {
      const int c = mixChannel(stream);
      Mix_HaltChannel(c);
      return startChunk(c, slots_[c], 0);
    }
    case Stream::Music:
      if (!music_) return false;
      musicEnded = false;
      if (Mix_PlayMusic(music_, 1) != 0) return false;
      musicSlot_.active = true;
      musicSlot_.fading = false;
      return true;
    case Stream::Midi:
      return !midiPath_.empty() && startMidi();
    default:
      return false;
  }
}

// Stops a stream and gives up its data, unlike a natural end, which keeps it for restart().
// Numbered sound channels are not handled here but by releaseChannel.
void Audio::stop(Stream stream) {
  if (silent_) return silent_->stop(stream);
  if (device_ != Device::Open) return;
  switch (stream) {
    case Stream::Wave:
    case Stream::Cd: {
      const int c = mixChannel(stream);
      haltChunk(c, stream, -1);
      if (slots_[c].chunk) Mix_FreeChunk(slots_[c].chunk);
      slots_[c].chunk = nullptr;
      break;
    }
    case Stream::Music:
      haltMusic();
      break;
    case Stream::Video:
      haltVideoSound(false);
      break;
    case Stream::Midi:
      // Takes an end that has already come before haltMidi clears midiDone_, so it is logged as an
      // end and not as a stop.
      poll();
      haltMidi();
      if (midiSlot_.active) log_.stop(now(), Stream::Midi, -1, false);
      midiSlot_.active = false;
      midiPath_.clear();
      releaseSynth();
      break;
    default:
      break;
  }
}

void Audio::haltMusic() {
  poll();
  // Unhooked during the halt, so stopping the music reports no end and wakes nobody. The flag is
  // still cleared afterwards, for an end that came between the poll and the unhooking.
  Mix_HookMusicFinished(nullptr);
  Mix_HaltMusic();
  Mix_HookMusicFinished(onMusicFinished);
  musicEnded = false;
  if (musicSlot_.active) log_.stop(now(), Stream::Music, -1, false);
  musicSlot_.active = false;
  musicSlot_.fading = false;
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
}

// A fading stream stays active until the mixer reports its end, which logEnd then logs as a stop.
// MIDI and video have no fade here and stop at once, as does a fade of 0 ms or one the mixer
// refuses.
void Audio::fadeOut(Stream stream, uint32_t ms) {
  if (silent_) return silent_->fadeOut(stream, ms);
  if (device_ != Device::Open) return;
  poll();
  Slot* s = slot(stream, -1);
  if (!s || !s->active) return;
  if (ms == 0) return stop(stream);
  bool fading = false;
  if (stream == Stream::Music) {
    fading = Mix_FadeOutMusic(static_cast<int>(ms)) == 1;
  } else if (stream == Stream::Wave || stream == Stream::Cd) {
    fading = Mix_FadeOutChannel(mixChannel(stream), static_cast<int>(ms)) == 1;
  }
  if (fading) {
    s->fading = true;
  } else {
    stop(stream);
  }
}

bool Audio::playing(Stream stream) {
  if (silent_) return silent_->playing(stream);
  poll();
  const Slot* s = slot(stream, -1);
  return device_ == Device::Open && s && s->active;
}

// ---- Sound channels ----

bool Audio::loadChannel(int channel, const WaveSound& sound, std::string_view nameUtf8) {
  if (channel < 0 || channel >= kChannels) return false;
  // The old sound goes before the new one is decoded, so a failed load leaves the channel empty.
  releaseChannel(channel);
  if (!ready()) return false;
  if (silent_) return silent_->loadChannel(channel, sound, nameUtf8);
  Slot& s = slots_[channel];
  s.chunk = fitted(Mix_LoadWAV_RW(SDL_RWFromConstMem(sound.riff.data(), static_cast<int>(sound.riff.size())), 1));
  s.name = std::string(nameUtf8);
  return s.chunk != nullptr;
}

// Does not open the device: loadChannel must have done so. A channel already sounding starts over,
// with a stop logged for the first play.
bool Audio::playChannel(int channel, bool loop) {
  if (silent_) return silent_->playChannel(channel, loop);
  if (channel < 0 || channel >= kChannels || device_ != Device::Open) return false;
  Slot& s = slots_[channel];
  if (!s.chunk) return false;
  haltChunk(channel, Stream::Channel, channel);
  s.logEnd = true;
  // Here the mixer does the looping itself (-1 repeats without end), so a looped sound reports no
  // natural end.
  if (!startChunk(channel, s, loop ? -1 : 0)) return false;
  log_.start(now(), Stream::Channel, channel, s.name, loop);
  return true;
}

void Audio::releaseChannel(int channel) {
  if (silent_) return silent_->releaseChannel(channel);
  if (channel < 0 || channel >= kChannels || device_ != Device::Open) return;
  haltChunk(channel, Stream::Channel, channel);
  Slot& s = slots_[channel];
  if (s.chunk) Mix_FreeChunk(s.chunk);
  s.chunk = nullptr;
}

bool Audio::channelPlaying(int channel) {
  if (silent_) return silent_->channelPlaying(channel);
  if (channel < 0 || channel >= kChannels) return false;
  poll();
  return slots_[channel].active;
}

// Remembers the volume even while the device is closed. Channel 0 is the voice, channels 1 to
// kChannels - 1 are sound effects, and the Music class also governs a video's sound.
void Audio::setVolume(VolumeClass cls, int attenuation) {
  if (silent_) return silent_->setVolume(cls, attenuation);
  const int volume = mixVolume(attenuation);
  auto apply = [&](int from, int to) {
    for (int c = from; c < to; ++c) {
      volumes_[c] = volume;
      if (device_ == Device::Open) Mix_Volume(c, volume);
    }
  };
  switch (cls) {
    case VolumeClass::Voice: apply(0, 1); break;
    case VolumeClass::SoundEffect: apply(1, kChannels); break;
    case VolumeClass::Cd: apply(kCdChannel, kCdChannel + 1); break;
    case VolumeClass::Music:
      musicVolume_ = volume;
      if (device_ == Device::Open) Mix_VolumeMusic(volume);
      apply(kVideoChannel, kVideoChannel + 1);
      break;
  }
  log_.volume(now(), cls, attenuation);
}

// ---- MIDI through FluidSynth ----

bool Audio::startMidi() {
  // mixMidi adds 16-bit stereo samples straight into the device's buffer, so any other layout is
  // refused. The rate may differ, since the synthesizer is set to it below.
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels != 2) return false;
  // Built for the first piece and kept across restart(); stop() releases it.
  if (!synth_) {
    const std::optional<std::filesystem::path> soundFont = findSoundFont(programFolder());
    if (!soundFont) return false;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
    fluidSettings_ = new_fluid_settings();
    fluid_settings_setnum(fluidSettings_, "synth.sample-rate", rate);
    // The player follows the samples rendered, not a timer thread of its own.
    fluid_settings_setstr(fluidSettings_, "player.timing-source", "sample");
    fluid_settings_setint(fluidSettings_, "synth.lock-memory", 0);
    // The samples of a preset are read when a piece first selects it, not the whole soundfont
    // at once: a piece uses a few instruments of the 128 (~5 MB of samples less resident).
    fluid_settings_setint(fluidSettings_, "synth.dynamic-sample-loading", 1);
    // FluidSynth's default gain leaves General MIDI pieces far below the other streams.
    fluid_settings_setnum(fluidSettings_, "synth.gain", 0.5);
    synth_ = new_fluid_synth(fluidSettings_);
    if (!synth_ || fluid_synth_sfload(synth_, soundFont->c_str(), 1) == FLUID_FAILED) {
      releaseSynth();
      return false;
    }
    // Hooked only once the soundfont is loaded; mixMidi does nothing until player_ is set.
    Mix_SetPostMix(mixMidi, this);
  }
  haltMidi();
  // The piece ends at its last event, as the headless mixer reckons it; FluidSynth's player
  // reports its end seconds later, after the last notes have died away.
  const std::optional<uint32_t> lengthMs = soundFileLengthMs(midiPath_);
  fluid_player_t* player = new_fluid_player(synth_);
  if (!player || fluid_player_add(player, midiPath_.c_str()) != FLUID_OK ||
      fluid_player_play(player) != FLUID_OK) {
    if (player) delete_fluid_player(player);
    return false;
  }
  // Cleared before player_ is published: from then on the audio thread may set it, and clearing it
  // later could lose the end of a very short piece.
  midiDone_ = false;
  {
    std::lock_guard lock(midiMutex_);
    player_ = player;
    midiSignalled_ = false;
    midiFrames_ = 0;
    // 2500 ms at 44100 Hz make 110250 frames. The product is taken in 64 bits because 32 would
    // overflow after about 97 seconds. With an unknown length the limit is never reached and the
    // player's own status decides.
    midiEndFrame_ = lengthMs ? static_cast<uint64_t>(*lengthMs) * rate / 1000 : UINT64_MAX;
  }
  midiSlot_.active = true;
  midiSlot_.fading = false;
  return true;
}

// Detaches the player under the lock, so mixMidi can no longer be using it when it is deleted. The
// deletion itself happens outside the lock and does not hold up the audio thread. Logging is left
// to the caller.
void Audio::haltMidi() {
  fluid_player_t* player;
  {
    std::lock_guard lock(midiMutex_);
    player = player_;
    player_ = nullptr;
    if (player) fluid_player_stop(player);
    if (synth_) fluid_synth_all_sounds_off(synth_, -1);
  }
  if (player) delete_fluid_player(player);
  midiDone_ = false;
}

// Once the music is stopped the synthesizer, its soundfont and samples (~12 MB resident) are
// given back; the next piece loads them again, which takes ~20 ms.
void Audio::releaseSynth() {
  if (synth_) {
    // Mix_SetPostMix waits for a running audio callback, so mixMidi is finished with the
    // synthesizer before it is deleted. The settings must outlive the synthesizer and go last.
    Mix_SetPostMix(nullptr, nullptr);
    delete_fluid_synth(synth_);
    synth_ = nullptr;
  }
  if (fluidSettings_) delete_fluid_settings(fluidSettings_);
  fluidSettings_ = nullptr;
  // Its many small blocks lie amid the heap, where freeing alone returns nothing to the system.
  malloc_trim(0);
}

// Runs on the audio thread after the channels and music are mixed, and adds the MIDI on top.
void SDLCALL Audio::mixMidi(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<Audio*>(self);
  std::lock_guard lock(audio->midiMutex_);
  if (!audio->player_) return;
  // A frame is two 16-bit samples, 4 bytes: 4096 bytes are 1024 frames.
  const int frames = len / 4;
  std::vector<int16_t>& buffer = audio->midiBuffer_;
  buffer.resize(static_cast<size_t>(frames) * 2);
  // Left starts at offset 0 and right at 1, both in steps of 2, which interleaves them in one
  // buffer.
  fluid_synth_write_s16(audio->synth_, frames, buffer.data(), 0, 2, buffer.data(), 1, 2);
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < frames * 2; ++i) {
    // The sum is an int: 30000 + 10000 is held at 32767 instead of wrapping to a negative sample.
    out[i] = static_cast<int16_t>(std::clamp(out[i] + buffer[i], -32768, 32767));
  }
  audio->midiFrames_ += frames;
  // Signals once per piece. Rendering goes on after the signal until haltMidi, so the last notes
  // can die away.
  if (!audio->midiSignalled_ && (audio->midiFrames_ >= audio->midiEndFrame_ ||
                                 fluid_player_get_status(audio->player_) == FLUID_PLAYER_DONE)) {
    audio->midiSignalled_ = true;
    audio->midiDone_ = true;
    wakeEngine();
  }
}

// ---- A video's sound ----

void Audio::beginVideoSound(std::string_view nameUtf8) {
  if (!ready()) return;
  if (silent_) return silent_->beginVideoSound(nameUtf8);
  haltVideoSound(false);
  // A short silent chunk, looped without end, keeps the channel running so that its effect can
  // supply the real samples. The chunk points into videoSilence_ without copying, so that vector
  // must not change while the chunk exists.
  if (!videoChunk_) {
    videoSilence_.assign(4096, 0);
    videoChunk_ = Mix_QuickLoad_RAW(videoSilence_.data(), static_cast<Uint32>(videoSilence_.size()));
  }
  Slot& s = slots_[kVideoChannel];
  s.name = std::string(nameUtf8);
  s.logEnd = true;
  // Logged even when the mixer refuses the channel: the video plays all the same.
  log_.start(now(), Stream::Video, -1, nameUtf8, false);
  s.active = true;
  // The device may have been given another rate or layout than asked for; the video's sound
  // is made for the one asked for, so it stays silent then.
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (!videoChunk_ || !Mix_QuerySpec(&rate, &format, &channels) || rate != kVideoSoundRate ||
      format != AUDIO_S16SYS || channels != 2) {
    return;
  }
  // Registered anew for each video, because haltVideoSound removes it.
  Mix_RegisterEffect(kVideoChannel, mixVideoSound, nullptr, this);
  Mix_Volume(kVideoChannel, volumes_[kVideoChannel]);
  videoAudible_ = Mix_PlayChannel(kVideoChannel, videoChunk_, -1) >= 0;
}

void Audio::feedVideoSound(const int16_t* samples, size_t frames) {
  // With no effect running nothing would drain the queue, so samples are dropped instead of piling
  // up.
  if (!videoAudible_) return;
  std::lock_guard lock(videoMutex_);
  videoQueue_.insert(videoQueue_.end(), samples, samples + frames * 2);
}

void Audio::endVideoSound() {
  if (silent_) return silent_->endVideoSound();
  haltVideoSound(true);
}

// `ended` tells the log whether the video ran out or was cut short. Calling it again logs nothing,
// as the slot is inactive by then.
void Audio::haltVideoSound(bool ended) {
  if (device_ != Device::Open) return;
  Slot& s = slots_[kVideoChannel];
  Mix_HaltChannel(kVideoChannel);
  Mix_UnregisterAllEffects(kVideoChannel);
  videoAudible_ = false;
  channelEnded[kVideoChannel] = false;
  {
    std::lock_guard lock(videoMutex_);
    videoQueue_.clear();
  }
  if (s.active) log_.stop(now(), Stream::Video, -1, ended);
  s.active = false;
}

// Overwrites the silent chunk's samples with queued ones; the mixer applies the channel's volume
// afterwards. If 2048 samples are wanted and 1500 are queued, those are copied and the other 548
// become zeros, so a late feed is heard as a gap.
void SDLCALL Audio::mixVideoSound(int, void* stream, int len, void* self) {
  auto* audio = static_cast<Audio*>(self);
  auto* out = static_cast<int16_t*>(stream);
  const size_t wanted = static_cast<size_t>(len) / sizeof(int16_t);
  std::lock_guard lock(audio->videoMutex_);
  const size_t n = std::min(wanted, audio->videoQueue_.size());
  std::copy_n(audio->videoQueue_.begin(), n, out);
  audio->videoQueue_.erase(audio->videoQueue_.begin(), audio->videoQueue_.begin() + static_cast<ptrdiff_t>(n));
  std::fill(out + n, out + wanted, int16_t{0});
}

}  // namespace tesmark::platform::sdl
