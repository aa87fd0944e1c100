// The define block's sound settings and the audio subsystem's descriptor.
#include "audio/audio_settings.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "engine/subsystem.h"
#include "resources/plugins.h"

namespace tesmark {
namespace {

// A volume 0..100 as an attenuation; volumes outside the scale are held at its ends.
int attenuation(Engine& e) { return 100 - std::clamp(readNumber(e), 0, 100); }

void modeWaveDemoCommand(Engine& e) { e.audio->modeWaveDemo = true; }
void nodvCommand(Engine& e) { e.audio->nodv = true; }
void dsoundCommand(Engine& e) { e.audio->dsound = true; }

// Stored for the volume control, which applies them to the channels and the music.
void defvoicevolCommand(Engine& e) { e.audio->voiceAttenuation = attenuation(e); }
void defsevolCommand(Engine& e) { e.audio->seAttenuation = attenuation(e); }
void defmp3volCommand(Engine& e) { e.audio->mp3Attenuation = attenuation(e); }

void soundpressplginCommand(Engine& e) {
  std::string setting = readString(e);
  if (e.audio->soundPressPlugins.size() >= kMaxSoundPressPlugins) {
    reportError(e, "エラー", "Sound press plug-in設定が多すぎます。");
  }
  e.audio->soundPressPlugins.push_back(lowerSettingBytes(setting));
}

const CommandEntry kCommands[] = {
    {"mode_wave_demo", modeWaveDemoCommand, true, ""},
    {"nodv", nodvCommand, true, ""},
    {"defvoicevol", defvoicevolCommand, true, "-"},
    {"defsevol", defsevolCommand, true, "-"},
    {"defmp3vol", defmp3volCommand, true, "-"},
    {"dsound", dsoundCommand, true, ""},
    {"soundpressplgin", soundpressplginCommand, true, "-"},
};

void resetAudioCycle(Engine& e) { e.audio->soundPressPlugins.clear(); }

}  // namespace

const Subsystem& audioSubsystem() {
  static const Subsystem s{"audio", {kCommands}, resetAudioCycle};
  return s;
}

}  // namespace tesmark
