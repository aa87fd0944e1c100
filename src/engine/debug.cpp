// Debugging aids for script authors: the error save, debug mode and the marker-file test.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/readers.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

void errorsaveCommand(Engine& e) { e.switches.errorSave = true; }
void createdebugwindowCommand(Engine& e) { e.switches.debugMode = true; }

void chkdbgCommand(Engine& e) {
  int n = numericTarget(e, "chkdbgの第一引数は数字変数です。");
  e.vars.num[n] = findGameFile(e.options.gameDir, "80604217") ? 1 : 0;
}

const CommandEntry kCommands[] = {
    {"errorsave", errorsaveCommand, true, ""},
    {"createdebugwindow", createdebugwindowCommand, true, ""},
    {"chkdbg", chkdbgCommand, true, "-"},
};

}  // namespace

std::span<const CommandEntry> debugCommands() { return kCommands; }

}  // namespace tesmark
