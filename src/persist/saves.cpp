#include "persist/saves.h"

#include "engine/engine.h"
#include "persist/read_marks_file.h"

namespace tesmark {

void takeSaveSnapshot(Engine&) {}
void saveErrorSlot(Engine&) {}
bool loadGlobalVariables(Engine&) { return false; }
void loadLogs(Engine& e) { refreshLabelMarks(e); }
void writeGlobalData(Engine& e) {
  // Of the global data files only the read marks exist so far.
  writeReadMarks(e);
}

}  // namespace tesmark
