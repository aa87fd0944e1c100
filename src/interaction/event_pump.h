// The pieces every wait is built from: one message pumped at a time, key polls that answer
// "not held" while the window is not in front.
#pragma once

#include "platform/platform.h"

namespace tesmark {

struct Engine;

// Removes one queued message, offers it to the accelerator (Alt+Enter toggles full screen),
// and hands it to the window procedure. False when nothing was queued.
bool pumpOneMessage(Engine& e);
bool keyHeld(Engine& e, platform::Key key);
// Ctrl held (and Alt too when `ctrlalt` asked for it).
bool ctrlSkipHeld(Engine& e);
// Removes queued left-button releases and characters, so an earlier click does not end a wait.
void drainClickMessages(Engine& e);

}  // namespace tesmark
