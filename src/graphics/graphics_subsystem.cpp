// The graphics subsystem's descriptor: the scene and sprites, effects, the image loader, the
// filters, bars and numbers, drawing straight into the window, and the picture tools.
#include "engine/engine.h"
#include "engine/subsystem.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"

namespace tesmark {

std::span<const CommandEntry> sceneCommands();
std::span<const CommandEntry> effectCommands();
std::span<const CommandEntry> imageCommands();
std::span<const CommandEntry> filterCommands();
std::span<const CommandEntry> screenDrawCommands();
std::span<const CommandEntry> pictureToolCommands();

namespace {

void resetCycle(Engine& e) {
  resetEffectCycleSettings(e.effects);
  resetLoaderCycleSettings(e);
}

}  // namespace

const Subsystem& graphicsSubsystem() {
  static const Subsystem s{"graphics", {sceneCommands(), effectCommands(), imageCommands(), filterCommands(),
                                            screenDrawCommands(), pictureToolCommands()}, resetCycle, resetScene};
  return s;
}

}  // namespace tesmark
