#include "engine/engine.h"
#include "interaction/traps.h"
#include "text/message_window.h"

namespace tesmark {

void resetSubsystemCycleSettings(Engine& e) {}

void createScreen(Engine& e) {}

void finishCycleSetup(Engine& e) {}

void resetGameState(Engine& e) {
  clearClickTrap(e);
  clearTimerTrap(e);
  e.input.autoMode = false;
  e.input.skipMode = false;
}

}  // namespace tesmark
