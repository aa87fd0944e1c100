// The pieces every wait is built from: one message pumped at a time, key polls that answer
// "not held" while the window is not in front, and the block between two passes of a loop.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace tesmark {

struct Engine;

// Whether the wrapping millisecond clock `now` has reached `deadline` (within 2^31 ms).
inline bool timeReached(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) >= 0;
}

// Removes one queued message, offers it to the accelerator (Alt+Enter toggles full screen),
// and hands it to the window procedure. False when nothing was queued.
bool pumpOneMessage(Engine& e);
bool keyHeld(Engine& e, platform::Key key);
// Ctrl held (and Alt too when `ctrlalt` asked for it).
bool ctrlSkipHeld(Engine& e);
// Removes queued left-button releases and characters, so an earlier click does not end a wait.
void drainClickMessages(Engine& e);

// Blocks until a message is queued, `deadline` comes, or the next animation cell is due.
// Between those moments a polling loop would only find nothing to do, so a wait calls this
// between its passes instead of spinning; it returns at once while messages are queued.
void waitForNextPass(Engine& e, std::optional<uint32_t> deadline);

}  // namespace tesmark
