// Timed waits and the script timer.
#pragma once

#include <cstdint>

namespace tesmark {

struct Engine;

// Waits `ms` milliseconds, pumping one message and ticking the animations each pass. Queued
// releases and characters are drained first. With `skippable` a left release, Ctrl (see
// ctrlSkipHeld) held when a message arrives, or skip mode ends it early; the click stays latched.
void timedWait(Engine& e, uint32_t ms, bool skippable);

}  // namespace tesmark
