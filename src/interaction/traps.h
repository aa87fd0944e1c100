// The click trap and the timer trap, checked before every statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tesmark {

struct Engine;

enum class TrapState { Active = 0, Stopped = 1, FiredWhileStopped = 2 };
enum class WatchedTrap { Click = 0, Timer = 1 };

// One click trap and one timer trap; only the one armed last with a label is watched.
struct Traps {
  std::string clickTrapLabel;  // empty: off
  bool clickTrapRight = false;  // right clicks fire it too (`lr_`)
  bool clickTrapSkip = false;   // skip mode fires it too (`2`)
  TrapState clickTrapState = TrapState::Active;
  std::string timerTrapLabel;  // empty: off
  uint32_t timerTrapDeadline = 0;
  TrapState timerTrapState = TrapState::Active;
  WatchedTrap watchedTrap = WatchedTrap::Click;
};

// Whether the watched trap has a label, the one case in which checkTraps has anything to do.
inline bool trapArmed(const Traps& t) {
  return !(t.watchedTrap == WatchedTrap::Timer ? t.timerTrapLabel : t.clickTrapLabel).empty();
}
// Before each statement: jumps to the watched trap's label when it fires (once: the label is
// emptied), or only remembers the firing while the trap is stopped. Nothing when none is armed.
void checkTraps(Engine& e);
// Whether checkTraps would fire the watched trap now, from what the input record and the clock
// already hold (a release still queued is the wait's to pump); nothing is changed.
bool trapDue(const Engine& e);
// The moment the watched timer trap fires, when that is the trap watched and it is armed.
std::optional<uint32_t> timerTrapDeadline(const Engine& e);
void clearClickTrap(Engine& e);
void clearTimerTrap(Engine& e);

}  // namespace tesmark
