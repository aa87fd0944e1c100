#include "engine/engine.h"
#include "interaction/traps.h"
#include "text/message_window.h"

namespace tesmark {

void resetSubsystemCycleSettings(Engine& e) {
  resetEffectCycleSettings(e.effects);
  resetTextCycleSettings(e);
  resetLoaderCycleSettings(e);
}

void createScreen(Engine& e) {
  createScreenSurfaces(e.surfaces, e.screenWidth, e.screenHeight);
  int quarter = e.screenWidth / 4;
  e.scene.standCentre = {quarter, e.screenWidth / 2, 3 * quarter};
  e.scene.standBaseline = e.screenHeight;
}

void finishCycleSetup(Engine&) {}

void resetGameState(Engine& e) {
  clearClickTrap(e);
  clearTimerTrap(e);
  e.input.autoMode = false;
  e.input.skipMode = false;
  // The message window and its text go first; the scene reset then clears and shows the screen.
  resetTextStartState(e);
  resetScene(e);
}

}  // namespace tesmark
