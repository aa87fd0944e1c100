// The trap check before each statement and the commands that arm, stop and resume the traps.
#include "interaction/traps.h"

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "interaction/event_pump.h"

namespace tesmark {
namespace {

// A trap's firing: an active trap jumps (a plain jump) and goes off, a stopped one remembers it
// for `resume`, one that already fired while stopped stays as it is.
void fire(Engine& e, std::string& label, TrapState& state) {
  switch (state) {
    case TrapState::FiredWhileStopped:
      break;
    case TrapState::Stopped:
      state = TrapState::FiredWhileStopped;
      break;
    case TrapState::Active: {
      std::string target = std::move(label);
      label.clear();
      jumpToLabel(e, target);
      break;
    }
  }
}

void clearLatches(InputState& in) {
  in.leftClicked = false;
  in.rightClicked = false;
}

// The words after a trap command: `off`, `stop` or `resume`. False for anything else.
bool applyTrapWord(Engine& e, std::string& label, TrapState& state) {
  const std::string_view word = readWord(e);
  if (word == "off") {
    label.clear();
  } else if (word == "stop") {
    state = TrapState::Stopped;
  } else if (word == "resume") {
    const bool fired = state == TrapState::FiredWhileStopped;
    state = TrapState::Active;
    if (fired) fire(e, label, state);
  } else {
    return false;
  }
  return true;
}

template <bool Right, bool Skip>
void clickTrapCommand(Engine& e) {
  Traps& t = e.traps;
  t.clickTrapRight = Right;
  t.clickTrapSkip = Skip;
  if (peekArgument(e) == '*') {
    t.clickTrapLabel = readLabel(e);
    t.watchedTrap = WatchedTrap::Click;
    t.clickTrapState = TrapState::Active;
    drainClickMessages(e);
    return;
  }
  if (!applyTrapWord(e, t.clickTrapLabel, t.clickTrapState)) {
    reportError(e, "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  }
}

void timertrapCommand(Engine& e) {
  Traps& t = e.traps;
  if (peekArgument(e) == '*') {
    t.timerTrapLabel = readLabel(e);
    expectComma(e);
    const int32_t ms = readNumber(e);
    t.watchedTrap = WatchedTrap::Timer;
    t.timerTrapState = TrapState::Active;
    t.timerTrapDeadline = e.platform.clock().ticks() + static_cast<uint32_t>(ms);
    return;
  }
  if (!applyTrapWord(e, t.timerTrapLabel, t.timerTrapState)) {
    reportError(e, "エラー",
                "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  }
}

const CommandEntry kCommands[] = {
    {"trap", clickTrapCommand<false, false>, false, "l"},
    {"lr_trap", clickTrapCommand<true, false>, false, "l"},
    {"trap2", clickTrapCommand<false, true>, false, "l"},
    {"lr_trap2", clickTrapCommand<true, true>, false, "l"},
    {"timertrap", timertrapCommand, false, "l-"},
};

}  // namespace

std::span<const CommandEntry> trapCommands() { return kCommands; }

void checkTraps(Engine& e) {
  Traps& t = e.traps;
  if (!trapArmed(t)) return;
  if (t.watchedTrap == WatchedTrap::Timer) {
    if (timeReached(e.platform.clock().ticks(), t.timerTrapDeadline)) fire(e, t.timerTrapLabel, t.timerTrapState);
    return;
  }
  InputState& in = e.input;
  // A release still queued fires the trap without being dispatched; it clears the latches only
  // when the trap is stopped.
  platform::Message release;
  if (e.platform.input().takeMessage(platform::kMsgLButtonUp, release)) {
    if (t.clickTrapState == TrapState::Stopped) clearLatches(in);
    fire(e, t.clickTrapLabel, t.clickTrapState);
    return;
  }
  if ((t.clickTrapSkip && in.skipMode) || in.leftClicked || (in.rightClicked && t.clickTrapRight)) {
    const bool counts = t.clickTrapState != TrapState::FiredWhileStopped;
    fire(e, t.clickTrapLabel, t.clickTrapState);
    if (counts) clearLatches(in);
  }
}

std::optional<uint32_t> timerTrapDeadline(const Engine& e) {
  const Traps& t = e.traps;
  if (t.watchedTrap != WatchedTrap::Timer || t.timerTrapLabel.empty()) return std::nullopt;
  return t.timerTrapDeadline;
}

bool trapDue(const Engine& e) {
  const Traps& t = e.traps;
  if (t.watchedTrap == WatchedTrap::Timer) {
    const std::optional<uint32_t> at = timerTrapDeadline(e);
    return at && timeReached(e.platform.clock().ticks(), *at);
  }
  if (t.clickTrapLabel.empty()) return false;
  const InputState& in = e.input;
  return (t.clickTrapSkip && in.skipMode) || in.leftClicked || (in.rightClicked && t.clickTrapRight);
}

void clearClickTrap(Engine& e) { e.traps.clickTrapLabel.clear(); }
void clearTimerTrap(Engine& e) { e.traps.timerTrapLabel.clear(); }

}  // namespace tesmark
