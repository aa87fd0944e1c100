// Switches of the define block owned by the script engine itself, and the engine's descriptor.
#include "engine/engine.h"
#include "engine/subsystem.h"

namespace tesmark {

// Declared here and not through a header, so names and signatures must match the definitions in
// their own files.
std::span<const CommandEntry> controlFlowCommands();
std::span<const CommandEntry> variableCommands();
std::span<const CommandEntry> utilityCommands();
std::span<const CommandEntry> debugCommands();

namespace {

void noloaderrorCommand(Engine& e) { e.switches.noLoadError = true; }
void automodeAllowedCommand(Engine& e) { e.switches.autoModeAllowed = true; }
void modeKanadeCommand(Engine& e) { e.switches.noInitialPointer = true; }

const CommandEntry kCommands[] = {
    {"noloaderror", noloaderrorCommand, true},
    {"mode_ext", automodeAllowedCommand, true},
    {"automode", automodeAllowedCommand, true},
    {"mode_kanade", modeKanadeCommand, true},
};

// Clears limits, arrays and labels so that a new cycle does not inherit them; the define switches
// are left as they are. The definereset flag must go down too, or the game's run loop would return
// again.
void resetCycle(Engine& e) {
  e.vars.resetLimits();
  e.vars.arrays.clear();
  e.labels.clear();
  e.run.defineResetFlag = false;
}

}  // namespace

// Built on the first call; later calls return the same object.
const Subsystem& engineSubsystem() {
  static const Subsystem s{"engine",
                           {kCommands, debugCommands()},
                           resetCycle,
                           nullptr,
                           nullptr,
                           {controlFlowCommands(), variableCommands(), utilityCommands()}};
  return s;
}

}  // namespace tesmark
