// The one loop every wait runs. A pass pumps at most one message, lets the wait look at what
// came in, ticks the animations and then blocks in the platform until something can have
// changed: a message, the wait's deadline, the next animation cell or a moment a pass asked
// for (the next key repeat, a cursor cell, a poll). A wait says what ends it; the loop does the
// rest, so no wait spins and the key repeat is the same everywhere.
//
// A new wait fills a WaitSpec and calls runWait:
//
//   KeyRepeat arrows(e.platform.clock().ticks());
//   int result = 0;
//   WaitSpec spec;
//   spec.deadline = start + timeout;             // optional
//   spec.afterPump = [&](WaitPass& p) {
//     if (p.message() == platform::kMsgMouseMove) updateHover();
//     if (arrows.fire(p, keyHeld(e, platform::Key::Up))) movePointerUp();
//     if (e.input.leftClicked) { result = hovered; return true; }
//     return false;
//   };
//   if (runWait(e, spec) == WaitEnd::Deadline) result = -2;
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/input.h"

namespace tesmark {

struct Engine;
struct WaitSpec;
enum class WaitEnd;

// How often a held arrow key, Page Up or Page Down acts again while it stays down.
inline constexpr uint32_t kKeyRepeatMs = 125;

// What one pass saw, and the moments the wait wants its next pass by.
class WaitPass {
 public:
  explicit WaitPass(Engine& e) : e_(e) {}
  // Whether this pass dispatched a message (false before the pump).
  bool pumped() const { return pumped_; }
  // The id of the message dispatched in this pass, 0 when none was.
  uint32_t message() const;
  // The clock, read afresh.
  uint32_t now() const;
  // The next pass begins no later than `at` (already past: at once).
  void wakeBy(uint32_t at);

 private:
  friend WaitEnd runWait(Engine& e, const WaitSpec& spec);
  Engine& e_;
  bool pumped_ = false;
  std::optional<uint32_t> wake_;
};

// What the built-in ends of a wait look at; a wait's own checks go in its hooks.
struct WaitEndsOn {
  bool leftRelease = false;    // a left-button release dispatched in the pass
  bool ctrlOnMessage = false;  // ctrlSkipHeld, tested only in passes that dispatched a message
  bool ctrl = false;           // ctrlSkipHeld, tested every pass
  bool skipMode = false;       // skip mode on
  bool trap = false;           // the watched trap would fire (trapDue); the run loop then fires it
};

struct WaitSpec {
  // The wait ends after the first pass that finds the clock at or past it. Without one it ends
  // only by its hooks or ends.
  std::optional<uint32_t> deadline;
  // Queued left releases and characters are removed first, so an earlier click does not end it.
  bool drainClicks = false;
  // animationTick once per pass (after afterPump), and a wake for the next cell.
  bool tickAnimations = true;
  WaitEndsOn endsOn;
  // While a program the game started runs, the block between passes lasts at most this long in
  // real time (platform waitRealTime), and the virtual clock of the headless backend stands;
  // without a started program the pass blocks for a message as usual.
  std::optional<uint32_t> realTimePollMs;
  // One pass: beforePump, the pump, endsOn, afterPump, the tick, afterTick, the deadline, then
  // the block until the earliest of the deadline, the wakes the hooks asked for (and the next
  // cell when ticking). Each hook returns true to end the wait (WaitEnd::Hook); any may be empty.
  // beforePump: checks that must come before the message is taken (deadlines of auto modes,
  //   a reset request); afterPump: the wait's reaction to the message and the input record;
  //   afterTick: drawing of the wait's own that follows the scene (an animated cursor).
  std::function<bool(WaitPass&)> beforePump;
  std::function<bool(WaitPass&)> afterPump;
  std::function<bool(WaitPass&)> afterTick;
};

enum class WaitEnd {
  Deadline,  // the spec's deadline came
  Hook,      // a hook returned true
  Input,     // one of endsOn: a release, Ctrl, skip mode
  Trap,      // endsOn.trap: the watched trap is due
};

// Runs passes until the wait ends; see WaitSpec for the order of one pass. Hooks may run
// nested waits (the lookback, the Esc release) and may throw to leave the run.
WaitEnd runWait(Engine& e, const WaitSpec& spec);

// Waits, pumping messages but not ticking the animations, until none of `keys` is held any
// more (a wait that ended on a held key must not see it again) or `until` comes.
void waitForRelease(Engine& e, std::initializer_list<platform::Key> keys, std::optional<uint32_t> until = {});

// A held key acts at once, then again every kKeyRepeatMs while it stays held. One repeat may
// serve several keys (Up and Down share one in the lookback and the button wait).
class KeyRepeat {
 public:
  explicit KeyRepeat(uint32_t now) : last_(now - kKeyRepeatMs) {}
  // True when `held` and the interval since the last action has passed (the action is then
  // counted from now); while `held`, asks the pass to wake for the next repeat.
  bool fire(WaitPass& p, bool held);

 private:
  uint32_t last_;
};

// The frames of a transition effect, which pace frames rather than passes: each frame ends
// with the message step (one message pumped, or up to `messages`) and then sleeps what is left
// of its length, so an effect keeps its duration however fast it draws. The animations are not
// ticked during an effect.
class FramePacer {
 public:
  FramePacer(Engine& e, int64_t frameMs) : e_(e), frame_(frameMs) {}
  void startFrame();
  // Pumps messages until `messages` were served or none is queued.
  void messageStep(int messages = 1);
  // Sleeps until the frame's length has passed since startFrame (not at all when it has).
  void sleepRest();
  void endFrame() {
    messageStep();
    sleepRest();
  }

 private:
  Engine& e_;
  int64_t frame_;
  uint32_t start_ = 0;
};

}  // namespace tesmark
