// The one place that gathers every subsystem's command list into the table.
#include "engine/commands.h"
#include "persist/save_state.h"

namespace tesmark {

void registerAllCommands(CommandTable& table) {
  // Variables and the stack mark their changes themselves; the other parts of the save snapshot
  // these commands cannot change.
  table.add(controlFlowCommands(), 0);
  table.add(variableCommands(), 0);
  table.add(utilityCommands(), 0);
  table.add(defineSettingCommands());
  table.add(debugCommands());
  table.add(waitCommands());
  table.add(trapCommands());
  table.add(sceneCommands());
  table.add(effectCommands());
  table.add(textCommands());
  table.add(clickWaitCommands());
  table.add(lookbackCommands());
  table.add(imageCommands());
  table.add(resourceCommands());
  table.add(saveCommands());
  table.add(globalDataCommands());
  table.add(rightClickCommands());
}

}  // namespace tesmark
