// The 50 sound channels and compressed music, and their commands.
#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
namespace {

using platform::Stream;

platform::Audio& audio(Engine& e) { return e.platform.audio(); }

// Channel numbers outside 0..49 name no channel: they are refused with a report rather than
// ignored, so a script's mistake shows.
int readChannel(Engine& e) {
  // The range check matters beyond the report: releaseChannel and playChannel index the channel
  // array with this number and do not check it again.
  const int32_t channel = readNumber(e);
  if (channel < 0 || channel >= kSoundChannels) {
    reportError(e, "エラー", "サウンドチャンネル%sはありません（0～49）。", std::to_string(channel));
  }
  return channel;
}

// ---- Commands ----

void dwaveCommand(Engine& e, ChannelLoad then) {
  // All arguments are read before loadChannel runs, so a malformed command leaves the channel's
  // present sound alone.
  const int channel = readChannel(e);
  expectComma(e);
  const std::string name = readString(e);
  if (then == ChannelLoad::PlayLooping) e.sound->player.waveIsVoice = false;
  loadChannel(e, channel, name, then);
}

void dwaveOnceCommand(Engine& e) { dwaveCommand(e, ChannelLoad::PlayOnce); }
void dwaveloopCommand(Engine& e) { dwaveCommand(e, ChannelLoad::PlayLooping); }
void dwaveloadCommand(Engine& e) { dwaveCommand(e, ChannelLoad::Keep); }
void dwaveplayCommand(Engine& e) { playChannel(e, readChannel(e), false); }
void dwaveplayloopCommand(Engine& e) { playChannel(e, readChannel(e), true); }
void dwavestopCommand(Engine& e) { releaseChannel(e, readChannel(e)); }

void mp3Command(Engine& e) { startCompressedMusic(e, readString(e), false, false); }
void mp3saveCommand(Engine& e) { startCompressedMusic(e, readString(e), false, true); }
void mp3loopCommand(Engine& e) { startCompressedMusic(e, readString(e), true, true); }
// A negative time counts as 0, which means no fade. The value is kept after a stop, so it applies
// to every later one until changed.
void mp3fadeoutCommand(Engine& e) { e.sound->music.fadeOutMs = static_cast<uint32_t>(std::max(readNumber(e), 0)); }

const CommandEntry kCommands[] = {
    {"dwave", dwaveOnceCommand},
    {"dwaveloop", dwaveloopCommand},
    {"dwaveload", dwaveloadCommand},
    {"dwaveplay", dwaveplayCommand},
    {"dwaveplayloop", dwaveplayloopCommand},
    {"dwavestop", dwavestopCommand},
    {"mp3", mp3Command},
    {"bgmonce", mp3Command},
    {"mp3save", mp3saveCommand},
    {"bgmsave", mp3saveCommand},
    {"mp3loop", mp3loopCommand},
    {"bgm", mp3loopCommand},
    {"mp3fadeout", mp3fadeoutCommand},
};

}  // namespace

std::span<const CommandEntry> channelCommands() { return kCommands; }

// ---- Compressed music ----

void startCompressedMusic(Engine& e, std::string_view name, bool loop, bool saved) {
  // Stops the old music first, even when the name is empty or the new file is missing. The name
  // must not be a view of m.name, which that stop clears.
  CompressedMusic& m = e.sound->music;
  m.saved = saved;
  stopCompressedMusic(e);
  m.loops = false;
  if (name.empty()) return;
  m.name = name;
  std::optional<ResourceFile> file = openResource(e, name);
  if (!file) return;
  if (!audio(e).playFile(Stream::Music, file->path().string(), logName(name), loop)) return;
  m.playing = true;
  // Keeps the file for as long as the stream may read it; stopCompressedMusic lets it go.
  m.file = std::move(file);
  m.loops = loop;
}

void openSoundDevice(Engine& e) {
  if (e.sound->channels.created) return;
  audio(e).open();
  e.sound->channels.created = true;
}

// Clears started even when nothing is loaded, because playChannel sets it on an empty channel too.
void releaseChannel(Engine& e, int channel) {
  SoundChannel& c = e.sound->channels.channels[channel];
  c.started = false;
  if (!c.loaded) return;
  c.loaded = false;
  audio(e).releaseChannel(channel);
}

void playChannel(Engine& e, int channel, bool loop) {
  SoundChannel& c = e.sound->channels.channels[channel];
  c.loops = loop;
  c.started = true;
  // Channel 0 takes the voice setting and the others the effect setting: with voice 20 and effects
  // 30, channel 5 records 30. This is only a record; the play call below is not given it.
  c.attenuation = channel == 0 ? e.audio->voiceAttenuation : e.audio->seAttenuation;
  if (c.loaded) audio(e).playChannel(channel, loop);
}

void loadChannel(Engine& e, int channel, std::string_view name, ChannelLoad then) {
  // Comes before every early return, so an empty name or a missing file still silences the
  // channel.
  releaseChannel(e, channel);
  if (name.empty() || !wavesAllowed(e)) return;
  // Only the forms that play at once are quiet under `nodv`; `dwaveload` still asks for the normal
  // handling of a missing file.
  const bool quiet = then != ChannelLoad::Keep && e.audio->nodv;
  std::optional<ResourceFile> file = findSoundFile(e, name, SoundKind::Wave, quiet);
  if (!file) return;
  openSoundDevice(e);
  releaseChannel(e, channel);
  const std::optional<platform::WaveSound> sound = readWaveFile(file->path());
  if (!sound || !audio(e).loadChannel(channel, *sound, logName(name))) return;
  // Set only after the mixer has taken the sound, and before playChannel, which starts nothing on
  // a channel not marked loaded.
  e.sound->channels.channels[channel].loaded = true;
  if (then != ChannelLoad::Keep) playChannel(e, channel, then == ChannelLoad::PlayLooping);
}

void stopCompressedMusic(Engine& e) {
  CompressedMusic& m = e.sound->music;
  if (m.name.empty() || !m.playing) return;
  if (m.fadeOutMs > 0) {
    // The fade blocks for its time; at full attenuation there is nothing to lower.
    audio(e).fadeOut(Stream::Music, m.fadeOutMs);
    // With a fade of 2000 the engine waits 2000 ms before the stop below; without the wait the
    // stop would cut the fade off.
    if (e.audio->mp3Attenuation < 100) e.platform.clock().sleep(m.fadeOutMs);
  }
  m.playing = false;
  m.loops = false;
  // The stream stops before its file is released, as it may still be reading it.
  audio(e).stop(Stream::Music);
  m.file.reset();
  m.name.clear();
}

// The stored value also decides whether stopCompressedMusic waits for a fade, so it must be kept
// in step with the mixer's volume.
void setMusicAttenuation(Engine& e, int attenuation) {
  e.audio->mp3Attenuation = attenuation;
  audio(e).setVolume(platform::VolumeClass::Music, attenuation);
}

}  // namespace tesmark
