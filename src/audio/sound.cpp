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
  e.platform.musicStop();
  e.platform.cdStop();
  e.platform.waveStop();
  for (int ch = 0; ch < platform::Platform::kChannels; ++ch) e.platform.channelStop(ch);
}

void playInterfaceSound(Engine& e, std::string_view name) {
  auto path = gameFileToRead(e, name);
  if (path) e.platform.channelPlay(10, path->string(), false);
}

void playVoice(Engine& e, std::string_view name) {
  std::string path = voicePath(e, name);
  if (!path.empty()) e.platform.wavePlay(path, false);
}

void playChannelVoice(Engine& e, std::string_view name) {
  std::string path = voicePath(e, name);
  if (!path.empty()) e.platform.channelPlay(0, path, false);
}

// The wave player does not yet remember whether it plays a voice; until it does, a click
// leaves the wave playing.
void stopVoiceOnClick(Engine& e) {}

void stopSoundForExec(Engine& e) {
  e.platform.cdStop();
  e.platform.waveStop();
}

}  // namespace tesmark
