// Save games and global data as the script engine reaches them.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Before each statement in game mode: the state a save would store.
void takeSaveSnapshot(Engine& e);
// With `errorsave`: the game in progress saved to slot 999 as an error is reported.
void saveErrorSlot(Engine& e);
// Variables 200..4095 from gloval.sav; false when there is none.
bool loadGlobalVariables(Engine& e);
// The file log and the label log, when the define block switched them on.
void loadLogs(Engine& e);
// At the end of the process: the global data files.
void writeGlobalData(Engine& e);

// Every file the engine writes for the game (read marks, global data, saves) reports how the
// write went here. A failure is said on standard error (once for a file until it is written
// again) and, in a window, once a run in a message box; the game goes on.
void noteGameFileWrite(Engine& e, std::string_view fileNameUtf8, bool written);

}  // namespace tesmark
