// The text subsystem's descriptor: the message window, click waits and read marks, lookback.
#include "engine/subsystem.h"
#include "text/message_window.h"

namespace tesmark {

std::span<const CommandEntry> textCommands();
std::span<const CommandEntry> clickWaitCommands();
std::span<const CommandEntry> lookbackCommands();

const Subsystem& textSubsystem() {
  static const Subsystem s{"text", {textCommands(), clickWaitCommands(), lookbackCommands()},
                           resetTextCycleSettings, resetTextStartState};
  return s;
}

}  // namespace tesmark
