// Switches of the define block owned by the script engine itself.
#include "engine/commands.h"
#include "engine/engine.h"

namespace tesmark {
namespace {

void noloaderrorCommand(Engine& e) { e.switches.noLoadError = true; }
void automodeAllowedCommand(Engine& e) { e.switches.autoModeAllowed = true; }
void modeKanadeCommand(Engine& e) { e.switches.noInitialPointer = true; }

const CommandSpec kCommands[] = {
    {"noloaderror", noloaderrorCommand, true},
    {"mode_ext", automodeAllowedCommand, true},
    {"automode", automodeAllowedCommand, true},
    {"mode_kanade", modeKanadeCommand, true},
};

}  // namespace

std::span<const CommandSpec> defineSettingCommands() { return kCommands; }

}  // namespace tesmark
