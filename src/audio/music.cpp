// MIDI, the wave player and CD tracks, and their commands.
#include <charconv>
#include <map>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;
using platform::Stream;

platform::Audio& audio(Engine& e) { return e.platform.audio(); }

// ---- CD tracks ----

// The tracks of a folder: "trackNN.*" (two digits, any case) by number.
std::map<int, fs::path> tracksIn(const fs::path& folder) {
  std::map<int, fs::path> tracks;
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives an empty range, so the caller gets an empty
  // map rather than an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The number sits at offsets 5 and 6 and the dot at 7: "track01.wav" passes, while
    // "track1.wav" has 'w' at 7 and is skipped.
    if (name.size() < 8 || name[7] != '.' || !entry.is_regular_file(ec)) continue;
    std::string head = name.substr(0, 5);
    for (char& c : head) c = static_cast<char>(c | 0x20);
    int n = 0;
    // The parse must stop exactly at the dot, so "track1x.wav" is skipped. Number 0 is skipped
    // too, since playCdTrack takes 0 as a request to stop.
    const auto [end, err] = std::from_chars(name.data() + 5, name.data() + 7, n);
    if (head != "track" || err != std::errc() || end != name.data() + 7 || n == 0) continue;
    // Of two files of one track the first in name order wins, so the choice does not depend
    // on the order the folder lists them in.
    auto [it, added] = tracks.emplace(n, entry.path());
    if (!added && entry.path() < it->second) it->second = entry.path();
  }
  return tracks;
}

// An empty drive stands for the default folder "cd". The folder is looked up anew at each call, so
// a changed drive needs no cached path updated.
std::optional<fs::path> cdFolder(Engine& e) {
  return findGameFile(e.options.gameDir, e.sound->cd.drive.empty() ? "cd" : e.sound->cd.drive);
}

void openCd(Engine& e) {
  CdState& cd = e.sound->cd;
  cd.openFailed = false;
  if (!cd.useOn) return;
  // Cleared before the search, so a folder without tracks leaves the CD closed and playCdTrack
  // gives up.
  cd.open = false;
  std::optional<fs::path> folder = cdFolder(e);
  const std::map<int, fs::path> tracks = folder ? tracksIn(*folder) : std::map<int, fs::path>{};
  if (tracks.empty()) {
    cd.openFailed = true;
    return;
  }
  // The highest track number, not the number of files: a folder with tracks 2 and 5 gives 5.
  cd.trackCount = tracks.rbegin()->first;
  cd.open = true;
}

// Leaves player.cdTrack alone. With open false, the next playCdTrack runs openCd again and so sees
// the folder chosen by then.
void closeCd(Engine& e) {
  audio(e).stop(Stream::Cd);
  e.sound->cd.playing = false;
  e.sound->cd.open = false;
}

void fadeCd(Engine& e, uint32_t ms) {
  // Forgotten before the waits, so a stopCd, timer tick or completion notice that ran meanwhile
  // would find no current track to stop or restart.
  e.sound->player.cdTrack = -1;
  audio(e).fadeOut(Stream::Cd, ms);
  // The stream may be stopped only after the fade's length has passed, or the fade would be cut
  // off. With the second wait below, a fade of 2000 ms holds the caller for 3000 ms.
  e.platform.clock().sleep(ms);
  audio(e).stop(Stream::Cd);
  e.sound->cd.playing = false;
  // The line's volume stays as it was: the fade lowers the stream, not the CD volume.
  e.platform.clock().sleep(1000);
}

// ---- Commands ----

void playCommand(Engine& e, bool loop) {
  const std::string name = readString(e);
  // "*3" plays CD track 3. A '*' without a readable number leaves track at 0, which stops the CD.
  // Each branch replaces only its own kind of music: a CD track does not stop the MIDI, nor the
  // reverse.
  if (!name.empty() && name[0] == '*') {
    int track = 0;
    std::from_chars(name.data() + 1, name.data() + name.size(), track);
    playCdTrack(e, track, loop);
  } else {
    startMidi(e, name, loop);
  }
}

void playLoopingCommand(Engine& e) { playCommand(e, true); }
void playOnceCommand(Engine& e) { playCommand(e, false); }

void playstopCommand(Engine& e) {
  stopCd(e);
  stopMidi(e);
}

void stopCommand(Engine& e) {
  // With a fade set, stopCd returns only after it, so the other players sound on until then.
  stopCd(e);
  stopMidi(e);
  stopWave(e);
  stopCompressedMusic(e);
}

void waveCommand(Engine& e) {
  // startWave does not touch this mark. Left set by an earlier voice, it would let
  // stopVoiceOnClick cut this wave short.
  e.sound->player.waveIsVoice = false;
  startWave(e, readString(e), false);
}

void waveloopCommand(Engine& e) {
  e.sound->player.waveIsVoice = false;
  startWave(e, readString(e), true);
}

void wavestopCommand(Engine& e) { stopWave(e); }

// Only stored here; the next stopCd uses it, also when one track replaces another. A negative time
// counts as 0, which means no fade.
void cdfadeoutCommand(Engine& e) { e.sound->cd.fadeOutMs = static_cast<uint32_t>(std::max(readNumber(e), 0)); }

const CommandEntry kCommands[] = {
    {"play", playLoopingCommand},
    {"playonce", playOnceCommand},
    {"playstop", playstopCommand},
    {"stop", stopCommand},
    {"wave", waveCommand},
    {"waveloop", waveloopCommand},
    {"wavestop", wavestopCommand},
    {"cdfadeout", cdfadeoutCommand},
};

}  // namespace

std::span<const CommandEntry> musicCommands() { return kCommands; }

// ---- MIDI ----

