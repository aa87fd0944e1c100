// `wait`, `delay`, `spwait`, the script timer, and the polls of the left button and the pointer.
#include "interaction/waits.h"

#include <algorithm>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "interaction/animation.h"
#include "interaction/event_pump.h"
#include "interaction/wait_loop.h"

namespace tesmark {

void timedWait(Engine& e, uint32_t ms, bool skippable) {
  // Deadlines compare within half the clock's range; no script can ask for more.
  ms = std::min(ms, 0x7FFFFFFFu);
  WaitSpec spec;
  spec.drainClicks = true;
  spec.deadline = e.platform.clock().ticks() + ms;
  spec.endsOn.leftRelease = skippable;
  spec.endsOn.ctrlOnMessage = skippable;  // Ctrl is looked at only when a message came in
  spec.endsOn.skipMode = skippable;
  runWait(e, spec);
}

namespace {

// Durations are unsigned; a negative one waits no time rather than 49 days.
uint32_t readDuration(Engine& e) {
  int32_t ms = readNumber(e);
  return ms < 0 ? 0 : static_cast<uint32_t>(ms);
}

void store(Engine& e, int var, int32_t value) {
  e.vars.num[var] = value;
  e.vars.applyLimits();
}

void waitCommand(Engine& e) { timedWait(e, readDuration(e), false); }

void delayCommand(Engine& e) { timedWait(e, readDuration(e), true); }

// Follows the sprite's animation to its end: a once-only run stops on its last cell and is held
// there for one cell; a looping run is caught on its last cell (back and forth: on cell 0) and
// held there for one cell before it goes on.
void spwaitCommand(Engine& e) {
  const int n = readNumber(e);
  auto cells = [&] {
    std::optional<SpriteCells> s = spriteCells(e, n);
    // Without cells to step through, or in a mode that never ends, there is no end to wait for.
    if (s && (s->cellCount < 2 || s->loopMode < 0 || s->loopMode > 2)) s.reset();
    return s;
  };
  std::optional<SpriteCells> s = cells();
  if (!s) return;
  if (s->loopMode != 1) {
    while (s->cell == 0) {  // not yet started its run
      timedWait(e, 1, false);
      if (!(s = cells())) return;
    }
  }
  for (;;) {
    timedWait(e, 1, false);
    if (!(s = cells())) return;
    const int32_t last = s->cellCount - 1;
    if (s->loopMode == 1 && s->cell == last) {
      timedWait(e, static_cast<uint32_t>(std::max(s->cellWait, 0)), false);
      return;
    }
    if ((s->loopMode == 0 && s->cell == last) || (s->loopMode == 2 && s->cell == 0)) break;
  }
  // Hold the cell for its duration without the tick moving it, then let it run on.
  const int32_t d = s->cellWait;
  setSpriteCellWait(e, n, 99999);
  timedWait(e, static_cast<uint32_t>(std::max(d, 0)), false);
  setSpriteCellWait(e, n, d);
  setSpriteLastAdvance(e, n, 0);
}

void resettimerCommand(Engine& e) { e.timerBase = e.platform.clock().ticks(); }

void waittimerCommand(Engine& e) {
  const uint32_t ms = readDuration(e);
  const uint32_t deadline = e.timerBase + ms;
  // One message is served even when the deadline has passed; the passes start after a block.
  pumpOneMessage(e);
  if (e.platform.clock().ticks() - e.timerBase >= ms) return;
  waitForNextPass(e, deadline);
  WaitSpec spec;
  spec.deadline = deadline;
  runWait(e, spec);
}

void gettimerCommand(Engine& e) {
  const int var = numericTarget(e, "gettimerの引数は数字変数です。");
  store(e, var, static_cast<int32_t>(e.platform.clock().ticks() - e.timerBase));
}

void isdownCommand(Engine& e) {
  const int var = numericTarget(e, "isdownの引数は数字変数です。");
  store(e, var, keyHeld(e, platform::Key::LeftButton) ? 1 : 0);
}

void getmouseposCommand(Engine& e) {
  const int xVar = numericTarget(e, "getmouseposの第一引数は数字変数です。");
  expectComma(e);
  const int yVar = numericTarget(e, "getmouseposの第ニ引数は数字変数です。");
  int x = 0, y = 0;
  e.platform.input().pointerPosition(x, y);
  e.vars.num[xVar] = x;
  e.vars.num[yVar] = y;
  e.vars.applyLimits();
}

void ctrlaltCommand(Engine& e) { e.input.ctrlAltSkip = true; }

const CommandEntry kCommands[] = {
    {"wait", waitCommand, false, "-"},
    {"delay", delayCommand, false, "-"},
    {"spwait", spwaitCommand, false, "-"},
    {"resettimer", resettimerCommand, false, ""},
    {"waittimer", waittimerCommand, false, "-"},
    {"gettimer", gettimerCommand, false, "-"},
    {"isdown", isdownCommand, false, "-"},
    {"getmousepos", getmouseposCommand, false, "--"},
    {"ctrlalt", ctrlaltCommand, true, ""},
};

}  // namespace

std::span<const CommandEntry> waitCommands() { return kCommands; }

}  // namespace tesmark
