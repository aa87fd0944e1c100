// Sound settings that the define block gives and the players read.
#pragma once

#include <string>
#include <vector>

namespace tesmark {

inline constexpr size_t kMaxSoundPressPlugins = 50;

struct AudioSettings {
  bool modeWaveDemo = false;  // `mode_wave_demo`: waves play in skip mode too
  bool nodv = false;          // `nodv`: a missing file of dwave, dwaveloop or a dv voice is ignored
  bool dsound = false;        // `dsound`: the sound device was asked for at once
  // Attenuations, 0 = full volume, 100 = silence (`voicevol`, `sevol`, `mp3vol` and their
  // `def` twins).
  int voiceAttenuation = 0;  // channel 0
  int seAttenuation = 0;     // channels 1..49
  int mp3Attenuation = 0;    // compressed music
  // `soundpressplgin`: "plug-in path|extension", lowered; emptied at each initialisation cycle.
  std::vector<std::string> soundPressPlugins;
};

}  // namespace tesmark
