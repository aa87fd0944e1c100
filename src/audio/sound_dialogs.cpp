/*
 * Connects the menu bar's sound dialogs and switches to the players' state. Volume changes go to
 * the settings, the channels and the platform together, while a drive choice goes through
 * chooseCdDrive, which restarts the current track. The two switches set flags that startWave and
 * playCdTrack check before they play.
 */
#include "audio/sound_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/engine.h"

namespace tesmark {

void volumeDialog(Engine& e) {
  const AudioSettings& a = *e.audio;
  const platform::VolumeLevels now{a.voiceAttenuation, a.seAttenuation, a.mp3Attenuation};
  e.platform.dialogs().volumeDialog(now, [&e](const platform::VolumeLevels& v) {
    using platform::VolumeClass;
    e.audio->voiceAttenuation = v.voice;
    e.audio->seAttenuation = v.effects;
    // Each channel keeps its own attenuation, so the stored values must follow the settings:
    // channel 0 is the voice channel, the others are effects.
    auto& channels = e.sound->channels.channels;
    channels[0].attenuation = v.voice;
    for (int c = 1; c < kSoundChannels; ++c) channels[c].attenuation = v.effects;
    e.platform.audio().setVolume(VolumeClass::Voice, v.voice);
    e.platform.audio().setVolume(VolumeClass::SoundEffect, v.effects);
    setMusicAttenuation(e, v.music);
  });
}

void cdDriveDialog(Engine& e) {
  const std::vector<std::string> folders = cdTrackFolders(e);
  std::vector<std::string> items{"デフォルト"};
  for (const std::string& f : folders) items.push_back(platform::sjisToUtf8(f));
  const auto at = std::find(folders.begin(), folders.end(), e.sound->cd.drive);
  // Item 0 is the default, so folder positions shift by one: the folder at index 2 is item 3, and
  // choosing 3 reads folders[2]. An empty drive, or one no longer listed, selects the default.
  const int current = at == folders.end() ? 0 : static_cast<int>(at - folders.begin()) + 1;
  const std::optional<int> chosen = e.platform.dialogs().chooseFromList({"ＣＤドライブ選択", "OK", items, current});
  if (!chosen || *chosen < 0 || static_cast<size_t>(*chosen) >= items.size()) return;
  chooseCdDrive(e, *chosen == 0 ? std::string() : folders[*chosen - 1]);
}

void chooseZebuCdDrive(Engine& e) {
  std::error_code ec;
  for (const std::string& folder : cdTrackFolders(e)) {
    // The names come back in Shift-JIS and must be UTF-8 again to form a path.
    if (std::filesystem::is_regular_file(e.options.gameDir / platform::sjisToUtf8(folder) / "zebu.ico", ec)) {
      chooseCdDrive(e, folder);
      return;
    }
  }
}

// A wave already playing goes on; the flag is checked when the next one starts.
void setWaveOutput(Engine& e, bool on) { e.sound->waveOutputOn = on; }
bool waveOutput(const Engine& e) { return e.sound->waveOutputOn; }

void setCdUse(Engine& e, bool on) {
  CdState& cd = e.sound->cd;
  if (!on) {
    stopCd(e);
    cd.useOn = false;
    return;
  }
  if (cd.useOn) return;
  cd.useOn = true;
  const MusicPlayerState& p = e.sound->player;
  // stopCd forgot the track when CD use went off, so this plays one that playCdTrack recorded
  // since then.
  if (p.cdTrack >= 0) playCdTrack(e, p.cdTrack, p.cdLoops);
}

bool cdUse(const Engine& e) { return e.sound->cd.useOn; }

}  // namespace tesmark
