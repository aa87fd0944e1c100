#include "interaction/traps.h"

#include "engine/engine.h"

namespace tesmark {

void checkTraps(Engine& e) {}

void clearClickTrap(Engine& e) { e.traps.clickTrapLabel.clear(); }
void clearTimerTrap(Engine& e) { e.traps.timerTrapLabel.clear(); }

}  // namespace tesmark
