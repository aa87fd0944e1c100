// The pass loop of every wait and the key repeat.
#include "interaction/wait_loop.h"

#include "engine/engine.h"
#include "interaction/animation.h"
#include "interaction/event_pump.h"
#include "interaction/traps.h"

namespace tesmark {
namespace {

// Keeps the sooner of two moments, an empty `wake` meaning that none was asked for yet: with 500
// stored, 300 replaces it and 700 does not.
void earliest(std::optional<uint32_t>& wake, uint32_t at) {
  if (!wake || timeReached(*wake, at)) wake = at;
}

// The input ends of `ends` that this pass meets.
bool inputEnds(Engine& e, const WaitEndsOn& ends, bool pumped) {
  if (pumped) {
    // A left release skips the Ctrl-on-message test even when `leftRelease` is off; only the
    // every-pass checks below still apply to it.
    if (e.input.lastMessage == platform::kMsgLButtonUp) {
      if (ends.leftRelease) return true;
    } else if (ends.ctrlOnMessage && ctrlSkipHeld(e)) {
      return true;
    }
  }
  if (ends.ctrl && ctrlSkipHeld(e)) return true;
  return ends.skipMode && e.input.skipMode;
}

}  // namespace

uint32_t WaitPass::message() const { return pumped_ ? e_.input.lastMessage : 0; }
uint32_t WaitPass::now() const { return e_.platform.clock().ticks(); }
void WaitPass::wakeBy(uint32_t at) { earliest(wake_, at); }

WaitEnd runWait(Engine& e, const WaitSpec& spec) {
  if (spec.drainClicks) drainClickMessages(e);
  for (;;) {
    // Wakes do not carry over between passes, so a hook must ask again in each pass that needs
    // one.
    WaitPass p(e);
    if (spec.beforePump && spec.beforePump(p)) return WaitEnd::Hook;
    p.pumped_ = pumpOneMessage(e);
    if (inputEnds(e, spec.endsOn, p.pumped_)) return WaitEnd::Input;
    if (spec.endsOn.trap && trapDue(e)) return WaitEnd::Trap;
    if (spec.afterPump && spec.afterPump(p)) return WaitEnd::Hook;
    if (spec.tickAnimations) animationTick(e);
    if (spec.afterTick && spec.afterTick(p)) return WaitEnd::Hook;
    // Tested after the pump and the hooks, so a deadline already past still gets one pass, and an
    // input or hook ending in that pass wins over it.
    if (spec.deadline && timeReached(e.platform.clock().ticks(), *spec.deadline)) return WaitEnd::Deadline;

    std::optional<uint32_t> wake = p.wake_;
    if (spec.deadline) earliest(wake, *spec.deadline);
    if (spec.endsOn.trap) {
      if (std::optional<uint32_t> trap = timerTrapDeadline(e)) earliest(wake, *trap);
    }
    // Only a wait that ticks has a reason to wake for the next cell.
    if (spec.realTimePollMs && e.platform.system().childRunning()) {
      e.platform.clock().waitRealTime(*spec.realTimePollMs);
    } else if (spec.tickAnimations) {
      waitForNextPass(e, wake);
    } else {
      e.platform.clock().waitMessage(wake);
    }
  }
}

void waitForRelease(Engine& e, std::initializer_list<platform::Key> keys, std::optional<uint32_t> until) {
  // Key state is polled; a release need not come with a message, so the passes look again
  // every few milliseconds.
  constexpr uint32_t kReleasePollMs = 10;
  auto held = [&] {
    for (platform::Key k : keys) {
      if (keyHeld(e, k)) return true;
    }
    return false;
  };
  WaitSpec spec;
  spec.deadline = until;
  spec.tickAnimations = false;
  // With no key held the wait ends here, before any message is taken from the queue.
  spec.beforePump = [&](WaitPass&) { return !held(); };
  spec.afterPump = [&](WaitPass& p) {
    // Looked at again because the message just pumped may have changed the key state.
    if (!held()) return true;
    p.wakeBy(p.now() + kReleasePollMs);
    return false;
  };
  runWait(e, spec);
}

// Letting go does not reset `last_`, so a quick second press still waits out the interval. With
// `last_` at 1000, a key held at 1060 only asks for a wake at 1125; a pass at 1130 acts and moves
// the next repeat to 1255.
bool KeyRepeat::fire(WaitPass& p, bool held) {
  if (!held) return false;
  const uint32_t now = p.now();
  const bool due = now - last_ >= kKeyRepeatMs;
  if (due) last_ = now;
  p.wakeBy(last_ + kKeyRepeatMs);
  return due;
}

void FramePacer::startFrame() { start_ = e_.platform.clock().ticks(); }

void FramePacer::messageStep(int messages) {
  for (int served = 0; served < messages && pumpOneMessage(e_);) ++served;
}

void FramePacer::sleepRest() {
  // A 40 ms frame that took 15 ms sleeps 25; one that took 55 does not sleep.
  const int64_t elapsed = e_.platform.clock().ticks() - start_;
  if (elapsed < frame_) e_.platform.clock().sleep(static_cast<uint32_t>(frame_ - elapsed));
}

}  // namespace tesmark
