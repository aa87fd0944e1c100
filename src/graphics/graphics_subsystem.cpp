// The graphics subsystem's descriptor: the scene and sprites, effects, the image loader.
#include "engine/engine.h"
#include "engine/subsystem.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"

namespace tesmark {

std::span<const CommandEntry> sceneCommands();
std::span<const CommandEntry> effectCommands();
std::span<const CommandEntry> imageCommands();

namespace {

void resetCycle(Engine& e) {
  resetEffectCycleSettings(e.effects);
  resetLoaderCycleSettings(e);
}

}  // namespace

const Subsystem& graphicsSubsystem() {
  static const Subsystem s{"graphics", {sceneCommands(), effectCommands(), imageCommands()}, resetCycle, resetScene};
  return s;
}

}  // namespace tesmark