void startMidi(Engine& e, std::string_view name, bool loop) {
  MusicPlayerState& p = e.sound->player;
  stopMidi(e);
  // stopMidi leaves this flag set, so it is cleared here before the early returns and set again
  // only once the file plays.
  p.midiLoops = false;
  if (name.empty()) return;
  p.midiName = name;
  std::optional<ResourceFile> file = findSoundFile(e, name, SoundKind::Midi, false);
  if (!file) return;
  if (!audio(e).playFile(Stream::Midi, file->path().string(), logName(name), loop)) return;
  p.midiOpen = true;
  // The player was given only a path, so the file is kept here while it plays; an extracted or
  // converted one would otherwise be deleted on return.
  p.midiFile = std::move(file);
  p.midiLoops = loop;
}

// ---- The wave player ----

void startWave(Engine& e, std::string_view name, bool loop) {
  MusicPlayerState& p = e.sound->player;
  // Comes before the checks, so an empty name, or a wave refused by wavesAllowed, still ends the
  // wave that was playing.
  stopWave(e);
  if (name.empty() || !wavesAllowed(e)) return;
  std::optional<ResourceFile> file = findSoundFile(e, name, SoundKind::Wave, false);
  if (!file) return;
  p.waveLoopRequest = loop ? 1 : 0;
  p.waveName = name;
  p.waveLoops = loop;
  // The sound is read into memory, so an extracted or converted file goes when this returns.
  const std::optional<platform::WaveSound> sound = readWaveFile(file->path());
  if (sound) audio(e).playWave(*sound, logName(name), loop);
}

void stopWave(Engine& e) {
  MusicPlayerState& p = e.sound->player;
  // Cleared along with the stop, because soundTimerTick restarts a silent wave stream for as long
  // as this is set.
  p.waveLoops = false;
  audio(e).stop(Stream::Wave);
  p.waveName.clear();
}

void stopMidi(Engine& e) {
  MusicPlayerState& p = e.sound->player;
  // The stream stops before its file is let go below. midiLoops may stay set: soundTimerTick also
  // asks for midiOpen.
  if (p.midiOpen) audio(e).stop(Stream::Midi);
  p.midiOpen = false;
  p.midiFile.reset();
  p.midiName.clear();
}

// ---- CD tracks ----

void playCdTrack(Engine& e, int track, bool loop) {
  MusicPlayerState& p = e.sound->player;
  CdState& cd = e.sound->cd;
  if (track <= 0) {
    stopCd(e);
    return;
  }
  // Asking for the track that already plays changes nothing, not even its loop setting.
  if (track == p.cdTrack && audio(e).playing(Stream::Cd) && cd.open && cd.useOn) return;
  stopCd(e);
  // Set after stopCd, which resets cdTrack, and before the useOn check, so a track requested while
  // CD use is off is remembered and setCdUse can start it later.
  p.cdTrack = track;
  p.cdLoops = loop;
  if (!cd.useOn) return;
  // A folder of files answers at once: one attempt tells whether it holds tracks.
  if (!cd.open) openCd(e);
  if (!cd.open) return;
  // stopCd returns early when cdTrack is -1, as restartCdTrack arranges, and then leaves the
  // stream marked as playing. It is stopped here without a fade.
  if (cd.playing) audio(e).stop(Stream::Cd);
  cd.playing = false;
  const std::optional<fs::path> folder = cdFolder(e);
  const std::map<int, fs::path> tracks = folder ? tracksIn(*folder) : std::map<int, fs::path>{};
  // A number above the last track plays the last one: with tracks 1, 2 and 5, a request for 9
  // plays 5. A gap is not filled, so 3 is reported as an error.
  const int played = std::min(track, tracks.empty() ? track : tracks.rbegin()->first);
  const auto found = tracks.find(played);
  const std::string name = "track:" + std::to_string(played);
  if (found == tracks.end() || !audio(e).playFile(Stream::Cd, found->second.string(), name, loop)) {
    reportError(e, "CD-DA再生エラー", "トラック%sを再生できません。", std::to_string(played));
  }
  cd.playing = true;
}

void stopCd(Engine& e) {
  MusicPlayerState& p = e.sound->player;
  CdState& cd = e.sound->cd;
  if (p.cdTrack == -1) return;
  // fadeCd resets the track and the playing mark itself, so nothing is left to do after it.
  if (cd.fadeOutMs > 0 && !e.cdFadeOff) {
    fadeCd(e, cd.fadeOutMs);
    return;
  }
  if (cd.open && cd.playing) {
    audio(e).stop(Stream::Cd);
    cd.playing = false;
  }
  p.cdTrack = -1;
}

std::vector<std::string> cdTrackFolders(Engine& e) {
  std::vector<std::string> folders;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(e.options.gameDir, ec)) {
    if (entry.is_directory(ec) && !tracksIn(entry.path()).empty()) {
      folders.push_back(platform::utf8ToSjis(entry.path().filename().string()));
    }
  }
  // Folders are listed in no fixed order. Sorting the Shift-JIS names gives the dialog a stable
  // list and makes the first match in chooseZebuCdDrive predictable.
  std::sort(folders.begin(), folders.end());
  return folders;
}

void chooseCdDrive(Engine& e, const std::string& folder) {
  MusicPlayerState& p = e.sound->player;
  // Saved first, because stopCd sets cdTrack to -1 and the track could not be started again below.
  const int track = p.cdTrack;
  const bool loops = p.cdLoops;
  // The default has one stored form, the empty string, even when "cd" was picked by name.
  e.sound->cd.drive = folder == "cd" ? std::string() : folder;
  stopCd(e);
  closeCd(e);
  if (track != -1) playCdTrack(e, track, loops);
}

}  // namespace tesmark
