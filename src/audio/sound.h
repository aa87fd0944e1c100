// Sound as the script engine reaches it. The players themselves live in the platform.
#pragma once

#include <array>
#include <string_view>

#include "platform/platform.h"

namespace tesmark {

struct Engine;

// What the engine remembers of the sounds it started: which of them loop.
struct SoundState {
  bool waveLoops = false;
  std::array<bool, platform::Platform::kChannels> channelLoops{};
};

// Plays an interface sound (a click voice, the lookback's page voice): the wave file `name` as
// the script gives it.
void playInterfaceSound(Engine& e, std::string_view name);
// Stops the music and the CD and clears every loop; with `loops` also stops the wave and the
// sound channels that loop. Sounds played once go on to their end (a voice over a reset).
void stopAllSound(Engine& e, bool loops);
// At exit and after a fatal error: every sound stops, the wave and all channels included.
void stopSoundAtExit(Engine& e);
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
