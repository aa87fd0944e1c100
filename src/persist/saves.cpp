#include "persist/saves.h"

#include "engine/engine.h"

namespace tesmark {

void takeSaveSnapshot(Engine& e) {}
void saveErrorSlot(Engine& e) {}
bool loadGlobalVariables(Engine& e) { return false; }
void loadLogs(Engine& e) { refreshLabelMarks(e); }
void writeGlobalData(Engine& e) {}

}  // namespace tesmark
