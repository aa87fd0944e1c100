// The one list of subsystem descriptors, and the loops that the start-up, the start state and
// the exit run over it.
#include "engine/engine.h"
#include "engine/subsystem.h"

namespace tesmark {

// Each is defined in its own folder, beside the code it describes.
const Subsystem& engineSubsystem();
const Subsystem& interactionSubsystem();
const Subsystem& textSubsystem();
const Subsystem& graphicsSubsystem();
const Subsystem& audioSubsystem();
const Subsystem& resourcesSubsystem();
const Subsystem& persistSubsystem();
const Subsystem& shellSubsystem();

std::span<const Subsystem* const> subsystems() {
  static const Subsystem* const kList[] = {
      &engineSubsystem(), &interactionSubsystem(), &textSubsystem(),    &graphicsSubsystem(),
      &audioSubsystem(),  &resourcesSubsystem(),   &persistSubsystem(), &shellSubsystem(),
  };
  return kList;
}

void registerAllCommands(CommandTable& table) {
  for (const Subsystem* s : subsystems()) {
    for (std::span<const CommandEntry> entries : s->commands) table.add(entries);
    for (std::span<const CommandEntry> entries : s->selfMarkingCommands) table.add(entries, 0);
  }
}

void resetSubsystemCycleSettings(Engine& e) {
  for (const Subsystem* s : subsystems()) {
    if (s->resetCycle) s->resetCycle(e);
  }
}

void resetSubsystemGameState(Engine& e) {
  for (const Subsystem* s : subsystems()) {
    if (s->resetGame) s->resetGame(e);
  }
}

void writeSubsystemsAtExit(Engine& e) {
  for (const Subsystem* s : subsystems()) {
    if (s->atExit) s->atExit(e);
  }
}

}  // namespace tesmark
