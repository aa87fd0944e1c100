// Save games and global data as the script engine reaches them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tesmark {

struct Engine;
struct SaveImage;

// ---- Save files ----
// Writes the snapshot to "save%d.dat"; false (and said) when the file could not be written.
bool saveToSlot(Engine& e, int slot);
// Loads "save%d.dat": false when there is none or it was refused (a damaged save or one from
// another game is said and leaves the game as it was).
bool loadSlot(Engine& e, int slot);
// Loads the bytes of a save file (what loadSlot does once it has read the file). A file that
// cannot be this game's is reported before anything changes.
void loadSaveBytes(Engine& e, std::string_view bytes);
// With `errorsave`: the game in progress saved to slot 999 as an error is reported.
void saveErrorSlot(Engine& e);
// When "save%d.dat" was last written, in the platform's calendar; nullopt when it does not exist.
std::optional<platform::TimeOfDay> slotTime(Engine& e, int slot);
std::string slotFileName(int slot);
// The slot whose save file `name` is (in any case of letters), if it is one.
std::optional<int> slotOfFileName(std::string_view name);

// The saved fields of the state now, all of them (the snapshot's parts come from here too).
void captureSaveImage(Engine& e, SaveImage& image);
// The byte position of `statement` colons into line `line` (0-based) of the script: just after
// the last colon skipped. nullopt when the script has no such line or statement.
std::optional<int> scriptPositionOf(const uint8_t* script, int length, int32_t line, int32_t statement);

// ---- Global data ----
// Variables 200..4095 from gloval.sav; false when there is none.
bool loadGlobalVariables(Engine& e);
// The file log and the label log, when the define block switched them on.
void loadLogs(Engine& e);
// After the logs: envdata, applied through the menu commands.
void loadEnvironment(Engine& e);
// kidoku.dat, gloval.sav (with `globalon`), envdata and the logs (when switched on).
void writeGlobalData(Engine& e);

// Every file the engine writes for the game (read marks, global data, saves) reports how the
// write went here. A failure is said on standard error (once for a file until it is written
// again) and, in a window, once a run in a message box; the game goes on.
void noteGameFileWrite(Engine& e, std::string_view fileNameUtf8, bool written);

}  // namespace tesmark
