// The define block's sound settings and the audio subsystem's descriptor.
#include "audio/audio_settings.h"

#include "audio/sound.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "engine/subsystem.h"
#include "resources/plugins.h"

namespace tesmark {
namespace {

// The flag stays set once given: no command in this table clears it, and resetAudioCycle leaves it
// alone.
void modeWaveDemoCommand(Engine& e) { e.audio->modeWaveDemo = true; }
void nodvCommand(Engine& e) { e.audio->nodv = true; }
// Opens the device now rather than at the first channel load. openSoundDevice returns early once
// the device is open, so a repeated command opens nothing more.
void dsoundCommand(Engine& e) {
  e.audio->dsound = true;
  openSoundDevice(e);
}

// As `voicevol`, `sevol` and `mp3vol`: stored, applied at once, a volume outside 0..100 reported.
void defvoicevolCommand(Engine& e) { volumeCommand(e, platform::VolumeClass::Voice); }
void defsevolCommand(Engine& e) { volumeCommand(e, platform::VolumeClass::SoundEffect); }
void defmp3volCommand(Engine& e) { volumeCommand(e, platform::VolumeClass::Music); }

void soundpressplginCommand(Engine& e) {
  std::string setting = readString(e);
  // Checked before the append: with 49 entries held one more fits, with 50 the command ends in a
  // report.
  if (e.audio->soundPressPlugins.size() >= kMaxSoundPressPlugins) {
    reportError(e, "エラー", "Sound press plug-in設定が多すぎます。");
  }
  e.audio->soundPressPlugins.push_back(lowerSettingBytes(setting));
}

const CommandEntry kCommands[] = {
    {"mode_wave_demo", modeWaveDemoCommand, true},
    {"nodv", nodvCommand, true},
    {"defvoicevol", defvoicevolCommand, true},
    {"defsevol", defsevolCommand, true},
    {"defmp3vol", defmp3volCommand, true},
    {"dsound", dsoundCommand, true},
    {"soundpressplgin", soundpressplginCommand, true},
};

// Only the list is emptied, since entries repeated by the next cycle would add up towards the
// limit. The flags and attenuations keep their values.
void resetAudioCycle(Engine& e) { e.audio->soundPressPlugins.clear(); }

}  // namespace

const Subsystem& audioSubsystem() {
  // Built on the first call and kept until exit, so callers may hold the reference.
  static const Subsystem s{"audio",
                           {kCommands, musicCommands(), channelCommands(), volumeCommands(), videoCommands()},
                           resetAudioCycle,
                           nullptr,
                           restoreCdVolumeAtExit};
  return s;
}

}  // namespace tesmark
