/*
 * Finds and converts sound files for the wave and MIDI players, and stops, queries and restarts
 * the streams for the rest of the engine. A sound name passes through findSoundFile, which may run
 * a plug-in to convert it, and a wave is then read whole by readWaveFile before it is played. The
 * functions share the state in e.sound: loop flags say what soundTimerTick must restart, and
 * waveIsVoice says what a click may cut short. Code that stops a looping stream must therefore
 * also clear its flag or its open mark, or the next tick starts the stream again.
 */
#include "audio/sound.h"

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/wave_reader.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "platform/sound_length.h"
#include "resources/plugins.h"

namespace tesmark {
namespace {

std::string voiceFile(std::string_view name) { return "voice\\" + std::string(name) + ".wav"; }

platform::Audio& audio(Engine& e) { return e.platform.audio(); }

}  // namespace

std::string logName(std::string_view sjisName) { return platform::sjisToUtf8(sjisName); }

bool wavesAllowed(const Engine& e) {
  return e.sound->waveOutputOn && (!e.input.skipMode || e.audio->modeWaveDemo);
}

std::optional<platform::WaveSound> readWaveFile(const std::filesystem::path& path) {
  const std::optional<std::string> file = platform::readSoundFile(path.string());
  return file ? readWave(platform::soundBytes(*file)) : std::nullopt;
}

std::optional<ResourceFile> findSoundFile(Engine& e, std::string_view name, SoundKind kind, bool quiet) {
  std::optional<ResourceFile> file = openResource(e, name, quiet);
  if (!file) return std::nullopt;
  const std::string fileName = file->path().filename().string();
  const size_t dot = fileName.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  // Waves compare their extension in any case; MIDI files only as "mid" exactly.
  if (kind == SoundKind::Wave) extension = lowerSettingBytes(extension);
  if (extension == (kind == SoundKind::Wave ? "wav" : "mid")) return file;
  const std::string* setting = nullptr;
  for (const std::string& s : e.audio->soundPressPlugins) {
    // A setting is a plug-in name and an extension parted by the last bar: "a.dll|xyz" serves
    // files ending in ".xyz". The first match wins.
    const size_t bar = s.rfind('|');
    if (bar != std::string::npos && s.substr(bar + 1) == extension) {
      setting = &s;
      break;
    }
  }
  if (!setting) {
    if (quiet || e.switches.noLoadError) return std::nullopt;
    reportError(e, "ロードエラー", "ファイル%sを開けません。", name);
  }
  void* module = findOrLoadPlugin(e, std::string_view(*setting).substr(0, setting->rfind('|')));
  auto expand = module ? reinterpret_cast<PluginExpand>(pluginSymbol(e, module, "expand")) : nullptr;
  // A plug-in that cannot be loaded and one without an "expand" entry both end the start without a
  // report.
  if (!expand) return std::nullopt;
  // One fixed name per kind, so a new conversion replaces the last one. startMidi calls stopMidi
  // first, which lets go of the previous file before this path is written again.
  const std::filesystem::path destination =
      temporaryFolder(e) / (kind == SoundKind::Wave ? "Tesmtmp.wav" : "Tesmtmp.mid");
  // What an earlier conversion left there must not pass for this one's result.
  std::error_code ec;
  std::filesystem::remove(destination, ec);
  expand(file->path().c_str(), destination.c_str());
  file.reset();  // an extracted source is deleted now
  // The plug-in's return value is not used; a conversion counts as done when the destination
  // exists.
  if (!std::filesystem::is_regular_file(destination, ec)) return std::nullopt;
  // The flag marks the file as temporary, so it is deleted with the ResourceFile that holds it.
  return ResourceFile(destination, true);
}

// ---- Other subsystems ----

void stopAllSound(Engine& e, bool loops) {
  AudioState& a = *e.sound;
  // The flags go first, so no timer tick during the CD's fade can restart a stream that is about
  // to stop.
  a.music.loops = false;
  a.player.midiLoops = false;
  a.player.cdLoops = false;
  // Remembered because the flag is cleared on the next line but decides below whether the wave is
  // stopped.
  const bool waveLooped = a.player.waveLoops;
  a.player.waveLoops = false;
  stopCd(e);
  stopMidi(e);
  if (loops) {
    if (waveLooped) stopWave(e);
    for (int c = 0; c < kSoundChannels; ++c) {
      if (a.channels.channels[c].loops) releaseChannel(e, c);
    }
  }
  stopCompressedMusic(e);
  stopVideo(e);
}

void stopSoundAtExit(Engine& e) {
  stopAllSound(e, true);
  // stopAllSound spares a wave and channels that do not loop, so they are ended here.
  stopWave(e);
  for (int c = 0; c < kSoundChannels; ++c) releaseChannel(e, c);
}

void playInterfaceSound(Engine& e, std::string_view name, bool loop) {
  if (e.sound->channels.created) {
    loadChannel(e, kInterfaceSoundChannel, name, loop ? ChannelLoad::PlayLooping : ChannelLoad::PlayOnce);
  } else {
    // An interface sound on the wave player is not a voice, so stopVoiceOnClick leaves it alone.
    e.sound->player.waveIsVoice = false;
    startWave(e, name, loop);
  }
}

void playVoice(Engine& e, std::string_view name) {
  e.sound->player.waveIsVoice = true;
  startWave(e, voiceFile(name), false);
}

void playChannelVoice(Engine& e, std::string_view name) {
  loadChannel(e, 0, voiceFile(name), ChannelLoad::PlayOnce);
}

void stopVoiceOnClick(Engine& e) {
  if (!e.sound->player.waveIsVoice) return;
  stopWave(e);
  // Cleared so that further clicks do nothing until playVoice sets it again.
  e.sound->player.waveIsVoice = false;
}

void stopSoundForExec(Engine& e) {
  stopCd(e);
  stopWave(e);
}

bool nonLoopingWavePlaying(Engine& e) {
  return !e.sound->player.waveLoops && !e.sound->player.waveName.empty() &&
         audio(e).playing(platform::Stream::Wave);
}

bool voiceChannelPlaying(Engine& e) {
  const SoundChannel& voice = e.sound->channels.channels[0];
  if (!e.sound->channels.created || !voice.started || voice.loops) return false;
  if (audio(e).channelPlaying(0)) return true;
  releaseChannel(e, 0);
  return false;
}

// ---- The window procedure ----

namespace {

bool cdPlaying(Engine& e) {
  return e.sound->cd.useOn && e.sound->cd.open && audio(e).playing(platform::Stream::Cd);
}

// Plays the current track again after its end, without a fade and even though it is current.
void restartCdTrack(Engine& e) {
  MusicPlayerState& p = e.sound->player;
  // Restarting the open stream is tried first; the folder is searched again only when that fails.
  if (e.sound->cd.useOn && e.sound->cd.open && audio(e).restart(platform::Stream::Cd)) {
    e.sound->cd.playing = true;
    return;
  }
  const int track = p.cdTrack;
  // With no current track, playCdTrack cannot take the request for a repeat, and its stopCd
  // returns at once without fading.
  p.cdTrack = -1;
  playCdTrack(e, track, p.cdLoops);
}

}  // namespace

void cdCompletionNotice(Engine& e, bool successful) {
  const MusicPlayerState& p = e.sound->player;
  if (successful && p.cdLoops && p.cdTrack != -1) restartCdTrack(e);
}

void soundTimerTick(Engine& e) {
  AudioState& a = *e.sound;
  // A backup for an end that cdCompletionNotice did not handle. The count rises only on ticks
  // where a looping track is silent, and from 0 the 11th such tick restarts it, about 1.1 seconds
  // at 100 ms a tick.
  if (a.player.cdLoops && a.player.cdTrack != -1 && !cdPlaying(e) && ++a.cd.missedEnds > 10) {
    a.cd.missedEnds = 0;
    restartCdTrack(e);
  }
  // midiOpen is needed here because stopMidi leaves midiLoops set.
  if (a.player.midiLoops && a.player.midiOpen && !audio(e).playing(platform::Stream::Midi)) {
    audio(e).restart(platform::Stream::Midi);
  }
  if (a.music.loops && a.music.playing && !audio(e).playing(platform::Stream::Music)) {
    audio(e).restart(platform::Stream::Music);
  }
  if (a.player.waveLoops && !audio(e).playing(platform::Stream::Wave)) {
    audio(e).restart(platform::Stream::Wave);
  }
}

}  // namespace tesmark
