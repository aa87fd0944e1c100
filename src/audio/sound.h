// Sound as the script engine reaches it. The players themselves live in the platform.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Plays an interface sound (a click voice, the lookback's page voice): the wave file `name` as
// the script gives it.
void playInterfaceSound(Engine& e, std::string_view name);
// Stops every sound (with `loops`, the looping waves and channels too).
void stopAllSound(Engine& e, bool loops);
// Plays "voice\NAME.wav" through the wave player (the `vNAME` words).
void playVoice(Engine& e, std::string_view name);
// Plays "voice\NAME.wav" on sound channel 0 (the `dvNAME` words).
void playChannelVoice(Engine& e, std::string_view name);
// A left click cuts a voice short: when the wave player plays a voice (a `vNAME` word), stop it
// and forget that it was one.
void stopVoiceOnClick(Engine& e);
// Before `winexec` starts a program: the CD stops with its fade-out, the wave stops.
void stopSoundForExec(Engine& e);

}  // namespace tesmark
