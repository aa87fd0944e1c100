// The one place that gathers every subsystem's command list into the table.
#include "engine/commands.h"

namespace tesmark {

void registerAllCommands(CommandTable& table) {
  table.add(controlFlowCommands());
  table.add(variableCommands());
  table.add(utilityCommands());
  table.add(defineSettingCommands());
  table.add(debugCommands());
  table.add(waitCommands());
  table.add(trapCommands());
  table.add(sceneCommands());
  table.add(effectCommands());
  table.add(filterCommands());
  table.add(screenDrawCommands());
  table.add(pictureToolCommands());
  table.add(textCommands());
  table.add(clickWaitCommands());
  table.add(lookbackCommands());
  table.add(imageCommands());
  table.add(resourceCommands());
}

}  // namespace tesmark
