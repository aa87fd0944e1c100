// The global data files: gloval.sav (variables 200..4095), the file and label logs and envdata
// (the player's settings). kidoku.dat (the read marks) is written with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesmark {

class Serializer;
struct Variables;
struct NameLog;

inline constexpr int kFirstGlobalVariable = 200;
inline constexpr uint8_t kLogScramble = 0x03;  // not a Shift-JIS byte, and neither is 0x03 ^ '"'

// The fields of envdata, in file order.
struct Environment {
  int32_t fullScreen = 0;
  int32_t waveOutputOn = 1;
  int32_t menuSpeed = 1;
  int32_t pageDisplay = 0;
  std::string font;
  int32_t cdUseOn = 1;
  std::string cdDrive;
  int32_t voiceAttenuation = 0, soundEffectAttenuation = 0, musicAttenuation = 0;
  int32_t readSkip = 1;
  bool dropCdDrive = false;  // reading only: the drive is read and dropped (ZEBU games)
};

// One routine each, for writing and reading.
void syncGlobalVariables(Serializer& s, Variables& vars);
void syncEnvironment(Serializer& s, Environment& env);

// A log as its file holds it, and read back (entries replace the log's).
std::string logFileText(const NameLog& log);
void readLogText(NameLog& log, std::string_view text);

}  // namespace tesmark
