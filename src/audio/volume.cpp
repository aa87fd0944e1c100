// The attenuations of the voice channel, the other sound channels and compressed music, and the
// CD-track stream's volume, which stands in for the system mixer's CD line.
#include <algorithm>
#include <cmath>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
namespace {

using platform::VolumeClass;

// The CD line's full scale.
constexpr int32_t kCdVolumeMax = 65535;

void setCdVolume(Engine& e, int32_t v) {
  e.sound->cd.volume = std::clamp(v, 0, kCdVolumeMax);
  // The stream's attenuation for that share of full scale, in quarter decibels.
  const double share = static_cast<double>(e.sound->cd.volume) / kCdVolumeMax;
  const int attenuation = share <= 0 ? 100 : static_cast<int>(std::lround(-80.0 * std::log10(share)));
  e.platform.audio().setVolume(VolumeClass::Cd, std::min(attenuation, 100));
}

}  // namespace

void volumeCommand(Engine& e, VolumeClass cls) {
  const int attenuation = 100 - readNumber(e);
  switch (cls) {
    case VolumeClass::Voice:
    case VolumeClass::SoundEffect: {
      (cls == VolumeClass::Voice ? e.audio->voiceAttenuation : e.audio->seAttenuation) = attenuation;
      const int from = cls == VolumeClass::Voice ? 0 : 1;
      const int to = cls == VolumeClass::Voice ? 1 : kSoundChannels;
      for (int c = from; c < to; ++c) e.sound->channels.channels[c].attenuation = attenuation;
      e.platform.audio().setVolume(cls, attenuation);
      break;
    }
    case VolumeClass::Music:
      setMusicAttenuation(e, attenuation);
      break;
    case VolumeClass::Cd:
      break;
  }
  // The value is applied as computed, then reported.
  if (attenuation < 0 || attenuation > 100) reportError(e, "エラー", "ボリュームは０～１００です。");
}

namespace {

void voicevolCommand(Engine& e) { volumeCommand(e, VolumeClass::Voice); }
void sevolCommand(Engine& e) { volumeCommand(e, VolumeClass::SoundEffect); }
void mp3volCommand(Engine& e) { volumeCommand(e, VolumeClass::Music); }

void getcdvolCommand(Engine& e) {
  const int var = numericTarget(e, "getcdvolの第一引数は数値変数です。");
  e.vars.num[var] = e.sound->cd.volume;
  e.vars.applyLimits();
}

void setcdvolCommand(Engine& e) { setCdVolume(e, readNumber(e)); }
void setcdrestorevolCommand(Engine& e) { e.sound->cd.restoreVolume = readNumber(e); }
void resetcdrestorevolCommand(Engine& e) { e.sound->cd.restoreVolume = -1; }

void restorecdvolCommand(Engine& e) {
  if (e.sound->cd.restoreVolume != -1) setCdVolume(e, e.sound->cd.restoreVolume);
}

// Kept for scripts that still call it; it has no effect.
void voltestCommand(Engine&) {}

const CommandEntry kCommands[] = {
    {"voicevol", voicevolCommand, false, "-"},
    {"sevol", sevolCommand, false, "-"},
    {"mp3vol", mp3volCommand, false, "-"},
    {"getcdvol", getcdvolCommand, false, "-"},
    {"setcdvol", setcdvolCommand, false, "-"},
    {"setcdrestorevol", setcdrestorevolCommand, false, "-"},
    {"resetcdrestorevol", resetcdrestorevolCommand, false, ""},
    {"restorecdvol", restorecdvolCommand, false, ""},
    {"voltest", voltestCommand, false, ""},
};

}  // namespace

std::span<const CommandEntry> volumeCommands() { return kCommands; }

void restoreCdVolumeAtExit(Engine& e) {
  if (e.sound->cd.restoreVolume != -1) setCdVolume(e, e.sound->cd.restoreVolume);
}

}  // namespace tesmark
