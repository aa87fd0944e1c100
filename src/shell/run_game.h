// Running one game from start to end on a given platform, as the `tesmark` command does.
#pragma once

#include <string>

#include "engine/engine.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"

namespace tesmark {

struct RunOutputs {
  std::string screenshotFile;  // --screenshot: the window picture at the end
  std::string dumpStateFile;   // --dump-state: variables, clock and position as JSON
  bool showErrorBox = false;   // in a window, a fatal error is also shown in a message box
  // Released before the error box shows, so that the player can start the game again meanwhile.
  platform::InstanceLock* instanceLock = nullptr;
};

// Runs the game until it ends and returns the exit status: 0 after `end` or closing the
// window, 1 after a fatal error (its report written to standard error in UTF-8), 3 when the
// headless clock reached its limit.
int runGame(platform::Platform& platform, const EngineOptions& options, const RunOutputs& outputs);

// The state dump of a finished run (JSON text).
std::string dumpState(const Engine& e);

// The destruction sequence before the process ends: global data written, sound released.
void destroyEngine(Engine& e);

}  // namespace tesmark
