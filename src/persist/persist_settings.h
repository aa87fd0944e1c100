// Settings of the save screens and the global data files that the define block gives.
#pragma once

#include <cstdint>
#include <string>

namespace tesmark {

// `savenumber`, `savename`; reset at each initialisation cycle. Texts in Shift-JIS.
struct SaveSettings {
  int savenumber = 9;  // slots on the save and load screens
  std::string saveTitle;
  std::string loadTitle;
  std::string slotWord;
};

// Settings envdata stores whose owner, the sound subsystem, is not in the engine yet. They are
// kept here so that the file is whole and a second run gets them back.
struct SoundEnvironment {
  int32_t waveOutputOn = 1;
  int32_t cdUseOn = 1;
  std::string cdDrive;
  int32_t voiceAttenuation = 0, soundEffectAttenuation = 0, musicAttenuation = 0;
};

// `globalon`: gloval.sav is written by the global data write. Never cleared.
struct GlobalDataSwitches {
  bool globalon = false;
  SoundEnvironment sound;  // what envdata brought, until the sound subsystem owns it
};

}  // namespace tesmark
