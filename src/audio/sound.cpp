#include "audio/sound.h"

#include <string>

#include "engine/engine.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

std::string voicePath(Engine& e, std::string_view name) {
  std::string file = "voice\\" + std::string(name) + ".wav";
  auto path = gameFileToRead(e, file);
  return path ? path->string() : std::string();
}

}  // namespace

void stopAllSound(Engine& e, bool loops) {
  SoundState& s = *e.sound;
  e.platform.cdStop();
  e.platform.musicStop();
  if (loops && s.waveLoops) e.platform.waveStop();
  for (int ch = 0; ch < platform::Platform::kChannels; ++ch) {
    if (loops && s.channelLoops[ch]) e.platform.channelStop(ch);
  }
  s = {};
}

void stopSoundAtExit(Engine& e) {
  stopAllSound(e, true);
  e.platform.waveStop();
  for (int ch = 0; ch < platform::Platform::kChannels; ++ch) e.platform.channelStop(ch);
}

void playInterfaceSound(Engine& e, std::string_view name) {
  auto path = gameFileToRead(e, name);
  if (!path) return;
  e.sound->channelLoops[10] = false;
  e.platform.channelPlay(10, path->string(), false);
}

void playVoice(Engine& e, std::string_view name) {
  std::string path = voicePath(e, name);
  if (path.empty()) return;
  e.sound->waveLoops = false;
  e.platform.wavePlay(path, false);
}

void playChannelVoice(Engine& e, std::string_view name) {
  std::string path = voicePath(e, name);
  if (path.empty()) return;
  e.sound->channelLoops[0] = false;
  e.platform.channelPlay(0, path, false);
}

// The wave player does not yet remember whether it plays a voice; until it does, a click
// leaves the wave playing.
void stopVoiceOnClick(Engine&) {}

void stopSoundForExec(Engine& e) {
  e.platform.cdStop();
  e.platform.waveStop();
}

}  // namespace tesmark
