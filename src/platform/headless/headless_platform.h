// The headless backend: no window, no sound device, no desktop. A virtual clock that moves only
// while the engine waits or sleeps, input read from an events file, a window picture of its own
// that `shot` events and --screenshot write out.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tesmark::platform {

struct HeadlessOptions {
  std::string eventsFile;        // empty: no events
  uint32_t untilMs = 600000;     // the run stops (status 3) when the clock reaches it
};

// Throws std::runtime_error with a readable message when the events file cannot be read or
// has a malformed line (the message names the line).
std::unique_ptr<Platform> createHeadlessPlatform(const HeadlessOptions& options);

}  // namespace tesmark::platform
