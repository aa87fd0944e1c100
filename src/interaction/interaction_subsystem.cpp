// The interaction subsystem's descriptor: waits, traps and the define block's settings of the
// buttons, selections and right-click menu.
#include "engine/engine.h"
#include "engine/subsystem.h"
#include "interaction/buttons.h"
#include "interaction/interaction_settings.h"
#include "interaction/traps.h"

namespace tesmark {

std::span<const CommandEntry> waitCommands();
std::span<const CommandEntry> trapCommands();
std::span<const CommandEntry> interactionSettingCommands();
std::span<const CommandEntry> buttonCommands();
std::span<const CommandEntry> selectionCommands();
std::span<const CommandEntry> inputDialogCommands();
std::span<const CommandEntry> rightClickCommands();
void resetInteractionSettings(Engine& e);

namespace {

void resetCycle(Engine& e) {
  // A wait that tests these flags without clearing them first would take a click left over from
  // before the cycle as its own.
  e.input.leftClicked = false;
  e.input.rightClicked = false;
  resetInteractionSettings(e);
}

// Traps, auto mode and skip mode left on by one game would otherwise carry over and act in the
// next one.
void resetGame(Engine& e) {
  clearClickTrap(e);
  clearTimerTrap(e);
  e.input.autoMode = false;
  e.input.skipMode = false;
  resetButtonsAtStart(e);
  e.rightClick->enabled = true;
}

}  // namespace

const Subsystem& interactionSubsystem() {
  // Built at the first call; later calls return a reference to the same object. The two reset
  // functions have the same signature, so swapping them here would compile unnoticed.
  static const Subsystem s{"interaction",
                           {waitCommands(), trapCommands(), interactionSettingCommands(), buttonCommands(),
                            selectionCommands(), inputDialogCommands(), rightClickCommands()},
                           resetCycle, resetGame};
  return s;
}

}  // namespace tesmark
