// The resources subsystem's descriptor: archives and resource resolution.
#include "engine/engine.h"
#include "engine/subsystem.h"

namespace tesmark {

std::span<const CommandEntry> resourceCommands();

namespace {

void resetCycle(Engine& e) { e.resources.archive.folder.clear(); }  // `tmadir`

}  // namespace

const Subsystem& resourcesSubsystem() {
  static const Subsystem s{"resources", {resourceCommands()}, resetCycle};
  return s;
}

}  // namespace tesmark
