// Sound as the script engine reaches it. The players themselves live in the platform.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Stops every sound (with `loops`, the looping waves and channels too).
void stopAllSound(Engine& e, bool loops);
// Plays "voice\NAME.wav" through the wave player (the `vNAME` words).
void playVoice(Engine& e, std::string_view name);
// Plays "voice\NAME.wav" on sound channel 0 (the `dvNAME` words).
void playChannelVoice(Engine& e, std::string_view name);
// Before `winexec` starts a program: the CD stops with its fade-out, the wave stops.
void stopSoundForExec(Engine& e);

}  // namespace tesmark
