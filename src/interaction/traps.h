// The click trap and the timer trap, checked before every statement.
#pragma once

#include <cstdint>
#include <string>

namespace tesmark {

struct Engine;

enum class TrapState { Active = 0, Stopped = 1, FiredWhileStopped = 2 };
enum class WatchedTrap { Click = 0, Timer = 1 };

struct Traps {
  std::string clickTrapLabel;
  bool clickTrapRight = false;
  bool clickTrapSkip = false;
  TrapState clickTrapState = TrapState::Active;
  std::string timerTrapLabel;
  uint32_t timerTrapDeadline = 0;
  TrapState timerTrapState = TrapState::Active;
  WatchedTrap watchedTrap = WatchedTrap::Click;
};

// Before each statement: cheap when no trap is armed.
void checkTraps(Engine& e);
void clearClickTrap(Engine& e);
void clearTimerTrap(Engine& e);

}  // namespace tesmark
